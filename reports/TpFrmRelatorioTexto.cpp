// The report text on the composer's pages: laid out as the report edit lays it out on the screen
// (its resolution, its line width) and scaled to the page's resolution on both roads (the page
// record and the printer report their dots per inch), so a line breaks after the same word in the
// report text window, on a page printed directly and on one printed through page images.
#include "components/TDBRichEditRyq.h"
#include "reports/TpFrmRelatorio.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

// A device of the page's resolution for measuring when no output is open.
QImage Medida(float dpiX, float dpiY)
{
    QImage imagem(1, 1, QImage::Format_RGB32);
    imagem.setDotsPerMeterX(qRound(dpiX / 0.0254));
    imagem.setDotsPerMeterY(qRound(dpiY / 0.0254));
    return imagem;
}

} // namespace

int TpFrmRelatorio::TamanhoTexto(const TDBRichEditRyq &texto) const { return texto.TextLength(); }

int TpFrmRelatorio::AlturaTextoRico(const TDBRichEditRyq &texto, int esquerda, int, int direita, int, int primeiro)
{
    if (primeiro < 0 || texto.TextLength() == 0)
        return 0;
    // The whole rest of the text fits in 1,000,000 twips.
    const QRect pagina(0, 0, direita - 2 - esquerda, static_cast<int>(1000000.0 * ResolucaoY / 1440));
    double altura = 0;
    if (QPainter *pintor = PintorAtual()) {
        texto.FormatRange(*pintor->device(), nullptr, pagina, primeiro, -1, &altura);
    } else {
        QImage medida = Medida(ResolucaoX, ResolucaoY);
        texto.FormatRange(medida, nullptr, pagina, primeiro, -1, &altura);
    }
    return static_cast<int>(altura);
}

int TpFrmRelatorio::ImprimeTextoRico(const TDBRichEditRyq &texto, int esquerda, int topo, int direita, int baixo)
{
    if (PosicaoTexto < 0)
        PosicaoTexto = 0; // a new text
    const int comprimento = texto.TextLength();
    QPainter *pintor = PintorAtual();
    if (!pintor || Interrompido || PosicaoTexto >= comprimento) {
        PosicaoTexto = -1;
        return -1;
    }
    const int dy = UltimoPainel ? DeslocamentoDoUltimoPainel() : DeslocamentoY + LinhaAtual;
    const QRect retangulo(esquerda + DeslocamentoX, topo + dy, direita - esquerda, baixo - topo);
    const int proximo = texto.FormatRange(*pintor->device(), pintor, retangulo, PosicaoTexto);
    PosicaoTexto = proximo >= comprimento ? -1 : proximo;
    return PosicaoTexto;
}

int TpFrmRelatorio::ImprimeTextoRicoRecortado(const TDBRichEditRyq &texto, int esquerda, int topo, int direita,
                                              int baixo)
{
    if (PosicaoTexto < 0)
        PosicaoTexto = 0;
    const int comprimento = texto.TextLength();
    QPainter *pintor = PintorAtual();
    if (!pintor || Interrompido || PosicaoTexto >= comprimento) {
        PosicaoTexto = -1;
        return -1;
    }
    const int dy = UltimoPainel ? DeslocamentoDoUltimoPainel() : DeslocamentoY + LinhaAtual;
    const QRect area(esquerda + DeslocamentoX, topo + dy, direita - esquerda, std::max(1, baixo - topo));
    // The height that takes the next line: doubled until the layout moves past it.
    const int limite = static_cast<int>(1000000.0 * ResolucaoY / 1440);
    int altura = area.height();
    int proximo = PosicaoTexto;
    while (altura < limite) {
        altura *= 2;
        proximo = texto.FormatRange(*pintor->device(), nullptr, QRect(area.topLeft(), QSize(area.width(), altura)),
                                    PosicaoTexto);
        if (proximo > PosicaoTexto)
            break;
    }
    if (proximo <= PosicaoTexto) {
        PosicaoTexto = -1;
        return -1;
    }
    pintor->save();
    pintor->setClipRect(area, Qt::IntersectClip);
    texto.FormatRange(*pintor->device(), pintor, QRect(area.topLeft(), QSize(area.width(), altura)), PosicaoTexto,
                      proximo);
    pintor->restore();
    PosicaoTexto = proximo >= comprimento ? -1 : proximo;
    return PosicaoTexto;
}

/*
 * Passes a channel's drawing to TCanal with the bound panel filled in, and keeps two vertical
 * marker lines on top of the trace. AlteraMarcadores turns sample offsets into trace points, and
 * DesenhaMarcadores paints them in a given colour. Markers are erased by painting them again in
 * the panel's colour, so the old positions must still be in place at that moment.
 */
#include "components/TCanalPanel.h"

#include "components/ReducaoDeColunas.h"
#include "platform/canvas/TCanvasPanel.h"

#include <algorithm>

using platform::canvas::TCanvas;

TCanalPanel::TCanalPanel(TCanvasPanel *painel, const TRect &retangulo, int linhaDeBase)
    : TCanal(retangulo, linhaDeBase), Painel(painel)
{
}

void TCanalPanel::Desenha(const std::int16_t *amostras, int numeroAmostras, bool alinhadoEsquerda, bool destaque,
                          int inicioDestaque, int comprimentoDestaque, bool apagaAnterior)
{
    TCanal::Desenha(Painel, amostras, numeroAmostras, alinhadoEsquerda, destaque, inicioDestaque, comprimentoDestaque,
                    apagaAnterior);
}

void TCanalPanel::Redesenha(bool destaque, int inicioDestaque, int comprimentoDestaque)
{
    TCanal::Redesenha(Painel, destaque, inicioDestaque, comprimentoDestaque);
    if (MarcadoresVisiveis)
        DesenhaMarcadores(CorMarcadores);
}

void TCanalPanel::Mostra()
{
    TCanal::Mostra(Painel);
    if (!Painel)
        return;
    // Chosen again at each Mostra, so a panel whose colour changed while the trace was hidden
    // still gets contrasting markers.
    CorMarcadores = Painel->Color() == platform::canvas::clWhite ? platform::canvas::clBlack : platform::canvas::clWhite;
    if (MarcadoresVisiveis)
        DesenhaMarcadores(CorMarcadores);
}

void TCanalPanel::Esconde()
{
    TCanal::Esconde(Painel);
    if (!Painel)
        return;
    // MarcadoresVisiveis stays set, so a Redesenha while hidden paints the markers in the panel's
    // colour and Mostra brings them back.
    CorMarcadores = Painel->Color();
    if (MarcadoresVisiveis)
        DesenhaMarcadores(CorMarcadores);
}

void TCanalPanel::AlocaPontos()
{
    TCanal::AlocaPontos();
    // The markers hold copies of points from the old array. An x of -1 is enough to switch one
    // off, because DesenhaMarcadores skips x <= 0.
    Marcador1.x = -1;
    Marcador2.x = -1;
    MarcadoresVisiveis = false;
}

void TCanalPanel::AlteraMarcadores(int amostra1, int amostra2)
{
    if (amostra1 <= 0 || amostra2 <= 0)
        return;
    if (Painel)
        DesenhaMarcadores(Painel->Color());
    auto coloca = [this](int amostra, TPoint &marcador) {
        // At 2.5 samples per pixel, sample 100 falls in column 40, and the marker copies that
        // column's point.
        const int coluna = kinvex::Trunca(static_cast<float>(amostra) / AmostrasPorPixel);
        if (coluna > 0 && coluna < NumeroPontos) {
            marcador = Pontos[static_cast<std::size_t>(coluna)];
            MarcadoresVisiveis = true;
        } else {
            marcador.x = -1;
        }
    };
    coloca(amostra1, Marcador1);
    coloca(amostra2, Marcador2);
    if (MarcadoresVisiveis)
        DesenhaMarcadores(CorMarcadores);
}

// A vertical line 8 rows each side of each marker's point, within Topo..Base.
void TCanalPanel::DesenhaMarcadores(TColor cor)
{
    if (!Painel)
        return;
    TCanvas &canvas = Painel->Canvas();
    const platform::canvas::TPen salva = canvas.Pen;
    canvas.Pen = platform::canvas::TPen{cor, 1, platform::canvas::psSolid, platform::canvas::pmCopy};
    for (const TPoint &m : {Marcador1, Marcador2}) {
        if (m.x <= 0)
            continue;
        // The clamp shortens a line near an edge: with Topo 0, Base 100 and y 5 it runs from 0 to
        // 13.
        canvas.MoveTo(m.x, std::max(Topo, std::min(m.y - 8, Base)));
        canvas.LineTo(m.x, std::max(Topo, std::min(m.y + 8, Base)));
    }
    canvas.Pen = salva;
}

TCanalRitmo::TCanalRitmo(TCanvasPanel *painel, const TRect &retangulo, int linhaDeBase)
    : TCanalPanel(painel, retangulo, linhaDeBase)
{
}

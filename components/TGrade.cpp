#include "components/TGrade.h"

#include "platform/canvas/TCanvas.h"

#include <QFile>

using platform::canvas::TCanvas;

static void InicializaRecursoGrade()
{
    Q_INIT_RESOURCE(grade);
}

TGrade::TGrade(const QImage &padrao) : Padrao(padrao)
{
    LarguraCelula = Padrao.width();
    AlturaCelula = Padrao.height();
    Pontos.reserve(static_cast<std::size_t>(LarguraCelula) * static_cast<std::size_t>(AlturaCelula));
    // Both edges included, as the picture's client rectangle is walked; pixels outside the
    // picture never count. The array grows as dots are found.
    for (int y = 0; y <= AlturaCelula; ++y)
        for (int x = 0; x <= LarguraCelula; ++x) {
            if (!Padrao.valid(x, y))
                continue;
            const QRgb p = Padrao.pixel(x, y);
            if (qAlpha(p) != 0 && (p & 0xFFFFFFu) == 0)
                Pontos.push_back({x, y});
        }
    NumeroPontos = static_cast<int>(Pontos.size());
    PintaImagem();
}

void TGrade::PintaImagem()
{
    Imagem.SetSize(LarguraCelula, AlturaCelula);
    if (Imagem.Width() <= 0 || Imagem.Height() <= 0)
        return;
    TCanvas &c = Imagem.Canvas();
    const platform::canvas::TBrush brush = c.Brush;
    c.Brush = {platform::canvas::clWhite, platform::canvas::bsSolid};
    c.FillRect({0, 0, Imagem.Width(), Imagem.Height()});
    c.Brush = brush;
    for (const auto &p : Pontos)
        c.SetPixel(p.x, p.y, Cor);
}

void TGrade::Desenha(int esquerda, int topo, int direita, int baixo, TCanvas &canvas)
{
    // A tile without size would never leave the row.
    if (LarguraCelula < 1 || AlturaCelula < 1)
        return;
    const platform::canvas::TColor cor = canvas.Pen.Color;
    const int largura = canvas.Pen.Width;
    canvas.Pen.Color = Cor;
    canvas.Pen.Width = Espessura;
    for (const auto &p : Pontos) {
        int x = esquerda + p.x;
        int y = topo + p.y;
        while (y < baixo) {
            if (x <= direita) {
                canvas.MoveTo(x, y);
                canvas.LineTo(x + 1, y);
            }
            x += LarguraCelula;
            if (x > direita) {
                x = esquerda + p.x;
                y += AlturaCelula;
            }
        }
    }
    canvas.Pen.Color = cor;
    canvas.Pen.Width = largura;
}

void TGrade::Redimensiona(int largura, int altura)
{
    if (largura == LarguraCelula && altura == AlturaCelula)
        return;
    if (largura < 1 || altura < 1 || LarguraCelula < 1 || AlturaCelula < 1)
        return;
    const float fy = static_cast<float>(altura) / static_cast<float>(AlturaCelula);
    const float fx = static_cast<float>(largura) / static_cast<float>(LarguraCelula);
    for (auto &p : Pontos)
        p = {static_cast<int>(static_cast<float>(p.x) * fx), static_cast<int>(static_cast<float>(p.y) * fy)};
    AlturaCelula = altura;
    LarguraCelula = largura;
    PintaImagem();
}

QImage TGrade::PadraoPapel()
{
    InicializaRecursoGrade();
    QImage imagem(QStringLiteral(":/kinvex/GradePapel.png"));
    return imagem.convertToFormat(QImage::Format_RGB32);
}

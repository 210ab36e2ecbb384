/*
 * Moves a cross-hair over a trace, converting between canvas pixels and sample or amplitude units.
 * Each move erases the old image, computes the new position and draws again. Because the image is
 * drawn in XOR, erasing repeats the same drawing, so position, colour, size and circle must not
 * change while Desenhado is true.
 */
#include "components/TCursorCanal.h"

#include "components/ReducaoDeColunas.h"
#include "components/TCanal.h"
#include "platform/canvas/TCanvas.h"

#include <algorithm>

using platform::canvas::TCanvas;

TCursorCanal::TCursorCanal(TCanal *canal, TCanvas *canvas) : Canal(canal), Canvas(canvas) {}

// The canvas must still exist here, since a drawn cursor is erased on it.
TCursorCanal::~TCursorCanal() { Apaga(); }

void TCursorCanal::MoveParaPixel(int x, int y)
{
    Apaga();
    const TCanal &c = *Canal;
    int coluna = c.XInicial;
    if (c.NumeroPontos > 0)
        coluna = std::clamp(x, c.XInicial, c.XInicial + c.NumeroPontos - 1);
    if (SegueTracado && c.NumeroPontos > 0)
        Y = c.Pontos[static_cast<std::size_t>(coluna - c.XInicial)].y;
    else
        Y = y;
    X = coluna;
    // With XInicial 10 and 2.5 samples per pixel, column 50 gives sample 100. Amplitude grows
    // upwards from the baseline: baseline 100, row 60 and 5 counts per pixel give 200.
    Amostra = kinvex::Trunca(static_cast<float>(X - c.XInicial) * c.AmostrasPorPixel);
    Amplitude = kinvex::Trunca(static_cast<float>(c.LinhaDeBase - Y) * c.AmplitudePorPixel);
    Desenha();
}

void TCursorCanal::MoveParaAmostra(int amostra, int amplitude)
{
    Apaga();
    const TCanal &c = *Canal;
    // The inner max keeps the upper bound from falling below 0 when the block is empty, which
    // std::clamp requires.
    const int deslocamento = std::clamp(amostra, 0, std::max(c.NumeroAmostras - 1, 0));
    X = kinvex::Trunca(static_cast<float>(c.XInicial) + static_cast<float>(deslocamento) / c.AmostrasPorPixel);
    // X also indexes Pontos below, so it must stay within the drawn columns.
    if (c.NumeroPontos > 0)
        X = std::clamp(X, c.XInicial, c.XInicial + c.NumeroPontos - 1);
    if (SegueTracado && c.NumeroPontos > 0)
        Y = c.Pontos[static_cast<std::size_t>(X - c.XInicial)].y;
    else
        Y = c.LinhaDeBase - kinvex::Trunca(static_cast<float>(amplitude) / c.AmplitudePorPixel);
    Desenha();
}

// The cross (and circle) in XOR: drawing it twice gives the picture back.
void TCursorCanal::DesenhaImagem()
{
    if (!Canvas)
        return;
    TCanvas &canvas = *Canvas;
    const platform::canvas::TPen pen = canvas.Pen;
    const platform::canvas::TBrush brush = canvas.Brush;
    canvas.Pen.Color = Cor;
    canvas.Pen.Mode = platform::canvas::pmXor;
    const int h = Tamanho / 2;
    canvas.MoveTo(X, Y - h);
    canvas.LineTo(X, Y + h);
    canvas.MoveTo(X - h, Y);
    canvas.LineTo(X + h, Y);
    if (Circulo) {
        // A clear brush leaves the inside of the circle unpainted, so only its outline is combined
        // with the picture.
        canvas.Brush.Style = platform::canvas::bsClear;
        canvas.Ellipse(X - h, Y - h, X + h, Y + h);
    }
    canvas.Pen = pen;
    canvas.Brush = brush;
}

void TCursorCanal::Desenha()
{
    // A second XOR pass would remove the image, so the flag must stop repeated draws.
    if (Desenhado)
        return;
    DesenhaImagem();
    Desenhado = true;
}

void TCursorCanal::Apaga()
{
    if (!Desenhado)
        return;
    DesenhaImagem();
    Desenhado = false;
}

void TCursorCanal::LigaCirculo()
{
    // Apaga resets Desenhado, so the earlier state is saved to decide whether to draw again.
    const bool desenhado = Desenhado;
    Apaga();
    Circulo = true;
    if (desenhado)
        Desenha();
}

void TCursorCanal::DesligaCirculo()
{
    const bool desenhado = Desenhado;
    Apaga();
    Circulo = false;
    if (desenhado)
        Desenha();
}

TCursorCanal *TColecaoCursores::NovoCursor(TCanal *canal, TCanvas *canvas)
{
    // Each cursor is allocated on its own, so pointers handed out earlier stay valid when the
    // vector grows.
    Itens.push_back(std::make_unique<TCursorCanal>(canal, canvas));
    return Itens.back().get();
}

TCursorCanal *TColecaoCursores::PegaCursor(int indice) const
{
    if (indice < 0 || indice >= Count())
        return nullptr;
    return Itens[static_cast<std::size_t>(indice)].get();
}

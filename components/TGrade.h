#pragma once
// TGrade: the millimetre-paper grid behind printed ECG traces. A small pattern picture holds
// one tile of the paper; every pure-black pixel of it is recorded once as a dot, and drawing
// the grid repeats those dots over any rectangle of a canvas, tile by tile. The tile can be
// rescaled to a new size in pixels, so one pattern serves any printer resolution or zoom.
//
// Threads: any one thread at a time (the page composer draws on the window thread).

#include "platform/canvas/Colors.h"
#include "platform/canvas/Geometry.h"
#include "platform/canvas/TBitmap.h"

#include <QImage>
#include <vector>

class TGrade {
public:
    // Records the pure-black pixels of `padrao` (copied) and takes the tile size from it.
    explicit TGrade(const QImage &padrao);
    TGrade(const TGrade &) = delete;
    TGrade &operator=(const TGrade &) = delete;

    // The pen width of the dots.
    void AlteraEspessura(int largura) { Espessura = largura; }
    // Tiles the dots over the rectangle: a dot is drawn while its column is at most `direita`
    // and its row below `baixo`. The canvas's pen colour and width are given back.
    void Desenha(int esquerda, int topo, int direita, int baixo, platform::canvas::TCanvas &canvas);
    // Rescales every dot from its current position to a tile of `largura` x `altura` pixels
    // (each coordinate truncated, so repeated resizes accumulate the truncation). Nothing when
    // the size is the current one; a size below 1 is refused and the tile keeps its size.
    void Redimensiona(int largura, int altura);
    int PegaLargura() const { return LarguraCelula; }
    int PegaAltura() const { return AlturaCelula; }

    // The paper pattern of the reports: a 2 cm tile of millimetre paper (lines every 5 mm, dots
    // every millimetre) at 5 pixels per millimetre. A new image owned by the caller.
    static QImage PadraoPapel();

    QImage Padrao;                        // the pattern picture
    platform::canvas::TBitmap Imagem;     // the tile at its current size with the dots painted in
    platform::canvas::TColor Cor = platform::canvas::clBlack;
    int NumeroPontos = 0;
    int LarguraCelula = 0;
    int AlturaCelula = 0;
    std::vector<platform::canvas::TPoint> Pontos; // the dots, relative to the tile's corner
    int Espessura = 1;

private:
    void PintaImagem();
};

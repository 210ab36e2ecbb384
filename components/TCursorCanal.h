#pragma once
// TCursorCanal: an erasable cross-hair cursor of a trace channel, drawn in XOR on a canvas, with
// an optional circle; it may follow the trace (its row is then the trace's row at its column).
// TColecaoCursores: the channel's collection of cursors, which owns them.
//
// Threads: the window thread only.

#include "platform/canvas/Colors.h"

#include <memory>
#include <vector>

namespace platform::canvas {
class TCanvas;
}
class TCanal;

class TCursorCanal {
public:
    // Window thread. A cursor of `canal` drawn on `canvas` (neither owned); not drawn yet.
    TCursorCanal(TCanal *canal, platform::canvas::TCanvas *canvas);
    // Window thread. Erases the cursor first.
    ~TCursorCanal();
    TCursorCanal(const TCursorCanal &) = delete;
    TCursorCanal &operator=(const TCursorCanal &) = delete;

    // Window thread. Moves to column `x` (clamped to the drawn trace) and row `y` (the trace's
    // row when following it); Amostra and Amplitude follow the new position. Draws it there.
    void MoveParaPixel(int x, int y);
    // Window thread. Moves to the column of sample offset `amostra` (clamped to the drawn block)
    // and the row of `amplitude` counts (the trace's row when following it); Amostra and
    // Amplitude keep their values. Draws it there.
    void MoveParaAmostra(int amostra, int amplitude);
    // Window thread. Draw or erase the XOR image; nothing when it already is in that state.
    void Desenha();
    void Apaga();
    // Window thread. Circle on or off; a drawn cursor changes its image at once.
    void LigaCirculo();
    void DesligaCirculo();

    TCanal *Canal = nullptr;
    platform::canvas::TCanvas *Canvas = nullptr;
    int X = 0;
    int Y = 0;
    int Amostra = 0;
    int Amplitude = 0;
    platform::canvas::TColor Cor = platform::canvas::clWhite;
    int Tamanho = 20;
    bool SegueTracado = false;
    bool Desenhado = false;
    bool Circulo = false;

private:
    void DesenhaImagem();
};

class TColecaoCursores {
public:
    // Window thread. A new cursor (added last, owned by the collection) for `canal` on `canvas`.
    TCursorCanal *NovoCursor(TCanal *canal, platform::canvas::TCanvas *canvas);
    // Window thread. The cursor at `indice` (owned by the collection); null outside the range.
    TCursorCanal *PegaCursor(int indice) const;
    int Count() const { return static_cast<int>(Itens.size()); }
    // Window thread. Destroys every cursor (each erased first).
    void Clear() { Itens.clear(); }

private:
    std::vector<std::unique_ptr<TCursorCanal>> Itens;
};

#pragma once
// TCanalECG: one lead of the live ECG as a sweeping trace on a panel, like a monitor: each new
// sample is drawn one column right of the previous one; at the right edge the sweep starts
// again at the left, and an optional erase bar a fixed number of columns ahead of the pen wipes
// the old trace. The exam monitor window keeps thirteen of them and feeds every display sample
// to each. Drawing goes straight to the panel's canvas, outside its paint cycle.
//
// The panel's frame (its border and bevels) is given to the trace as the panel's left contents
// margin: the trace area starts that many pixels inside each edge.
//
// Threads: the window thread only.

#include "platform/canvas/Colors.h"
#include "platform/canvas/Geometry.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::canvas {
class TCanvasPanel;
}

class TCanalECG {
public:
    using TCanvasPanel = platform::canvas::TCanvasPanel;
    using TColor = platform::canvas::TColor;
    using TPoint = platform::canvas::TPoint;

    // Window thread. A running trace of lead `derivacao` on `painel` (not owned; may be null),
    // label `rotulo` (8-bit text, kept for the owner, not drawn), baseline row `linhaDeBase`
    // counted from the top of the trace area, in colour `cor`. The point buffer has one slot per
    // column of the primary screen.
    TCanalECG(const std::string &rotulo, int derivacao, TCanvasPanel *painel, int linhaDeBase, TColor cor);
    TCanalECG(const TCanalECG &) = delete;
    TCanalECG &operator=(const TCanalECG &) = delete;

    // Window thread. Column 0 and every point on the baseline at the left margin.
    void Reinicia();
    // Window thread. New baseline: the points of the sweep go onto it and the sweep restarts.
    void AlteraLinhaDeBase(int linha);
    // Window thread. New trace colour; the trace is drawn again.
    void AlteraCor(TColor cor);
    TColor PegaCor() const { return Cor; }
    void AlteraDerivacao(int derivacao) { Derivacao = derivacao; }
    // Window thread. The label, 8-bit text; the returned copy belongs to the caller.
    void AlteraRotulo(const std::string &rotulo) { Rotulo = rotulo; }
    std::string PegaRotulo() const { return Rotulo; }
    // Window thread. Switches the erase bar on, `largura` columns ahead of the pen.
    void LigaBarraDeApagamento(int largura);
    // Window thread. Plots the frame's sample of this trace's lead (a frame of 13 values, one
    // per lead); 1 when it completed a sweep, else 0. While frozen, or while the panel leaves no
    // trace area, the sample is dropped and 0 returned.
    int AdicionaAmostra(std::span<const std::int32_t> quadro);
    // Window thread. Draws the stored trace again (the part since the last wrap and, after a
    // first wrap, the older part beyond the erase bar) and the erase bar. Nothing without a
    // panel.
    void Redesenha();
    // Window thread. The trace is drawn in the panel's colour until Mostra; samples taken
    // meanwhile are stored and appear at Mostra. Nothing without a panel.
    void Apaga();
    // Window thread. The trace in its own colour again.
    void Mostra();
    // Window thread. Clears the trace area when the erase bar is on.
    void LimpaArea();
    // Window thread. Stop and resume taking samples; the sweep continues where it stopped.
    void Congela() { Estado = 0; }
    void Descongela() { Estado = 10; }
    // Window thread. Moves the trace to another panel (not owned; may be null): margin, sweep
    // width and height are taken from it; the stored points stay.
    void AlteraPainel(TCanvasPanel *painel);
    TCanvasPanel *PegaPainel() const { return Painel; }
    int PegaCapacidade() const { return Capacidade; }

    int Derivacao = 0;
    int LinhaDeBase = 0;
    int Margem = 0;
    int LarguraVarredura = 1; // 1 .. Capacidade
    int AlturaTracado = 0;
    int Coluna = 0;
    int ColunaBarra = 0;
    int UltimaLinha = 0;
    int Estado = 10;
    int BarraLigada = 0;
    int LarguraBarra = 0;
    int Completou = 0;
    int Capacidade = 0;
    std::string Rotulo;
    platform::canvas::TRect RetanguloBarra;
    TColor Caneta = 0; // colour of the pen the samples are drawn with
    TColor Cor = 0;
    std::vector<TPoint> Pontos; // Capacidade slots
    TCanvasPanel *Painel = nullptr;

private:
    // Margin, sweep width (clamped to 1..Capacidade) and height from the panel; false when the
    // panel leaves no trace area.
    bool MedePainel();
    bool AreaVazia = true;
};

#pragma once
// TCanal: an ECG trace channel that draws stored signal: a block of 16-bit samples reduced to
// one point per screen column and drawn as a polyline inside a rectangle of a panel, at the
// paper speed and gain of the display scale (pKinvex), with an optional highlighted stretch and
// erasable cross-hair cursors. TCanalPanel and TCanalRitmo (TCanalPanel.h) bind it to one
// panel. Drawing goes straight to the panel's canvas, outside its paint cycle, so a repaint of
// the panel erases it and the owner draws again.
//
// Threads: the window thread only. Members are public: the review windows read the points,
// the scale and the colours directly.

#include "components/TCursorCanal.h"
#include "platform/canvas/Colors.h"
#include "platform/canvas/Geometry.h"

#include <cstdint>
#include <vector>

namespace platform::canvas {
class TCanvas;
class TCanvasPanel;
} // namespace platform::canvas

class TCanal {
public:
    using TCanvasPanel = platform::canvas::TCanvasPanel;
    using TColor = platform::canvas::TColor;
    using TPoint = platform::canvas::TPoint;
    using TRect = platform::canvas::TRect;

    // Window thread. A channel on `retangulo` (right = left + 1 when they are equal) with its
    // baseline row; white, 25 mm/s, the calibrated gain, one point slot per column, all on the
    // baseline. Throws TObjetoNaoInstanciado when pKinvex or the sampling constants do not exist.
    TCanal(const TRect &retangulo, int linhaDeBase);
    // Window thread. Frees the points and the cursors (erasing the drawn ones).
    virtual ~TCanal();
    TCanal(const TCanal &) = delete;
    TCanal &operator=(const TCanal &) = delete;

    // Window thread. Reduces `amostras` (N samples, not owned: the caller keeps them alive while
    // the channel may redraw or move cursors over them) and draws them on the panel; with
    // `apagaAnterior` the previous polyline is first drawn in the panel's colour. With
    // `destaque`, the samples from `inicioDestaque` on are drawn in CorDestaque (from the start,
    // only the first `comprimentoDestaque`). The cursors are put back on the new trace. Nothing
    // without a panel.
    virtual void Desenha(TCanvasPanel *painel, const std::int16_t *amostras, int numeroAmostras, bool alinhadoEsquerda,
                         bool destaque, int inicioDestaque, int comprimentoDestaque, bool apagaAnterior);
    // Window thread. Draws the stored points again with the same colour rules, then the cursors.
    virtual void Redesenha(TCanvasPanel *painel, bool destaque, int inicioDestaque, int comprimentoDestaque);
    // Window thread. Draws the trace in the panel's colour and erases the cursors.
    virtual void Esconde(TCanvasPanel *painel);
    // Window thread. Draws the trace in its own colour again, and the cursors.
    virtual void Mostra(TCanvasPanel *painel);
    // Window thread. One slot per column, each on (Esquerda, LinhaDeBase); no points in use.
    virtual void AlocaPontos();

    // Window thread. The trace's colour; while hidden it is kept for the next Mostra.
    void AlteraCor(TColor cor);
    // Window thread. Moves the channel (right = left + 1 when equal) and allocates its points
    // again (a panel channel also drops its markers). The baseline is kept.
    void AlteraRetangulo(const TRect &retangulo);
    TRect PegaRetangulo() const { return Retangulo; }
    int PegaLargura() const { return Largura; }
    // Window thread. Paper speed in mm/s: reloads the calibration and sets the samples per
    // pixel; 12 stands for 12.5 mm/s and gives rate x 0.02 whatever the calibration. Throws
    // TObjetoNaoInstanciado when the sampling constants do not exist.
    void AlteraVelocidade(int velocidade);
    // Window thread. Gain relative to 25 (the calibrated gain); 50 draws twice the height.
    void AlteraGanho(float ganho);
    // Window thread. Integer gain factor; 1 is the calibrated gain (10 mm/mV), 2 is 20 mm/mV.
    void AlteraFatorDeGanho(int fator);
    // Window thread. Sets the baseline row; the points keep their rows until the next draw.
    void AlteraLinhaDeBase(int linha);
    // Window thread. The baseline, counted from the rectangle's top row, that fits the block
    // into `retangulo` at this channel's gain times sensitivity / 10; changes nothing.
    int CalculaLinhaDeBase(const std::int16_t *amostras, int numeroAmostras, int sensibilidade,
                           const TRect &retangulo) const;

    // Window thread. Appends a cursor drawn on `canvas` (not owned), makes it the current one
    // and returns its index; the cursor is not drawn yet.
    int AdicionaCursor(platform::canvas::TCanvas *canvas);
    // Window thread. Circles the current cursor only; nothing without cursors.
    void DestacaCursorAtual();
    // Window thread. Removes every cursor's circle.
    void RemoveCirculos();

    int Esquerda = 0;
    int Topo = 0;
    int Base = 0;
    int Velocidade = 25;
    int Largura = 0;
    TRect Retangulo;
    TColor Cor = platform::canvas::clWhite;
    TColor CorSalva = platform::canvas::clWhite;
    TColor CorDestaque = platform::canvas::clYellow;
    int LinhaDeBase = 0;
    int XInicial = 0;
    int NumeroAmostras = 0;
    std::vector<TPoint> Pontos; // Largura slots
    int NumeroPontos = 0;
    const std::int16_t *Amostras = nullptr; // not owned
    float AmostrasPorPixel = 1;
    float AmplitudePorPixel = 1;
    bool Escondido = false;
    int CursorAtual = 0;
    TColecaoCursores Cursores;

protected:
    // The reduction of a block to Pontos, NumeroPontos and XInicial.
    void CalculaPontos(const std::int16_t *amostras, int numeroAmostras, bool alinhadoEsquerda);
    // Steps shared by Desenha and Redesenha: the polyline with its colour rules, then the
    // cursors put back on the trace.
    void DesenhaPontos(TCanvasPanel *painel, bool destaque, int inicioDestaque, int comprimentoDestaque);
    void AjustaRetangulo(const TRect &retangulo);
};

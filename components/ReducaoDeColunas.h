#pragma once
// The arithmetic of the stored-signal traces, apart from any drawing: a block of 16-bit samples
// reduced to one point per screen column (the sample of largest magnitude of each column), and
// the baseline that fits a block into a rectangle. The scales are float32, and the accumulated
// column step is kept in float32, so that the columns fall where the drawings have always put
// them. No widgets here.
//
// Threads: pure functions; any thread.

#include "platform/canvas/Geometry.h"

#include <cstdint>

namespace kinvex {

// The vertical and horizontal scale of one reduction, and the rows a point may take.
struct EscalaDoTracado {
    float AmostrasPorPixel = 1;  // samples that fall on one column
    float AmplitudePorPixel = 1; // sample counts per row
    int LinhaDeBase = 0;         // row of amplitude 0
    int Topo = 0;                // highest row a point may take
    int Base = 0;                // lowest row a point may take
};

// Where the reduced points went.
struct ResultadoReducao {
    int NumeroPontos = 0; // points written (at most the width)
    int XInicial = 0;     // column of the first point
};

// Any thread. trunc toward zero, saturated to the int range; NaN gives 0. The scales are floats
// that a caller may have left at 0, so every conversion of a scaled value goes through it.
int Trunca(double v);

// Any thread. Reduces `numeroAmostras` samples to at most `largura` points written to `pontos`
// (room for `largura` points, owned by the caller): trunc(N / s) columns, the left-over samples
// of an incomplete column joining the last one, placed at `esquerda` or centred in the width,
// each row clamped to Topo..Base. Ties of magnitude keep the earlier sample. No sample past the
// block is ever read (the float32 step may overshoot the block by one; such indices read the
// last sample). A block shorter than one column, a null block or a scale that is not positive
// gives no points.
ResultadoReducao ReduzColunas(const std::int16_t *amostras, int numeroAmostras, const EscalaDoTracado &escala,
                              int esquerda, int largura, bool alinhadoEsquerda, platform::canvas::TPoint *pontos);

// Any thread. The baseline, counted from the rectangle's top row, that fits the block's
// excursion at `amplitudePorPixel` counts per row and `sensibilidade` / 10 times the height into
// the rectangle's rows: centred when it fits, otherwise the larger excursion kept inside.
int CalculaLinhaDeBase(const std::int16_t *amostras, int numeroAmostras, int sensibilidade, float amplitudePorPixel,
                       const platform::canvas::TRect &retangulo);

} // namespace kinvex

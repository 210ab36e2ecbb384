// The column reduction and the fitted baseline, as pure functions: where each column's point
// comes from, where the leftovers go, and that no sample past the block is read.
#include "components/ReducaoDeColunas.h"

#include "tests/components/AmbienteTracados.h"

#include <gtest/gtest.h>

#include <vector>

using kinvex::EscalaDoTracado;
using kinvex::ReduzColunas;
using platform::canvas::TPoint;

namespace {

// A ramp 0, 1, 2 ... with a few samples overwritten.
std::vector<std::int16_t> Rampa(int n)
{
    std::vector<std::int16_t> a(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        a[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i % 50);
    return a;
}

TEST(ReducaoDeColunas, EachColumnTakesItsLargestMagnitudeAndLeftoversJoinTheLast)
{
    struct Caso {
        const char *nome;
        int amostras;
        bool esquerda;
        int pontos, xInicial;
    };
    const Caso casos[] = {
        {"600 at 6 per column fill 100 columns", 600, false, 100, 10},
        {"250 centred: 41 columns from Esquerda + 29", 250, false, 41, 39},
        {"250 left-aligned", 250, true, 41, 10},
        {"more samples than columns keep the width", 900, false, 100, 10},
        {"less than a column gives nothing", 5, false, 0, 60},
    };
    // Baseline row 500 in 0..1000 at 1 count per row: a point's row shows its sample.
    const EscalaDoTracado e{6.0f, 1.0f, 500, 0, 1000};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<std::int16_t> a = Rampa(c.amostras);
        if (c.amostras >= 12) {
            a[6] = 10; // column 1: +10 and -12, the -12 wins
            a[9] = -12;
        }
        std::vector<TPoint> p(100);
        const auto r = ReduzColunas(a.data(), c.amostras, e, 10, 100, c.esquerda, p.data());
        ASSERT_EQ(r.NumeroPontos, c.pontos);
        EXPECT_EQ(r.XInicial, c.xInicial);
        for (int j = 0; j < r.NumeroPontos; ++j) {
            // The reference: the largest magnitude of a[6j .. 6j + 5], the last column running
            // to the end of the block when it is the last column of the block.
            const bool ultima = j == r.NumeroPontos - 1 && r.NumeroPontos == c.amostras / 6;
            const int fim = ultima ? c.amostras : 6 * j + 6;
            int pico = a[static_cast<std::size_t>(6 * j)];
            for (int i = 6 * j + 1; i < fim; ++i)
                if (std::abs(a[static_cast<std::size_t>(i)]) > std::abs(pico))
                    pico = a[static_cast<std::size_t>(i)];
            EXPECT_EQ(p[static_cast<std::size_t>(j)].x, r.XInicial + j);
            EXPECT_EQ(p[static_cast<std::size_t>(j)].y, 500 - pico) << "column " << j;
        }
    }
    // The 250-sample case by hand: the last column spans a[240 .. 249], whose largest is 49.
    std::vector<std::int16_t> a(250, 0);
    a[249] = 49;
    std::vector<TPoint> p(100);
    const auto r = ReduzColunas(a.data(), 250, e, 10, 100, false, p.data());
    EXPECT_EQ(p[40].y, 500 - 49);
    EXPECT_EQ(r.XInicial + 40, 10 + 29 + 40);
}

TEST(ReducaoDeColunas, RowsStayInsideTheRectangleAndTiesKeepTheEarlierSample)
{
    const EscalaDoTracado e{2.0f, 5.0f, 50, 10, 90};
    const std::vector<std::int16_t> a{30000, 0, -30000, 0, 100, -100, -100, 100};
    std::vector<TPoint> p(4);
    const auto r = ReduzColunas(a.data(), 8, e, 0, 4, true, p.data());
    ASSERT_EQ(r.NumeroPontos, 4);
    EXPECT_EQ(p[0].y, 10); // far above: Topo
    EXPECT_EQ(p[1].y, 90); // far below: Base
    EXPECT_EQ(p[2].y, 30); // +100 first
    EXPECT_EQ(p[3].y, 70); // -100 first
}

// The float32 step of a real scale carries the last window one sample past the block (480
// samples at 34.5 px/cm and 50 mm/s); that sample must never be read.
class ReducaoNaEscalaReal : public testsupport::AmbienteTracados {};

TEST_F(ReducaoNaEscalaReal, NoSamplePastTheBlockIsRead)
{
    UsaTela(1380, 1035, 400, 300); // 34.5 px/cm
    const float s = pKinvex->CalculaEscalaDeDescarte(50);
    const int n = static_cast<int>(480 / s);
    // The case is real only while the rounding does overshoot.
    ASSERT_GT(480 - static_cast<int>(static_cast<float>(n) * s), 0);
    std::vector<std::int16_t> bloco(481, 1);
    bloco[480] = 30000; // just past the block: must not appear
    std::vector<TPoint> p(400);
    const EscalaDoTracado e{s, 1.0f, 0, -32768, 32767};
    const auto r = ReduzColunas(bloco.data(), 480, e, 0, 400, true, p.data());
    ASSERT_GT(r.NumeroPontos, 0);
    for (int j = 0; j < r.NumeroPontos; ++j)
        EXPECT_EQ(p[static_cast<std::size_t>(j)].y, -1) << "column " << j;
}

TEST(CalculaLinhaDeBase, CentresWhatFitsAndKeepsTheLargerExcursionInside)
{
    struct Caso {
        const char *nome;
        std::vector<std::int16_t> a;
        int sensibilidade;
        int esperado;
    };
    // Rectangle rows 100..200 at 5 counts per row.
    const platform::canvas::TRect r{0, 100, 50, 200};
    const Caso casos[] = {
        {"fits: excursion +20..-10 rows centred", {100, -50, 0}, 10, (100 + 200 - 10 + 20) / 2 - 100},
        {"double sensitivity doubles the rows", {100, -50}, 20, (100 + 200 - 20 + 40) / 2 - 100},
        {"too tall, larger upward: the lowest sample on the bottom row", {1000, -100}, 10, 200 - 20 - 100},
        {"too tall, larger downward: the highest sample on the top row", {100, -1000}, 10, 20},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(kinvex::CalculaLinhaDeBase(c.a.data(), static_cast<int>(c.a.size()), c.sensibilidade, 5.0f, r),
                  c.esperado);
    }
}

} // namespace

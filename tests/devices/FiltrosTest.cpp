// The mains and muscle filters: frequency response against a double-precision model of the
// same coefficients, hand-computed impulse responses, saturation and the direct-current gain.
#include "devices/TFiltro.h"
#include "devices/TFiltroMuscular.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;

const std::vector<double> C50 = {1012990, 35492, 35212, 34748, 34106, 33290, 32308, 31170, 29886,
                                 28468,   26930, 25286, 23550, 21738, 19866, 17952, 16012, 14062,
                                 12120,   10200, 8320,  6494,  4738,  3062,  1478};
const std::vector<double> C60 = {1018942, 29578, 29414, 29140, 28758, 28276, 27694, 27018, 26256,
                                 25412,   24494, 23512, 22472, 21382, 20254, 19094, 17912, 16718,
                                 15522,   14328, 13150, 11994, 10866, 9774,  8726,  7724};

// The comb's magnitude at `hz`: (c0 − 2 Σ ck cos(2π hz k P / rate)) / 2^20.
double RespostaPente(const std::vector<double> &c, int p, double taxa, double hz)
{
    double h = c[0];
    for (std::size_t k = 1; k < c.size(); ++k)
        h -= 2 * c[k] * std::cos(2 * Pi * hz * double(k) * p / taxa);
    return std::abs(h) / 1048576.0;
}

// The muscle filter's magnitude at `hz`: four running means times the ten taps.
double RespostaMuscular(const std::vector<int> &n, const std::vector<double> &h, double taxa, double hz)
{
    const double w = 2 * Pi * hz / taxa;
    std::complex<double> total = 1;
    for (int nk : n) {
        std::complex<double> media = 0;
        for (int i = 0; i < nk; ++i)
            media += std::polar(1.0, -w * i);
        total *= media / double(nk);
    }
    std::complex<double> taps = 0;
    for (std::size_t i = 0; i < h.size(); ++i)
        taps += h[i] * std::polar(1.0, -w * double(i));
    return std::abs(total * taps) / 524288.0;
}

// The steady-state amplitude of the filter's output for a sine of `amplitude` at `hz`: the
// output's projection on a sine and a cosine of that frequency over the measuring window.
double AmplitudeMedida(const std::function<std::int16_t(std::int16_t)> &filtro, double taxa, double hz,
                       double amplitude, int assentamento, int medida)
{
    double seno = 0, cosseno = 0;
    for (int n = 0; n < assentamento + medida; ++n) {
        const double w = 2 * Pi * hz * n / taxa;
        const std::int16_t y = filtro(std::int16_t(std::lround(amplitude * std::sin(w))));
        if (n >= assentamento) {
            seno += y * std::sin(w);
            cosseno += y * std::cos(w);
        }
    }
    return 2 * std::hypot(seno, cosseno) / medida;
}

struct CasoRede {
    const char *nome;
    std::function<std::unique_ptr<TFiltro>()> cria;
    const std::vector<double> *coeficientes;
    int p, d;
    double taxa, rede;
};

const CasoRede CasosRede[] = {
    {"50 Hz at 600 Hz", [] { return std::make_unique<TFiltro50Hz600Hz>(); }, &C50, 12, 300, 600, 50},
    {"60 Hz at 600 Hz", [] { return std::make_unique<TFiltro60Hz600Hz>(); }, &C60, 10, 250, 600, 60},
    {"50 Hz at 300 Hz", [] { return std::make_unique<TFiltro50Hz>(); }, &C50, 6, 150, 300, 50},
    {"60 Hz at 300 Hz", [] { return std::make_unique<TFiltro60Hz>(); }, &C60, 5, 125, 300, 60},
};

TEST(TFiltroRede, MagnitudeFollowsTheModelNotchesTheMainsAndIsFlatBetween)
{
    for (const CasoRede &caso : CasosRede) {
        SCOPED_TRACE(caso.nome);
        const double amplitude = 10000;
        std::vector<double> frequencias = {1, 2, 5, 10, 17, 25, caso.rede - 5, caso.rede - 2};
        for (int h = 1; h * caso.rede < caso.taxa / 2; ++h)
            frequencias.push_back(h * caso.rede); // fundamental and harmonics
        frequencias.push_back(0.5 * caso.rede); // a bin between harmonics
        for (double hz : frequencias) {
            SCOPED_TRACE(hz);
            auto filtro = caso.cria();
            const double medida = AmplitudeMedida(
                [&](std::int16_t x) {
                    std::int16_t atrasada;
                    filtro->Processa(&x, &atrasada);
                    return x;
                },
                caso.taxa, hz, amplitude, 3 * 2 * caso.d, int(caso.taxa * 4));
            const double esperada = RespostaPente(*caso.coeficientes, caso.p, caso.taxa, hz) * amplitude;
            EXPECT_NEAR(medida, esperada, 0.002 * amplitude + 2);
            if (std::fmod(hz, caso.rede) == 0) {
                EXPECT_LE(medida, 2) << "mains and harmonics are removed";
            }
        }
    }
    // The passband figures: 50 Hz set within 0.99..1.01 from 5 to 45 Hz, 60 Hz set within
    // 0.97..1.03 from 5 to 55 Hz (at 600 Hz).
    for (double hz = 5; hz <= 45; hz += 0.25)
        EXPECT_NEAR(RespostaPente(C50, 12, 600, hz), 1.0, 0.0101) << hz;
    for (double hz = 5; hz <= 55; hz += 0.25)
        EXPECT_NEAR(RespostaPente(C60, 10, 600, hz), 1.0, 0.0301) << hz;
    EXPECT_NEAR(RespostaPente(C50, 12, 600, 1), 0.62, 0.01);
    EXPECT_NEAR(RespostaPente(C60, 10, 600, 2), 1.07, 0.01);
}

TEST(TFiltroRede, ImpulseResponseIsBitExactAndBothOutputsShareTheDelay)
{
    // An impulse of 1000 at t = 0 leaves c0 × 1000 at t = D and −ck × 1000 at t = D ± kP; the
    // 600 Hz classes shift by 20 (floor), the 300 Hz classes shift by 16 and divide by 16
    // (toward zero): −35492000 gives −34 in the first and −33 in the second.
    for (const CasoRede &caso : CasosRede) {
        SCOPED_TRACE(caso.nome);
        const bool rede300 = caso.taxa == 300;
        auto regra = [rede300](std::int64_t soma) {
            return rede300 ? (soma >> 16) / 16 : soma >> 20;
        };
        const int k = int(caso.coeficientes->size()) - 1;
        std::vector<std::int64_t> esperado(std::size_t(2 * caso.d + 2), 0);
        for (std::size_t t = 0; t < esperado.size(); ++t) {
            const int m = int(t) - caso.d;
            if (m == 0)
                esperado[t] = regra(std::int64_t((*caso.coeficientes)[0]) * 1000);
            else if (m % caso.p == 0 && std::abs(m / caso.p) <= k)
                esperado[t] = regra(-std::int64_t((*caso.coeficientes)[std::size_t(std::abs(m / caso.p))]) * 1000);
        }
        auto filtro = caso.cria();
        EXPECT_EQ(filtro->Atraso(), caso.d);
        for (std::size_t t = 0; t < esperado.size(); ++t) {
            std::int16_t x = t == 0 ? 1000 : 0, atrasada = -1;
            filtro->Processa(&x, &atrasada);
            ASSERT_EQ(x, esperado[t]) << "t=" << t;
            ASSERT_EQ(atrasada, int(t) == caso.d ? 1000 : 0) << "t=" << t;
        }
        EXPECT_EQ(regra(-35492000), rede300 ? -33 : -34);
        // Reinicia forgets the history.
        filtro->Reinicia();
        for (int t = 0; t < 2 * caso.d; ++t) {
            std::int16_t x = 0, atrasada = -1;
            filtro->Processa(&x, &atrasada);
            ASSERT_EQ(x, 0);
            ASSERT_EQ(atrasada, 0);
        }
    }
}

TEST(TFiltroRede, ConstantInputGivesZeroOrMinusOneAndTheDelayedConstant)
{
    for (std::int16_t constante : {std::int16_t(32767), std::int16_t(1000), std::int16_t(-1000), std::int16_t(-32768)}) {
        TFiltro50Hz600Hz f50;
        TFiltro60Hz600Hz f60;
        for (int t = 0; t < 1200; ++t) {
            std::int16_t a = constante, b = constante, da, db;
            f50.Processa(&a, &da);
            f60.Processa(&b, &db);
            if (t >= 600) {
                ASSERT_EQ(a, constante >= 0 ? 0 : -1);
                ASSERT_EQ(b, constante >= 0 ? 0 : -1);
                ASSERT_EQ(da, constante);
                ASSERT_EQ(db, constante);
            }
        }
    }
}

TEST(TFiltroRede, FullScaleOutputSaturatesInsteadOfWrapping)
{
    // The 60 Hz set has a gain of 1.07 at 2 Hz: a full-scale 2 Hz sine would overflow 16 bits.
    TFiltro60Hz600Hz filtro;
    int maior = 0, menor = 0;
    for (int n = 0; n < 6000; ++n) {
        const double fase = std::sin(2 * Pi * 2 * n / 600.0);
        std::int16_t x = std::int16_t(std::lround(32767 * fase)), atrasada;
        const double entradaAtrasada = std::sin(2 * Pi * 2 * (n - 250) / 600.0);
        filtro.Processa(&x, &atrasada);
        if (n > 1500) {
            maior = std::max(maior, int(x));
            menor = std::min(menor, int(x));
            if (std::abs(entradaAtrasada) > 0.5) {
                ASSERT_EQ(x > 0, entradaAtrasada > 0) << "n=" << n; // no sign flip from wrapping
            }
        }
    }
    EXPECT_EQ(maior, 32767);
    EXPECT_EQ(menor, -32768);
}

TEST(TFiltroMuscular, PassesAConstantWithinThreeCountsAndFollowsTheModel)
{
    struct Caso {
        const char *nome;
        bool de600;
        double taxa;
        std::vector<int> n;
        std::vector<double> h;
    } casos[] = {
        {"600 Hz", true, 600, {8, 7, 6, 5}, {0, 524288, -262144, 0, -524288, -524288, 0, -262144, 524288, 0}},
        {"300 Hz", false, 300, {4, 4, 3, 1},
         {5947, -46004, 140685, 350301, -713074, -713074, 350301, 140685, -46004, 5947}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        for (std::int16_t constante : {std::int16_t(0), std::int16_t(1000), std::int16_t(-1000), std::int16_t(20000)}) {
            TFiltroMuscular filtro;
            if (caso.de600)
                filtro.Configura600Hz();
            std::int16_t y = 0;
            for (int t = 0; t < 200; ++t) {
                std::int16_t x = constante;
                filtro.Processa(&x, &y);
            }
            EXPECT_NEAR(y, constante, 3) << constante;
        }
        for (double hz : {1.0, 5.0, 10.0, 20.0, 35.0, 50.0, 80.0, 120.0}) {
            if (hz >= caso.taxa / 2)
                continue;
            SCOPED_TRACE(hz);
            TFiltroMuscular filtro;
            if (caso.de600)
                filtro.Configura600Hz();
            const double medida = AmplitudeMedida(
                [&](std::int16_t x) {
                    filtro.Processa(&x, &x);
                    return x;
                },
                caso.taxa, hz, 10000, 100, int(caso.taxa * 4));
            EXPECT_NEAR(medida, RespostaMuscular(caso.n, caso.h, caso.taxa, hz) * 10000, 0.005 * 10000 + 3);
        }
    }
}

} // namespace

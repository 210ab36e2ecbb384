// The acquisition pipeline per sample set: thirteen channels at 600 Hz through the muscle and
// mains filters, derived leads, the rhythm-store hook, beat detection, averaging and ST
// measures. Reports the ratio of ECG time to processing time on one core (target: at least
// 2,000 times real time), and the cost of one ProcessaAmostra on a beat, the worst case.
#include "bench/replay/ReplayEcg.h"
#include "devices/IRitmoOnLine.h"
#include "sampling/ExcecoesDeInstancia.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <vector>

namespace {

// Copies every sample into its block as a rhythm store does.
class RitmoCopia final : public IRitmoOnLine {
public:
    RitmoCopia() : bloco(13 * 4400) {}
    bool AdicionaAmostra(const std::int16_t *const *aneis, int indice) override
    {
        for (int c = 0; c < 13; ++c)
            bloco[std::size_t(c * 4400 + n)] = aneis[c][indice];
        if (++n == 4400) {
            n = 0;
            return true;
        }
        return false;
    }
    void DefineContextoBloco(const TContextoBlocoRitmo &c) override { fc = c.FC; }
    bool Capturando() const override { return true; }
    int NumeroBlocos() const override { return 0; }

private:
    std::vector<std::int16_t> bloco;
    int n = 0;
    int fc = 0;
};

void Constantes()
{
    try {
        TValoresProporcionaisAAmostragem::Instancia();
    } catch (const TObjetoNaoInstanciado &) {
        TValoresProporcionaisAAmostragem::CriaInstancia(600);
    }
}

// 60 s of a synthetic 13-lead ECG at 75 bpm with baseline wander, mains hum and noise.
const std::vector<std::array<std::int16_t, 9>> &EcgSintetico()
{
    static const auto ecg = [] {
        std::vector<std::array<std::int16_t, 9>> r(600 * 60);
        unsigned semente = 12345;
        for (std::size_t n = 0; n < r.size(); ++n) {
            const double t = double(n) / 600.0;
            const double fase = std::fmod(t, 0.8);
            double v = 0.1 * std::sin(2 * std::numbers::pi * 0.3 * t) + 0.05 * std::sin(2 * std::numbers::pi * 60 * t);
            v += 1.2 * std::exp(-std::pow((fase - 0.3) / 0.012, 2));        // R
            v += 0.25 * std::exp(-std::pow((fase - 0.55) / 0.05, 2));       // T
            for (int k = 0; k < 9; ++k) {
                semente = semente * 1103515245u + 12345u;
                const double ruido = 0.01 * (double((semente >> 16) & 0x7FFF) / 32768.0 - 0.5);
                r[n][std::size_t(k)] = std::int16_t(std::lround((v * (0.6 + 0.1 * k) + ruido) * 384));
            }
        }
        return r;
    }();
    return ecg;
}

void Pipeline(benchmark::State &state, const std::vector<std::array<std::int16_t, 9>> &ecg)
{
    Constantes();
    RitmoCopia ritmo;
    IRitmoOnLine::Registra(&ritmo);
    replay::TEletroReplay eletro(60, true);
    for (auto _ : state) {
        for (const auto &conjunto : ecg)
            eletro.Alimenta(conjunto);
        benchmark::ClobberMemory();
    }
    IRitmoOnLine::Registra(nullptr);
    const double segundosEcg = double(ecg.size()) / 600.0 * double(state.iterations());
    state.counters["x_real_time"] = benchmark::Counter(segundosEcg, benchmark::Counter::kIsRate);
    state.counters["beats"] = double(eletro.BatimentosTotais.load());
    state.SetItemsProcessed(std::int64_t(ecg.size()) * state.iterations());
}

void BM_Pipeline13Canais600Hz_Sintetico(benchmark::State &state) { Pipeline(state, EcgSintetico()); }
BENCHMARK(BM_Pipeline13Canais600Hz_Sintetico)->Unit(benchmark::kMillisecond);

// The 12-lead recording of the shared data, when it is there.
void BM_Pipeline13Canais600Hz_Registro12Derivacoes(benchmark::State &state)
{
    const char *pasta = std::getenv("KINVEX_ECG_DIR");
    const std::filesystem::path hea = std::filesystem::path(pasta ? pasta : KINVEX_ECG_DIR) / "ptbdb" / "s0010_re.hea";
    if (!std::filesystem::exists(hea)) {
        state.SkipWithError("no recorded ECG");
        return;
    }
    static const auto ecg = replay::Prepara(replay::LeRegistro(hea.string()));
    Pipeline(state, ecg.conjuntos);
}
BENCHMARK(BM_Pipeline13Canais600Hz_Registro12Derivacoes)->Unit(benchmark::kMillisecond);

// One ProcessaAmostra at a detected beat: alignment of thirteen channels, summing, and every
// sixteenth beat the publication of the averages with their measures. Only the beat sample is
// timed; "max_us" is the slowest one seen.
void BM_ProcessaAmostraNoBatimento(benchmark::State &state)
{
    Constantes();
    RitmoCopia ritmo;
    IRitmoOnLine::Registra(&ritmo);
    replay::TEletroReplay eletro(60, true);
    const auto &ecg = EcgSintetico();
    std::size_t n = 0;
    double maximo = 0;
    for (auto _ : state) {
        for (;;) {
            const long long antes = eletro.BatimentosTotais.load(std::memory_order_relaxed);
            const auto inicio = std::chrono::steady_clock::now();
            eletro.Alimenta(ecg[n]);
            const auto fim = std::chrono::steady_clock::now();
            n = (n + 1) % ecg.size();
            if (eletro.BatimentosTotais.load(std::memory_order_relaxed) != antes) {
                const double s = std::chrono::duration<double>(fim - inicio).count();
                maximo = std::max(maximo, s);
                state.SetIterationTime(s);
                break;
            }
        }
    }
    IRitmoOnLine::Registra(nullptr);
    state.counters["max_us"] = maximo * 1e6;
}
BENCHMARK(BM_ProcessaAmostraNoBatimento)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

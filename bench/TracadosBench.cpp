// The trace channels at the monitor's load, as a fraction of real time (counter
// fracao_tempo_real: seconds of work per second of ECG; below 1 keeps up):
//  - BM_TCanalECG13: 13 live traces fed a synthetic ECG at 50 mm/s on a 40 px/cm screen at
//    600 Hz (3 samples per column), 10 s of ECG per iteration, erase bar on;
//  - BM_TCanalReduz13: the column reduction alone of 13 strips of 4,400 samples (one rhythm
//    block, 7 1/3 s of ECG at 600 Hz) at 25 mm/s;
//  - BM_TCanalDesenha13: the same 13 strips reduced and drawn on their panels, each erasing
//    its previous trace.
#include "bench/TelaFixa.h"
#include "components/ReducaoDeColunas.h"
#include "components/TCanalECG.h"
#include "components/TCanalPanel.h"
#include "components/TKinvex.h"
#include "platform/canvas/TCanvasPanel.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "tools/ecg/EcgSintetico.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

using platform::canvas::TCanvasPanel;

namespace {

constexpr int kCanais = 13;
constexpr int kAmostragem = 600;

// 13 leads of synthetic ECG, each with its own amplitude, `n` samples long.
std::vector<std::vector<std::int16_t>> Sinais(int n)
{
    std::vector<std::vector<std::int16_t>> s;
    for (int d = 0; d < kCanais; ++d) {
        ecg::ParametrosEcg p;
        p.amplitudeR = 0.5 + 0.1 * d;
        s.push_back(ecg::EcgSintetico(p, n));
    }
    return s;
}

// One display scale for the whole run.
void PreparaEscala()
{
    static std::unique_ptr<TKinvex> kinvex;
    if (kinvex)
        return;
    TValoresProporcionaisAAmostragem::CriaInstancia(kAmostragem);
    kinvex = std::make_unique<TKinvex>(std::make_shared<bench::TelaFixa>(1600, 1200, 400, 300));
    pKinvex = kinvex.get();
}

void BM_TCanalECG13(benchmark::State &state)
{
    PreparaEscala();
    pKinvex->AlteraVelocidade(50);
    const int passo = static_cast<int>(pKinvex->PegaEscalaDeDescarte()); // 3 samples per column
    const std::vector<std::vector<std::int16_t>> sinais = Sinais(10 * kAmostragem);
    std::vector<std::unique_ptr<TCanvasPanel>> paineis;
    std::vector<std::unique_ptr<TCanalECG>> tracos;
    for (int d = 0; d < kCanais; ++d) {
        paineis.push_back(std::make_unique<TCanvasPanel>());
        paineis.back()->resize(d < 12 ? 400 : 800, 100);
        paineis.back()->setContentsMargins(2, 2, 2, 2);
        tracos.push_back(std::make_unique<TCanalECG>("", d, paineis.back().get(), 50, 0x00FF00));
        tracos.back()->LigaBarraDeApagamento(20);
    }
    for (auto _ : state) {
        for (int i = 0; i < 10 * kAmostragem; i += passo) {
            std::array<std::int32_t, kCanais> quadro;
            for (int d = 0; d < kCanais; ++d)
                quadro[static_cast<std::size_t>(d)] = sinais[static_cast<std::size_t>(d)][static_cast<std::size_t>(i)];
            for (auto &t : tracos)
                benchmark::DoNotOptimize(t->AdicionaAmostra(quadro));
        }
        // The panels' screen updates are left to the event loop, as in the program.
        QCoreApplication::processEvents();
    }
    state.counters["fracao_tempo_real"] =
        benchmark::Counter(10.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TCanalECG13)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TCanalReduz13(benchmark::State &state)
{
    PreparaEscala();
    const float s = pKinvex->CalculaEscalaDeDescarte(25);
    const std::vector<std::vector<std::int16_t>> sinais = Sinais(4400);
    std::vector<platform::canvas::TPoint> pontos(800);
    const kinvex::EscalaDoTracado escala{s, pKinvex->PegaTaxaAmplitudeVideo_Amostra(), 80, 0, 160};
    for (auto _ : state)
        for (const auto &sinal : sinais)
            benchmark::DoNotOptimize(kinvex::ReduzColunas(sinal.data(), 4400, escala, 10, 800, true, pontos.data()));
    state.counters["fracao_tempo_real"] = benchmark::Counter(
        4400.0 / kAmostragem, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TCanalReduz13)->Unit(benchmark::kMicrosecond);

void BM_TCanalDesenha13(benchmark::State &state)
{
    PreparaEscala();
    const std::vector<std::vector<std::int16_t>> sinais = Sinais(4400);
    TCanvasPanel painel;
    painel.resize(760, kCanais * 60);
    std::vector<std::unique_ptr<TCanalPanel>> canais;
    for (int d = 0; d < kCanais; ++d)
        canais.push_back(std::make_unique<TCanalPanel>(&painel, platform::canvas::TRect{10, d * 60, 750, d * 60 + 60}, 30));
    for (auto _ : state) {
        for (int d = 0; d < kCanais; ++d)
            canais[static_cast<std::size_t>(d)]->Desenha(sinais[static_cast<std::size_t>(d)].data(), 4400, true, false, 0,
                                                          0, true);
        QCoreApplication::processEvents();
    }
    state.counters["fracao_tempo_real"] = benchmark::Counter(
        4400.0 / kAmostragem, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TCanalDesenha13)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace


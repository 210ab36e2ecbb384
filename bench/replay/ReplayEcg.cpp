#include "bench/replay/ReplayEcg.h"

#include "devices/TEletro.h"
#include "sampling/ExcecoesDeInstancia.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cctype>

namespace replay {

TEletroReplay::TEletroReplay(int frequenciaRede, bool muscular) : TEletro(frequenciaRede)
{
    ContagensPorMV = 384;
    FiltroMuscular.store(muscular);
}

void TEletroReplay::Alimenta(const std::array<std::int16_t, 9> &conjunto)
{
    for (int k = 0; k < 9; ++k)
        GravaCanal(CanaisEnviados[k], conjunto[std::size_t(k)]);
    ProcessaAmostra();
}

namespace {

void GaranteConstantes()
{
    try {
        TValoresProporcionaisAAmostragem::Instancia();
    } catch (const TObjetoNaoInstanciado &) {
        TValoresProporcionaisAAmostragem::CriaInstancia(600);
    }
}

} // namespace

ResultadoReplay Executa(const EcgPreparado &ecg, const OpcoesReplay &opcoes)
{
    GaranteConstantes();
    TEletroReplay eletro(opcoes.frequenciaRede, opcoes.filtroMuscular);
    ResultadoReplay r;
    // The fixed delay between a sample's arrival and its detection: the mains filter's delay
    // plus the muscle filter's group delay (15.5 samples at 600 Hz).
    const double atraso = (opcoes.frequenciaRede == 60 ? 250.0 : 300.0) + (opcoes.filtroMuscular ? 15.5 : 0.0);
    const double escala = ecg.frequenciaOriginal / 600.0;
    long long vistos = 0;
    const auto inicio = std::chrono::steady_clock::now();
    for (std::size_t k = 0; k < ecg.conjuntos.size(); ++k) {
        eletro.Alimenta(ecg.conjuntos[k]);
        const long long total = eletro.BatimentosTotais.load(std::memory_order_relaxed);
        if (total != vistos) {
            vistos = total;
            const double t600 = double(k) - atraso;
            if (t600 >= 0)
                r.batimentos.push_back(std::lround(t600 * escala));
        }
    }
    const auto fim = std::chrono::steady_clock::now();
    r.segundosProcessamento = std::chrono::duration<double>(fim - inicio).count();
    r.segundosEcg = double(ecg.conjuntos.size()) / 600.0;
    return r;
}

} // namespace replay

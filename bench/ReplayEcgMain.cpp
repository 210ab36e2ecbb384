// replay_ecg: feeds a recorded ECG (WFDB) through the acquisition pipeline and prints one line
// per detected beat (its sample number at the record's rate), then a summary; with the
// record's .atr annotations beside it, also the sensitivity and positive predictivity.
//
//   replay_ecg [--rede 50|60] [--sem-filtro-muscular] <record.hea | record>
#include "bench/replay/ReplayEcg.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

int main(int argc, char **argv)
{
    replay::OpcoesReplay opcoes;
    std::string registro;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rede") && i + 1 < argc) {
            opcoes.frequenciaRede = std::atoi(argv[++i]) == 50 ? 50 : 60;
        } else if (!std::strcmp(argv[i], "--sem-filtro-muscular")) {
            opcoes.filtroMuscular = false;
        } else if (registro.empty()) {
            registro = argv[i];
        } else {
            registro.clear();
            break;
        }
    }
    if (registro.empty()) {
        std::fprintf(stderr, "usage: %s [--rede 50|60] [--sem-filtro-muscular] <record.hea>\n", argv[0]);
        return 2;
    }
    std::filesystem::path base(registro);
    if (base.extension() == ".hea")
        base.replace_extension();
    try {
        const auto reg = replay::LeRegistro(base.string() + ".hea");
        const auto ecg = replay::Prepara(reg);
        const auto r = replay::Executa(ecg, opcoes);
        for (long b : r.batimentos)
            std::printf("%ld\n", b);
        std::printf("ecg %.1f s, processing %.3f s, %.0f x real time\n", r.segundosEcg, r.segundosProcessamento,
                    r.segundosProcessamento > 0 ? r.segundosEcg / r.segundosProcessamento : 0.0);
        const std::string atr = base.string() + ".atr";
        if (std::filesystem::exists(atr)) {
            const auto p = replay::Pontua(r.batimentos, replay::LeBatimentosAnotados(atr), reg.frequencia);
            std::printf("beats: TP %ld FN %ld FP %ld; sensitivity %.2f %%, positive predictivity %.2f %%\n",
                        p.verdadeiros, p.falsosNegativos, p.falsosPositivos, p.Sensibilidade(),
                        p.PredictividadePositiva());
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

#include "tools/ecg/EcgPreparado.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace replay {

namespace {

std::string Minusculo(std::string s)
{
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

EcgPreparado Prepara(const RegistroWfdb &registro, int contagensPorMV, int canalFC)
{
    static const std::map<std::string, int> porNome = {{"i", 0},   {"ii", 1},  {"v1", 6},  {"v2", 7},  {"v3", 8},
                                                        {"v4", 9},  {"v5", 10}, {"v6", 11}, {"cm5", 12}};
    EcgPreparado r;
    r.frequenciaOriginal = registro.frequencia;
    r.origem.fill(-1);
    bool dozeDerivacoes = true;
    for (const char *nome : {"i", "ii", "v1", "v2", "v3", "v4", "v5", "v6"}) {
        bool achou = false;
        for (const auto &s : registro.sinais)
            achou = achou || Minusculo(s.nome) == nome;
        dozeDerivacoes = dozeDerivacoes && achou;
    }
    for (std::size_t s = 0; s < registro.sinais.size(); ++s) {
        const auto it = porNome.find(Minusculo(registro.sinais[s].nome));
        if (!dozeDerivacoes && s == 0) {
            r.origem[std::size_t(canalFC)] = 0;
            continue;
        }
        if (it != porNome.end() && r.origem[std::size_t(it->second)] < 0 && (dozeDerivacoes || it->second >= 6))
            r.origem[std::size_t(it->second)] = int(s);
    }

    std::size_t n = 0;
    for (const auto &mv : registro.milivolts)
        n = std::max(n, mv.size());
    if (n < 2)
        return r;
    const double passo = registro.frequencia / 600.0;
    const std::size_t saida = std::size_t(double(n - 1) / passo) + 1;
    r.conjuntos.assign(saida, std::array<std::int16_t, 9>{});
    for (int k = 0; k < 9; ++k) {
        const int sinal = r.origem[std::size_t(CanaisEnviados[k])];
        if (sinal < 0)
            continue;
        const auto &mv = registro.milivolts[std::size_t(sinal)];
        for (std::size_t o = 0; o < saida; ++o) {
            const double t = double(o) * passo;
            const std::size_t i = std::min(std::size_t(t), mv.size() - 1);
            const std::size_t j = std::min(i + 1, mv.size() - 1);
            const double frac = t - double(i);
            const double v = (mv[i] * (1 - frac) + mv[j] * frac) * contagensPorMV;
            r.conjuntos[o][std::size_t(k)] = std::int16_t(std::clamp(std::lround(v), -32768L, 32767L));
        }
    }
    return r;
}

} // namespace replay

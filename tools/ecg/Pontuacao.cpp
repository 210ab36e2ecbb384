#include "tools/ecg/Pontuacao.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace replay {

double Pontuacao::Sensibilidade() const
{
    const long d = verdadeiros + falsosNegativos;
    return d ? 100.0 * double(verdadeiros) / double(d) : 0.0;
}

double Pontuacao::PredictividadePositiva() const
{
    const long d = verdadeiros + falsosPositivos;
    return d ? 100.0 * double(verdadeiros) / double(d) : 0.0;
}

Pontuacao Pontua(const std::vector<long> &deteccoes, const std::vector<long> &referencia, double frequencia)
{
    std::vector<long> d = deteccoes, a = referencia;
    std::sort(d.begin(), d.end());
    std::sort(a.begin(), a.end());
    const long janela = std::lround(0.150 * frequencia);
    Pontuacao p;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < d.size()) {
        if (d[j] < a[i] - janela) {
            ++p.falsosPositivos;
            ++j;
        } else if (d[j] > a[i] + janela) {
            ++p.falsosNegativos;
            ++i;
        } else {
            // The closer of this detection and the next one gets the reference beat.
            if (j + 1 < d.size() && std::labs(d[j + 1] - a[i]) < std::labs(d[j] - a[i])) {
                ++p.falsosPositivos;
                ++j;
                continue;
            }
            ++p.verdadeiros;
            ++i;
            ++j;
        }
    }
    p.falsosNegativos += long(a.size() - i);
    p.falsosPositivos += long(d.size() - j);
    return p;
}

} // namespace replay

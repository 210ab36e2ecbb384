#include "devices/TFiltro.h"

#include <algorithm>
#include <cstring>

namespace devices::detalhe {

const std::int64_t Coeficientes50Hz[25] = {
    1012990, 35492, 35212, 34748, 34106, 33290, 32308, 31170, 29886, 28468, 26930, 25286, 23550,
    21738,   19866, 17952, 16012, 14062, 12120, 10200, 8320,  6494,  4738,  3062,  1478};

const std::int64_t Coeficientes60Hz[26] = {
    1018942, 29578, 29414, 29140, 28758, 28276, 27694, 27018, 26256, 25412, 24494, 23512, 22472,
    21382,   20254, 19094, 17912, 16718, 15522, 14328, 13150, 11994, 10866, 9774,  8726,  7724};

template <int N, int D, int P, int K, const std::int64_t *Coef, bool Rede300>
void TFiltroPente<N, D, P, K, Coef, Rede300>::Reinicia()
{
    std::memset(Anel, 0, sizeof Anel);
    IndiceEscrita = 2 * D;
    IndiceAtraso = D;
    IndiceBase = 0;
}

template <int N, int D, int P, int K, const std::int64_t *Coef, bool Rede300>
void TFiltroPente<N, D, P, K, Coef, Rede300>::Processa(std::int16_t *amostra, std::int16_t *atrasada)
{
    *atrasada = Anel[IndiceAtraso];
    Anel[IndiceEscrita] = *amostra;

    const unsigned centro = (IndiceBase + D) & Mascara;
    std::int64_t soma = Coef[0] * Anel[centro];
    for (int k = 1; k <= K; ++k) {
        const unsigned antes = (centro - unsigned(k * P)) & Mascara;
        const unsigned depois = (centro + unsigned(k * P)) & Mascara;
        soma -= Coef[k] * (std::int64_t(Anel[antes]) + Anel[depois]);
    }
    std::int64_t y;
    if constexpr (Rede300)
        y = (soma >> 16) / 16; // the division truncates toward zero
    else
        y = soma >> 20;
    *amostra = std::int16_t(std::clamp<std::int64_t>(y, INT16_MIN, INT16_MAX));

    IndiceEscrita = (IndiceEscrita + 1) & Mascara;
    IndiceBase = (IndiceBase + 1) & Mascara;
    IndiceAtraso = (IndiceAtraso + 1) & Mascara;
}

template class TFiltroPente<1024, 300, 12, 24, Coeficientes50Hz, false>;
template class TFiltroPente<512, 250, 10, 25, Coeficientes60Hz, false>;
template class TFiltroPente<512, 150, 6, 24, Coeficientes50Hz, true>;
template class TFiltroPente<256, 125, 5, 25, Coeficientes60Hz, true>;

} // namespace devices::detalhe

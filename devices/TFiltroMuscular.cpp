#include "devices/TFiltroMuscular.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::int64_t Comprimento300[4] = {4, 4, 3, 1};
constexpr std::int64_t H300[10] = {5947, -46004, 140685, 350301, -713074,
                                   -713074, 350301, 140685, -46004, 5947};
constexpr std::int64_t Comprimento600[4] = {8, 7, 6, 5};
constexpr std::int64_t H600[10] = {0, 524288, -262144, 0, -524288, -524288, 0, -262144, 524288, 0};

} // namespace

TFiltroMuscular::TFiltroMuscular() { Configura300Hz(); }

void TFiltroMuscular::Configura300Hz()
{
    std::copy(std::begin(Comprimento300), std::end(Comprimento300), Comprimento);
    std::copy(std::begin(H300), std::end(H300), H);
}

void TFiltroMuscular::Configura600Hz()
{
    std::copy(std::begin(Comprimento600), std::end(Comprimento600), Comprimento);
    std::copy(std::begin(H600), std::end(H600), H);
}

void TFiltroMuscular::Processa(const std::int16_t *entrada, std::int16_t *saida)
{
    std::int64_t s = *entrada;
    Aneis[0][Indice] = std::int16_t(s);
    for (int k = 0; k < Estagios; ++k) {
        const std::int64_t saindo = Aneis[k][(Indice - unsigned(Comprimento[k])) & Mascara];
        Acumulador[k] += ((s - saindo) * 65536) / Comprimento[k];
        s = Acumulador[k] / 65536;
        Aneis[k + 1][Indice] = std::int16_t(std::clamp<std::int64_t>(s, INT16_MIN, INT16_MAX));
    }
    const std::int16_t *ultimo = Aneis[Estagios];
    std::int64_t soma = H[0] * ultimo[Indice];
    for (unsigned i = 1; i < 10; ++i)
        soma += H[i] * ultimo[(Indice - i) & Mascara];
    *saida = std::int16_t(std::clamp<std::int64_t>((-soma) / 524288, INT16_MIN, INT16_MAX));
    Indice = (Indice + 1) & Mascara;
}

#include "settings/AjusteRampa.h"

#include <cmath>

namespace {

struct Coeficientes {
    float k1, k2;
};

Coeficientes CoeficientesDe(int tipoRampa)
{
    return tipoRampa == 1 ? Coeficientes{3.35f, 0.15075f} : Coeficientes{1.675f, 0.3015f};
}

TAjusteEsteira Atual(const TEsteiraRampa &esteira)
{
    return {esteira.VelocidadeAtual, esteira.InclinacaoAlvo};
}

} // namespace

float InclinacaoEmMeiosPorCento(float inclinacao)
{
    return std::trunc(inclinacao * 2.0f + 0.5f) * 0.5f;
}

TAjusteEsteira AjustaPelaVelocidade(float v, int tipoRampa, const TEsteiraRampa &esteira,
                                    const TLimitesEsteira &limites)
{
    if (!(v > 0 && v <= limites.VelocidadeMaxima))
        return Atual(esteira);
    const auto [k1, k2] = CoeficientesDe(tipoRampa);
    // Running keeps the target speed in both terms; walking the present speed, as the grade
    // entry does, so that the VO2 kept is that of the speed and grade in force now.
    const float s = tipoRampa == 1 ? esteira.VelocidadeAlvo : esteira.VelocidadeAtual;
    const float vo2 = k1 * s + k2 * s * esteira.InclinacaoAlvo + 3.5f;
    float g = InclinacaoEmMeiosPorCento((vo2 - k1 * v - 3.5f) / (k2 * v));
    if (g < 0)
        g = 0;
    else if (g > limites.InclinacaoMaxima)
        g = limites.InclinacaoMaxima;
    return {v, g};
}

TAjusteEsteira AjustaPelaInclinacao(float g, int tipoRampa, const TEsteiraRampa &esteira,
                                    const TLimitesEsteira &limites)
{
    if (!(g >= 0 && g <= limites.InclinacaoMaxima))
        return Atual(esteira);
    const auto [k1, k2] = CoeficientesDe(tipoRampa);
    const float p = esteira.VelocidadeAtual;
    const float vo2 = k1 * p + k2 * p * esteira.InclinacaoAlvo + 3.5f;
    float v = (vo2 - 3.5f) / (k1 + k2 * g);
    if (v < 0)
        v = 0;
    else if (v > limites.VelocidadeMaxima)
        v = limites.VelocidadeMaxima;
    return {v, g};
}

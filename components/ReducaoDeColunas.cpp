#include "components/ReducaoDeColunas.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace kinvex {

int Trunca(double v)
{
    if (!(v == v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

namespace {

// The row of a sample: baseline minus the sample in rows, clamped to Topo..Base.
int Linha(std::int16_t pico, const EscalaDoTracado &e)
{
    const double deslocamento = std::trunc(static_cast<double>(static_cast<float>(pico) / e.AmplitudePorPixel));
    double linha = static_cast<double>(e.LinhaDeBase) - (deslocamento == deslocamento ? deslocamento : 0.0);
    if (linha < e.Topo)
        linha = e.Topo;
    if (linha > e.Base)
        linha = e.Base;
    return static_cast<int>(linha);
}

} // namespace

ResultadoReducao ReduzColunas(const std::int16_t *a, int total, const EscalaDoTracado &e, int esquerda, int largura,
                              bool alinhadoEsquerda, platform::canvas::TPoint *pontos)
{
    ResultadoReducao r;
    r.XInicial = esquerda;
    const float s = e.AmostrasPorPixel;
    if (!a || total <= 0 || largura <= 0 || !(s > 0) || !std::isfinite(s))
        return r;
    const int ultima = total - 1;
    // Every index is clamped to the last sample: the float32 step can carry the last window one
    // sample past the block.
    auto amostra = [a, ultima](int i) { return a[std::clamp(i, 0, ultima)]; };

    const int n = Trunca(static_cast<float>(total) / s);
    const int resto = total - Trunca(static_cast<float>(static_cast<float>(n) * s));
    r.NumeroPontos = std::min(n, largura);
    r.XInicial = alinhadoEsquerda ? esquerda : esquerda + (largura - r.NumeroPontos) / 2;

    float acc = 0;
    int i = 0;
    for (int j = 0; j < r.NumeroPontos; ++j) {
        acc = acc + s;
        const int fim = std::min(Trunca(acc), total);
        std::int16_t pico = amostra(i);
        for (++i; i < fim; ++i)
            if (std::abs(int{a[i]}) > std::abs(int{pico}))
                pico = a[i];
        i = Trunca(acc);
        pontos[j] = {r.XInicial + j, Linha(pico, e)};
    }
    if (resto > 0 && r.NumeroPontos > 0) {
        const int inicio = i - Trunca(s);
        const int fim = std::min(Trunca(acc) + resto, total); // one past the window
        std::int16_t pico = amostra(inicio);
        for (int k = std::max(inicio + 1, 0); k < fim; ++k)
            if (std::abs(int{a[k]}) > std::abs(int{pico}))
                pico = a[k];
        pontos[r.NumeroPontos - 1].y = Linha(pico, e);
    }
    return r;
}

int CalculaLinhaDeBase(const std::int16_t *amostras, int numeroAmostras, int sensibilidade, float g,
                       const platform::canvas::TRect &ret)
{
    std::int16_t maximo = -20000, minimo = 20000;
    for (int i = 0; amostras && i < numeroAmostras; ++i) {
        maximo = std::max(maximo, amostras[i]);
        minimo = std::min(minimo, amostras[i]);
    }
    const int f = sensibilidade / 10;
    const int pmax = Trunca(static_cast<float>(maximo) / g) * f;
    const int pmin = Trunca(static_cast<float>(minimo) / g) * f;
    if (pmax - pmin < ret.Bottom - ret.Top)
        return (ret.Top + ret.Bottom + pmin + pmax) / 2 - ret.Top;
    if (std::abs(pmin) < std::abs(pmax))
        return ret.Bottom + pmin - ret.Top;
    return pmax;
}

} // namespace kinvex

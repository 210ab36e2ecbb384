#include "devices/TFilaAmostrasTela.h"

#include <bit>

TFilaAmostrasTela::TFilaAmostrasTela(std::size_t capacidade)
    : Pontos(std::bit_ceil(capacidade < 2 ? std::size_t(2) : capacidade)), Mascara(Pontos.size() - 1)
{
}

bool TFilaAmostrasTela::Coloca(const TPonto &ponto)
{
    const std::size_t cauda = Cauda.load(std::memory_order_relaxed);
    if (cauda - Cabeca.load(std::memory_order_acquire) >= Pontos.size())
        return false;
    Pontos[cauda & Mascara] = ponto;
    Cauda.store(cauda + 1, std::memory_order_release);
    return true;
}

bool TFilaAmostrasTela::Retira(TPonto &ponto)
{
    const std::size_t cabeca = Cabeca.load(std::memory_order_relaxed);
    if (cabeca == Cauda.load(std::memory_order_acquire))
        return false;
    ponto = Pontos[cabeca & Mascara];
    Cabeca.store(cabeca + 1, std::memory_order_release);
    return true;
}

bool TFilaAmostrasTela::Cheia() const
{
    return Cauda.load(std::memory_order_relaxed) - Cabeca.load(std::memory_order_acquire) >= Pontos.size();
}

std::size_t TFilaAmostrasTela::Quantidade() const
{
    return Cauda.load(std::memory_order_acquire) - Cabeca.load(std::memory_order_acquire);
}

void TFilaAmostrasTela::Esvazia() { Cabeca.store(Cauda.load(std::memory_order_acquire), std::memory_order_release); }

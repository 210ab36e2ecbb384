#include "records/TFifo.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

TFifo::TFifo(int limite) : Limite(limite) {}

void TFifo::Escreve(const QByteArray &dados)
{
    // Positions are ints, as in every user of the queue.
    if (dados.size() > INT_MAX - Dados.size())
        throw std::length_error("TFifo: mais de 2 GB em espera.");
    Dados.append(dados);
    Restante = static_cast<int>(Dados.size()) - PosicaoLeitura;
}

int TFifo::Le(void *buffer, int quantidade)
{
    const int lidos = quantidade <= 0 ? 0 : std::min(quantidade, Restante);
    if (lidos > 0) {
        std::memcpy(buffer, Dados.constData() + PosicaoLeitura, static_cast<std::size_t>(lidos));
        PosicaoLeitura += lidos;
    }
    if (PosicaoLeitura >= Limite)
        Compacta();
    Restante = static_cast<int>(Dados.size()) - PosicaoLeitura;
    return lidos;
}

void TFifo::Compacta()
{
    Dados.remove(0, PosicaoLeitura);
    PosicaoLeitura = 0;
}

#include "sampling/TValoresProporcionaisAAmostragem.h"

#include "platform/text/Cp1252.h"
#include "platform/text/StringTable.h"

#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

using platform::text::LoadStr;
using platform::text::toCp1252;

std::atomic<const TValoresProporcionaisAAmostragem *> TValoresProporcionaisAAmostragem::fInstancia{
    nullptr};
std::mutex TValoresProporcionaisAAmostragem::fCriacao;

namespace {

// The beat detector's envelope loses this fraction per sample at 300 Hz; at P times the rate
// it loses its P-th root per sample, the same fraction per second.
constexpr double DecaimentoBase = 0.99334716796875;
constexpr double UmEm17Bits = 131072.0;

// The largest P whose lengths still fit an int (the FIFO limit, 100000 P, is the largest).
constexpr int ProporcaoMaxima = INT_MAX / 100000;

} // namespace

TValoresProporcionaisAAmostragem::TValoresProporcionaisAAmostragem(int amostragem)
    : Amostragem(amostragem),
      Proporcao(amostragem / AmostragemBase),
      AmostrasPorBloco(2200 * Proporcao),
      AmostrasPorMedia(240 * Proporcao),
      LimiteFifo(100000 * Proporcao),
      FatorDecaimento(static_cast<int>(
          std::trunc(std::pow(DecaimentoBase, 1.0 / Proporcao) * UmEm17Bits)))
{
}

const TValoresProporcionaisAAmostragem &TValoresProporcionaisAAmostragem::CriaInstancia(int amostragem)
{
    const std::lock_guard<std::mutex> lock(fCriacao);
    if (fInstancia.load(std::memory_order_acquire) != nullptr)
        throw TImpossivelCriarDuplicata(toCp1252(LoadStr(44480)));
    // Below 300 Hz every length would be 0; far above, they would overflow.
    if (amostragem < AmostragemBase || amostragem / AmostragemBase > ProporcaoMaxima)
        throw std::invalid_argument(toCp1252(
            QStringLiteral("Taxa de amostragem inválida: %1 Hz.").arg(amostragem)));
    const auto *instancia = new TValoresProporcionaisAAmostragem(amostragem);
    fInstancia.store(instancia, std::memory_order_release);
    return *instancia;
}

const TValoresProporcionaisAAmostragem &TValoresProporcionaisAAmostragem::Instancia()
{
    const auto *instancia = fInstancia.load(std::memory_order_acquire);
    if (instancia == nullptr)
        throw TObjetoNaoInstanciado(toCp1252(QStringLiteral(
            "Não há instância de TValoresProporcionaisAAmostragem          para ser retornada.")));
    return *instancia;
}

// Family A, models 0 to 4 ("KT"): the whole state in one binary frame, sent by the command timer
// every 165 ms; the speed code moves one unit per tick toward the target. Model 5 keeps the
// ramp's target too, though it sends through its own frames.
#include "devices/QuadrosEsteira.h"
#include "devices/TEsteira.h"
#include "devices/TSemaforoEsteira.h"

#include <cmath>

namespace {

// The wait of a tick for the semaphore; a tick that does not get it is skipped.
constexpr int EsperaSemaforoTickMs = 500;

} // namespace

void TEsteira::AlvoRampaA(float kmh)
{
    std::lock_guard lock(Trava);
    const double alvo = double(kmh) * esteira::UnidadesPorKmhA(FModelo);
    const double diferenca = alvo - CodigoVelocidade;
    SinalPasso = diferenca >= 0 ? 1 : -1;
    PassosRestantes = int(std::trunc(diferenca / SinalPasso + 0.5));
}

void TEsteira::InclinacaoA(float grau)
{
    std::lock_guard lock(Trava);
    ByteInclinacao = esteira::ByteInclinacaoA(grau);
}

void TEsteira::TickA()
{
    if (!Semaforo->Aguarda(EsperaSemaforoTickMs))
        return;
    esteira::TQuadro quadro;
    {
        std::lock_guard lock(Trava);
        if (FTimerAcionado) {
            if (PassosRestantes > 0) {
                CodigoVelocidade += SinalPasso;
                --PassosRestantes;
            }
            quadro = esteira::QuadroA(FModelo, CodigoVelocidade, ByteInclinacao);
        }
    }
    EscreveQuadro(quadro);
    {
        std::lock_guard lock(Trava);
        FVelocidadeAtual = FModelo <= 2 ? CodigoVelocidade / 15.0f : CodigoVelocidade * 0.1f;
        FInclinacaoAtual = FInclinacaoDesejada;
    }
    Semaforo->Libera();
}

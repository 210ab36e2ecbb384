// Family B: ASCII digit frames.
// Model 5 (EG700X): the command timer sends one change at a time and waits for its
// acknowledgement (the command + 16); after the fourth acknowledgement that does not come the
// driver stops commanding.
// Model 6 (Trackmaster): no timer; each change is a frame, and starting or stopping the belt is
// a handshake of single-byte queries, each waiting for one answer while window messages run.
#include "devices/QuadrosEsteira.h"
#include "devices/TEsteira.h"
#include "platform/timer/MessageWait.h"

#include <chrono>
#include <cmath>

using platform::timer::WaitResult;

namespace {

// Model 5: an acknowledgement later than this counts as missing.
constexpr auto LimiteConfirmacao = std::chrono::milliseconds(1000);
// Model 5: a difference larger than this is sent.
constexpr float DiferencaMinima = 0.1f;

// Model 6 query limits.
constexpr int ConsultaCurtaMs = 200;
constexpr int ConsultaLongaMs = 1000;
constexpr int LimiteProntaMs = 50000;
constexpr int LimitePartidaMs = 3000;
constexpr int LimiteParadaMs = 1000;
constexpr int LimiteDesligaMs = 3000;

// ConsultaB6's results besides a byte.
constexpr int SemResposta = -1;
constexpr int Recusada = -2;

} // namespace

// --- model 5 ---

void TEsteira::TickB5()
{
    esteira::TQuadro quadro;
    {
        std::lock_guard lock(Trava);
        if (!FTimerAcionado)
            return;
        const auto agora = relogio_.now();
        if (ConfirmacaoAguardada != 0 && agora - InstanteEnvio > LimiteConfirmacao) {
            const int antes = Falhas++;
            if (antes >= 3) {
                Falhas = 0;
                FTimerAcionado = false;
                return;
            }
            ConfirmacaoAguardada = 0;
        }
        if (ConfirmacaoAguardada == 0) {
            if (std::fabs(FVelocidadeDesejada - FVelocidadeAtual) > DiferencaMinima) {
                VelocidadeEnviada = FVelocidadeDesejada;
                quadro = esteira::QuadroVelocidadeB5(VelocidadeEnviada);
            } else if (std::fabs(FInclinacaoDesejada - FInclinacaoAtual) > DiferencaMinima) {
                InclinacaoEnviada = FInclinacaoDesejada;
                quadro = esteira::QuadroInclinacaoB5(InclinacaoEnviada);
            }
            if (!quadro.empty() && FPortaAberta) {
                // Awaited before the frame goes, so an answer can never come too early.
                ConfirmacaoAguardada = std::uint8_t(quadro[0] + 16);
                InstanteEnvio = agora;
            } else {
                quadro.clear();
            }
        }
    }
    EscreveQuadro(quadro);
}

void TEsteira::RecebeB5(const std::uint8_t *dados, int n)
{
    if (n <= 0)
        return;
    std::lock_guard lock(Trava);
    if (ConfirmacaoAguardada == 0 || dados[0] != ConfirmacaoAguardada)
        return;
    if (dados[0] == esteira::VelocidadeB + 16)
        FVelocidadeAtual = VelocidadeEnviada;
    else if (dados[0] == esteira::InclinacaoB + 16)
        FInclinacaoAtual = InclinacaoEnviada;
    ConfirmacaoAguardada = 0;
}

// --- model 6 ---

void TEsteira::RecebeB6(const std::uint8_t *dados, int n)
{
    if (n <= 0)
        return;
    {
        std::lock_guard lock(Trava);
        UltimoByteRecebido = dados[n - 1];
        ++BlocosRecebidos;
    }
    EscreveQuadro(esteira::TQuadro(dados, dados + n));
}

int TEsteira::ConsultaB6(std::uint8_t comando, int ms)
{
    std::uint64_t antes;
    {
        std::lock_guard lock(Trava);
        UltimoByteRecebido = 0;
        antes = BlocosRecebidos;
    }
    EscreveByte(comando);
    const auto chegou = [this, antes] {
        std::lock_guard lock(Trava);
        return BlocosRecebidos != antes;
    };
    switch (Espera(chegou, ms)) {
    case WaitResult::Done: {
        std::lock_guard lock(Trava);
        return UltimoByteRecebido;
    }
    case WaitResult::Refused: return Recusada;
    case WaitResult::TimedOut: break;
    }
    return SemResposta;
}

int TEsteira::RepeteConsultaB6(std::uint8_t comando, int ms, int resposta, int limiteMs,
                               const std::function<bool()> &continuar)
{
    const auto limite = relogio_.now() + std::chrono::milliseconds(limiteMs);
    int r = SemResposta;
    do {
        r = ConsultaB6(comando, ms);
    } while (r != resposta && r != Recusada && relogio_.now() < limite && (!continuar || continuar()));
    return r;
}

void TEsteira::VelocidadeB6(float kmh)
{
    bool acionado, andando;
    {
        std::lock_guard lock(Trava);
        acionado = FTimerAcionado;
        andando = EsteiraAndando;
    }
    if (acionado && kmh != 0) {
        if (!andando) {
            const auto acionado = [this] { return TimerAcionado(); };
            RepeteConsultaB6(esteira::ConsultaTM, ConsultaCurtaMs, esteira::ProntaTM, LimiteProntaMs, acionado);
            if (TimerAcionado()) {
                RepeteConsultaB6(esteira::PartidaTM, ConsultaCurtaMs, esteira::RespostaPartidaTM,
                                 LimitePartidaMs, acionado);
                if (TimerAcionado()) {
                    std::lock_guard lock(Trava);
                    EsteiraAndando = true;
                } else {
                    // Switched off while the belt was being started (a request handled during
                    // this wait): the start may have gone through, so the belt is stopped.
                    RepeteConsultaB6(esteira::ParadaTM, ConsultaCurtaMs, esteira::RespostaParadaTM,
                                     LimiteParadaMs);
                }
            }
        }
        const float v = std::max(kmh, VelocidadeMinima());
        if (TimerAcionado()) {
            EscreveQuadro(esteira::QuadroB6(esteira::VelocidadeB, v));
            std::lock_guard lock(Trava);
            FVelocidadeAtual = v;
        }
    } else if (kmh == 0 && andando) {
        RepeteConsultaB6(esteira::ParadaTM, ConsultaCurtaMs, esteira::RespostaParadaTM, LimiteParadaMs);
        std::lock_guard lock(Trava);
        EsteiraAndando = false;
        FVelocidadeAtual = 0;
    }
}

void TEsteira::InclinacaoB6(float grau)
{
    EscreveQuadro(esteira::QuadroB6(esteira::InclinacaoB, grau));
    std::lock_guard lock(Trava);
    FInclinacaoAtual = grau;
}

void TEsteira::DesligaB6()
{
    if (ConsultaB6(esteira::ConsultaTM, ConsultaLongaMs) == esteira::AndandoTM)
        RepeteConsultaB6(esteira::ParadaTM, ConsultaLongaMs, esteira::RespostaParadaTM, LimiteDesligaMs);
    {
        std::lock_guard lock(Trava);
        EsteiraAndando = false;
        FTimerAcionado = false;
        FVelocidadeAtual = 0;
    }
    InclinacaoB6(0);
}

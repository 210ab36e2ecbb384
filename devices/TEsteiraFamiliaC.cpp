// Family C: STX letter frames.
// Model 7 ("Palvera", 3-byte frames): the command timer sends the grade and then the speed
// every second, each frame waiting up to 500 ms for any answer, which is not checked.
// Model 10 ("Palvera 300", 4-byte frames): each frame is an exchange that checks the port
// first (a failed check is the lost link), then waits up to 1,000 ms for a reply of 5 bytes or
// more: the letter answered, ACK or not, a reply code (NAK, or the status bits of a 'T'), and
// in a 'T' reply the usage counter. The ticks and the lubrication commands hold the semaphore.
#include "devices/QuadrosEsteira.h"
#include "devices/TEsteira.h"
#include "devices/TSemaforoEsteira.h"
#include "platform/serial/TVaComm.h"
#include "platform/text/Cp1252.h"
#include "platform/text/RegionalSettings.h"
#include "platform/timer/ClockWait.h"
#include "platform/timer/MessageWait.h"
#include "platform/ui/MessageNumbers.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <cstring>
#include <string>

using platform::serial::EVaCommError;
using platform::timer::WaitResult;

namespace {

constexpr int Informacao = 4;
constexpr int Erro = 1;

constexpr int EsperaRespostaC3Ms = 500;
constexpr int EsperaRespostaC4Ms = 1000;
constexpr int EsperaSemaforoTickC4Ms = 1000;
constexpr int EsperaSemaforoLubrificaMs = 1500;
// Longer than one tick's two exchanges, so a reset waits out a running tick; a reset asked
// for during an exchange of the same thread fails when it runs out.
constexpr int EsperaSemaforoResetC4Ms = 2500;
// How long, in real time, a reply wait off the window thread gives that thread to take bytes
// that have already arrived before it lets its own time-out run on.
constexpr int RecepcaoPendenteMaxMs = 2000;

// The values last logged by the model-10 ticks: one pair for the whole program.
std::atomic<int> UltimaVelocidadeRegistrada{-1};
std::atomic<int> UltimaInclinacaoRegistrada{-1};

std::string ComValor(const char *texto, int valor) { return texto + std::to_string(valor); }

std::string ComDuasCasas(const char *texto, float valor)
{
    return texto + platform::text::toCp1252(platform::text::FormatFloat(QStringLiteral("0.00"), valor));
}

} // namespace

void TEsteira::EsqueceValoresRegistradosC4()
{
    UltimaVelocidadeRegistrada = -1;
    UltimaInclinacaoRegistrada = -1;
}

void TEsteira::DescartaPortaParaTeste()
{
    std::lock_guard lock(Trava);
    PortaDescartada = true;
}

// --- waits ---

bool TEsteira::EntradaPendente() const
{
    if (JanelaBloqueada.load() > 0)
        return false;
    return Recebendo.load() > 0 || (FPorta && FPorta->ReadBufUsed() > 0);
}

WaitResult TEsteira::EsperaResposta(const std::function<bool()> &condicao, int ms)
{
    if (NaThreadDaJanela())
        return Espera(condicao, ms);
    const auto fim = relogio_.now() + std::chrono::milliseconds(ms);
    bool darVez = true;
    for (;;) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - relogio_.now());
        const int restaMs = int(std::max<std::int64_t>(resta.count(), 0));
        esteira::EsperaSimples(relogio_, [&] { return condicao() || (darVez && EntradaPendente()); }, restaMs);
        if (condicao())
            return WaitResult::Done;
        if (darVez && EntradaPendente()) {
            // Bytes in: the window thread's handler takes them; the time-out waits for it.
            const bool tomou = platform::timer::waitForCondition(
                [&] { return condicao() || !EntradaPendente(); }, RecepcaoPendenteMaxMs,
                platform::timer::Clock::steady());
            if (!tomou)
                darVez = false;
            continue;
        }
        if (relogio_.now() >= fim)
            return WaitResult::TimedOut;
    }
}

// --- model 7 ---

void TEsteira::TrocaC3(std::uint8_t letra, std::uint8_t valor)
{
    std::uint64_t antes;
    {
        std::lock_guard lock(Trava);
        AguardandoResposta = true;
        antes = BlocosRecebidosC3;
    }
    EscreveQuadro(esteira::QuadroC3(letra, valor));
    // The answer is not checked: any byte ends the wait, and none (or a refused wait) is
    // the wait's end as well.
    (void)EsperaResposta(
        [this, antes] {
            std::lock_guard lock(Trava);
            return BlocosRecebidosC3 != antes;
        },
        EsperaRespostaC3Ms);
    std::lock_guard lock(Trava);
    AguardandoResposta = false;
}

void TEsteira::RecebeC3(const std::uint8_t *, int n)
{
    if (n <= 0)
        return;
    std::lock_guard lock(Trava);
    ++BlocosRecebidosC3;
}

void TEsteira::TickC3()
{
    float v, g;
    {
        std::lock_guard lock(Trava);
        if (!FTimerAcionado)
            return;
        v = FVelocidadeAtual;
        g = FInclinacaoAtual;
    }
    TrocaC3(esteira::InclinacaoC, std::uint8_t(esteira::CodigoInclinacaoC3(g)));
    TrocaC3(esteira::VelocidadeC, std::uint8_t(esteira::CodigoVelocidadeC3(v)));
}

void TEsteira::ParaC3()
{
    TrocaC3(esteira::ResetC, 0);
    {
        std::lock_guard lock(Trava);
        FVelocidadeAtual = 0;
        FInclinacaoAtual = 0;
        FTimerAcionado = false;
        EsteiraAndando = false;
    }
    LigaTimerComando(false);
}

// --- model 10 ---

int TEsteira::VerificaPortaC4()
{
    const auto paraComando = [this] {
        {
            std::lock_guard lock(Trava);
            FTimerAcionado = false;
            FPortaAberta = false;
        }
        LigaTimerComando(false);
    };
    bool descartada;
    {
        std::lock_guard lock(Trava);
        descartada = PortaDescartada;
    }
    if (!FPorta || descartada) {
        paraComando();
        Registra("Porta n\xE3o criada", Erro);
        return 2;
    }
    if (!FPorta->DeviceUsable()) {
        paraComando();
        Registra("Erro no acesso \xE0 porta", Erro);
        return 1;
    }
    try {
        FPorta->PurgeWrite();
    } catch (const EVaCommError &) {
        paraComando();
        // The port object is dropped: closed, and no exchange uses it until Inicializa.
        FPorta->Close();
        {
            std::lock_guard lock(Trava);
            PortaDescartada = true;
        }
        Registra("Erro ao limpar os buffers", Erro);
        return 2;
    }
    return 0;
}

void TEsteira::PerdeLigacaoC4(int resultado)
{
    {
        std::lock_guard lock(Trava);
        FTimerAcionado = false;
        AguardandoResposta = false;
        EsteiraAndando = false;
    }
    LigaTimerComando(false);
    platform::ui::PostMessage(parent(), platform::ui::WM_ESTEIRA_PERDIDA, 0, resultado);
}

int TEsteira::TrocaC4(std::uint8_t letra, int valor)
{
    {
        std::lock_guard lock(Trava);
        AguardandoResposta = true;
        TamanhoResposta = 0;
        ExcessoRegistrado = false;
    }
    const int verificacao = VerificaPortaC4();
    if (verificacao != 0) {
        PerdeLigacaoC4(verificacao);
        return verificacao;
    }
    EscreveQuadro(esteira::QuadroC4(letra, valor));
    // A refused wait ends here as a time-out would.
    (void)EsperaResposta(
        [this] {
            std::lock_guard lock(Trava);
            return !AguardandoResposta;
        },
        EsperaRespostaC4Ms);
    bool semResposta;
    std::uint8_t codigo;
    {
        std::lock_guard lock(Trava);
        semResposta = AguardandoResposta;
        AguardandoResposta = false;
        codigo = CodigoResposta;
    }
    if (semResposta) {
        Registra("Timeout na comunica\xE7\xE3o", Erro);
        return 0;
    }
    if (codigo == esteira::NakC) {
        Registra("NAK recebido", Erro);
        return 4;
    }
    return 0;
}

void TEsteira::RecebeC4(const std::uint8_t *dados, int n)
{
    if (n <= 0)
        return;
    std::vector<std::uint8_t> resposta;
    TRespostaEvent tratador;
    QObject *janela = nullptr;
    bool registrarExcesso = false;
    {
        std::lock_guard lock(Trava);
        if (!AguardandoResposta) {
            TamanhoResposta = 0;
            return;
        }
        const int cabe = std::min(n, int(BufferResposta.size()) - TamanhoResposta);
        std::memcpy(BufferResposta.data() + TamanhoResposta, dados, std::size_t(cabe));
        TamanhoResposta += cabe;
        if (cabe < n && !ExcessoRegistrado) {
            ExcessoRegistrado = true;
            registrarExcesso = true;
        }
        if (TamanhoResposta >= esteira::TamanhoRespostaC4) {
            resposta.assign(BufferResposta.begin(), BufferResposta.begin() + TamanhoResposta);
            tratador = FOnResposta;
            janela = FJanelaLubrificacao.data();
        }
    }
    if (registrarExcesso)
        Registra("Resposta da esteira maior que o buffer: bytes descartados", Erro);
    if (resposta.empty())
        return;
    if (tratador) {
        if (janela && resposta[0] == esteira::LubrificaC)
            platform::ui::PostMessage(janela, platform::ui::WM_LUBRIFICACAO,
                                      resposta[1] == esteira::AckC ? 1 : 0, 0);
        tratador(this, resposta.data(), int(resposta.size()));
    }
    std::lock_guard lock(Trava);
    if (resposta[0] == esteira::ResetC && resposta[1] == esteira::AckC)
        FResetada = true;
    CodigoResposta = resposta[2];
    AguardandoResposta = false;
    TamanhoResposta = 0;
}

void TEsteira::TickC4()
{
    if (!Semaforo->Aguarda(EsperaSemaforoTickC4Ms))
        return;
    float v, g;
    bool acionado;
    {
        std::lock_guard lock(Trava);
        acionado = FTimerAcionado;
        v = FVelocidadeAtual;
        g = FInclinacaoAtual;
    }
    if (acionado) {
        Registra("Timer acionado", Informacao);
        const int velocidade = esteira::ValorC4(v);
        const int inclinacao = esteira::ValorC4(g);
        if (TrocaC4(esteira::VelocidadeC, velocidade) != 0) {
            Registra("Erro ao enviar a velocidade", Erro);
        } else {
            if (UltimaVelocidadeRegistrada.exchange(velocidade) != velocidade)
                Registra(ComValor("Enviou a velocidade ", velocidade).c_str(), Informacao);
            if (TrocaC4(esteira::InclinacaoC, inclinacao) != 0)
                Registra("Erro ao enviar a elevacao", Erro);
            else if (UltimaInclinacaoRegistrada.exchange(inclinacao) != inclinacao)
                Registra(ComValor("Enviou a elevacao ", inclinacao).c_str(), Informacao);
        }
    } else {
        Registra("Timer acionado sem esteira acionada", Erro);
    }
    Semaforo->Libera();
}

void TEsteira::VelocidadeC4(float kmh)
{
    {
        std::lock_guard lock(Trava);
        FVelocidadeAtual = kmh;
    }
    if (!TimerComandoLigado())
        LigaTimerComando(true);
    Registra(ComDuasCasas("Ajustou a velocidade para ", kmh).c_str(), Informacao);
}

void TEsteira::InclinacaoC4(float grau)
{
    if (!TimerAcionado())
        return;
    {
        std::lock_guard lock(Trava);
        FInclinacaoAtual = grau;
    }
    if (!TimerComandoLigado())
        LigaTimerComando(true);
    Registra(ComDuasCasas("Ajustou a inclinacao para ", grau).c_str(), Informacao);
}

bool TEsteira::ResetaC4()
{
    if (!Semaforo->Aguarda(EsperaSemaforoResetC4Ms)) {
        Registra("Erro ao ressetar a esteira", Erro);
        return false;
    }
    LigaTimerComando(false);
    bool resetada;
    {
        std::lock_guard lock(Trava);
        AguardandoResposta = false;
        FVelocidadeAtual = 0;
        FInclinacaoAtual = 0;
        FTimerAcionado = false;
        EsteiraAndando = false;
        resetada = FResetada;
    }
    int resultado = 0;
    if (!resetada) {
        try {
            FPorta->PurgeRead();
            FPorta->PurgeWrite();
        } catch (const EVaCommError &) {
            // The exchange's port check finds the same fault and reports it.
        }
        resultado = TrocaC4(esteira::ResetC, 0);
    }
    Registra(resultado != 0 ? "Erro ao ressetar a esteira" : "Esteira resetada", resultado != 0 ? Erro : Informacao);
    Semaforo->Libera();
    return resultado == 0;
}

int TEsteira::LubrificaC4()
{
    if (!Semaforo->Aguarda(EsperaSemaforoLubrificaMs))
        return 0;
    const int resultado = TrocaC4(esteira::LubrificaC, 0);
    Registra("Iniciou ciclo lub", Informacao);
    Semaforo->Libera();
    return resultado;
}

int TEsteira::AvisaReservatorioCheioC4()
{
    if (!Semaforo->Aguarda(EsperaSemaforoLubrificaMs))
        return 0;
    const int resultado = TrocaC4(esteira::ReservatorioC, 0);
    Registra("Avisou reservatorio cheio", Informacao);
    Semaforo->Libera();
    return resultado;
}

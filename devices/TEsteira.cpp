#include "devices/TEsteira.h"

#include "components/TKinvex.h"
#include "components/TNaxTimer.h"
#include "devices/QuadrosEsteira.h"
#include "devices/TSemaforoEsteira.h"
#include "platform/eventlog/EventLog.h"
#include "platform/serial/TVaComm.h"
#include "platform/text/Cp1252.h"
#include "platform/timer/MessageWait.h"
#include "platform/timer/SteadyClock.h"
#include "platform/ui/MessageNumbers.h"
#include "platform/ui/WindowMessage.h"

#include <cmath>

using platform::serial::EVaCommError;
using platform::serial::TVaComm;
using platform::timer::WaitResult;

namespace {

constexpr int Informacao = 4;
constexpr int Erro = 1;

// The semaphore wait of AcionaTimer and of the destructor.
constexpr int EsperaSemaforoMs = 500;

} // namespace

TEsteira::TEsteira(QObject *AOwner, platform::timer::Clock *clock)
    : QObject(AOwner),
      relogioProprio_(clock ? nullptr : std::make_unique<platform::timer::SteadyClock>()),
      relogio_(clock ? *clock : *relogioProprio_),
      threadJanela_(std::this_thread::get_id()),
      Semaforo(std::make_unique<TSemaforoEsteira>(relogio_, threadJanela_)),
      FPorta(new TVaComm(this))
{
    FPorta->SetPortNum(FPortaSerial);
    FPorta->SetClock(&relogio_);
    Registra("Esteira criada", Informacao);
}

TEsteira::~TEsteira()
{
    ++JanelaBloqueada;
    {
        std::lock_guard lock(Trava);
        FTimerAcionado = false;
        AguardandoResposta = false;
    }
    TimerResposta.reset();
    // An exchange still running ends before the timers and the port go; the wait is plain,
    // since messages dispatched now could reach a driver being destroyed.
    if (Semaforo->Ocupado())
        esteira::EsperaSimples(relogio_, [this] { return Semaforo->Tenta(); }, EsperaSemaforoMs);
    Semaforo->Libera();
    TimerComando.reset();
    delete FPorta;
    FPorta = nullptr;
    FilaComandos.clear();
    FilaComandosKR320.clear();
    Registra("Esteira deletada", Informacao);
}

// --- shared rules ---

void TEsteira::Registra(const char *texto, int tipo) const
{
    if (pKinvex)
        pKinvex->RegistraEvento(texto, tipo);
    else
        platform::eventlog::Write(static_cast<platform::eventlog::EntryType>(tipo), 0,
                                  platform::text::fromCp1252(texto));
}

void TEsteira::EscreveQuadro(const std::vector<std::uint8_t> &quadro)
{
    if (FPorta && !quadro.empty())
        FPorta->WriteBuf(quadro.data(), int(quadro.size()));
}

bool TEsteira::EscreveByte(std::uint8_t b) { return FPorta && FPorta->WriteChar(char(b)); }

WaitResult TEsteira::Espera(const std::function<bool()> &condicao, int ms)
{
    return esteira::Espera(relogio_, threadJanela_, condicao, ms);
}

esteira::TFamilia TEsteira::Familia() const
{
    // FModelo changes only on the window thread, with the timers stopped.
    return esteira::ModeloValido(FModelo) ? esteira::Modelos[FModelo].Familia : esteira::TFamilia::Nenhuma;
}

void TEsteira::LigaTimerComando(bool ligado)
{
    if (!TimerComando)
        return;
    // A stop waits for a running tick.
    const bool bloqueia = !ligado && NaThreadDaJanela();
    if (bloqueia)
        ++JanelaBloqueada;
    TimerComando->AjustarFbHabilitado(ligado);
    if (bloqueia)
        --JanelaBloqueada;
}

bool TEsteira::TimerComandoLigado() const { return TimerComando && TimerComando->Habilitado(); }

void TEsteira::CriaTimers(const esteira::TModeloEsteira &linha)
{
    if (linha.PeriodoComando > 0)
        TimerComando = std::make_unique<TNaxTimer>(nullptr, [this](TNaxTimer *) { TickComando(); },
                                                   linha.PeriodoComando, relogio_);
    if (linha.PeriodoResposta > 0)
        TimerResposta = std::make_unique<TNaxTimer>(nullptr, [this](TNaxTimer *t) { TickResposta(t); },
                                                    linha.PeriodoResposta, relogio_);
}

void TEsteira::TickComando()
{
    switch (Familia()) {
    case esteira::TFamilia::A: TickA(); break;
    case esteira::TFamilia::B5: TickB5(); break;
    case esteira::TFamilia::C3: TickC3(); break;
    case esteira::TFamilia::C4: TickC4(); break;
    default: break;
    }
}

void TEsteira::TickResposta(TNaxTimer *timer)
{
    switch (Familia()) {
    case esteira::TFamilia::D: TickRespostaD(timer); break;
    case esteira::TFamilia::E: TickRespostaE(timer); break;
    default: break;
    }
}

void TEsteira::RecebeBytes(int quantidade)
{
    if (!FPorta || quantidade <= 0)
        return;
    // Counted from before the read, so a reply wait on the timer thread sees the bytes as
    // pending until the family's parser has taken them.
    ++Recebendo;
    struct Fim {
        std::atomic<int> &n;
        ~Fim() { --n; }
    } fim{Recebendo};
    std::vector<std::uint8_t> dados(static_cast<std::size_t>(quantidade));
    const int n = FPorta->ReadBuf(dados.data(), quantidade);
    if (n <= 0)
        return;
    switch (Familia()) {
    case esteira::TFamilia::B5: RecebeB5(dados.data(), n); break;
    case esteira::TFamilia::B6: RecebeB6(dados.data(), n); break;
    case esteira::TFamilia::C3: RecebeC3(dados.data(), n); break;
    case esteira::TFamilia::C4: RecebeC4(dados.data(), n); break;
    case esteira::TFamilia::D: RecebeD(dados.data(), n); break;
    case esteira::TFamilia::E: RecebeE(dados.data(), n); break;
    default: break;
    }
}

// --- public operations ---

int TEsteira::AlteraPorta(int porta)
{
    // TVaComm::Close never raises, so the port's handle needs no closing apart.
    if (PortaAberta())
        FPorta->Close();
    {
        std::lock_guard lock(Trava);
        FPortaSerial = porta;
    }
    FPorta->SetPortNum(porta);
    if (PortaAberta())
        FPorta->Open();
    return porta;
}

int TEsteira::SelecionaModelo(int modelo)
{
    if (modelo == Modelo() || !esteira::ModeloValido(modelo))
        return Modelo();
    const esteira::TModeloEsteira &linha = esteira::Modelos[std::size_t(modelo)];

    // The old timers end before the model changes, so no tick runs one model's work on the
    // other's state.
    const bool estavaAcionado = TimerComandoLigado();
    ++JanelaBloqueada;
    TimerComando.reset();
    TimerResposta.reset();
    --JanelaBloqueada;

    const bool aberta = PortaAberta();
    {
        std::lock_guard lock(Trava);
        FModelo = modelo;
        FVelocidadeMaxima = linha.VelocidadeMaxima;
        FVelocidadeMinima = linha.VelocidadeMinima;
        FInclinacaoMaxima = linha.InclinacaoMaxima;
        FInclinacaoMinima = linha.InclinacaoMinima;
        if (linha.Familia == esteira::TFamilia::B5) {
            ConfirmacaoAguardada = 0;
            Falhas = 0;
        }
        if (linha.Familia == esteira::TFamilia::D)
            EnderecoD = 2;
        if (linha.Familia == esteira::TFamilia::D || linha.Familia == esteira::TFamilia::E) {
            AguardandoResposta = false;
            // No frame of the previous model stays pending or queued.
            Pendente = false;
            Tentativas = 0;
            ParserAtivo = false;
            RespostaDE.clear();
            FilaComandos.clear();
            FilaComandosKR320.clear();
        }
    }
    if (aberta)
        FPorta->Close();
    FPorta->SetBaudrate(linha.Baud);
    FPorta->SetParity(linha.Paridade);
    if (linha.TratadorRecepcao)
        FPorta->SetOnRxChar([this](TVaComm *, int quantidade) { RecebeBytes(quantidade); });
    else
        FPorta->SetOnRxChar({});
    FPorta->SetDtrControl(linha.DtrRts);
    FPorta->SetRtsControl(linha.DtrRts);

    // The timers are in place before the reopen, so a reopen that raises leaves the driver
    // whole for the next call.
    CriaTimers(linha);
    const auto retoma = [&] {
        if (!estavaAcionado)
            return;
        switch (linha.Familia) {
        case esteira::TFamilia::D: PartidaD(true); break;
        case esteira::TFamilia::E: ResetaE(); break; // the stop frame
        default: LigaTimerComando(true); break;
        }
    };
    if (aberta) {
        try {
            FPorta->Open();
        } catch (const EVaCommError &) {
            if (linha.Familia != esteira::TFamilia::C4) {
                retoma();
                throw;
            }
            {
                std::lock_guard lock(Trava);
                FPortaAberta = false;
                FTimerAcionado = false;
            }
            platform::ui::PostMessage(parent(), platform::ui::WM_ESTEIRA_PERDIDA, 0, 2);
            return modelo;
        }
    }
    retoma();
    return modelo;
}

bool TEsteira::Inicializa()
{
    {
        std::lock_guard lock(Trava);
        FResetada = false;
        FTimerAcionado = false;
        AguardandoResposta = false;
        FPortaAberta = false;
    }
    FPorta->Close();
    LigaTimerComando(false);
    try {
        FPorta->Open();
    } catch (const EVaCommError &) {
        return false;
    }
    {
        std::lock_guard lock(Trava);
        PortaDescartada = false;
    }
    if (FPorta->Active()) {
        const bool ok = Reseta();
        {
            std::lock_guard lock(Trava);
            FPortaAberta = ok;
        }
        Registra("Esteira inicializada", Informacao);
    } else {
        Registra("Esteira n\xE3o inicializada", Erro);
    }
    return PortaAberta();
}

bool TEsteira::AcionaTimer(bool on)
{
    if (on && !PortaAberta()) {
        FPorta->Open();
        std::lock_guard lock(Trava);
        FPortaAberta = FPorta->Active();
        FTimerAcionado = false;
    }
    if (!PortaAberta())
        return TimerAcionado();
    if (!Semaforo->Aguarda(EsperaSemaforoMs))
        return TimerAcionado();

    bool pararTimer = false;
    switch (Familia()) {
    case esteira::TFamilia::B6:
        if (!on && TimerAcionado())
            DesligaB6();
        break;
    case esteira::TFamilia::D: PartidaD(on); break;
    case esteira::TFamilia::E: PartidaE(); break;
    default:
        // Switching on starts the timer here; switching off stops it once the semaphore is
        // given back, since a stop waits for a running tick and a tick may be waiting for it.
        if (on)
            LigaTimerComando(true);
        else
            pararTimer = true;
        break;
    }
    {
        std::lock_guard lock(Trava);
        FTimerAcionado = on;
        FResetada = false;
    }
    Registra(on ? "Timer Esteira acionado" : "Timer Esteira parado", Informacao);
    Semaforo->Libera();
    if (pararTimer)
        LigaTimerComando(false);
    return TimerAcionado();
}

namespace {

float Limita(float valor, float minimo, float maximo)
{
    if (std::fabs(valor) < 0.001f)
        return 0;
    if (valor > maximo)
        return maximo;
    if (valor < minimo)
        return minimo;
    return valor;
}

} // namespace

float TEsteira::AlteraVelocidade(float kmh)
{
    float v;
    {
        std::lock_guard lock(Trava);
        v = Limita(kmh, FVelocidadeMinima, FVelocidadeMaxima);
        FVelocidadeDesejada = v;
    }
    switch (Familia()) {
    case esteira::TFamilia::C4:
        if (TimerAcionado()) {
            VelocidadeC4(v);
            std::lock_guard lock(Trava);
            EsteiraAndando = true;
        }
        break;
    case esteira::TFamilia::C3:
        if (TimerAcionado()) {
            bool andando;
            {
                std::lock_guard lock(Trava);
                andando = EsteiraAndando;
            }
            if (!andando)
                ParaC3();
            {
                std::lock_guard lock(Trava);
                FTimerAcionado = true;
                FVelocidadeAtual = v;
                EsteiraAndando = true;
            }
            if (!TimerComandoLigado())
                LigaTimerComando(true);
        }
        break;
    case esteira::TFamilia::B6: VelocidadeB6(v); break;
    case esteira::TFamilia::D: VelocidadeD(v); break;
    case esteira::TFamilia::E: VelocidadeE(v); break;
    case esteira::TFamilia::A:
    case esteira::TFamilia::B5: AlvoRampaA(v); break;
    case esteira::TFamilia::Nenhuma: break;
    }
    return v;
}

float TEsteira::AlteraInclinacao(float grau)
{
    float g;
    {
        std::lock_guard lock(Trava);
        g = Limita(grau, FInclinacaoMinima, FInclinacaoMaxima);
        FInclinacaoDesejada = g;
    }
    switch (Familia()) {
    case esteira::TFamilia::C4: InclinacaoC4(g); break;
    case esteira::TFamilia::C3:
        if (TimerAcionado()) {
            {
                std::lock_guard lock(Trava);
                FInclinacaoAtual = g;
            }
            if (!TimerComandoLigado())
                LigaTimerComando(true);
        }
        break;
    case esteira::TFamilia::B6:
        if (TimerAcionado())
            InclinacaoB6(g);
        break;
    case esteira::TFamilia::D: InclinacaoD(g); break;
    case esteira::TFamilia::E: InclinacaoE(g); break;
    case esteira::TFamilia::A:
    case esteira::TFamilia::B5: InclinacaoA(g); break;
    case esteira::TFamilia::Nenhuma: break;
    }
    return g;
}

bool TEsteira::Reseta()
{
    {
        std::lock_guard lock(Trava);
        FTimerAcionado = false;
        AguardandoResposta = false;
        EsteiraAndando = false;
        CodigoVelocidade = 0;
        PassosRestantes = 0;
        SinalPasso = 1;
        ByteInclinacao = 0;
        FVelocidadeAtual = FInclinacaoAtual = 0;
        FVelocidadeDesejada = FInclinacaoDesejada = 0;
    }
    LigaTimerComando(false);
    if (TimerResposta)
        TimerResposta->AjustarFbHabilitado(false);

    if (!FPorta->Active()) {
        {
            std::lock_guard lock(Trava);
            FPortaAberta = false;
            FResetada = false;
        }
        Registra("Erro ao resetar a esteira", Erro);
        return false;
    }
    switch (Familia()) {
    case esteira::TFamilia::C4: {
        {
            std::lock_guard lock(Trava);
            FResetada = false;
        }
        ResetaC4();
        break;
    }
    case esteira::TFamilia::C3: ParaC3(); break;
    case esteira::TFamilia::D: ResetaD(); break;
    case esteira::TFamilia::E: ResetaE(); break;
    case esteira::TFamilia::B5: EscreveByte(esteira::ResetEG700X); break;
    case esteira::TFamilia::A:
    case esteira::TFamilia::B6:
        // Not while Inicializa opens the link: it has cleared PortaAberta first.
        if (PortaAberta())
            EscreveByte(esteira::ResetKT);
        break;
    case esteira::TFamilia::Nenhuma: break;
    }
    if (Familia() != esteira::TFamilia::C4) {
        std::lock_guard lock(Trava);
        FResetada = true;
    }
    return FPorta->Active();
}

int TEsteira::Lubrifica() { return Familia() == esteira::TFamilia::C4 ? LubrificaC4() : 0; }

int TEsteira::AvisaReservatorioCheio()
{
    return Familia() == esteira::TFamilia::C4 ? AvisaReservatorioCheioC4() : 0;
}

void TEsteira::RegistraJanela(QObject *janela)
{
    std::lock_guard lock(Trava);
    FJanelaLubrificacao = FLubrificacaoAutomatica ? janela : nullptr;
}

// --- readers ---

int TEsteira::Modelo() const
{
    std::lock_guard lock(Trava);
    return FModelo;
}

int TEsteira::PortaSerial() const
{
    std::lock_guard lock(Trava);
    return FPortaSerial;
}

float TEsteira::VelocidadeMaxima() const
{
    std::lock_guard lock(Trava);
    return FVelocidadeMaxima;
}

float TEsteira::VelocidadeMinima() const
{
    std::lock_guard lock(Trava);
    return FVelocidadeMinima;
}

float TEsteira::InclinacaoMaxima() const
{
    std::lock_guard lock(Trava);
    return FInclinacaoMaxima;
}

float TEsteira::InclinacaoMinima() const
{
    std::lock_guard lock(Trava);
    return FInclinacaoMinima;
}

float TEsteira::VelocidadeDesejada() const
{
    std::lock_guard lock(Trava);
    return FVelocidadeDesejada;
}

float TEsteira::InclinacaoDesejada() const
{
    std::lock_guard lock(Trava);
    return FInclinacaoDesejada;
}

float TEsteira::VelocidadeAtual() const
{
    std::lock_guard lock(Trava);
    return FVelocidadeAtual;
}

float TEsteira::InclinacaoAtual() const
{
    std::lock_guard lock(Trava);
    return FInclinacaoAtual;
}

bool TEsteira::TimerAcionado() const
{
    std::lock_guard lock(Trava);
    return FTimerAcionado;
}

bool TEsteira::PortaAberta() const
{
    std::lock_guard lock(Trava);
    return FPortaAberta;
}

bool TEsteira::Resetada() const
{
    std::lock_guard lock(Trava);
    return FResetada;
}

bool TEsteira::LubrificacaoAutomatica() const
{
    std::lock_guard lock(Trava);
    return FLubrificacaoAutomatica;
}

void TEsteira::SetLubrificacaoAutomatica(bool valor)
{
    std::lock_guard lock(Trava);
    FLubrificacaoAutomatica = valor;
}

QObject *TEsteira::JanelaLubrificacao() const
{
    std::lock_guard lock(Trava);
    return FJanelaLubrificacao.data();
}

void TEsteira::SetOnResposta(TRespostaEvent handler)
{
    std::lock_guard lock(Trava);
    FOnResposta = std::move(handler);
}

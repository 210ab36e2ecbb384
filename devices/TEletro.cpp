#include "devices/TEletro.h"

#include "components/TKinvex.h"
#include "devices/IRitmoOnLine.h"
#include "devices/TArquivoRR.h"
#include "devices/TBeep.h"
#include "devices/TCommEletro.h"
#include "platform/system/Prioridades.h"
#include "platform/text/Cp1252.h"
#include "platform/timer/Clock.h"
#include "platform/timer/ClockWait.h"
#include "platform/timer/MessageWait.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageNumbers.h"
#include "platform/ui/WindowMessage.h"
#include "records/BlobsAmostras.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"

#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

using platform::text::LoadStr;

namespace {

std::int16_t Satura(int v) { return std::int16_t(std::clamp(v, int(INT16_MIN), int(INT16_MAX))); }

void EscreveLE(std::uint8_t *destino, std::int16_t valor)
{
    qToLittleEndian<std::int16_t>(valor, destino);
}

} // namespace

TEletro::TEletro(int frequenciaRede, platform::timer::Clock *relogio)
    : RelogioUnidade(relogio ? relogio : &platform::timer::Clock::steady()), FrequenciaRede(frequenciaRede)
{
    const auto &constantes = TValoresProporcionaisAAmostragem::Instancia();
    Taxa = constantes.GetAmostragem();
    F = constantes.GetProporcao();
    L = constantes.GetAmostrasPorBloco();
    M = constantes.GetAmostrasPorMedia();
    FatorDecaimento = constantes.GetFatorDecaimento();
    Kinvex = pKinvex;
    Ganho.fill(1048576);
    for (auto &s : Sensibilidade)
        s.store(10);
    ReiniciaDetector();
    Prepara();
}

TEletro::~TEletro()
{
    Termina();
    if (Comunicacao)
        Comunicacao->Fecha();
    Erro.store(0);
}

float TEletro::PassoTela() const
{
    const float passo = Kinvex ? Kinvex->PegaEscalaDeDescarte() : 1.0f;
    return passo > 0 ? passo : 1.0f;
}

void TEletro::Prepara()
{
    EstadoExecucao = 0;
    EstadoParser = 10;
    CanalParser = 0;
    IndiceAmostra = 0;
    AmostrasPendentes = 0;
    ContadorTela = 0;
    IndiceTela = -1;
    IndiceTelaAnterior = -1;
    PassoAtual = PassoTela();
    MudancaVelocidade.store(false);
    ProximaAmostraTela = PassoAtual;
    PosicaoTela = 0;
    PendentesVelocidade = 0;
    FilaTela.Esvazia();

    if (Comunicacao) {
        Comunicacao->Fecha();
        if (Comunicacao->Abre() != 0) {
            Erro.store(ErroAbertura);
            return;
        }
    }
    try {
        BufferLeitura.assign(32768, 0);
        Aneis.assign(std::size_t(Canais) * std::size_t(L), 0);
        for (int c = 0; c < Canais; ++c)
            Anel[c] = Aneis.data() + std::size_t(c) * std::size_t(L);
        SomaMedias.assign(std::size_t(Canais) * std::size_t(M), 0);
        for (auto &m : Medias)
            m.assign(std::size_t(M), 0);
        for (int c = 0; c < Canais; ++c) {
            FiltrosMusculares[c] = TFiltroMuscular();
            if (Taxa == 300) {
                FiltrosMusculares[c].Configura300Hz();
                FiltrosRede[c] = FrequenciaRede == 60 ? std::unique_ptr<TFiltro>(new TFiltro60Hz)
                                                      : std::unique_ptr<TFiltro>(new TFiltro50Hz);
            } else {
                FiltrosMusculares[c].Configura600Hz();
                FiltrosRede[c] = FrequenciaRede == 60 ? std::unique_ptr<TFiltro>(new TFiltro60Hz600Hz)
                                                      : std::unique_ptr<TFiltro>(new TFiltro50Hz600Hz);
            }
        }
        Captura.Amostras.reserve(std::size_t(Canais) * std::size_t(L) * 2);
        Captura.Medias.reserve(std::size_t(Canais) * std::size_t(M) * 2);
        Reserva = std::make_unique<TMedidasEletro>();
        for (auto &m : Reserva->Medias)
            m.assign(std::size_t(M), 0);
        {
            auto publicadas = std::make_unique<TMedidasEletro>(*Reserva);
            std::lock_guard<std::mutex> trava(Publicacao);
            Publicadas = std::move(publicadas);
        }
    } catch (const std::bad_alloc &) {
        Erro.store(ErroAlocacao);
        return;
    }
    ReiniciaMedias();
}

// --- thread control ----------------------------------------------------------------------

void TEletro::Retoma()
{
    if (Terminar.load())
        return;
    if (!Thread.joinable()) {
        Thread = std::thread([this] { Execute(); });
        return;
    }
    {
        std::lock_guard<std::mutex> trava(Controle);
        PausaPedida = false;
    }
    SinalControle.notify_all();
}

void TEletro::Pausa()
{
    if (!Thread.joinable())
        return;
    std::unique_lock<std::mutex> trava(Controle);
    PausaPedida = true;
    SinalControle.notify_all();
    if (std::this_thread::get_id() == Thread.get_id())
        return; // the loop parks itself when this pass ends
    SinalControle.wait(trava, [this] { return Pausado || Terminar.load(); });
}

void TEletro::Termina()
{
    {
        std::lock_guard<std::mutex> trava(Controle);
        Terminar.store(true);
    }
    SinalControle.notify_all();
    if (Thread.joinable() && std::this_thread::get_id() != Thread.get_id())
        Thread.join();
}

bool TEletro::Suspenso() const
{
    std::lock_guard<std::mutex> trava(Controle);
    return !Thread.joinable() || PausaPedida || Terminar.load();
}

// --- transport helpers -------------------------------------------------------------------

void TEletro::Envia(char byte)
{
    if (Comunicacao)
        Comunicacao->EnviaByte(byte);
}

unsigned TEletro::Le(std::uint8_t *destino, unsigned quantidade)
{
    unsigned lidos = 0;
    if (!Comunicacao || Comunicacao->Le(destino, quantidade, &lidos, nullptr) != 0)
        return 0;
    return std::min(lidos, quantidade);
}

void TEletro::Aguarda(int ms) { platform::timer::pauseOn(ms, Relogio()); }

bool TEletro::LeByteComEspera(std::uint8_t &byte)
{
    if (!Comunicacao)
        return false;
    const auto chegou = [this] {
        unsigned quantidade = 0, status = 0;
        return Comunicacao->BytesNaFila(&quantidade, &status) == 0 && quantidade > 0;
    };
    platform::timer::waitForCondition(chegou, 100, Relogio());
    return Le(&byte, 1) == 1;
}

void TEletro::LimpaTransporte()
{
    if (Comunicacao) {
        Comunicacao->LimpaBuffers(true, true);
        Comunicacao->Purga();
    }
}

void TEletro::AguardaIdentificacao(char resposta, int limiteMs, bool esperaByte)
{
    auto &relogio = Relogio();
    const auto inicio = relogio.now();
    for (;;) {
        Envia('I');
        Aguarda(100);
        std::uint8_t byte = 0;
        const bool lido = esperaByte ? LeByteComEspera(byte) : Le(&byte, 1) == 1;
        if (lido && byte == std::uint8_t(resposta)) {
            Erro.store(ErroNenhum);
            return;
        }
        if (relogio.now() - inicio > std::chrono::milliseconds(limiteMs)) {
            Erro.store(ErroSemResposta);
            return;
        }
    }
}

char TEletro::LetraDoComando(int codigo)
{
    switch (codigo) {
    case 50: return 'B';
    case 60: return 'A';
    case 80: return 'U';
    case 90: return 'Z';
    case 100: return 'C';
    case 140: return 'F';
    case 150: return 'G';
    case 160: return 'J';
    case 170: return 'K';
    case 190: return 'l';
    case 200: return 'd';
    default: return 0;
    }
}

bool TEletro::LeituraVazia(int &vazias, int tolerancia)
{
    if (BytesLidos != 0) {
        vazias = 0;
        return false;
    }
    if (++vazias > tolerancia) {
        vazias = 0;
        Comando(130);
    }
    return true;
}

void TEletro::AguardaComMensagens(int ms)
{
    if (platform::timer::pauseWithMessages(ms, Relogio()) == platform::timer::WaitResult::Refused)
        Aguarda(ms);
}

bool TEletro::RelataEletrodos(std::uint16_t palavra)
{
    if (ModoSimulador.load() || ModoBase.load()) {
        Saturado.store(false);
        EletrodoSolto.store(false);
        PostaEvento(platform::ui::EV_ELETRODOS, 0);
        return false;
    }
    Saturado.store((palavra & 0xFF0) == 0xFF0);
    EletrodoSolto.store((palavra & 0x34) != 0);
    const int canais = NumeroCanais.load();
    const bool saturacao = (canais == 13 && (palavra & 0xF000) != 0) || (canais == 12 && (palavra & 0x7000) != 0)
                           || (canais == 3 && (palavra & 0x3000) != 0);
    const int status = (palavra & 0x0FFF) | (saturacao ? 0x8000 : 0);
    StatusEletrodos.store(status);
    PostaEvento(platform::ui::EV_ELETRODOS, status);
    return saturacao;
}

void TEletro::ReconectaUSB()
{
    if (!Comunicacao || Comunicacao->Reconecta() != 0) {
        Conectado.store(false);
    } else {
        Conectado.store(true);
        if (ModoBase.load()) {
            Envia('B');
            Aguarda(10);
        }
        VerificaEco();
        Aguarda(10);
        ReiniciaDetector();
        Comunicacao->Purga();
        Comunicacao->LimpaBuffers(true, true);
        Envia('O');
    }
    CanalParser = 0;
    EstadoParser = 10;
}

// --- commands ----------------------------------------------------------------------------

void TEletro::Comando(int codigo)
{
    if (Erro.load() != 0)
        return;
    switch (codigo) {
    case 10: // start streaming
        Pausa();
        EstadoExecucao = 0;
        CanalParser = 0;
        EstadoParser = 10;
        ReiniciaFiltrosEAneis();
        ReiniciaDetector();
        EstadoExecucao = 20;
        ComandoDaUnidade(codigo);
        break;
    case 110: // calibration accumulation or resume, as the unit has it
        Pausa();
        ComandoDaUnidade(codigo);
        break;
    case 120: // pause
        Pausa();
        ComandoDaUnidade(codigo);
        EstadoExecucao = 0;
        break;
    case 20: // stop for good
        if (Terminando())
            return;
        Pausa();
        EstadoExecucao = 0;
        ComandoDaUnidade(codigo);
        Termina();
        if (EsperaAposTermino > 0)
            Aguarda(EsperaAposTermino);
        break;
    case 50:
        ModoBase.store(true);
        ComandoDaUnidade(codigo);
        break;
    case 60:
        ModoBase.store(false);
        ComandoDaUnidade(codigo);
        break;
    case 70: case 80: case 90: case 100: case 130: case 140: case 150: case 160: case 170:
    case 180: case 190: case 200:
        ComandoDaUnidade(codigo);
        break;
    default:
        return;
    }
    // A reconnection whose link would not reopen keeps its status for the watchdog.
    if (codigo != 130)
        Erro.store(ErroNenhum);
    if (codigo == 10 || codigo == 110)
        Retoma();
}

void TEletro::Execute()
{
    std::unique_lock<std::mutex> trava(Controle);
    while (!Terminar.load()) {
        if (const int prioridade = Prioridade.load(); prioridade != PrioridadeAplicada) {
            PrioridadeAplicada = prioridade;
            platform::system::AplicaPrioridadeDoTracado(prioridade);
        }
        if (PausaPedida) {
            Pausado = true;
            SinalControle.notify_all();
            SinalControle.wait(trava, [this] { return !PausaPedida || Terminar.load(); });
            Pausado = false;
            continue;
        }
        trava.unlock();

        // 1. Read what the transport holds, at most one buffer.
        BytesLidos = 0;
        unsigned naFila = 0, status = 0;
        if (Comunicacao && Comunicacao->BytesNaFila(&naFila, &status) == 0 && naFila > 0) {
            const unsigned pedir = std::min<unsigned>(naFila, unsigned(BufferLeitura.size()));
            if (Comunicacao->Le(BufferLeitura.data(), pedir, &BytesLidos, nullptr) != 0)
                BytesLidos = 0;
            BytesLidos = std::min<unsigned>(BytesLidos, pedir);
        }
        // 2. The parser, which calls ProcessaAmostra for every complete sample set.
        if (!Terminar.load())
            ProcessaDados();
        // 3. Display points to the window thread.
        if (!Terminar.load())
            EntregaAmostrasTela();
        // 4. A requested strip-record snapshot.
        if (!Terminar.load())
            AtendeCaptura();

        // 5. Sleep on the unit's clock, cut short by a pause or the end.
        trava.lock();
        const auto acordar = [this] { return Terminar.load() || PausaPedida; };
        if (!acordar())
            platform::timer::waitOnClock(*RelogioUnidade, std::chrono::milliseconds(std::max(0, Periodo.load())),
                                         [&](std::chrono::nanoseconds maximo) {
                                             if (maximo <= std::chrono::nanoseconds::zero())
                                                 return acordar();
                                             return SinalControle.wait_for(trava, maximo, acordar);
                                         });
    }
    Pausado = false;
    SinalControle.notify_all();
}

void TEletro::PostaEvento(int evento, qintptr parametro)
{
    if (JanelaPrincipal)
        platform::ui::PostMessage(JanelaPrincipal, platform::ui::WM_ELETRO, quintptr(evento), parametro);
}

// --- per sample --------------------------------------------------------------------------

void TEletro::GravaCanal(int canal, std::int16_t valor)
{
    std::int16_t x = valor;
    if (FiltroMuscular.load(std::memory_order_relaxed))
        FiltrosMusculares[canal].Processa(&x, &x);
    std::int16_t atrasada = 0;
    FiltrosRede[canal]->Processa(&x, &atrasada);
    ValorAtual[canal] = x;
    Anel[canal][IndiceAmostra] = FiltroRede.load(std::memory_order_relaxed) ? x : atrasada;
}

void TEletro::ReiniciaFiltrosEAneis()
{
    for (auto &filtro : FiltrosRede)
        if (filtro)
            filtro->Reinicia();
    std::fill(Aneis.begin(), Aneis.end(), std::int16_t(0));
    FilaTela.Esvazia();
    AmostrasPendentes = 0;
    PendentesVelocidade = 0;
    MudancaVelocidade.store(false);
    PassoAtual = PassoTela();
}

void TEletro::ProcessaAmostra()
{
    const int i = IndiceAmostra;

    // 1. Derived limb leads, in the rings and in the detector's values.
    {
        const int r0 = Anel[0][i], r1 = Anel[1][i];
        Anel[2][i] = Satura(r1 - r0);
        Anel[3][i] = Satura(-(r0 >> 1) - (r1 >> 1));
        Anel[4][i] = Satura(r0 - (r1 >> 1));
        Anel[5][i] = Satura(r1 - (r0 >> 1));
        const int v0 = ValorAtual[0], v1 = ValorAtual[1];
        ValorAtual[2] = v1 - v0;
        ValorAtual[3] = -(v0 >> 1) - (v1 >> 1);
        ValorAtual[4] = v0 - (v1 >> 1);
        ValorAtual[5] = v1 - (v0 >> 1);
    }

    // 2. The 1 mV pulse (rings only), then the sensitivity.
    const bool pulso = Pulso1mVAtivo.load(std::memory_order_acquire);
    const int cicloPulso = 780 * F;
    for (int c = 0; c < Canais; ++c) {
        if (pulso && Pulso1mVAtivo.load(std::memory_order_relaxed)) {
            Anel[c][i] = std::int16_t(FasePulso == 1 ? ContagensPorMV : 0);
            if (++ContadorPulso % cicloPulso == 0 && ++FasePulso == 3) {
                ContadorPulso = 0;
                FasePulso = 0;
                Pulso1mVAtivo.store(false, std::memory_order_release);
            }
        }
        const int s = Sensibilidade[c].load(std::memory_order_relaxed);
        if (s == 5) {
            Anel[c][i] = std::int16_t(Anel[c][i] >> 1);
            ValorAtual[c] >>= 1;
        } else if (s == 20) {
            Anel[c][i] = Satura(Anel[c][i] * 2);
            ValorAtual[c] *= 2;
        }
    }

    // 3. The rhythm store, with the block context when a block is full.
    if (IRitmoOnLine *ritmo = IRitmoOnLine::Registrado()) {
        if (ritmo->AdicionaAmostra(Anel.data(), i)) {
            std::array<int, Canais> sens;
            for (int c = 0; c < Canais; ++c)
                sens[c] = Sensibilidade[c].load(std::memory_order_relaxed);
            std::array<const std::int16_t *, Canais> medias;
            for (int c = 0; c < Canais; ++c)
                medias[c] = Medias[c].data();
            TContextoBlocoRitmo contexto;
            contexto.FC = FrequenciaCardiaca.load(std::memory_order_relaxed);
            contexto.CanalRitmo = CanalRitmo.load();
            contexto.Filtro60Hz = FiltroRede.load() ? 1 : 0;
            contexto.FiltroMuscular = FiltroMuscular.load() ? 1 : 0;
            contexto.Sensibilidade = sens.data();
            contexto.Medias = medias.data();
            contexto.AmpR = AmplR.data();
            contexto.PTJ = NivelPTJ.data();
            contexto.NivelST = NivelST.data();
            contexto.InclST = InclST.data();
            ritmo->DefineContextoBloco(contexto);
            CanalRitmo.store(CanalRitmoProximo.load());
            PostaEvento(platform::ui::EV_RITMO, 0);
        }
    }

    // 4. Display timing.
    AplicaMudancaVelocidade();
    const float passo = PassoAtual;
    if (int(ProximaAmostraTela) == ContadorTela) {
        ProximaAmostraTela += passo;
        ++AmostrasPendentes;
    }
    if (++ContadorTela >= L) {
        ContadorTela -= L;
        ProximaAmostraTela -= float(L);
    }

    // 5. Nothing to the display during the first second.
    if (AmostrasIniciais < Taxa) {
        AmostrasPendentes = 0;
        PendentesVelocidade = 0;
        PosicaoTela = ProximaAmostraTela > 0 ? ProximaAmostraTela - passo : float(L) - passo;
        ++AmostrasIniciais;
    }

    // 6. Next ring position.
    if (++IndiceAmostra >= L)
        IndiceAmostra = 0;

    // 7. Beats, heart rate, averages and measures.
    DetectaQRS();

    // 8. Averaging restarted at the window's request.
    if (PedidoReinicioMedias.exchange(false))
        ReiniciaMedias();
}

// --- display -----------------------------------------------------------------------------

void TEletro::AplicaMudancaVelocidade()
{
    // The points counted so far go out with the step they were counted with; the rest with
    // the step that came with the flag.
    if (MudancaVelocidade.exchange(false, std::memory_order_acquire)) {
        PendentesVelocidade = AmostrasPendentes;
        PassoAnterior = PassoAtual;
        PassoAtual = PassoNovo.load(std::memory_order_relaxed);
    }
}

void TEletro::AlteraVelocidade(bool cinquenta)
{
    Velocidade50.store(cinquenta);
    if (Kinvex)
        Kinvex->AlteraVelocidade(cinquenta ? 50 : 25);
    // The new scale is complete before the flag tells the acquisition thread of it.
    PassoNovo.store(PassoTela(), std::memory_order_relaxed);
    MudancaVelocidade.store(true, std::memory_order_release);
}

void TEletro::SetVelocidade50() { AlteraVelocidade(true); }
void TEletro::SetVelocidade25() { AlteraVelocidade(false); }

void TEletro::AvancaPosicaoTela(float passo)
{
    PosicaoTela += passo;
    IndiceTela = int(PosicaoTela);
    if (IndiceTela >= L) {
        IndiceTela -= L;
        PosicaoTela -= float(L);
    }
}

void TEletro::CalculaAmostraTela(TFilaAmostrasTela::TPonto &ponto)
{
    if (PendentesVelocidade > 0) {
        AvancaPosicaoTela(PassoAnterior);
        --PendentesVelocidade;
        --AmostrasPendentes;
        for (int c = 0; c < Canais; ++c)
            ponto[c] = Anel[c][IndiceTela];
        return;
    }
    AvancaPosicaoTela(PassoAtual);
    --AmostrasPendentes;
    for (int c = 0; c < Canais; ++c) {
        const std::int16_t *anel = Anel[c];
        int valor = anel[IndiceTela];
        if (IndiceTelaAnterior >= 0 && IndiceTelaAnterior != IndiceTela) {
            // The largest magnitude since the previous point, across the end of the ring too,
            // so that spikes between two pixels stay visible.
            int j = IndiceTelaAnterior;
            do {
                if (++j >= L)
                    j = 0;
                if (std::abs(int(anel[j])) > std::abs(valor))
                    valor = anel[j];
            } while (j != IndiceTela);
        }
        ponto[c] = valor;
    }
    IndiceTelaAnterior = IndiceTela;
}

void TEletro::EntregaAmostrasTela()
{
    AplicaMudancaVelocidade();
    TFilaAmostrasTela::TPonto ponto;
    while (AmostrasPendentes > 0 && !FilaTela.Cheia()) {
        CalculaAmostraTela(ponto);
        FilaTela.Coloca(ponto);
    }
}

bool TEletro::LeAmostraTela(int amostras[13])
{
    if (Erro.load() != 0)
        return false;
    TFilaAmostrasTela::TPonto ponto;
    if (!FilaTela.Retira(ponto))
        return false;
    std::copy(ponto.begin(), ponto.end(), amostras);
    return true;
}

// --- accessors ---------------------------------------------------------------------------

void TEletro::SetSensibilidade(int canal, int valor)
{
    if (canal >= 0 && canal < Canais)
        Sensibilidade[canal].store(valor);
}

int TEletro::GetSensibilidade(int canal) const
{
    return canal >= 0 && canal < Canais ? Sensibilidade[canal].load() : 0;
}

void TEletro::Pulso1mV() { Pulso1mVAtivo.store(true, std::memory_order_release); }

void TEletro::SetCanalRitmo(int canal)
{
    IRitmoOnLine *ritmo = IRitmoOnLine::Registrado();
    if (!(ritmo && ritmo->Capturando()))
        CanalRitmo.store(canal);
    CanalRitmoProximo.store(canal);
}

void TEletro::CriaBeep(int modo, std::uint16_t frequencia, bool ligado, std::unique_ptr<ISaidaTom> saida)
{
    // The acquisition thread may be sounding the old one: swap them while it is parked.
    const bool rodando = Thread.joinable() && !Terminar.load();
    bool estavaPausado = false;
    if (rodando) {
        std::lock_guard<std::mutex> trava(Controle);
        estavaPausado = PausaPedida;
    }
    if (rodando)
        Pausa();
    BeepAtivo.store(nullptr);
    Beep = std::make_unique<TBeep>(modo, frequencia, std::move(saida));
    BeepAtivo.store(Beep.get());
    BeepLigado.store(ligado);
    FrequenciaBeep = frequencia;
    if (rodando && !estavaPausado)
        Retoma();
}

std::string TEletro::GetNumeroSerie() const { return Comunicacao ? Comunicacao->NumeroSerie.Le() : std::string(); }
std::string TEletro::GetVersaoFirmware() const { return Comunicacao ? Comunicacao->VersaoFirmware.Le() : std::string(); }

int TEletro::GetPicoR(int canal) const
{
    if (canal < 0 || canal >= Canais)
        throw TCanalInexistente(platform::text::toCp1252(LoadStr(46786) + QString::number(canal) + LoadStr(46788)
                                                         + QStringLiteral("13") + LoadStr(46787)));
    std::lock_guard<std::mutex> trava(Publicacao);
    return Publicadas->PicoR[canal];
}

void TEletro::LeMedidas(TMedidasEletro &destino) const
{
    std::lock_guard<std::mutex> trava(Publicacao);
    destino = *Publicadas;
}

void TEletro::AtendeCaptura()
{
    std::uint32_t feita = CapturaFeita.load(std::memory_order_acquire);
    if (feita != 0) {
        // A snapshot waits for the window. When its request is no longer the pending one it
        // was withdrawn (the window reads Captura only while the two are equal): drop it.
        if (feita == CapturaSolicitada.load(std::memory_order_acquire))
            return;
        if (!CapturaFeita.compare_exchange_strong(feita, 0, std::memory_order_acq_rel))
            return;
    }
    const std::uint32_t pedido = CapturaSolicitada.load(std::memory_order_acquire);
    if (pedido == 0)
        return;
    EntreBandeirasCaptura();
    CopiaCaptura();
    CapturaFeita.store(pedido, std::memory_order_release);
    PostaEvento(platform::ui::EV_REGISTRO_CONCLUIDO, qintptr(pedido));
}

void TEletro::LiberaCaptura()
{
    // The request before the snapshot: the loop never sees a free Captura with the stored
    // request still pending, so one request is never answered twice.
    std::uint32_t pedido = CapturaSolicitada.exchange(0, std::memory_order_acq_rel);
    EntreBandeirasCaptura();
    if (pedido != 0)
        CapturaFeita.compare_exchange_strong(pedido, 0, std::memory_order_acq_rel);
}

qintptr TEletro::SolicitaCaptura(bool sinal)
{
    if (CapturaSolicitada.load(std::memory_order_acquire) != 0)
        return 0;
    if (++ContadorCapturas >= (1u << 30))
        ContadorCapturas = 1;
    const std::uint32_t pedido = (ContadorCapturas << 1) | (sinal ? 1u : 0u);
    CapturaSolicitada.store(pedido, std::memory_order_release);
    return qintptr(pedido);
}

void TEletro::CancelaCaptura()
{
    std::uint32_t pedido = CapturaSolicitada.exchange(0, std::memory_order_acq_rel);
    if (pedido == 0)
        return;
    EntreBandeirasCaptura();
    // A snapshot already taken for it is dropped now; one still being taken is dropped by the
    // loop's next pass or by its completion's GravaCaptura, whichever comes first.
    CapturaFeita.compare_exchange_strong(pedido, 0, std::memory_order_acq_rel);
}

// --- beat detection ----------------------------------------------------------------------

void TEletro::ReiniciaDetector()
{
    SemBatimento = false;
    RRIrregular = false;
    FrequenciaCardiaca.store(0);
    AbsAtual = AbsAnterior1 = AbsAnterior2 = 0;
    UltimoR = 0;
    IndiceRR = 0;
    QuantidadeRR = 0;
    Refratario = 0;
    AmostrasSemBatimento = 0;
    RRAnterior = 0;
    BatimentosDetectados = 0;
    Limiar = 50;
    RRMedio = 900 * F;
    PosicaoR = -1;
}

void TEletro::DetectaQRS()
{
    // 1-3. Threshold and slope on the detection channel.
    AbsAnterior2 = AbsAnterior1;
    AbsAnterior1 = AbsAtual;
    const int canal = std::clamp(CanalFC.load(std::memory_order_relaxed), 0, Canais - 1);
    AbsAtual = std::abs(ValorAtual[canal]);
    if (Refratario > 0) {
        if (AbsAtual > Limiar)
            Limiar = AbsAtual;
        else
            AbsAtual = Limiar;
        --Refratario;
    } else {
        Limiar = int((std::int64_t(Limiar) * FatorDecaimento) >> 17);
        if (Limiar < AbsAtual) {
            Inclinacao = AbsAtual - AbsAnterior2;
            if (40 / F < Inclinacao && Inclinacao < 200 / F) {
                Limiar = AbsAtual;
                Refratario = Taxa * 80 / 1000;
                if (TBeep *beep = BeepAtivo.load(std::memory_order_acquire); beep && BeepLigado.load())
                    beep->Toca(50);
                PosicaoR = IndiceAmostra;
                BatimentosTotais.fetch_add(1, std::memory_order_relaxed);
            }
        } else {
            AbsAtual = Limiar;
        }
    }

    // 4. No beat here: after two beats, report 3 s of silence (and again every 3 s).
    if (PosicaoR < 0) {
        if (BatimentosDetectados < 2)
            return;
        if (++AmostrasSemBatimento > 3 * Taxa) {
            AmostrasSemBatimento = 0;
            SemBatimento = true;
            FrequenciaCardiaca.store(0);
            PostaEvento(platform::ui::EV_FC, 0);
            CalculaMedias();
        }
        return;
    }
    // 5. The first two beats only start the chain of intervals.
    if (BatimentosDetectados < 2) {
        ++BatimentosDetectados;
        UltimoR = PosicaoR;
        PosicaoR = -1;
        return;
    }
    // 6. The interval.
    AmostrasSemBatimento = 0;
    SemBatimento = false;
    int rr = PosicaoR - UltimoR;
    if (rr < 0)
        rr += L;
    IntervalosRR[IndiceRR] = rr;
    UltimoR = PosicaoR;

    // 7. The R-R file.
    if (ArquivoRR)
        ArquivoRR->Registra(rr * 1000 / Taxa);

    // 8. Regularity against the mean before this beat; regular beats queue for averaging.
    const int decimo = RRMedio / 10;
    if (rr > RRMedio + decimo || (rr < RRMedio - decimo && std::abs(rr + RRAnterior - 2 * RRMedio) < 30)) {
        RRIrregular = true;
    } else {
        RRIrregular = false;
        if (rr > 75 * F) {
            IndiceGravacaoR = (IndiceGravacaoR + 1) % 9;
            PosicoesR[IndiceGravacaoR] = PosicaoR;
        }
    }

    // 9. The mean of the last one to eight intervals.
    RRAnterior = rr;
    PosicaoR = -1;
    int soma = 0;
    for (int k = 0; k <= QuantidadeRR; ++k)
        soma += IntervalosRR[k];
    RRMedio = soma / (QuantidadeRR + 1);
    IndiceRR = (IndiceRR + 1) % 8;
    if (QuantidadeRR < 7)
        ++QuantidadeRR;

    // 10. Heart rate.
    const int fc = RRMedio > 0 ? std::min(Taxa * 60 / RRMedio, 240) : 0;
    FrequenciaCardiaca.store(fc);
    PostaEvento(platform::ui::EV_FC, fc);
    CalculaMedias();
}

// --- averages ----------------------------------------------------------------------------

void TEletro::ReiniciaMedias()
{
    TamanhoMedia = M;
    BatimentosNaMedia = 0;
    InicioMedia = M * 10 / 25;
    IndiceLeituraR = 0;
    IndiceGravacaoR = 0;
    ModoST.store(2);
    PontoIsoeletrico.store(-17 * F);
    PontoJ.store(18 * F);
    PontoST.store(24 * F);
    AmplR.fill(0);
    NivelPTJ.fill(0);
    NivelST.fill(0);
    InclST.fill(0);
    PicoR.fill(0);
    ComprimentoMedias = M;
    for (auto &m : Medias)
        std::fill(m.begin(), m.end(), std::int16_t(0));
    std::fill(SomaMedias.begin(), SomaMedias.end(), 0);
    PublicaMedidas();
}

void TEletro::CalculaMedias()
{
    if (SemBatimento) {
        for (auto &m : Medias)
            std::fill(m.begin(), m.end(), std::int16_t(0));
        std::fill(SomaMedias.begin(), SomaMedias.end(), 0);
        BatimentosNaMedia = 0;
        TamanhoMedia = M;
        ComprimentoMedias = M;
        CalculaMedidas();
        PostaEvento(platform::ui::EV_MEDIAS, 0);
        PostaEvento(platform::ui::EV_MEDIDAS, 0);
        return;
    }
    // The newest queued beat waits for the next one, so that the samples after it are in the
    // rings. IndiceLeituraR is the last slot read.
    auto naoLidos = [this] { return (IndiceGravacaoR - IndiceLeituraR + 9) % 9; };
    while (naoLidos() >= 2) {
        IndiceLeituraR = (IndiceLeituraR + 1) % 9;
        const int r = PosicoesR[IndiceLeituraR];
        const int inicioBusca = ((r - 20 * F) % L + L) % L;
        for (int c = 0; c < Canais; ++c) {
            const std::int16_t *anel = Anel[c];
            int pico = r;
            int valor = std::abs(int(anel[r]));
            for (int k = 0, j = inicioBusca; k < 30 * F; ++k) {
                if (anel[j] > valor) {
                    valor = anel[j];
                    pico = j;
                }
                if (++j >= L)
                    j = 0;
            }
            std::int32_t *soma = SomaMedias.data() + std::size_t(c) * std::size_t(M);
            int j = ((pico - InicioMedia) % L + L) % L;
            for (int n = 0; n < TamanhoMedia; ++n) {
                soma[n] += anel[j];
                if (++j >= L)
                    j = 0;
            }
        }
        if (++BatimentosNaMedia == 16) {
            BatimentosNaMedia = 0;
            for (int c = 0; c < Canais; ++c) {
                std::int32_t *soma = SomaMedias.data() + std::size_t(c) * std::size_t(M);
                std::int16_t *media = Medias[c].data();
                for (int n = 0; n < M; ++n)
                    media[n] = n < TamanhoMedia ? Satura(soma[n] >> 4) : std::int16_t(10000);
                std::fill(soma, soma + M, 0);
            }
            ComprimentoMedias = TamanhoMedia;
            const int fc = FrequenciaCardiaca.load(std::memory_order_relaxed);
            TamanhoMedia = std::clamp(int(float(F) * (265.7f - 0.735f * float(fc))), 0, M);
            InicioMedia = TamanhoMedia * 10 / 25;
            CalculaMedidas();
            PostaEvento(platform::ui::EV_MEDIAS, 0);
            PostaEvento(platform::ui::EV_MEDIDAS, 0);
            break;
        }
    }
}

void TEletro::CalculaMedidas()
{
    const int fc = FrequenciaCardiaca.load(std::memory_order_relaxed);
    int pontoST = PontoST.load();
    switch (ModoST.load()) {
    case 0:
        pontoST = fc > 0 ? Taxa * 60 / (fc * 16) : 24 * F;
        break;
    case 1:
        pontoST = fc > 0 ? Taxa * 60 / (fc * 8) : 24 * F;
        break;
    case 2:
        pontoST = 24 * F;
        break;
    default:
        break;
    }
    PontoST.store(pontoST);

    const int a = ComprimentoMedias;
    const int ultimo = std::max(a, 1) - 1; // measuring indices stay inside the beat
    auto dentro = [ultimo](int i) { return std::clamp(i, 0, ultimo); };
    const int iso = PontoIsoeletrico.load(), pj = PontoJ.load();
    const float c = float(ContagensPorMV);
    const int razao = Taxa / ContagensPorMV;
    for (int k = 0; k < Canais; ++k) {
        const std::int16_t *media = Medias[k].data();
        const int centro = a * 10 / 25;
        int pico = dentro(centro - 10);
        for (int i = dentro(centro - 10); i <= dentro(centro + 9); ++i)
            if (media[i] > media[pico])
                pico = i;
        PicoR[k] = pico;
        const int p = media[pico];
        const int i0 = media[dentro(pico + iso)];
        const int j0 = media[dentro(pico + pj)];
        const int s0 = media[dentro(pico + pj + pontoST)];
        float ampl = float(p - i0) / c;
        float ptj = float(j0 - i0) / c;
        float st = float(s0 - i0) / c;
        float incl = pontoST > 0 ? float(razao * (s0 - j0)) / float(pontoST) : 0.0f;
        const int sens = Sensibilidade[k].load(std::memory_order_relaxed);
        const float correcao = sens == 5 ? 2.0f : sens == 20 ? 0.5f : 1.0f;
        AmplR[k] = ampl * correcao;
        NivelPTJ[k] = ptj * correcao;
        NivelST[k] = st * correcao;
        InclST[k] = incl * correcao;
    }
    PublicaMedidas();
}

void TEletro::PublicaMedidas()
{
    if (!Reserva)
        return;
    TMedidasEletro &r = *Reserva;
    for (int c = 0; c < Canais; ++c)
        std::copy(Medias[c].begin(), Medias[c].end(), r.Medias[c].begin());
    r.ComprimentoMedias = ComprimentoMedias;
    r.PicoR = PicoR;
    r.AmplR = AmplR;
    r.NivelPTJ = NivelPTJ;
    r.NivelST = NivelST;
    r.InclST = InclST;
    r.PontoST = PontoST.load();
    std::lock_guard<std::mutex> trava(Publicacao);
    std::swap(Publicadas, Reserva);
}

// --- strip-record snapshot ---------------------------------------------------------------

void TEletro::CopiaCaptura()
{
    int numero = NumeroCanais.load();
    if (numero != 13 && numero != 12 && numero != 3)
        numero = 13;
    const std::span<const int> canais = records::CanaisDoRegistro(numero);

    // The last L samples of each stored channel in time order, oldest first: the ring from the
    // next write position on.
    Captura.Amostras.resize(canais.size() * std::size_t(L) * 2);
    std::uint8_t *destino = Captura.Amostras.data();
    for (int c : canais) {
        const std::int16_t *anel = Anel[c];
        for (int k = 0, j = IndiceAmostra; k < L; ++k) {
            EscreveLE(destino, anel[j]);
            destino += 2;
            if (++j >= L)
                j = 0;
        }
    }

    // The average beats: the stored channels, and the ST-trend channel again after the twelve.
    const int tendencia = std::clamp(CanalTendenciaST.load(), 0, Canais - 1);
    const std::size_t entradas = canais.size() + (numero == 12 ? 1 : 0);
    Captura.Medias.resize(entradas * std::size_t(M) * 2);
    destino = Captura.Medias.data();
    for (std::size_t e = 0; e < entradas; ++e) {
        const int c = e < canais.size() ? canais[e] : tendencia;
        for (int n = 0; n < M; ++n) {
            EscreveLE(destino, Medias[c][n]);
            destino += 2;
        }
    }

    Captura.Fc = std::min(FrequenciaCardiaca.load(), 240);
    Captura.FiltroMuscular = FiltroMuscular.load();
    Captura.FiltroRede = FiltroRede.load();
    Captura.Velocidade = Velocidade50.load() ? 50 : 25;
    Captura.ComprimentoMedias = ComprimentoMedias;
    Captura.InclST = InclST;
    Captura.NivelST = NivelST;
    Captura.NivelPTJ = NivelPTJ;
    Captura.AmplR = AmplR;
    Captura.CanalTendencia = tendencia;
}

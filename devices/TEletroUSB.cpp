#include "devices/TEletroUSB.h"

#include "devices/ProgressoSplash.h"
#include "devices/TCommEletro.h"
#include "devices/TCommEletroUSBExpress.h"
#include "platform/timer/Clock.h"
#include "platform/timer/ClockWait.h"
#include "platform/timer/MessageWait.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace {

// The channels the unit sends (DI, DII, V1 to V6, CM5); the limb leads 2 to 5 are derived.
constexpr int CanaisMedidos[9] = {0, 1, 6, 7, 8, 9, 10, 11, 12};
constexpr int UmGanho = 1 << 20;
constexpr int ConjuntosDeCalibracao = 256;
constexpr int PassoDoProgresso = 10;

} // namespace

TEletroUSB::TEletroUSB(const std::string &idFabricante, int frequenciaRede, platform::timer::Clock *relogio)
    : TEletroUSB(std::make_unique<TCommEletroUSBExpress>(idFabricante, relogio), frequenciaRede, relogio)
{
}

TEletroUSB::TEletroUSB(std::unique_ptr<TCommEletro> transporte, int frequenciaRede, platform::timer::Clock *relogio)
    : TEletro(frequenciaRede, relogio)
{
    Comunicacao = std::move(transporte);
    ContagensPorMV = 200;
    EsperaAposTermino = 100;
    Prepara();
    TipoEletro.store(1);
}

TEletroUSB::~TEletroUSB()
{
    Comando(20);
    Termina();
}

// --- commands ----------------------------------------------------------------------------

void TEletroUSB::ComandoDaUnidade(int codigo)
{
    switch (codigo) {
    case 10:
        LimpaTransporte();
        AmostrasIniciais = 0;
        Envia('O');
        break;
    case 20:
    case 120:
        Envia('P');
        if (Comunicacao)
            Comunicacao->LimpaBuffers(true, true);
        Aguarda(100);
        if (Comunicacao)
            Comunicacao->Purga();
        break;
    case 50: case 60: case 80: case 90: case 100: case 140: case 150: case 160: case 170:
        Envia(LetraDoComando(codigo));
        break;
    case 70: Envia('S'); break;
    case 110:
        EstadoExecucao = 30;
        EstadoParser = 10;
        Envia('O');
        break;
    case 130: ReconectaUSB(); break;
    case 180:
        Envia('L');
        if (Comunicacao)
            Comunicacao->SetModoSimulador(1);
        break;
    default: break;
    }
}

// --- hand-shake --------------------------------------------------------------------------

void TEletroUSB::Identifica()
{
    if (Erro.load() != 0)
        return;
    Identificando.store(true);
    AguardaIdentificacao('I', 1500, false);
}

void TEletroUSB::VerificaEco()
{
    if (Comunicacao) {
        Comunicacao->Purga();
        Comunicacao->LimpaBuffers(true, true);
    }
    Envia('E');
    std::uint8_t byte = 0;
    if (Le(&byte, 1) != 1 || byte != 'E')
        Erro.store(ErroSemResposta);
}

void TEletroUSB::ZeraSomas() { ValorAtual.fill(0); }

bool TEletroUSB::Acumula(int limiteMs)
{
    ContadorCalibracao.store(0);
    Calibrando.store(true, std::memory_order_release);
    Comando(110);
    const auto pronto = [this] { return !Calibrando.load(std::memory_order_acquire); };
    bool concluido = false;
    switch (platform::timer::waitWithMessages(pronto, limiteMs, Relogio())) {
    case platform::timer::WaitResult::Done: concluido = true; break;
    case platform::timer::WaitResult::TimedOut: concluido = pronto(); break;
    case platform::timer::WaitResult::Refused:
        concluido = platform::timer::waitForCondition(pronto, limiteMs, Relogio());
        break;
    }
    // The thread is paused before anything else: after a time-out it must stop adding to sums
    // that are no longer read.
    Comando(120);
    if (!concluido) {
        Calibrando.store(false);
        Erro.store(ErroCalibracao);
    }
    return concluido;
}

bool TEletroUSB::IdentificaNaCalibracao()
{
    auto &relogio = Relogio();
    const auto inicio = relogio.now();
    // Bytes are read until an "I"; "I" is sent again every 100 ms.
    const auto respondeu = [this] {
        std::uint8_t byte = 0;
        while (Le(&byte, 1) == 1)
            if (byte == 'I')
                return true;
        return false;
    };
    for (;;) {
        Envia('I');
        const auto resultado = platform::timer::waitWithMessages(respondeu, 100, relogio);
        if (resultado == platform::timer::WaitResult::Done ||
            (resultado == platform::timer::WaitResult::Refused &&
             platform::timer::waitForCondition(respondeu, 100, relogio)))
            return true;
        if (relogio.now() - inicio > std::chrono::milliseconds(1000)) {
            Erro.store(ErroSemResposta);
            return false;
        }
    }
}

void TEletroUSB::Calibra()
{
    if (Erro.load() != 0)
        return;
    // 1.
    ContadorCalibracao.store(0);
    ZeraSomas();
    SomaReferencia.fill(0);
    NivelZero.fill(0);
    Ganho.fill(UmGanho);
    // 2.
    if (!IdentificaNaCalibracao())
        return;
    progressosplash::Avanca(PassoDoProgresso);
    // 3. The standard signal, in base mode: every channel at its zero level.
    Comando(70);
    AguardaComMensagens(500);
    Comando(90);
    AguardaComMensagens(500);
    Comando(50);
    AguardaComMensagens(500);
    progressosplash::Avanca(PassoDoProgresso);
    // 4. The zero levels.
    if (!Acumula(5000))
        return;
    progressosplash::Avanca(PassoDoProgresso);
    for (int c : CanaisMedidos)
        NivelZero[std::size_t(c)] = std::int16_t(std::clamp(ValorAtual[std::size_t(c)] / ConjuntosDeCalibracao,
                                                            int(INT16_MIN), int(INT16_MAX)));
    for (int c = 2; c <= 5; ++c)
        NivelZero[std::size_t(c)] = NivelZero[0];
    if (!IdentificaNaCalibracao())
        return;
    progressosplash::Avanca(PassoDoProgresso);
    // 5. The first reference level.
    Comando(60);
    AguardaComMensagens(500);
    Envia('C');
    AguardaComMensagens(1000);
    ZeraSomas();
    if (!Acumula(1500))
        return;
    progressosplash::Avanca(PassoDoProgresso);
    for (int c : CanaisMedidos)
        SomaReferencia[std::size_t(c)] = ValorAtual[std::size_t(c)];
    for (int c = 2; c <= 5; ++c)
        SomaReferencia[std::size_t(c)] = ValorAtual[0];
    ZeraSomas();
    if (!IdentificaNaCalibracao())
        return;
    progressosplash::Avanca(PassoDoProgresso);
    // 6. The second reference level.
    Comando(80);
    AguardaComMensagens(1000);
    if (!Acumula(1500))
        return;
    progressosplash::Avanca(PassoDoProgresso);
    Comando(70);
    Comando(50);
    AguardaComMensagens(500);
    Comando(60);
    // 7. Each channel's reference step J, its gain and the range checks.
    const bool tipo1 = TipoEletro.load() == 1;
    for (int c : CanaisMedidos) {
        const auto i = std::size_t(c);
        const int soma = ValorAtual[i];
        const int j = (tipo1 ? -soma - SomaReferencia[i] : soma - SomaReferencia[i]) / ConjuntosDeCalibracao;
        if (j > AmplitudeMaxima || j < AmplitudeMinima) {
            Ganho[i] = UmGanho;
            Erro.store(ErroCalibracao);
            return;
        }
        Ganho[i] = int((long long)ContagensPorMV * UmGanho / j);
        if (std::abs(int(NivelZero[i])) > ContagensPorMV || std::abs(SomaReferencia[i]) > SomaReferenciaMaxima) {
            Erro.store(ErroCalibracao);
            return;
        }
    }
    // 8.
    Comando(150);
    progressosplash::Avanca(PassoDoProgresso);
}

// --- parser ------------------------------------------------------------------------------

void TEletroUSB::ProcessaDados()
{
    if (LeituraVazia(P.LeiturasVazias, LeiturasVaziasToleradas))
        return;
    const unsigned n = std::min<unsigned>(BytesLidos, unsigned(BufferLeitura.size()));
    const auto consome = [this] { return EstadoExecucao == 20 || EstadoExecucao == 30; };
    const std::uint8_t *bytes = BufferLeitura.data();
    unsigned k = 0;
    while (k < n && consome()) {
        // A whole set at a set start: its words straight away, without a state per byte.
        if (EstadoParser == 10 && n - k >= 20 && bytes[k] == 0x55 && bytes[k + 1] == 0xAA) {
            k += 2;
            EstadoParser = 30;
            while (EstadoParser == 30 && k + 1 < n && consome()) {
                Palavra(std::uint16_t(bytes[k] | (bytes[k + 1] << 8)));
                k += 2;
            }
            continue;
        }
        const std::uint8_t b = bytes[k++];
        switch (EstadoParser) {
        case 10:
            if (b == 0x55)
                EstadoParser = 20;
            break;
        case 20:
            EstadoParser = b == 0xAA ? 30 : 10;
            break;
        case 30:
            P.ByteBaixo = b;
            EstadoParser = 40;
            break;
        case 40:
            Palavra(std::uint16_t(P.ByteBaixo | (b << 8)));
            break;
        default:
            EstadoParser = 10;
            break;
        }
    }
    BytesLidos = 0;
}

void TEletroUSB::Palavra(std::uint16_t palavra)
{
    const int canal = CanalDoCodigo(palavra >> 12);
    CanalParser = canal;
    const auto i = std::size_t(canal);
    const int amostra = int(palavra & 0xFFF) - 2048 - NivelZero[i];
    const bool fimDoConjunto = canal == 11;
    EstadoParser = fimDoConjunto ? 10 : 30;

    if (EstadoExecucao == 30) {
        ValorAtual[i] += amostra;
        if (fimDoConjunto && ContadorCalibracao.fetch_add(1) + 1 >= ConjuntosDeCalibracao) {
            EstadoExecucao = 0; // the rest of the buffer is dropped
            Calibrando.store(false, std::memory_order_release);
        }
        return;
    }

    long long valor = 0;
    if (!ModoBase.load(std::memory_order_relaxed)) {
        if (((palavra & 0xFFF) == 0xFFF || palavra == 0) && P.ContagemSaturacao == 0) {
            P.ContagemSaturacao = 9 * TaxaAmostragem();
            Comando(160);
        }
        valor = (long long)amostra * Ganho[i] / UmGanho;
    }
    if (P.ContagemSaturacao > 0 && --P.ContagemSaturacao == 0)
        Comando(170);
    GravaCanal(canal, Satura16(valor));
    if (fimDoConjunto)
        ProcessaAmostra();
}

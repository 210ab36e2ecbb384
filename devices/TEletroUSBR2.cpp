#include "devices/TEletroUSBR2.h"

#include "devices/TCommEletro.h"
#include "devices/TCommEletroUSBExpress.h"
#include "platform/text/StringTable.h"
#include "platform/timer/Clock.h"
#include "platform/timer/ClockWait.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <chrono>

namespace {

// The channels of a frame's samples and of the calibration report, in order.
constexpr int CanaisEnviados[9] = {0, 1, 6, 7, 8, 9, 10, 11, 12};
constexpr int UmGanho = 1 << 20;
constexpr int TempoLimiteMs = 1500;

} // namespace

TEletroUSBR2::TEletroUSBR2(const std::string &idFabricante, int frequenciaRede, platform::timer::Clock *relogio)
    : TEletroUSBR2(std::make_unique<TCommEletroUSBR2Express>(idFabricante, relogio), frequenciaRede, relogio)
{
}

TEletroUSBR2::TEletroUSBR2(std::unique_ptr<TCommEletro> transporte, int frequenciaRede,
                           platform::timer::Clock *relogio)
    : TEletro(frequenciaRede, relogio)
{
    Comunicacao = std::move(transporte);
    ContagensPorMV = 384;
    EsperaAposTermino = 100;
    Prepara();
    TipoEletro.store(2);
}

TEletroUSBR2::~TEletroUSBR2()
{
    // Without a unit found there is no stream to stop.
    if (Erro.load() != ErroAbertura) {
        Envia('P');
        Aguarda(1000);
    }
    Comando(20);
    Termina();
    Comunicacao.reset();
}

// --- commands ----------------------------------------------------------------------------

void TEletroUSBR2::ComandoDaUnidade(int codigo)
{
    switch (codigo) {
    case 10:
        LimpaTransporte();
        if (ModoSimulador.load()) {
            Envia('L');
            Aguarda(10);
        }
        if (ModoBase.load()) {
            Envia('B');
            Aguarda(10);
        }
        AmostrasIniciais = 0;
        Envia('O');
        break;
    case 20:
    case 120:
        Envia('P');
        Aguarda(1000);
        LimpaTransporte();
        break;
    case 50: case 60: case 80: case 90: case 100: case 140: case 150: case 160: case 170: case 190: case 200:
        Envia(LetraDoComando(codigo));
        break;
    case 70:
        Envia('S');
        Aguarda(100);
        break;
    case 110:
        // The parser takes nothing in this state.
        EstadoExecucao = 30;
        EstadoParser = 10;
        Envia('C');
        break;
    case 130: ReconectaUSB(); break;
    case 180:
        Envia('L');
        Aguarda(100);
        if (Comunicacao)
            Comunicacao->SetModoSimulador(1);
        ModoSimulador.store(true);
        break;
    default: break;
    }
}

// --- hand-shake --------------------------------------------------------------------------

void TEletroUSBR2::Identifica()
{
    if (Erro.load() != 0)
        return;
    Identificando.store(true);
    AguardaIdentificacao('i', TempoLimiteMs, true);
    auto &relogio = Relogio();
    if (Erro.load() == ErroNenhum && Comunicacao) {
        Comunicacao->VersaoFirmware = "";
        Envia('V');
        std::string texto;
        const auto desde = relogio.now();
        for (;;) {
            std::uint8_t bytes[10];
            const unsigned lidos = Le(bytes, unsigned(sizeof bytes - texto.size()));
            texto.append(reinterpret_cast<const char *>(bytes), lidos);
            if (texto.size() >= sizeof bytes || texto.find('\0') != std::string::npos)
                break;
            if (lidos == 0 && !texto.empty())
                break; // the answer ended without its zero
            if (texto.empty() && relogio.now() - desde > std::chrono::milliseconds(TempoLimiteMs)) {
                Erro.store(ErroSemResposta);
                break;
            }
            Aguarda(lidos > 0 ? 5 : 10); // the rest of the answer, or the answer, may follow
        }
        Comunicacao->VersaoFirmware = texto.substr(0, texto.find('\0'));
    }
    Identificando.store(false);
}

void TEletroUSBR2::VerificaEco()
{
    Envia('E');
    std::uint8_t byte = 0;
    if (!LeByteComEspera(byte) || byte != 'e')
        Erro.store(ErroSemResposta);
}

void TEletroUSBR2::FalhaCalibracao(int erro, int texto)
{
    Erro.store(erro);
    using platform::text::StrId;
    platform::ui::MessageBox(StrId(texto), StrId(47322), platform::ui::MessageIcon::None,
                             platform::ui::MessageButtons::Ok);
}

bool TEletroUSBR2::PalavraCalibracao(std::uint16_t palavra, int &posicao)
{
    const int k = posicao++;
    if (k < 9) {
        NivelZero[std::size_t(CanaisEnviados[k])] = std::int16_t(palavra);
        return true;
    }
    if (k >= 18) {
        FalhaCalibracao(ErroCalibracao, 46256);
        return false;
    }
    const int bruto = std::int16_t(palavra);
    if (bruto == 0) {
        FalhaCalibracao(ErroCalibracao, 46257);
        return false;
    }
    Ganho[std::size_t(CanaisEnviados[k - 9])] = GanhoReferencia / bruto;
    return true;
}

void TEletroUSBR2::Calibra()
{
    if (Erro.load() != 0)
        return;
    LimpaTransporte();
    auto &relogio = Relogio();
    const auto inicio = relogio.now();
    Envia('T');
    AguardaComMensagens(2000);
    NivelZero.fill(0);
    Ganho.fill(UmGanho);
    int posicao = 0;
    bool temByteBaixo = false;
    std::uint8_t byteBaixo = 0;
    for (;;) {
        std::uint8_t bloco[BytesCalibracao];
        const unsigned lidos = Le(bloco, BytesCalibracao);
        for (unsigned i = 0; i < lidos; ++i) {
            if (!temByteBaixo) {
                byteBaixo = bloco[i];
                temByteBaixo = true;
                continue;
            }
            temByteBaixo = false;
            if (!PalavraCalibracao(std::uint16_t(byteBaixo | (bloco[i] << 8)), posicao))
                return;
        }
        if (posicao == 18 && !temByteBaixo)
            break;
        if (relogio.now() - inicio > std::chrono::milliseconds(LimiteCalibracaoMs)) {
            FalhaCalibracao(ErroSemResposta, 46255);
            return;
        }
        AguardaComMensagens(10);
    }
    Erro.store(ErroNenhum);
}

// --- parser ------------------------------------------------------------------------------

void TEletroUSBR2::ProcessaDados()
{
    if (LeituraVazia(P.LeiturasVazias, LeiturasVaziasToleradas))
        return;
    const unsigned n = std::min<unsigned>(BytesLidos, unsigned(BufferLeitura.size()));
    const std::uint8_t *bytes = BufferLeitura.data();
    unsigned k = 0;
    while (k < n && EstadoExecucao == 20) {
        // A whole frame at a frame start: its words straight away, without a state per byte.
        if (EstadoParser == 10 && n - k >= 22 && bytes[k] == 0x55 && bytes[k + 1] == 0xAA) {
            Status(std::uint16_t(bytes[k + 2] | (bytes[k + 3] << 8)));
            k += 4;
            while (EstadoParser == 50 && k + 1 < n && EstadoExecucao == 20) {
                Amostra(std::int16_t(bytes[k] | (bytes[k + 1] << 8)));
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
        case 50:
            P.ByteBaixo = b;
            EstadoParser += 10;
            break;
        case 40:
            Status(std::uint16_t(P.ByteBaixo | (b << 8)));
            break;
        case 60:
            Amostra(std::int16_t(P.ByteBaixo | (b << 8)));
            break;
        default:
            EstadoParser = 10;
            break;
        }
    }
    BytesLidos = 0;
}

void TEletroUSBR2::Status(std::uint16_t palavra)
{
    StatusEletrodos.store(palavra);
    if (palavra & 1)
        PulsoMarcapasso.store(true);
    if (--P.ContagemRelatorio <= 0) {
        const bool saturacao = RelataEletrodos(palavra);
        if (saturacao != P.SaturacaoRelatada) {
            P.SaturacaoRelatada = saturacao;
            Comando(saturacao ? 160 : 170);
        }
        P.ContagemRelatorio = QuadrosEntreRelatorios;
    }
    EstadoParser = 50;
    CanalParser = 0;
}

void TEletroUSBR2::Amostra(std::int16_t amostra)
{
    const int canal = CanalParser;
    const bool zero = Saturado.load(std::memory_order_relaxed) ||
                      (canal > 5 && EletrodoSolto.load(std::memory_order_relaxed)) ||
                      ModoBase.load(std::memory_order_relaxed);
    const long long valor = zero ? 0 : (long long)amostra * Ganho[std::size_t(canal)] / 65536;
    GravaCanal(canal, Satura16(valor));
    if (canal == 12) {
        EstadoParser = 10;
        CanalParser = 0;
        PassoMarcapasso();
        ProcessaAmostra();
    } else {
        CanalParser = canal == 1 ? 6 : canal + 1;
        EstadoParser = 50;
    }
}

void TEletroUSBR2::PassoMarcapasso()
{
    if (!DetectarMarcapasso.load(std::memory_order_relaxed))
        return;
    const int contador = ContadorMarcapasso.load(std::memory_order_relaxed);
    if (contador == 0 && PulsoMarcapasso.load(std::memory_order_relaxed)) {
        PulsoMarcapasso.store(false);
        ContadorMarcapasso.store(ConjuntosMarcapasso);
    } else if (contador > 0) {
        ContadorMarcapasso.store(contador - 1);
        if (contador == 1)
            PulsoMarcapasso.store(false);
    }
}

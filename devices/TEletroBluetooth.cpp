#include "devices/TEletroBluetooth.h"

#include "devices/TCommEletro.h"
#include "devices/TCommEletroBluetooth.h"
#include "platform/timer/Clock.h"
#include "platform/timer/ClockWait.h"
#include "platform/timer/MessageWait.h"
#include "platform/ui/MessageNumbers.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr int CanaisDoConjunto[9] = {0, 1, 6, 7, 8, 9, 10, 11, 12};
constexpr int ChamadasAteReenvio = 11;
constexpr int PedidosRAtePerda = 30;
// Frames dropped while waiting for a resend (or for the first frame after "O") before it is
// taken as lost and asked for again: a second of the stream in frames of ten sets.
constexpr int QuadrosAteNovoPedido = 60;
// The longest data frame: its length field has 15 bits.
constexpr std::size_t PalavrasMaximas = 0x7FFF / 2 + 9;

std::int16_t Satura(long long v)
{
    return std::int16_t(std::clamp<long long>(v, INT16_MIN, INT16_MAX));
}

} // namespace

TEletroBluetooth::TEletroBluetooth(const std::string &porta, int frequenciaRede, platform::timer::Clock *relogio)
    : TEletroBluetooth(std::make_unique<TCommEletroBluetooth>(porta, relogio), frequenciaRede, relogio)
{
}

TEletroBluetooth::TEletroBluetooth(std::unique_ptr<TCommEletro> transporte, int frequenciaRede,
                                   platform::timer::Clock *relogio)
    : TEletro(frequenciaRede, relogio)
{
    ContagensPorMV = 384;
    TipoEletro.store(3);
    P.Palavras.reserve(PalavrasMaximas);
    Comunicacao = std::move(transporte);
    Prepara();
}

TEletroBluetooth::~TEletroBluetooth()
{
    Comando(20);
    Termina();
    if (Comunicacao)
        Comunicacao->Fecha();
}

std::array<std::uint8_t, 3> TEletroBluetooth::CodificaSequencia(int s)
{
    return {std::uint8_t(((s >> 12) & 0x3F) | 0x80), std::uint8_t((s & 0x3F) | 0x80),
            std::uint8_t(((s >> 6) & 0x3F) | 0x80)};
}

// --- commands ----------------------------------------------------------------------------

void TEletroBluetooth::IniciaTransmissao()
{
    Envia('E');
    Aguarda(50);
    Envia('S');
    Aguarda(10);
    if (ModoBase.load()) {
        Envia('B');
        Aguarda(10);
    }
    if (ModoSimulador.load()) {
        Envia('L');
        Aguarda(10);
    }
}

void TEletroBluetooth::ComandoDaUnidade(int codigo)
{
    switch (codigo) {
    case 10:
        TamanhoQuadroAnterior = 0;
        ReenvioPendente = false;
        LimpaTransporte();
        IniciaTransmissao();
        Envia('O');
        AguardandoInicio = true;
        break;
    case 20:
    case 120:
        Envia('P');
        if (Comunicacao)
            Comunicacao->LimpaBuffers(true, true);
        Aguarda(100);
        break;
    case 50: case 60: case 140: case 150: case 160: case 170: case 190: case 200:
        Envia(LetraDoComando(codigo));
        break;
    case 70: Envia('S'); break;
    case 110:
        Envia('T');
        Envia('O');
        break;
    case 130: Reconecta(); break;
    case 180:
        Envia('L');
        ModoSimulador.store(!ModoSimulador.load());
        if (Comunicacao)
            Comunicacao->SetModoSimulador(ModoSimulador.load() ? 1 : 0);
        break;
    default: break;
    }
}

void TEletroBluetooth::Reconecta()
{
    Pausa();
    ContadorQualidade.store(0);
    Conectado.store(false);
    ReenvioPendente = false;
    EstadoParser = 10;
    EstadoExecucao = 0;
    CanalParser = 0;
    TamanhoQuadroAnterior = 0;
    // The silent-link counts start again too: the reopened link gets its full thirty polls.
    P.ChamadasOciosas = 0;
    P.PedidosR = 0;

    if (!Comunicacao || Comunicacao->Reconecta() != 0) {
        Erro.store(ErroLigacaoPerdida);
        Retoma();
        return;
    }
    Aguarda(100);
    Identifica();
    if (Erro.load() == 0) {
        Aguarda(10);
        VerificaEco();
    }
    if (Erro.load() == 0) {
        Aguarda(10);
        Envia('l');
        Aguarda(10);
        Calibra();
    }
    if (Erro.load() != 0) {
        // The link is still lost: the watchdog tries again and finally tells the user.
        Erro.store(ErroLigacaoPerdida);
        return;
    }
    Conectado.store(true);
    LimpaTransporte();
    ReiniciaFiltrosEAneis();
    ReiniciaDetector();
    IniciaTransmissao();
    EstadoExecucao = 20;
    Envia('O');
    AguardandoInicio = true;
    Retoma();
}

// --- hand-shake --------------------------------------------------------------------------

void TEletroBluetooth::Identifica()
{
    if (Erro.load() != 0)
        return;
    Identificando.store(true);
    auto &relogio = Relogio();
    using std::chrono::milliseconds;

    int n = 0;
    const auto inicio = relogio.now();
    for (;;) {
        Envia('I');
        Aguarda(50);
        std::uint8_t byte = 0;
        if (Le(&byte, 1) == 1) {
            if (byte == 'i')
                ++n;
            else if (byte == 'n')
                --n;
            else
                n = 0;
        }
        if (n > 19) {
            Erro.store(ErroNenhum);
            break;
        }
        if (n < 0) {
            Erro.store(ErroCarregando);
            break;
        }
        if (relogio.now() - inicio > milliseconds(2500)) {
            Erro.store(ErroSemResposta);
            break;
        }
    }

    // An answer of up to `maximo` bytes: what the first reads that bring any hold, then what
    // follows at once; empty after 1500 ms without one. Leading "i" bytes (late answers to the
    // identification) are skipped.
    const auto resposta = [&](char pedido, unsigned maximo) {
        std::string texto;
        Envia(pedido);
        Aguarda(100);
        const auto desde = relogio.now();
        std::uint8_t buffer[16];
        while (texto.size() < maximo) {
            const unsigned lidos = Le(buffer, unsigned(maximo - texto.size()));
            for (unsigned k = 0; k < lidos; ++k)
                if (!texto.empty() || buffer[k] != 'i')
                    texto.push_back(char(buffer[k]));
            if (pedido == 'V' && texto.find('\0') != std::string::npos)
                break;
            if (lidos == 0 && !texto.empty())
                break;
            if (texto.empty() && relogio.now() - desde > milliseconds(1500))
                break;
            Aguarda(lidos > 0 ? 5 : 10); // the rest of an answer, or the answer, may follow
        }
        return texto;
    };

    if (Comunicacao && (Erro.load() == ErroNenhum || Erro.load() == ErroCarregando)) {
        Comunicacao->NumeroSerie = "0";
        const std::string texto = resposta('W', 12);
        if (texto.empty()) {
            Erro.store(ErroSemResposta);
        } else {
            std::string serie(1, texto[0]);
            for (std::size_t k = 1; k < texto.size() && texto[k] >= '0' && texto[k] <= '9'; ++k)
                serie.push_back(texto[k]);
            Comunicacao->NumeroSerie = serie;
        }
    }
    if (Comunicacao && Erro.load() == ErroNenhum) {
        Comunicacao->VersaoFirmware = "0";
        const std::string texto = resposta('V', 10);
        if (texto.empty())
            Erro.store(ErroSemResposta);
        else
            Comunicacao->VersaoFirmware = texto.substr(0, texto.find('\0'));
    }
    Identificando.store(false);
}

void TEletroBluetooth::VerificaEco()
{
    if (Erro.load() != 0)
        return;
    if (Comunicacao) {
        Comunicacao->Purga();
        Comunicacao->LimpaBuffers(true, true);
    }
    Envia('E');
    Aguarda(50);
    std::uint8_t byte = 0;
    if (Le(&byte, 1) != 1 || byte != 'e')
        Erro.store(ErroSemResposta);
}

void TEletroBluetooth::Calibra()
{
    if (Erro.load() != 0)
        return;
    auto &relogio = Relogio();
    Envia('T');
    NivelZero.fill(0);
    Ganho.fill(1048576);

    int posicao = 0;          // words stored: nine zero levels, then nine raw amplitudes
    int byteBaixo = -1;       // the first byte of a word split between two reads
    const auto inicio = relogio.now();
    for (;;) {
        std::uint8_t buffer[36];
        const unsigned lidos = Le(buffer, sizeof buffer);
        for (unsigned k = 0; k < lidos; ++k) {
            if (byteBaixo < 0) {
                byteBaixo = buffer[k];
                continue;
            }
            const auto palavra = std::int16_t(std::uint16_t(byteBaixo | (buffer[k] << 8)));
            byteBaixo = -1;
            if (posicao >= 18) {
                Erro.store(ErroCalibracao);
                return;
            }
            const int canal = CanaisDoConjunto[posicao % 9];
            if (posicao < 9) {
                NivelZero[std::size_t(canal)] = palavra;
            } else {
                if (palavra == 0) {
                    Erro.store(ErroCalibracao);
                    return;
                }
                Ganho[std::size_t(canal)] = 21495808 / palavra;
            }
            ++posicao;
        }
        if (lidos > 0)
            Erro.store(ErroNenhum);
        if (posicao >= 18 && byteBaixo < 0)
            return;
        if (relogio.now() - inicio > std::chrono::milliseconds(20000)) {
            Erro.store(ErroSemResposta);
            return;
        }
        // Window messages run between reads; a refused wait (inside another one) only means
        // that none run here.
        (void)platform::timer::pauseWithMessages(10, relogio);
    }
}

// --- parser ------------------------------------------------------------------------------

void TEletroBluetooth::ProcessaDados()
{
    const unsigned n = std::min<unsigned>(BytesLidos, unsigned(BufferLeitura.size()));

    // 1. A resend request waits: it goes out on the eleventh pass; what was read meanwhile is
    // dropped.
    if (ReenvioPendente) {
        if (++P.ChamadasOciosas >= ChamadasAteReenvio) {
            const std::uint8_t pedido[4] = {'N', SequenciaPedida[0], SequenciaPedida[1], SequenciaPedida[2]};
            unsigned escritos = 0;
            if (Comunicacao)
                Comunicacao->Escreve(pedido, 4, &escritos, nullptr);
            ReenvioPendente = false;
            P.ChamadasOciosas = 0;
        }
        return;
    }

    // 2. Silence: every eleventh idle pass restarts a unit that asked to be stopped, or polls
    // with "R", or after thirty polls declares the link lost.
    if (n == 0) {
        if (!DadosRecebidos)
            return;
        if (++P.ChamadasOciosas >= ChamadasAteReenvio) {
            if (ReinicioPendente) {
                Envia('O');
                AguardandoInicio = true;
                ReinicioPendente = false;
            } else {
                if (P.PedidosR >= PedidosRAtePerda) {
                    Erro.store(ErroLigacaoPerdida);
                } else {
                    Envia('R');
                    ContadorQualidade.fetch_add(1);
                }
                ++P.PedidosR;
            }
            P.ChamadasOciosas = 0;
        }
        return;
    }

    // 3. The bytes, while streaming.
    P.ChamadasOciosas = 0;
    P.PedidosR = 0;
    for (unsigned i = 0; i < n && EstadoExecucao == 20; ++i) {
        const std::uint8_t b = BufferLeitura[i];
        switch (EstadoParser) {
        case 10:
            DadosRecebidos = true;
            if (b == 0x55)
                EstadoParser = 20;
            break;
        case 20:
            // Another 0x55 may itself start the header: a frame whose last byte is 0x55 must not
            // hide the next one's.
            EstadoParser = b == 0xAA ? 30 : b == 0x55 ? 20 : 10;
            break;
        case 30:
            P.B1 = b;
            EstadoParser = 40;
            break;
        case 40:
            if (b & 0x80) {
                TrataEvento(P.B1, b);
                EstadoParser = 100;
            } else {
                P.TamanhoQuadro = b * 256 + P.B1;
                P.BytesDoQuadro = 0;
                P.IndiceSequencia = 0;
                P.Palavras.clear();
                EstadoParser = 50;
            }
            break;
        case 50:
            P.Q[std::size_t(P.IndiceSequencia++)] = b;
            if (P.IndiceSequencia == 4)
                EstadoParser = TrataSequencia() ? 60 : 10;
            break;
        case 60:
            P.VerificacaoEsperada = b;
            EstadoParser = 70;
            break;
        case 70:
            P.VerificacaoEsperada = std::uint16_t(P.VerificacaoEsperada | (b << 8));
            P.SomaVerificacao = 0;
            CanalParser = 0;
            EstadoParser = 80;
            break;
        case 80:
            // Whole words while the read holds them (the sample bytes are most of the stream).
            while (i + 1 < n) {
                const auto palavra = std::uint16_t(BufferLeitura[i] | (BufferLeitura[i + 1] << 8));
                i += 2;
                if (PalavraDoQuadro(palavra))
                    break;
            }
            if (EstadoParser == 80 && i < n) {
                P.ByteBaixo = BufferLeitura[i];
                EstadoParser = 90;
            } else {
                --i; // the loop's step moves past the last byte used
            }
            break;
        case 90:
            EstadoParser = 80;
            PalavraDoQuadro(std::uint16_t(P.ByteBaixo | (b << 8)));
            break;
        case 100:
            P.ByteBaixo = b;
            EstadoParser = 101;
            break;
        case 101:
            TrataEletrodos(std::uint16_t(P.ByteBaixo | (b << 8)));
            EstadoParser = 10;
            break;
        default:
            EstadoParser = 10;
            break;
        }
    }
}

bool TEletroBluetooth::PalavraDoQuadro(std::uint16_t palavra)
{
    P.BytesDoQuadro += 2;
    P.SomaVerificacao = std::uint16_t(P.SomaVerificacao + palavra);
    P.Palavras.push_back(std::int16_t(palavra));
    if (++CanalParser < 9)
        return false;
    CanalParser = 0;
    if (P.BytesDoQuadro < P.TamanhoQuadro && P.Palavras.size() + 9 <= PalavrasMaximas)
        return false;
    FimDoQuadro();
    EstadoParser = 10;
    return true;
}

void TEletroBluetooth::TrataEvento(std::uint8_t b1, std::uint8_t b2)
{
    ContadorQualidade.store(P.ConjuntosDesdeEvento);
    P.ConjuntosDesdeEvento = 0;
    if (b2 & 0x10) {
        const int minutos = (b2 & 0x0F) * 256 + b1;
        HorasBateria.store(minutos / 60);
        MinutosBateria.store(minutos % 60);
    } else {
        BateriaDefeituosa.store((b1 & 0x80) != 0);
        NivelBateria.store(b1 & 0x7F);
    }
    if (b2 & 0x20) {
        Envia('P');
        ReinicioPendente = true;
    }
    P.SemReenvio = (b2 & 0x40) != 0;
}

void TEletroBluetooth::TrataEletrodos(std::uint16_t palavra) { RelataEletrodos(palavra); }

bool TEletroBluetooth::TrataSequencia()
{
    const auto &q = P.Q;
    P.SequenciaAtual = ((q[0] & 0x3F) << 12) | ((q[3] & 0x3F) << 6) | (q[2] & 0x3F);
    // The first frame after "O" starts a new chain, whatever the old one expected (the parser's
    // own "O" after a stop request keeps the previous frame's length).
    bool comecaCadeia = false;
    if (P.SequenciaAtual == SequenciaInicial && AguardandoInicio) {
        AguardandoInicio = false;
        comecaCadeia = true;
    }
    if (AguardandoInicio) {
        // The first frame itself was lost: after a second's worth of frames without it, it is
        // asked for again (the stream would otherwise be dropped for good).
        if (++P.QuadrosSemResposta >= QuadrosAteNovoPedido)
            PedeReenvio(SequenciaInicial);
        return false;
    }
    const int esperada = P.UltimaSequencia + TamanhoQuadroAnterior / 2;
    if (P.SequenciaAtual == esperada || TamanhoQuadroAnterior == 0 || comecaCadeia) {
        ReenvioSolicitado = false;
        P.QuadrosSemResposta = 0;
        return true;
    }
    if (P.SemReenvio)
        return true;
    // A resend was asked for: frames out of sequence wait for it, but an answer that a
    // second's worth of frames has overtaken was lost, and the frame is asked for again.
    if (ReenvioSolicitado && ++P.QuadrosSemResposta < QuadrosAteNovoPedido)
        return false;
    PedeReenvio(esperada);
    return false;
}

void TEletroBluetooth::PedeReenvio(int sequencia)
{
    SequenciaPedida = CodificaSequencia(sequencia);
    DadosRecebidos = true;
    ReenvioPendente = true;
    ReenvioSolicitado = true;
    P.QuadrosSemResposta = 0;
    ContadorQualidade.fetch_add(1);
}

void TEletroBluetooth::FimDoQuadro()
{
    const bool confere = P.SomaVerificacao == P.VerificacaoEsperada;
    if (confere) {
        P.UltimaSequencia = P.SequenciaAtual >= SequenciaInicial ? 0 : P.SequenciaAtual;
        TamanhoQuadroAnterior = P.TamanhoQuadro;
    } else if (!P.SemReenvio) {
        // Damaged: its sets are dropped and the frame is asked for again by its own number.
        SequenciaPedida = {P.Q[0], P.Q[2], P.Q[3]};
        DadosRecebidos = true;
        ReenvioPendente = true;
        ReenvioSolicitado = true;
        P.QuadrosSemResposta = 0;
        ContadorQualidade.fetch_add(1);
    }
    if (confere || P.SemReenvio)
        EntregaConjuntos();
    P.Palavras.clear();
}

void TEletroBluetooth::EntregaConjuntos()
{
    for (std::size_t base = 0; base + 9 <= P.Palavras.size(); base += 9) {
        const bool saturado = Saturado.load(std::memory_order_relaxed);
        const bool solto = EletrodoSolto.load(std::memory_order_relaxed);
        const bool modoBase = ModoBase.load(std::memory_order_relaxed);
        for (int k = 0; k < 9; ++k) {
            const int canal = CanaisDoConjunto[k];
            std::int16_t valor = 0;
            if (!(saturado || (solto && canal > 5) || modoBase))
                valor = Satura((long long)P.Palavras[base + std::size_t(k)] * Ganho[std::size_t(canal)] / 65536);
            GravaCanal(canal, valor);
        }
        ProcessaAmostra();
        ++P.ConjuntosDesdeEvento;
    }
}

// Families D (model 8, "RT300 Pro", binary frames with an XOR checksum) and E (model 9,
// "KR - 320", ASCII frames with a decimal checksum): one command pending at a time, every
// further request queued behind it; the reply timer (1500 ms) sends the pending frame again on
// its first and second tick and drops it, with the whole queue, on the third.
//
// Locks: TravaTroca is held from the check of the pending frame to its write, on the window
// thread (requests, replies) and in the tick, so a tick never resends a frame whose reply has
// completed it, and never after a newer frame. Trava guards the fields themselves. The window
// thread stops the reply timer only with neither held (a stop waits for a running tick); the
// tick stops its own timer, which waits for nothing.
#include "components/TNaxTimer.h"
#include "devices/QuadrosEsteiraDE.h"
#include "devices/TEsteira.h"

namespace {

constexpr int EnviosMaximos = 3; // a frame goes out at most three times

} // namespace

// --- shared by both families ---

void TEsteira::EnviaDE(const std::vector<std::uint8_t> &quadro)
{
    {
        std::lock_guard lock(Trava);
        QuadroPendente = quadro;
        Tentativas = 0;
        Pendente = true;
        ParserAtivo = true;
        RespostaDE.clear();
    }
    EscreveQuadro(quadro);
    if (TimerResposta)
        TimerResposta->AjustarFbHabilitado(true);
}

void TEsteira::ReenviaOuDescartaDE(TNaxTimer *timer)
{
    std::lock_guard troca(TravaTroca);
    std::vector<std::uint8_t> quadro;
    {
        std::lock_guard lock(Trava);
        if (!Pendente)
            return;
        if (++Tentativas >= EnviosMaximos) {
            // Dropped: nothing logged; the current values keep the dropped request.
            Pendente = false;
            ParserAtivo = false;
            RespostaDE.clear();
            FilaComandos.clear();
            FilaComandosKR320.clear();
        } else {
            quadro = QuadroPendente;
            ParserAtivo = true;
            RespostaDE.clear();
        }
    }
    if (quadro.empty())
        timer->AjustarFbHabilitado(false);
    else
        EscreveQuadro(quadro);
}

void TEsteira::ConcluiDE()
{
    if (TimerResposta)
        TimerResposta->AjustarFbHabilitado(false);
    const bool familiaD = Familia() == esteira::TFamilia::D;
    std::lock_guard troca(TravaTroca);
    // A queued command that sends nothing (a grade at speed 0) lets the next one run.
    for (;;) {
        Comando d;
        KR320_Comando e;
        {
            std::lock_guard lock(Trava);
            if (Pendente)
                return;
            if (familiaD) {
                if (FilaComandos.empty())
                    return;
                d = FilaComandos.front();
                FilaComandos.pop_front();
            } else {
                if (FilaComandosKR320.empty())
                    return;
                e = FilaComandosKR320.front();
                FilaComandosKR320.pop_front();
            }
        }
        if (familiaD ? PedidoD(d) : PedidoE(e, true))
            return;
    }
}

// --- family D ---

bool TEsteira::PedidoD(const Comando &c)
{
    const auto enfileira = [&] {
        // With Trava held.
        if (!Pendente)
            return false;
        if (c.Codigo == 40)
            FilaComandos.clear();
        FilaComandos.push_back(c);
        return true;
    };
    float v = 0;
    float g = 0;
    std::uint8_t endereco = esteira::EnderecoEsteiraD;
    switch (c.Codigo) {
    case 10: {
        v = std::get<float>(c.Valor);
        if (v == 0)
            return PedidoD({30, false});
        std::lock_guard lock(Trava);
        FVelocidadeAtual = v;
        if (enfileira())
            return true;
        g = FInclinacaoAtual;
        endereco = EnderecoD;
        break;
    }
    case 20: {
        g = std::get<float>(c.Valor);
        std::lock_guard lock(Trava);
        FInclinacaoAtual = g;
        if (enfileira())
            return true;
        v = FVelocidadeAtual;
        endereco = EnderecoD;
        if (v <= 0)
            return false; // stored; the next speed carries it
        break;
    }
    case 30: {
        const bool ligar = std::get<bool>(c.Valor);
        {
            std::lock_guard lock(Trava);
            if (enfileira())
                return true;
            endereco = EnderecoD;
            if (ligar) {
                FTimerAcionado = true;
                v = FVelocidadeAtual;
                g = FInclinacaoAtual;
            } else {
                FVelocidadeAtual = FInclinacaoAtual = 0;
                FTimerAcionado = false;
            }
        }
        if (!ligar) {
            EnviaDE(esteira::QuadroD(endereco, esteira::ParadaD, {}));
            return true;
        }
        break;
    }
    case 40: {
        {
            std::lock_guard lock(Trava);
            if (enfileira())
                return true;
            endereco = EnderecoD;
        }
        EnviaDE(esteira::QuadroD(endereco, esteira::ResetD, {}));
        return true;
    }
    default: return false;
    }
    EnviaDE(esteira::QuadroD(endereco, esteira::VelocidadeInclinacaoD,
                             {esteira::CodigoVelocidadeD(v), esteira::CodigoInclinacaoD(g)}));
    return true;
}

void TEsteira::VelocidadeD(float kmh)
{
    std::lock_guard troca(TravaTroca);
    PedidoD({10, kmh});
}

void TEsteira::InclinacaoD(float grau)
{
    std::lock_guard troca(TravaTroca);
    PedidoD({20, grau});
}

void TEsteira::PartidaD(bool ligar)
{
    std::lock_guard troca(TravaTroca);
    PedidoD({30, ligar});
}

void TEsteira::ResetaD()
{
    bool enfileirado;
    {
        std::lock_guard troca(TravaTroca);
        PedidoD({40, false});
        std::lock_guard lock(Trava);
        enfileirado = Pendente && !FilaComandos.empty();
    }
    // The reset stopped the reply timer; the frame still pending needs its retries, or the
    // queue would wait for ever on a treadmill that no longer answers.
    if (enfileirado && TimerResposta)
        TimerResposta->AjustarFbHabilitado(true);
}

void TEsteira::TickRespostaD(TNaxTimer *timer) { ReenviaOuDescartaDE(timer); }

void TEsteira::RecebeD(const std::uint8_t *dados, int n)
{
    int i = 0;
    while (i < n) {
        bool concluido = false;
        {
            std::lock_guard troca(TravaTroca);
            std::lock_guard lock(Trava);
            for (; i < n && !concluido; ++i) {
                const std::uint8_t b = dados[i];
                if (!ParserAtivo)
                    continue;
                const std::size_t pos = RespostaDE.size();
                if (pos == 0) {
                    if (b == esteira::InicioD)
                        RespostaDE.push_back(b);
                    continue;
                }
                if ((pos == 1 && b != esteira::EnderecoRespostaD) ||
                    (pos == 2 && b != esteira::AckD && b != esteira::NakD)) {
                    ParserAtivo = false;
                    RespostaDE.clear();
                    continue;
                }
                RespostaDE.push_back(b);
                const bool ack = RespostaDE[2] == esteira::AckD;
                if (pos + 1 < std::size_t(ack ? esteira::TamanhoAckD : esteira::TamanhoNakD))
                    continue;
                // Complete: the parser goes idle; a NAK only waits for the resend.
                ParserAtivo = false;
                const auto &r = RespostaDE;
                if (ack && r[0] == esteira::InicioD && std::size_t(r[3]) + 5 == r.size() &&
                    esteira::XorD(r.data(), r.size() - 1) == r.back() && Pendente) {
                    Pendente = false;
                    concluido = true;
                }
                RespostaDE.clear();
            }
        }
        if (concluido)
            ConcluiDE();
    }
}

// --- family E ---

bool TEsteira::PedidoE(const KR320_Comando &c, bool daFila)
{
    const auto enfileira = [&] {
        // With Trava held.
        if (!Pendente)
            return false;
        if (c.Codigo == 40)
            FilaComandosKR320.clear();
        FilaComandosKR320.push_back(c);
        return true;
    };
    switch (c.Codigo) {
    case 10:
    case 20: {
        const float valor = std::get<float>(c.Valor);
        {
            std::lock_guard lock(Trava);
            (c.Codigo == 10 ? FVelocidadeAtual : FInclinacaoAtual) = valor;
            if (enfileira())
                return true;
        }
        EnviaDE(c.Codigo == 10 ? esteira::QuadroVelocidadeE(valor) : esteira::QuadroInclinacaoE(valor));
        return true;
    }
    case 30: {
        bool enviar;
        {
            std::lock_guard lock(Trava);
            enviar = !enfileira();
            if (enviar)
                FVelocidadeAtual = FInclinacaoAtual = 0;
        }
        if (enviar)
            EnviaDE(esteira::QuadroPartidaE());
        if (!daFila) {
            // The current values follow, behind the start frame (or the pending one).
            float v;
            float g;
            {
                std::lock_guard lock(Trava);
                v = FVelocidadeAtual;
                g = FInclinacaoAtual;
            }
            PedidoE({10, v}, false);
            PedidoE({20, g}, false);
        }
        return true;
    }
    case 40: {
        {
            std::lock_guard lock(Trava);
            if (enfileira())
                return true;
            FTimerAcionado = false;
        }
        EnviaDE(esteira::QuadroParadaE());
        return true;
    }
    default: return false;
    }
}

void TEsteira::VelocidadeE(float kmh)
{
    std::lock_guard troca(TravaTroca);
    PedidoE({10, kmh}, false);
}

void TEsteira::InclinacaoE(float grau)
{
    std::lock_guard troca(TravaTroca);
    PedidoE({20, grau}, false);
}

void TEsteira::PartidaE()
{
    std::lock_guard troca(TravaTroca);
    PedidoE({30, true}, false);
}

void TEsteira::ResetaE()
{
    bool enfileirado;
    {
        std::lock_guard troca(TravaTroca);
        PedidoE({40, false}, false);
        std::lock_guard lock(Trava);
        enfileirado = Pendente && !FilaComandosKR320.empty();
    }
    // As for family D: the pending frame keeps its retries after the reset stopped the timer.
    if (enfileirado && TimerResposta)
        TimerResposta->AjustarFbHabilitado(true);
}

void TEsteira::TickRespostaE(TNaxTimer *timer) { ReenviaOuDescartaDE(timer); }

namespace {

// Whether byte `b` may stand at position `pos` of a family-E reply whose third byte is
// `tipo`; `fim`: the reply is complete with it.
bool AceitaE(std::size_t pos, std::uint8_t b, std::uint8_t tipo, bool &fim)
{
    const bool digito = b >= '0' && b <= '9';
    const bool curto = tipo == 'G' || tipo == 'S';
    fim = pos + 1 == (curto ? 7u : 10u);
    switch (pos) {
    case 0: return b == esteira::InicioE;
    case 1: return b == esteira::EnderecoE;
    case 2: return b == 'V' || b == 'E' || b == 'G' || b == 'S';
    case 3: return curto ? b == 'O' || b == 'T' : b == '0';
    }
    if (curto)
        return true; // checksum and final byte
    switch (pos) {
    case 4: return b >= '0' && b <= '2';
    case 5: return digito;
    case 6: return tipo == 'V' ? digito : b == '0' || b == '5';
    default: return true; // checksum and final byte
    }
}

} // namespace

void TEsteira::RecebeE(const std::uint8_t *dados, int n)
{
    int i = 0;
    while (i < n) {
        bool concluido = false;
        {
            std::lock_guard troca(TravaTroca);
            std::lock_guard lock(Trava);
            for (; i < n && !concluido; ++i) {
                if (!ParserAtivo)
                    continue;
                const std::size_t pos = RespostaDE.size();
                bool fim = false;
                if (!AceitaE(pos, dados[i], pos > 2 ? RespostaDE[2] : dados[i], fim)) {
                    RespostaDE.clear();
                    continue;
                }
                RespostaDE.push_back(dados[i]);
                if (!fim)
                    continue;
                // Valid or not, the parser awaits the next start.
                if (esteira::RespostaValidaE(RespostaDE.data(), RespostaDE.size()) && Pendente) {
                    Pendente = false;
                    concluido = true;
                }
                RespostaDE.clear();
            }
        }
        if (concluido)
            ConcluiDE();
    }
}

// The treadmill driver against the simulated treadmill, in-process and in virtual time.
//
// Most tests drive the clock from the window thread's own event loop: a zero-time Qt timer moves
// the virtual clock one millisecond per loop pass while this thread waits with messages, so the
// ticks, the simulator's answers and the receive handler take turns in a fixed order and every
// run is the same. The interleaving test drives the clock from a thread of its own instead, so
// the ticks run beside the window thread as they do in the program.
#include "devices/QuadrosEsteira.h"
#include "platform/serial/TVaComm.h"
#include "tests/devices/EsteiraSimulada.h"
#include "tools/sim/TreadmillModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace std::chrono_literals;
using esteira::TQuadro;
using platform::eventlog::EntryType;
using sim::Direction;

namespace {

// The frames the driver wrote, cut by the family's frame rules: each is a whole frame, or a
// single byte outside one (a reset, a query, an echo).
std::vector<TQuadro> Quadros(const sim::Bytes &bytes, int modelo)
{
    std::vector<TQuadro> quadros;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t n = 1;
        if (modelo <= 4 && bytes[i] == esteira::CabecalhoA)
            n = modelo == 4 ? 4 : 3;
        else if (modelo >= 5 && (bytes[i] == esteira::VelocidadeB || bytes[i] == esteira::InclinacaoB))
            n = 5;
        n = std::min(n, bytes.size() - i);
        quadros.emplace_back(bytes.begin() + long(i), bytes.begin() + long(i + n));
        i += n;
    }
    return quadros;
}

TQuadro Digitos(std::uint8_t comando, const char *d)
{
    return {comando, std::uint8_t(d[0]), std::uint8_t(d[1]), std::uint8_t(d[2]), std::uint8_t(d[3])};
}

} // namespace

class EsteiraTest : public EsteiraSimulada<sim::TreadmillModel> {
protected:
    // The simulated treadmill of `modelo` on COM3 and a driver of that model on it (created,
    // port 3, model selected; not yet initialised).
    // `pty`: the treadmill behind a pseudo-terminal instead of in-process.
    void Prepara(int modelo, sim::TreadmillModel::Options opcoes = {}, bool pty = false)
    {
        opcoes.model = modelo;
        Monta(modelo, opcoes, pty);
    }

    std::vector<std::pair<EntryType, QString>> Registros() const
    {
        std::vector<std::pair<EntryType, QString>> r;
        for (const auto &e : registro->Entries())
            r.emplace_back(e.type, e.message);
        return r;
    }
};

TEST_F(EsteiraTest, ModelSelectionAndClamping)
{
    Prepara(0);
    // Model -1's defaults are gone with the first selection; the same model again, or a number
    // outside the table, changes nothing.
    EXPECT_EQ(esteira->Modelo(), 0);
    EXPECT_EQ(esteira->SelecionaModelo(0), 0);
    EXPECT_EQ(esteira->SelecionaModelo(11), 0);
    EXPECT_EQ(esteira->SelecionaModelo(-1), 0);
    EXPECT_FLOAT_EQ(esteira->VelocidadeMaxima(), 10.0f);
    EXPECT_FLOAT_EQ(esteira->VelocidadeMinima(), 1.5f);
    EXPECT_FLOAT_EQ(esteira->InclinacaoMaxima(), 26.0f);
    struct Caso {
        int modelo;
        float pedido;
        bool velocidade;
        float aplicado;
    } casos[] = {
        {0, 0.0005f, true, 0},    {0, 0.01f, true, 1.5f},    {0, 11, true, 10},
        {0, -3, true, 1.5f},      {0, 5.5f, true, 5.5f},      {0, 30, false, 26},
        {0, -0.0009f, false, 0},  {5, 20, true, 16.04f},      {5, 0.01f, true, 0.01f},
        {6, 1, true, 2.4f},       {6, 23, false, 22},         {9, 0.2f, true, 0.5f},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::Message() << "model " << c.modelo << " request " << c.pedido);
        esteira->SelecionaModelo(c.modelo);
        if (c.velocidade) {
            EXPECT_FLOAT_EQ(esteira->AlteraVelocidade(c.pedido), c.aplicado);
            EXPECT_FLOAT_EQ(esteira->VelocidadeDesejada(), c.aplicado);
        } else {
            EXPECT_FLOAT_EQ(esteira->AlteraInclinacao(c.pedido), c.aplicado);
            EXPECT_FLOAT_EQ(esteira->InclinacaoDesejada(), c.aplicado);
        }
    }
    // No lubrication window unless automatic lubrication is on.
    QObject janela;
    esteira->RegistraJanela(&janela);
    EXPECT_EQ(esteira->JanelaLubrificacao(), nullptr);
    esteira->SetLubrificacaoAutomatica(true);
    esteira->RegistraJanela(&janela);
    EXPECT_EQ(esteira->JanelaLubrificacao(), &janela);
    // The line follows the model.
    esteira->SelecionaModelo(5);
    EXPECT_EQ(esteira->Porta()->Baudrate(), 4800);
    esteira->SelecionaModelo(10);
    EXPECT_FALSE(esteira->Porta()->DtrControl());
    EXPECT_EQ(esteira->Porta()->Baudrate(), 9600);
}

TEST_F(EsteiraTest, FamilyARampsOneCodePerTickToTheTarget)
{
    struct Caso {
        int modelo;
        float kmh;
        float grau;
        int ticks; // frames until the target code
        TQuadro ultimo;
        float atual;
    } casos[] = {
        {0, 10.0f, 0, 150, {0xA0, 150, 0}, 10.0f},
        {3, 12.3f, 2, 123, {0xA0, 123, 4}, 12.3f},
        {4, 25.6f, 4, 256, {0xA0, 0x01, 0x00, 8}, 25.6f},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.modelo);
        Prepara(c.modelo);
        LigaBomba();
        ASSERT_TRUE(esteira->Inicializa());
        ASSERT_TRUE(esteira->AcionaTimer(true));
        esteira->AlteraVelocidade(c.kmh);
        esteira->AlteraInclinacao(c.grau);
        Passa(165 * (c.ticks + 10) + 50);
        const auto quadros = Quadros(Enviados(), c.modelo);
        ASSERT_GE(quadros.size(), std::size_t(c.ticks + 10));
        for (int i = 0; i < c.ticks; ++i) {
            const int codigo = c.modelo == 4 ? quadros[i][1] << 8 | quadros[i][2] : quadros[i][1];
            ASSERT_EQ(codigo, i + 1) << "frame " << i;
        }
        EXPECT_EQ(quadros[c.ticks - 1], c.ultimo);
        EXPECT_EQ(quadros.back(), c.ultimo);
        EXPECT_NEAR(esteira->VelocidadeAtual(), c.atual, 1e-4);
        EXPECT_FLOAT_EQ(esteira->InclinacaoAtual(), c.grau);
        EXPECT_NEAR(Belt().speedKmh, c.atual, 1e-4);
        EXPECT_EQ(Belt().gaps, 0);
        // Down again: one code per tick as well.
        esteira->AlteraVelocidade(0);
        Passa(165 * (c.ticks + 5));
        EXPECT_EQ(esteira->VelocidadeAtual(), 0);
        EXPECT_EQ(Belt().speedCode, 0);
        TearDown();
        SetUp();
    }
}

TEST_F(EsteiraTest, ResetByteOnlyOnceTheLinkIsOpen)
{
    Prepara(1);
    LigaBomba();
    ASSERT_TRUE(esteira->Inicializa());
    Passa(50);
    EXPECT_TRUE(Enviados().empty());
    EXPECT_TRUE(esteira->Resetada());
    EXPECT_TRUE(esteira->Reseta());
    Passa(50);
    EXPECT_EQ(Enviados(), sim::Bytes{0xAA});
    EXPECT_EQ(Belt().resets, 1);
    // Reseta ends the commanding and the ramp.
    ASSERT_TRUE(esteira->AcionaTimer(true));
    EXPECT_FALSE(esteira->Resetada());
    esteira->AlteraVelocidade(3);
    Passa(500);
    esteira->Reseta();
    EXPECT_FALSE(esteira->TimerAcionado());
    EXPECT_EQ(esteira->VelocidadeDesejada(), 0);
    Passa(10);
    EXPECT_EQ(Enviados().back(), 0xAA);
    const auto antes = Enviados().size();
    Passa(1000);
    EXPECT_EQ(Enviados().size(), antes);
}

TEST_F(EsteiraTest, OpenFailureRaisesAndLogsNothing)
{
    Prepara(0);
    esteira->AlteraPorta(7); // not in the catalog
    registro->Clear();
    EXPECT_FALSE(esteira->Inicializa());
    EXPECT_THROW(esteira->AcionaTimer(true), platform::serial::EVaCommError);
    EXPECT_FALSE(esteira->TimerAcionado());
    EXPECT_FALSE(esteira->PortaAberta());
    EXPECT_TRUE(registro->Entries().empty());
    // Reseta on the closed port reports it.
    EXPECT_FALSE(esteira->Reseta());
    EXPECT_EQ(Registros(), (std::vector<std::pair<EntryType, QString>>{
                               {EntryType::Error, QStringLiteral("Erro ao resetar a esteira")}}));
}

TEST_F(EsteiraTest, Model5SendsOneChangeAtATimeAndStopsAfterFourMissingAcknowledgements)
{
    Prepara(5);
    LigaBomba();
    ASSERT_TRUE(esteira->Inicializa());
    Passa(10);
    EXPECT_EQ(Enviados(), sim::Bytes{0xA1}); // its reset goes out even while opening
    ASSERT_TRUE(esteira->AcionaTimer(true));
    esteira->AlteraVelocidade(10);
    esteira->AlteraInclinacao(12.5f);
    Passa(2000);
    auto quadros = Quadros(Enviados(), 5);
    ASSERT_EQ(quadros.size(), 3u);
    EXPECT_EQ(quadros[1], Digitos(0xA3, "0062"));
    EXPECT_EQ(quadros[2], Digitos(0xA4, "0125"));
    EXPECT_FLOAT_EQ(esteira->VelocidadeAtual(), 10);
    EXPECT_FLOAT_EQ(esteira->InclinacaoAtual(), 12.5f);
    EXPECT_NEAR(Belt().speedKmh, 6.2 * 1.609344, 1e-9);

    // Four time-outs in a row: the frame went four times, then nothing more.
    Comando("noack 4");
    esteira->AlteraVelocidade(12);
    Passa(10000);
    quadros = Quadros(Enviados(), 5);
    ASSERT_EQ(quadros.size(), 7u);
    for (std::size_t i = 3; i < 7; ++i)
        EXPECT_EQ(quadros[i], esteira::QuadroVelocidadeB5(12));
    EXPECT_FALSE(esteira->TimerAcionado());
    EXPECT_FLOAT_EQ(esteira->VelocidadeAtual(), 10);
    esteira->AlteraInclinacao(3);
    Passa(5000);
    EXPECT_EQ(Quadros(Enviados(), 5).size(), 7u);

    // Commanding again; a wrong answer is no acknowledgement, so the frame goes again after the
    // time-out.
    Comando("wrong 1");
    ASSERT_TRUE(esteira->AcionaTimer(true));
    Passa(5000);
    quadros = Quadros(Enviados(), 5);
    ASSERT_EQ(quadros.size(), 10u);
    EXPECT_EQ(quadros[7], esteira::QuadroVelocidadeB5(12));
    EXPECT_EQ(quadros[8], esteira::QuadroVelocidadeB5(12));
    EXPECT_EQ(quadros[9], Digitos(0xA4, "0030"));
    EXPECT_FLOAT_EQ(esteira->VelocidadeAtual(), 12);
    EXPECT_FLOAT_EQ(esteira->InclinacaoAtual(), 3);
}

TEST_F(EsteiraTest, Model6StartsCommandsAndStopsTheBelt)
{
    sim::TreadmillModel::Options opcoes;
    opcoes.startupTime = 1500ms;
    Prepara(6, opcoes);
    LigaBomba();
    ASSERT_TRUE(esteira->Inicializa());
    ASSERT_TRUE(esteira->AcionaTimer(true));
    EXPECT_TRUE(Enviados().empty()); // switching on sends nothing

    // The first speed waits for '1', starts the belt, then sends the speed.
    EXPECT_FLOAT_EQ(esteira->AlteraVelocidade(12.5f), 12.5f);
    EXPECT_GE(relogio.now(), 1500ms);
    Passa(10);
    EXPECT_TRUE(Belt().moving);
    EXPECT_DOUBLE_EQ(Belt().speedKmh, 12.5);
    auto quadros = Quadros(Enviados(), 6);
    EXPECT_EQ(quadros.back(), Digitos(0xA3, "0125"));
    EXPECT_EQ(std::count(quadros.begin(), quadros.end(), TQuadro{0xA1}), 1);

    // Later speeds go at once, cut in tenths; grades too.
    esteira->AlteraVelocidade(8.2f);
    esteira->AlteraInclinacao(2.3f);
    Passa(100);
    EXPECT_DOUBLE_EQ(Belt().speedKmh, 8.2);
    EXPECT_DOUBLE_EQ(Belt().gradePct, 2.3);
    EXPECT_FLOAT_EQ(esteira->VelocidadeAtual(), 8.2f);
    EXPECT_EQ(Belt().badFrames, 0);

    // Speed 0 stops the belt; the next speed starts it again (the treadmill is ready at once).
    esteira->AlteraVelocidade(0);
    EXPECT_FALSE(Belt().moving);
    esteira->AlteraVelocidade(3);
    Passa(10);
    EXPECT_TRUE(Belt().moving);
    EXPECT_DOUBLE_EQ(Belt().speedKmh, 3.0);

    // Switching off while moving: '3', stop, grade 0.
    EXPECT_FALSE(esteira->AcionaTimer(false));
    Passa(10);
    EXPECT_FALSE(Belt().moving);
    EXPECT_DOUBLE_EQ(Belt().gradePct, 0);
    quadros = Quadros(Enviados(), 6);
    EXPECT_EQ(quadros.back(), Digitos(0xA4, "0000"));
    // Every answer went back as the driver's echo, and the treadmill ignored it.
    const auto respostas = Recebidos();
    const auto ecos = std::count_if(quadros.begin(), quadros.end(), [](const TQuadro &q) {
        return q.size() == 1 && (q[0] == '0' || q[0] == '1' || q[0] == '3' || q[0] == 0xB1 || q[0] == 0xB2);
    });
    EXPECT_EQ(std::size_t(ecos), respostas.size());
}

TEST_F(EsteiraTest, EventLogFromCreationToDestruction)
{
    Prepara(2);
    LigaBomba();
    esteira->Inicializa();
    esteira->AcionaTimer(true);
    esteira->AlteraVelocidade(4);
    Passa(1000);
    esteira->AcionaTimer(false);
    esteira->Reseta();
    esteira.reset();
    const auto I = EntryType::Information;
    EXPECT_EQ(Registros(), (std::vector<std::pair<EntryType, QString>>{
                               {I, QStringLiteral("Esteira criada")},
                               {I, QStringLiteral("Esteira inicializada")},
                               {I, QStringLiteral("Timer Esteira acionado")},
                               {I, QStringLiteral("Timer Esteira parado")},
                               {I, QStringLiteral("Esteira deletada")},
                           }));
}

// A tick (timer thread), a reply (window thread) and user requests (window thread) for 60 s of
// virtual time, the clock driven from its own thread: every frame reaches the treadmill whole.
TEST_F(EsteiraTest, TickReplyAndRequestsInterleaved)
{
    Prepara(5);
    ASSERT_TRUE(esteira->Inicializa());
    Driver().Start(20);
    ASSERT_TRUE(esteira->AcionaTimer(true));
    std::mt19937 sorteio(18);
    std::uniform_real_distribution<float> velocidade(0, 16), grau(0, 25);
    std::uniform_int_distribution<int> pausa(50, 400);
    while (relogio.now() < 60s) {
        if (!esteira->TimerAcionado())
            esteira->AcionaTimer(true); // a slow machine may have missed four acknowledgements
        esteira->AlteraVelocidade(velocidade(sorteio));
        esteira->AlteraInclinacao(grau(sorteio));
        Passa(pausa(sorteio));
    }
    Driver().Stop();
    Driver().ServeNow(); // what was written last reaches the treadmill too
    const auto quadros = Quadros(Enviados(), 5);
    ASSERT_GT(quadros.size(), 20u);
    for (std::size_t i = 1; i < quadros.size(); ++i)
        ASSERT_EQ(quadros[i].size(), 5u) << "frame " << i;
    EXPECT_EQ(Belt().badFrames, 0);
    EXPECT_EQ(std::size_t(Belt().frames), quadros.size() - 1);
}

// Over a pseudo-terminal, as the workstation meets a machine port: model 0 commanded to 6 km/h
// and 4 %; the traffic log shows the speed code rising by one per frame to 90 with grade byte 8.
TEST_F(EsteiraTest, Model0OverAPseudoTerminal)
{
    Prepara(0, {}, true);
    LigaBomba();
    ASSERT_TRUE(esteira->Inicializa());
    ASSERT_TRUE(esteira->AcionaTimer(true));
    esteira->AlteraVelocidade(6);
    esteira->AlteraInclinacao(4);
    Passa(165 * 100);
    const auto quadros = Quadros(Enviados(), 0);
    ASSERT_GE(quadros.size(), 95u);
    for (std::size_t i = 0; i < quadros.size(); ++i)
        ASSERT_EQ(quadros[i], (TQuadro{0xA0, std::uint8_t(std::min<std::size_t>(i + 1, 90)), 8})) << "frame " << i;
    EXPECT_NE(simulador_->Log().Hex().find("> A0 5A 08"), std::string::npos);
    EXPECT_NEAR(Belt().speedKmh, 6.0, 1e-9);
    EXPECT_DOUBLE_EQ(Belt().gradePct, 4.0);
    EXPECT_EQ(Belt().gaps, 0);
}

// From a queued model (no command timer) to a periodic one: one command timer, and switching it
// off and on works.
TEST_F(EsteiraTest, SwitchingFromAQueuedModelLeavesOneCommandTimer)
{
    Prepara(0);
    LigaBomba();
    esteira->SelecionaModelo(8);
    ASSERT_TRUE(esteira->Inicializa());
    ASSERT_TRUE(esteira->AcionaTimer(true));
    esteira->SelecionaModelo(0);
    EXPECT_FALSE(esteira->AcionaTimer(false));
    ASSERT_TRUE(esteira->AcionaTimer(true));
    esteira->AlteraVelocidade(3);
    Passa(1600);
    EXPECT_EQ(Quadros(Enviados(), 0).size(), 9u); // one frame per 165 ms
    EXPECT_EQ(Belt().speedCode, 9);
    // Another periodic model keeps the link open and the commanding on.
    esteira->SelecionaModelo(1);
    EXPECT_TRUE(esteira->PortaAberta());
    EXPECT_TRUE(esteira->TimerAcionado());
    Passa(1600);
    EXPECT_EQ(Quadros(Enviados(), 1).size(), 18u);
}

// A Trackmaster request made inside another message wait: its queries are refused at once, and
// each loop ends at the first refusal instead of spinning.
TEST_F(EsteiraTest, Model6RequestInsideAnotherWaitDoesNotSpin)
{
    Prepara(6);
    LigaBomba();
    ASSERT_TRUE(esteira->Inicializa());
    ASSERT_TRUE(esteira->AcionaTimer(true));
    bool feito = false;
    (void)platform::timer::waitWithMessages(
        [&] {
            if (!feito) {
                feito = true;
                esteira->AlteraVelocidade(5);
            }
            return true;
        },
        1000, relogio);
    Passa(10);
    // One query each, then the speed; what follows is the echo of the answers.
    const auto quadros = Quadros(Enviados(), 6);
    ASSERT_GE(quadros.size(), 3u);
    EXPECT_EQ(quadros[0], TQuadro{0xC0});
    EXPECT_EQ(quadros[1], TQuadro{0xA1});
    EXPECT_EQ(quadros[2], Digitos(0xA3, "0050"));
    for (std::size_t i = 3; i < quadros.size(); ++i)
        EXPECT_EQ(quadros[i].size(), 1u);
    EXPECT_LE(quadros.size(), 5u);
}

// Switched off while the belt is being started (the request handled during the start's wait):
// the belt that answered the start is stopped again and gets no speed.
TEST_F(EsteiraTest, Model6SwitchedOffDuringTheStartStopsTheBelt)
{
    sim::TreadmillModel::Options opcoes;
    opcoes.startupTime = 0ms;
    Prepara(6, opcoes);
    LigaBomba();
    ASSERT_TRUE(esteira->Inicializa());
    ASSERT_TRUE(esteira->AcionaTimer(true));
    QTimer usuario;
    QObject::connect(&usuario, &QTimer::timeout, [&] {
        if (Belt().moving) { // the treadmill took the start
            usuario.stop();
            esteira->AcionaTimer(false);
        }
    });
    usuario.start(0);
    esteira->AlteraVelocidade(5);
    Passa(10);
    EXPECT_FALSE(esteira->TimerAcionado());
    EXPECT_FALSE(Belt().moving);
    EXPECT_EQ(Belt().speedKmh, 0);
    const auto quadros = Quadros(Enviados(), 6);
    // The stop goes once when the switch-off is seen after the start's wait, and may go a
    // second time when the switch-off lands inside it (slow runs, the sanitizer's): both leave
    // the belt stopped.
    const auto paradas = std::count(quadros.begin(), quadros.end(), TQuadro{0xA2});
    EXPECT_GE(paradas, 1);
    EXPECT_LE(paradas, 2);
    EXPECT_EQ(std::count(quadros.begin(), quadros.end(), Digitos(0xA3, "0050")), 0);
}

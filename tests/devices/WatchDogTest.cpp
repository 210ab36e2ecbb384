// The acquisition watchdog: its check against a small window of real panels and scripted
// message boxes (inactivity stop, battery warning, link-quality panels), reconnection of the
// Bluetooth unit on its in-process simulator in virtual time, and the thread's posting: ten
// minutes of link losses with reconnections that let window messages run, and the watchdog
// destroyed with a check queued or running.
#include "tests/devices/EletroTeste.h"

#include "devices/IJanelaWatchDog.h"
#include "devices/TEletroBluetooth.h"
#include "devices/TWatchDog.h"
#include "platform/canvas/TCanvasPanel.h"
#include "platform/text/StringTable.h"
#include "platform/timer/VirtualClock.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tools/sim/BluetoothModel.h"
#include "tools/sim/ClockDriver.h"
#include "tools/sim/InProcessSimulator.h"
#include "tools/sim/ScopedCatalog.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using platform::canvas::clGreen;
using platform::canvas::clRed;
using platform::text::StrId;
using platform::ui::mrOk;

// The main window's side: the unit, the minute of the day, the patient dialog and the check box
// as the test sets them; two real link-quality panels; what the watchdog did to it.
class TJanelaFalsa : public IJanelaWatchDog {
public:
    TEletro *Eletro() const override { return Chamada(), unidade; }
    int MinutosDoDia() const override { return Chamada(), minuto; }
    bool FichaPacienteAberta() const override { return Chamada(), ficha; }
    bool PararAposInatividade() const override { return Chamada(), pararInativo; }
    void PararAquisicao() override { Chamada(), ++paradas; }
    void SoltaBotaoMonitor() override { Chamada(), ++botoesSoltos; }
    void CorQualidadeSinal(platform::canvas::TColor cor) override
    {
        Chamada();
        lateral.SetColor(cor);
        superior.SetColor(cor);
    }

    TEletro *unidade = nullptr;
    int minuto = 0;
    bool ficha = false;
    bool pararInativo = true;
    int paradas = 0, botoesSoltos = 0;
    mutable int chamadas = 0;
    // Runs at the start of every check (the first call of one is Eletro).
    std::function<void()> aoChamar;
    platform::canvas::TCanvasPanel lateral, superior;

private:
    void Chamada() const
    {
        ++chamadas;
        if (aoChamar)
            aoChamar();
    }
};

// The Bluetooth unit on the simulator, counting its reconnections; `antesDaReconexao` runs
// before each (with its number), as the simulated unit comes and goes.
class TUnidadeBluetooth : public TEletroBluetooth {
public:
    explicit TUnidadeBluetooth(platform::timer::Clock &relogio) : TEletroBluetooth("\\\\.\\COM5", 60, &relogio) {}
    ~TUnidadeBluetooth() override { Termina(); }
    std::function<void(int)> antesDaReconexao;
    int reconexoes = 0;

protected:
    void ComandoDaUnidade(int codigo) override
    {
        if (codigo == 130) {
            ++reconexoes;
            if (antesDaReconexao)
                antesDaReconexao(reconexoes);
        }
        TEletroBluetooth::ComandoDaUnidade(codigo);
    }
};

class WatchDog : public testedevices::EletroTest {
protected:
    void SetUp() override
    {
        EletroTest::SetUp();
        condutor.Attach(simulador);
        // Twice real time: the reconnection's hand-shake waits in virtual time, and on a loaded
        // machine the unit's replies must still be read within those waits.
        condutor.Start(2);
        unidade = std::make_unique<TUnidadeBluetooth>(relogio);
        ASSERT_EQ(unidade->Erro.load(), 0);
        janela.unidade = unidade.get();
    }
    void TearDown() override
    {
        unidade.reset();
        condutor.Stop();
        EletroTest::TearDown();
    }
    // Lets the window thread run until `condicao` holds (false after a minute of real time,
    // which only a hung watchdog takes).
    static bool Processa(const std::function<bool()> &condicao)
    {
        const auto limite = std::chrono::steady_clock::now() + 60s;
        while (!condicao()) {
            if (std::chrono::steady_clock::now() > limite)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    platform::timer::VirtualClock relogio;
    sim::InProcessSimulator simulador{"bt-watchdog", std::make_unique<sim::BluetoothModel>()};
    sim::ScopedCatalog catalogo{{"COM5", "sim:bt-watchdog"}};
    sim::ClockDriver condutor{relogio};
    TJanelaFalsa janela;
    std::unique_ptr<TUnidadeBluetooth> unidade;
};

TEST_F(WatchDog, InactivityStopsOnlyAfterTenMinutesWithoutActivity)
{
    struct Caso {
        const char *nome;
        int carimbo;
        std::vector<int> minutos; // the minute of the day at each check, in order
        bool marcado, exame, ficha;
        bool para;
    } casos[] = {
        {"10 minutes old", 600, {610, 610}, true, false, false, false},
        {"11 minutes old", 600, {611, 611, 612}, true, false, false, true},
        {"11 minutes old, box not ticked", 600, {611}, false, false, false, false},
        {"exam open keeps the stamp fresh", 600, {611, 630, 700}, true, true, false, false},
        {"patient dialog open", 600, {611, 650}, true, false, true, false},
        {"stamp before midnight, checks after it", 1435, {1439, 0, 5, 600}, true, false, false, false},
        {"new stamp after midnight, 11 minutes on", 5, {15, 16}, true, false, false, true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        testsupport::ScriptedMessageBoxes caixas;
        if (c.para)
            caixas.Expect(StrId(43864), StrId(48345), mrOk);
        TWatchDog w(janela, &relogio);
        w.Ativa();
        w.SemExame = !c.exame;
        janela.pararInativo = c.marcado;
        janela.ficha = c.ficha;
        janela.paradas = 0;
        unidade->MinutoAtividade.store(c.carimbo);
        for (int minuto : c.minutos) {
            janela.minuto = minuto;
            w.Verifica();
        }
        EXPECT_EQ(janela.paradas, c.para ? 1 : 0);
        EXPECT_EQ(w.Suspenso(), c.para);
        EXPECT_EQ(w.Parado, c.para);
        if (c.exame || c.ficha) {
            EXPECT_EQ(unidade->MinutoAtividade.load(), c.minutos.back());
        }
        // The next activation clears the stop.
        w.Ativa();
        EXPECT_FALSE(w.Parado);
    }
}

TEST_F(WatchDog, LinkQualityPanelsAndBatteryWarningOncePerActivation)
{
    TWatchDog w(janela, &relogio);
    w.Ativa();
    const struct {
        int contador;
        platform::canvas::TColor cor;
    } qualidades[] = {{1194, clRed}, {1195, clGreen}, {1205, clGreen}, {1206, clRed}, {0, clRed}};
    for (const auto &q : qualidades) {
        SCOPED_TRACE(q.contador);
        unidade->ContadorQualidade.store(q.contador);
        w.Verifica();
        EXPECT_EQ(janela.lateral.Color(), q.cor);
        EXPECT_EQ(janela.superior.Color(), q.cor);
    }

    unidade->BateriaDefeituosa.store(true);
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(43863), StrId(48345), mrOk);
        for (int i = 0; i < 3; ++i)
            w.Verifica();
    }
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(43863), StrId(48345), mrOk);
        w.Ativa();
        w.Verifica();
        w.Verifica();
    }
    // Not a Bluetooth unit type: no battery to warn about.
    unidade->TipoEletro.store(1);
    w.Ativa();
    w.Verifica();
}

TEST_F(WatchDog, ReconnectsALostLinkOrTellsTheUserAfterFourAttempts)
{
    struct Caso {
        const char *nome;
        std::function<void(sim::Simulator &)> perde;       // before the first attempt
        std::function<void(sim::Simulator &, int)> antes;  // before attempt n
        int tentativas;
        bool reconecta;
    } casos[] = {
        {"silent, back before the second attempt", [](sim::Simulator &s) { s.Silence(); },
         [](sim::Simulator &s, int n) { if (n == 2) s.Speak(); }, 2, true},
        {"unplugged, never back", [](sim::Simulator &s) { s.Unplug(); }, {}, 4, false},
        {"in reach but not answering the identification", [](sim::Simulator &s) { s.Silence(); }, {}, 4, false},
        {"answering the identification as charging", [](sim::Simulator &s) { s.Command("charging on"); }, {}, 4,
         false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh unit on a fresh simulator for each case.
        unidade.reset();
        condutor.Detach(simulador);
        sim::InProcessSimulator s("bt-watchdog-caso", std::make_unique<sim::BluetoothModel>());
        sim::ScopedCatalog cat({{"COM5", "sim:bt-watchdog-caso"}});
        condutor.Attach(s);
        auto u = std::make_unique<TUnidadeBluetooth>(relogio);
        ASSERT_EQ(u->Erro.load(), 0);
        janela.unidade = u.get();
        janela.botoesSoltos = 0;

        testsupport::ScriptedMessageBoxes caixas;
        if (!c.reconecta)
            caixas.Expect(StrId(43865), StrId(47322), mrOk);
        if (c.antes)
            u->antesDaReconexao = [&](int n) { c.antes(s, n); };
        c.perde(s);
        u->Erro.store(TEletro::ErroLigacaoPerdida); // as the parser leaves a silent link
        TWatchDog w(janela, &relogio);
        w.Ativa();
        if (c.reconecta) {
            ASSERT_TRUE(Processa([&] { return u->reconexoes == c.tentativas && u->Erro.load() == 0 && !w.Parado; }));
            EXPECT_TRUE(Processa([&] {
                bool transmitindo = false;
                s.WithModel([&](sim::DeviceModel &m) { transmitindo = static_cast<sim::BluetoothModel &>(m).Streaming(); });
                return transmitindo;
            }));
            EXPECT_FALSE(w.Suspenso());
        } else {
            ASSERT_TRUE(Processa([&] { return caixas.Pending() == 0 && janela.botoesSoltos == 1; }));
            EXPECT_TRUE(w.Suspenso());
            EXPECT_FALSE(w.Parado);
            EXPECT_EQ(u->Erro.load(), TEletro::ErroLigacaoPerdida);
        }
        // A few more periods: nothing more happens.
        const auto alvo = relogio.now() + 6s;
        ASSERT_TRUE(Processa([&] { return relogio.now() >= alvo; }));
        EXPECT_EQ(u->reconexoes, c.tentativas);
        EXPECT_EQ(janela.botoesSoltos, c.reconecta ? 0 : 1);
        u.reset();
        janela.unidade = nullptr;
        condutor.Detach(s);
    }
    condutor.Attach(simulador);
}

TEST_F(WatchDog, AUnitOutOfReachIsReconnectedByTheThreadAndStreamsAgain)
{
    // The hand-shake and start, as the main window runs them.
    unidade->Periodo.store(20);
    unidade->Identifica();
    unidade->VerificaEco();
    unidade->Calibra();
    ASSERT_EQ(unidade->Erro.load(), 0);
    unidade->Comando(10);
    TWatchDog w(janela, &relogio);
    w.Ativa();
    ASSERT_TRUE(Processa([&] { return unidade->BatimentosTotais.load() > 3; }));

    // Out of reach for 3 s: the unit stops, the silent link is declared lost, the watchdog's
    // check reconnects it at the first attempt and the beats come again.
    EXPECT_EQ(simulador.Command("outofrange 3000"), "ok");
    ASSERT_TRUE(Processa([&] { return unidade->reconexoes == 1 && unidade->Erro.load() == 0 && !w.Parado; }));
    const long long batimentos = unidade->BatimentosTotais.load();
    ASSERT_TRUE(Processa([&] { return unidade->BatimentosTotais.load() > batimentos + 3; }));
    EXPECT_EQ(unidade->reconexoes, 1);
    EXPECT_FALSE(w.Suspenso());
    EXPECT_EQ(janela.botoesSoltos, 0);
}

// A unit whose reconnection takes 3 s of virtual time (longer than the period) during which window messages run, as the
// Bluetooth hand-shake does; it moves the clock itself (the test's thread is the only one that
// does here). It records a check that starts while it is reconnecting.
class TUnidadeLenta : public TEletro {
public:
    explicit TUnidadeLenta(platform::timer::VirtualClock &relogio) : TEletro(60, &relogio), relogio(relogio) {}
    ~TUnidadeLenta() override { Termina(); }
    void Calibra() override {}
    void Identifica() override {}
    void VerificaEco() override {}

    std::function<void(int)> antesDaReconexao;
    int reconexoes = 0;
    int falhasRestantes = 0; // the next attempts that leave the link lost
    bool reconectando = false;

protected:
    void ProcessaDados() override {}
    void ComandoDaUnidade(int codigo) override
    {
        if (codigo != 130)
            return;
        ++reconexoes;
        reconectando = true;
        if (antesDaReconexao)
            antesDaReconexao(reconexoes);
        for (int i = 0; i < 300; ++i) {
            relogio.advance(10ms);
            QCoreApplication::processEvents();
        }
        reconectando = false;
        if (falhasRestantes > 0) {
            --falhasRestantes;
            Erro.store(TEletro::ErroLigacaoPerdida);
        }
    }

private:
    platform::timer::VirtualClock &relogio;
};

class WatchDogThread : public testedevices::EletroTest {
protected:
    platform::timer::VirtualClock relogio;
    TJanelaFalsa janela;
};

TEST_F(WatchDogThread, TenMinutesOfLinkLossesEvery30SecondsNeverNestChecks)
{
    TUnidadeLenta u(relogio);
    janela.unidade = &u;
    janela.pararInativo = false;
    // A check starts with Eletro(): any that starts while a reconnection runs is nested.
    int checksAninhados = 0;
    janela.aoChamar = [&] {
        if (u.reconectando)
            ++checksAninhados;
    };
    TWatchDog w(janela, &relogio);
    w.Ativa();

    // Twenty losses, the first at 30 s and each at least 30 s after the one before, so ten
    // minutes at the least; each is let in only once the one before has been mended. The count,
    // not the virtual time, ends the run: on a loaded machine the watchdog's thread can be held
    // back while this thread moves the clock on, and the checks then come later in virtual time.
    constexpr int Perdas = 20;
    int perdas = 0, falhas = 0;
    auto proximaPerda = std::chrono::nanoseconds(30s);
    const auto limite = std::chrono::steady_clock::now() + 120s;
    while (perdas < Perdas || u.Erro.load() != 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), limite) << perdas << " losses made";
        QCoreApplication::processEvents();
        if (w.VerificacaoPendente())
            continue; // delivered by the next pass
        if (relogio.now() >= proximaPerda && perdas < Perdas && u.Erro.load() == 0) {
            if (++perdas % 3 == 0) {
                u.falhasRestantes = 1; // reconnected at the second attempt
                ++falhas;
            }
            u.Erro.store(TEletro::ErroLigacaoPerdida);
            proximaPerda += 30s;
        }
        relogio.advance(10ms);
    }
    EXPECT_EQ(checksAninhados, 0);
    EXPECT_GE(relogio.now(), std::chrono::nanoseconds(10min));
    EXPECT_EQ(u.reconexoes, perdas + falhas);
    EXPECT_FALSE(w.Suspenso());
    EXPECT_FALSE(w.Parado);
}

TEST_F(WatchDogThread, DestroyedWithACheckQueuedOrRunningCallsNothingAfterwards)
{
    TUnidadeLenta u(relogio);
    janela.unidade = &u;

    // Queued: posted by the thread, not yet delivered.
    auto w = std::make_unique<TWatchDog>(janela, &relogio);
    w->Ativa();
    const auto limite = std::chrono::steady_clock::now() + 60s;
    while (!w->VerificacaoPendente()) {
        ASSERT_LT(std::chrono::steady_clock::now(), limite);
        relogio.advance(10ms);
        std::this_thread::yield();
    }
    w.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(janela.chamadas, 0);

    // Running: a handler run inside the reconnection's waits destroys the watchdog; the check
    // makes no further attempt, shows no box and leaves the button alone.
    u.falhasRestantes = 10;
    u.Erro.store(TEletro::ErroLigacaoPerdida);
    w = std::make_unique<TWatchDog>(janela, &relogio);
    u.antesDaReconexao = [&](int n) {
        if (n == 2)
            w.reset();
    };
    w->Ativa();
    while (u.reconexoes < 2) {
        ASSERT_LT(std::chrono::steady_clock::now(), limite);
        QCoreApplication::processEvents();
        if (!w || !w->VerificacaoPendente())
            relogio.advance(10ms);
    }
    const int chamadas = janela.chamadas;
    for (int i = 0; i < 100; ++i) {
        relogio.advance(100ms);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(w);
    EXPECT_EQ(u.reconexoes, 2);
    EXPECT_EQ(janela.chamadas, chamadas);
    EXPECT_EQ(janela.botoesSoltos, 0);
}

} // namespace

// The main window's ergometer against the simulated devices on catalogue ports, in virtual time:
// the object made for each ergometer type, model and control mode with the limits copied into
// the settings; the treadmill start-up and its message; the settings apply with its recreate
// rule, the blood-pressure monitor and the ventilometry message; the treadmill restart; the
// cadence; the minutes of the day; and, on the embedded database, the stage values sent to the
// treadmill and the protocol and stage cursors put back after the settings dialog.
//
// Ports: COM3 and COM8 a Palvera 300 (model 10), COM7 a family-A treadmill (model 2), COM5 a
// cycle ergometer, COM6 the blood-pressure monitor, COM4 a device that does not exist.

#include "components/TKinvex.h"
#include "components/TnaxGraph.h"
#include "devices/ModelosEsteira.h"
#include "devices/TCicloergometro.h"
#include "devices/TCommCiclo.h"
#include "devices/TEsteira.h"
#include "devices/TTango.h"
#include "devices/TWatchDog.h"
#include "devices/TpFrmControles.h"
#include "devices/TpFrmP300.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "monitor/DialogosDoExame.h"
#include "monitor/ProgramaKinvex.h"
#include "monitor/TpFrmSplashKinvex.h"
#include "patients/TpFrmAguardeWorklist.h"
#include "patients/TpFrmExamesWorklist.h"
#include "platform/ini/TIniFile.h"
#include "records/TErgometria.h"
#include "records/TPaciente.h"
#include "records/TRitmoOnLine.h"
#include "records/TpFrmConfigurarBaseDeDados.h"
#include "reports/TpFrmCentralDeImpressao.h"
#include "reports/TpFrmImpressao.h"
#include "reports/TpFrmLaudo.h"
#include "reports/TpFrmRelatorio.h"
#include "review/TCalculoVO2.h"
#include "review/TpFrmAjusteFiduciais.h"
#include "review/TpFrmImpressaoRitmo.h"
#include "settings/TpFrmAjusteDaRampa.h"
#include "settings/TpFrmDialogoConfigCanal.h"
#include "settings/TpFrmModuleServerConfig.h"
#include "settings/TpFrmProtocoloRampa.h"
#include "settings/TpFrmRecuperacao.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TField.h"
#include "platform/db/Value.h"
#include "platform/text/StringTable.h"
#include "platform/timer/MessageWait.h"
#include "platform/timer/VirtualClock.h"
#include "platform/ui/ModalResult.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/devices/EletroTeste.h"
#include "tests/monitor/JanelaFixture.h"
#include "tests/records/DataModuleFixture.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tools/sim/ClockDriver.h"
#include "tools/sim/CycleModel.h"
#include "tools/sim/InProcessSimulator.h"
#include "tools/sim/PalveraModel.h"
#include "tools/sim/PressureModel.h"
#include "tools/sim/ScopedCatalog.h"
#include "tools/sim/TreadmillModel.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using platform::text::LoadStr;
using platform::text::StrId;
using platform::ui::mrCancel;
using platform::ui::mrOk;
using testsupport::ScriptedMessageBoxes;

// A window that counts the ergometer's resumptions.
class JanelaDeTeste : public TpJanelaMonitorECG {
public:
    using TpJanelaMonitorECG::TpJanelaMonitorECG;
    // The base method is not called, so a restart in these tests records the decision to resume
    // without any of its effects.
    void RetomaErgometro() override { ++retomadas; }
    int retomadas = 0;
};

// The simulated devices on their catalogue ports and the clock that runs them on a thread of its
// own, with the settings dialog, the control panel, the maintenance dialog and the window.
class Dispositivos {
public:
    Dispositivos()
    {
        // The counter gives each instance its own endpoint names: the first makes "palvera1" and
        // "ciclo1", the second "palvera2" and "ciclo2". A device built for a later test in the
        // same process therefore never shares a name with an earlier one.
        static int serie = 0;
        const QString n = QString::number(++serie);
        // Builds a simulator under the numbered name and attaches it to the clock driver by
        // reference. Ownership goes to the caller, so the driver has to be stopped before the
        // returned object is destroyed.
        auto cria = [&](const char *nome, std::unique_ptr<sim::DeviceModel> modelo) {
            auto s = std::make_unique<sim::InProcessSimulator>(QString::fromLatin1(nome) + n, std::move(modelo));
            motor.Attach(*s);
            return s;
        };
        palvera = cria("palvera", std::make_unique<sim::PalveraModel>(sim::PalveraModel::Options{}));
        palvera2 = cria("palveraB", std::make_unique<sim::PalveraModel>(sim::PalveraModel::Options{}));
        familiaA = cria("kt", std::make_unique<sim::TreadmillModel>(sim::TreadmillModel::Options{2}));
        ciclo = cria("ciclo", std::make_unique<sim::CycleModel>());
        pressao = cria("tango", std::make_unique<sim::PressureModel>());
        // Each "sim:" entry must repeat the name given to cria above, number included, or the port
        // leads nowhere. The list type is spelled out because emplace cannot deduce it from nested
        // braces.
        catalogo.emplace(std::initializer_list<platform::serial::PortEntry>{
            {"COM3", "sim:palvera" + n},
            {"COM4", "/dev/kinvex-ausente"},
            {"COM5", "sim:ciclo" + n},
            {"COM6", "sim:tango" + n},
            {"COM7", "sim:kt" + n},
            {"COM8", "sim:palveraB" + n},
        });
        motor.Start(2); // slow enough that a reply is never late for a busy window thread
    }
    ~Dispositivos()
    {
        // The clock thread stops first. Members are destroyed in reverse order, so the simulators
        // go before motor does, and a running thread could otherwise still be stepping them.
        motor.Stop();
        catalogo.reset();
    }
    // Takes a copy of the belt state inside WithModel, so the caller can compare it later while
    // the simulator runs on. The cast is unchecked: pass palvera or palvera2, since the other
    // simulators hold a different model class.
    sim::PalveraModel::Belt Esteira(sim::Simulator &s)
    {
        sim::PalveraModel::Belt b;
        s.WithModel([&b](sim::DeviceModel &m) { b = static_cast<sim::PalveraModel &>(m).State(); });
        return b;
    }
    // Lets `ms` of virtual time pass while the window thread handles its messages.
    void Passa(int ms)
    {
        // The deadline is on the clock that drives the simulators, so Passa(3000) gives a belt
        // three simulated seconds to follow a command, however long that takes in real time.
        const auto fim = relogio.now() + std::chrono::milliseconds(ms);
        (void)platform::timer::waitWithMessages([&] { return relogio.now() >= fim; }, 60000, relogio);
    }

    // Declared before motor because motor is initialised with a reference to it; the reverse order
    // of destruction then also keeps the clock alive until motor is gone.
    platform::timer::VirtualClock relogio;
    sim::ClockDriver motor{relogio};
    std::unique_ptr<sim::InProcessSimulator> palvera, palvera2, familiaA, ciclo, pressao;
    std::optional<sim::ScopedCatalog> catalogo;
};

// Fixture for the tests that need no database. The helpers only write the settings store; a test
// then calls CriaErgometro, ReiniciarEsteira or AplicaConfiguracoes to make the window act on
// them.
class Ergometro : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The devices come before the window because Monta takes their clock, and their ports must
        // be in the catalogue before an ergometer is opened.
        dispositivos = std::make_unique<Dispositivos>();
        config = &janela.Cria(pFrmDialogoConfigGerais);
        controles = &janela.Cria(pFrmControles);
        p300 = &janela.Cria(pFrmP300);
        janela.Monta(dispositivos->relogio);
        // Switched on for every test here, so that the lubrication check for another model shows
        // the model deciding and not the setting.
        Cfg().LubrificacaoAutomatica = true;
    }
    void TearDown() override
    {
        janela.Fecha(); // the window's drivers first, while the clock still runs
        dispositivos.reset();
        // The hook is static and would outlive the test that set it, leaving later tests with a
        // fixed time of day.
        TpJanelaMonitorECG::HoraLocal() = nullptr;
    }

    TpFrmDialogoConfigGerais &Cfg() { return *config; }
    JanelaDeTeste &J() { return *janela; }
    // Stores the treadmill settings without making a driver; nothing opens the port until
    // CriaErgometro runs. Passing automatico as false describes a treadmill worked by hand, for
    // which no driver object is made.
    void Esteira(int modelo, int porta, bool automatico = true)
    {
        Cfg().TipoErgometro = 0;
        Cfg().ModeloEsteira = modelo;
        Cfg().PortaSerialEsteira = porta;
        Cfg().ControleAutomaticoEsteira = automatico;
    }
    // The port is fixed at 5 because that is where the cycle simulator is catalogued.
    void Ciclo(int modelo, bool automatico = true)
    {
        Cfg().TipoErgometro = 1;
        Cfg().ModeloCiclo = modelo;
        Cfg().PortaSerialCiclo = 5;
        Cfg().ControleAutomaticoCiclo = automatico;
    }
    // Runs AplicaConfiguracoes; `noDialogo` runs while the dialog shows, then it closes with
    // `resultado` (as OK or Cancel leave it: the store as `noDialogo` set it).
    void Aplica(const std::function<void()> &noDialogo, int resultado = mrOk)
    {
        bool rodou = false;
        // Queued before the call below, which blocks while the dialog is open; the dialog's own
        // event loop then runs the lambda. Capturing locals by reference works because Aplica has
        // not returned by then.
        QTimer::singleShot(0, config, [&] {
            if (noDialogo)
                noDialogo();
            rodou = true;
            // Set last, since it ends the dialog and AplicaConfiguracoes then goes on to use what
            // noDialogo stored.
            Cfg().SetModalResult(resultado);
        });
        J().AplicaConfiguracoes();
        // Shows that the dialog really ran. Without it, a call that returned early would leave the
        // checks for "nothing changed" passing for the wrong reason.
        EXPECT_TRUE(rodou);
        EXPECT_FALSE(Cfg().isVisible());
    }

    std::unique_ptr<Dispositivos> dispositivos;
    testemonitor::Janela<JanelaDeTeste> janela;
    TpFrmDialogoConfigGerais *config = nullptr;
    TpFrmControles *controles = nullptr;
    TpFrmP300 *p300 = nullptr;
};

// ---- Making the ergometer ----

TEST_F(Ergometro, EachTypeModelAndControlModeMakesItsObjectAndCopiesItsLimits)
{
    // The object expected for a case. Nenhum stands for control by hand, where neither pointer may
    // be set.
    enum Classe { Nenhum, Esteira10, EsteiraA, CG04, CG08 };
    struct Caso {
        const char *nome;
        int tipo, modelo;
        bool automatico;
        Classe classe;
    } casos[] = {
        {"treadmill model 10", 0, 10, true, Esteira10},
        {"treadmill family A", 0, 2, true, EsteiraA},
        {"treadmill by hand", 0, 10, false, Nenhum},
        {"cycle model 0", 1, 0, true, CG04},
        {"cycle model 1", 1, 1, true, CG08},
        {"cycle model 2", 1, 2, true, CG04},
        {"cycle by hand", 1, 1, false, Nenhum},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Model 10 is sent to COM3 and the family-A model to COM7, so the driver made finds the
        // simulator of its own kind.
        if (c.tipo == 0)
            Esteira(c.modelo, c.modelo == 10 ? 3 : 7, c.automatico);
        else
            Ciclo(c.modelo, c.automatico);
        // No limit is ever -1, so the marks show which group CriaErgometro wrote: a treadmill must
        // leave the cycle's values at -1, a cycle the treadmill's, and control by hand both.
        Cfg().VelocidadeMaximaEsteira = Cfg().VelocidadeMinimaEsteira = Cfg().InclinacaoMaximaEsteira = -1;
        Cfg().PotenciaMaximaCiclo = Cfg().TorqueMaximoCiclo = Cfg().PassoPotenciaCiclo = Cfg().PassoTorqueCiclo = -1;
        // Both stop modes start at 1, and the checks below on their sum expect 0, which shows that
        // making an ergometer cleared the two of them.
        J().LimitacaoVelocidade = J().VelocidadeRepouso = 1;
        J().CriaErgometro();

        EXPECT_EQ(J().SituacaoErgometro, QStringLiteral("Parada"));
        // The window is shared by the cases, so these two lines also check that the previous
        // ergometer went away: at "cycle model 0" the treadmill of the earlier cases must be gone.
        EXPECT_EQ(J().Esteira != nullptr, c.classe == Esteira10 || c.classe == EsteiraA);
        EXPECT_EQ(J().Cicloergometro != nullptr, c.classe == CG04 || c.classe == CG08);
        // The restart button follows the ergometer type alone. A treadmill worked by hand still
        // shows it, but disabled, as the next check says.
        EXPECT_EQ(controles->pButtonReiniciarEsteira->isHidden(), c.tipo != 0);
        if (c.tipo == 0) {
            EXPECT_EQ(controles->pButtonReiniciarEsteira->isEnabled(), c.automatico);
        }
        EXPECT_EQ(J().pMenuItemConfigP300->isVisible(), c.classe == Esteira10);
        if (J().Esteira != nullptr) {
            // The model number is used directly as the row index, so the order of the rows in the
            // table matters: model 10 reads row 10.
            const auto &linha = esteira::Modelos[std::size_t(c.modelo)];
            EXPECT_EQ(J().Esteira->Modelo(), c.modelo);
            EXPECT_FLOAT_EQ(Cfg().VelocidadeMaximaEsteira, linha.VelocidadeMaxima);
            EXPECT_FLOAT_EQ(Cfg().VelocidadeMinimaEsteira, linha.VelocidadeMinima);
            EXPECT_FLOAT_EQ(Cfg().InclinacaoMaximaEsteira, linha.InclinacaoMaxima);
            EXPECT_EQ(J().EsteiraConectada, 1);
            EXPECT_EQ(J().LimitacaoVelocidade + J().VelocidadeRepouso, 0);
        } else {
            EXPECT_FLOAT_EQ(Cfg().VelocidadeMaximaEsteira, -1);
        }
        if (TCicloergometro *ciclo = J().Cicloergometro) {
            // Only model 1 gives the larger limits, 800 and 8; models 0 and 2 both give 400 and 4.
            // The steps are the same for the two classes.
            const bool cg08 = c.classe == CG08;
            EXPECT_EQ(dynamic_cast<TCicloergometroCG08 *>(ciclo) != nullptr, cg08);
            EXPECT_FLOAT_EQ(Cfg().PotenciaMaximaCiclo, cg08 ? 800 : 400);
            EXPECT_FLOAT_EQ(Cfg().TorqueMaximoCiclo, cg08 ? 8 : 4);
            EXPECT_FLOAT_EQ(Cfg().PassoPotenciaCiclo, 1);
            EXPECT_FLOAT_EQ(Cfg().PassoTorqueCiclo, 0.01f);
            EXPECT_TRUE(ciclo->Aberto);
            EXPECT_EQ(J().LimitacaoVelocidade + J().VelocidadeRepouso, 0);
        } else {
            EXPECT_FLOAT_EQ(Cfg().PotenciaMaximaCiclo, -1);
        }
    }
}

// Model 10 hooks the maintenance dialog; another model takes the hooks away again.
TEST_F(Ergometro, Model10HooksTheMaintenanceDialogAndAnotherModelUnhooksIt)
{
    Esteira(10, 3);
    J().CriaErgometro();
    ASSERT_NE(J().Esteira, nullptr);
    // The dialog holds a pointer to the driver itself. When the driver is replaced the pointer has
    // to be changed or cleared with it, or the dialog would be left with a deleted object.
    EXPECT_EQ(p300->Esteira(), J().Esteira);
    EXPECT_TRUE(J().Esteira->LubrificacaoAutomatica());
    EXPECT_TRUE(J().pMenuItemConfigP300->isVisible());

    Esteira(2, 7);
    J().CriaErgometro();
    ASSERT_NE(J().Esteira, nullptr);
    EXPECT_EQ(p300->Esteira(), nullptr);
    EXPECT_FALSE(J().Esteira->LubrificacaoAutomatica());
    EXPECT_FALSE(J().pMenuItemConfigP300->isVisible());
}

TEST_F(Ergometro, APortThatDoesNotOpenSaysSoAndLeavesTheTreadmillUnconnected)
{
    Esteira(10, 4);
    {
        ScriptedMessageBoxes caixas;
        // The number in the text is the configured port, here 4, whose catalogue entry names a
        // device that is not there.
        caixas.Expect(QString::fromUtf8("A porta serial de comunicação com a esteira ( COM:4 ) não pode ser aberta.\n"
                                        "Certifique-se de que ela se encontra instalada corretamente\n"
                                        "e que não esteja sendo usada por um outro dispositivo."),
                      StrId(47322), mrOk);
        J().CriaErgometro();
    }
    ASSERT_NE(J().Esteira, nullptr); // kept: its own checks handle later commands
    // A non-null Esteira does not mean a working link; this flag is what tells the two apart.
    EXPECT_EQ(J().EsteiraConectada, 0);
}

TEST_F(Ergometro, WithoutATreadmillStartingItOnlyClearsTheStopModes)
{
    // All four values are set beforehand to the opposite of what a fresh start would suggest. The
    // two stop modes fall to 0, while the connection flag and the menu item stay as they were,
    // since there is no treadmill to judge them by.
    J().LimitacaoVelocidade = J().VelocidadeRepouso = 1;
    J().EsteiraConectada = 1;
    J().pMenuItemConfigP300->setVisible(true);
    J().IniciaEsteira();
    EXPECT_EQ(J().LimitacaoVelocidade, 0);
    EXPECT_EQ(J().VelocidadeRepouso, 0);
    EXPECT_EQ(J().EsteiraConectada, 1);
    EXPECT_TRUE(J().pMenuItemConfigP300->isVisible());
}

// ---- Restart ----

TEST_F(Ergometro, RestartMakesANewDriverThatResetsTheTreadmillAndResumesInTheRightPhases)
{
    J().ReiniciarEsteira(); // no treadmill: nothing
    EXPECT_EQ(J().Esteira, nullptr);
    EXPECT_EQ(J().retomadas, 0);

    Esteira(10, 3);
    J().CriaErgometro();
    // The expected rule: resume in state 10 during phases 20 and 30, and in phase 40 only while
    // the stop-recovery button is enabled. {10, 10, true} shows that the button alone is not
    // enough, and {20, 30} that the phase alone is not.
    struct Caso {
        int estado, fase;
        bool pararRecuperacao;
        int retomadas;
    } casos[] = {
        {10, 20, false, 1}, {10, 30, false, 1}, {10, 40, true, 1}, {10, 40, false, 0},
        {10, 10, true, 0},  {10, 5, false, 0},  {20, 30, false, 0}, {0, 0, false, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(::testing::Message() << "state " << c.estado << " phase " << c.fase);
        // A QPointer turns null when its object is deleted. Comparing raw addresses would prove
        // less, because the new driver may be allocated where the old one was.
        QPointer<TEsteira> antiga = J().Esteira;
        // Read afresh in each round, because the first CriaErgometro and the earlier rounds have
        // already counted resets; the check below wants exactly one more.
        const int resets = dispositivos->Esteira(*dispositivos->palvera).resets;
        J().EstadoExame = c.estado;
        J().Fase = c.fase;
        J().pBotaoPararRecuperacao->setEnabled(c.pararRecuperacao);
        J().retomadas = 0;
        // Wiped so that the 18 expected below can come only from this restart copying the limits
        // again.
        Cfg().VelocidadeMaximaEsteira = -1;
        J().ReiniciarEsteira();
        EXPECT_TRUE(antiga.isNull());
        ASSERT_NE(J().Esteira, nullptr);
        EXPECT_EQ(J().Esteira->Modelo(), 10);
        EXPECT_EQ(J().EsteiraConectada, 1);
        EXPECT_FLOAT_EQ(Cfg().VelocidadeMaximaEsteira, 18);
        // The maintenance dialog must follow the new driver, since the one it knew has just been
        // deleted.
        EXPECT_EQ(p300->Esteira(), J().Esteira);
        EXPECT_EQ(dispositivos->Esteira(*dispositivos->palvera).resets, resets + 1);
        EXPECT_EQ(J().retomadas, c.retomadas);
    }
}

// ---- Cadence ----

TEST_F(Ergometro, TheCadenceOfTheCurrentCycleIsShownAndOneOfAReplacedCycleIsDropped)
{
    Ciclo(0);
    J().CriaErgometro();
    ASSERT_NE(J().Cicloergometro, nullptr);
    ASSERT_EQ(J().Cicloergometro->AjustaCarga(100, 0), 1); // starts the reader
    ASSERT_EQ(dispositivos->ciclo->Command("cadence 75"), "75 rpm");
    // Handles window messages until the condition holds, for at most 30 seconds of real time, and
    // returns the last result. The reading travels from the reader's thread as a queued message,
    // so it reaches the label only while events are processed.
    auto ate = [&](const std::function<bool()> &feito) {
        const auto limite = std::chrono::steady_clock::now() + 30s;
        while (!feito() && std::chrono::steady_clock::now() < limite)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return feito();
    };
    ASSERT_TRUE(ate([&] { return J().pLabelRpm->text() == QStringLiteral("75 rpm"); }));
    EXPECT_EQ(J().pTrackBarCadencia->value(), 75);
    EXPECT_EQ(J().pEditInclinacao->text(), QStringLiteral("75"));
    EXPECT_EQ(J().pPanelCadenciaManual->text(), QStringLiteral("75 rpm"));

    // A cadence read by the old reader and still queued when the ergometer is replaced.
    ASSERT_EQ(dispositivos->ciclo->Command("cadence 90"), "90 rpm");
    // This reference belongs to the present cycle ergometer and must not be used after
    // CriaErgometro replaces it below.
    const TCommCiclo &leitor = J().Cicloergometro->Leitor();
    const auto limite = std::chrono::steady_clock::now() + 30s;
    // Sleeps instead of processing events, on purpose. The reader has to take in 90 while its
    // message stays undelivered; handling messages here would show 90 on the label and leave
    // nothing to drop.
    while (leitor.UltimaCadencia() != 90 && std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(leitor.UltimaCadencia(), 90);
    J().CriaErgometro();
    // Gives the queued message every chance to be handled. The simulator still reports 90, so a
    // reading that got through would change the label from 75.
    dispositivos->Passa(3000);
    EXPECT_EQ(J().pLabelRpm->text(), QStringLiteral("75 rpm"));
    EXPECT_EQ(J().pTrackBarCadencia->value(), 75);
    // A stray call with another object changes nothing either.
    TCicloergometroCG04 outro;
    // The first argument names the sender. The window compares it with its current ergometer, so
    // 50 from an object it does not own is ignored.
    J().MostraCadencia(&outro, 50);
    EXPECT_EQ(J().pEditInclinacao->text(), QStringLiteral("75"));
}

// ---- Small operations ----

TEST_F(Ergometro, MinutesOfTheDayAtTheEndOfTheDayAndAtMidnight)
{
    // Minutes are hours times 60 plus minutes, with the seconds dropped: 23:59:59 gives 23 * 60 +
    // 59 = 1439, and 12:30:59 gives 750, not 751.
    struct Caso {
        QTime hora;
        int minutos;
    } casos[] = {{QTime(23, 59, 59), 1439}, {QTime(0, 0, 0), 0}, {QTime(12, 30, 59), 750}};
    for (const Caso &c : casos) {
        // The time is captured by value because the hook is static and stays in place after the
        // loop variable is gone.
        TpJanelaMonitorECG::HoraLocal() = [h = c.hora] { return h; };
        EXPECT_EQ(TpJanelaMonitorECG::MinutosDoDia(), c.minutos) << c.hora.toString().toStdString();
    }
}

TEST_F(Ergometro, PausedChronometerAndTheLanguageSwitchKeepTheirValues)
{
    J().SetCronometroPausado(true);
    EXPECT_TRUE(J().GetCronometroPausado());
    J().SetCronometroPausado(false);
    EXPECT_FALSE(J().GetCronometroPausado());

    // The pair of calls carries state across a language switch: AntesDeTraduzir has to run while
    // the flag still holds its value, and DepoisDeTraduzir puts it back. The combo boxes must then
    // agree with the stored 1 and 2 again.
    Cfg().ConfiguracaoModificada = true;
    Cfg().TipoRegistroLongo = 1;
    Cfg().VersaoEletro = 2;
    J().AntesDeTraduzir();
    Cfg().ConfiguracaoModificada = false; // as a language pack's reload leaves it
    J().DepoisDeTraduzir();
    EXPECT_TRUE(Cfg().ConfiguracaoModificada);
    EXPECT_EQ(Cfg().pComboBoxTipoRegistroLongo->currentIndex(), 1);
    EXPECT_EQ(Cfg().pComboBoxVersaoDoEletro->currentIndex(), 2);
    EXPECT_EQ(J().pLabelSimulador->text(), LoadStr(15620));
}

TEST_F(Ergometro, ForbiddingTheProtocolChoiceLocksItsThreePlaces)
{
    // The menu item and the button are disabled, but the settings page is hidden altogether. Its
    // index is looked up from the page itself, so reordering the tabs does not disturb the check.
    J().HabilitaEscolhaProtocolo(false);
    EXPECT_EQ(J().ProtocoloAlteravel, 0);
    EXPECT_FALSE(J().pMenuItemProtocolo->isEnabled());
    EXPECT_FALSE(controles->pBotaoEscolheProtocolo->isEnabled());
    EXPECT_FALSE(Cfg().pPageControlConfig->isTabVisible(Cfg().pPageControlConfig->indexOf(Cfg().pTabSheetProtocolos)));
    J().HabilitaEscolhaProtocolo(true);
    EXPECT_EQ(J().ProtocoloAlteravel, 1);
    EXPECT_TRUE(J().pMenuItemProtocolo->isEnabled());
    EXPECT_TRUE(controles->pBotaoEscolheProtocolo->isEnabled());
    EXPECT_TRUE(Cfg().pPageControlConfig->isTabVisible(Cfg().pPageControlConfig->indexOf(Cfg().pTabSheetProtocolos)));
}

// ---- Settings apply ----

TEST_F(Ergometro, TheErgometerIsRecreatedOnlyWhenItsTypePortOrControlChanged)
{
    // Each case pairs an edit made in the dialog with the state of the modified flag and with
    // whether the old driver must be gone afterwards. The last case changes both type and port,
    // yet nothing follows because the flag is false.
    struct Caso {
        const char *nome;
        std::function<void(TpFrmDialogoConfigGerais &)> muda;
        bool modificada;
        bool recriada;
    } casos[] = {
        {"type changed", [](auto &c) { c.TipoErgometro = 1, c.ModeloCiclo = 0, c.ControleAutomaticoCiclo = true; }, true, true},
        {"treadmill port changed", [](auto &c) { c.PortaSerialEsteira = 8; }, true, true},
        {"automatic control changed", [](auto &c) { c.ControleAutomaticoEsteira = false; }, true, true},
        {"only the cycle port changed", [](auto &c) { c.PortaSerialCiclo = 6; }, true, false},
        {"treadmill model alone", [](auto &c) { c.ModeloEsteira = 2; }, true, false},
        {"OK without modification", [](auto &c) { c.TipoErgometro = 1, c.PortaSerialEsteira = 8; }, false, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Every round goes back to model 10 on COM3, since the case before it may have left
        // another type, port or model in the store.
        Esteira(10, 3);
        Cfg().PortaSerialCiclo = 5;
        Cfg().UsarMedidorPressao = false;
        J().CriaErgometro();
        QPointer<TEsteira> antes = J().Esteira;
        ASSERT_FALSE(antes.isNull());
        // Marked after CriaErgometro has written the real limits, so a changed value can come only
        // from a recreation during the apply.
        Cfg().VelocidadeMaximaEsteira = -1;
        Cfg().PotenciaMaximaCiclo = -1;
        Aplica([&] {
            c.muda(Cfg());
            Cfg().ConfiguracaoModificada = c.modificada;
        });
        EXPECT_EQ(antes.isNull(), c.recriada);
        // Recreated does not always mean that a new object exists. With automatic control switched
        // off the old treadmill is deleted and nothing takes its place, so both limits stay at -1
        // although recriada is true.
        EXPECT_EQ(Cfg().VelocidadeMaximaEsteira != -1 || Cfg().PotenciaMaximaCiclo != -1,
                  c.recriada && (J().Esteira != nullptr || J().Cicloergometro != nullptr));
        // The unmodified case also stores type 1, but must still end without a cycle ergometer.
        EXPECT_EQ(J().Cicloergometro != nullptr, std::string(c.nome) == "type changed");
        Cfg().ConfiguracaoModificada = false;
    }
}

TEST_F(Ergometro, OkWithoutModificationRefreshesOnlyTheViewsAndCancelNothing)
{
    Esteira(10, 3);
    J().CriaErgometro();
    const QPointer<TEsteira> esteira = J().Esteira;
    J().pToolbarButtonVentilometria->setEnabled(false);
    // The dialog's box is later set to the opposite of this, so an unchanged value at the end
    // proves that the filters were not applied.
    const bool filtro = J().pCheckBoxFilMusc->isChecked();
    // Cancel: nothing applied.
    Aplica(
        [&] {
            // These values stay in the store after Cancel; the checks below show that the window
            // did not act on them.
            Cfg().UtilizarVentilometria = Cfg().VentilometroIniciado = true;
            Cfg().pRadioGroupSegundoGrafico->SetItemIndex(1);
        },
        mrCancel);
    EXPECT_FALSE(J().pToolbarButtonVentilometria->isEnabled());
    EXPECT_TRUE(J().pNaxGraphVEFC->isHidden());
    // OK, unmodified: the ventilometry view and the second graph, not the ergometer, the monitor
    // or the filters.
    Aplica([&] {
        // With the flowmeter in use, already started and no restart pending, the view can be
        // switched on at once.
        Cfg().UtilizarVentilometria = Cfg().VentilometroIniciado = true;
        Cfg().ReiniciarParaVentilometria = false;
        Cfg().pRadioGroupSegundoGrafico->SetItemIndex(1);
        Cfg().pCheckBoxFiltroMuscular->setChecked(!filtro);
        // COM6 has a working simulator, so Tango staying null below is due to the unmodified flag
        // and not to a port that failed.
        Cfg().UsarMedidorPressao = true;
        Cfg().PortaSerialMedidorPressao = 6;
        Cfg().ConfiguracaoModificada = false;
    });
    EXPECT_TRUE(J().pToolbarButtonVentilometria->isEnabled());
    EXPECT_TRUE(J().pMenuItemVentilometria->isEnabled());
    EXPECT_FALSE(J().pNaxGraphVEFC->isHidden());
    EXPECT_FALSE(J().pStaticVEFC->isHidden());
    EXPECT_TRUE(J().pNaxGraphVECarga->isHidden());
    EXPECT_TRUE(J().pStaticVECarga->isHidden());
    // Had the treadmill been recreated, the QPointer would now be null and differ from the new
    // driver.
    EXPECT_EQ(J().Esteira, esteira.data());
    EXPECT_EQ(J().Tango, nullptr);
    EXPECT_EQ(J().pCheckBoxFilMusc->isChecked(), filtro);
}

TEST_F(Ergometro, VentilometrySwitchedOnBeforeTheFlowmeterStartedAsksForARestart)
{
    // The button starts enabled and checked so that the fallback is visible: the apply must
    // disable it, release it and leave the averages button checked in its place.
    J().pToolbarButtonVentilometria->setEnabled(true);
    J().pToolbarButtonVentilometria->setChecked(true);
    ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(15692), StrId(49972), mrOk);
    Aplica([&] {
        Cfg().UtilizarVentilometria = true;
        Cfg().ReiniciarParaVentilometria = true;
        Cfg().VentilometroIniciado = false;
    });
    EXPECT_FALSE(J().pToolbarButtonVentilometria->isEnabled());
    EXPECT_FALSE(J().pMenuItemVentilometria->isEnabled());
    EXPECT_FALSE(J().pToolbarButtonVentilometria->isChecked());
    EXPECT_TRUE(J().pToolbarButtonMedias->isChecked());
}

TEST_F(Ergometro, TheBloodPressureMonitorOpensOnItsPortSaysWhenItCannotAndGoesWithAnotherModel)
{
    // On the monitor's port: made and opened, page 1.
    Aplica([&] {
        Cfg().UsarMedidorPressao = true;
        Cfg().ModeloMedidorPressao = 0;
        Cfg().PortaSerialMedidorPressao = 6;
        Cfg().ConfiguracaoModificada = true;
    });
    ASSERT_NE(J().Tango, nullptr);
    EXPECT_EQ(J().Tango->PortaSerial(), 6);
    EXPECT_EQ(J().MedidorPressaoAberto, 1);
    EXPECT_EQ(J().pNotebookPressao->currentIndex(), 1);
    // A port that does not open: the message, the object kept and closed.
    QPointer<TTango> tango = J().Tango;
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(LoadStr(15710) + QStringLiteral("4") + LoadStr(15709), StrId(47322), mrOk);
        // Only the port is changed; the use of the monitor and its model are still in the store
        // from the first apply.
        Aplica([&] {
            Cfg().PortaSerialMedidorPressao = 4;
            Cfg().ConfiguracaoModificada = true;
        });
    }
    EXPECT_EQ(J().Tango, tango.data());
    EXPECT_EQ(J().Tango->PortaSerial(), 4);
    EXPECT_EQ(J().MedidorPressaoAberto, 0);
    // Another model: the object goes, page 0.
    Aplica([&] {
        Cfg().ModeloMedidorPressao = 1;
        Cfg().ConfiguracaoModificada = true;
    });
    EXPECT_EQ(J().Tango, nullptr);
    EXPECT_TRUE(tango.isNull());
    EXPECT_EQ(J().MedidorPressaoAberto, 0);
    EXPECT_EQ(J().pNotebookPressao->currentIndex(), 0);
}

TEST_F(Ergometro, ReleasingAMonitoringButtonWithYesSuspendsTheWatchdogAndStopsAcquisition)
{
    testemonitor::AmostragemNova();
    testemonitor::JanelaWatchDogInerte inerte;
    // The watchdog is built on a local object, while the window that owns it belongs to the
    // fixture and lives longer. It is therefore reset by hand before the test returns.
    J().WatchDog = std::make_unique<TWatchDog>(inerte, &dispositivos->relogio);
    auto *e = new testedevices::TEletroTeste(true);
    pEletro = e;
    J().SemEletro = 0;
    J().CriaTracados();
    J().IniciarAquisicao();
    J().WatchDog->Ativa();
    {
        // Checks the button without running its handler, so that the click below is a release and
        // is the first event the window sees from it.
        const QSignalBlocker bloqueio(J().pSpeedButtonMonitor);
        J().pSpeedButtonMonitor->setChecked(true);
    }
    // Both must be running beforehand, or the suspended state checked after the click would prove
    // nothing.
    ASSERT_FALSE(J().WatchDog->Suspenso());
    ASSERT_FALSE(e->Suspenso());
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(15695), platform::ui::mrYes);
        J().pSpeedButtonMonitor->click();
    }
    EXPECT_TRUE(J().WatchDog->Suspenso());
    EXPECT_TRUE(e->Suspenso());
    J().WatchDog.reset();
    // The window goes before the acquisition object that it reaches through the global pointer.
    // The exchange then sets that pointer to null before the object is deleted.
    janela.reset();
    delete std::exchange(pEletro, nullptr);
    TValoresProporcionaisAAmostragemTestHook::Descarta();
}

// ---- On the embedded database: the stage values and the protocol cursors ----

class ErgometroComBase : public DataModuleTest {
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // Protocols 10 to 12 are added beside the existing ones, and the sequence restarts at 13
        // so that the next number drawn does not collide with them. The macro is needed because a
        // fatal failure inside the helper would otherwise end only the helper.
        ASSERT_NO_FATAL_FAILURE(base = PreparaBaseLocal({
            "INSERT INTO PROTOCOLOS VALUES ('Milhas', 10, 'Esteira', 'Estágios', 'mph')",
            "INSERT INTO ESTAGIOS VALUES (10, 1, '02:00', 3.0, 5.0, '10:00')",
            "INSERT INTO ESTAGIOS VALUES (10, 2, '04:00', 4.0, 7.5, '10:00')",
            "INSERT INTO ESTAGIOS VALUES (10, 3, '06:00', 5.0, 9.0, '10:00')",
            "INSERT INTO PROTOCOLOS VALUES ('Rampa Esteira', 11, 'Esteira', 'Rampa', 'km/h')",
            "INSERT INTO ESTAGIOS VALUES (11, 1, '10:00', 6.0, 12.0, '10:00')",
            "INSERT INTO PROTOCOLOS VALUES ('Ciclo', 12, 'Bicicleta', 'Estágios', 'W')",
            "INSERT INTO ESTAGIOS VALUES (12, 1, '03:00', 50, 60, '10:00')",
            "INSERT INTO ESTAGIOS VALUES (12, 2, '06:00', 75, 60, '10:00')",
            "ALTER SEQUENCE NUMERO_PROXIMO_PROTOCOLO RESTART WITH 13",
        }));
        dispositivos = std::make_unique<Dispositivos>();
        config = &janela.Cria(pFrmDialogoConfigGerais);
        config->ProtocoloAtivoEsteira = 1; // Bruce
        Modulo(); // the module, connected by the window
        janela.Monta(dispositivos->relogio);
        ASSERT_TRUE(codigosSaida.empty());
        erros = std::make_unique<FechaJanelasDeErro>();
    }
    void TearDown() override
    {
        janela.Fecha();
        dispositivos.reset();
        // TearDown also runs when an assertion stopped SetUp early, in which case this object was
        // never made.
        if (erros)
            for (const QStringList &r : erros->relatorios)
                ADD_FAILURE() << "database error window: " << r.join(' ').toStdString();
        erros.reset();
        DataModuleTest::TearDown();
    }
    platform::db::TClientDataSet &P() { return Modulo().pClientDataSetProtocolos; }
    platform::db::TClientDataSet &E() { return Modulo().pClientDataSetEstagios; }
    void Protocolo(int numero)
    {
        // A failed assertion here returns from this helper only; the calling test carries on with
        // the cursor where it was.
        ASSERT_TRUE(P().Locate(QStringLiteral("Numero"), platform::db::Value(std::int32_t(numero))));
    }
    void Estagio(int indice)
    {
        // The argument is an offset from the first stage of the current protocol, so Estagio(1) is
        // stage number 2. Call Protocolo first.
        E().First();
        E().MoveBy(indice);
    }
    int NumeroProtocolo() { return P().FieldByName(QStringLiteral("Numero")).AsInteger(); }
    int NumeroEstagio() { return E().FieldByName(QStringLiteral("NumeroEstagio")).AsInteger(); }

    QString base;
    std::unique_ptr<Dispositivos> dispositivos;
    testemonitor::Janela<JanelaDeTeste> janela;
    TpFrmDialogoConfigGerais *config = nullptr;
    std::unique_ptr<FechaJanelasDeErro> erros;
};

TEST_F(ErgometroComBase, StageValuesReachTheErgometerInKmhTheRestValuesAndTheRamp)
{
    config->TipoErgometro = 0;
    config->ModeloEsteira = 10;
    config->PortaSerialEsteira = 3;
    config->ControleAutomaticoEsteira = true;
    janela->CriaErgometro();
    ASSERT_NE(janela->Esteira, nullptr);
    ASSERT_TRUE(janela->Esteira->AcionaTimer(true));
    // Reads the simulator again at each call, so the checks after Passa see the belt as it is
    // then.
    auto esteira = [&] { return dispositivos->Esteira(*dispositivos->palvera); };

    // A staged protocol in mph: 3.0 mph is 4.828032 km/h, in the frame family's 0.1 km/h.
    Protocolo(10);
    Estagio(0);
    janela->EnviaValoresEstagio();
    EXPECT_FLOAT_EQ(janela->Esteira->VelocidadeAtual(), float(3.0 * 1.609344));
    EXPECT_FLOAT_EQ(janela->Esteira->InclinacaoAtual(), 5.0f);
    EXPECT_EQ(janela->SituacaoErgometro, QStringLiteral("Ativa"));
    dispositivos->Passa(3000);
    // The belt is told 4.8, which is 0.028 away from the exact value. The tolerance of 0.05 is
    // half a step of 0.1 km/h.
    EXPECT_NEAR(esteira().speedKmh, 4.828032, 0.05);
    EXPECT_NEAR(esteira().gradePct, 5.0, 0.05);

    // The rest speed, whatever the stage.
    Estagio(2);
    janela->VelocidadeRepouso = 1;
    janela->EnviaValoresEstagio();
    EXPECT_EQ(janela->Esteira->VelocidadeAtual(), 2.41f);
    EXPECT_EQ(janela->Esteira->InclinacaoAtual(), 0.0f);
    EXPECT_EQ(janela->SituacaoErgometro, QStringLiteral("V.Rep."));
    dispositivos->Passa(3000);
    EXPECT_NEAR(esteira().speedKmh, 2.4, 0.05);
    EXPECT_NEAR(esteira().gradePct, 0.0, 0.05);

    // A ramp: the ramp's present speed and grade; the limitation named.
    janela->VelocidadeRepouso = 0;
    janela->LimitacaoVelocidade = 1;
    // Both differ from the 6.0 and 12.0 in the protocol's single stage row, so the checks fail if
    // that row is sent instead. The protocol is in km/h, hence no conversion.
    janela->VelocidadeRampa = 6.5f;
    janela->InclinacaoRampa = 3.5f;
    Protocolo(11);
    janela->EnviaValoresEstagio();
    EXPECT_FLOAT_EQ(janela->Esteira->VelocidadeAtual(), 6.5f);
    EXPECT_FLOAT_EQ(janela->Esteira->InclinacaoAtual(), 3.5f);
    // The limitation changes the word shown but not the speed sent, which is still the full 6.5.
    EXPECT_EQ(janela->SituacaoErgometro, QStringLiteral("Limit."));
    dispositivos->Passa(3000);
    EXPECT_NEAR(esteira().speedKmh, 6.5, 0.05);

    // The cycle ergometer: the stage's load and cadence; the rest load 0 with its own word.
    config->TipoErgometro = 1;
    config->ModeloCiclo = 0;
    config->PortaSerialCiclo = 5;
    config->ControleAutomaticoCiclo = true;
    janela->CriaErgometro();
    ASSERT_NE(janela->Cicloergometro, nullptr);
    Protocolo(12);
    Estagio(1);
    janela->LimitacaoVelocidade = 0;
    janela->EnviaValoresEstagio();
    // For a cycle the checks read the window's own fields, which hold load and cadence where a
    // treadmill has speed and grade. The second stage of protocol 12 gives 75 and 60.
    EXPECT_FLOAT_EQ(janela->VelocidadeOuCarga, 75);
    EXPECT_FLOAT_EQ(janela->Inclinacao, 60);
    EXPECT_EQ(janela->SituacaoErgometro, QStringLiteral("Ativa"));
    // The same flag serves both kinds of ergometer: a treadmill goes to 2.41 km/h and shows
    // "V.Rep.", a cycle drops to load 0 and shows "Rep.".
    janela->VelocidadeRepouso = 1;
    janela->EnviaValoresEstagio();
    EXPECT_FLOAT_EQ(janela->VelocidadeOuCarga, 0);
    EXPECT_EQ(janela->SituacaoErgometro, QStringLiteral("Rep."));
}

// Browsing the protocol grids during a live exam and cancelling, or confirming once the
// protocol is fixed, leaves the cursors on the exam's protocol and stage.
TEST_F(ErgometroComBase, TheDialogLeavesTheExamsProtocolAndStageCursorsWhereTheyWere)
{
    struct Caso {
        const char *nome;
        int resultado;
    } casos[] = {{"Cancel", mrCancel}, {"OK with the protocol fixed", mrOk}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // State 10 and phase 30 stand for the live exam. EstagioAtual and the grid cursor both
        // point to offset 1, the stage numbered 2, so the number expected at the end is 2.
        janela->EstadoExame = 10;
        janela->Fase = 30;
        janela->ProtocoloAlteravel = 0;
        janela->EstagioAtual = 1;
        Protocolo(10);
        Estagio(1);
        bool rodou = false;
        QTimer::singleShot(0, config, [&] {
            Protocolo(1); // Bruce, in the grids
            Estagio(3);
            // Confirms that the cursor really left protocol 10, without which finding it there
            // afterwards would say nothing about putting it back.
            EXPECT_EQ(NumeroProtocolo(), 1);
            rodou = true;
            config->SetModalResult(c.resultado);
        });
        janela->AplicaConfiguracoes();
        EXPECT_TRUE(rodou);
        EXPECT_EQ(NumeroProtocolo(), 10);
        EXPECT_EQ(NumeroEstagio(), 2);
        EXPECT_FALSE(config->ForaDaFaseDeEsforco);
    }
}

// The run as the physician starts it with the simulators: the treadmill and the blood-pressure
// monitor named in WinKVX.ini are opened by the start-up.
class ArranqueComErgometro : public NovaBase {
protected:
    void TearDown() override
    {
        // What is left of the program run is released first, while the simulators and their clock
        // still exist.
        testemonitor::LiberaExecucao();
        dispositivos.reset();
        NovaBase::TearDown();
    }
    // Made with the fixture object, so the ports are in the catalogue before the test starts the
    // program.
    std::unique_ptr<Dispositivos> dispositivos = std::make_unique<Dispositivos>();
};

TEST_F(ArranqueComErgometro, TheTreadmillAndThePressureMonitorOfTheSettingsAreOpenedAtStart)
{
    {
        // The folder is created first because the settings file is written before any program run
        // could have made it. The enclosing block ends the ini object's life before the program
        // reads the file.
        QDir().mkpath(QFileInfo(CaminhoArquivoIni()).path());
        platform::ini::TIniFile ini(CaminhoArquivoIni());
        ini.WriteInteger("Geral", "Versao Eletro Atual", 1); // the USB unit, which is not there
        ini.WriteInteger("Geral", "Versao Eletro", 1);
        ini.WriteInteger("Ergometro", "TipoErgometro", 0);
        ini.WriteInteger("Ergometro", "Modelo", 10);
        ini.WriteInteger("Ergometro", "PortaSerial", 3);
        ini.WriteBool("Ergometro", "ControleAutomatico", true);
        ini.WriteBool("MedidorPressao", "UsarMedidorPressao", true);
        ini.WriteInteger("MedidorPressao", "Modelo", 0);
        ini.WriteInteger("MedidorPressao", "PortaSerial", 6);
    }
    ScriptedMessageBoxes caixas;
    caixas.Expect(StrId{15622}, mrOk); // no acquisition unit
    bool verificado = false;
    const int codigo = testemonitor::ExecutaPrograma(dispositivos->relogio, [&](TpJanelaMonitorECG &j) {
        // Set before the assertions, because a failed one leaves only this callback. The check
        // after the run then tells a callback that never ran from one that failed.
        verificado = true;
        ASSERT_NE(j.Esteira, nullptr);
        EXPECT_EQ(j.Esteira->Modelo(), 10);
        EXPECT_EQ(j.EsteiraConectada, 1);
        EXPECT_TRUE(j.pMenuItemConfigP300->isVisible());
        EXPECT_FLOAT_EQ(pFrmDialogoConfigGerais->VelocidadeMaximaEsteira, 18);
        // A lower bound, since the test asks only that the start-up reset the treadmill, not how
        // many times.
        EXPECT_GE(dispositivos->Esteira(*dispositivos->palvera).resets, 1);
        ASSERT_NE(j.Tango, nullptr);
        EXPECT_EQ(j.MedidorPressaoAberto, 1);
        EXPECT_EQ(j.pNotebookPressao->currentIndex(), 1);
    });
    EXPECT_EQ(codigo, kinvex::CodigoFimPeloUsuario);
    EXPECT_TRUE(verificado);
}

} // namespace

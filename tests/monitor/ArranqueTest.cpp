// The workstation's run against a real database without an acquisition unit: the start-up's
// order as the splash shows it, the window it leaves, a second activation, and the exit codes.

#include "components/TKinvex.h"
#include "components/TnaxGraph.h"
#include "devices/TWatchDog.h"
#include "devices/TpFrmBicicleta.h"
#include "devices/TpFrmControles.h"
#include "devices/TpFrmLubrificacao.h"
#include "devices/TpFrmP300.h"
#include "monitor/DialogosDoExame.h"
#include "monitor/ProgramaKinvex.h"
#include "monitor/TpFrmSplashKinvex.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "patients/TpFrmAguardeWorklist.h"
#include "patients/TpFrmAlteracaoResponsavel.h"
#include "patients/TpFrmExamesWorklist.h"
#include "patients/TpFrmModuleServerConfigDialogo.h"
#include "platform/timer/VirtualClock.h"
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
#include "settings/TpFrmDialogoConfigGerais.h"
#include "settings/TpFrmModuleServerConfig.h"
#include "settings/TpFrmProtocoloRampa.h"
#include "settings/TpFrmRecuperacao.h"
#include "tests/monitor/JanelaFixture.h"
#include "tests/records/DataModuleFixture.h"
#include "platform/ui/ModalResult.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tools/sim/ClockDriver.h"
#include "tools/sim/ScopedCatalog.h"
#include "tools/sim/SimulatedFlowmeter.h"
#include "devices/TNAXFlowmeter.h"
#include "platform/ini/TIniFile.h"
#include "review/DialogosCompartilhados.h"
#include "settings/TConfiguracoesGerais.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QFrame>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Each test registers the boxes it expects, writes any settings it needs, then calls Executa,
// which blocks until the run ends and gives back the exit code. Checks on the live window belong
// in the callback passed to Executa; what was collected on the way, such as the splash positions,
// is compared after it returns.
class Arranque : public NovaBase {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the clock driver and the hooks
        // exist only within its lifetime.
        NovaBase::SetUp();
        // The unit search waits on the virtual clock; time runs through the whole test.
        condutor = std::make_unique<sim::ClockDriver>(relogio);
        condutor->Start(10);
        // The observer is static and captures this fixture, so it must not outlive the test;
        // TearDown clears it.
        TpFrmSplashKinvex::ObservadorProgresso() = [this](int p) { posicoes.push_back(p); };
    }
    void TearDown() override
    {
        // The three hooks are reached through static functions and would otherwise carry over into
        // the next test: this one would write into a destroyed fixture, and the two below would
        // throw again.
        TpFrmSplashKinvex::ObservadorProgresso() = nullptr;
        TpJanelaMonitorECG::GatilhoDeTeste() = nullptr;
        kinvex::GatilhoDaEntrada() = nullptr;
        testemonitor::LiberaExecucao();
        // The driver goes only after LiberaExecucao, so virtual time still runs while the
        // execution is being released.
        condutor.reset();
        NovaBase::TearDown();
    }
    // Runs the workstation; `quandoPronto` runs once the start-up is over, then the window is
    // closed as the user would.
    int Executa(const std::function<void(TpJanelaMonitorECG &)> &quandoPronto = {})
    {
        // An empty callback is allowed; the tests in which the start-up throws rely on that and
        // look at the exit code alone.
        return testemonitor::ExecutaPrograma(relogio, quandoPronto);
    }
    // Declared before the driver, which is built on it, so that it is also destroyed after it.
    platform::timer::VirtualClock relogio;
    std::unique_ptr<sim::ClockDriver> condutor;
    // No serial port on this machine: the search finds no unit.
    sim::ScopedCatalog semPortas{};
    // Splash positions in the order reported, repeats included. Nothing empties it during a test,
    // so a second Executa would append to the first run's values.
    std::vector<int> posicoes;
};

TEST_F(Arranque, WithoutAUnitTheStartUpCompletesWithTheTraceAreaHidden)
{
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(platform::text::StrId{15622}, platform::ui::mrOk); // "Eletro ausente ..."
    // The callback holds most of the checks, and a run that never reached it would pass them
    // unnoticed. This flag, tested after Executa, proves that it ran.
    bool verificado = false;
    const int codigo = Executa([&](TpJanelaMonitorECG &j) {
        verificado = true;
        EXPECT_TRUE(j.pPanelBorda->isHidden());
        EXPECT_EQ(j.SemEletro, 1);
        // The explicit element type lets pointers to different widget classes share one list; a
        // bare braced list, as used for the actions below, needs them all to have the same type.
        for (QWidget *w : std::initializer_list<QWidget *>{j.pCheckBoxFilMusc, j.pCheckBoxFiltroRede, j.pBotaoControles,
                                                          j.pCheckBoxRegistroAutomatico, j.pSpeedButtonCongelar,
                                                          j.pPanelEsquerdoNoteBook})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        for (QAction *a : {j.pMenuItemFiltroMuscular, j.pToolbarButtonMedias, j.pMenuItemTendencias})
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_EQ(j.pEditPAS->text(), QStringLiteral("120"));
        EXPECT_EQ(j.pEditPAD->text(), QStringLiteral("80"));
        EXPECT_EQ(j.pEditFase->text(), QString::fromUtf8("Pré-Esforço"));
        EXPECT_EQ(j.pEditManobraEstagio->text(), QString::fromUtf8("Em Pé"));
        EXPECT_EQ(j.Manobras->size(), 5);
        EXPECT_FALSE(j.pEditNomeProtocolo->text().isEmpty()); // the current protocol's name
        EXPECT_TRUE(pFrmSplashKinvex->isHidden());
        // ASSERT_NE returns only from the lambda, which must therefore return void. The window is
        // still closed and the checks after Executa still run.
        ASSERT_NE(pRitmoOnLine, nullptr);
        EXPECT_NE(j.WatchDog, nullptr); // made paused; acquisition activates it
        // The second ventilometry graph by the settings: against heart rate by default.
        EXPECT_TRUE(j.pNaxGraphVECarga->isHidden());
        EXPECT_TRUE(j.pStaticVECarga->isHidden());
        EXPECT_FALSE(j.pNaxGraphVEFC->isHidden());
        testsupport::saveWidgetPng(j, QStringLiteral("monitor-main-window-without-unit"));
        // A later activation does nothing.
        const auto antes = posicoes;
        // Called directly, as a repeated activation would do. Running the start-up again would
        // move the splash and lengthen posicoes, so an unchanged copy shows that no step was
        // repeated.
        j.FormActivate();
        EXPECT_EQ(posicoes, antes);
    });
    EXPECT_TRUE(verificado);
    EXPECT_EQ(codigo, kinvex::CodigoFimPeloUsuario);
    // The unit search shows its own steps on the splash between 40 and the end.
    EXPECT_EQ(posicoes, (std::vector<int>{20, 30, 40, 0, 0, 10, 20, 30, 40, 50, 95, 100}));
}

// Every long-lived form in its global, owned by the main window in the order they are made
// (the module server's settings have no owner); the report window placed from its defaults
// and told whom to notify.
TEST_F(Arranque, TheEntryMakesEveryLongLivedFormIntoItsGlobalInOrder)
{
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(platform::text::StrId{15622}, platform::ui::mrOk); // "Eletro ausente ..."
    bool verificado = false;
    const int codigo = Executa([&](TpJanelaMonitorECG &j) {
        verificado = true;
        // The order of the rows is itself checked, so a new form goes in at the place where it is
        // made, not at the end.
        const std::vector<std::pair<const char *, QObject *>> formas = {
            {"Confirmacao", pFrmConfirmacao},
            {"AjusteFiduciais", pFrmAjusteFiduciais},
            {"AjusteDaRampa", pFrmAjusteDaRampa},
            {"Controles", pFrmControles},
            {"DialogoConfigCanal", pFrmDialogoConfigCanal},
            {"DialogoConfigGerais", pFrmDialogoConfigGerais},
            {"Esteira", pFrmEsteira},
            {"Bicicleta", pFrmBicicleta},
            {"Impressao", pFrmImpressao},
            {"Nota", pFrmNota},
            {"ProtocoloRampa", pFrmProtocoloRampa},
            {"Recuperacao", pFrmRecuperacao},
            {"ImpressaoRitmo", pFrmImpressaoRitmo},
            {"Relatorio", pFrmRelatorio},
            {"CentralDeImpressao", pFrmCentralDeImpressao},
            {"Laudo", pFrmLaudo},
            {"ConfigurarBaseDeDados", pFrmConfigurarBaseDeDados},
            {"P300", pFrmP300},
            {"Lubrificacao", pFrmLubrificacao},
            {"ExamesWorklist", pFrmExamesWorklist},
            {"AguardeWorklist", pFrmAguardeWorklist},
            {"AlteracaoResponsavel", pFrmAlteracaoResponsavel},
            {"Progresso", pFrmProgresso},
        };
        EXPECT_TRUE(bool(TpFrmLaudo::RevisaoCalculos)); // "Cálculos" of the report window reaches the dialog
        // QObject appends a child when it gets its parent, so a form's index in this list tells
        // when it was made relative to the others.
        const QObjectList filhos = j.children();
        qsizetype anterior = -1;
        for (const auto &[nome, forma] : formas) {
            ASSERT_NE(forma, nullptr) << nome;
            const qsizetype posicao = filhos.indexOf(forma);
            // Gaps are fine, since the window has other children too: indexes 12 then 15 pass, 15
            // then 12 fail. A form that is not a direct child gives -1, which fails even in the
            // first row because anterior starts at -1.
            EXPECT_GT(posicao, anterior) << nome;
            anterior = posicao;
        }
        // The DICOM module dialog holds the two values and opens with Shift+F11 in the settings.
        auto *moduloDicom = j.findChild<TpFrmModuleServerConfigDialogo *>();
        ASSERT_NE(moduloDicom, nullptr);
        // The global must lead to the very dialog found under the window, not to a separate object
        // holding the same values.
        EXPECT_EQ(pFrmModuleServerConfig, static_cast<TpFrmModuleServerConfig *>(moduloDicom));
        EXPECT_TRUE(pFrmDialogoConfigGerais->MostraConfiguracaoDicom != nullptr);
        EXPECT_NE(pCalculoVO2, nullptr);
        EXPECT_EQ(pFrmLaudo->JanelaPrincipal, &j);
        // Qt keeps the window state of a form that is still hidden, so the maximized state can be
        // checked before it is first shown.
        EXPECT_TRUE(pFrmLaudo->windowState() & Qt::WindowMaximized);
        EXPECT_TRUE(pFrmLaudo->isHidden());
    });
    EXPECT_TRUE(verificado);
    EXPECT_EQ(codigo, kinvex::CodigoFimPeloUsuario);
}

// Ventilometry in use with `idFabricante` in the settings.
void UsaVentilometria(const char *idFabricante)
{
    // The folder may not exist yet; mkpath makes the missing parents and also succeeds when
    // everything is already there.
    QDir().mkpath(QFileInfo(CaminhoArquivoIni()).path());
    platform::ini::TIniFile ini(CaminhoArquivoIni());
    ini.WriteBool("Ventilometria", "UtilizarVentilometria", true);
    // Written with a decimal comma; the flowmeter test expects it to be read back as 1.25.
    ini.WriteString("Ventilometria", "FatorCorrecao", "1,250");
    ini.WriteInteger("Ventilometria", "IntervaloCaptura", 20);
    ini.WriteString("Geral", "IdFabricanteUSB", idFabricante);
}

TEST_F(Arranque, AFlowmeterThatCannotBeOpenedLeavesTheVentilometryViewOff)
{
    // The settings must be in the file before Executa, because the start-up reads them.
    UsaVentilometria("4B57"); // no such device
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(platform::text::StrId{15622}, platform::ui::mrOk);
    // A second box, about the flowmeter, comes on top of the one for the absent unit. The start-up
    // still reaches its end, with only the ventilometry commands disabled.
    caixas.Expect(platform::text::StrId{49295}, platform::text::StrId{49941}, platform::ui::mrOk);
    bool verificado = false;
    Executa([&](TpJanelaMonitorECG &j) {
        verificado = true;
        EXPECT_FALSE(pFrmDialogoConfigGerais->VentilometroIniciado);
        EXPECT_FALSE(j.pToolbarButtonVentilometria->isEnabled());
        EXPECT_FALSE(j.pMenuItemVentilometria->isEnabled());
    });
    EXPECT_TRUE(verificado);
}

// The flowmeter found: the tubes off while it is set from the settings and sent "C" and "O", then
// the tubes back.
TEST_F(Arranque, TheFlowmeterIsPreparedWithTheTubesOff)
{
    // Built on the fixture's driver, so the simulated device follows the same virtual time as the
    // program, and created before Executa so that it can be found during the start-up.
    sim::SimulatedFlowmeter simulado(*condutor);
    UsaVentilometria(sim::SimulatedFlowmeter::kVendorId);
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(platform::text::StrId{15622}, platform::ui::mrOk);
    QStringList avisos;
    // Executa blocks this function, so the notices have to be answered from inside the event loop.
    // The timer does that, ticking also in the nested loop of a modal form.
    QTimer responde;
    responde.setInterval(10);
    QObject::connect(&responde, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *aviso = qobject_cast<TpFrmMensagemDestacada *>(w); aviso != nullptr && aviso->isVisible()) {
                // The text is taken before the click, which may close the form. Hidden forms are
                // skipped, so a notice already answered is not recorded twice.
                avisos << aviso->pLabelMensagem->text();
                aviso->Button1->click();
            }
    });
    responde.start();
    bool verificado = false;
    Executa([&](TpJanelaMonitorECG &j) {
        verificado = true;
        EXPECT_TRUE(pFrmDialogoConfigGerais->VentilometroIniciado);
        EXPECT_EQ(j.pVentrel->Frequency(), TNAXFlowmeter::Time);
        // This 20 and the 1.25 below are the values UsaVentilometria wrote; the pneumotach factor
        // is not among them.
        EXPECT_EQ(j.pVentrel->Interval(), 20);
        EXPECT_FLOAT_EQ(j.pVentrel->GetCorrectionFactorB(), 1.25f);
        EXPECT_FLOAT_EQ(j.pVentrel->PneumotachFactor(), 4.13f);
        EXPECT_NE(j.pVentrel->Handle(), nullptr);
    });
    responde.stop();
    EXPECT_TRUE(verificado);
    // Exactly two notices in this order, the first made of two strings joined together.
    EXPECT_EQ(avisos, (QStringList{platform::text::LoadStr(15630) + platform::text::LoadStr(15629),
                                   platform::text::LoadStr(15628)}));
    // Only the first two commands are fixed; others may follow. With fewer than two sent, substr
    // returns a shorter string and the check fails without throwing.
    EXPECT_EQ(simulado.Commands().substr(0, 2), "CO");
}

TEST_F(Arranque, AnExceptionFromTheEntryEndsWithCode4)
{
    testsupport::ScriptedMessageBoxes caixas;
    // The box is matched by the text of the exception, so this string and the one thrown below
    // must stay the same.
    caixas.Expect("falha da entrada", 1);
    kinvex::GatilhoDaEntrada() = [] { throw std::runtime_error("falha da entrada"); };
    EXPECT_EQ(Executa(), kinvex::CodigoFalhaNoArranque);
}

TEST_F(Arranque, AnExceptionFromTheStartUpEndsWithCode4)
{
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect("falha do arranque", 1);
    // Thrown from the main window's hook rather than from the entry, so the window already exists
    // when the start-up fails.
    TpJanelaMonitorECG::GatilhoDeTeste() = [] { throw std::runtime_error("falha do arranque"); };
    EXPECT_EQ(Executa(), kinvex::CodigoFalhaNoArranque);
    // A failed start-up has used up the first activation without being marked as completed. The
    // window is read after Executa has returned, so it must survive the run until TearDown.
    EXPECT_FALSE(pJanelaMonitorECG->PrimeiraAtivacaoPendente());
    EXPECT_FALSE(pJanelaMonitorECG->ArranqueConcluido());
}

} // namespace

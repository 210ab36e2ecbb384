// The general settings dialog's communication, fitness, environment, channel-name and printing
// pages without a database: what their handlers do to the controls, the messages they show and
// the form's Shift+F11.

#include "ArquivoTeste.h"
#include "CatalogoDePortas.h"

#include "components/TComboBoxSeriais.h"
#include "components/TKinvex.h"
#include "components/TpFrmCalibracaoMonitor.h"
#include "platform/eventlog/MemorySink.h"
#include "platform/ini/TIniFile.h"
#include "platform/ui/ModalResult.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedChoosers.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace settingstest;
using platform::text::LoadStr;
using platform::text::StrId;
using testsupport::ScriptedMessageBoxes;

namespace {

// Exercises the dialog's pages that need no database, from stored ini values to control states and
// back. A test first writes the ini values it wants, then makes its own dialog and usually loads
// the settings, since the load overwrites what the controls held. It then acts as a user would and
// checks enabled states, texts, message boxes and log entries. DialogoAlterado is often cleared
// just before an action, so that finding it set proves the action did it. The fixture offers two
// serial ports, COM3 and COM4, and exists before any dialog is made.
class Paginas : public testsupport::CommonFolderTest {
protected:
    void SetUp() override
    {
        // The base comes first so that the product folder is made once the test's common folder is
        // in place.
        CommonFolderTest::SetUp();
        platform::paths::CreateProductFolder();
    }
    // A new object over the same path on every call, so no test keeps the file's object while the
    // dialog loads or saves.
    platform::ini::TIniFile Ini() const { return platform::ini::TIniFile(CaminhoArquivoIni()); }
    // The user's choice of an item of a combo box (its change event follows).
    static void Escolhe(QComboBox *combo, int indice)
    {
        combo->setCurrentIndex(indice);
        // setCurrentIndex alone does not emit activated. Emitting it here also runs the handler
        // when the item was already selected, as when a user picks the same item again.
        emit combo->activated(indice);
    }
    CatalogoDePortas portas{{"COM3", "COM4"}};
};

TEST_F(Paginas, ChannelNamesAreCutToFourAndRenameTheShortRecordLeads)
{
    TpFrmDialogoConfigGerais d;
    d.CarregaConfiguracoes();
    QLineEdit *canal1 = d.pEditNomeCanal_12_13Der[0];
    canal1->setText(QStringLiteral("ABCD"));
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(LoadStr(37013) + LoadStr(37012), StrId(49941), platform::ui::mrOk);
        // Puts the cursor after the D, so the key adds a fifth character at the end, the one that
        // has to be cut.
        canal1->setCursorPosition(4);
        QTest::keyClick(canal1, Qt::Key_E);
    }
    EXPECT_EQ(canal1->text(), QStringLiteral("ABCD"));

    const std::array<QComboBox *, 3> listas{d.pComboBoxDerivacao1, d.pComboBoxDerivacao2, d.pComboBoxDerivacao3};
    // Item 4 is the one renamed below: the first list has it selected, the other two have items 0
    // and 11. The rename must not move the selection in either situation.
    const std::array<int, 3> escolhas{4, 0, 11};
    for (size_t i = 0; i < 3; ++i)
        listas[i]->setCurrentIndex(escolhas[i]);
    // Cleared here because the earlier edits may already have set it; the rename alone must set it
    // again.
    d.DialogoAlterado = false;
    d.pEditNomeCanal_12_13Der[4]->setText(QStringLiteral("X"));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(listas[i]->itemText(4), QStringLiteral("X"));
        EXPECT_EQ(listas[i]->currentIndex(), escolhas[i]);
    }
    EXPECT_TRUE(d.DialogoAlterado);
    // The thirteenth channel and the 3-lead names have no place in the lists.
    d.pEditNomeCanal_12_13Der[12]->setText(QStringLiteral("Y"));
    d.pEditNomeCanal_3Der[0]->setText(QStringLiteral("Z"));
    for (QComboBox *l : listas)
        EXPECT_FALSE(l->findText(QStringLiteral("Y")) >= 0 || l->findText(QStringLiteral("Z")) >= 0);

    d.pButtonDefaultNomesCanais_3Der->click();
    QStringList tres;
    for (QLineEdit *e : d.pEditNomeCanal_3Der)
        tres << e->text();
    EXPECT_EQ(tres, QStringList({"CM5", "D2M", "V2M"}));
    d.pButtonDefaultNomesCanais_12_13Der->click();
    // Item 4 had been renamed to \"X\", so \"aVL\" shows that the button really restored it.
    EXPECT_EQ(d.pEditNomeCanal_12_13Der[4]->text(), QStringLiteral("aVL"));
    EXPECT_EQ(d.pEditNomeCanal_12_13Der[12]->text(), QStringLiteral("CM5"));
    // The restored name reaches the lead lists as well, just as a typed one does.
    EXPECT_EQ(d.pComboBoxDerivacao3->itemText(4), QStringLiteral("aVL"));
}

// A name longer than four characters in the file is cut during the load, with the message.
TEST_F(Paginas, LongChannelNameFromTheFileIsCutWithTheMessage)
{
    // Names in the file are numbered from 1 and the edits from 0, so \"Canal 2\" lands in edit 1.
    Ini().WriteString("Geral", "Nome Canal 2 13 Derivacoes", "LONGO");
    TpFrmDialogoConfigGerais d;
    // Scripted before the load, because the message appears while the load is still running.
    ScriptedMessageBoxes caixas;
    caixas.Expect(LoadStr(37013) + LoadStr(37012), StrId(49941), platform::ui::mrOk);
    d.CarregaConfiguracoes();
    EXPECT_EQ(d.pEditNomeCanal_12_13Der[1]->text(), QStringLiteral("LONG"));
}

TEST_F(Paginas, SamePortWarnsOnlyWithTheMonitorUsedAndAutomaticControl)
{
    // The warning needs both conditions: the second row switches off the monitor, the third the
    // automatic control, and neither may warn.
    const struct {
        bool monitor;
        int controle;
        bool aviso;
    } casos[] = {{true, 1, true}, {false, 1, false}, {true, 0, false}};
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::Message() << c.monitor << " " << c.controle);
        TpFrmDialogoConfigGerais d;
        d.CarregaConfiguracoes();
        // Set after the load, which would otherwise replace these choices with the stored ones.
        d.pCheckBoxUsarMedidorPressao->setChecked(c.monitor);
        d.pComboBoxControlaErgometro->setCurrentIndex(c.controle);
        // The two devices start on different ports, 4 and 3, so the clash comes only from the
        // choice made below.
        d.pComboBoxSeriaisMedidorPressao->SetSelectedPort(4);
        d.pComboBoxSeriaisErgometro->SetSelectedPort(3);
        ScriptedMessageBoxes caixas;
        if (c.aviso)
            caixas.Expect(LoadStr(36918) + QStringLiteral("4") + LoadStr(36917) + LoadStr(36916), StrId(49941),
                          platform::ui::mrOk);
        d.DialogoAlterado = false;
        Escolhe(d.pComboBoxSeriaisErgometro, d.pComboBoxSeriaisErgometro->findText(QStringLiteral("COM4")));
        EXPECT_EQ(d.pComboBoxSeriaisErgometro->GetSelectedPort(), 4); // the choice stays
        EXPECT_TRUE(d.DialogoAlterado);
        // From the monitor's side as well.
        if (c.aviso)
            caixas.Expect(LoadStr(36918) + QStringLiteral("4") + LoadStr(36917) + LoadStr(36916), StrId(49941),
                          platform::ui::mrOk);
        Escolhe(d.pComboBoxSeriaisMedidorPressao, d.pComboBoxSeriaisMedidorPressao->findText(QStringLiteral("COM4")));
    }
}

TEST_F(Paginas, StoredPortMissingFromTheCatalogSelectsNothingAndIsSavedAsStored)
{
    // The catalog has only COM3 and COM4, so port 7 stands for a device that is not plugged in at
    // the moment.
    Ini().WriteInteger("Ergometro", "PortaSerial", 7);
    Ini().WriteInteger("MedidorPressao", "PortaSerial", 7);
    TpFrmDialogoConfigGerais d;
    d.CarregaConfiguracoes();
    EXPECT_EQ(d.pComboBoxSeriaisErgometro->currentIndex(), -1);
    EXPECT_EQ(d.pComboBoxSeriaisMedidorPressao->currentIndex(), -1);
    // The stored port is not added to the list either; it keeps just the two found.
    EXPECT_EQ(d.pComboBoxSeriaisErgometro->count(), 2);
    // Saving with nothing selected must write back 7, or opening the settings with the cable
    // unplugged would lose the port. The default of 0 in the reads below tells a lost key from a
    // kept one.
    d.SalvaConfiguracoes();
    EXPECT_EQ(Ini().ReadInteger("Ergometro", "PortaSerial", 0), 7);
    EXPECT_EQ(Ini().ReadInteger("MedidorPressao", "PortaSerial", 0), 7);
}

TEST_F(Paginas, PressureMonitorControlsFollowTheTwoBoxes)
{
    TpFrmDialogoConfigGerais d;
    d.CarregaConfiguracoes();
    // Reads the controls afresh on each call. The first three values depend on the monitor being
    // used; the last two, the end-of-stage time and its label, also need automatic measuring.
    const auto estado = [&] {
        return std::array<bool, 5>{d.pCheckBoxMedirPressaoAuto->isEnabled(), d.pComboBoxModeloMedidorPressao->isEnabled(),
                                   d.pComboBoxSeriaisMedidorPressao->isEnabled(), d.pEditTempoFimEstagio->isEnabled(),
                                   d.pLabelTempoFimEstagio->isEnabled()};
    };
    // Starts from a known state whatever the load has set.
    d.pCheckBoxMedirPressaoAuto->setChecked(false);
    d.pCheckBoxUsarMedidorPressao->setChecked(true);
    EXPECT_EQ(estado(), (std::array<bool, 5>{true, true, true, false, false}));
    d.pCheckBoxMedirPressaoAuto->setChecked(true);
    EXPECT_EQ(estado(), (std::array<bool, 5>{true, true, true, true, true}));
    d.pCheckBoxUsarMedidorPressao->setChecked(false);
    EXPECT_EQ(estado(), (std::array<bool, 5>{false, false, false, false, false}));
    // Automatic measuring was never unticked, only disabled along with the rest, so all five
    // controls come back at once.
    d.pCheckBoxUsarMedidorPressao->setChecked(true);
    EXPECT_EQ(estado(), (std::array<bool, 5>{true, true, true, true, true}));
}

// The cycle ergometer and back without a database: lists, ports and buttons from the store,
// and both event-log entries.
TEST_F(Paginas, ErgometerTypeChangeReplacesModelsPortAndLubrication)
{
    // Only treadmill values are stored. The cycle has none of its own, so what it shows below are
    // its defaults: port 4 and no automatic control.
    Ini().WriteBool("Ergometro", "ControleAutomatico", true);
    Ini().WriteInteger("Ergometro", "Modelo", 10);
    Ini().WriteBool("Ergometro", "LubrificacaoAutomatica", false);
    TpFrmDialogoConfigGerais d;
    d.CarregaConfiguracoes();
    // Eleven models, so the stored model 10 is the last in the list.
    ASSERT_EQ(d.pComboBoxModeloErgometro->count(), 11);
    EXPECT_EQ(d.pComboBoxLubAutomatica->currentText(), QStringLiteral("Não"));
    EXPECT_TRUE(d.pComboBoxLubAutomatica->isEnabled());
    EXPECT_EQ(d.pComboBoxSeriaisErgometro->GetSelectedPort(), 3);

    auto memoria = std::make_shared<platform::eventlog::MemorySink>();
    // The previous sinks are kept and restored after the choices. No ASSERT stands in between,
    // since leaving early would skip that and the reset of pKinvex.
    const auto sinks = platform::eventlog::ReplaceSinks({memoria});
    TKinvex kinvex;
    pKinvex = &kinvex;
    Escolhe(d.pComboBoxErgometro, 1);
    EXPECT_FALSE(d.pBotaoConfiguraRecuperacao->isEnabled());
    // Lubrication has no meaning for the cycle, so the list is emptied of its choice as well as
    // disabled.
    EXPECT_EQ(d.pComboBoxLubAutomatica->currentIndex(), -1);
    EXPECT_FALSE(d.pComboBoxLubAutomatica->isEnabled());
    EXPECT_EQ(d.pComboBoxModeloErgometro->count(), 3);
    EXPECT_EQ(d.pComboBoxModeloErgometro->itemText(2), QStringLiteral("CGL-04"));
    EXPECT_EQ(d.pComboBoxSeriaisErgometro->GetSelectedPort(), 4);
    EXPECT_EQ(d.pComboBoxControlaErgometro->currentText(), QStringLiteral("Não"));
    // Follows from the \"Não\" above: without automatic control there is no model to choose.
    EXPECT_FALSE(d.pComboBoxModeloErgometro->isEnabled());
    Escolhe(d.pComboBoxErgometro, 1); // the same type again: nothing applied
    Escolhe(d.pComboBoxErgometro, 0);
    // Cleared before the local kinvex goes out of scope; the later choices in this test run
    // without it.
    pKinvex = nullptr;
    platform::eventlog::ReplaceSinks(sinks);
    EXPECT_TRUE(d.pBotaoConfiguraRecuperacao->isEnabled());
    // The treadmill's stored model, port and control are back, although the cycle had replaced
    // them in the same controls.
    EXPECT_EQ(d.pComboBoxModeloErgometro->currentText(), QStringLiteral("Palvera 300"));
    EXPECT_EQ(d.pComboBoxSeriaisErgometro->GetSelectedPort(), 3);
    EXPECT_EQ(d.pComboBoxControlaErgometro->currentText(), QStringLiteral("Sim"));

    QStringList mudancas;
    for (const auto &e : memoria->Entries())
        if (e.message.startsWith(QStringLiteral("Mudou")))
            mudancas << e.message;
    EXPECT_EQ(mudancas, QStringList({QString::fromUtf8("Mudou o ergômetro para Bicicleta"),
                                     QString::fromUtf8("Mudou o ergômetro para Esteira")}));
    // Three choices give three change events, and the two that changed the type add one \"Mudou\"
    // entry each: 3 + 2 = 5.
    EXPECT_EQ(memoria->Entries().size(), 5u); // each choice also logs the change event

    // Lubrication follows the model chosen and the automatic control.
    Escolhe(d.pComboBoxModeloErgometro, 3);
    EXPECT_EQ(d.pComboBoxLubAutomatica->currentIndex(), -1);
    EXPECT_FALSE(d.pComboBoxLubAutomatica->isEnabled());
    Escolhe(d.pComboBoxModeloErgometro, 10);
    EXPECT_TRUE(d.pComboBoxLubAutomatica->isEnabled());
    // Turning control off disables model, port and lubrication together and drops the lubrication
    // choice.
    Escolhe(d.pComboBoxControlaErgometro, 0);
    EXPECT_FALSE(d.pComboBoxModeloErgometro->isEnabled() || d.pComboBoxSeriaisErgometro->isEnabled()
                 || d.pComboBoxLubAutomatica->isEnabled());
    EXPECT_EQ(d.pComboBoxLubAutomatica->currentIndex(), -1);
    Escolhe(d.pComboBoxControlaErgometro, 1);
    EXPECT_TRUE(d.pComboBoxModeloErgometro->isEnabled() && d.pComboBoxLubAutomatica->isEnabled());
}

TEST_F(Paginas, ShiftF11AloneCallsTheDicomHook)
{
    TpFrmDialogoConfigGerais d;
    int chamadas = 0;
    d.MostraConfiguracaoDicom = [&] { ++chamadas; };
    // The key goes to an edit inside the dialog, so the shortcut must work wherever the focus is,
    // not just on the form itself.
    QTest::keyClick(d.pEditServidorEnvio, Qt::Key_F11, Qt::ShiftModifier);
    EXPECT_EQ(chamadas, 1);
    // Three near misses follow: an extra Ctrl, no Shift, and another function key. The count must
    // stay at 1.
    QTest::keyClick(d.pEditServidorEnvio, Qt::Key_F11, Qt::ShiftModifier | Qt::ControlModifier);
    QTest::keyClick(d.pEditServidorEnvio, Qt::Key_F11);
    QTest::keyClick(d.pEditServidorEnvio, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(chamadas, 1);
    d.MostraConfiguracaoDicom = nullptr;
    QTest::keyClick(d.pEditServidorEnvio, Qt::Key_F11, Qt::ShiftModifier); // unset: nothing
}

TEST_F(Paginas, PrintingMethodBoxesActAsAPair)
{
    TpFrmDialogoConfigGerais d;
    d.CarregaConfiguracoes();
    // With nothing stored, normal printing is the default, and the clicks below depend on starting
    // from it.
    ASSERT_TRUE(d.pCheckBoxImpressaoNormal->isChecked());
    d.DialogoAlterado = false;
    // A real click toggles the box as a user would; the handler then has to untick the other one.
    QTest::mouseClick(d.pCheckBoxImpressaoPorImagens, Qt::LeftButton);
    EXPECT_FALSE(d.pCheckBoxImpressaoNormal->isChecked());
    EXPECT_TRUE(d.pComboBoxResolucaoDasImagensAoImprimir->isEnabled());
    EXPECT_TRUE(d.DialogoAlterado);
    QTest::mouseClick(d.pCheckBoxImpressaoNormal, Qt::LeftButton);
    EXPECT_FALSE(d.pCheckBoxImpressaoPorImagens->isChecked());
    // The resolution matters only when printing as images, so it is disabled again together with
    // that method.
    EXPECT_FALSE(d.pComboBoxResolucaoDasImagensAoImprimir->isEnabled());
}

TEST_F(Paginas, ColourButtonsChangeTheirPanelOrSwatchOnOk)
{
    TpFrmDialogoConfigGerais d;
    d.CarregaConfiguracoes();
    // Known starting colours, so the script can check that each chooser opens on the colour its
    // control has now.
    d.pPanelBarraBloco->SetFontColor(0x000011);
    d.pShapeDP->SetBrushColor(0x002200);
    {
        testsupport::ScriptedChoosers cores;
        // Answers are used in click order; the last one, nullopt, stands for a cancelled chooser.
        cores.ExpectColor(0x000011, 0x0000FF).ExpectColor(0x002200, 0x00FF00).ExpectColor(std::nullopt);
        d.DialogoAlterado = false;
        d.Button4->click();
        d.pButtonDP->click();
        EXPECT_TRUE(d.DialogoAlterado);
        // Cleared again so that the cancelled choice can be seen to leave the dialog unchanged.
        d.DialogoAlterado = false;
        d.pButtonVECarga->click(); // cancelled
        EXPECT_FALSE(d.DialogoAlterado);
    }
    EXPECT_EQ(d.pPanelBarraBloco->FontColor(), 0x0000FF);
    // This button changes the text colour only; the panel's background stays as it was.
    EXPECT_EQ(d.pPanelBarraBloco->Color(), 0xC0C0C0);
    EXPECT_EQ(d.pShapeDP->BrushColor(), 0x00FF00);
    EXPECT_EQ(d.pShapeVECarga->BrushColor(), 0xFF00FF);
}

TEST_F(Paginas, EnvironmentSwitchesEnableTheirControls)
{
    TpFrmDialogoConfigGerais d;
    d.CarregaConfiguracoes();
    d.pCheckBoxPosAutomaticoCampo->setChecked(false);
    EXPECT_FALSE(d.pLabelTempoPosY->isEnabled() || d.pComboBoxTempoAposY->isEnabled());
    d.pCheckBoxRegistroAutomaticoAtivo->setChecked(false);
    EXPECT_FALSE(d.pRadioGroupRegistroAutomatico->isEnabled());
    d.pCheckBoxRegistroAutomaticoAtivo->setChecked(true);
    EXPECT_TRUE(d.pRadioGroupRegistroAutomatico->isEnabled());
    d.pCheckBoxVentilometria->setChecked(true);
    // Ticked beforehand, so that switching ventilometry off can be seen to untick the box as well
    // as disable it.
    d.pCheckBoxVentilometriaVisivel->setChecked(true);
    d.pCheckBoxVentilometria->setChecked(false);
    EXPECT_FALSE(d.pCheckBoxVentilometriaVisivel->isChecked());
    EXPECT_FALSE(d.pCheckBoxVentilometriaVisivel->isEnabled());
    d.DialogoAlterado = false;
    d.pGroupBoxCronoEstagios->SetItemIndex(1);
    EXPECT_TRUE(d.DialogoAlterado);
    d.pBotaoCalibrarMonitor->click(); // without the display scale: nothing opens

    // With it, the monitor calibration of its calibrator opens over the dialog.
    TKinvex kinvex;
    pKinvex = &kinvex;
    bool abriu = false;
    // The calibration window is modal, so click() does not return until it closes. The timer is
    // queued first and fires inside that window's event loop, where it notes the window and
    // cancels it; without it the test would hang.
    QTimer::singleShot(0, [&] {
        // The cast gives null both when no modal window is open and when it is of another type, so
        // either one fails the test.
        auto *f = qobject_cast<TpFrmCalibracaoMonitor *>(QApplication::activeModalWidget());
        abriu = f != nullptr;
        if (f)
            f->pBotaoCancelar->click();
    });
    d.pBotaoCalibrarMonitor->click();
    // If no window opened, the timer is still waiting. It must fire now, while `abriu`, which it
    // holds by reference, still exists.
    QCoreApplication::processEvents(); // the timer has run either way
    pKinvex = nullptr;
    EXPECT_TRUE(abriu);
}

TEST_F(Paginas, FitnessTablesHoldThePrintedValues)
{
    // No settings are loaded here: the tables are filled by the dialog's constructor.
    TpFrmDialogoConfigGerais d;
    // Asserted because both pages are fetched by index right below.
    ASSERT_EQ(d.pNotebookTabelaAptidao->count(), 2);
    QStringList aha, cooper;
    // findChildren also searches nested widgets, so every label on the page is counted wherever it
    // sits.
    for (QLabel *l : d.pNotebookTabelaAptidao->widget(0)->findChildren<QLabel *>())
        aha << l->text();
    for (QLabel *l : d.pNotebookTabelaAptidao->widget(1)->findChildren<QLabel *>())
        cooper << l->text();
    // Title, header of six, two sex rows and ten rows of six.
    EXPECT_EQ(aha.size(), 1 + 6 + 2 + 60);
    // Here the header and rows have seven columns: 1 title, 7 headings, 2 sex rows and twelve rows
    // of seven, 94 labels in all, against 69 for the first table.
    EXPECT_EQ(cooper.size(), 1 + 7 + 2 + 84);
    EXPECT_TRUE(aha.contains(QStringLiteral("Tabela da AHA")) && aha.contains(QStringLiteral("> 41")));
    EXPECT_TRUE(cooper.contains(QStringLiteral("Superior")) && cooper.contains(QStringLiteral("36,5-44,2")));
    // Counts whole texts only, so a label that merely contains \"> 60\" would not add to the two.
    EXPECT_EQ(cooper.count(QStringLiteral("> 60")), 2);
}

} // namespace

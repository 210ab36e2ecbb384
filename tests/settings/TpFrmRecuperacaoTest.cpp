// The recovery settings dialog: the entries and their checks in both modes and speed units,
// what OK takes over (only what the user changed), Cancel, and the store loading and saving
// the dialog's fields.

#include "ArquivoTeste.h"
#include "RampaTeste.h"

#include "platform/ini/TIniFile.h"
#include "platform/ui/ModalResult.h"
#include "settings/ControlesConfiguracao.h"
#include "settings/TpFrmRecuperacao.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace settingstest;
using platform::text::LoadStr;
using platform::text::StrId;
using rampateste::Ativa;
using rampateste::Digita;

namespace {

// Fixture for the recovery dialog and the settings dialog that stores its values. Building d links
// the two: the tests change fields of d and read them through configuracoes, or the other way
// round, with no call in between to connect them.
class Recuperacao : public testsupport::CommonFolderTest {
protected:
    void SetUp() override
    {
        CommonFolderTest::SetUp();
        platform::paths::CreateProductFolder();
        configuracoes = std::make_unique<TpFrmDialogoConfigGerais>();
        pFrmDialogoConfigGerais = configuracoes.get();
        // These two maxima are the limits the fixed protocol is checked against. The message texts
        // expected further down are derived from them, so changing one here changes those texts
        // too.
        configuracoes->VelocidadeMaximaEsteira = 16;
        configuracoes->InclinacaoMaximaEsteira = 20;
        // Item 1 of the combo box is km/h and item 0 is mph. The speed fields stay in km/h under
        // both; the unit affects what is shown and typed.
        Unidade(1); // km/h
        d = std::make_unique<TpFrmRecuperacao>();
    }
    // Takes things down in the reverse order of SetUp: the recovery dialog goes while the settings
    // dialog it is linked to still exists, and the global pointer is cleared before its object is
    // destroyed.
    void TearDown() override
    {
        d.reset();
        pFrmDialogoConfigGerais = nullptr;
        configuracoes.reset();
        CommonFolderTest::TearDown();
    }

    void Unidade(int item) { configuracoes->pComboBoxUnidadeVelocidade->setCurrentIndex(item); }
    // OK or Cancel as the user clicks them; the dialog closes once control returns to it.
    void Clica(QPushButton *botao)
    {
        QTest::mouseClick(botao, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TpFrmDialogoConfigGerais> configuracoes;
    std::unique_ptr<TpFrmRecuperacao> d;
};

TEST_F(Recuperacao, ConstructionDefaultsAndRegistrationWithTheStore)
{
    EXPECT_EQ(d->TempoEntreRegistros, 3);
    EXPECT_FLOAT_EQ(d->VelocidadeRecuperacao, 3.0f);
    EXPECT_FLOAT_EQ(d->PercVelocidadeRecuperacao, 40.0f);
    EXPECT_TRUE(d->RecuperacaoFixa);
    EXPECT_EQ(d->DigitosAceitos, "0123456789");
    d->PercInclinacaoRecuperacao = 12.5f;
    // The value was written to the dialog's field just before, so reading it here shows that the
    // store sees the current field and not a copy taken at construction.
    EXPECT_FLOAT_EQ(configuracoes->ValoresRecuperacao().PercInclinacaoRecuperacao, 12.5f);
}

TEST_F(Recuperacao, PercentagesAreCheckedUpTo100AndTheTypeSwitchShowsThem)
{
    d->RecuperacaoFixa = false;
    d->PercVelocidadeRecuperacao = 33.333f;
    d->PercInclinacaoRecuperacao = 50;
    Ativa(*d);
    EXPECT_EQ(d->pRadioGroupTipo->ItemIndex(), 1);
    EXPECT_TRUE(d->Alterado); // the opening moved the radio group from its first item
    EXPECT_EQ(d->pGroupBoxProtocolo->title(), LoadStr(48627));
    EXPECT_EQ(d->pLabelUnidadeVelocidade->text(), "%");
    // The opening shows one decimal, so 33.333 appears as 33,3 while the field keeps its full
    // value.
    EXPECT_EQ(d->pEditVelocidade->text(), "33,3");
    testsupport::saveWidgetPng(*d, QStringLiteral("recovery-percentages"));

    // The limit is inclusive: 100 passes and is rewritten with one decimal. It stays in the edit
    // only, since the field changes at OK.
    Digita(d->pEditVelocidade, "100");
    EXPECT_EQ(d->pEditVelocidade->text(), "100,0");
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(24539), "Kinvex", platform::ui::mrOk);
        d->pEditVelocidade->setFocus(Qt::TabFocusReason);
        d->pEditVelocidade->selectAll();
        QTest::keyClicks(d->pEditVelocidade, QStringLiteral("100.1"));
        d->pEditInclinacao->setFocus(Qt::TabFocusReason); // leaving the edit checks it
        QCoreApplication::processEvents();
        // An assertion that ends the test here, because the next line indexes the first box and
        // there must be one.
        ASSERT_EQ(caixas.Shown().size(), 1u);
        EXPECT_EQ(caixas.Shown()[0].icon, platform::ui::MessageIcon::Error);
    }
    // A refused entry brings back the stored field, 33.333 shown as 33,3, and not the 100,0 that
    // was accepted before it. The focus also returns to the edit, although it had moved to the
    // grade.
    EXPECT_EQ(d->pEditVelocidade->text(), "33,3");
    EXPECT_TRUE(d->pEditVelocidade->hasFocus());
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(24537), "Kinvex", platform::ui::mrOk);
        Digita(d->pEditInclinacao, "101");
    }
    EXPECT_EQ(d->pEditInclinacao->text(), "50,0");

    // To the fixed protocol and back: the fields are shown again, the percentages in the
    // general format.
    d->pRadioGroupTipo->SetItemIndex(0);
    EXPECT_EQ(d->pGroupBoxProtocolo->title(), LoadStr(48628));
    EXPECT_EQ(d->pLabelUnidadeVelocidade->text(), "km/h");
    EXPECT_EQ(d->pEditVelocidade->text(), "3,0");
    testsupport::saveWidgetPng(*d, QStringLiteral("recovery-fixed"));
    d->pRadioGroupTipo->SetItemIndex(1);
    // The text comes from the field again and not from the 33,3 shown earlier, so switching types
    // loses no digits.
    EXPECT_EQ(d->pEditVelocidade->text(), platform::text::FloatToStr(33.333f));
    EXPECT_EQ(d->pEditInclinacao->text(), "50");
}

TEST_F(Recuperacao, FixedSpeedInMphIsCheckedAgainstTheTreadmillMaximum)
{
    Unidade(0);
    Ativa(*d);
    EXPECT_FALSE(d->Alterado);
    EXPECT_EQ(d->pLabelUnidadeVelocidade->text(), "mph");
    // 3.0 km/h / 1.609344 = 1.864, shown as 1,9.
    EXPECT_EQ(d->pEditVelocidade->text(), "1,9");
    {
        testsupport::ScriptedMessageBoxes caixas;
        // The maximum is converted for the message: 16 / 1.609344 = 9.94, shown as 9,9. The 10 mph
        // typed is 16.09 km/h, just above it.
        caixas.Expect(LoadStr(24542) + "9,9 mph.", "Kinvex", platform::ui::mrOk);
        Digita(d->pEditVelocidade, "10");
    }
    EXPECT_EQ(d->pEditVelocidade->text(), "1,9");
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(LoadStr(24538) + "20,0 %.", "Kinvex", platform::ui::mrOk);
        Digita(d->pEditInclinacao, "20,5");
    }
    // The unit changes while the dialog is open. The next check already uses km/h, both in its
    // message and in the text it restores.
    Unidade(1);
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(LoadStr(24542) + "16,0 km/h.", "Kinvex", platform::ui::mrOk);
        Digita(d->pEditVelocidade, "16,1");
    }
    EXPECT_EQ(d->pEditVelocidade->text(), "3,0");
}

TEST_F(Recuperacao, KeysRefusedByTheFilters)
{
    Ativa(*d);
    d->pEditTempoEntreRegistros->setFocus();
    d->pEditTempoEntreRegistros->selectAll();
    // Both keys are refused, so the selected 3 is not replaced and remains selected; the 7 typed
    // next then takes its place.
    QTest::keyClicks(d->pEditTempoEntreRegistros, QStringLiteral("0a"));
    EXPECT_EQ(d->pEditTempoEntreRegistros->text(), "3");
    QTest::keyClicks(d->pEditTempoEntreRegistros, QStringLiteral("7"));
    EXPECT_EQ(d->pEditTempoEntreRegistros->text(), "7");

    d->pEditVelocidade->setFocus();
    d->pEditVelocidade->selectAll();
    // The minus and the x are dropped, the first point becomes a comma, and the second point and
    // the comma after it are refused because a decimal mark is already there. What remains is
    // 1,52.
    QTest::keyClicks(d->pEditVelocidade, QStringLiteral("-1.5.,x2"));
    EXPECT_EQ(d->pEditVelocidade->text(), "1,52");
    EXPECT_TRUE(d->Alterado);
}

TEST_F(Recuperacao, OkTakesOverOnlyWhatWasTyped)
{
    // Nothing typed: only the minutes (set here as the program would, not typed).
    Ativa(*d);
    d->pEditVelocidade->setText("9,9");
    d->pEditTempoEntreRegistros->setText("5");
    Clica(d->pBotaoOk);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FLOAT_EQ(d->VelocidadeRecuperacao, 3.0f);
    EXPECT_EQ(d->TempoEntreRegistros, 5);
    // The minutes are taken over without the changed flag, and on their own they do not mark the
    // configuration as modified.
    EXPECT_FALSE(configuracoes->ConfiguracaoModificada);

    // 3.0 km/h shown as "1,9" mph: changing the grade alone keeps the speed exact.
    Unidade(0);
    Ativa(*d);
    Digita(d->pEditInclinacao, "2");
    Clica(d->pBotaoOk);
    // Compared exactly on purpose. Reading the edit back would give 1.9 * 1.609344 = 3.058 km/h,
    // so each OK in mph would shift the stored speed.
    EXPECT_EQ(d->VelocidadeRecuperacao, 3.0f);
    EXPECT_FLOAT_EQ(d->InclinacaoRecuperacao, 2.0f);
    EXPECT_TRUE(configuracoes->ConfiguracaoModificada);

    // A typed speed in mph is stored in km/h.
    Ativa(*d);
    Digita(d->pEditVelocidade, "2,5");
    Clica(d->pBotaoOk);
    EXPECT_FLOAT_EQ(d->VelocidadeRecuperacao, float(2.5 * 1.609344));
    EXPECT_FLOAT_EQ(d->InclinacaoRecuperacao, 2.0f);
    // OK clears the flag that typing had set.
    EXPECT_FALSE(d->Alterado);
}

TEST_F(Recuperacao, CancelKeepsTheFieldsAndTheNextOpeningShowsThem)
{
    Ativa(*d);
    // 5 km/h is within the limit and passes the check, yet the field must still hold 3.0 after
    // Cancel.
    Digita(d->pEditVelocidade, "5");
    d->pRadioGroupTipo->SetItemIndex(1);
    Clica(d->pBotaoCancelar);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(d->RecuperacaoFixa);
    EXPECT_FLOAT_EQ(d->VelocidadeRecuperacao, 3.0f);
    Ativa(*d);
    EXPECT_EQ(d->pRadioGroupTipo->ItemIndex(), 0);
    EXPECT_EQ(d->pEditVelocidade->text(), "3,0");
    EXPECT_TRUE(d->Alterado); // the opening moved the radio group back to the stored type
}

TEST_F(Recuperacao, EmptyMinutesAtEnterKeepTheStoredValue)
{
    testsupport::ScriptedMessageBoxes caixas; // no box at all
    Ativa(*d);
    d->pEditTempoEntreRegistros->setFocus();
    d->pEditTempoEntreRegistros->selectAll();
    // Empty minutes are neither read as 0 nor refused: OK closes the dialog as usual and the
    // stored 3 remains.
    QTest::keyClick(d->pEditTempoEntreRegistros, Qt::Key_Backspace);
    EXPECT_EQ(d->pEditTempoEntreRegistros->text(), "");
    QTest::keyClick(d->pEditTempoEntreRegistros, Qt::Key_Return); // presses OK
    QCoreApplication::processEvents();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->ModalResult(), platform::ui::mrOk);
    EXPECT_EQ(d->TempoEntreRegistros, 3);
}

TEST_F(Recuperacao, TheProtocolsPageButtonShowsItCentredOnTheSettingsDialog)
{
    // The button reaches the dialog through this global, which SetUp leaves alone. It is cleared
    // at the end because the fixture owns the dialog and destroys it in TearDown.
    pFrmRecuperacao = d.get();
    configuracoes->setGeometry(100, 100, 900, 600);
    bool visto = false;
    // Queued before the click because the click does not return while the dialog is modal. The
    // lambda runs inside the dialog's own event loop, makes the checks there and cancels, which
    // lets the click return.
    QTimer::singleShot(0, d.get(), [&] {
        visto = QApplication::activeModalWidget() == d.get();
        // Within the rounding of an odd size.
        EXPECT_LE((d->frameGeometry().center() - configuracoes->frameGeometry().center()).manhattanLength(), 4);
        Clica(d->pBotaoCancelar);
    });
    QTest::mouseClick(configuracoes->pBotaoConfiguraRecuperacao, Qt::LeftButton);
    EXPECT_TRUE(visto);
    pFrmRecuperacao = nullptr;
}

TEST_F(Recuperacao, TheStoreLoadsAndSavesTheDialogsFields)
{
    // Speeds, grades and percentages are stored in thousandths, so 2500 is 2.5 and 60000 is 60.0.
    // The minutes are a plain number.
    EscreveIni("[Protocolo]\r\nRecuperacaoFixa=0\r\nVelocRecuperacao=2500\r\nInclRecuperacao=1500\r\n"
               "PercVelocRecuperacao=60000\r\nPercInclRecuperacao=25000\r\nTempoEntreRegistrosRecuperacao=4\r\n");
    configuracoes->CarregaConfiguracoes();
    EXPECT_FALSE(d->RecuperacaoFixa);
    EXPECT_FLOAT_EQ(d->VelocidadeRecuperacao, 2.5f);
    EXPECT_FLOAT_EQ(d->InclinacaoRecuperacao, 1.5f);
    EXPECT_FLOAT_EQ(d->PercVelocidadeRecuperacao, 60.0f);
    EXPECT_FLOAT_EQ(d->PercInclinacaoRecuperacao, 25.0f);
    EXPECT_EQ(d->TempoEntreRegistros, 4);

    // The fields are set directly with the dialog never shown: saving reads the fields and not the
    // edits. The percentage is left as loaded and must come out as the same 60000.
    d->VelocidadeRecuperacao = 3.0f;
    d->TempoEntreRegistros = 6;
    configuracoes->SalvaConfiguracoes();
    platform::ini::TIniFile ini(CaminhoArquivoIni());
    EXPECT_EQ(ini.ReadString("Protocolo", "VelocRecuperacao", ""), "3000");
    EXPECT_EQ(ini.ReadString("Protocolo", "PercVelocRecuperacao", ""), "60000");
    EXPECT_EQ(ini.ReadString("Protocolo", "TempoEntreRegistrosRecuperacao", ""), "6");
}

} // namespace

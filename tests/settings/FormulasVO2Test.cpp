// The VO2 formula settings: the dialog chosen by the protocol row and the ergometer shown, what
// OK stores, the ramp dialog's formula table and kept "Outra" terms, the checks of the terms,
// the formula name and the store's save.

#include "ArquivoTeste.h"
#include "RampaTeste.h"

#include "platform/ini/TIniFile.h"
#include "platform/ui/ModalResult.h"
#include "settings/ControlesConfiguracao.h"
#include "settings/NomeFormulaVO2.h"
#include "settings/TpFrmConfigurarVO2.h"
#include "settings/TpFrmConfigurarVO2Rampa.h"
#include "settings/TpFrmRecuperacao.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <functional>

using namespace settingstest;
using platform::text::LoadStr;
using platform::text::StrId;
using platform::ui::mrOk;

namespace {

// Gives each test a database module, a settings dialog published through its global pointer, and
// one protocol row. A test normally sets the stored formulas, calls Protocolo to fix the family,
// then Configura to work the dialog that opens, and finally reads the fields in configuracoes.
class FormulasVO2 : public testsupport::CommonFolderTest {
protected:
    void SetUp() override
    {
        CommonFolderTest::SetUp();
        platform::paths::CreateProductFolder();
        modulo_ = std::make_unique<ModuloSemBase>();
        configuracoes = std::make_unique<TpFrmDialogoConfigGerais>();
        pFrmDialogoConfigGerais = configuracoes.get();
        // The kept "Outra" terms are not members of any dialog and outlive a test, so they are
        // cleared to keep one test's terms out of the next.
        TermoOutraRampa1 = TermoOutraRampa2 = 0;
    }
    void TearDown() override
    {
        // The global pointer is cleared before the dialog it points to is destroyed, so it never
        // dangles. The rest is taken down in the reverse order of SetUp.
        pFrmDialogoConfigGerais = nullptr;
        configuracoes.reset();
        modulo_.reset();
        CommonFolderTest::TearDown();
    }

    // The current protocol row and the ergometer shown (0 treadmill, 1 cycle ergometer).
    void Protocolo(const char *nome, const char *tipo, int ergometro)
    {
        // The data set gets the address of linha_, which is why the row is a member and not a
        // local: it must still exist when the protocol is read after this call returns.
        linha_.valores = {{"Numero", std::int32_t(1)}, {"Nome", QString::fromUtf8(nome)}, {"Tipo", QString::fromUtf8(tipo)}};
        platform::db::TClientDataSet &p = modulo_->modulo.pClientDataSetProtocolos;
        // The set is closed before it gets its provider and is opened afterwards, so that the new
        // row is the one read.
        p.Close();
        p.SetProvider(&linha_);
        p.Open();
        configuracoes->pComboBoxErgometro->setCurrentIndex(ergometro);
    }

    // Presses the formula button; `acao` acts on the dialog it shows, of the type expected.
    template <typename Dialogo>
    void Configura(const std::function<void(Dialogo &)> &acao)
    {
        // Records that the action really ran on a dialog of the expected type.
        bool visto = false;
        // The click further down returns only after the modal dialog has closed, so the action is
        // queued first and runs inside that dialog's loop.
        QTimer::singleShot(0, configuracoes.get(), [&] {
            auto *d = qobject_cast<Dialogo *>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "not the expected dialog";
                // A dialog of the wrong type is rejected, so the test fails with a message instead
                // of hanging in the modal loop.
                if (auto *outro = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    outro->reject();
                return;
            }
            visto = true;
            // The action has to close the dialog itself, through OK or Cancel, or the click below
            // never returns.
            acao(*d);
        });
        configuracoes->pBotaoConfigurarFormulaVO2Click();
        EXPECT_TRUE(visto);
    }

    std::unique_ptr<TpFrmDialogoConfigGerais> configuracoes;

private:
    std::unique_ptr<ModuloSemBase> modulo_;
    rampateste::Linha linha_;
};

// Events are processed after the click so that work the buttons post, such as closing, is done
// before the next check.
void Clica(QPushButton *botao)
{
    QTest::mouseClick(botao, Qt::LeftButton);
    QCoreApplication::processEvents();
}

TEST_F(FormulasVO2, RampProtocolWithTheCycleShownOpensTheCyclePage)
{
    configuracoes->FormulaVO2Cicloergometro = 1;
    // The row is a ramp protocol, but the cycle is the ergometer shown, and that decides: the
    // general dialog opens on its cycle page, not the ramp dialog.
    Protocolo("Rampa ciclo", "rampa", 1);
    Configura<TpFrmConfigurarVO2>([](TpFrmConfigurarVO2 &d) {
        EXPECT_EQ(d.pNotebookProtocolos->currentIndex(), TpFrmConfigurarVO2::FamiliaCicloergometro);
        EXPECT_EQ(d.pRadioGroupFormulaVO2Cicloergometro->ItemIndex(), 1);
        // The page name keeps the doubled "&" that Qt uses in captions for a plain one.
        EXPECT_EQ(d.pNotebookFormulasCicloergometro->currentWidget()->objectName(), "ACSM - Lea && Febiger");
        for (int i = 0; i < 3; ++i) {
            d.pRadioGroupFormulaVO2Cicloergometro->SetItemIndex(i);
            EXPECT_EQ(d.pNotebookFormulasCicloergometro->currentIndex(), i);
            testsupport::saveWidgetPng(d, QStringLiteral("vo2-cycle-%1").arg(i));
        }
        d.pRadioGroupFormulaVO2Cicloergometro->SetItemIndex(2);
        Clica(d.pBotaoOk); // no terms to check on this page
    });
    EXPECT_EQ(configuracoes->FormulaVO2Cicloergometro, 2);
    EXPECT_TRUE(configuracoes->DialogoAlterado);
    EXPECT_EQ(configuracoes->pLabelNomeFormula->text(), "ACSM - Guidelines 2000");
}

TEST_F(FormulasVO2, BrucePageStoresTheBruceChoiceAndTermsOnly)
{
    // The name is in lower case on purpose: the Bruce family is recognised whatever the case.
    Protocolo("bruce", "Estágios", 0);
    Configura<TpFrmConfigurarVO2>([](TpFrmConfigurarVO2 &d) {
        EXPECT_EQ(d.pNotebookProtocolos->currentIndex(), TpFrmConfigurarVO2::FamiliaBruce);
        // Terms are shown with a decimal comma and three places. The pair 1 and 0 is the neutral
        // one, which leaves a formula unmodified.
        EXPECT_EQ(d.pEditCorrecaoVO2BruceTermo1->text(), "1,000");
        EXPECT_EQ(d.pEditCorrecaoVO2BruceTermo2->text(), "0,000");
        for (int i = 0; i < 4; ++i) {
            d.pRadioGroupFormulaVO2Bruce->SetItemIndex(i);
            // There are four choices but three pages: choices 2 and 3 share the last one, so the
            // pages run 0, 1, 2, 2.
            EXPECT_EQ(d.pNotebookFormulasBruce->currentIndex(), std::min(i, 2));
            testsupport::saveWidgetPng(d, QStringLiteral("vo2-bruce-%1").arg(i));
        }
        d.pRadioGroupFormulaVO2Bruce->SetItemIndex(2);
        // Both terms leave their neutral values, which is why the label checked afterwards ends in
        // "mod.".
        d.pEditCorrecaoVO2BruceTermo1->setText("1,1");
        d.pEditCorrecaoVO2BruceTermo2->setText("0,2");
        Clica(d.pBotaoOk);
    });
    EXPECT_EQ(configuracoes->FormulaVO2Bruce, 2);
    EXPECT_FLOAT_EQ(configuracoes->FatorCorrecaoVO2BruceTermo1, 1.1f);
    EXPECT_FLOAT_EQ(configuracoes->FatorCorrecaoVO2BruceTermo2, 0.2f);
    // The other family keeps its formula 0 and its terms 1 and 0, so OK must write only the fields
    // of the page shown.
    EXPECT_EQ(configuracoes->FormulaVO2Outros, 0);
    EXPECT_FLOAT_EQ(configuracoes->FatorCorrecaoVO2OutrosTermo1, 1.0f);
    EXPECT_FLOAT_EQ(configuracoes->FatorCorrecaoVO2OutrosTermo2, 0.0f);
    EXPECT_EQ(configuracoes->pLabelNomeFormula->text(), "ACSM corrida mod.");
}

TEST_F(FormulasVO2, OtherProtocolsPageChecksItsTermsAndCancelStoresNothing)
{
    // This protocol is neither a ramp nor Bruce, so it falls to the page for all the others.
    Protocolo("Ellestad", "Estágios", 0);
    Configura<TpFrmConfigurarVO2>([](TpFrmConfigurarVO2 &d) {
        EXPECT_EQ(d.pNotebookProtocolos->currentIndex(), TpFrmConfigurarVO2::FamiliaOutros);
        for (int i = 0; i < 3; ++i) {
            d.pRadioGroupFormulaVO2Outros->SetItemIndex(i);
            // Choices 1 and 2 share a page here, giving 0, 1, 1.
            EXPECT_EQ(d.pNotebookFormulasOutros->currentIndex(), std::min(i, 1));
            testsupport::saveWidgetPng(d, QStringLiteral("vo2-others-%1").arg(i));
        }
        // The loop has left choice 2 selected, and for it a first term of zero is refused with a
        // message while the dialog stays open.
        d.pEditCorrecaoVO2OutrosTermo1->setText("0");
        {
            // The inner block limits the scripted answer to the OK click, so Cancel runs without
            // one.
            testsupport::ScriptedMessageBoxes caixas;
            caixas.Expect(StrId(38664), StrId(38665), mrOk);
            Clica(d.pBotaoOk);
        }
        EXPECT_TRUE(d.isVisible());
        Clica(d.pBotaoCancelar);
    });
    // The loop had moved the choice to 2, so finding 0 here shows that Cancel stored nothing.
    EXPECT_EQ(configuracoes->FormulaVO2Outros, 0);
    EXPECT_FALSE(configuracoes->DialogoAlterado);
    EXPECT_EQ(configuracoes->pLabelNomeFormula->text(), "Balke");
}

TEST_F(FormulasVO2, RampFosterIsStoredWithItsTermsAndSaved)
{
    TpFrmRecuperacao recuperacao; // registered: the save writes its fields
    Protocolo("Rampa", "Rampa", 0);
    Configura<TpFrmConfigurarVO2Rampa>([](TpFrmConfigurarVO2Rampa &d) {
        EXPECT_EQ(d.pRadioGroupFormulaVO2Rampa->ItemIndex(), 0);
        EXPECT_EQ(d.pNotebookFormulas->currentIndex(), 0);
        testsupport::saveWidgetPng(d, QStringLiteral("vo2-ramp-acsm"));
        d.pRadioGroupFormulaVO2Rampa->SetItemIndex(1);
        EXPECT_EQ(d.pNotebookFormulas->currentIndex(), 1);
        // Choosing a Foster formula fills in its own terms, and OK stores these together with the
        // choice.
        EXPECT_EQ(d.pEditCorrecaoVO2Termo1->text(), "0,694");
        EXPECT_EQ(d.pEditCorrecaoVO2Termo2->text(), "3,330");
        testsupport::saveWidgetPng(d, QStringLiteral("vo2-ramp-other"));
        Clica(d.pBotaoOk);
    });
    EXPECT_EQ(configuracoes->FormulaVO2Rampa, 1);
    EXPECT_FLOAT_EQ(configuracoes->FatorCorrecaoRampa1, 0.694f);
    EXPECT_FLOAT_EQ(configuracoes->FatorCorrecaoRampa2, 3.33f);
    EXPECT_EQ(configuracoes->pLabelNomeFormula->text(), "Foster - suporte mãos");

    configuracoes->SalvaConfiguracoes();
    platform::ini::TIniFile ini(CaminhoArquivoIni());
    // The values are read as strings to fix the format of the file too: a decimal comma and three
    // places, so 3.33 is written as "3,330".
    EXPECT_EQ(ini.ReadString("Protocolo", "FormulaVO2Rampa", ""), "1");
    EXPECT_EQ(ini.ReadString("Protocolo", "FatorCorrecaoRampa1", ""), "0,694");
    EXPECT_EQ(ini.ReadString("Protocolo", "FatorCorrecaoRampa2", ""), "3,330");
    EXPECT_EQ(ini.ReadString("Protocolo", "VelocRecuperacao", ""), "3000");
}

TEST_F(FormulasVO2, RampDialogOpensOnTheStoredTermsAndKeepsTheOtherTerms)
{
    configuracoes->FormulaVO2Rampa = 3;
    configuracoes->FatorCorrecaoRampa1 = 1.2f;
    configuracoes->FatorCorrecaoRampa2 = -0.5f;
    Protocolo("Rampa", "RAMPA", 0);
    Configura<TpFrmConfigurarVO2Rampa>([](TpFrmConfigurarVO2Rampa &d) {
        EXPECT_EQ(d.pRadioGroupFormulaVO2Rampa->ItemIndex(), 3);
        EXPECT_EQ(d.pEditCorrecaoVO2Termo1->text(), "1,200");
        // Opening on "Outra" also copies the stored terms to the kept ones, so they can return
        // after another formula has been tried.
        EXPECT_FLOAT_EQ(TermoOutraRampa1, 1.2f);
        // The user types new terms, tries ACSM and comes back to "Outra".
        d.pEditCorrecaoVO2Termo1->selectAll();
        // The terms are typed rather than set by setText, because QLineEdit reports only user
        // edits as textEdited.
        QTest::keyClicks(d.pEditCorrecaoVO2Termo1, "1,05");
        d.pEditCorrecaoVO2Termo2->selectAll();
        QTest::keyClicks(d.pEditCorrecaoVO2Termo2, "0,5");
        d.pRadioGroupFormulaVO2Rampa->SetItemIndex(0);
        // For ACSM the edits show plain "1" and "0", without the three places the other formulas
        // use.
        EXPECT_EQ(d.pEditCorrecaoVO2Termo1->text(), "1");
        EXPECT_EQ(d.pEditCorrecaoVO2Termo2->text(), "0");
        // Filling the edits from the program must not count as typing, or the choice would jump to
        // "Outra" as soon as a formula was selected.
        EXPECT_EQ(d.pRadioGroupFormulaVO2Rampa->ItemIndex(), 0); // the handler stayed out
        d.pRadioGroupFormulaVO2Rampa->SetItemIndex(3);
        // The typed "1,05" comes back as "1,050": it was kept as a number and formatted again.
        EXPECT_EQ(d.pEditCorrecaoVO2Termo1->text(), "1,050");
        EXPECT_EQ(d.pEditCorrecaoVO2Termo2->text(), "0,500");
        // Typing over a Foster term turns the choice into "Outra".
        d.pRadioGroupFormulaVO2Rampa->SetItemIndex(2);
        QTest::keyClicks(d.pEditCorrecaoVO2Termo2, "1");
        EXPECT_EQ(d.pRadioGroupFormulaVO2Rampa->ItemIndex(), 3);
        EXPECT_EQ(d.FormulaAnterior, 3);
        Clica(d.pBotaoCancelar);
    });
    EXPECT_EQ(configuracoes->FormulaVO2Rampa, 3);
    // The 1.05 typed and kept during the session does not reach the settings after Cancel.
    EXPECT_FLOAT_EQ(configuracoes->FatorCorrecaoRampa1, 1.2f);
    EXPECT_EQ(configuracoes->pLabelNomeFormula->text(), "Outra");
}

TEST_F(FormulasVO2, RampOtherTermsAreCheckedAtOk)
{
    TpFrmConfigurarVO2Rampa d;
    rampateste::Ativa(d);
    d.pRadioGroupFormulaVO2Rampa->SetItemIndex(3);
    struct Caso {
        const char *termo1, *termo2;
        std::vector<int> mensagens;
    };
    // Message 38666 answers a term that is not a number, and 38664 a first term of zero. With "0"
    // and "x" both appear, the unreadable term first. With "x" and "0" only 38666 appears, so an
    // unreadable first term is not reported as zero too, and a zero second term is accepted.
    for (const Caso &c : {Caso{"0", "1", {38664}}, Caso{"0", "x", {38666, 38664}}, Caso{"x", "0", {38666}}}) {
        SCOPED_TRACE(c.termo1 + std::string(" / ") + c.termo2);
        d.pEditCorrecaoVO2Termo1->setText(c.termo1);
        d.pEditCorrecaoVO2Termo2->setText(c.termo2);
        testsupport::ScriptedMessageBoxes caixas;
        for (int m : c.mensagens)
            caixas.Expect(StrId(m), StrId(38665), mrOk);
        // Every case must leave the dialog open, because the next one goes on with the same
        // dialog.
        Clica(d.pBotaoOk);
        EXPECT_TRUE(d.isVisible());
    }
    // ACSM needs no check.
    d.pRadioGroupFormulaVO2Rampa->SetItemIndex(0);
    Clica(d.pBotaoOk);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.ModalResult(), mrOk);
}

TEST_F(FormulasVO2, HandEditedAcsmTermsInTheFileShowAsModified)
{
    // The dialog gives ACSM the terms 1 and 0, so a first term of 1,1 with formula 0 comes from
    // editing the file. The name must then show that the terms differ.
    EscreveIni("[Protocolo]\r\nFormulaVO2Rampa=0\r\nFatorCorrecaoRampa1=1,1\r\nFatorCorrecaoRampa2=0\r\n");
    configuracoes->CarregaConfiguracoes();
    Protocolo("Rampa", "Rampa", 0);
    configuracoes->AtualizaNomeFormula();
    EXPECT_EQ(configuracoes->pLabelNomeFormula->text(), LoadStr(37007));
    // The cycle's formula shows its "&" once.
    configuracoes->FormulaVO2Cicloergometro = 1;
    // The protocol row is still a ramp, yet switching to the cycle makes the label name the
    // cycle's formula.
    configuracoes->pComboBoxErgometro->setCurrentIndex(1);
    configuracoes->AtualizaNomeFormula();
    EXPECT_EQ(configuracoes->pLabelNomeFormula->text(), "ACSM - Lea & Febiger");
}

TEST_F(FormulasVO2, FormulaNameOfEveryFamilyAndChoice)
{
    struct Caso {
        const char *tipo, *nome;
        bool bicicleta;
        int formula;
        float termo1, termo2;
        const char *esperado;
    };
    // The cycle flag is looked at before the type and the name, so a Bruce row with the flag set
    // still gets a cycle name. The type and the name are matched in either case. A first term
    // other than 1 or a second other than 0 adds the suffix, except for "Bruce" and "Balke", which
    // stay plain even with a first term of 2. An index outside the family gives an empty name.
    const Caso casos[] = {
        {"Rampa", "R1", false, 0, 1, 0, "ACSM"},
        {"rampa", "R1", false, 0, 1.1f, 0, "ACSM modificada"},
        {"Rampa", "R1", false, 1, 0.694f, 3.33f, "Foster - suporte mãos"},
        {"Rampa", "R1", false, 2, 0.869f, -0.07f, "Foster - sem suporte mãos"},
        {"Rampa", "R1", false, 3, 1, 0, "Outra"},
        {"Rampa", "R1", false, 4, 1, 0, ""},
        {"Rampa", "Bruce", true, 0, 1, 0, "Rampa"},
        {"Estágios", "Bruce", true, 1, 1, 0, "ACSM - Lea && Febiger"},
        {"Manual", "M", true, 2, 1, 0, "ACSM - Guidelines 2000"},
        {"Manual", "M", true, 5, 1, 0, ""},
        {"Estágios", "BRUCE", false, 0, 2, 0, "Bruce"},
        {"Estágios", "Bruce", false, 1, 1, 0, "McConnel"},
        {"Estágios", "Bruce", false, 2, 1, 0, "ACSM corrida"},
        {"Estágios", "Bruce", false, 2, 1, 0.1f, "ACSM corrida mod."},
        {"Estágios", "Bruce", false, 3, 1, 0, "ACSM caminhada"},
        {"Estágios", "Bruce", false, 3, 0.9f, 0, "ACSM caminhada mod."},
        {"Estágios", "Bruce", false, -1, 1, 0, ""},
        {"Estágios", "Naughton", false, 0, 2, 0, "Balke"},
        {"Manual", "Manual", false, 1, 1, 0, "ACSM corrida"},
        {"Manual", "Manual", false, 1, 1.2f, 0, "ACSM corrida mod."},
        {"Estágios", "Naughton", false, 2, 1, 0, "ACSM caminhada"},
        {"Estágios", "Naughton", false, 2, 1, 3, "ACSM caminhada mod."},
        {"Estágios", "Naughton", false, 3, 1, 0, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.nome + " " + std::to_string(c.formula));
        TConfiguracoesGerais &g = *configuracoes;
        // All four families get the same index and the same terms, so only the type, the name and
        // the flag can pick the result. Index 1, for instance, is a Foster, McConnel, Lea or
        // running formula depending on the family, and a wrong choice shows at once.
        g.FormulaVO2Rampa = g.FormulaVO2Bruce = g.FormulaVO2Outros = g.FormulaVO2Cicloergometro = c.formula;
        g.FatorCorrecaoRampa1 = g.FatorCorrecaoVO2BruceTermo1 = g.FatorCorrecaoVO2OutrosTermo1 = c.termo1;
        g.FatorCorrecaoRampa2 = g.FatorCorrecaoVO2BruceTermo2 = g.FatorCorrecaoVO2OutrosTermo2 = c.termo2;
        // The function returns the "&&" form, while the label tested above shows a single "&", so
        // the doubling is removed when the label is updated and not here.
        EXPECT_EQ(NomeFormulaVO2(g, QString::fromUtf8(c.tipo), QString::fromUtf8(c.nome), c.bicicleta),
                  QString::fromUtf8(c.esperado));
    }
}

} // namespace

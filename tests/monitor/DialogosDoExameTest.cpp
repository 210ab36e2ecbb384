// The exam's small dialogs as a user answers them: each button and Esc give their result, the
// note takes 60 characters, the treadmill panel's toggles, the colouring question's choice, and
// the progress window giving way to the splash.

#include "monitor/DialogosDoExame.h"
#include "monitor/TpFrmSplashKinvex.h"
#include "platform/ui/ModalResult.h"
#include "tests/monitor/JanelaFixture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>

using namespace platform::ui;

namespace {
// Shows the dialog modally, runs `acao` inside, and returns the modal result.
int Responde(ModalDialog &d, const std::function<void()> &acao)
{
    // The action is queued before ShowModal because that call does not return until the dialog
    // closes; the zero timer fires inside the modal loop. The action must therefore close the
    // dialog itself, or the test hangs. Passing &d as context drops the call if the dialog is
    // destroyed first.
    QTimer::singleShot(0, &d, acao);
    return d.ShowModal();
}
int Clica(ModalDialog &d, QAbstractButton *b)
{
    return Responde(d, [b] { QTest::mouseClick(b, Qt::LeftButton); });
}
// The key goes to the dialog itself rather than to its focused child, so the result is the
// dialog's own answer to Esc.
int Esc(ModalDialog &d)
{
    return Responde(d, [&d] { QTest::keyClick(&d, Qt::Key_Escape); });
}
} // namespace

TEST(DialogosDoExame, ButtonsAndEscGiveTheirResults)
{
    // One instance of each dialog serves the whole test. nota, for example, is shown for OK, again
    // for Cancel and again for Esc, so a result left over from an earlier run would show up as a
    // mismatch.
    TpFrmInfoEscore info;
    TpFrmNota nota;
    TfrmFinalizarProva finaliza;
    TfrmSair sair;
    TpFrmCorDoTracado cor;
    TpFrmConfirmacao confirma;
    TpFrmSobreKinvex sobre;
    TpFrmMensagemDestacada mensagem;
    TpFrmPrecisaoEscores precisao;
    const struct {
        ModalDialog *d;
        QAbstractButton *botao;
        int resultado;
    } botoes[] = {{&info, info.pBotaoOk, mrOk},           {&nota, nota.pBotaoOk, mrOk},
                  {&nota, nota.pBotaoCancelar, mrCancel}, {&finaliza, finaliza.ButtonSim, 1},
                  {&finaliza, finaliza.ButtonNao, 2},     {&sair, sair.ButtonSim, 1},
                  {&sair, sair.ButtonNao, 2},             {&cor, cor.pBotaoOk, mrOk},
                  {&cor, cor.pBotaoCancelar, mrCancel},   {&confirma, confirma.pBotaoSim, 1},
                  {&confirma, confirma.pBotaoNao, 2},     {&sobre, sobre.pBotaoOk, mrOk},
                  {&mensagem, mensagem.Button1, mrOk},    {&precisao, precisao.pBotaoOk, mrOk}};
    for (const auto &b : botoes)
        EXPECT_EQ(Clica(*b.d, b.botao), b.resultado) << b.d->objectName().toStdString() << " "
                                                       << b.botao->objectName().toStdString();
    // Esc matches the "no" answer, 2, where the dialog has one. sobre and mensagem are listed
    // above with an OK button alone, and there Esc is expected to give 1.
    const std::pair<ModalDialog *, int> esc[] = {{&finaliza, 2}, {&confirma, 2}, {&nota, 2}, {&sobre, 1}, {&mensagem, 1}};
    for (const auto &[d, resultado] : esc)
        EXPECT_EQ(Esc(*d), resultado) << d->objectName().toStdString();
    EXPECT_EQ(confirma.windowTitle(), QStringLiteral("Tem certeza?"));
    EXPECT_EQ(finaliza.windowTitle(), QString::fromUtf8("Atenção!"));
    EXPECT_TRUE(precisao.pCheckBoxMostrarPopup->isChecked());
    // isHidden reports the label's own hidden flag. isVisible would be false for any child here,
    // since the dialog is already closed.
    EXPECT_TRUE(sobre.pLabelNroSerialEletro->isHidden());
    EXPECT_EQ(mensagem.pLabelMensagem->text(),
              QString::fromUtf8("A frequência cardíaca inferior é maior do que a superior. Por favor, corrija os valores."));
    // The list type is spelled out because the addresses have different class types, from which no
    // common pointer type would be deduced. The object name goes into the picture's name, so two
    // dialogs sharing one would share a file.
    for (ModalDialog *d : std::initializer_list<ModalDialog *>{&info, &nota, &finaliza, &sair, &cor, &confirma, &sobre,
                                                              &mensagem, &precisao})
        testsupport::saveWidgetPng(*d, QStringLiteral("monitor-dialog-") + d->objectName());
}

TEST(DialogosDoExame, NoteTakesSixtyCharactersAndTheFocus)
{
    TpFrmNota nota;
    const int r = Responde(nota, [&] {
        EXPECT_EQ(nota.focusWidget(), nota.pEditNota);
        // One character past the limit: 61 are typed and 60 must remain. Return in the edit then
        // has to close the dialog with mrOk, which also ends the modal run.
        QTest::keyClicks(nota.pEditNota, QString(61, QChar('a')));
        QTest::keyClick(nota.pEditNota, Qt::Key_Return);
    });
    EXPECT_EQ(r, mrOk);
    EXPECT_EQ(nota.pEditNota->text(), QString(60, QChar('a')));
}

TEST(DialogosDoExame, TreadmillPanelCommandsAndToggles)
{
    TpFrmEsteira e;
    // Each click is a separate modal run of the same panel. The order of the steps matters,
    // because the toggle left down by one run is the starting state of the next.
    EXPECT_EQ(Clica(e, e.pBotaoAvancaEstagio), 500);
    EXPECT_EQ(Clica(e, e.pBotaoZerarDistancia), 600);
    EXPECT_EQ(Clica(e, e.pSpeedButtonLimitacao), 700);
    EXPECT_TRUE(e.pSpeedButtonLimitacao->isChecked());
    EXPECT_EQ(Clica(e, e.pSpeedButtonVelRepouso), 800); // the other one goes up
    EXPECT_TRUE(e.pSpeedButtonVelRepouso->isChecked());
    EXPECT_FALSE(e.pSpeedButtonLimitacao->isChecked());
    EXPECT_EQ(Clica(e, e.pSpeedButtonVelRepouso), 800); // released: both up, still its result
    EXPECT_FALSE(e.pSpeedButtonVelRepouso->isChecked());
    EXPECT_FALSE(e.pSpeedButtonLimitacao->isChecked());
    EXPECT_EQ(Clica(e, e.pBotaoOK), mrOk);
    testsupport::saveWidgetPng(e, QStringLiteral("monitor-dialog-frmEsteira"));
}

TEST(DialogosDoExame, ColouringChoiceIsKeptWhenTheDialogCloses)
{
    TpFrmCorDoTracado cor;
    EXPECT_EQ(cor.OndeAplicar, 0);
    Responde(cor, [&] {
        // button(2) looks the radio button up by its group id, not by its position. Clicking it
        // leaves the dialog open, so the Cancel click is what ends the run.
        QTest::mouseClick(cor.pRadioGroupOndeAplicar->button(2), Qt::LeftButton);
        QTest::mouseClick(cor.pBotaoCancelar, Qt::LeftButton);
    });
    // Leaving by Cancel does not bring back the initial 0: callers read the choice from
    // OndeAplicar whatever the modal result was.
    EXPECT_EQ(cor.OndeAplicar, 2);
}

TEST(DialogosDoExame, ProgressGoesToTheSplashWhileItShows)
{
    TpFrmProgresso progresso;
    EXPECT_EQ(progresso.pProgressBar->value(), 0);
    progresso.AlteraProgresso(std::uint8_t{30}, QStringLiteral("Enviando"));
    // An empty text moves the bar to 45 and leaves the label as it was, so "Enviando" from the
    // previous call is still expected.
    progresso.AlteraProgresso(std::uint8_t{45}, QString());
    EXPECT_EQ(progresso.pProgressBar->value(), 45);
    EXPECT_EQ(progresso.pLabel->text(), QStringLiteral("Enviando"));
    testsupport::saveWidgetPng(progresso, QStringLiteral("monitor-dialog-FrmProgresso"));
    TpFrmSplashKinvex splash;
    // Declared after splash, so it is destroyed before the window that the global pointer refers
    // to.
    testemonitor::Aponta splashGlobal(pFrmSplashKinvex, splash);
    splash.show();
    progresso.AlteraProgresso(std::uint8_t{70}, QStringLiteral("Procurando"));
    // With the splash showing, 70 and "Procurando" must reach the splash alone; the progress
    // window keeps 45 and "Enviando" from before.
    EXPECT_EQ(progresso.pProgressBar->value(), 45);
    EXPECT_EQ(progresso.pLabel->text(), QStringLiteral("Enviando"));
    EXPECT_EQ(splash.Posicao(), 70);
    EXPECT_EQ(splash.pLabelMensagem->text(), QStringLiteral("Procurando"));
    splash.hide();
}

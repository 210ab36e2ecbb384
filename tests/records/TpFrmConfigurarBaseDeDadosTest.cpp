// The database location dialog: what it shows from DBC.INI, the connection test on real
// databases, what OK writes, and the ways out.
#include "DataModuleFixture.h"

#include "platform/ini/TIniFile.h"
#include "platform/paths/Paths.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/QtMessageBoxService.h"
#include "records/TpFrmConfigurarBaseDeDados.h"
#include "tests/support/ScriptedChoosers.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using platform::text::StrId;
using platform::ui::MessageIcon;

// Boxes whose text the test cannot know in advance (the engine's messages): kept and answered OK.
class CaixasAnotadas : public platform::ui::MessageBoxService {
public:
    // Installs itself for its own lifetime and puts the former service back when destroyed, so
    // nested services have to go in the reverse order of their making.
    CaixasAnotadas() : anterior_(platform::ui::SetMessageBoxService(this)) {}
    ~CaixasAnotadas() override { platform::ui::SetMessageBoxService(anterior_); }
    int Show(const platform::ui::MessageBoxRequest &pedido) override
    {
        // The request is kept as a copy, so a test can look at it after the call that asked for
        // the box has returned.
        vistas.push_back(pedido);
        return platform::ui::mrOk;
    }
    std::vector<platform::ui::MessageBoxRequest> vistas;

private:
    platform::ui::MessageBoxService *anterior_;
};

class ConfigurarBase : public DataModuleTest {
protected:
    // A file that is missing or cannot be opened reads as empty. The tests that compare the
    // contents before and after therefore write DBC.INI first.
    QByteArray Conteudo(const QString &arquivo)
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString Dbc() const { return TpDataModuleKinvexFirebird::CaminhoDBC(); }
    // The DLLS section as the first start writes it.
    void EscreveDllsPadrao() { Modulo().EscreveConfiguracaoPadrao(); }
    // Runs what is already pending in the event queue, for effects of a click that arrive only
    // through the event loop.
    static void Processa() { QCoreApplication::processEvents(); }
};

TEST_F(ConfigurarBase, ShowsTheServerLocationOfDbcIni)
{
    // The type is written in lower case here and as 'Rede' in a later test; the dialog must select
    // the server button for this spelling too.
    EscreveDBC(QStringLiteral("rede"), QStringLiteral("srv"), QStringLiteral("D:\\db\\x.fdb"));
    TpFrmConfigurarBaseDeDados dialogo;
    dialogo.show();
    EXPECT_TRUE(dialogo.pRadioButtonRede->isChecked());
    EXPECT_FALSE(dialogo.pRadioButtonLocal->isChecked());
    EXPECT_EQ(dialogo.pEditNomeServidor->text(), QStringLiteral("srv"));
    EXPECT_EQ(dialogo.pEditCaminhoServidor->text(), QStringLiteral("D:\\db\\x.fdb"));
    // With the server chosen, the local path and its button are out of use. OK is disabled as
    // well, since no connection test has succeeded yet in this dialog.
    EXPECT_FALSE(dialogo.pEditCaminhoLocal->isEnabled());
    EXPECT_FALSE(dialogo.pBotaoEscolherCaminho->isEnabled());
    EXPECT_FALSE(dialogo.pBotaoOK->isEnabled());
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Configurar Base de Dados"));
    testsupport::saveWidgetPng(dialogo, QStringLiteral("records-TpFrmConfigurarBaseDeDados-rede"));
}

TEST_F(ConfigurarBase, WithoutDbcIniTheTestRefuses)
{
    TpFrmConfigurarBaseDeDados dialogo;
    dialogo.show();
    testsupport::ScriptedMessageBoxes caixas;
    // The expected box and its answer have to be in place before the click, because the click is
    // what brings the box up.
    caixas.Expect(StrId(39343), StrId(49972), platform::ui::mrOk);
    dialogo.pBotaoTestar->click();
    EXPECT_EQ(caixas.Shown().at(0).icon, MessageIcon::Warning);
    EXPECT_FALSE(dialogo.pBotaoOK->isEnabled());
    // A refused test must not create the file as a side effect.
    EXPECT_FALSE(QFile::exists(Dbc()));
}

TEST_F(ConfigurarBase, ALocalDatabaseChosenTestedAndConfirmedIsWhereTheNextStartConnects)
{
    EscreveDllsPadrao();
    EscreveDBC(QStringLiteral("Rede"), QStringLiteral("10.0.0.9"), QStringLiteral("/srv/velha.fdb"));
    // Taken before the dialog writes anything, to prove later that OK leaves the DLLS section byte
    // for byte as it was.
    const QByteArray antes = Conteudo(Dbc());
    // The section runs to [DataBase] if that comes later, otherwise to the end of the file, which
    // a length of -1 means. With [DLLS] at 0 and [DataBase] at 120 it is the first 120 bytes; with
    // [DLLS] at 60 and [DataBase] at 0, everything from 60 on.
    const QByteArray dlls = antes.mid(antes.indexOf("[DLLS]"), antes.indexOf("[DataBase]") > antes.indexOf("[DLLS]")
                                                                  ? antes.indexOf("[DataBase]") - antes.indexOf("[DLLS]")
                                                                  : -1);
    // The process number in the name keeps test programs that run at the same time from sharing
    // the file.
    const QString escolhida = QDir(QDir::tempPath()).filePath(QStringLiteral("kinvex-escolhida-%1.FDB")
                                                                   .arg(QCoreApplication::applicationPid()));
    QFile::remove(escolhida);
    // A fatal failure inside a helper only leaves the helper; the macro makes it end this test
    // too.
    ASSERT_NO_FATAL_FAILURE(testsupport::CopyNewDatabase(escolhida));

    TpFrmConfigurarBaseDeDados dialogo;
    dialogo.show();
    {
        // The scripted choosers live only in this block. Clicking the Local button is enough to
        // bring up the file dialog, so the answer is scripted before the click.
        testsupport::ScriptedChoosers escolhas;
        escolhas.ExpectFile(platform::ui::FileDialogKind::Open, escolhida);
        dialogo.pRadioButtonLocal->click();
        // Fatal, because the next line takes element 0.
        ASSERT_EQ(escolhas.FileRequests().size(), 1u);
        EXPECT_EQ(escolhas.FileRequests()[0].filter, QStringLiteral("Base de Dados Kinvex (FDB)|*.FDB"));
    }
    EXPECT_TRUE(dialogo.pRadioButtonLocal->isChecked());
    EXPECT_FALSE(dialogo.pRadioButtonRede->isChecked());
    EXPECT_EQ(dialogo.pEditCaminhoLocal->text(), escolhida);
    EXPECT_TRUE(dialogo.pEditNomeServidor->text().isEmpty());
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(39342), StrId(49972), platform::ui::mrOk);
        dialogo.pBotaoTestar->click();
        EXPECT_EQ(caixas.Shown().at(0).icon, MessageIcon::Information);
    }
    // Fatal, because click() on a disabled button does nothing and the checks below would then
    // fail for a misleading reason.
    ASSERT_TRUE(dialogo.pBotaoOK->isEnabled());
    dialogo.pBotaoOK->click();
    Processa();
    EXPECT_EQ(dialogo.ModalResult(), platform::ui::mrOk);

    const QByteArray depois = Conteudo(Dbc());
    // Read anew from the disk, so what is checked is what was really written and not the dialog's
    // own state.
    const platform::ini::TIniFile ini(Dbc());
    EXPECT_EQ(ini.ReadString("DataBase", "Tipo", ""), QStringLiteral("Local")) << depois.toStdString();
    EXPECT_EQ(ini.ReadString("DataBase", "Ip", ""), QStringLiteral("0.0.0.0")) << depois.toStdString();
    EXPECT_EQ(ini.ReadString("DataBase", "Local", ""), escolhida) << depois.toStdString();
    EXPECT_TRUE(depois.contains(dlls)) << "the DLLS section changed";

    // The program's next start opens the chosen file.
    Modulo().ConectaBaseDeDados();
    EXPECT_TRUE(codigosSaida.empty());
    EXPECT_EQ(Modulo().pDatabaseKinvex.database(), escolhida);
    // The connection is closed before the file under it is removed.
    Modulo().DesconectaBaseDeDados();
    QFile::remove(escolhida);
}

TEST_F(ConfigurarBase, AFileThatIsNoDatabaseFailsTheTestWithTheEnginesMessage)
{
    EscreveDllsPadrao();
    const QString arquivo = platform::paths::ProductFolder() + QStringLiteral("/texto.FDB");
    {
        // The block closes the file, so its 20000 bytes are on disk before the dialog tries to
        // open it as a database.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(20000, 'x'));
    }
    TpFrmConfigurarBaseDeDados dialogo;
    dialogo.show();
    // The path goes straight into the field, since a click on the Local button would ask for a
    // file.
    dialogo.pEditCaminhoLocal->setText(arquivo);
    dialogo.pBotaoOK->setEnabled(true); // as a successful test before would have left it
    CaixasAnotadas caixas;
    dialogo.pBotaoTestar->click();
    ASSERT_EQ(caixas.vistas.size(), 1u);
    EXPECT_EQ(caixas.vistas[0].icon, MessageIcon::Error);
    EXPECT_EQ(caixas.vistas[0].caption.Text(), platform::text::LoadStr(49972));
    EXPECT_FALSE(caixas.vistas[0].text.Text().isEmpty());
    // The engine's wording is not known here, so the test asks only for some text that is not the
    // one for success.
    EXPECT_NE(caixas.vistas[0].text.Text(), platform::text::LoadStr(39342));
    // A failed test must take back an OK that was enabled before, or an untested location could be
    // confirmed.
    EXPECT_FALSE(dialogo.pBotaoOK->isEnabled());
}

TEST_F(ConfigurarBase, InConfigurationRequiredModeCancelAsksFirstAndTheCloseBoxDoesNot)
{
    EscreveDllsPadrao();
    const QByteArray dbc = Conteudo(Dbc());
    TpFrmConfigurarBaseDeDados dialogo;
    // The mode and the reason are set before the dialog is shown, as the start-up would do.
    dialogo.SetConfiguracaoObrigatoria(true);
    dialogo.SetMotivoFalha(QStringLiteral("I/O error during \"open\""));
    dialogo.show();
    EXPECT_TRUE(dialogo.pLabelMotivoFalha->isVisible());
    EXPECT_TRUE(dialogo.pLabelMotivoFalha->text().contains(QStringLiteral("I/O error")));
    // Something the user typed, which must still be there after answering No.
    dialogo.pEditCaminhoLocal->setText(QStringLiteral("/algum/lugar.FDB"));
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(39347), StrId(49972), platform::ui::mrNo);
        dialogo.pBotaoCancelar->click();
        Processa();
        EXPECT_EQ(caixas.Shown().at(0).icon, MessageIcon::Question);
        // With No as the default button, pressing Enter on the question leaves the dialog open.
        EXPECT_EQ(caixas.Shown().at(0).defaultButton, platform::ui::mrNo);
    }
    EXPECT_TRUE(dialogo.isVisible());
    EXPECT_EQ(dialogo.pEditCaminhoLocal->text(), QStringLiteral("/algum/lugar.FDB"));
    testsupport::saveWidgetPng(dialogo, QStringLiteral("records-TpFrmConfigurarBaseDeDados-local"));
    {
        testsupport::ScriptedMessageBoxes caixas;
        // The same question again, now answered Yes: the earlier No must not have used it up.
        caixas.Expect(StrId(39347), StrId(49972), platform::ui::mrYes);
        dialogo.pBotaoCancelar->click();
        Processa();
    }
    EXPECT_FALSE(dialogo.isVisible());
    EXPECT_EQ(dialogo.ModalResult(), platform::ui::mrCancel);

    // The title bar: Cancel, no question (an unexpected box would fail the test).
    TpFrmConfigurarBaseDeDados outro;
    outro.SetConfiguracaoObrigatoria(true);
    outro.show();
    outro.close();
    Processa();
    EXPECT_FALSE(outro.isVisible());
    EXPECT_EQ(outro.ModalResult(), platform::ui::mrCancel);
    // Neither way out may touch DBC.INI.
    EXPECT_EQ(Conteudo(Dbc()), dbc);
}

// The dialog shown as the start-up shows it and driven by keys, with the real question boxes:
// Alt+C, then each answer to "Tem certeza...?" by its key; after each answer the dialog is looked
// at once its event loop has run a while.
struct CancelarPorTeclas {
    // One entry for each question seen. The text and the first flag are taken while the box is up,
    // before it is answered; the other two are filled in half a second after the answer.
    struct Visto {
        QString pergunta;
        bool dialogoVisivelComAPergunta = false;
        bool dialogoVisivelDepois = false;
        QString caminhoDepois;
    };
    std::vector<Visto> vistos;
    int resultado = -1;

    // The constructor runs the whole walk and returns once the dialog has ended. The steps go from
    // Cancelar to Responder to Olhar, then back to Cancelar while answers are left and the dialog
    // is open, and otherwise to Fim.
    CancelarPorTeclas(TpFrmConfigurarBaseDeDados &dialogo, std::vector<Qt::Key> respostas)
    {
        platform::ui::QtMessageBoxService reais;
        platform::ui::MessageBoxService *anterior = platform::ui::SetMessageBoxService(&reais);
        enum class Passo { Cancelar, Responder, Olhar, Fim } passo = Passo::Cancelar;
        std::size_t resposta = 0;
        QDeadlineTimer respondida;
        const QDeadlineTimer limite(30000);
        // Keys reach a window's shortcuts (the buttons' Alt letters) while it is the active one.
        const auto tecla = [](QWidget *janela, Qt::Key letra) {
            // The window is activated only when it is not active already, so the key goes to the
            // dialog or to the box as the step requires.
            if (QApplication::activeWindow() != janela)
                QApplication::setActiveWindow(janela);
            QTest::keyClick(janela, letra, Qt::AltModifier);
        };
        QTimer roteiro;
        // Each tick looks at the current step and returns at once if its condition is not met yet,
        // so the walk waits without blocking the event loop.
        QObject::connect(&roteiro, &QTimer::timeout, [&] {
            if (limite.hasExpired()) // a stuck walk ends instead of hanging the run
                passo = Passo::Fim;
            switch (passo) {
            case Passo::Cancelar:
                // Alt+C is sent only while the dialog itself is the topmost modal window, not
                // while a question lies over it.
                if (dialogo.isVisible() && QApplication::activeModalWidget() == &dialogo) {
                    tecla(&dialogo, Qt::Key_C);
                    passo = Passo::Responder;
                }
                break;
            case Passo::Responder:
                if (auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    vistos.push_back({caixa->text(), dialogo.isVisible(), false, QString()});
                    tecla(caixa, respostas.at(resposta++));
                    // Half a second of running events lets a dialog that closes late be caught,
                    // where a look right after the key would miss it.
                    respondida = QDeadlineTimer(500);
                    passo = Passo::Olhar;
                }
                break;
            case Passo::Olhar:
                if (!respondida.hasExpired())
                    break;
                vistos.back().dialogoVisivelDepois = dialogo.isVisible();
                vistos.back().caminhoDepois = dialogo.pEditCaminhoLocal->text();
                // With the single answer N the walk ends here although the dialog is still open,
                // and Fim then closes it.
                passo = resposta == respostas.size() || !dialogo.isVisible() ? Passo::Fim : Passo::Cancelar;
                break;
            case Passo::Fim:
                // This step repeats at each tick: a box left open is rejected first, and a later
                // tick ends the dialog with mrIgnore. The tests read that result as proof that the
                // walk closed the dialog and not the dialog itself.
                if (auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    caixa->reject(); // a box the keys did not answer
                else if (dialogo.isVisible())
                    dialogo.done(platform::ui::mrIgnore);
                break;
            }
        });
        roteiro.start(10);
        // Blocks until the dialog ends; meanwhile the timer drives the steps from inside its event
        // loop.
        resultado = dialogo.ShowModal();
        roteiro.stop();
        // `reais` is a local object, so the former service has to be back before the constructor
        // returns.
        platform::ui::SetMessageBoxService(anterior);
    }
};

TEST_F(ConfigurarBase, InConfigurationRequiredModeNoToTheRealQuestionKeepsTheDialogOpenAndYesEndsIt)
{
    // DBC.INI naming a file that is not there, as the start-up finds it.
    EscreveDllsPadrao();
    EscreveDBC(QStringLiteral("Local"), QStringLiteral("0.0.0.0"), QStringLiteral("/nao/existe/Kinvex13.FDB"));
    const QByteArray dbc = Conteudo(Dbc());
    TpFrmConfigurarBaseDeDados dialogo;
    dialogo.SetConfiguracaoObrigatoria(true);
    dialogo.SetMotivoFalha(QStringLiteral("I/O error during \"open\""));

    const CancelarPorTeclas nao(dialogo, {Qt::Key_N});
    ASSERT_EQ(nao.vistos.size(), 1u);
    EXPECT_EQ(nao.vistos[0].pergunta, platform::text::LoadStr(39347));
    EXPECT_TRUE(nao.vistos[0].dialogoVisivelComAPergunta) << "the dialog closed under its own question";
    EXPECT_TRUE(nao.vistos[0].dialogoVisivelDepois) << "\"Não\" closed the dialog";
    EXPECT_EQ(nao.vistos[0].caminhoDepois, QStringLiteral("/nao/existe/Kinvex13.FDB"));
    EXPECT_EQ(nao.resultado, platform::ui::mrIgnore) << "the dialog ended by itself";

    // A fresh dialog, since the walk ended the first one.
    TpFrmConfigurarBaseDeDados outro;
    outro.SetConfiguracaoObrigatoria(true);
    const CancelarPorTeclas sim(outro, {Qt::Key_S});
    ASSERT_EQ(sim.vistos.size(), 1u);
    EXPECT_FALSE(sim.vistos[0].dialogoVisivelDepois);
    EXPECT_EQ(sim.resultado, platform::ui::mrCancel);
    EXPECT_EQ(Conteudo(Dbc()), dbc);
}

} // namespace

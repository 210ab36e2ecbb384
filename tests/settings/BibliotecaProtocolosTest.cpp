// The protocol library page of the settings dialog on the embedded engine: a database from the
// shipped creation script (the factory protocols) plus two treadmill protocols of the clinic
// and a cycle ramp, the data module's rules underneath and message boxes scripted.

#include "tests/records/DataModuleFixture.h"

#include "components/TKinvex.h"
#include "platform/db/ui/TDBGrid.h"
#include "platform/eventlog/MemorySink.h"
#include "platform/ini/TIniFile.h"
#include "platform/text/StringTable.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform::db;
using platform::text::LoadStr;
using platform::text::StrId;
using platform::ui::mrNo;
using platform::ui::mrOk;
using platform::ui::mrYes;
using testsupport::ScriptedMessageBoxes;

namespace {

// Each test builds its own database, data module and dialog. It acts through the dialog's buttons
// or through the datasets P() and E(), then reads the tables with plain SQL (Banco,
// EstagiosNoBanco), so the assertions cover what was really posted and not only what the grids
// show.
class BibliotecaProtocolos : public DataModuleTest {
protected:
    // The order matters: the database must exist before the module connects, and the module must
    // be connected before the dialog is built on its datasets.
    void SetUp() override
    {
        DataModuleTest::SetUp();
        // Protocols 10 to 12 come on top of factory protocols 1 to 4, seven in all. The sequence
        // is restarted at the highest number in use, and the restore tests count on it: the first
        // protocol they create is 13.
        ASSERT_NO_FATAL_FAILURE(base = PreparaBaseLocal({
            "INSERT INTO PROTOCOLOS VALUES ('Naughton', 10, 'Esteira', 'Estágios', 'km/h')",
            "INSERT INTO ESTAGIOS VALUES (10, 1, '02:00', 3.2, 0, '10:00')",
            "INSERT INTO ESTAGIOS VALUES (10, 2, '04:00', 3.2, 3.5, '10:00')",
            "INSERT INTO PROTOCOLOS VALUES ('Livre', 11, 'Esteira', 'Manual', 'km/h')",
            "INSERT INTO ESTAGIOS VALUES (11, 1, '00:30', 4.0, 2.0, '12:00')",
            "INSERT INTO PROTOCOLOS VALUES ('Rampa Ciclo', 12, 'Bicicleta', 'Rampa', 'kgfm')",
            "INSERT INTO ESTAGIOS VALUES (12, 1, '00:30', 1.25, 60, '10:00')",
            "ALTER SEQUENCE NUMERO_PROXIMO_PROTOCOLO RESTART WITH 12",
        }));
        Modulo().ConectaBaseDeDados();
        // A failed connection would leave an exit code here, and no test could then say anything
        // useful about the dialog.
        ASSERT_TRUE(codigosSaida.empty());
        // Deleting a protocol asks first while this is on, so tests that delete must script the
        // question or switch it off.
        Modulo().ConfirmaExclusao = true;
        // Created before the dialog, so that error windows raised while the dialog is being built
        // are caught too.
        erros = std::make_unique<FechaJanelasDeErro>();
        d = std::make_unique<TpFrmDialogoConfigGerais>();
        d->ProtocoloAtivoEsteira = 1;  // Bruce
        d->ProtocoloAtivoBicicleta = 4; // Astrand
        d->ForaDaFaseDeEsforco = true;
        // Index 1 means automatic control of the ergometer. With index 0, manual and ramp
        // protocols cannot be made active.
        d->pComboBoxControlaErgometro->setCurrentIndex(1);
        // Shown on its page, so the grids open their editors and follow the rows as for a user.
        d->pPageControlConfig->setCurrentWidget(d->pTabSheetProtocolos);
        d->show();
        Ergometro(0);
    }
    // The dialog goes first, while the data module it uses is still there. The error watcher
    // reports after that, so a window opened during the dialog's destruction still fails the test.
    void TearDown() override
    {
        d.reset();
        erros->FalhaPorCadaRelatorio();
        erros.reset();
        DataModuleTest::TearDown();
    }

    // Index 0 is the treadmill, 1 the cycle. The dialog's two methods are called directly because
    // setCurrentIndex emits nothing when the index does not change, and the page and the protocol
    // filter must match in either case.
    void Ergometro(int indice)
    {
        d->pComboBoxErgometro->setCurrentIndex(indice);
        d->AplicaTipoErgometro(false);
        d->FiltraProtocolosPorErgometro();
    }
    TClientDataSet &P() { return Modulo().pClientDataSetProtocolos; }
    // Follows the current row of P(): after Vai("Livre") it holds the one stage of protocol 11.
    TClientDataSet &E() { return Modulo().pClientDataSetEstagios; }
    // A protocol of the other ergometer needs Ergometro() first, since the list is filtered. The
    // assertion ends only this helper, not the calling test, which goes on with the row it had;
    // the name in the message tells which protocol was not found.
    void Vai(const char *nome) { ASSERT_TRUE(P().Locate(QStringLiteral("Nome"), Value(QString::fromUtf8(nome)))) << nome; }

    // "Nome Numero Ergometro (stages)" of every protocol in the database, by number.
    QStringList Banco()
    {
        QStringList linhas;
        // The count comes from a subquery, so a protocol without stages is still listed, with (0).
        // It is read as 64 or 32 bits, whichever the engine returns, since std::get throws on the
        // wrong type. Factory Bruce reads "Bruce 1 Esteira (7)".
        for (const Row &r : Consulta(base, "SELECT P.NOME, P.NUMERO, P.ERGOMETRO, (SELECT COUNT(*) FROM ESTAGIOS E "
                                           "WHERE E.NUMEROPROTOCOLO = P.NUMERO) FROM PROTOCOLOS P ORDER BY P.NUMERO"))
            linhas << QStringLiteral("%1 %2 %3 (%4)")
                          .arg(std::get<QString>(r[0]))
                          .arg(std::get<std::int32_t>(r[1]))
                          .arg(std::get<QString>(r[2]))
                          .arg(std::holds_alternative<std::int64_t>(r[3]) ? std::get<std::int64_t>(r[3])
                                                                          : std::get<std::int32_t>(r[3]));
        return linhas;
    }
    // Zero means either that the protocol has no stages or that it does not exist; tests that need
    // the difference look at Banco().
    int EstagiosNoBanco(int protocolo)
    {
        return int(Consulta(base, QStringLiteral("SELECT * FROM ESTAGIOS WHERE NUMEROPROTOCOLO = %1").arg(protocolo))
                       .size());
    }

    QString base;
    std::unique_ptr<FechaJanelasDeErro> erros; // any error window is closed and fails the test
    std::unique_ptr<TpFrmDialogoConfigGerais> d;
};

TEST_F(BibliotecaProtocolos, DeletingTheActiveProtocolNamesTheRowLeftOrNone)
{
    // Bruce is the active treadmill protocol, so its deletion must pass the role on to another
    // row.
    Vai("Bruce");
    {
        ScriptedMessageBoxes caixas;
        // Two boxes in this order: the question, then the notice naming the protocol that became
        // active.
        caixas.Expect(StrId(49932), StrId(49941), mrYes);
        caixas.Expect(LoadStr(37052) + QStringLiteral("Bruce Modificado."), StrId(49941), mrOk);
        d->pBotaoApagaProtocolo->click();
    }
    EXPECT_EQ(d->ProtocoloAtivoEsteira, 2);
    EXPECT_EQ(d->pEditProtocoloDefault->text(), QStringLiteral("Bruce Modificado"));
    EXPECT_TRUE(d->DialogoAlterado);
    // The number and the space after it are part of the search, so that "Bruce Modificado 2" does
    // not count as Bruce.
    EXPECT_FALSE(Banco().join(';').contains(QStringLiteral("Bruce 1 ")));
    EXPECT_EQ(EstagiosNoBanco(1), 0);

    // A question answered No keeps the protocol and ends there.
    Vai("Ellestad");
    {
        ScriptedMessageBoxes caixas;
        // Only the question is scripted: after No there is no notice, because the active protocol
        // has not changed.
        caixas.Expect(StrId(49932), StrId(49941), mrNo);
        d->pBotaoApagaProtocolo->click();
    }
    EXPECT_EQ(EstagiosNoBanco(3), 8);

    // The cycle ergometer's last protocol.
    Ergometro(1);
    // With the confirmation off, the next deletions ask nothing, and any box that still appears is
    // a notice about the active protocol.
    Modulo().ConfirmaExclusao = false;
    Vai("Rampa Ciclo");
    d->pBotaoApagaProtocolo->click(); // not the active one: nothing said
    EXPECT_EQ(d->ProtocoloAtivoBicicleta, 4);
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(37051), StrId(49941), mrOk);
        // Astrand, active and now the only cycle protocol, is the current row. With no row left to
        // take over, the notice is a different one and the active number becomes -1, which stands
        // for none.
        d->pBotaoApagaProtocolo->click();
    }
    EXPECT_EQ(d->ProtocoloAtivoBicicleta, -1);
    EXPECT_TRUE(d->pEditProtocoloDefault->text().isEmpty());
    EXPECT_FALSE(d->pBotaoApagaProtocolo->isEnabled());
    EXPECT_EQ(Banco().filter(QStringLiteral("Bicicleta")), QStringList());
}

TEST_F(BibliotecaProtocolos, DeletingAProtocolBeingTypedOrRenamedRemovesItWithItsStages)
{
    d->pBotaoAdicionaProtocolo->click();
    ASSERT_EQ(P().State(), TDataSetState::dsInsert);
    EXPECT_TRUE(d->NovoProtocolo);
    P().FieldByName("Nome").SetAsString(QStringLiteral("Novo"));
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(49932), StrId(49941), mrYes);
        // The row was never posted, so deleting it only drops the insert. The question is still
        // asked, and the new-protocol state (flag and number) must be cleared with the row.
        d->pBotaoApagaProtocolo->click();
    }
    EXPECT_FALSE(d->NovoProtocolo);
    EXPECT_EQ(d->NumeroNovoProtocolo, -1);
    EXPECT_EQ(P().State(), TDataSetState::dsBrowse);

    // Renamed, then deleted: one question, and the protocol goes with its stages.
    Vai("Naughton");
    P().Edit();
    // Left unposted on purpose: the delete has to deal with a row in edit, whose name differs from
    // the one in the database.
    P().FieldByName("Nome").SetAsString(QStringLiteral("Naughton 2"));
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(49932), StrId(49941), mrYes);
        d->pBotaoApagaProtocolo->click();
    }
    // Six of the seven protocols remain. Naughton is missing under both its old and its new name,
    // and the others keep their stage counts.
    EXPECT_EQ(Banco(), QStringList({"Bruce 1 Esteira (7)", "Bruce Modificado 2 Esteira (9)", "Ellestad 3 Esteira (8)",
                                    "Astrand 4 Bicicleta (10)", "Livre 11 Esteira (1)", "Rampa Ciclo 12 Bicicleta (1)"}));
    // The deletions must leave the user's confirmation setting as it was.
    EXPECT_TRUE(Modulo().ConfirmaExclusao);
    EXPECT_EQ(d->ProtocoloAtivoEsteira, 1);
}

TEST_F(BibliotecaProtocolos, FactoryRestoreReplacesTheChosenErgometersProtocolsAndSelectsBruce)
{
    auto memoria = std::make_shared<platform::eventlog::MemorySink>();
    // The log goes to memory during the restore so that its entries can be read below. The former
    // sinks are kept and put back afterwards.
    const auto sinks = platform::eventlog::ReplaceSinks({memoria});
    TKinvex kinvex;
    // The global points to a local object, so it is reset to null as soon as the click is done,
    // before that object goes out of scope.
    pKinvex = &kinvex;
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(LoadStr(37045) + LoadStr(37043), StrId(49972), mrYes);
        d->pBotaoDefaultProtocolos->click();
    }
    pKinvex = nullptr;
    platform::eventlog::ReplaceSinks(sinks);

    // All five treadmill protocols are gone, the clinic's Naughton and Livre included, and the
    // three factory ones return with new numbers 13 to 15 from the sequence. The cycle protocols
    // keep their rows and numbers.
    EXPECT_EQ(Banco(), QStringList({"Astrand 4 Bicicleta (10)", "Rampa Ciclo 12 Bicicleta (1)",
                                    "Bruce 13 Esteira (7)", "Bruce Modificado 14 Esteira (9)",
                                    "Ellestad 15 Esteira (8)"}));
    // Ordered by stage, so index 6 is the seventh and last one. Its values show that the stages
    // were copied with their contents and not just in the right number.
    const auto bruce = Consulta(base, "SELECT TEMPO, VELOCIDADE, ELEVACAO FROM ESTAGIOS WHERE NUMEROPROTOCOLO = 13 "
                                      "ORDER BY NUMEROESTAGIO");
    ASSERT_EQ(bruce.size(), 7u);
    EXPECT_EQ(std::get<QString>(bruce[6][0]), QStringLiteral("21:00"));
    EXPECT_EQ(std::get<double>(bruce[6][1]), 6.0);
    // The active number has to move from 1 to 13, as no protocol 1 exists any more; the cycle's
    // active protocol is untouched.
    EXPECT_EQ(d->ProtocoloAtivoEsteira, 13);
    EXPECT_EQ(d->ProtocoloAtivoBicicleta, 4);
    EXPECT_TRUE(Modulo().ConfirmaExclusao);
    EXPECT_TRUE(d->DialogoAlterado);
    bool registrado = false;
    // Other entries may be logged as well; one with this text and type is enough.
    for (const auto &entrada : memoria->Entries())
        registrado |= entrada.message == QStringLiteral("Selecionou o protocolo Bruce Estagio 1") &&
                      entrada.type == platform::eventlog::EntryType::Information;
    EXPECT_TRUE(registrado);

    d->SalvaConfiguracoes();
    // Read back from the file through a new object. The default of 0 cannot be mistaken for the
    // expected 13, so a missing key fails.
    EXPECT_EQ(platform::ini::TIniFile(CaminhoArquivoIni())
                  .ReadInteger(QStringLiteral("Protocolo"), QStringLiteral("ProtocoloAtivoEsteira"), 0),
              13);
}

TEST_F(BibliotecaProtocolos, FactoryRestoreWithoutBruceTakesTheFirstRow)
{
    // The factory tables lose Bruce, stages first, so that no stage is left without its protocol.
    Executa(base, {"DELETE FROM ESTAGIOSDEF WHERE NUMEROPROTOCOLO = 1", "DELETE FROM PROTOCOLOSDEF WHERE NUMERO = 1"});
    // The dataset was loaded before the deletion and would still offer Bruce to the restore.
    Modulo().pClientDataSetProtocolosDefault.Refresh();
    // Called directly instead of through the button, so there is no question to script.
    d->RestauraProtocolosDeFabrica();
    d->SelecionaProtocoloAtivo(-1, QString());
    // Without Bruce, the first restored row is Bruce Modificado, which therefore takes number 13
    // and becomes the active one.
    EXPECT_EQ(d->ProtocoloAtivoEsteira, 13);
    EXPECT_EQ(P().FieldByName("Nome").AsString(), QStringLiteral("Bruce Modificado"));
    EXPECT_EQ(Banco().filter(QStringLiteral("Esteira")),
              QStringList({"Bruce Modificado 13 Esteira (9)", "Ellestad 14 Esteira (8)"}));
}

// Manual and ramp protocols need automatic control, a ramp is also refused during exercise, and a
// staged protocol is accepted even without control and during exercise.
TEST_F(BibliotecaProtocolos, MarkingTheActiveProtocolFollowsControlAndPhase)
{
    const QString semControle = LoadStr(37049) + LoadStr(37048);
    const QString emEsforco = LoadStr(37047) + LoadStr(37046);
    struct Caso {
        int ergometro;
        const char *protocolo;
        int controle;
        bool foraDoEsforco;
        QString recusa; // empty: accepted
    };
    const Caso casos[] = {
        {0, "Livre", 0, true, semControle},      // manual, no automatic control
        {1, "Rampa Ciclo", 0, true, semControle}, // ramp, no automatic control
        {1, "Rampa Ciclo", 1, false, emEsforco},  // ramp during exercise
        {0, "Livre", 1, false, QString()},        // manual during exercise
        {0, "Naughton", 0, false, QString()},     // staged
    };
    // The cases share one dialog, so an accepted choice carries over: Livre makes 11 the active
    // treadmill protocol, and Naughton then starts from 11 and ends at 10. That is why the old
    // number is read again in each pass.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.protocolo);
        Ergometro(c.ergometro);
        d->pComboBoxControlaErgometro->setCurrentIndex(c.controle);
        d->ForaDaFaseDeEsforco = c.foraDoEsforco;
        Vai(c.protocolo);
        const int antes = c.ergometro ? d->ProtocoloAtivoBicicleta : d->ProtocoloAtivoEsteira;
        const int numero = P().FieldByName("Numero").AsInteger();
        d->DialogoAlterado = false;
        {
            ScriptedMessageBoxes caixas;
            // An accepted choice shows no box, so none is scripted for it.
            if (!c.recusa.isEmpty())
                caixas.Expect(c.recusa, StrId(49941), mrOk);
            d->pBotaoDefineProtocoloDefault->click();
        }
        const int depois = c.ergometro ? d->ProtocoloAtivoBicicleta : d->ProtocoloAtivoEsteira;
        // A refusal must leave both the active number and the changed flag alone; otherwise the
        // dialog would have something to save after a click that did nothing.
        EXPECT_EQ(depois, c.recusa.isEmpty() ? numero : antes);
        EXPECT_EQ(d->DialogoAlterado, c.recusa.isEmpty());
        if (c.recusa.isEmpty()) {
            EXPECT_EQ(d->pEditProtocoloDefault->text(), QString::fromUtf8(c.protocolo));
        }
    }
}

TEST_F(BibliotecaProtocolos, StagesOfRampAndStagedProtocols)
{
    // A new ramp protocol takes one stage: the second click finds the button disabled.
    d->pBotaoAdicionaProtocolo->click();
    P().FieldByName("Nome").SetAsString(QStringLiteral("Rampa Nova"));
    P().FieldByName("Tipo").SetAsString(QStringLiteral("Rampa"));
    const int numero = P().FieldByName("Numero").AsInteger();
    EXPECT_FALSE(d->ProtocoloNovoTemEstagios());
    d->pBotaoAdicionaEstagio->click();
    EXPECT_EQ(E().State(), TDataSetState::dsInsert);
    EXPECT_FALSE(d->pBotaoAdicionaEstagio->isEnabled());
    EXPECT_FALSE(d->ProtocoloNovoTemEstagios()); // still being inserted
    // Qt ignores click() on a disabled button, so this changes nothing.
    d->pBotaoAdicionaEstagio->click();
    d->pBotaoAdicionaEstagioClick(); // even when called: the rules refuse a second stage
    // The direct call posted the pending stage, hence one row in the database, but added no other.
    EXPECT_EQ(EstagiosNoBanco(numero), 1);
    EXPECT_EQ(E().RecordCount(), 1);
    EXPECT_TRUE(d->ProtocoloNovoTemEstagios());
    EXPECT_TRUE(d->NovoProtocolo); // posting never clears it

    // A staged protocol: its last stage cannot go, a second stage being inserted can.
    Vai("Naughton");
    // Naughton has two stages, so one may go. No box is scripted: deleting a stage asks nothing,
    // even with the protocol confirmation on.
    d->pBotaoApagaEstagio->click();
    EXPECT_EQ(EstagiosNoBanco(10), 1);
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(37050), StrId(49941), mrOk);
        d->pBotaoApagaEstagio->click();
    }
    d->pBotaoAdicionaEstagio->click();
    ASSERT_EQ(E().State(), TDataSetState::dsInsert);
    // The inserted stage is cancelled, not deleted, so the rule about the last stage does not
    // apply and the one posted stage stays.
    d->pBotaoApagaEstagio->click();
    EXPECT_EQ(E().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(EstagiosNoBanco(10), 1);
}

TEST_F(BibliotecaProtocolos, NoSecondNewProtocolBeforeTheFirstHasAStage)
{
    d->pBotaoAdicionaProtocolo->click();
    {
        // Enter posts; the rules refuse a protocol without a name and the row stays.
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(49882), StrId(37074), mrOk);
        QTest::keyClick(d->pDBGridNomesProtocolosEsteira, Qt::Key_Return);
    }
    EXPECT_EQ(P().State(), TDataSetState::dsInsert);
    P().FieldByName("Nome").SetAsString(QStringLiteral("Primeiro"));
    // Counted with the unposted row on display, so that a second new row would show up as a
    // difference.
    const int linhas = P().DisplayRowCount();
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(37053), StrId(37072), mrOk);
        d->pBotaoAdicionaProtocolo->click();
    }
    EXPECT_EQ(P().DisplayRowCount(), linhas);
    EXPECT_EQ(P().State(), TDataSetState::dsInsert);
    // The four factory protocols and the three of the fixture: the new one has a name by now but
    // is still not posted.
    EXPECT_EQ(Banco().size(), 7);

    // Escape in the grid drops the row and the new-protocol state.
    QTest::keyClick(d->pDBGridNomesProtocolosEsteira, Qt::Key_Escape);
    EXPECT_EQ(P().State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(d->NovoProtocolo);
}

TEST_F(BibliotecaProtocolos, LeavingAGridPostsUnlessTheFocusWentToItsDeleteButton)
{
    // The real focus: from the name grid to another button.
    d->activateWindow();
    // Qt delivers focus events only in the active window, and the grid's exit handling depends on
    // them.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    Vai("Naughton");
    d->pDBGridNomesProtocolosEsteira->setFocus();
    P().Edit();
    P().FieldByName("Nome").SetAsString(QStringLiteral("Naughton B"));
    // Going to the delete button must not post: the deletion is about to decide what happens to
    // the row, and posting a half-typed one could be refused with a box first.
    d->pBotaoApagaProtocolo->setFocus();
    EXPECT_EQ(P().State(), TDataSetState::dsEdit);
    d->pDBGridNomesProtocolosEsteira->setFocus();
    // Any other destination posts the row, so the new name reaches the database without a further
    // step.
    d->pBotaoDefineProtocoloDefault->setFocus();
    EXPECT_EQ(P().State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(Banco().contains(QStringLiteral("Naughton B 10 Esteira (2)")));

    // A refused protocol stays in edit.
    P().Edit();
    P().FieldByName("Nome").Clear();
    {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(49882), StrId(37074), mrOk);
        // The second argument is the widget that receives the focus; null stands for none, which
        // counts as leaving the grid.
        d->pDBGridNomesProtocolosExit(*d->pDBGridNomesProtocolosEsteira, nullptr);
    }
    EXPECT_EQ(P().State(), TDataSetState::dsEdit);
    // Ends the refused edit so that the stage checks below start from a protocol in browse state.
    P().Cancel();

    // Stages: kept for the delete button, and while nothing is typed.
    d->pBotaoAdicionaEstagio->click();
    ASSERT_EQ(E().State(), TDataSetState::dsInsert);
    E().FieldByName("Tempo").SetAsString(QStringLiteral("06:00"));
    d->pDBGridProtocoloExit(*d->pDBGridProtocoloEsteira, d->pBotaoApagaEstagio);
    EXPECT_EQ(E().State(), TDataSetState::dsInsert);
    d->pDBGridProtocoloExit(*d->pDBGridProtocoloEsteira, d->pBotaoAdicionaProtocolo);
    EXPECT_EQ(E().State(), TDataSetState::dsBrowse);
    // Naughton's two stages plus the one just posted.
    EXPECT_EQ(EstagiosNoBanco(10), 3);
    d->pBotaoAdicionaEstagio->click();
    // Empties whatever the new row was given on insertion. A stage with all three fields empty
    // counts as not typed, so leaving the grid neither posts it nor shows a box.
    for (const char *campo : {"Tempo", "Velocidade", "Elevacao"})
        E().FieldByName(campo).Clear();
    d->pDBGridProtocoloExit(*d->pDBGridProtocoloEsteira, nullptr);
    EXPECT_EQ(E().State(), TDataSetState::dsInsert);
    E().Cancel();
}

// What the user does: a new stage's time typed in the grid's editor, Enter.
TEST_F(BibliotecaProtocolos, AStageTypedInTheGridIsPostedByEnter)
{
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    Vai("Naughton");
    d->pBotaoAdicionaEstagio->click();
    ASSERT_EQ(E().State(), TDataSetState::dsInsert);
    // Column 0 of the staged grid is the time. Selecting it opens the editor, which takes the
    // focus.
    d->pDBGridProtocoloEsteira->SetSelectedIndex(0);
    QWidget *editor = QApplication::focusWidget();
    // Makes sure the keys below go to the grid's own editor and not to some other widget that
    // happens to have the focus.
    ASSERT_TRUE(editor && d->pDBGridProtocoloEsteira->isAncestorOf(editor));
    // Only the digits are typed; the colon in the stored "07:00" is supplied by the editor or the
    // field.
    QTest::keyClicks(editor, QStringLiteral("0700"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(E().State(), TDataSetState::dsBrowse);
    const auto tempos = Consulta(base, "SELECT TEMPO FROM ESTAGIOS WHERE NUMEROPROTOCOLO = 10 ORDER BY NUMEROESTAGIO");
    ASSERT_EQ(tempos.size(), 3u);
    // The new stage has the highest number of the three, so it comes last.
    EXPECT_EQ(std::get<QString>(tempos[2][0]), QStringLiteral("07:00"));
}

TEST_F(BibliotecaProtocolos, DownOnTheLastRowAddsNoRow)
{
    struct Caso {
        int ergometro;
        const char *protocolo;
        // A pointer to member lets the table name a grid before the dialog is at hand; it is
        // applied to d in the loop.
        TDBGrid *TpFrmDialogoConfigGerais::*grade;
        bool estagios;
    };
    const Caso casos[] = {
        {0, "Bruce", &TpFrmDialogoConfigGerais::pDBGridNomesProtocolosEsteira, false},
        {0, "Bruce", &TpFrmDialogoConfigGerais::pDBGridProtocoloEsteira, true},
        {0, "Livre", &TpFrmDialogoConfigGerais::pDBGridProtocoloEsteiraRampa, true},
        {1, "Astrand", &TpFrmDialogoConfigGerais::pDBGridNomesProtocolosBicicleta, false},
        {1, "Astrand", &TpFrmDialogoConfigGerais::pDBGridProtocoloBicicleta, true},
        {1, "Rampa Ciclo", &TpFrmDialogoConfigGerais::pDBGridProtocoloBicicletaRampa, true},
    };
    for (const Caso &c : casos) {
        TDBGrid *grade = (*d).*(c.grade);
        SCOPED_TRACE(grade->objectName().toStdString());
        Ergometro(c.ergometro);
        Vai(c.protocolo);
        TClientDataSet &dados = c.estagios ? E() : P();
        dados.Last();
        // The cursor is on the last row, where Down in a database grid would normally append one.
        // Record numbers start at 1, so RecNo equal to the count means that the cursor has not
        // moved.
        const int linhas = dados.RecordCount();
        QTest::keyClick(grade, Qt::Key_Down);
        EXPECT_EQ(dados.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(dados.RecordCount(), linhas);
        EXPECT_EQ(dados.RecNo(), linhas);
    }
    // Typed characters never reach the pick-list columns.
    Ergometro(0);
    Vai("Naughton");
    // Column 1 is the type, which is chosen from a list. Typing the name of a valid type must not
    // even put the row into edit.
    d->pDBGridNomesProtocolosEsteira->SetSelectedIndex(1);
    QTest::keyClicks(d->pDBGridNomesProtocolosEsteira, QStringLiteral("Rampa"));
    EXPECT_EQ(P().State(), TDataSetState::dsBrowse);
    EXPECT_EQ(P().FieldByName("Tipo").AsString(), QString::fromUtf8("Estágios"));
}

TEST_F(BibliotecaProtocolos, StageCaptionsAndFormatsFollowErgometerUnitAndType)
{
    struct Caso {
        int ergometro;
        const char *protocolo;
        // Set independently of the protocol's real type, so the table can combine a staged
        // protocol with ramp captions and the reverse.
        bool rampa;
        TDBGrid *TpFrmDialogoConfigGerais::*grade;
        // The load column comes after the time in the staged grids (1) and is the first in the
        // ramp grids (0).
        int coluna;
        const char *titulo, *velocidade, *elevacao;
    };
    // Watts are shown whole, while km/h, mph and kgfm take two decimals. Elevation has one decimal
    // on the treadmill and none on the cycle.
    const Caso casos[] = {
        {0, "Bruce", false, &TpFrmDialogoConfigGerais::pDBGridProtocoloEsteira, 1, "Velocidade (mph)", "0.00", "#0.0"},
        {0, "Livre", true, &TpFrmDialogoConfigGerais::pDBGridProtocoloEsteiraRampa, 0, "Vel Ini (km/h)", "0.00", "#0.0"},
        {1, "Astrand", false, &TpFrmDialogoConfigGerais::pDBGridProtocoloBicicleta, 1, "Carga (W)", "###0", "#0"},
        {1, "Astrand", true, &TpFrmDialogoConfigGerais::pDBGridProtocoloBicicletaRampa, 0, "Carga (W)", "###0", "#0"},
        {1, "Rampa Ciclo", false, &TpFrmDialogoConfigGerais::pDBGridProtocoloBicicleta, 1, "Torque (kgfm)", "0.00", "#0"},
        {1, "Rampa Ciclo", true, &TpFrmDialogoConfigGerais::pDBGridProtocoloBicicletaRampa, 0, "Trq(kgfm)", "0.00", "#0"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.titulo);
        Ergometro(c.ergometro);
        Vai(c.protocolo);
        // Must come after Vai(), because moving to a row lets the dialog set its state from that
        // protocol, and before the update that reads it.
        d->ProtocoloRampaOuManual = c.rampa;
        d->AtualizaTitulosEstagios();
        EXPECT_EQ(((*d).*(c.grade))->Column(c.coluna).Title, QString::fromUtf8(c.titulo));
        // The formats sit on the dataset's fields, not on a grid, so they have to be renewed
        // whenever unit or ergometer changes.
        EXPECT_EQ(E().FieldByName("Velocidade").DisplayFormat(), QString::fromLatin1(c.velocidade));
        EXPECT_EQ(E().FieldByName("Elevacao").DisplayFormat(), QString::fromLatin1(c.elevacao));
    }

    // The page as the user sees it: Bruce's stages in mph, then the cycle ramp in kgfm.
    d->resize(900, 620);
    // From here on the ramp flag is not set by hand: choosing the row alone must bring up the
    // right grid.
    Ergometro(0);
    Vai("Bruce");
    EXPECT_TRUE(d->pDBGridProtocoloEsteira->isVisibleTo(d.get()));
    // Row 6 is Bruce's seventh stage and column 1 its speed: 6.0 in the format "0.00", with a
    // decimal comma, gives "6,00".
    EXPECT_EQ(d->pDBGridProtocoloEsteira->model()->data(d->pDBGridProtocoloEsteira->model()->index(6, 1)).toString(),
              QStringLiteral("6,00"));
    testsupport::saveWidgetPng(*d, QStringLiteral("settings-protocolos-esteira"));
    Ergometro(1);
    Vai("Rampa Ciclo");
    EXPECT_TRUE(d->pDBGridProtocoloBicicletaRampa->isVisibleTo(d.get()));
    EXPECT_EQ(d->pDBGridProtocoloBicicletaRampa->Column(0).Title, QStringLiteral("Trq(kgfm)"));
    testsupport::saveWidgetPng(*d, QStringLiteral("settings-protocolos-bicicleta-rampa"));
}

} // namespace

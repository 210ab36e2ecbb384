// The worklist window as a user drives it: orders served by DCMTK's wlmscpfs from real worklist
// files, the send server's echo answered by storescp, the embedded database, the real patient
// dialog, message boxes scripted and the main window a double. What a case stores is read back
// on an attachment of the test's own.

#include "tests/records/DataModuleFixture.h"

#include "patients/IJanelaWorklist.h"
#include "patients/TpFrmAguardeWorklist.h"
#include "patients/TpFrmExamesWorklist.h"
#include "patients/TpFrmPaciente2.h"
#include "platform/db/ui/TDBGrid.h"
#include "platform/eventlog/MemorySink.h"
#include "platform/text/StringTable.h"
#include "platform/timer/LocalTime.h"
#include "records/TPaciente.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "settings/TpFrmModuleServerConfig.h"
#include "tests/support/PeersDicom.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using platform::text::StrId;
using platform::ui::mrNo;
using platform::ui::mrOk;
using platform::ui::mrYes;
using testsupport::Ordem;
using testsupport::OrdemWorklist;
using testsupport::UidAndamento;
using testsupport::UidGuardado;
using testsupport::UidNovo;
using testsupport::ScriptedMessageBoxes;

namespace {

// Roda passes this to done(), so it must differ from the modal results the window gives by itself.
// A test that expects it is saying that the user's action left the window open.
constexpr int FicouAberto = 999; // the test ended a window the user left open

// These two orders sit on either side of a birthday. With the clock fixed at 18 December 2026, a
// birth on 2025-12-18 gives age 1 and one on 2025-12-19 still gives 0.
const QByteArray UidAniversario = "1.2.826.0.1.3680043.2.1125.40";
const QByteArray UidVespera = "1.2.826.0.1.3680043.2.1125.41";
// Exam 3 as the fixture stores it.
const QString NadaMudou = QStringLiteral("2 Exame sem Worklist <null> <null> LIVRE 0 1 56 164");
// The order AC050, whose birth date is empty on the server. Its patient is not among the fixture's
// rows, so a double click has to open the new-patient dialog.
const QByteArray UidSemNascimento = "1.2.826.0.1.3680043.2.1125.50";

// The main window as the worklist window sees it.
class JanelaDupla : public IJanelaWorklist {
public:
    bool SemEletro() const override { return semEletro; }
    bool MonitorLigado() const override { return monitor; }
    void LigaMonitor() override
    {
        // The flag goes up as the real button would, and the counter lets a test tell one call
        // from none or from several.
        monitor = true;
        ++ligacoes;
    }
    int NumeroExameAberto() const override { return exameAberto; }
    // Takes the exam number from the window's label at the moment of the call, so the list also
    // proves that the label was filled before each send was asked for.
    void EnviarExameDaWorklist() override { enviados.push_back(pFrmExamesWorklist->pLabelNumeroExame->text()); }

    // By default a unit is present and the monitor is on, which lets a double click go straight to
    // the order checks. Tests that need another state set it before Roda.
    bool semEletro = false, monitor = true;
    int ligacoes = 0, exameAberto = 0;
    QStringList enviados;
};

// Each test gets a fresh database, two live DICOM peers, the dialogs the window reaches through
// global pointers, a fixed clock and a log kept in memory. A test arms the expected boxes and the
// patient dialog's answer, then acts inside Roda, because the window and its dialogs run modal
// loops that block the caller. Results are checked on the widgets, on the double, and on rows read
// through a separate attachment, which sees committed data.
class ExamesWorklist : public NovaBase {
protected:
    void SetUp() override
    {
        NovaBase::SetUp();
        // A fatal assertion in the base leaves that function but not this one, so the failure has
        // to be tested here before the database is used.
        if (HasFatalFailure())
            return;
        // Patients 1 to 5 have fixed numbers, and the sequence restarts at 10 so that a patient
        // created by a dialog cannot collide with them. Exams 3 and 4 belong to patient 2 and
        // carry no order, which makes them the ones to associate. The trigger acts on updates that
        // set IDADE to 30. RUI TRINTA, born 1996-12-18, is exactly 30 on the fixed clock, so
        // associating his order runs into it.
        Executa(base, {
            "INSERT INTO PACIENTES (NUMERO, NOME, DATANASCIMENTO, SEXO) VALUES (1, 'DR JOAO PEDRO SILVA', '1961-04-12', 'Masculino')",
            "INSERT INTO PACIENTES (NUMERO, NOME, DATANASCIMENTO, SEXO) VALUES (2, 'Maria Sem Ordem', '1970-01-01', 'Feminino')",
            "INSERT INTO PACIENTES (NUMERO, NOME, DATANASCIMENTO, SEXO) VALUES (3, 'ANA BEBE', '2025-12-18', 'Feminino')",
            "INSERT INTO PACIENTES (NUMERO, NOME, DATANASCIMENTO, SEXO) VALUES (4, 'LIA BEBE', '2025-12-19', 'Feminino')",
            "ALTER SEQUENCE NUMERO_PROXIMO_PACIENTE RESTART WITH 10",
            // In progress with an order; stored and done; in progress without an order (two).
            testsupport::ExameEmAndamento,
            testsupport::ExameGuardado,
            "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO, DATA, DCM_EXAMEDICOM, DCM_STATUSEXAME, "
            "DCM_STUDYINSTANCEUID, PROCEDIMENTO) VALUES (3, 'ERGOMETRIA', 2, 1003, '2026-12-18', 1, 0, 'Exame sem Worklist', 'LIVRE')",
            "INSERT INTO ERGOMETRIAS (NUMEROEXAME, IDADE, FCMAXPREV) VALUES (1, 65, 155)",
            "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO, DATA, DCM_EXAMEDICOM, DCM_STATUSEXAME, "
            "DCM_STUDYINSTANCEUID, PROCEDIMENTO) VALUES (4, 'ERGOMETRIA', 2, 1004, '2026-12-18', 1, 0, 'Exame sem Worklist', 'LIVRE')",
            "INSERT INTO ERGOMETRIAS (NUMEROEXAME, IDADE, FCMAXPREV) VALUES (3, 56, 164)",
            "INSERT INTO ERGOMETRIAS (NUMEROEXAME, IDADE, FCMAXPREV) VALUES (4, 56, 164)",
            "INSERT INTO PACIENTES (NUMERO, NOME, DATANASCIMENTO, SEXO) VALUES (5, 'RUI TRINTA', '1996-12-18', 'Masculino')",
            // A database that refuses one age, as a rule or a failure would refuse the update.
            "CREATE EXCEPTION E_RECUSA 'idade de trinta recusada'",
            "CREATE TRIGGER RECUSA_ERGOMETRIAS FOR ERGOMETRIAS BEFORE UPDATE AS BEGIN "
            "IF (NEW.IDADE = 30) THEN EXCEPTION E_RECUSA; END",
        });
        // Connects after the rows are committed to the database, and stops the setup here if the
        // connection fails.
        ASSERT_NO_FATAL_FAILURE(Conecta());
        erros = std::make_unique<FechaJanelasDeErro>();
        paciente = std::make_unique<TPaciente>(Modulo());
        pPaciente = paciente.get();
        // Ages and the search's start date depend on today, so the clock is set before any window
        // exists. The source it replaces is kept for TearDown, since the setting outlives the
        // test.
        relogioAnterior = platform::timer::SetLocalTimeSource([] { return QDateTime(QDate(2026, 12, 18), QTime(9, 0)); });
        // Entries go to the memory sink from here on, so a test can count them. The sinks in place
        // before are put back in TearDown.
        anteriores = platform::eventlog::ReplaceSinks({log});

        // The order files are written before the server starts, and the servers start before their
        // ports are read into the settings below.
        ASSERT_NO_FATAL_FAILURE(AdicionaOrdens());
        ASSERT_TRUE(worklist.Inicia());
        ASSERT_TRUE(envio.Inicia(QStringLiteral("storescp"), {}));
        configuracoes = std::make_unique<TpFrmDialogoConfigGerais>();
        pFrmDialogoConfigGerais = configuracoes.get();
        configuracoes->ServidorWorklist = "127.0.0.1";
        configuracoes->PortaServidorWorklist = QByteArray::number(worklist.Porta());
        configuracoes->LocalAEWorklist = "KINVEX";
        configuracoes->CalledAEWorklist = "KVXWL";
        configuracoes->ServidorEnvio = "127.0.0.1";
        configuracoes->PortaServidorEnvio = QByteArray::number(envio.Porta());
        configuracoes->LocalAEEnvio = "KINVEX";
        configuracoes->CalledAEEnvio = "PACS";
        configuracoes->AssociarWorklist = true;
        dicom.DcmModality = "ECG";
        // The global points at a member of the fixture, so TearDown has to clear it before the
        // fixture is destroyed.
        pFrmModuleServerConfig = &dicom;
        aguarde = std::make_unique<TpFrmAguardeWorklist>(nullptr);
        pFrmAguardeWorklist = aguarde.get();
        // The double is registered before the window is built, so the window finds a main window
        // from its first call.
        RegistraJanelaWorklist(&janela);
        w = std::make_unique<TpFrmExamesWorklist>(nullptr);
        // JanelaDupla reads the label through this global, so it must be set before any send.
        pFrmExamesWorklist = w.get();
    }
    // Runs even when SetUp stopped halfway, hence the pointers that may still be null. The windows
    // go first, then the settings and the patient they use, and the servers stop last, before the
    // base closes the database side.
    void TearDown() override
    {
        RegistraJanelaWorklist(nullptr);
        // Some answers leave the patient dialog alive for the main window to read. Here nobody
        // else takes it over, and deleting null does nothing.
        delete pFrmPaciente2;
        pFrmExamesWorklist = nullptr;
        w.reset();
        pFrmAguardeWorklist = nullptr;
        aguarde.reset();
        pFrmModuleServerConfig = nullptr;
        pFrmDialogoConfigGerais = nullptr;
        configuracoes.reset();
        platform::eventlog::ReplaceSinks(anteriores);
        platform::timer::SetLocalTimeSource(relogioAnterior);
        pPaciente = nullptr;
        paciente.reset();
        // Null when SetUp returned before creating it.
        if (erros)
            erros->FalhaPorCadaRelatorio();
        erros.reset();
        worklist.Para();
        envio.Para();
        NovaBase::TearDown();
    }

    void AdicionaOrdens()
    {
        // The bindings name parts of a copy, so the changes to erica stay in this function and the
        // shared orders keep their values for other tests.
        auto [silva, conceicao, erica] = testsupport::OrdensDosExames{};
        // ERICA SOUZA has no row in PACIENTES. Her order AC003 is the one that is still to do and
        // leads to a new patient.
        erica.sexo = "F";
        erica.nascimento = "19800101";
        erica.idPaciente = "RC003";
        erica.procedimento = "ERGOMETRIA DE BRUCE";
        // ANA and LIA match patients 3 and 4 by name, sex and birth date, so associating their
        // orders is expected to reach those rows and create no new ones.
        OrdemWorklist ana = Ordem("BEBE^ANA", UidAniversario, "AC040");
        ana.sexo = "F";
        ana.nascimento = "20251218";
        OrdemWorklist lia = Ordem("BEBE^LIA", UidVespera, "AC041");
        lia.sexo = "F";
        lia.nascimento = "20251219";
        OrdemWorklist rui = Ordem("TRINTA^RUI", "1.2.826.0.1.3680043.2.1125.60", "AC060");
        // Thirty years to the day before the fixed clock, the one age the trigger refuses.
        rui.nascimento = "19961218";
        OrdemWorklist rita = Ordem("LIMA^RITA", UidSemNascimento, "AC050");
        rita.sexo = "F";
        rita.nascimento = "";
        rita.idPaciente = "RC050";
        // The first element spells out std::pair so that the list has a type to deduce, and the
        // others can then be plain braces. A failed assertion leaves only this function, which is
        // why SetUp wraps the call.
        for (const auto &[nome, ordem] : {std::pair{"silva", silva}, {"conceicao", conceicao}, {"erica", erica},
                                          {"ana", ana}, {"lia", lia}, {"rui", rui}, {"rita", rita}})
            ASSERT_TRUE(worklist.Adiciona(QString::fromLatin1(nome), ordem));
    }

    // Shows the window modally; `usuario` acts once it shows. A window the user left open is
    // ended with FicouAberto.
    int Roda(const std::function<void()> &usuario)
    {
        // Tells whether the user's part ran at all. Without it, a window that returned at once
        // would skip every check inside `usuario` and the test would pass.
        bool agiu = false;
        // A zero timer set before ShowModal fires once the modal loop turns, when the window is
        // already up. A fatal assertion inside `usuario` ends just that function, so the window is
        // still closed below.
        QTimer::singleShot(0, w.get(), [&] {
            agiu = true;
            usuario();
            // Lets events queued by the action run first, so a window that is about to close by
            // itself is not taken for one left open.
            QCoreApplication::processEvents();
            if (w->isVisible())
                w->done(FicouAberto);
        });
        const int r = w->ShowModal();
        EXPECT_TRUE(agiu);
        return r;
    }
    // The order row with that accession number, chosen.
    void Escolhe(const char *adesao)
    {
        // Finds the row by its accession number and not by position, since the order of the
        // server's answers is not something the tests rely on. When nothing matches, the failure
        // is recorded and the earlier selection stays.
        for (int i = 0; i < w->pModeloWorklist.rowCount(); ++i)
            if (w->pModeloWorklist.Celula(i, cwAdesao) == QLatin1String(adesao)) {
                w->SelecionaLinha(i);
                return;
            }
        ADD_FAILURE() << "no order " << adesao;
    }
    // The in-progress row of that exam, chosen as a click chooses it.
    void EscolheAndamento(int numeroExame)
    {
        // The chosen exam is the dataset's current record. Returning from inside the loop leaves
        // the cursor on the match, and that is the whole selection; no widget is touched.
        auto &a = Modulo().pClientDataSetAndamento;
        for (a.First(); !a.Eof(); a.Next())
            if (a.FieldByName(QStringLiteral("NUMEROEXAME")).AsInteger() == numeroExame)
                return;
        ADD_FAILURE() << "exam " << numeroExame << " is not in progress";
    }
    // What the patient dialog shows when it opens, and then its answer.
    struct Ficha {
        QString nome, nascimento, registro, sexo;
        bool nascimentoEditavel = false;
    };
    // Answers the patient dialog once it runs modally.
    void RespondePaciente(int resposta, Ficha *ficha = nullptr)
    {
        // Has to be started before the click that opens the dialog, because that click does not
        // return until the dialog closes. The timer keeps polling from inside the dialog's own
        // loop.
        auto *vigia = new QTimer;
        vigia->setInterval(5);
        // The captures are copies because the slot runs after this function has returned. The
        // Ficha is held by pointer, so the caller must keep it alive until the dialog has been
        // answered.
        QObject::connect(vigia, &QTimer::timeout, vigia, [this, vigia, resposta, ficha] {
            // Existing is not enough: the dialog must be the active modal window. While a message
            // box covers it, the timer just tries again 5 ms later.
            if (pFrmPaciente2 == nullptr || QApplication::activeModalWidget() != pFrmPaciente2)
                return;
            TpFrmPaciente2 &d = *pFrmPaciente2;
            // The fields are read before the answer, since closing the dialog may destroy it.
            if (ficha)
                *ficha = {d.pDBEditNome->text(), d.pDBEditDataNascimento->text(), d.pDBEditRegistroClinico->text(),
                          d.pDBComboBoxSexo->currentText(), !d.pDBEditDataNascimento->isReadOnly()};
            if (resposta == platform::ui::mrCancel)
                d.pBotaoCancelar->click(); // "&Cancelar" drops the new patient's row
            else
                d.done(resposta);
            // Tests that loop over cases clear this before each one, or an earlier answer would
            // count for the next.
            respondido = true;
            // The slot is running on this timer, so deleting it directly would destroy the lambda
            // in use. Stopping it prevents another tick before the deferred deletion.
            vigia->deleteLater();
            vigia->stop();
        });
        vigia->start();
    }
    // Calls the handler directly, so the row is the one chosen by Escolhe and not one under a
    // mouse position.
    void DuploClique() { w->pStringGridWorklistDblClick(); }
    // Read on an attachment of its own.
    QString Ler(const QString &sql)
    {
        // Flattens every value of every row into one text joined by spaces, so a test compares a
        // whole record at once. For exam 3 that gives "2 Exame sem Worklist <null> <null> LIVRE 0
        // 1 56 164".
        QStringList valores;
        for (const platform::db::Row &linha : Consulta(base, sql))
            for (const platform::db::Value &v : linha)
                valores << std::visit(
                    [](const auto &x) -> QString {
                        using T = std::decay_t<decltype(x)>;
                        // Null gets a visible mark, which keeps it apart from an empty string.
                        // Types that are neither text nor number come out as "?", so queries
                        // should not select them for comparison.
                        if constexpr (std::is_same_v<T, std::monostate>)
                            return QStringLiteral("<null>");
                        else if constexpr (std::is_same_v<T, QString>)
                            return x;
                        else if constexpr (std::is_arithmetic_v<T>)
                            return QString::number(x);
                        else
                            return QStringLiteral("?");
                    },
                    v);
        return valores.join(u' ');
    }
    QString Exame(int numero)
    {
        // The left join keeps the exam's line when it has no row in ERGOMETRIAS; the age and heart
        // rate then read as <null>.
        return Ler(QStringLiteral("SELECT e.NUMEROPACIENTE, e.DCM_STUDYINSTANCEUID, e.DCM_ACCESSIONNUMBER, e.DCM_PATIENTNAME, "
                                   "e.PROCEDIMENTO, e.DCM_STATUSEXAME, e.DCM_EXAMEDICOM, g.IDADE, g.FCMAXPREV FROM EXAMES e "
                                   "LEFT JOIN ERGOMETRIAS g ON g.NUMEROEXAME = e.NUMEROEXAME WHERE e.NUMEROEXAME = %1")
                        .arg(numero));
    }
    // Counts what the window's own dataset holds, not what the database stores, so it also shows
    // whether the list was refreshed after a change.
    int Andamentos() { return Modulo().pClientDataSetAndamento.RecordCount(); }

    testsupport::ServidorWorklistDcmtk worklist;
    testsupport::PeerDicom envio;
    JanelaDupla janela;
    TpFrmModuleServerConfig dicom;
    std::unique_ptr<TpFrmDialogoConfigGerais> configuracoes;
    std::unique_ptr<TpFrmAguardeWorklist> aguarde;
    std::unique_ptr<TpFrmExamesWorklist> w;
    std::unique_ptr<TPaciente> paciente;
    std::unique_ptr<FechaJanelasDeErro> erros;
    std::shared_ptr<platform::eventlog::MemorySink> log = std::make_shared<platform::eventlog::MemorySink>();
    platform::eventlog::SinkList anteriores;
    platform::timer::LocalTimeSource relogioAnterior;
    bool respondido = false;
};

TEST_F(ExamesWorklist, ShowingListsTheOrdersByStateWithTheModalityAndTheServersState)
{
    // A filter typed before: the modality of the moment replaces it.
    w->pEditSearchModality->setText(QStringLiteral("MR"));
    Roda([&] {
        EXPECT_EQ(w->pEditSearchModality->text(), "ECG");
        EXPECT_TRUE(w->pCheckBoxSearchStartDate->isChecked());
        EXPECT_EQ(w->pEditSearchStartDate->date(), QDate(2026, 12, 18));
        EXPECT_TRUE(w->pLabelOnWorklist->isVisibleTo(w.get()));
        EXPECT_FALSE(w->pLabelOffWorklist->isVisibleTo(w.get()));
        EXPECT_TRUE(w->pButtonAssociarWorklist->isVisibleTo(w.get()));
        // One row for each order written by AdicionaOrdens. This is fatal because the rest of the
        // block depends on those rows.
        ASSERT_EQ(w->pModeloWorklist.rowCount(), 7);
        QStringList estados;
        for (const char *adesao : {"AC001", "AC002", "AC003"}) {
            Escolhe(adesao);
            estados << w->Celula(cwEstado);
        }
        // AC001 belongs to an exam in progress and has an empty state, AC002 to a stored exam and
        // shows its number, and AC003 has no exam yet and shows "0". The three colours below
        // follow from these same texts.
        EXPECT_EQ(estados, (QStringList{"", "4321", "0"}));
        EXPECT_EQ(TpFrmExamesWorklist::CorDoEstado(""), TpFrmExamesWorklist::CorEmAndamento);
        EXPECT_EQ(TpFrmExamesWorklist::CorDoEstado("0"), TpFrmExamesWorklist::CorPendente);
        EXPECT_EQ(TpFrmExamesWorklist::CorDoEstado("4321"), TpFrmExamesWorklist::CorRealizado);
        // Exams 1, 3 and 4. The stored exam does not count.
        EXPECT_EQ(Andamentos(), 3);
        // Columns 9 to 13 are out of sight.
        EXPECT_FALSE(w->pStringGridWorklist->isColumnHidden(8));
        EXPECT_TRUE(w->pStringGridWorklist->isColumnHidden(9));
        EXPECT_TRUE(w->pStringGridWorklist->isColumnHidden(13));
        Escolhe("AC003");
        testsupport::saveWidgetPng(*w, QStringLiteral("worklist-janela"));

        // The server stopped: "Pesquisar" shows the wait box, lists nothing and says Offline.
        worklist.Para();
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId{90210}, StrId{48345}, mrOk);
        bool aguardeVisto = false;
        // The wait box is up just while the search runs inside the click, so its visibility has to
        // be sampled by a timer that fires in the middle of it.
        QTimer::singleShot(0, [&] { aguardeVisto = aguarde->isVisible(); });
        QTest::mouseClick(w->pButtonAtualizarWorklist, Qt::LeftButton);
        EXPECT_FALSE(aguarde->isVisible());
        EXPECT_FALSE(w->pLabelOnWorklist->isVisibleTo(w.get()));
        EXPECT_TRUE(w->pLabelOffWorklist->isVisibleTo(w.get()));
        // An empty list still holds one blank row. The refusals test builds the same state with a
        // vector of one empty line.
        EXPECT_EQ(w->pModeloWorklist.rowCount(), 1);
        EXPECT_TRUE(aguardeVisto);
    });
}

TEST_F(ExamesWorklist, DoubleClickOnAnOrder)
{
    struct Caso {
        const char *caso;
        const char *adesao;
        bool semEletro;
        int esperado;       // the message, or 0
        int resposta;       // the patient dialog's answer, or 0: no dialog
        int resultado;      // the window's modal result
        bool dialogoFica;   // the dialog stays in pFrmPaciente2
    };
    const Caso casos[] = {
        {"no unit open", "AC003", true, 48346, 0, FicouAberto, false},
        {"order of an exam in progress", "AC001", false, 48344, 0, FicouAberto, false},
        {"order of a stored exam", "AC002", false, 48343, 0, FicouAberto, false},
        {"new patient, new exam", "AC003", false, 0, TpFrmPaciente2::ResultadoNovoExame, mrOk, true},
        {"new patient, resting ECG", "AC003", false, 0, TpFrmPaciente2::ResultadoECGRepouso, mrOk, true},
        {"dialog cancelled", "AC003", false, 0, platform::ui::mrCancel, FicouAberto, false},
        {"dialog asks to open an exam", "AC003", false, 48344, TpFrmPaciente2::ResultadoAbrirExame, FicouAberto, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.caso);
        // The cases that create an exam leave their dialog behind, and the next case must start
        // without one for the check on pFrmPaciente2 to mean anything.
        delete pFrmPaciente2;
        janela.semEletro = c.semEletro;
        // Only the case without a unit starts with the monitor off, so that is the one case where
        // a call to LigaMonitor is expected.
        janela.monitor = !c.semEletro;
        janela.ligacoes = 0;
        respondido = false;
        Ficha ficha;
        const int r = Roda([&] {
            Escolhe(c.adesao);
            ScriptedMessageBoxes caixas;
            // The box must be scripted before the double click, which blocks until the box has
            // been answered.
            if (c.esperado)
                caixas.Expect(StrId{c.esperado}, mrOk);
            if (c.resposta)
                RespondePaciente(c.resposta, &ficha);
            DuploClique();
        });
        EXPECT_EQ(r, c.resultado);
        EXPECT_EQ(respondido, c.resposta != 0);
        EXPECT_EQ(pFrmPaciente2 != nullptr, c.dialogoFica);
        if (c.dialogoFica) {
            EXPECT_EQ(pFrmPaciente2->ModalResult(), c.resposta);
        }
        // The monitoring button is put down first.
        EXPECT_EQ(janela.ligacoes, c.semEletro ? 1 : 0);
        if (c.resposta) {
            // The order holds SOUZA^ERICA and 19800101; the dialog shows the name in spoken order
            // and the date as 01/01/1980. A date that came with the order cannot be edited.
            EXPECT_EQ(ficha.nome, "ERICA SOUZA");
            EXPECT_EQ(ficha.nascimento, "01/01/1980");
            EXPECT_EQ(ficha.registro, "RC003");
            EXPECT_FALSE(ficha.nascimentoEditavel);
        }
    }
    // The main window reads the chosen order's cells.
    delete pFrmPaciente2;
    janela.semEletro = false;
    Roda([&] {
        Escolhe("AC003");
        RespondePaciente(TpFrmPaciente2::ResultadoECGRepouso);
        DuploClique();
    });
    // These are read after ShowModal has returned: the selection and the cells must survive the
    // closing of the window.
    EXPECT_EQ(w->Celula(cwProcedimento), "ERGOMETRIA DE BRUCE");
    EXPECT_EQ(w->Celula(cwAdesao), "AC003");
    EXPECT_EQ(w->Celula(cwStudyUID), QString::fromLatin1(UidNovo));
    EXPECT_EQ(w->Celula(cwNomeDicom), "SOUZA^ERICA");
}

TEST_F(ExamesWorklist, AnOrderWithoutAReadableBirthDateOpensANewPatientWithTheDateToFill)
{
    // "19610412" has all the digits but not the day/month/year form of the cell, and "31/02/1961"
    // has the form but names no real day. Both must act like the empty date: the field blank and
    // open for typing.
    const struct {
        const char *caso;
        const char *nascimento; // the cell; null: the server's order without a birth date
    } casos[] = {{"empty", nullptr}, {"digits only", "19610412"}, {"no such day", "31/02/1961"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        delete pFrmPaciente2;
        Ficha ficha;
        respondido = false;
        Roda([&] {
            Escolhe("AC050");
            if (c.nascimento) {
                // The row is copied, its birth date replaced, and the list reduced to that single
                // row, so the index to select becomes 0. The other cells still come from the
                // server's answer.
                LinhaWorklist linha = w->pModeloWorklist.Linhas()[std::size_t(w->LinhaAtual())];
                linha[cwNascimento] = QString::fromLatin1(c.nascimento);
                w->pModeloWorklist.DefineLinhas({linha});
                w->SelecionaLinha(0);
            }
            ScriptedMessageBoxes caixas; // none
            RespondePaciente(platform::ui::mrCancel, &ficha);
            DuploClique();
        });
        EXPECT_TRUE(respondido);
        EXPECT_EQ(ficha.nome, "RITA LIMA");
        EXPECT_EQ(ficha.registro, "RC050");
        EXPECT_EQ(ficha.sexo, "Feminino");
        EXPECT_EQ(ficha.nascimento, "");
        EXPECT_TRUE(ficha.nascimentoEditavel);
    }
}

TEST_F(ExamesWorklist, AssociationRefusals)
{
    const struct {
        const char *caso;
        int exame;
        const char *adesao; // null: the empty list
        int aberto;         // the exam the main window has open
        int esperado;
    } casos[] = {
        {"exam that has an order", 1, "AC003", 0, 48322},
        {"no order chosen", 3, nullptr, 0, 48338},
        {"order of a stored exam", 3, "AC002", 0, 48343},
        {"exam open in the main window", 3, "AC003", 3, 90160},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        janela.exameAberto = c.aberto;
        // In each case the single message must come before the patient dialog, so the global
        // pointer is still null after the click.
        Roda([&] {
            EscolheAndamento(c.exame);
            if (c.adesao)
                Escolhe(c.adesao);
            else
                w->pModeloWorklist.DefineLinhas(std::vector<LinhaWorklist>(1));
            ScriptedMessageBoxes caixas;
            caixas.Expect(StrId{c.esperado}, mrOk);
            QTest::mouseClick(w->pButtonAssociarWorklist, Qt::LeftButton);
            EXPECT_EQ(pFrmPaciente2, nullptr);
        });
    }
    // Read once after all the cases: no refusal may have touched exam 3.
    EXPECT_EQ(Exame(3), NadaMudou);
}

TEST_F(ExamesWorklist, AssociationStoresTheOrderAndTheAgeInOneTransaction)
{
    // The maximum heart rate is 220 less the age, so age 1 stores 219 and age 0 stores 220. Each
    // case uses its own exam, because an exam that already has an order is refused.
    const struct {
        const char *caso;
        int exame;
        const char *adesao;
        QByteArray uid;
        const char *nome;
        int paciente;
        const char *idadeFc; // IDADE FCMAXPREV
    } casos[] = {
        {"first birthday", 3, "AC040", UidAniversario, "BEBE^ANA", 3, "1 219"},
        {"the day before", 4, "AC041", UidVespera, "BEBE^LIA", 4, "0 220"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Roda([&] {
            EscolheAndamento(c.exame);
            Escolhe(c.adesao);
            // Kept before the click, since the question quotes this name and the list is reloaded
            // once the association is done.
            const QString formatado = w->Celula(cwNome);
            ScriptedMessageBoxes caixas;
            caixas.Expect(QStringLiteral("Deseja realmente associar Maria Sem Ordem com %1?").arg(formatado),
                          StrId{49941}, mrYes);
            // Armed before the click as well: the question and the dialog both open, one after the
            // other, inside that same click.
            RespondePaciente(mrOk);
            QTest::mouseClick(w->pButtonAssociarWorklist, Qt::LeftButton);
            EXPECT_EQ(pFrmPaciente2, nullptr);
            // The order is in progress on the refreshed list.
            Escolhe(c.adesao);
            // The same order showed "0" until now. An empty state means that an exam in progress
            // carries its UID.
            EXPECT_EQ(w->Celula(cwEstado), "");
        });
    }
    EXPECT_TRUE(log->Entries().empty());
    // Exam 3 should read "3 <uid> AC040 BEBE^ANA TESTE ERGOMETRICO 0 1 1 219": it moves from
    // patient 2 to patient 3, takes the order's procedure in place of LIVRE, and stays in
    // progress.
    for (const auto &c : casos)
        EXPECT_EQ(Exame(c.exame), QStringLiteral("%1 %2 %3 %4 TESTE ERGOMETRICO 0 1 %5")
                                      .arg(c.paciente)
                                      .arg(QString::fromLatin1(c.uid), QString::fromLatin1(c.adesao),
                                           QString::fromLatin1(c.nome), QString::fromLatin1(c.idadeFc)))
            << c.caso;
}

// Every box answered as a user who agrees: Yes to questions, OK to the rest; each one kept.
class CaixasAceitas : public platform::ui::MessageBoxService {
public:
    // Installs itself on construction and puts the earlier service back on destruction, so an
    // instance must live on the stack around the clicks it answers.
    CaixasAceitas() : anterior_(platform::ui::SetMessageBoxService(this)) {}
    ~CaixasAceitas() override { platform::ui::SetMessageBoxService(anterior_); }
    int Show(const platform::ui::MessageBoxRequest &r) override
    {
        // Recorded before the answer, in the order shown, which lets a test check part of a text
        // it cannot know in full, such as a database error.
        mostradas.push_back(r);
        return r.buttons == platform::ui::MessageButtons::YesNo ? mrYes : mrOk;
    }
    std::vector<platform::ui::MessageBoxRequest> mostradas;

private:
    platform::ui::MessageBoxService *anterior_;
};

TEST_F(ExamesWorklist, AFailedAssociationChangesNothingAndSaysWhy)
{
    const int r = Roda([&] {
        EscolheAndamento(3);
        // RUI turns 30 on the fixed date, so the update of ERGOMETRIAS raises E_RECUSA after the
        // question and the dialog have both been accepted.
        Escolhe("AC060");
        CaixasAceitas caixas;
        RespondePaciente(mrOk);
        QTest::mouseClick(w->pButtonAssociarWorklist, Qt::LeftButton);
        // Fatal, because the lines below index both boxes: first the question, then the error.
        ASSERT_EQ(caixas.mostradas.size(), 2u);
        EXPECT_EQ(caixas.mostradas[0].text.Text(), "Deseja realmente associar Maria Sem Ordem com RUI TRINTA?");
        EXPECT_EQ(caixas.mostradas[1].caption.Id(), 47322);
        EXPECT_TRUE(caixas.mostradas[1].text.Text().contains(QStringLiteral("idade de trinta recusada")))
            << caixas.mostradas[1].text.Text().toStdString();
        // The lists refreshed: the exam still in progress without an order, the order to do.
        EXPECT_EQ(Andamentos(), 3);
        Escolhe("AC060");
        EXPECT_EQ(w->Celula(cwEstado), "0");
    });
    EXPECT_EQ(r, FicouAberto);
    const auto entradas = log->Entries();
    ASSERT_EQ(entradas.size(), 1u);
    EXPECT_EQ(entradas[0].type, platform::eventlog::EntryType::Error);
    EXPECT_TRUE(entradas[0].message.contains(QStringLiteral("idade de trinta recusada")));
    // The refused statement is the one on ERGOMETRIAS, yet the columns of EXAMES must also be as
    // before. That holds only if both updates share a transaction that is rolled back.
    EXPECT_EQ(Exame(3), NadaMudou);
}

TEST_F(ExamesWorklist, RemovingAnExamFromTheList)
{
    const QString pergunta = QStringLiteral("Deseja realmente retirar Maria Sem Ordem da lista de exames pendentes? Após "
                                            "essa ação, o exame não poderá ser mais enviado para o servidor Dicom.");
    // The exam the main window has open is refused.
    janela.exameAberto = 3;
    Roda([&] {
        EscolheAndamento(3);
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId{90160}, StrId{48345}, mrOk);
        QTest::mouseClick(w->pButtonDesmarcarExame, Qt::LeftButton);
    });
    janela.exameAberto = 0;
    // No, then Yes: the exam leaves the list.
    Roda([&] {
        // Exams 3 and 4 belong to the same patient, so one question text serves for both answers.
        EscolheAndamento(4);
        ScriptedMessageBoxes caixas;
        caixas.Expect(pergunta, StrId{49941}, mrNo);
        QTest::mouseClick(w->pButtonDesmarcarExame, Qt::LeftButton);
        EXPECT_EQ(Andamentos(), 3);
        EscolheAndamento(3);
        caixas.Expect(pergunta, StrId{49941}, mrYes);
        QTest::mouseClick(w->pButtonDesmarcarExame, Qt::LeftButton);
        // Three in progress, less the one just confirmed.
        EXPECT_EQ(Andamentos(), 2);
    });
    // An empty list: nothing asked.
    Executa(base, {"UPDATE EXAMES SET DCM_EXAMEDICOM = 0"});
    Roda([&] {
        EXPECT_EQ(Andamentos(), 0);
        ScriptedMessageBoxes caixas;
        QTest::mouseClick(w->pButtonDesmarcarExame, Qt::LeftButton);
        EXPECT_TRUE(caixas.Shown().empty());
    });
    // Leaving the list changes DCM_EXAMEDICOM from 1 to 0; the exam itself, its procedure and its
    // ages stay stored.
    EXPECT_EQ(Exame(3), QStringLiteral("2 Exame sem Worklist <null> <null> LIVRE 0 0 56 164"));
}

TEST_F(ExamesWorklist, SendingAll)
{
    // Only exams without an order: nothing sent.
    Executa(base, {"UPDATE EXAMES SET DCM_EXAMEDICOM = 0 WHERE NUMEROEXAME = 1"});
    Roda([&] {
        EXPECT_EQ(Andamentos(), 2);
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId{48340}, StrId{48345}, mrOk);
        QTest::mouseClick(w->pButtonEnviarTodos, Qt::LeftButton);
    });
    EXPECT_TRUE(janela.enviados.isEmpty());
    // An exam with an order is sent, the other skipped.
    Executa(base, {"UPDATE EXAMES SET DCM_EXAMEDICOM = 1 WHERE NUMEROEXAME = 1"});
    Roda([&] {
        ScriptedMessageBoxes caixas;
        // The same closing message appears whether or not anything was sent, so the double's list
        // is what tells the two runs apart.
        caixas.Expect(StrId{48340}, StrId{48345}, mrOk);
        QTest::mouseClick(w->pButtonEnviarTodos, Qt::LeftButton);
        // The flag must be down again once the click returns, or the window would still count as
        // sending.
        EXPECT_FALSE(w->EnviandoTodos);
    });
    EXPECT_EQ(janela.enviados, QStringList{"1"});
    // The send server stopped.
    envio.Para();
    janela.enviados.clear();
    Roda([&] {
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId{48339}, StrId{48345}, mrOk);
        QTest::mouseClick(w->pButtonEnviarTodos, Qt::LeftButton);
    });
    EXPECT_TRUE(janela.enviados.isEmpty());
}

TEST_F(ExamesWorklist, OpeningAnExamInProgress)
{
    // Closed beforehand so that finding it active at the end proves the window opened it.
    Modulo().pClientDataSetExames.Close();
    const int r = Roda([&] {
        EscolheAndamento(3);
        // A real double click also delivers a cell click first, so both handlers run in that
        // order.
        w->pDBGridAndamentoCellClick();
        w->pDBGridAndamentoDblClick();
    });
    EXPECT_EQ(r, TpFrmExamesWorklist::mrAbrirExame);
    EXPECT_EQ(w->pLabelNumeroExame->text(), "3");
    EXPECT_EQ(w->pLabelNumeroPaciente->text(), "2");
    EXPECT_EQ(w->pLabelNomePaciente->text(), "Maria Sem Ordem");
    EXPECT_EQ(w->pLabelDataNascimento->text(), "01/01/1970");
    auto &exames = Modulo().pClientDataSetExames;
    ASSERT_TRUE(exames.Active());
    // Holds just the chosen exam, not the whole table.
    EXPECT_EQ(exames.RecordCount(), 1);
    EXPECT_EQ(exames.FieldByName(QStringLiteral("NUMEROEXAME")).AsInteger(), 3);
}

} // namespace

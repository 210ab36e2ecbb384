// The main window's New and Open with the real patient dialog on a new database: the user
// registers a patient and starts a stress test, or picks a stored exam and opens it. The dialog
// and the anamnesis are answered through their controls as they show.

#include "devices/TEletro.h"
#include "devices/TWatchDog.h"
#include "monitor/FrmPaciente2.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "patients/TpFrmAguardeWorklist.h"
#include "patients/TpFrmAnamnese.h"
#include "patients/TpFrmExamesWorklist.h"
#include "patients/TpFrmPaciente2.h"
#include "platform/db/ui/TDBGrid.h"
#include "platform/timer/LocalTime.h"
#include "platform/timer/VirtualClock.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/ModalResult.h"
#include "records/TErgometria.h"
#include "records/TPaciente.h"
#include "records/TRitmoOnLine.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "reports/TpFrmLaudo.h"
#include "review/TCalculoVO2.h"
#include "settings/TpFrmDialogoConfigGerais.h"
#include "tests/devices/EletroTeste.h"
#include "tests/monitor/JanelaFixture.h"
#include "tests/records/DataModuleFixture.h"
#include "tests/support/PeersDicom.h"
#include "tests/support/PrintQString.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace platform::db;
namespace ui = platform::ui;

// Fixture with the mounted main window, a virtual clock and a fixed local time. The commands under
// test block in a modal dialog's own event loop, so a test arms its answers first with NoDialogo,
// whose timer fires inside that loop, then calls the menu handler and checks the outcome when it
// returns.
class PacienteNaJanela : public NovaBase {
protected:
    void SetUp() override
    {
        NovaBase::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
        // asked for here before anything is built on the database.
        if (HasFatalFailure())
            return;
        testemonitor::Amostragem();
        config = &testemonitor::MontaJanelaDoExame(janela, Modulo(), relogio, dirRitmo.path() + u'/', janelaWatchDog);
        InstalaFrmPaciente2(); // the dialog the program makes
        // The fixed date makes ages and exam dates repeatable: a patient born on 9 March 1996 is
        // exactly 30. The source returned by the call is kept so that TearDown can put it back.
        relogioLocal = platform::timer::SetLocalTimeSource(
            [] { return QDateTime(QDate(2026, 3, 9), QTime(7, 5, 4)); });
        // Errors that reach the application's handler are only collected here; TearDown turns each
        // one into a test failure, so a test cannot pass with an error shown on the way.
        tratadorAnterior = ui::SetExceptionHandler([this](QObject *, std::exception_ptr e) {
            erros.push_back(ui::ExceptionMessage(e));
        });
        janelasDeErro = std::make_unique<FechaJanelasDeErro>();
        // The anamnesis of a new stress test is confirmed as it comes.
        respondeAnamnese.Inicia();
    }
    void TearDown() override
    {
        // The timers stop before the window goes, so no callback can act on a window that is being
        // destroyed.
        respondeAnamnese.Para();
        espera.reset();
        if (janela) {
            // The watchdog object is released while the window that holds it still exists, and the
            // window follows.
            janela->WatchDog.reset();
            janela.reset();
        }
        // The pointer is null when SetUp returned early, so the reports are read only if the
        // collector was created.
        if (janelasDeErro)
            for (const QStringList &r : janelasDeErro->relatorios)
                ADD_FAILURE() << "database error window: " << r.join(' ').toStdString();
        janelasDeErro.reset();
        for (const QString &e : erros)
            ADD_FAILURE() << "error shown: " << e.toStdString();
        // Handler and clock are process-wide, so the previous ones return here; otherwise the next
        // test would call a lambda holding a destroyed fixture.
        ui::SetExceptionHandler(tratadorAnterior);
        platform::timer::SetLocalTimeSource(relogioLocal);
        testemonitor::FechaJanelaDoExame(janela);
        NovaBase::TearDown();
    }

    // Runs `usuario` once on the patient dialog when it shows modally; a dialog it leaves open
    // is cancelled, so that the command returns.
    void NoDialogo(std::function<void(TpFrmPaciente2 &)> usuario)
    {
        // Assigning a new timer destroys the previous one, so only one answer to the patient
        // dialog can be pending at a time.
        espera = std::make_unique<QTimer>();
        espera->setInterval(5);
        // Each tick looks at the active modal widget. With none, or with a window of another
        // class, the cast gives null and the timer keeps waiting, so other dialogs may come first.
        QObject::connect(espera.get(), &QTimer::timeout, [this, usuario] {
            auto *d = qobject_cast<TpFrmPaciente2 *>(QApplication::activeModalWidget());
            if (d == nullptr)
                return;
            // Stopped before the answer runs, because the answer processes events itself and a
            // live timer would start it again on the same dialog.
            espera->stop();
            dialogoVisto = true;
            Atualiza();
            usuario(*d);
            Atualiza();
            // A failed ASSERT inside `usuario` returns only from the lambda and leaves the dialog
            // open, which would block the test for good. A result other than mrNone means the
            // dialog was already answered, and Cancel must not be pressed over it.
            if (d->isVisible() && d->ModalResult() == ui::mrNone)
                d->pBotaoCancelar->click();
        });
        espera->start();
    }
    static void Atualiza()
    {
        // The second pass gives a turn to work that handlers of the first one left queued.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    static void Clica(QPushButton *b)
    {
        // Qt ignores a click on a disabled button, so the check turns a silent no-op into a
        // failure. The assertion leaves only this helper; the caller goes on with its next step.
        ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        Atualiza();
    }
    static void Digita(QLineEdit *e, const QString &texto)
    {
        // The old content is selected and deleted, then the text goes in key by key, so the
        // control's own key handling and signals run as they do for a user. Setting the text
        // directly would bypass them.
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, texto);
        Atualiza();
    }
    // Reads the first column of the first row as a 32-bit integer. No row gives -1, which the
    // tests tell apart from a real number by asking for a value above zero; a column of another
    // type makes std::get throw.
    int Inteiro(const QString &sql)
    {
        const auto linhas = Consulta(base, sql);
        if (linhas.empty())
            return -1;
        return std::get<std::int32_t>(linhas[0][0]);
    }

    // Declared before `janela`, and members are destroyed in reverse order, so this object, the
    // clock and the directory outlive the window that was set up with them.
    testemonitor::JanelaWatchDogInerte janelaWatchDog;

    platform::timer::VirtualClock relogio;
    QTemporaryDir dirRitmo;
    // Not owned: it points to the object whose reference MontaJanelaDoExame returned, and derived
    // fixtures change settings through it.
    TpFrmDialogoConfigGerais *config = nullptr;
    testemonitor::ConfirmaAnamneses respondeAnamnese;
    // Tests check this flag because the expectations inside a NoDialogo lambda never run if the
    // dialog does not appear, and would then pass unnoticed.
    bool dialogoVisto = false;
    std::unique_ptr<QTimer> espera; // waits for the patient dialog
    testemonitor::Janela<> janela;
    platform::timer::LocalTimeSource relogioLocal;
    ui::ExceptionHandler tratadorAnterior;
    std::vector<QString> erros;
    std::unique_ptr<FechaJanelasDeErro> janelasDeErro;
};

TEST_F(PacienteNaJanela, NewRegistersThePatientTypedInTheDialogAndStartsAStressTestForIt)
{
    NoDialogo([](TpFrmPaciente2 &d) {
        // New shows the Dados page of an empty patient; the new-exam button waits for the save.
        EXPECT_FALSE(d.pBotaoNovoExame2->isEnabled());
        Digita(d.pDBEditNome, QStringLiteral("Marta Reis"));
        // Typed day first: 01/02/1966 is 1 February and must be stored as 1966-02-01, which the
        // query below looks for.
        Digita(d.pDBEditDataNascimento, QStringLiteral("01/02/1966"));
        Digita(d.pDBEditRegistroClinico, QStringLiteral("PR-77"));
        d.pDBComboBoxSexo->setFocus();
        QTest::keyClick(d.pDBComboBoxSexo, Qt::Key_Down);
        ASSERT_EQ(d.pDBComboBoxSexo->currentText(), "Feminino");
        Clica(d.pBotaoSalvar);
        // Saving comes before the new exam, whose button is enabled only afterwards. If the save
        // fails, the lambda ends here and NoDialogo cancels the dialog.
        ASSERT_TRUE(d.PacienteSalvo);
        Clica(d.pBotaoNovoExame2);
    });
    // Returns only after the dialog and the anamnesis have closed, so the checks that follow see
    // the finished command.
    janela->pMenuItemNovoClick();
    EXPECT_TRUE(dialogoVisto);
    EXPECT_EQ(pFrmPaciente2, nullptr); // the dialog is gone with its answer
    EXPECT_EQ(respondeAnamnese.vezes, 1);
    ASSERT_EQ(janela->EstadoExame, 10);
    EXPECT_FALSE(janela->WatchDog->SemExame);
    // The WHERE clause is the check itself: one field stored differently leaves no row, Inteiro
    // gives -1 and the assertion below fails.
    const int numero = Inteiro("SELECT NUMERO FROM PACIENTES WHERE NOME = 'Marta Reis' AND "
                               "DATANASCIMENTO = '1966-02-01' AND SEXO = 'Feminino' AND REGISTROCLINICO = 'PR-77'");
    ASSERT_GT(numero, 0) << "the patient was not stored as typed";
    EXPECT_EQ(Modulo().pClientDataSetExames.FieldByName("NumeroPaciente").AsInteger(), numero);
    EXPECT_TRUE(pErgometria->GetNovo());
    EXPECT_FALSE(Modulo().ECGRepouso);
    EXPECT_EQ(pErgometria->GetDcmPatientName(), QByteArray("Marta Reis"));

    // The exam is the patient's once saved.
    janela->SetEstadoExame(30);
    // Until this point the link to the patient is checked in the dataset; saving lets the query
    // below check it in the EXAMES table.
    janela->SalvaExame(true);
    ASSERT_FALSE(janela->SalvamentoRecusado);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT NUMEROPACIENTE FROM EXAMES WHERE NUMEROEXAME = %1")
                          .arg(pErgometria->GetNumeroExame())),
              numero);
}

TEST_F(PacienteNaJanela, OpenOpensTheExamChosenInTheDialog)
{
    // Carlos Pinto has two exams and Ana Souza one, so the list shows whether it is limited to the
    // chosen patient. The rows carry explicit numbers, which do not advance the sequences, so
    // these are moved separately.
    Executa(base, {
        "INSERT INTO PACIENTES (NUMERO, NOME, DATANASCIMENTO, SEXO) VALUES (1, 'Ana Souza', '1960-01-01', 'Feminino')",
        "INSERT INTO PACIENTES (NUMERO, NOME, DATANASCIMENTO, SEXO) VALUES (2, 'Carlos Pinto', '1970-05-05', 'Masculino')",
        "ALTER SEQUENCE NUMERO_PROXIMO_PACIENTE RESTART WITH 2",
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO, DATA) VALUES (10, 'ERGOMETRIA', 1, 110, '2020-01-10')",
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO, DATA) VALUES (11, 'ERGOMETRIA', 2, 111, '2021-02-11')",
        "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO, DATA) VALUES (12, 'ERGOMETRIA', 2, 112, '2022-03-12')",
        "INSERT INTO ERGOMETRIAS (NUMEROEXAME, IDADE) VALUES (10, 60)",
        "INSERT INTO ERGOMETRIAS (NUMEROEXAME, IDADE) VALUES (11, 50)",
        "INSERT INTO ERGOMETRIAS (NUMEROEXAME, IDADE) VALUES (12, 51)",
        "ALTER SEQUENCE NUMERO_PROXIMO_EXAME RESTART WITH 20",
    });
    NoDialogo([this](TpFrmPaciente2 &d) {
        // The search box takes the user to the patient; a click on the older exam's row.
        Digita(d.pEditNomePacienteSelecionado, QStringLiteral("Car"));
        ASSERT_EQ(Modulo().pClientDataSetPacientes.FieldByName("Nome").AsString(), "Carlos Pinto");
        auto &exames = Modulo().pClientDataSetExamesPaciente;
        // Two of the three stored exams: 10 belongs to the other patient.
        ASSERT_EQ(exames.RecordCount(), 2);
        ASSERT_TRUE(exames.Locate("NUMEROEXAME", 11));
        // RecNo counts from 1 and model rows from 0, so an exam found at record 2 is row 1. The
        // index is taken while Locate still has the cursor on exam 11, before it is moved away.
        const QModelIndex linha = d.pDBGridExames->model()->index(exames.RecNo() - 1, 0);
        exames.First();
        // If the list begins with exam 11, the cursor goes to the other end, exam 12; otherwise
        // First has already left it on 12.
        if (exames.FieldByName("NUMEROEXAME").AsInteger() == 11)
            exames.Last(); // the click must be what chooses it
        // Item views receive mouse events on their viewport, and visualRect is in viewport
        // coordinates, so the centre of the cell can be used as it is.
        QTest::mouseClick(d.pDBGridExames->viewport(), Qt::LeftButton, {}, d.pDBGridExames->visualRect(linha).center());
        Atualiza();
        ASSERT_EQ(exames.FieldByName("NUMEROEXAME").AsInteger(), 11);
        Clica(d.pBotaoSelecionarExame);
    });
    janela->pMenuItemAbrirClick();
    EXPECT_TRUE(dialogoVisto);
    // A stored exam opens without asking for the anamnesis, unlike a new stress test.
    EXPECT_EQ(respondeAnamnese.vezes, 0);
    ASSERT_EQ(janela->EstadoExame, 20);
    EXPECT_EQ(pErgometria->GetNumeroExame(), 11);
    EXPECT_FALSE(pErgometria->GetNovo());
    // The rhythm recording has to follow the opened exam, not just the exam data.
    EXPECT_EQ(pRitmoOnLine->NumeroExame(), 11);
    EXPECT_EQ(Modulo().pClientDataSetPacientes.FieldByName("Nome").AsString(), "Carlos Pinto");
}

} // namespace

namespace {

// The "Worklist" button with the real worklist window on orders served by wlmscpfs: the user
// picks an order or an exam in progress and the main window starts or opens the exam.
class WorklistNaJanela : public PacienteNaJanela {
protected:
    void SetUp() override
    {
        PacienteNaJanela::SetUp();
        if (HasFatalFailure())
            return;
        // Exam 7 names its physician only by ID_RESPONSAVEL 3; RESPONSAVEL and CRM stay null so
        // that a test can see them being filled in. Its study UID differs from the order's, so the
        // two cannot be confused.
        Executa(base, {
            "INSERT INTO PACIENTES (NUMERO, NOME, DATANASCIMENTO, SEXO) VALUES (1, 'ERICA SOUZA', '1996-03-09', 'Feminino')",
            "ALTER SEQUENCE NUMERO_PROXIMO_PACIENTE RESTART WITH 2",
            "INSERT INTO RESPONSAVEIS (ID, NOME, CRM) VALUES (3, 'Dra. Ana', '1234')",
            "INSERT INTO EXAMES (NUMEROEXAME, TIPOEXAME, NUMEROPACIENTE, NUMERO, DATA, DCM_EXAMEDICOM, DCM_STATUSEXAME, "
            "DCM_STUDYINSTANCEUID, ID_RESPONSAVEL) VALUES (7, 'ERGOMETRIA', 1, 107, '2026-03-08', 1, 0, '1.2.3.7', 3)",
            "INSERT INTO ERGOMETRIAS (NUMEROEXAME, IDADE) VALUES (7, 29)",
            "ALTER SEQUENCE NUMERO_PROXIMO_EXAME RESTART WITH 20",
        });
        testsupport::OrdemWorklist ordem;
        ordem.nome = "SOUZA^ERICA";
        ordem.sexo = "F";
        ordem.nascimento = "19960309";
        ordem.data = "20260309";
        ordem.studyUid = "1.2.3.30";
        ordem.adesao = "AC030";
        ordem.altura = "1.65";
        ordem.peso = "61.5";
        ordem.solicitante = "DR^PEDRO";
        ordem.procedimento = "ERGOMETRIA";
        ASSERT_TRUE(servidor.Adiciona(QStringLiteral("erica"), ordem));
        ASSERT_TRUE(servidor.Inicia());
        // The settings point at the local server once it is running, with the port it reports.
        config->ServidorWorklist = "127.0.0.1";
        config->PortaServidorWorklist = QByteArray::number(servidor.Porta());
        config->LocalAEWorklist = "KINVEX";
        config->CalledAEWorklist = "KVXWL";
        // These windows are reached through global pointers, which the tests also read, so they
        // must exist before the Worklist command is called.
        janela.Cria(pFrmAguardeWorklist, nullptr);
        janela.Cria(pFrmExamesWorklist, nullptr);
        // A unit open, monitoring on.
        janela->SemEletro = 0;
        janela->pSpeedButtonMonitor->setChecked(true);
    }
    // Runs `usuario` once on the worklist window when it shows modally; a window it leaves
    // open is closed with "Fechar".
    void NaWorklist(std::function<void(TpFrmExamesWorklist &)> usuario)
    {
        // A timer of its own, apart from `espera`, because Ordem arms the patient dialog's answer
        // from inside this callback.
        vigiaWorklist = std::make_unique<QTimer>();
        vigiaWorklist->setInterval(5);
        QObject::connect(vigiaWorklist.get(), &QTimer::timeout, [this, usuario] {
            auto *w = qobject_cast<TpFrmExamesWorklist *>(QApplication::activeModalWidget());
            if (w == nullptr)
                return;
            vigiaWorklist->stop();
            usuario(*w);
            Atualiza();
            // Covers both a `usuario` that does nothing and one cut short by a failed assertion:
            // the window is closed and the command can return.
            if (w->isVisible() && w->ModalResult() == ui::mrNone)
                w->pBotaoFechar->click();
        });
        vigiaWorklist->start();
    }
    // The order is double-clicked and the patient dialog answers `resposta`.
    void Ordem(int resposta)
    {
        NaWorklist([this, resposta](TpFrmExamesWorklist &w) {
            // Confirms that row 0 holds the served order before it is chosen; if the query brought
            // nothing, the test stops here and the window is closed.
            ASSERT_EQ(w.pModeloWorklist.Celula(0, cwAdesao), "AC030");
            w.SelecionaLinha(0);
            // Armed before the double-click, since the patient dialog may already be running when
            // that call returns.
            NoDialogo([resposta](TpFrmPaciente2 &d) {
                // Any answer other than ResultadoECGRepouso presses the new-exam button.
                Clica(resposta == TpFrmPaciente2::ResultadoECGRepouso ? d.pBotaoECGRepouso2 : d.pBotaoNovoExame2);
            });
            w.pStringGridWorklistDblClick();
        });
    }
    // Gives an empty string when there is no row, so a missing exam and an empty text look the
    // same to the caller.
    QString Texto(const QString &sql)
    {
        const auto linhas = Consulta(base, sql);
        return linhas.empty() ? QString() : std::get<QString>(linhas[0][0]);
    }

    testsupport::ServidorWorklistDcmtk servidor;
    std::unique_ptr<QTimer> vigiaWorklist;
};

TEST_F(WorklistNaJanela, ARestingECGFromAnOrderTakesItsDicomIdentity)
{
    Ordem(TpFrmPaciente2::ResultadoECGRepouso);
    janela->pToolbarButtonWorklistClick();
    EXPECT_TRUE(dialogoVisto);
    EXPECT_EQ(pFrmPaciente2, nullptr);
    EXPECT_FALSE(pFrmAguardeWorklist->isVisible());
    ASSERT_EQ(janela->EstadoExame, 10);
    EXPECT_EQ(respondeAnamnese.vezes, 0);
    EXPECT_TRUE(Modulo().ECGRepouso);
    EXPECT_EQ(Modulo().NumeroDerivacoesPadrao, 12);
    EXPECT_FALSE(janela->WatchDog->SemExame);
    EXPECT_EQ(pErgometria->GetDcmAccessionNumber(), "AC030");
    EXPECT_EQ(pErgometria->GetDcmStudyInstanceUID(), "1.2.3.30");
    EXPECT_EQ(pErgometria->GetDcmPatientName(), "SOUZA^ERICA");
    EXPECT_EQ(pErgometria->GetProcedimento(), "ERGOMETRIA");
    EXPECT_EQ(pErgometria->GetSolicitante(), "DR^PEDRO");
    EXPECT_EQ(pErgometria->GetDcmExameDicom(), 1);
    // The order gives the height in metres and the anamnesis holds centimetres: 1.65 becomes 165.
    // The weight of 61.5 passes unchanged.
    EXPECT_FLOAT_EQ(float(pErgometria->Anamnese->GetEstatura()), 165.0f);
    EXPECT_FLOAT_EQ(float(pErgometria->Anamnese->GetPeso()), 61.5f);
    // Born 9 March 1996, the exam on 9 March 2026: M = 190, S = trunc(161.5).
    EXPECT_EQ(janela->pLabelFCMAX->text(), "190");
    // The fraction is dropped, not rounded: 161.5 would otherwise show as 162.
    EXPECT_EQ(janela->pLabelFCSUBMAX->text(), "161");
    EXPECT_EQ(janela->pLabelFCSUBMAX2->text(), "161");
}

TEST_F(WorklistNaJanela, AStressTestFromAnOrderOpensTheAnamnesis)
{
    Ordem(TpFrmPaciente2::ResultadoNovoExame);
    janela->pToolbarButtonWorklistClick();
    ASSERT_EQ(janela->EstadoExame, 10);
    // Together with the count of 0 in the resting ECG test, this shows that the button pressed in
    // the dialog decides whether the anamnesis opens.
    EXPECT_EQ(respondeAnamnese.vezes, 1);
    EXPECT_FALSE(Modulo().ECGRepouso);
    EXPECT_EQ(pErgometria->GetDcmStudyInstanceUID(), "1.2.3.30");
}

TEST_F(WorklistNaJanela, AnExamInProgressOpensAndTakesItsPhysician)
{
    // The exams dataset starts closed, so the command has to open it for the chosen exam by
    // itself.
    Modulo().pClientDataSetExames.Close();
    NaWorklist([this](TpFrmExamesWorklist &w) {
        auto &a = Modulo().pClientDataSetAndamento;
        ASSERT_EQ(a.RecordCount(), 1);
        a.First();
        // A real double-click delivers a click on the cell first, so both handlers are called in
        // that order.
        w.pDBGridAndamentoCellClick();
        w.pDBGridAndamentoDblClick();
    });
    janela->pToolbarButtonWorklistClick();
    ASSERT_EQ(janela->EstadoExame, 20);
    EXPECT_EQ(pErgometria->GetNumeroExame(), 7);
    EXPECT_EQ(Modulo().pClientDataSetPacientes.FieldByName("Nome").AsString(), "ERICA SOUZA");
    // The name and the CRM were null in the inserted row; they come from the RESPONSAVEIS entry
    // with identifier 3.
    EXPECT_EQ(Texto("SELECT RESPONSAVEL FROM EXAMES WHERE NUMEROEXAME = 7"), "Dra. Ana");
    EXPECT_EQ(Texto("SELECT CRM FROM EXAMES WHERE NUMEROEXAME = 7"), "1234");
}

TEST_F(WorklistNaJanela, ClosingTheWindowWithoutAChoiceChangesNothing)
{
    // The empty answer leaves the window to NaWorklist, which presses Fechar.
    NaWorklist([](TpFrmExamesWorklist &) {});
    janela->pToolbarButtonWorklistClick();
    EXPECT_EQ(janela->EstadoExame, 0);
    EXPECT_EQ(pFrmPaciente2, nullptr);
    EXPECT_FALSE(pFrmAguardeWorklist->isVisible());
}

// The responsible physician of an open exam, as the catalogue has it now.
TEST_F(WorklistNaJanela, TheResponsiblePhysicianIsCompletedFromTheCatalogue)
{
    // An identifier in the catalogue fills in name and CRM; one that is missing there clears even
    // the typed name; identifier 0 keeps the typed name and opens the anamnesis once. The expected
    // text is name, space, CRM, so an empty CRM leaves a trailing space.
    const struct {
        const char *caso;
        const char *id;          // ID_RESPONSAVEL
        const char *responsavel; // typed name
        const char *esperado;    // RESPONSAVEL CRM afterwards
        int anamneses;
    } casos[] = {
        {"physician of the catalogue", "3", "NULL", "Dra. Ana 1234", 0},
        {"identifier no longer there", "9", "'Dr. Velho'", " ", 0},
        {"name without identifier", "0", "'Dr. Digitado'", "Dr. Digitado ", 1},
    };
    // The anamnesis asks for the physician of a typed name in the catalogue: closed unchosen.
    QTimer catalogo;
    // It keeps polling through all the cases, because the catalogue opens from within another
    // modal window and the test has no direct call to close it.
    catalogo.setInterval(5);
    QObject::connect(&catalogo, &QTimer::timeout, [] {
        QWidget *m = QApplication::activeModalWidget();
        // The window is recognised by part of its class name, and the cast to QDialog is
        // unchecked, so a matching class must derive from QDialog.
        if (m && QByteArray(m->metaObject()->className()).contains("Biblioteca"))
            static_cast<QDialog *>(m)->reject();
    });
    catalogo.start();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // The same row serves every case and VerificaResponsavel changes it, so all three columns
        // are set again. The values go in as SQL text, which is why the names carry their own
        // quotes and NULL has none.
        Executa(base, {QStringLiteral("UPDATE EXAMES SET ID_RESPONSAVEL = %1, RESPONSAVEL = %2, CRM = NULL WHERE NUMEROEXAME = 7")
                           .arg(QString::fromLatin1(c.id), QString::fromLatin1(c.responsavel))
                           .toUtf8()
                           .constData()});
        respondeAnamnese.vezes = 0;
        auto &exames = Modulo().pClientDataSetExames;
        // Closed and reopened so that the dataset reads the row just updated, not the one left by
        // the previous case.
        exames.Close();
        exames.SetFilter(QStringLiteral("TipoExame = 'ERGOMETRIA' AND NUMEROEXAME=7"));
        exames.SetFiltered(true);
        exames.Open();
        Modulo().AbreTabelasDoExame();
        janela->VerificaResponsavel();
        EXPECT_EQ(respondeAnamnese.vezes, c.anamneses);
        // Joining a null with || gives null in SQL, so COALESCE turns each missing part into an
        // empty text before the comparison.
        const auto linhas = Consulta(base, "SELECT COALESCE(RESPONSAVEL, '') || ' ' || COALESCE(CRM, '') FROM EXAMES "
                                           "WHERE NUMEROEXAME = 7");
        ASSERT_EQ(linhas.size(), 1u);
        EXPECT_EQ(std::get<QString>(linhas[0][0]), QString::fromLatin1(c.esperado));
    }
}

} // namespace

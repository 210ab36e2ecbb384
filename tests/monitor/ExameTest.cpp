// The main window's exam commands on a real database: a new exam for a patient chosen in the
// patient dialog (its DICOM identity, the resting ECG's limits), opening a stored exam, closing
// and saving it (the rhythm question, a save the database refuses), and the program's close.

#include "components/TNAXCGauge.h"
#include "devices/TEletro.h"
#include "devices/TEsteira.h"
#include "devices/TWatchDog.h"
#include "monitor/FrmPaciente2.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "patients/TpFrmAnamnese.h"
#include "platform/dicom/DicomUid.h"
#include "platform/ini/TIniFile.h"
#include "platform/text/StringTable.h"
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
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tools/sim/InProcessSimulator.h"
#include "tools/sim/ScopedCatalog.h"
#include "tools/sim/TreadmillModel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <deque>
#include <set>

namespace {

using namespace platform::db;
using platform::text::StrId;
namespace ui = platform::ui;

using testemonitor::Amostragem;

// Records `blocos` rhythm blocks as the acquisition and the window thread do.
void GravaRitmo(TRitmoOnLine &ritmo, int blocos)
{
    // Thirteen pointers, one per channel, aim at the single values in amostra. They are set once;
    // refilling amostra on each pass changes what the store reads through them, so amostra must
    // stay in place for the whole loop.
    constexpr int C = 13;
    const int N = Amostragem().GetAmostrasPorBloco(), M = Amostragem().GetAmostrasPorMedia();
    std::array<std::int16_t, C> amostra{};
    std::array<const std::int16_t *, C> ponteiros;
    for (int c = 0; c < C; ++c)
        ponteiros[std::size_t(c)] = &amostra[std::size_t(c)];
    // The thirteen channels share one averaged beat of M samples, all 7, so the content of a block
    // is the same for each channel. The tests that use this count blocks and rows and do not look
    // at the signal.
    std::vector<std::int16_t> media(std::size_t(M), 7);
    std::array<const std::int16_t *, C> pm;
    pm.fill(media.data());
    std::array<int, C> sens;
    sens.fill(10);
    std::array<float, C> f{};
    // Samples go in between Habilita and Desabilita. The sample count is blocos times the block
    // length, so with 30 asked the caller finds NumeroBlocos() equal to 30.
    ritmo.Habilita();
    for (long s = 0; s < long(blocos) * N; ++s) {
        // The modulo keeps the value between 0 and 999, well inside 16 bits, however many samples
        // are recorded. Sample 1000 starts again at 0.
        amostra.fill(std::int16_t(s % 1000));
        // A false return means that there is nothing to write yet, and the loop goes on to the
        // next sample. On true the block's context has to be defined first and the block written
        // after it.
        if (!ritmo.AdicionaAmostra(ponteiros.data(), 0))
            continue;
        // The context holds pointers to the local arrays rather than the values, and four of its
        // fields share the same zeroed array f. These arrays are declared outside the loop, so
        // they are still there when GravaBloco runs.
        TMedidasBlocoRitmo m{100, 1, 1, 0, sens.data(), pm.data(), f.data(), f.data(), f.data(), f.data()};
        ritmo.DefineContextoBloco(m);
        ritmo.GravaBloco();
    }
    // A last GravaBloco comes after the final sample and before the store is disabled. It must not
    // add to the count: the test that asks for 30 blocks expects exactly 30 afterwards.
    ritmo.GravaBloco();
    ritmo.Desabilita();
}

// The patient dialog as the test scripts it: each New or Open takes the next answer; an answer
// may first do what the dialog does (register a patient, make an exam current).
class PacienteRoteirizado : public IFrmPaciente2 {
public:
    // resultado is the code the window gets back from the dialog. antes may be left empty, as for
    // a dialog that is cancelled without doing anything; Responde checks it before the call.
    struct Resposta {
        int resultado;
        std::function<void()> antes;
    };
    // The script and the log are held by reference because the factory makes a new dialog object
    // on each call. The fixture owns both, so the answers go on from one dialog to the next and
    // must outlive them all.
    PacienteRoteirizado(std::deque<Resposta> &respostas, std::vector<std::string> &chamadas)
        : respostas_(respostas), chamadas_(chamadas)
    {
    }
    int NovoPaciente() override { return Responde("NovoPaciente"); }
    int AbrirPaciente() override { return Responde("AbrirPaciente"); }

private:
    int Responde(const char *modo)
    {
        // The mode is logged before the answer is looked up, so a call without an answer leaves
        // its trace too. With PermiteNovoExame false the entry reads, for instance, "NovoPaciente
        // sem novo exame".
        chamadas_.push_back(std::string(modo) + (PermiteNovoExame ? "" : " sem novo exame"));
        EXPECT_FALSE(respostas_.empty()) << "no answer scripted for " << modo;
        // EXPECT_FALSE reports the failure but does not return. Without this exit, front() would
        // be called on an empty deque; the cancel lets the window's command end normally.
        if (respostas_.empty())
            return ui::mrCancel;
        // The answer is moved out and removed before its action runs, so an action that changes
        // the queue cannot disturb the answer being given.
        Resposta r = std::move(respostas_.front());
        respostas_.pop_front();
        // The action runs before the code is returned: when the window reads -1, -3 or -4, the
        // patient or the exam is already current in the datasets.
        if (r.antes)
            r.antes();
        return r.resultado;
    }
    std::deque<Resposta> &respostas_;
    std::vector<std::string> &chamadas_;
};

// Answers the next modal dialog (the exit confirmation) by clicking its button with that text,
// once the dialog shows.
void RespondeDialogo(const QString &botao)
{
    // The call has to come before the statement that opens the dialog, because a modal dialog
    // blocks its caller. The dialog's own event loop then fires this timer, which looks again
    // every 5 ms until the button is found.
    auto *espera = new QTimer;
    espera->setInterval(5);
    QObject::connect(espera, &QTimer::timeout, [espera, botao] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialogo = qobject_cast<QDialog *>(w);
            if (dialogo == nullptr || !dialogo->isVisible())
                continue;
            // Button texts may carry the mnemonic mark, so "&Sim" is compared as "Sim". text()
            // returns a copy, and removing the mark leaves the button itself unchanged.
            for (QPushButton *b : dialogo->findChildren<QPushButton *>())
                if (b->text().remove('&') == botao) {
                    // The timer is stopped before the click, since the click ends the dialog and
                    // may lead to another one that this answer is not meant for. deleteLater is
                    // used because the code is running inside the timer's own signal. The return
                    // leaves the widget lists at once, as the click may have changed them.
                    espera->stop();
                    espera->deleteLater();
                    b->click();
                    return;
                }
        }
    });
    espera->start();
}

// Runs the window against a test database, with the outside world replaced by hooks: scripted
// patient dialogs, a fixed local time, a counted UID generator and a handler that collects errors.
// The hooks capture this fixture, so the window goes first in TearDown and the saved time source,
// generator and handler are put back after it. State values seen in the tests are 0 for no exam,
// 10 for a live one, 30 for finished but not saved and 20 for stored.
class ExameDaJanela : public NovaBase {
protected:
    void SetUp() override
    {
        NovaBase::SetUp();
        // A fatal assertion in the base SetUp leaves only that function. Without this check the
        // window would be built on a database that may not be ready.
        if (HasFatalFailure())
            return;
        Amostragem();
        config = &testemonitor::MontaJanelaDoExame(janela, Modulo(), relogio, dirRitmo.path() + u'/', janelaWatchDog);
        FabricaDoFrmPaciente2() = [this](QWidget *) {
            return std::make_unique<PacienteRoteirizado>(respostas, chamadas);
        };
        // SetLocalTimeSource returns the source it replaces, which TearDown needs. The time is
        // fixed because the accession number is made from it: 7, 5 and 4 become the ending 070504.
        relogioLocal = platform::timer::SetLocalTimeSource(
            [] { return QDateTime(QDate(2026, 3, 9), QTime(7, 5, 4)); });
        geradorOriginal = TpJanelaMonitorECG::GeradorUID();
        // The wrapper counts the call and passes it to the real generator, so the tests examine
        // real UIDs and can also tell that none was asked for. The original must be saved before
        // this assignment.
        TpJanelaMonitorECG::GeradorUID() = [this](std::string_view prefixo) {
            ++chamadasUID;
            return geradorOriginal(prefixo);
        };
        // Exceptions that reach the user interface's boundary end up in erros as text. A test can
        // then check that a failure was reported once, or that there was none.
        tratadorAnterior = ui::SetExceptionHandler([this](QObject *, std::exception_ptr e) {
            erros.push_back(ui::ExceptionMessage(e));
        });
        // A new stress test opens the anamnesis: the user confirms it as it comes.
        respondeAnamnese.Inicia();
    }
    void TearDown() override
    {
        respondeAnamnese.Para();
        // The window may be gone already, because a test can reset it itself. The watchdog is
        // released through the window and therefore before it.
        if (janela) {
            janela->WatchDog.reset();
            janela.reset();
        }
        ui::SetExceptionHandler(tratadorAnterior);
        TpJanelaMonitorECG::GeradorUID() = geradorOriginal;
        platform::timer::SetLocalTimeSource(relogioLocal);
        testemonitor::FechaJanelaDoExame(janela);
        NovaBase::TearDown();
    }

    // A patient registered and current in the patients dataset, as the dialog leaves it.
    std::function<void()> Registra(const QString &nome, const QDate &nascimento)
    {
        // The action runs later, inside the dialog's answer, so the name and the birth date are
        // captured by value; the caller's references may have ended by then. The patient is stored
        // first and the exam tables are opened after that.
        return [this, nome, nascimento] {
            TPaciente p(Modulo());
            p.Insere();
            p.SetNome(nome);
            p.SetDataNascimento(QDateTime(nascimento, QTime(0, 0), Qt::UTC));
            p.SetSexo(QStringLiteral("Masculino"));
            p.Grava({});
            Modulo().pClientDataSetExames.Open();
            Modulo().AbreTabelasDoExame();
        };
    }
    // A new stress test (-1) or resting ECG (-4) through New for a new patient.
    void NovoExame(int resposta, const QString &nome = QStringLiteral("Ana"), const QDate &nascimento = QDate(1966, 1, 1))
    {
        // The answer is queued before the click because the command opens the dialog at once. The
        // ASSERT leaves only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        respostas.push_back({resposta, Registra(nome, nascimento)});
        janela->pMenuItemNovoClick();
        ASSERT_EQ(janela->EstadoExame, 10);
    }
    // The chosen exam made current as the dialog does before answering -3.
    std::function<void()> TornaAtual(int numero)
    {
        // The dataset is closed before its filter changes, so that Open loads just the exam with
        // this number. The exam's own tables are opened last, once that exam is the current one.
        return [this, numero] {
            auto &e = Modulo().pClientDataSetExames;
            e.Close();
            e.SetFilter(QStringLiteral("TipoExame = 'ERGOMETRIA' AND NUMEROEXAME=%1").arg(numero));
            e.SetFiltered(true);
            e.Open();
            Modulo().AbreTabelasDoExame();
        };
    }
    void RegistroDeTira()
    {
        // Post leaves the record in the dataset's cache; the REGISTROS table gets its row when the
        // exam is saved. Type 0 with phase 10 counts as exercise: added to a resting ECG, it turns
        // the exam into a stress test.
        auto &reg = Modulo().pClientDataSetRegistros;
        reg.Append();
        reg.FieldByName("NumeroRegistro").SetAsInteger(1);
        reg.FieldByName("TipoRegistro").SetAsInteger(0);
        reg.FieldByName("Fase").SetAsInteger(10);
        reg.Post();
    }
    void RegistroDePressao()
    {
        // One reading of 120 by 80, also only in the cache until a save. It is enough by itself to
        // make the close of a live exam ask its question.
        auto &p = Modulo().pClientDataSetRegistrosPressao;
        p.Append();
        p.FieldByName("NumeroRegistro").SetAsInteger(1);
        p.FieldByName("Pas").SetAsInteger(120);
        p.FieldByName("Pad").SetAsInteger(80);
        p.Post();
    }
    QString Texto(const QString &sql)
    {
        // Reads the first column of the first row and turns it into text whatever its type, so an
        // integer 2 compares equal to "2". Texts are trimmed because fixed-length columns come
        // padded with blanks. "<no row>" and "<other>" make a failed comparison say why it failed.
        const auto linhas = Consulta(base, sql);
        if (linhas.empty())
            return QStringLiteral("<no row>");
        const Value &v = linhas[0][0];
        if (const auto *s = std::get_if<QString>(&v))
            return s->trimmed();
        if (const auto *i = std::get_if<std::int32_t>(&v))
            return QString::number(*i);
        if (const auto *i = std::get_if<std::int16_t>(&v))
            return QString::number(*i);
        if (const auto *b = std::get_if<QByteArray>(&v))
            return QString::fromLatin1(b->trimmed());
        return QStringLiteral("<other>");
    }
    bool SalvarHabilitado() const
    {
        // The save command is offered in two places, and both have to be enabled for a true
        // result.
        return janela->pMenuItemSalvar->isEnabled() && janela->pToolbarButtonSalvar->isEnabled();
    }

    // Declared before janela, like the clock below: members are destroyed in reverse order, so
    // what the window uses outlives it even if it is still there at the end.
    testemonitor::JanelaWatchDogInerte janelaWatchDog;

    platform::timer::VirtualClock relogio;
    QTemporaryDir dirRitmo;
    TpFrmDialogoConfigGerais *config = nullptr;
    testemonitor::ConfirmaAnamneses respondeAnamnese;
    testemonitor::Janela<> janela;
    // The factory and the dialogs refer to this queue and to chamadas directly. Tests add answers
    // in the order in which the dialogs will open.
    std::deque<PacienteRoteirizado::Resposta> respostas;
    std::vector<std::string> chamadas;
    platform::timer::LocalTimeSource relogioLocal;
    std::function<std::optional<std::string>(std::string_view)> geradorOriginal;
    int chamadasUID = 0;
    ui::ExceptionHandler tratadorAnterior;
    std::vector<QString> erros;
};

// ---- New exam ----

TEST(PrefixoUID, TheRootTheArcAndTheSerialDigitsJoinedByDots)
{
    // Only the digits of the serial count, and their leading zeros go, because a UID component may
    // not begin with zero: "AB001234C" gives 001234 and then 1234. "X000" leaves nothing, so the
    // component is omitted together with its dot. "12-34" joins to 1234, and a root that already
    // ends in a dot does not get a second one.
    struct Caso {
        const char *raiz;
        int arco;
        const char *serie;
        const char *prefixo;
    } casos[] = {
        {"1.2.3", 1, "AB001234C", "1.2.3.1.1234"},
        {"1.2.3", 4, "AB001234C", "1.2.3.4.1234"},
        {"1.2.3", 1, "ABC", "1.2.3.1"},
        {"1.2.3", 1, "", "1.2.3.1"},
        {"1.2.3", 1, "X000", "1.2.3.1"},
        {"1.2.3", 1, "12-34", "1.2.3.1.1234"},
        {"1.2.3.", 1, "7", "1.2.3.1.7"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.serie);
        const QByteArray p = TpJanelaMonitorECG::PrefixoUID(QString::fromLatin1(c.raiz), c.arco, c.serie);
        EXPECT_EQ(p, QByteArray(c.prefixo));
        EXPECT_TRUE(platform::dicom::IsValidUID(p.toStdString()));
    }
}

// The set drops duplicates, so a size of 1000 after 1000 calls proves that no two UIDs were equal.
// The prefix is checked with its final dot, which rules out a unique part glued to 1234.
TEST(DicomUid, UIDsAreValidDistinctAndBeginWithThePrefix)
{
    std::set<std::string> feitos;
    for (int i = 0; i < 1000; ++i) {
        const std::optional<std::string> uid = platform::dicom::MakeUID("1.2.3.1.1234");
        ASSERT_TRUE(uid);
        EXPECT_TRUE(platform::dicom::IsValidUID(*uid)) << *uid;
        EXPECT_EQ(uid->rfind("1.2.3.1.1234.", 0), 0u) << *uid;
        feitos.insert(*uid);
    }
    EXPECT_EQ(feitos.size(), 1000u);
    // A prefix that is no UID, or leaves no room for the unique part, makes none.
    EXPECT_FALSE(platform::dicom::MakeUID("1.02.3"));
    EXPECT_FALSE(platform::dicom::MakeUID("1.2.3."));
    // 25 + 1 + 25 makes 51 characters, a valid UID by itself under the limit of 64. Only 13 remain
    // for the dot and the unique part, and MakeUID refuses rather than shorten it.
    EXPECT_FALSE(platform::dicom::MakeUID(std::string(25, '1') + "." + std::string(25, '2')));
    // In order: an empty text, an empty component, a leading dot, a letter and a leading zero.
    for (const char *invalido : {"", "1..2", ".1", "1.2a", "01.2"})
        EXPECT_FALSE(platform::dicom::IsValidUID(invalido)) << invalido;
}

TEST_F(ExameDaJanela, ANewStressTestGetsItsAccessionNumberAndAUIDUnderTheConfiguredRoot)
{
    ASSERT_NO_FATAL_FAILURE(NovoExame(-1));
    EXPECT_EQ(chamadas, std::vector<std::string>{"NovoPaciente"});
    EXPECT_FALSE(janela->WatchDog->SemExame);
    EXPECT_EQ(chamadasUID, 1);
    const int numero = pErgometria->GetNumeroExame();
    // The exam is taken straight to the finished state, and the save moves it on to 20. No message
    // box is scripted, as no rhythm was recorded to ask about.
    janela->SetEstadoExame(30);
    janela->SalvaExame(true);
    EXPECT_FALSE(janela->SalvamentoRecusado);
    EXPECT_EQ(janela->EstadoExame, 20);

    const QString onde = QStringLiteral(" FROM EXAMES WHERE NUMEROEXAME = %1").arg(numero);
    EXPECT_EQ(Texto("SELECT DCM_ACCESSIONNUMBER" + onde), "20260309_070504");
    EXPECT_EQ(Texto("SELECT DCM_EXAMEDICOM" + onde), "1");
    EXPECT_EQ(Texto("SELECT DCM_STATUSEXAME" + onde), "0");
    EXPECT_EQ(Texto("SELECT DCM_PATIENTNAME" + onde), "Ana");
    const QString uid = Texto("SELECT DCM_STUDYINSTANCEUID" + onde);
    EXPECT_TRUE(QRegularExpression("^(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*))*$").match(uid).hasMatch()) << uid.toStdString();
    EXPECT_LE(uid.size(), 64);
    EXPECT_TRUE(uid.startsWith("1.2.3.4.1.1234.")) << uid.toStdString();
}

TEST_F(ExameDaJanela, WithTheWorklistAssociatedTheUIDIsTheMarkerAndNoUIDIsMade)
{
    // Set before the exam is made, since the identifier is chosen at that moment. The marker
    // contains letters and blanks, so it cannot be mistaken for a UID.
    config->AssociarWorklist = true;
    ASSERT_NO_FATAL_FAILURE(NovoExame(-1));
    EXPECT_EQ(chamadasUID, 0);
    EXPECT_EQ(pErgometria->GetDcmStudyInstanceUID(), QByteArray("Exame sem Worklist"));
}

TEST_F(ExameDaJanela, ASerialWithoutDigitsAndABadRootLeaveOnlyTheSiteRootAndTheArc)
{
    // Both sources fail at once: "ABC" has no digits and "1.2.x" contains a letter. The site root
    // replaces the configured one and the serial component is left out, so the unique part follows
    // directly after ".1.".
    static_cast<testedevices::TEletroTeste *>(pEletro)->Comunicacao->NumeroSerie = "ABC";
    config->RaizUID = QStringLiteral("1.2.x");
    ASSERT_NO_FATAL_FAILURE(NovoExame(-1));
    const QByteArray uid = pErgometria->GetDcmStudyInstanceUID();
    const QByteArray raiz = QByteArray::fromStdString(platform::dicom::SiteUidRoot()) + ".1.";
    EXPECT_TRUE(uid.startsWith(raiz)) << uid.constData();
    EXPECT_TRUE(platform::dicom::IsValidUID(uid.toStdString()));
}

TEST_F(ExameDaJanela, ARestingECGHas12LeadsAndTheHeartRateLimitsOfTheAge)
{
    // 60 on the exam's date: 160 and 85 % of it, 136.
    const QDate hoje = QDate::currentDate();
    // Counting back from today makes the patient exactly 60 whenever the test runs. The maximum is
    // 220 - 60 = 160, and 160 * 0.85 = 136 is the submaximal limit; each must appear in both
    // gauges and both labels.
    ASSERT_NO_FATAL_FAILURE(NovoExame(-4, QStringLiteral("Rui"), hoje.addYears(-60)));
    EXPECT_EQ(Modulo().pClientDataSetErgometrias.FieldByName("NumeroDerivacoes").AsInteger(), 12);
    EXPECT_TRUE(Modulo().ECGRepouso);
    EXPECT_EQ(janela->pDSProgressFCMAX->MaxValue(), 160);
    EXPECT_EQ(janela->pDSProgressFCMAXBarraSup->MaxValue(), 160);
    EXPECT_EQ(janela->pDSProgressFCSUBMAX->MaxValue(), 136);
    EXPECT_EQ(janela->pDSProgressFCSUBMAXBarraSup->MaxValue(), 136);
    EXPECT_EQ(janela->pLabelFCMAX->text(), "160");
    EXPECT_EQ(janela->pLabelFCMAX2->text(), "160");
    EXPECT_EQ(janela->pLabelFCSUBMAX->text(), "136");
    EXPECT_EQ(janela->pLabelFCSUBMAX2->text(), "136");
}

TEST_F(ExameDaJanela, NoExamWithoutAUnitAndAbrirFollowsThePatientsWhenTheDialogIsCancelled)
{
    // Without a unit the dialog still opens, but with new exams disallowed, which the log shows.
    // Abrir is disabled first so that its enabled state at the end can only come from the command,
    // which finds the patient registered although the dialog was cancelled.
    janela->SemEletro = 1;
    janela->pMenuItemAbrir->setEnabled(false);
    respostas.push_back({ui::mrCancel, Registra(QStringLiteral("Eva"), QDate(1990, 1, 1))});
    janela->pMenuItemNovoClick();
    EXPECT_EQ(chamadas, std::vector<std::string>{"NovoPaciente sem novo exame"});
    EXPECT_EQ(janela->EstadoExame, 0);
    EXPECT_TRUE(janela->pMenuItemAbrir->isEnabled());
    EXPECT_TRUE(janela->pToolbarButtonAbrir->isEnabled());
}

// ---- Saving and closing ----

TEST_F(ExameDaJanela, SavingAsksAboutTheRhythmWithItsSizeAndStoresEveryBlock)
{
    ASSERT_NO_FATAL_FAILURE(NovoExame(-1));
    RegistroDeTira();
    GravaRitmo(*pRitmoOnLine, 30);
    ASSERT_EQ(pRitmoOnLine->NumeroBlocos(), 30);
    {
        testsupport::ScriptedMessageBoxes caixas;
        // Two questions come one after the other: whether to save the exam, then whether to
        // include the rhythm. The size shown grows by 112 Kbytes a block, so 30 blocks give 3360.
        caixas.Expect(StrId{15684}, StrId{49941}, ui::mrYes);
        caixas.Expect(QStringLiteral("Deseja gravar o Ritmo (3360 Kbytes)?"), StrId{49941}, ui::mrYes);
        EXPECT_EQ(janela->FechaExame(), ui::mrYes);
    }
    EXPECT_EQ(Conta("RITMO"), 30);
    EXPECT_EQ(Conta("EXAMES"), 1);
    EXPECT_EQ(Conta("REGISTROS"), 1);
    EXPECT_EQ(janela->EstadoExame, 0);
    EXPECT_TRUE(janela->WatchDog->SemExame);
    EXPECT_EQ(pRitmoOnLine->NumeroBlocos(), 0);
    EXPECT_TRUE(erros.empty());
}

TEST_F(ExameDaJanela, NoToTheRhythmSavesTheExamWithoutItAndStartsAnEmptyStore)
{
    ASSERT_NO_FATAL_FAILURE(NovoExame(-1));
    janela->SetEstadoExame(30);
    RegistroDeTira();
    GravaRitmo(*pRitmoOnLine, 2);
    // Set by hand so that the 0 expected at the end shows that the save cleared it.
    janela->ExameNaoSalvo = 1;
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(QStringLiteral("Deseja gravar o Ritmo (224 Kbytes)?"), ui::mrNo);
        // A disabled QAction ignores trigger(), so without this line no save would start and the
        // test would check nothing.
        janela->pMenuItemSalvar->setEnabled(true);
        janela->pMenuItemSalvar->trigger();
    }
    EXPECT_EQ(Conta("EXAMES"), 1);
    EXPECT_EQ(Conta("RITMO"), 0);
    // No to the rhythm still counts as a complete save: the exam goes to state 20 and the two
    // blocks are dropped from the store, so a later save cannot ask about them again.
    EXPECT_EQ(pRitmoOnLine->NumeroBlocos(), 0);
    EXPECT_EQ(janela->EstadoExame, 20);
    EXPECT_EQ(janela->ExameNaoSalvo, 0);
    EXPECT_FALSE(SalvarHabilitado());
}

TEST_F(ExameDaJanela, ASaveTheDatabaseRefusesLosesNothingKeepsTheExamOpenAndCanBeDoneAgain)
{
    // The trigger refuses inserts into REGISTROS alone. That makes one table fail while the others
    // could accept their rows, which is the case where a partly stored exam would show up.
    Executa(base, {"CREATE EXCEPTION TESTE_RECUSA 'refused by the test'",
                   "CREATE TRIGGER TESTE_REGISTROS FOR REGISTROS BEFORE INSERT AS BEGIN EXCEPTION TESTE_RECUSA; END"});
    ASSERT_NO_FATAL_FAILURE(NovoExame(-1));
    RegistroDeTira();
    RegistroDePressao();
    GravaRitmo(*pRitmoOnLine, 3);
    auto &m = Modulo();
    // The order matters further down: index 3 in contagens stands for pClientDataSetRegistros.
    const std::vector<TClientDataSet *> conjuntos{&m.pClientDataSetExames, &m.pClientDataSetErgometrias,
                                                  &m.pClientDataSetEscores, &m.pClientDataSetRegistros,
                                                  &m.pClientDataSetRegistrosPressao};
    std::vector<int> contagens;
    // The pending changes are counted before the first try. Equal counts after the refusal mean
    // that the caches still hold everything a new save needs.
    for (auto *d : conjuntos)
        contagens.push_back(d->ChangeCount());
    const QString arquivo = pRitmoOnLine->Arquivo();

    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId{15684}, ui::mrYes);
        caixas.Expect(QStringLiteral("Deseja gravar o Ritmo (336 Kbytes)?"), ui::mrYes);
        // Both questions were answered with Yes, yet the result is cancel: a refused save stops
        // the close, and the caller must not go on as if the exam were gone.
        EXPECT_EQ(janela->FechaExame(), ui::mrCancel);
    }
    ASSERT_EQ(erros.size(), 1u); // shown to the user
    for (const char *tabela : {"EXAMES", "ERGOMETRIAS", "ESCORES", "REGISTROS", "REGISTROSPRESSAO", "RITMO"}) {
        SCOPED_TRACE(tabela);
        EXPECT_EQ(Conta(tabela), 0);
    }
    for (std::size_t i = 0; i < conjuntos.size(); ++i)
        EXPECT_EQ(conjuntos[i]->ChangeCount(), contagens[i]) << conjuntos[i]->Name().toStdString();
    EXPECT_TRUE(QFile::exists(arquivo));
    EXPECT_EQ(pRitmoOnLine->NumeroBlocos(), 3);
    EXPECT_TRUE(SalvarHabilitado());
    EXPECT_EQ(janela->EstadoExame, 30); // finished, not saved, still open

    // Fechar again: the same refusal, no reconnection (the cache is still there).
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId{15684}, ui::mrYes);
        caixas.Expect(QStringLiteral("Deseja gravar o Ritmo (336 Kbytes)?"), ui::mrYes);
        EXPECT_EQ(janela->FechaExame(), ui::mrCancel);
    }
    EXPECT_EQ(m.pClientDataSetRegistros.ChangeCount(), contagens[3]);

    // The user saves once the database takes it: everything is stored once.
    Executa(base, {"DROP TRIGGER TESTE_REGISTROS"});
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(QStringLiteral("Deseja gravar o Ritmo (336 Kbytes)?"), ui::mrYes);
        // Saving from the menu asks only about the rhythm, while FechaExame also asks whether to
        // save at all. One row per table, and three for the rhythm, shows that the two refused
        // tries left no duplicates.
        janela->pMenuItemSalvarClick();
    }
    for (const char *tabela : {"EXAMES", "ERGOMETRIAS", "ESCORES", "REGISTROS", "REGISTROSPRESSAO"}) {
        SCOPED_TRACE(tabela);
        EXPECT_EQ(Conta(tabela), 1);
    }
    EXPECT_EQ(Conta("RITMO"), 3);
    EXPECT_EQ(janela->EstadoExame, 20);
    EXPECT_EQ(erros.size(), 2u); // one for each refused try
}

TEST_F(ExameDaJanela, ClosingALiveExamAsksWheneverSomethingWasRecorded)
{
    // Only a pressure record: asked; No deletes the exam without its fitness class.
    ASSERT_NO_FATAL_FAILURE(NovoExame(-1));
    RegistroDePressao();
    // Starts at -1, a value the check does not accept, so the 0 must have been read from the
    // window after the close.
    int descartando = -1;
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId{15684}, StrId{49941}, ui::mrNo);
        EXPECT_EQ(janela->FechaExame(), ui::mrNo);
        descartando = janela->DescartandoExame;
    }
    EXPECT_EQ(descartando, 0);
    EXPECT_EQ(janela->EstadoExame, 0);
    EXPECT_TRUE(Modulo().ConfirmaExclusao);
    // A closed dataset is counted as empty, so the check holds whether the deletion closes the
    // dataset or only removes its rows.
    for (auto *d : {&Modulo().pClientDataSetExames, &Modulo().pClientDataSetRegistrosPressao,
                    &Modulo().pClientDataSetErgometrias})
        EXPECT_EQ(d->Active() ? d->RecordCount() : 0, 0) << d->Name().toStdString();

    // Only rhythm blocks: asked too.
    ASSERT_NO_FATAL_FAILURE(NovoExame(-1, QStringLiteral("Bia")));
    // The second exam uses the same window, which shows that a discarded exam leaves it ready for
    // another. Cancel keeps this one live in state 10.
    GravaRitmo(*pRitmoOnLine, 1);
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId{15684}, ui::mrCancel);
        EXPECT_EQ(janela->FechaExame(), ui::mrCancel);
    }
    EXPECT_EQ(janela->EstadoExame, 10);
}

TEST_F(ExameDaJanela, ALiveExamWithNothingRecordedIsDeletedWithoutAQuestion)
{
    ASSERT_NO_FATAL_FAILURE(NovoExame(-1));
    // The panel is filled and checked first; otherwise the empty labels at the end would prove
    // nothing.
    janela->DesenhaPainelMedidas(); // the unit's measures, as its message shows them
    ASSERT_FALSE(janela->pLabelMedidaTela[0][0]->text().isEmpty());
    testsupport::ScriptedMessageBoxes caixas; // none expected
    // The result is mrNo although nobody was asked: with no record and no rhythm the exam is
    // discarded, just as after a No.
    EXPECT_EQ(janela->FechaExame(), ui::mrNo);
    EXPECT_EQ(janela->EstadoExame, 0);
    EXPECT_EQ(Modulo().pClientDataSetExames.RecordCount(), 0);
    EXPECT_EQ(Conta("EXAMES"), 0);
    // The measures panel goes with the exam; its names stay.
    for (const auto &valores : janela->pLabelMedidaTela)
        for (QLabel *r : valores)
            EXPECT_EQ(r->text(), QString()) << r->objectName().toStdString();
    EXPECT_FALSE(janela->pLabelNomeMedidaTela[0][1]->text().isEmpty());
}

TEST_F(ExameDaJanela, NoOnASavedLiveExamDeletesEveryStoredRow)
{
    ASSERT_NO_FATAL_FAILURE(NovoExame(-1));
    RegistroDeTira();
    RegistroDePressao();
    janela->SetEstadoExame(30);
    {
        testsupport::ScriptedMessageBoxes caixas;
        janela->SalvaExame(true);
    ASSERT_FALSE(janela->SalvamentoRecusado);
    }
    ASSERT_EQ(Conta("REGISTROS"), 1);
    // The save left the exam in state 20, where a close asks question 15683 and only if there are
    // changes. Back in state 30 it asks 15684, and No to that one must also delete the rows
    // already stored.
    janela->SetEstadoExame(30); // back to a live exam's close
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId{15684}, ui::mrNo);
        EXPECT_EQ(janela->FechaExame(), ui::mrNo);
    }
    for (const char *tabela : {"EXAMES", "ERGOMETRIAS", "ESCORES", "REGISTROS", "REGISTROSPRESSAO"}) {
        SCOPED_TRACE(tabela);
        EXPECT_EQ(Conta(tabela), 0);
    }
}

TEST_F(ExameDaJanela, AStoredExamIsAskedAboutAnyChangeIncludingScores)
{
    ASSERT_NO_FATAL_FAILURE(NovoExame(-1));
    RegistroDeTira();
    janela->SetEstadoExame(30);
    janela->SalvaExame(true);
    ASSERT_FALSE(janela->SalvamentoRecusado);
    ASSERT_EQ(janela->EstadoExame, 20);

    // No change: closed without a question, reconnected.
    {
        testsupport::ScriptedMessageBoxes caixas;
        // With nothing changed the close answers mrYes by itself; the empty script holds no answer
        // for a question.
        EXPECT_EQ(janela->FechaExame(), ui::mrYes);
    }
    EXPECT_EQ(janela->EstadoExame, 0);

    // Opened again, a change in Escores only: asked; Yes stores it.
    const int numero = std::get<std::int32_t>(Consulta(base, "SELECT NUMEROEXAME FROM EXAMES")[0][0]);
    // The answer -3 means that an existing exam was chosen. The patients dataset may have been
    // closed by the reconnection, so it is opened again and placed on its first record before the
    // exam is made current.
    respostas.push_back({-3, [this, numero] {
                             auto &pacientes = Modulo().pClientDataSetPacientes; // reloaded in search mode
                             if (!pacientes.Active())
                                 pacientes.Open();
                             pacientes.First();
                             TornaAtual(numero)();
                         }});
    janela->pMenuItemAbrirClick();
    ASSERT_EQ(janela->EstadoExame, 20);
    auto &escores = Modulo().pClientDataSetEscores;
    ASSERT_EQ(escores.RecordCount(), 1);
    // Only the scores table changes here, so a check that looked just at the exam or its records
    // would miss it. After Cancel the change is still pending, and the next close asks the same
    // question again.
    escores.Edit();
    escores.FieldByName("Angina").SetAsInteger(2);
    escores.Post();
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId{15683}, StrId{49941}, ui::mrCancel);
        EXPECT_EQ(janela->FechaExame(), ui::mrCancel);
    }
    EXPECT_EQ(janela->EstadoExame, 20);
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId{15683}, ui::mrYes);
        EXPECT_EQ(janela->FechaExame(), ui::mrYes);
    }
    EXPECT_EQ(janela->EstadoExame, 0);
    EXPECT_EQ(Texto("SELECT ANGINA FROM ESCORES"), "2");
}

TEST_F(ExameDaJanela, AReportWindowThatRefusesToCloseKeepsTheExamAndTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(NovoExame(-1));
    // Ignoring the event and returning true keeps it from the report window, so its close()
    // returns false, as if the window itself had refused.
    struct Recusa : QObject {
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() != QEvent::Close)
                return false;
            e->ignore();
            return true;
        }
    } recusa;
    pFrmLaudo->installEventFilter(&recusa);
    pFrmLaudo->show();
    EXPECT_EQ(janela->FechaExame(), ui::mrCancel);
    EXPECT_EQ(janela->EstadoExame, 10);

    // The program's close: "Sim" in the exit dialog, then the exam refuses. (The window is not
    // shown: its first showing would run the start-up.)
    RespondeDialogo(QStringLiteral("Sim"));
    // A close event starts out accepted, so finding it not accepted afterwards shows that the
    // window's handler refused it.
    QCloseEvent fechamento;
    QApplication::sendEvent(janela.get(), &fechamento);
    EXPECT_FALSE(fechamento.isAccepted());
    EXPECT_EQ(janela->EstadoExame, 10);
    EXPECT_NE(pErgometria, nullptr);
    // The filter is removed before the teardown, where the report window has to be able to close.
    pFrmLaudo->removeEventFilter(&recusa);
    pFrmLaudo->hide();
}

// ---- Opening ----

TEST_F(ExameDaJanela, OpeningAStoredExamPutsItInState20AndTellsARestingECG)
{
    ASSERT_NO_FATAL_FAILURE(NovoExame(-4));
    {
        auto &reg = Modulo().pClientDataSetRegistros;
        reg.Append();
        // Type 2 in phase 5 leaves the exam a resting ECG when it is opened again, unlike the
        // record RegistroDeTira makes.
        reg.FieldByName("NumeroRegistro").SetAsInteger(1);
        reg.FieldByName("TipoRegistro").SetAsInteger(2);
        reg.FieldByName("Fase").SetAsInteger(5);
        reg.Post();
    }
    janela->SetEstadoExame(30);
    janela->SalvaExame(true);
    ASSERT_FALSE(janela->SalvamentoRecusado);
    {
        testsupport::ScriptedMessageBoxes caixas;
        ASSERT_EQ(janela->FechaExame(), ui::mrYes);
    }
    ASSERT_FALSE(Modulo().ECGRepouso); // cleared by the reconnection
    const int numero = std::get<std::int32_t>(Consulta(base, "SELECT NUMEROEXAME FROM EXAMES")[0][0]);
    respostas.push_back({-3, [this, numero] {
                             auto &pacientes = Modulo().pClientDataSetPacientes; // reloaded in search mode
                             if (!pacientes.Active())
                                 pacientes.Open();
                             pacientes.First();
                             TornaAtual(numero)();
                         }});
    janela->pMenuItemAbrirClick();
    EXPECT_EQ(chamadas.back(), "AbrirPaciente");
    EXPECT_EQ(janela->EstadoExame, 20);
    EXPECT_EQ(pErgometria->GetNumeroExame(), numero);
    EXPECT_FALSE(pErgometria->GetNovo());
    EXPECT_TRUE(Modulo().ECGRepouso);
    EXPECT_EQ(pRitmoOnLine->NumeroExame(), numero);

    // One exercise record makes it a stress test.
    {
        testsupport::ScriptedMessageBoxes caixas;
        // The added record is an unsaved change, so the close asks 15683. No closes the exam
        // without storing it and returns mrNo.
        caixas.Expect(StrId{15683}, ui::mrNo);
        RegistroDeTira();
        janela->VerificaECGDeRepouso();
        EXPECT_FALSE(Modulo().ECGRepouso);
        EXPECT_EQ(janela->FechaExame(), ui::mrNo);
    }
}

TEST_F(ExameDaJanela, ANewStressTestStartedFromOpenHasTheArc4)
{
    respostas.push_back({-1, Registra(QStringLiteral("Leo"), QDate(1980, 5, 5))});
    janela->pMenuItemAbrirClick();
    ASSERT_EQ(janela->EstadoExame, 10);
    EXPECT_TRUE(pErgometria->GetDcmStudyInstanceUID().startsWith("1.2.3.4.4.1234."));
}

TEST_F(ExameDaJanela, AChangedBirthDateIsAskedOnceAndYesRedoesTheAge)
{
    ASSERT_NO_FATAL_FAILURE(NovoExame(-1, QStringLiteral("Ivo"), QDate(1970, 1, 1)));
    janela->SetEstadoExame(30);
    janela->SalvaExame(true);
    ASSERT_FALSE(janela->SalvamentoRecusado);
    const int idade = pErgometria->Anamnese->GetIdade();
    auto &p = Modulo().pClientDataSetPacientes;
    p.Edit();
    p.FieldByName("DataNascimento").SetAsDateTime(QDateTime(QDate(1980, 1, 1), QTime(0, 0), Qt::UTC));
    p.Post();
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId{15701}, StrId{49941}, ui::mrYes);
        // One answer is scripted for two calls, so the second call has to find the matter settled.
        // Ten years later in the birth date means ten years less in age: 56 would become 46, and
        // the predicted maximum 220 - 46 = 174.
        janela->VerificaDataNascimento();
        janela->VerificaDataNascimento(); // settled: not asked again
    }
    EXPECT_EQ(pErgometria->Anamnese->GetIdade(), idade - 10);
    EXPECT_EQ(pErgometria->Previstos->GetFCMaxPrev(), 220 - (idade - 10));
}

// ---- The program's close ----

TEST_F(ExameDaJanela, TheCloseWritesTheReportWindowAndTheWindowGeometry)
{
    struct Caso {
        bool laudoMaximizado, janelaMaximizada;
    };
    for (const Caso caso : {Caso{true, false}, Caso{false, true}}) {
        SCOPED_TRACE(caso.laudoMaximizado);
        // The first pass ends with the window closed and reset, and that close also freed the
        // rhythm store. The second pass rebuilds both, in that order, and hands the report window
        // to the holder so that it goes with the main one.
        if (!janela) {
            pRitmoOnLine = new TRitmoOnLine(dirRitmo.path() + u'/');
            janela.Monta(relogio);
            janela->FormCreate();
            janela.DaJanela(pFrmLaudo);
        }
        auto &ini = *config->ArquivoIni;
        // Keys left by another pass or by the settings would hide a missing write. With the
        // section empty, the default -1 means that the close did not write the key.
        ini.EraseSection("Laudo");
        pFrmLaudo->setGeometry(30, 40, 500, 300);
        pFrmLaudo->setWindowState(caso.laudoMaximizado ? Qt::WindowMaximized : Qt::WindowNoState);
        janela->setGeometry(11, 22, 900, 700);
        janela->setWindowState(caso.janelaMaximizada ? Qt::WindowMaximized : Qt::WindowNoState);
        // Read back after the state change, because the geometry in force may differ from the one
        // requested when the window is maximized.
        const QRect geometria = janela->geometry();
        testsupport::ScriptedMessageBoxes caixas; // no exam: nothing asked
        RespondeDialogo(QStringLiteral("Sim"));
        EXPECT_TRUE(janela->close());
        platform::ini::TIniFile lido(CaminhoArquivoIni());
        // A maximized report window stores only its state, 1, and no position or size. A normal
        // one stores 0 together with 30, 500 and 300 from the geometry set above.
        EXPECT_EQ(lido.ReadInteger("Laudo", "WindowState", -1), caso.laudoMaximizado ? 1 : 0);
        EXPECT_EQ(lido.ReadInteger("Laudo", "Left", -1), caso.laudoMaximizado ? -1 : 30);
        EXPECT_EQ(lido.ReadInteger("Laudo", "Width", -1), caso.laudoMaximizado ? -1 : 500);
        EXPECT_EQ(lido.ReadInteger("Laudo", "Height", -1), caso.laudoMaximizado ? -1 : 300);
        EXPECT_EQ(lido.ReadInteger("TamanhoDaTela", "Largura", -1), geometria.width());
        EXPECT_EQ(lido.ReadInteger("TamanhoDaTela", "Altura", -1), geometria.height());
        EXPECT_EQ(lido.ReadInteger("PosicaoDaTela", "Topo", -1), geometria.top());
        EXPECT_EQ(lido.ReadInteger("PosicaoDaTela", "Esquerda", -1), geometria.left());
        // The default is the opposite of the expected value, so a key that was not written fails
        // the check in both cases.
        EXPECT_EQ(lido.ReadBool("TamanhoDaTela", "Maximizado", !caso.janelaMaximizada), caso.janelaMaximizada);
        // The program-wide objects are gone, the unit first.
        EXPECT_EQ(pEletro, nullptr);
        EXPECT_EQ(pErgometria, nullptr);
        EXPECT_EQ(pRitmoOnLine, nullptr);
        EXPECT_EQ(janela->CanaisECG[0], nullptr);
        janela.reset(); // the report window with it
    }
}

TEST_F(ExameDaJanela, WithTheTreadmillsPortClosedNothingIsSentToItAtExit)
{
    sim::InProcessSimulator esteira(QStringLiteral("esteira44"),
                                    std::make_unique<sim::TreadmillModel>(sim::TreadmillModel::Options{}));
    // COM5 is mapped to the simulator, so any byte sent to the port would appear in its log.
    // AlteraPorta(5) selects the port without opening it, which the ASSERT confirms before the
    // close is tried.
    sim::ScopedCatalog catalogo({{"COM5", "sim:esteira44"}});
    janela->Esteira = new TEsteira(janela.get(), &relogio);
    janela->Esteira->SelecionaModelo(0);
    janela->Esteira->AlteraPorta(5);
    ASSERT_FALSE(janela->Esteira->PortaAberta());
    testsupport::ScriptedMessageBoxes caixas;
    RespondeDialogo(QStringLiteral("Sim"));
    EXPECT_TRUE(janela->close());
    EXPECT_EQ(janela->Esteira, nullptr);
    EXPECT_TRUE(esteira.Log().entries.empty()) << esteira.Log().Hex();
}

TEST_F(ExameDaJanela, NoInTheExitDialogKeepsEverythingRunning)
{
    // The text is decoded as UTF-8 so that its accented letter matches the button's;
    // RespondeDialogo compares the whole text.
    RespondeDialogo(QString::fromUtf8("Não"));
    EXPECT_FALSE(janela->close());
    EXPECT_NE(pEletro, nullptr);
    EXPECT_NE(pRitmoOnLine, nullptr);
}

} // namespace

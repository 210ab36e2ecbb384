// The main window's exam exchange commands on real databases: the questions before an export, the
// name it proposes, an exam exported from one database and imported into a second one (compared
// with isql-fb), and the toolbar after an import.

#include "devices/TWatchDog.h"
#include "monitor/FrmPaciente2.h"
#include "monitor/TpJanelaMonitorECG.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/paths/Paths.h"
#include "platform/text/StringTable.h"
#include "platform/timer/VirtualClock.h"
#include "platform/ui/ExceptionBoundary.h"
#include "platform/ui/ModalResult.h"
#include "records/TPaciente.h"
#include "records/TRitmoOnLine.h"
#include "tests/monitor/JanelaFixture.h"
#include "tests/records/DataModuleFixture.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedChoosers.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace platform::db;
using platform::text::StrId;
namespace ui = platform::ui;

TEST(NomeArquivoExportacao, ThePatientAndTheExamNumberAsOneFileNameComponent)
{
    // The expected names show the rule: a slash, a backslash, a line break and a ".." pair each
    // become one underscore. "../../etc/x" has two pairs and two slashes before "etc", hence the
    // four leading underscores. An empty number still yields a name, with nothing after the dash.
    struct Caso {
        const char *nome, *numero, *esperado;
    };
    const Caso casos[] = {
        {"Maria da Silva", "57", "Maria da Silva - 57.kvn"},
        {"a/b", "57", "a_b - 57.kvn"},
        {"a\\b\nc", "3", "a_b_c - 3.kvn"},
        {"../../etc/x", "1", "____etc_x - 1.kvn"},
        {"José", "", "José - .kvn"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(TpJanelaMonitorECG::NomeArquivoExportacao(QString::fromUtf8(c.nome), QString::fromUtf8(c.numero)),
                  QString::fromUtf8(c.esperado))
            << c.nome;
}

// The patient dialog of New: it registers the patient and answers "new stress test".
class PacienteNovo : public IFrmPaciente2 {
public:
    explicit PacienteNovo(std::function<void()> registra) : registra_(std::move(registra)) {}
    int NovoPaciente() override
    {
        // The callback runs before the answer, so the patient is already registered when the
        // caller sees -1.
        registra_();
        return -1;
    }
    int AbrirPaciente() override { return ui::mrCancel; }

private:
    std::function<void()> registra_;
};

// Fixture with two windows that take turns on one data module: SetUp builds `primeira`, and only
// the import test builds `segunda`, after closing the first window and destroying the module.
class Exportacao : public NovaBase {
protected:
    void SetUp() override
    {
        NovaBase::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so it has to be
        // checked here before a window is built on a half-prepared base.
        if (HasFatalFailure())
            return;
        testemonitor::Amostragem();
        respondeAnamnese.Inicia();
        MontaJanela(primeira);
    }
    void TearDown() override
    {
        respondeAnamnese.Para();
        // Both calls are made whatever the test did: Fecha skips the window part when the pointer
        // is empty, so a window never built or already closed is fine.
        Fecha(primeira);
        Fecha(segunda);
        NovaBase::TearDown();
    }

    // The window as the program's start-up leaves it, on the database the module connects to.
    void MontaJanela(testemonitor::Janela<> &janela)
    {
        testemonitor::MontaJanelaDoExame(janela, Modulo(), relogio, dirRitmo.path() + u'/', vigia);
        janela->SetEstadoExame(0); // as the start-up leaves it
        // The factory stands in for the real patient dialog. It reads Modulo() and `nomePaciente`
        // when the dialog runs, not when the factory is installed, so it follows the module in use
        // at that moment.
        FabricaDoFrmPaciente2() = [this](QWidget *) {
            return std::make_unique<PacienteNovo>([this] {
                TPaciente p(Modulo());
                p.Insere();
                p.SetNome(nomePaciente);
                p.SetDataNascimento(QDateTime(QDate(1958, 4, 2), QTime(0, 0), Qt::UTC));
                p.SetSexo(QStringLiteral("Feminino"));
                p.Grava({});
                // The exam data sets are opened here because ExameTerminado appends to them right
                // after the New command returns.
                Modulo().pClientDataSetExames.Open();
                Modulo().AbreTabelasDoExame();
            });
        };
    }
    void Fecha(testemonitor::Janela<> &janela)
    {
        if (janela) {
            // The watchdog goes first, while the window that holds it still exists.
            janela->WatchDog.reset();
            janela.reset();
        }
        testemonitor::FechaJanelaDoExame(janela);
    }

    // A new stress test of `nomePaciente` with a strip and a pressure record, finished (state 30).
    void ExameTerminado()
    {
        // New goes through the factory to PacienteNovo, whose -1 starts a stress test; state 10
        // shows that it did.
        primeira->pMenuItemNovoClick();
        ASSERT_EQ(primeira->EstadoExame, 10);
        auto &reg = Modulo().pClientDataSetRegistros;
        // Post keeps the strip and pressure rows in the module's data sets. They reach the
        // database only with a save: the unsaved case still counts zero rows in REGISTROSPRESSAO.
        reg.Append();
        reg.FieldByName("NumeroRegistro").SetAsInteger(1);
        reg.FieldByName("TipoRegistro").SetAsInteger(0);
        reg.FieldByName("Fase").SetAsInteger(10);
        reg.FieldByName("Nota").SetAsString(QStringLiteral("pico"));
        reg.Post();
        auto &pa = Modulo().pClientDataSetRegistrosPressao;
        pa.Append();
        pa.FieldByName("NumeroRegistro").SetAsInteger(1);
        pa.FieldByName("Pas").SetAsInteger(150);
        pa.FieldByName("Pad").SetAsInteger(90);
        pa.Post();
        primeira->SetEstadoExame(30);
        ASSERT_EQ(primeira->ExameNaoSalvo, 1);
    }
    // The exam's number as the user sees it, changed and not yet stored.
    void NumeroDoExame(int numero)
    {
        auto &e = Modulo().pClientDataSetExames;
        e.Edit();
        e.FieldByName("Numero").SetAsInteger(numero);
        // Posted to the data set only. A later save has to carry the number into EXAMES, which is
        // what the export test reads back.
        e.Post();
    }
    QStringList ArquivosDaSaida() const { return QDir(saida.path()).entryList(QDir::Files); }

    platform::timer::VirtualClock relogio;
    QTemporaryDir dirRitmo, saida;
    testemonitor::JanelaWatchDogInerte vigia;
    testemonitor::ConfirmaAnamneses respondeAnamnese;
    testemonitor::Janela<> primeira, segunda;
    QString nomePaciente = QStringLiteral("Maria da Silva");
};

// The answers to "not saved, save it?" and to the rhythm question (when it comes).
struct Respostas {
    // `salvar` answers the first question and `salvarRitmo` the second, while `perguntaRitmo`
    // tells whether the second one comes at all and `salvo` whether the exam ends up stored.
    int salvar, salvarRitmo;
    bool perguntaRitmo, salvo;
};

class ExportacaoDeExameNaoSalvo : public Exportacao, public testing::WithParamInterface<Respostas> {};

// Refusing the exam but accepting the rhythm still stores the exam. Accepting the exam skips the
// rhythm question, so mrNone there is an answer nobody gives.
INSTANTIATE_TEST_SUITE_P(Respostas, ExportacaoDeExameNaoSalvo,
                         testing::Values(Respostas{ui::mrNo, ui::mrNo, true, false},
                                         Respostas{ui::mrNo, ui::mrYes, true, true},
                                         Respostas{ui::mrYes, ui::mrNone, false, true}),
                         [](const testing::TestParamInfo<Respostas> &i) {
                             return std::string(i.param.salvar == ui::mrYes ? "SalvaExame"
                                                : i.param.salvarRitmo == ui::mrYes ? "SalvaRitmo"
                                                                                   : "NaoSalva");
                         });

// Whatever the answers, the export goes on to the file dialog, even when the user refuses both
// saves. The cancelled dialog must then leave only the effects of the save, if there was one.
TEST_P(ExportacaoDeExameNaoSalvo, IsOfferedToBeSavedThenTheRhythmAndItsNameIsProposed)
{
    const Respostas &c = GetParam();
    // The helper's own ASSERTs only leave the helper; this wrapper is what stops the test when
    // they fail.
    ASSERT_NO_FATAL_FAILURE(ExameTerminado());
    NumeroDoExame(57);
    {
        testsupport::ScriptedMessageBoxes caixas;
        testsupport::ScriptedChoosers escolhas;
        caixas.Expect(StrId(15642), StrId(49941), c.salvar);
        if (c.perguntaRitmo) {
            caixas.Expect(StrId(15638), StrId(15637), c.salvarRitmo);
            // Refusing both saves brings a third box, a plain notice with only OK to answer.
            if (c.salvarRitmo == ui::mrNo)
                caixas.Expect(StrId(15636), StrId(15635), ui::mrOk);
        }
        // The user cancels the file dialog.
        escolhas.ExpectFile(ui::FileDialogKind::Save, std::nullopt);
        primeira->pMenuItemExportarExame->trigger();

        // Must be fatal, since the next line indexes the first request.
        ASSERT_EQ(escolhas.FileRequests().size(), 1u);
        const ui::FileRequest &r = escolhas.FileRequests()[0];
        EXPECT_EQ(r.fileName, QStringLiteral("Maria da Silva - 57.kvn"));
        EXPECT_EQ(r.title.Id(), 15639);
        EXPECT_EQ(r.filter, QStringLiteral("Provas do Kinvex (*.kvn)|*.kvn"));
        EXPECT_EQ(r.defaultExt, QStringLiteral("kvn"));
        for (const auto &caixa : caixas.Shown())
            EXPECT_EQ(caixa.icon, caixa.text.Id() == 15636 ? ui::MessageIcon::None : ui::MessageIcon::Question);
    }
    // A save agreed to stays done; nothing is exported.
    EXPECT_EQ(primeira->EstadoExame, c.salvo ? 20 : 30);
    // The pressure row counts as proof of the save: 1 when the user agreed to either question, 0
    // when both were refused.
    EXPECT_EQ(Conta("REGISTROSPRESSAO"), c.salvo ? 1 : 0);
    EXPECT_TRUE(ArquivosDaSaida().isEmpty());
    if (c.salvo) {
        const auto numero = Consulta(base, QStringLiteral("SELECT NUMERO FROM EXAMES"));
        ASSERT_EQ(numero.size(), 1u);
        EXPECT_EQ(std::get<std::int32_t>(numero[0][0]), 57);
    }
    testsupport::ScriptedMessageBoxes caixas;
    // An exam left unsaved makes FechaExame ask once more; a saved one closes without any box.
    if (!c.salvo)
        caixas.Expect(StrId(15684), ui::mrNo);
    primeira->FechaExame();
}

// An isql-fb value as the exchange file keeps it: numbers to 14 significant digits, times to
// the second (the file's text forms).
QString ComoNoArquivo(const QString &valor)
{
    // Only values with a decimal point match, so integers pass through unchanged. For example,
    // "120.5000000000000" becomes "120.5".
    static const QRegularExpression numero(QStringLiteral("^-?[0-9]+\\.[0-9]+(E[-+]?[0-9]+)?$"));
    // Matches the four-digit fraction at the end of a time: "10:20:30.1234" becomes "10:20:30".
    static const QRegularExpression hora(QStringLiteral("([0-9]{2}:[0-9]{2}:[0-9]{2})\\.[0-9]{4}$"));
    if (numero.match(valor).hasMatch())
        return QString::number(valor.toDouble(), 'g', 14);
    QString v = valor;
    return v.replace(hora, QStringLiteral("\\1"));
}

// The rows of one exam (or patient) as isql-fb prints them, one record per entry, blobs as their
// length and hash, the columns of `fora` left out, sorted.
QStringList LinhasIsql(const QString &base, const QString &tabela, const QString &chave, int valor,
                       const QStringList &fora)
{
    QStringList colunas;
    {
        // The connection lives only in this block, so it is closed before isql-fb opens the same
        // database.
        Connection c;
        c.open({base, QStringLiteral("SYSDBA"), {}, {}});
        inTransaction(c, [&](Transaction &t) {
            // Prepared only for its column list; no row is read through it. Taking the columns
            // from the table itself means a new column is compared without touching this test.
            Statement todas(t, QStringLiteral("SELECT * FROM %1").arg(tabela));
            for (const Column &col : todas.columns())
                if (!fora.contains(col.name))
                    colunas << (col.type == FieldType::Blob
                                    ? QStringLiteral("OCTET_LENGTH(%1) AS %1_TAMANHO, HASH(%1) AS %1_HASH").arg(col.name)
                                    : col.name);
        });
    }
    QProcess isql;
    // Error messages join the output, so a failing query shows up in the compared text.
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), base});
    // SET LIST ON prints one column per line, name then value, with a blank line between records;
    // the parsing below relies on that.
    isql.write(QStringLiteral("SET LIST ON;\nSELECT %1 FROM %2 WHERE %3 = %4;\nQUIT;\n")
                   .arg(colunas.join(QStringLiteral(", ")), tabela, chave)
                   .arg(valor)
                   .toUtf8());
    isql.closeWriteChannel();
    EXPECT_TRUE(isql.waitForFinished(60000));
    EXPECT_EQ(isql.exitCode(), 0);
    QStringList registros;
    for (const QString &r : QString::fromUtf8(isql.readAll()).split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        QStringList linhas;
        for (const QString &linha : r.split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype espaco = linha.indexOf(u' ');
            // Cuts at the first space, drops the padding after the name and normalises the value.
            // A line without a space is kept whole.
            linhas << (espaco < 0 ? linha : linha.left(espaco) + u' ' + ComoNoArquivo(linha.mid(espaco).trimmed()));
        }
        if (!linhas.isEmpty())
            registros << linhas.join(u'\n');
    }
    // The query has no ORDER BY, so the order of rows may differ between the two databases.
    std::sort(registros.begin(), registros.end());
    return registros;
}

int Numero(const std::vector<Row> &linhas)
{
    // Anything but exactly one row gives -1, which the checks for a number above zero then reject.
    return linhas.size() == 1 ? std::get<std::int32_t>(linhas[0][0]) : -1;
}

TEST_F(Exportacao, AnExamExportedAndImportedIntoASecondDatabaseHasTheSameRows)
{
    ASSERT_NO_FATAL_FAILURE(ExameTerminado());
    primeira->SalvaExame(true);
    ASSERT_EQ(primeira->EstadoExame, 20);
    // The watchdog is made active first, so that finding it suspended after the export proves the
    // export did it.
    primeira->WatchDog->Ativa();
    ASSERT_FALSE(primeira->WatchDog->Suspenso());
    const QString arquivo = saida.filePath(QStringLiteral("exame.kvn"));
    {
        testsupport::ScriptedMessageBoxes caixas;
        testsupport::ScriptedChoosers escolhas;
        escolhas.ExpectFile(ui::FileDialogKind::Save, arquivo);
        primeira->pMenuItemExportarExame->trigger();
    }
    ASSERT_TRUE(QFile::exists(arquivo));
    // The acquisition and its watchdog stop for the export.
    EXPECT_TRUE(primeira->WatchDog->Suspenso());
    // The source numbers are read now because the destination may hand out different ones, and
    // each side is queried by its own key.
    const int exameOrigem = Numero(Consulta(base, QStringLiteral("SELECT NUMEROEXAME FROM EXAMES")));
    const int pacienteOrigem = Numero(Consulta(base, QStringLiteral("SELECT NUMERO FROM PACIENTES")));
    Fecha(primeira);
    // The module must be gone before the configuration is rewritten: the next use of Modulo() then
    // connects to the second database.
    DestroiModulo();

    // A second workstation's database, with a patient of its own: the import gets new numbers.
    const QString destino = platform::paths::ProductFolder() + QStringLiteral("/DB/Destino.FDB");
    ASSERT_NO_FATAL_FAILURE(testsupport::CopyNewDatabase(destino));
    // The path is relative to the product folder, so it names the same file as `destino`.
    EscreveDBC(QStringLiteral("Local"), QStringLiteral("127.0.0.1"), QStringLiteral("DB\\Destino.FDB"));
    MontaJanela(segunda);
    ASSERT_EQ(segunda->EstadoExame, 0);
    EXPECT_FALSE(segunda->pToolbarButtonAbrir->isEnabled()); // no patients yet
    EXPECT_TRUE(segunda->pToolbarButtonWorklist->isEnabled());
    {
        testsupport::ScriptedMessageBoxes caixas;
        testsupport::ScriptedChoosers escolhas;
        escolhas.ExpectFile(ui::FileDialogKind::Open, arquivo);
        caixas.Expect(StrId(45150), StrId(45149), ui::mrOk);
        segunda->pMenuItemImportarExame->trigger();
        ASSERT_EQ(escolhas.FileRequests().size(), 1u);
        EXPECT_TRUE(escolhas.FileRequests()[0].fileMustExist);
        EXPECT_EQ(escolhas.FileRequests()[0].title.Id(), 15634);
        EXPECT_EQ(escolhas.FileRequests()[0].defaultExt, QStringLiteral("kvn"));
    }
    // The import brought in a patient, so Open becomes available, while the worklist button,
    // enabled before, is now off.
    EXPECT_TRUE(segunda->pToolbarButtonAbrir->isEnabled());
    EXPECT_TRUE(segunda->pMenuItemAbrir->isEnabled());
    EXPECT_FALSE(segunda->pToolbarButtonWorklist->isEnabled());
    EXPECT_FALSE(Modulo().pClientDataSetExames.Active());
    EXPECT_FALSE(Modulo().pClientDataSetErgometrias.Active());
    Fecha(segunda);
    DestroiModulo();

    const int exameDestino = Numero(Consulta(destino, QStringLiteral("SELECT NUMEROEXAME FROM EXAMES")));
    const int pacienteDestino = Numero(Consulta(destino, QStringLiteral("SELECT NUMERO FROM PACIENTES")));
    ASSERT_GT(exameDestino, 0);
    ASSERT_GT(pacienteDestino, 0);
    const char *const tabelas[] = {"PACIENTES", "EXAMES", "ERGOMETRIAS", "ESCORES", "REGISTROS", "REGISTROSPRESSAO",
                                   "REGISTROSRITMO", "RITMO", "VENTILOMETRIA", "ZONASERGOMETRIAS"};
    for (const char *t : tabelas) {
        SCOPED_TRACE(t);
        const QString tabela = QString::fromLatin1(t);
        const bool paciente = tabela == QStringLiteral("PACIENTES");
        const QString chave = paciente ? QStringLiteral("NUMERO") : QStringLiteral("NUMEROEXAME");
        // Leaves out the numbers assigned by each database, which may differ legitimately. The
        // link from exam to patient lost this way is checked separately at the end.
        const QStringList fora = paciente ? QStringList{QStringLiteral("NUMERO")}
                                 : tabela == QStringLiteral("EXAMES")
                                     ? QStringList{QStringLiteral("NUMEROEXAME"), QStringLiteral("NUMEROPACIENTE")}
                                     : QStringList{QStringLiteral("NUMEROEXAME")};
        const QStringList origem = LinhasIsql(base, tabela, chave, paciente ? pacienteOrigem : exameOrigem, fora);
        const QStringList importado = LinhasIsql(destino, tabela, chave, paciente ? pacienteDestino : exameDestino, fora);
        EXPECT_EQ(importado, origem);
        // Two empty lists would also compare equal. These three tables are known to hold one row
        // each, so their comparison cannot pass on nothing; the others may be empty on both sides.
        if (tabela == QStringLiteral("REGISTROS") || tabela == QStringLiteral("REGISTROSPRESSAO") || paciente) {
            EXPECT_EQ(origem.size(), 1);
        }
    }
    const auto dono = Consulta(destino, QStringLiteral("SELECT NUMEROPACIENTE FROM EXAMES"));
    EXPECT_EQ(Numero(dono), pacienteDestino);
}

TEST_F(Exportacao, AFileThatIsNoExchangeFileImportsNothingAndACancelledDialogChangesNothing)
{
    ASSERT_FALSE(primeira->pToolbarButtonAbrir->isEnabled());
    {
        testsupport::ScriptedChoosers escolhas;
        // No file chosen stands for Cancel.
        escolhas.ExpectFile(ui::FileDialogKind::Open, std::nullopt);
        primeira->pMenuItemImportarExame->trigger();
    }
    EXPECT_TRUE(primeira->pToolbarButtonWorklist->isEnabled());

    const auto utf16 = [](const char *texto) {
        const QString t = QString::fromLatin1(texto);
        // Raw UTF-16 code units in the machine's byte order, with no byte order mark or
        // terminator: "Kinvex;9.9;\n" is 12 characters, so 24 bytes.
        return QByteArray(reinterpret_cast<const char *>(t.utf16()), 2 * t.size());
    };
    const struct {
        QByteArray bytes;
        int caixa;        // the import's own box (0: none)
        const char *erro; // else the error the window's exception boundary shows
    } casos[] = {
        {utf16("Planilha;1;\nLinha;"), 45145, nullptr},
        {utf16("Kinvex;9.9;\n"), 45144, nullptr},
        {QByteArray("isto nao e uma prova"), 0, "leAteSeparador: Final do arquivo encontrado precocemente."},
    };
    const QString arquivo = saida.filePath(QStringLiteral("outro.kvn"));
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caixa);
        // Each case overwrites the same file.
        ASSERT_TRUE(testsupport::writeFile(arquivo, c.bytes));
        {
            testsupport::ScriptedMessageBoxes caixas;
            testsupport::ScriptedChoosers escolhas;
            escolhas.ExpectFile(ui::FileDialogKind::Open, arquivo);
            if (c.caixa != 0)
                caixas.Expect(StrId(c.caixa), StrId(45151), ui::mrOk);
            else
                caixas.Expect(QString::fromUtf8(c.erro), ui::mrOk);
            // As a click runs it: what escapes goes to the window's exception boundary.
            try {
                primeira->pMenuItemImportarExame->trigger();
            } catch (...) {
                // The exception has to be taken inside the handler, because
                // std::current_exception() is null outside it.
                ui::HandleEscapedException(primeira.get(), std::current_exception());
            }
        }
        // Checked after each case, so a rejected file may leave neither a patient nor an exam
        // behind, and Open stays disabled.
        EXPECT_EQ(Conta("PACIENTES"), 0);
        EXPECT_EQ(Conta("EXAMES"), 0);
        EXPECT_FALSE(primeira->pToolbarButtonAbrir->isEnabled());
        EXPECT_FALSE(primeira->pMenuItemAbrir->isEnabled());
    }
}

} // namespace

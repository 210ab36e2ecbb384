/*
 * Writes an exam's rows from the data module's datasets to an exchange file, and reads such a file
 * back in as a new exam. Executa picks the direction from Modo. An export measures the rows,
 * writes them into one buffer, then puts the header with the row counts in front. An import runs
 * the check first, then appends block by block with newly drawn numbers, and applies the ten
 * tables together at the end. The table numbers of GetTabela tie both directions together: patient
 * first, exam next, then the rows that hang on them.
 */
#include "records/TSerializacaoDeExame.h"

#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/TApplyGroup.h"
#include "platform/db/Transaction.h"
#include "platform/text/Cp1252.h"
#include "platform/text/RegionalSettings.h"
#include "platform/text/StringTable.h"
#include "platform/ui/MessageBox.h"
#include "records/DataModuleKinvexFirebird.h"
#include "records/EValorForaDoIntervaloException.h"
#include "records/ResolucaoDeConflitoDePaciente.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <stdexcept>

using platform::db::FieldType;
using platform::db::TClientDataSet;
using platform::db::TDataSetState;
using platform::db::TField;
using platform::db::Value;
using platform::ui::MessageBox;
using platform::ui::MessageButtons;
using platform::ui::MessageIcon;
using platform::text::LoadStr;
using platform::text::StrId;

// Global, not per object: the check sets it on each import, and ImportaCampo and ImportaBloco then
// read it to adapt to older files.
QString VersaoDoArquivo;

namespace {

// Appends text as UTF-16 little endian, two bytes per code unit, whatever the machine's byte
// order. The buffer is grown first and the units written straight into it, which avoids a
// temporary copy.
void anexaTexto(QByteArray &dados, QStringView texto)
{
    const qsizetype inicio = dados.size();
    dados.resize(inicio + 2 * texto.size());
    qToLittleEndian<char16_t>(texto.utf16(), texto.size(), dados.data() + inicio);
}

void anexaNumero(QByteArray &dados, qint64 numero) { anexaTexto(dados, QString::number(numero)); }

// Characters that anexaNumero would write for the number, e.g. 3 for 120; the size calculation
// depends on the two agreeing.
qint64 digitos(qint64 numero) { return QString::number(numero).size(); }

// Puts a dataset's order back when the export is done with it, whatever happens.
class GuardaIndice {
public:
    // Takes note of the order in use at construction, so it must be created before the order is
    // changed.
    explicit GuardaIndice(TClientDataSet &dataSet)
        : dataSet_(dataSet), campos_(dataSet.IndexFieldNames()), nome_(dataSet.IndexName())
    {
    }
    ~GuardaIndice()
    {
        // A dataset is ordered either by a named index or by a field list; the name wins when
        // there is one. Exceptions stop here because one leaving a destructor during unwinding
        // would end the program.
        try {
            if (!nome_.isEmpty())
                dataSet_.SetIndexName(nome_);
            else
                dataSet_.SetIndexFieldNames(campos_);
        } catch (...) {
            // The same order was in use before; it cannot be refused now.
        }
    }
    GuardaIndice(const GuardaIndice &) = delete;
    GuardaIndice &operator=(const GuardaIndice &) = delete;

private:
    TClientDataSet &dataSet_;
    QString campos_, nome_;
};

// Keeps bound controls from following the cursor while rows are walked. The destructor makes the
// matching EnableControls call, also when the walk ends in an exception.
class ControlesDesligados {
public:
    explicit ControlesDesligados(TClientDataSet &dataSet) : dataSet_(dataSet) { dataSet_.DisableControls(); }
    ~ControlesDesligados() { dataSet_.EnableControls(); }
    ControlesDesligados(const ControlesDesligados &) = delete;
    ControlesDesligados &operator=(const ControlesDesligados &) = delete;

private:
    TClientDataSet &dataSet_;
};

} // namespace

TSerializacaoDeExame::TSerializacaoDeExame(TpDataModuleKinvexFirebird &modulo, int modo) : Modo(modo), modulo_(modulo)
{
}

TSerializacaoDeExame::~TSerializacaoDeExame()
{
    RestauraCursor();
}

// Pushes the wait cursor at most once per object, so a single RestauraCursor undoes it. Without a
// GUI application, as in a console run, the cast gives null and nothing is touched.
void TSerializacaoDeExame::MostraAmpulheta()
{
    if (ampulheta_ || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const QCursor *atual = QGuiApplication::overrideCursor();
    CursorAnterior = atual ? atual->shape() : Qt::ArrowCursor;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ampulheta_ = true;
}

// May be called repeatedly: the flag lets just the first call after MostraAmpulheta pop Qt's
// override stack. The local guard in Executa, GetTabela's error path, the reader's callback and
// the destructor all rely on that, since a second pop could remove a cursor set by someone else.
void TSerializacaoDeExame::RestauraCursor()
{
    if (!ampulheta_)
        return;
    ampulheta_ = false;
    QGuiApplication::restoreOverrideCursor();
}

void TSerializacaoDeExame::Executa(const QString &caminho)
{
    MostraAmpulheta();
    // Brings the cursor back on a normal return and when Exporta or Importa throws.
    struct Restaura {
        TSerializacaoDeExame &s;
        ~Restaura() { s.RestauraCursor(); }
    } restaura{*this};
    if (Modo == 0)
        Exporta(caminho);
    else if (Modo == 1)
        Importa(caminho);
}

// Maps the file's table numbers to datasets. The numbers are written into files as "Tabela4" and
// the like, so reordering the cases would send rows of existing files to the wrong dataset.
TClientDataSet &TSerializacaoDeExame::GetTabela(int indice)
{
    auto &m = modulo_;
    switch (indice) {
    case 0: return m.pClientDataSetPacientes;
    case 1: return m.pClientDataSetExames;
    case 2: return m.pClientDataSetErgometrias;
    case 3: return m.pClientDataSetEscores;
    case 4: return m.pClientDataSetRegistros;
    case 5: return m.pClientDataSetRegistrosPressao;
    case 6: return m.pClientDataSetRegRitmo;
    case 7: return m.pClientDataSetRitmo;
    case 8: return m.pClientDataSetVentilometria;
    case 9: return m.pClientDataSetZonasErgometria;
    default: break;
    }
    // The cursor comes back before the throw, so the hourglass is gone by the time the error is
    // shown.
    RestauraCursor();
    throw EValorForaDoIntervaloException(
        platform::text::toCp1252(LoadStr(45101) + QString::number(indice) + LoadStr(45100)));
}

TLeitorDeExame TSerializacaoDeExame::CriaLeitor(QByteArray dados)
{
    // The reader takes over the bytes and gets a callback that holds this object, so it must not
    // outlive it.
    return TLeitorDeExame(std::move(dados), [this] { RestauraCursor(); });
}

// Gives, for one patient and one exam, "Kinvex;", the version, then "Registros da tabela
// 0:1;Registros da tabela 1:1;" and so on. Tables without rows are listed with 0.
QByteArray TSerializacaoDeExame::MontaCabecalho(const std::array<int, NumeroDeTabelas> &registros)
{
    QString texto = QStringLiteral("Kinvex;") + VersaoEscrita + QStringLiteral(";\nRegistros por tabela: ");
    for (int n = 0; n < NumeroDeTabelas; ++n)
        texto += QStringLiteral("Registros da tabela %1:%2;").arg(n).arg(registros[std::size_t(n)]);
    QByteArray cabecalho;
    anexaTexto(cabecalho, texto);
    return cabecalho;
}

// Writes the dataset's current row as a block: "Tabela", the table number and the field count,
// then name, length and value per field, with ";" after each part. TamanhoDoRegistro mirrors this
// layout, so a change here has to be made there too.
void TSerializacaoDeExame::EscreveRegistro(int n, const TClientDataSet &dataSet, QByteArray &dados)
{
    anexaTexto(dados, u"\n\n\nTabela");
    anexaNumero(dados, n);
    anexaTexto(dados, u";");
    anexaNumero(dados, dataSet.FieldCount());
    anexaTexto(dados, u";\n\n");
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField &campo = dataSet.Fields(i);
        anexaTexto(dados, campo.FieldName());
        anexaTexto(dados, u";");
        if (campo.DataType() == FieldType::Blob) {
            const QByteArray bytes = campo.AsBytes();
            // The stored length is the blob's real one, without the padding byte; ImportaCampo
            // works out from an odd length that one more byte has to be skipped.
            anexaNumero(dados, bytes.size());
            anexaTexto(dados, u";");
            dados.append(bytes);
            if (bytes.size() % 2 != 0)
                dados.append('\0'); // the text that follows starts on an even offset
        } else {
            const QString texto = campo.AsString();
            // Lengths of text fields count UTF-16 units, not bytes: "Ana" is stored as 3 and takes
            // 6 bytes.
            anexaNumero(dados, texto.size());
            anexaTexto(dados, u";");
            anexaTexto(dados, texto);
        }
        anexaTexto(dados, u";");
    }
}

qint64 TSerializacaoDeExame::TamanhoDoRegistro(int n, const TClientDataSet &dataSet)
{
    // The 9 is three line feeds plus "Tabela", the 1 the semicolon after the table number, the 3 a
    // semicolon and two line feeds. Table 4 with 12 fields gives 9+1+1+2+3 = 16 characters, or 32
    // bytes.
    qint64 caracteres = 9 + digitos(n) + 1 + digitos(dataSet.FieldCount()) + 3;
    qint64 bytes = 0;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField &campo = dataSet.Fields(i);
        caracteres += campo.FieldName().size() + 1;
        qint64 tamanho;
        if (campo.DataType() == FieldType::Blob) {
            tamanho = campo.BlobSize();
            // Blobs are counted in bytes and rounded up to even, so 5 bytes take 6; they stay out
            // of the character sum, which is doubled at the end.
            bytes += tamanho + tamanho % 2;
        } else {
            tamanho = campo.AsString().size();
            caracteres += tamanho;
        }
        // The 2 stands for the semicolons after the length and after the value.
        caracteres += digitos(tamanho) + 2;
    }
    return 2 * caracteres + bytes;
}

void TSerializacaoDeExame::MontaArquivo(QByteArray &cabecalho, QByteArray &dados,
                                        std::array<int, NumeroDeTabelas> &registros)
{
    // The rhythm is by far the largest table: the question comes before anything is built, so
    // that the data can be sized once and never copied while it grows.
    bool comRitmo = true;
    // Asked only when there are rhythm rows. Any answer but yes leaves table 7 out, and its count
    // in the header stays 0.
    if (!GetTabela(7).IsEmpty())
        comRitmo = platform::ui::MessageBox(StrId(45154), StrId(45153), platform::ui::MessageIcon::None,
                                            platform::ui::MessageButtons::YesNo) == platform::ui::mrYes;

    // Table 4 goes in the order of its exam and record numbers; its order is put back after.
    TClientDataSet &registrosEcg = GetTabela(4);
    GuardaIndice indice(registrosEcg);
    if (registrosEcg.Active())
        registrosEcg.SetIndexFieldNames(QStringLiteral("NumeroExame;NumeroRegistro"));

    // Both passes below go through this one walk, so the rows measured are the rows written.
    // Tables of a single record contribute the dataset's current row without moving it; the others
    // are walked from first to last.
    auto cadaRegistro = [&](int n, auto &&faz) {
        TClientDataSet &d = GetTabela(n);
        if (d.IsEmpty() || (n == 7 && !comRitmo))
            return;
        if (TabelaDeUmRegistro(n)) {
            faz(d);
            return;
        }
        ControlesDesligados desligados(d);
        for (d.First(); !d.Eof(); d.Next())
            faz(d);
    };

    // First pass: sizes only. It formats the text values once more than strictly needed, in
    // exchange for a buffer that is reserved in one go.
    qint64 tamanho = 0;
    for (int n = 0; n < NumeroDeTabelas; ++n)
        cadaRegistro(n, [&](const TClientDataSet &d) { tamanho += TamanhoDoRegistro(n, d); });
    dados.clear();
    dados.reserve(qsizetype(tamanho));

    registros.fill(0);
    for (int n = 0; n < NumeroDeTabelas; ++n)
        cadaRegistro(n, [&](const TClientDataSet &d) {
            EscreveRegistro(n, d, dados);
            ++registros[std::size_t(n)];
        });
    // The header comes last because the counts are known only after the rows are written; that is
    // why it is a buffer of its own.
    cabecalho = MontaCabecalho(registros);
}

// Returns false only when the file cannot be opened, which Exporta turns into a message. A failed
// write or commit throws instead, with the path and the system's error text.
bool TSerializacaoDeExame::GravaArquivo(const QString &caminho, const QByteArray &cabecalho, const QByteArray &dados)
{
    // A temporary file beside the target, renamed over it only when everything is on disk: a
    // failed write never leaves a truncated file under the name, nor loses an older one.
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        return false;
    if (arquivo.write(cabecalho) == cabecalho.size() && arquivo.write(dados) == dados.size() && arquivo.commit())
        return true;
    // Read before the write is cancelled, so that the text belongs to the failure itself.
    const QString erro = arquivo.errorString();
    arquivo.cancelWriting();
    throw std::runtime_error(platform::text::toCp1252(caminho + QStringLiteral(": ") + erro));
}

void TSerializacaoDeExame::Exporta(const QString &caminho)
{
    QByteArray cabecalho, dados;
    std::array<int, NumeroDeTabelas> registros{};
    MontaArquivo(cabecalho, dados, registros);
    if (!GravaArquivo(caminho, cabecalho, dados))
        platform::ui::MessageBox(StrId(45157), StrId(45156), platform::ui::MessageIcon::None,
                                 platform::ui::MessageButtons::Ok);
}

// ---- Import

namespace {

// Pacientes' own rules wait while the import posts its patient: the import applies everything
// itself at the end, and handles a clash of names before the post.
class RegrasDePacienteSuspensas {
public:
    // Moves the four handlers out and leaves empty ones in the dataset; the destructor moves them
    // back. Handlers assigned to the dataset in between would be overwritten.
    explicit RegrasDePacienteSuspensas(TClientDataSet &d)
        : d_(d), afterPost_(std::exchange(d.AfterPost, {})), beforeDelete_(std::exchange(d.BeforeDelete, {})),
          afterDelete_(std::exchange(d.AfterDelete, {})), reconcile_(std::exchange(d.OnReconcileError, {}))
    {
    }
    ~RegrasDePacienteSuspensas()
    {
        d_.AfterPost = std::move(afterPost_);
        d_.BeforeDelete = std::move(beforeDelete_);
        d_.AfterDelete = std::move(afterDelete_);
        d_.OnReconcileError = std::move(reconcile_);
    }
    RegrasDePacienteSuspensas(const RegrasDePacienteSuspensas &) = delete;
    RegrasDePacienteSuspensas &operator=(const RegrasDePacienteSuspensas &) = delete;

private:
    TClientDataSet &d_;
    platform::db::TDataSetNotifyEvent afterPost_, beforeDelete_, afterDelete_;
    platform::db::TReconcileErrorEvent reconcile_;
};

// A key refused by the client dataset's unique index or by the database.
bool ViolacaoDeChave(const platform::db::EDatabaseError &erro)
{
    // The database error carries its own test for a duplicate key. The client dataset's error is
    // told apart by its exact text, so rewording that text would change which message Importa
    // shows.
    if (const auto *firebird = dynamic_cast<const platform::db::EFirebirdError *>(&erro))
        return firebird->isUniqueViolation();
    return std::string_view(erro.what()) == "Key violation.";
}

// Files of these versions get a standard report title in ImportaBloco.
bool VersaoSemTituloDoRelatorio(const QString &versao)
{
    return versao == QLatin1String("2.0") || versao == QLatin1String("2.1") || versao == QLatin1String("2.2") ||
           versao == QLatin1String("2.3");
}

} // namespace

// Describes the datasets to the check: per table, the field names and whether each is a blob,
// which decides if its length means bytes or characters.
TCamposDasTabelas TSerializacaoDeExame::CamposDasTabelas()
{
    TCamposDasTabelas campos;
    for (int n = 0; n < NumeroDeTabelas; ++n) {
        const TClientDataSet &d = GetTabela(n);
        for (int i = 0; i < d.FieldCount(); ++i)
            campos[std::size_t(n)].push_back({d.Fields(i).FieldName(), d.Fields(i).DataType() == FieldType::Blob});
    }
    return campos;
}

bool TSerializacaoDeExame::VerificaArquivo(TLeitorDeExame &leitor, QString &mensagem)
{
    const TCamposDasTabelas campos = CamposDasTabelas();
    TVerificacaoDeExame verificacao(leitor, campos);
    // Declared after the check object, so it is destroyed first and can still read it. Its
    // destructor runs after the result is computed, and also on an exception. Empty counts are not
    // copied, which keeps the ten zeros set by Importa.
    struct Copia { // the version and the counts as far as the check read them, on every path
        TSerializacaoDeExame &s;
        TVerificacaoDeExame &v;
        ~Copia()
        {
            VersaoDoArquivo = v.Versao;
            if (!v.RegistrosPorTabela.empty())
                s.RegistrosPorTabela = v.RegistrosPorTabela;
            s.ErroImediato = v.ErroImediato;
        }
    } copia{*this, verificacao};
    return verificacao.VerificaArquivo(mensagem);
}

// Looks up name and birth date in the database itself, in a read-only transaction. No value means
// no such patient; if several match, the first row's number is returned, and 0 stands for a number
// that is not an integer.
std::optional<int> TSerializacaoDeExame::PacienteNaBase(const Value &nome, const Value &nascimento)
{
    using namespace platform::db;
    const auto linhas = inTransaction(
        modulo_.pDatabaseKinvex,
        [&](Transaction &t) {
            Statement s(t, QStringLiteral("SELECT NUMERO FROM PACIENTES WHERE NOME = :NOME AND DATANASCIMENTO = :NASCIMENTO"));
            s.setParam(QStringLiteral("NOME"), nome);
            s.setParam(QStringLiteral("NASCIMENTO"), nascimento);
            return s.fetchAll();
        },
        Transaction::Access::ReadOnly);
    if (linhas.empty())
        return std::nullopt;
    const Value &v = linhas.front().at(0);
    if (const auto *i = std::get_if<std::int32_t>(&v))
        return *i;
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return int(*i);
    return 0;
}

namespace {

// Drops the time of day, so the lookup compares a plain date; a null field gives an empty Value.
Value DataDoCampo(const TField &campo)
{
    return campo.IsNull() ? Value() : Value(campo.AsDateTime().date());
}

} // namespace

// Returns true in two states, and in both the row has left insert mode so ImportaBloco does not
// post it: either it was cancelled and the exam goes to the stored patient, or it was posted here
// under a new name. On false the row is cancelled, the user told and Resultado cleared, which ends
// the import.
bool TSerializacaoDeExame::ResolveConflitoPaciente(TClientDataSet &pacientes, int numeroExistente)
{
    TField &nome = pacientes.FieldByName(QStringLiteral("Nome"));
    const QString nomeImportado = nome.AsString();
    auto cancela = [&](int mensagem) {
        pacientes.Cancel();
        MessageBox(StrId(mensagem), StrId(45097), MessageIcon::None, MessageButtons::Ok);
        Resultado = false;
        return false;
    };
    auto tentaDeNovo = [&] {
        return MessageBox(StrId(45096), StrId(45103), MessageIcon::None, MessageButtons::YesNo) ==
               platform::ui::mrYes;
    };
    IResolucaoDeConflitoDePaciente *dialogo = ResolucaoDeConflitoDePaciente();
    for (;;) {
        // With no dialog registered the answer counts as a cancel, so a conflict then stops the
        // import instead of guessing.
        const TRespostaConflitoDePaciente resposta =
            dialogo ? dialogo->Mostra(nomeImportado) : TRespostaConflitoDePaciente{platform::ui::mrCancel, 0, {}};
        if (resposta.ResultadoModal != platform::ui::mrOk)
            return cancela(45095);
        if (resposta.Opcao == 0) {
            // The exam joins the patient already stored; the imported row goes.
            pacientes.Cancel();
            // Replaces the number drawn in ImportaBloco; the exam block that follows picks it up
            // as its NumeroPaciente.
            NovoNumeroPaciente = numeroExistente;
            return true;
        }
        if (resposta.Opcao != 1)
            return cancela(45094);
        // The new name as the field keeps it (cut to its size), looked up with the birth date.
        nome.SetAsString(resposta.NovoNome);
        const Value novoNome = nome.AsVariant();
        if (PacienteNaBase(novoNome, DataDoCampo(pacientes.FieldByName(QStringLiteral("DataNascimento"))))) {
            // Puts the imported name back before asking, so a refused name does not linger in the
            // row; a yes shows the dialog again.
            nome.SetAsString(nomeImportado);
            if (tentaDeNovo())
                continue;
            return cancela(45095);
        }
        try {
            pacientes.Post();
            return true;
        } catch (const platform::db::EDatabaseError &) {
            // Refused by the dataset (an empty name, a pair it already holds).
            nome.SetAsString(nomeImportado);
            if (tentaDeNovo())
                continue;
            return cancela(45095);
        }
    }
}

// Reads one field, stored as name, length and value, into the row being appended. False means the
// dataset has no field of that name; the reader then stands after the name, and ImportaBloco skips
// the rest of the block.
bool TSerializacaoDeExame::ImportaCampo(TLeitorDeExame &leitor, TClientDataSet &dataSet, int tabela)
{
    TField *campo = dataSet.FindField(leitor.leAteSeparador());
    if (!campo)
        return false;
    const qint64 tamanho = TVerificacaoDeExame::Tamanho(leitor.leAteSeparador());
    if (campo->DataType() == FieldType::Blob) {
        if (tamanho > 0) {
            campo->SetAsBytes(leitor.leNumeroDeBytes(tamanho));
            // Steps over the padding byte of an odd blob: 5 bytes are read and 1 skipped, which
            // puts the reader on the closing semicolon.
            if (tamanho % 2 != 0)
                leitor.PulaNumeroDeBytes(1);
        }
    } else {
        // The text is consumed before the field is judged, so the reader stays in step even when
        // the value is dropped below.
        const QString texto = leitor.leNumeroDeCaracteres(tamanho);
        const QString &nome = campo->FieldName();
        auto e = [&](const char *n) { return nome.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
        // The new numbers are set by ImportaBloco, whether or not the file carries these fields.
        if (tabela == 0 && e("Numero")) {
        } else if (tabela == 1 && (e("NumeroExame") || e("NumeroPaciente"))) {
            // In a version 2.0 file the exam's number is kept in NUMERO, while NumeroExame gets
            // the newly drawn one.
            if (e("NumeroExame") && VersaoDoArquivo == QLatin1String("2.0"))
                dataSet.FieldByName(QStringLiteral("NUMERO")).SetAsInteger(platform::text::StrToInt(texto));
        } else if (tabela >= 2 && e("NumeroExame")) {
        } else {
            campo->SetAsString(texto);
        }
    }
    leitor.leNumeroDeCaracteres(1); // the ";"
    return true;
}

// Reads one block into one new row. Blocks must arrive with patient before exam before the rest,
// because NovoNumeroPaciente and NovoNumeroExame are set by the earlier blocks and used by the
// later ones.
bool TSerializacaoDeExame::ImportaBloco(TLeitorDeExame &leitor)
{
    leitor.PulaEspacos();
    // Cuts off the six letters of "Tabela": "Tabela4" gives 4. The target dataset comes from the
    // block, not from the caller's loop.
    const int tabela = platform::text::StrToInt(leitor.leAteSeparador().mid(6));
    TClientDataSet &d = GetTabela(tabela);
    const int F = d.FieldCount();
    leitor.PulaEspacos();
    const int contagem = platform::text::StrToInt(leitor.leAteSeparador());
    leitor.PulaEspacos();

    if (tabela == 0)
        NovoNumeroPaciente = modulo_.ProximoNumeroPaciente();
    else if (tabela == 1)
        NovoNumeroExame = modulo_.ProximoNumeroExame();
    d.Append();
    // A file with fewer fields than the dataset is accepted; the remaining fields keep what Append
    // gave them.
    for (int i = 0; i < std::min(F, contagem); ++i) {
        if (!ImportaCampo(leitor, d, tabela)) {
            leitor.PulaBloco();
            d.Cancel();
            Resultado = false;
            return false;
        }
    }
    // Links the row to the new numbers after its fields are read, so the numbers in the file
    // cannot collide with exams already stored.
    auto poe = [&](const char *campo, int valor) { d.FieldByName(QLatin1String(campo)).SetAsInteger(valor); };
    if (tabela == 0) {
        poe("Numero", NovoNumeroPaciente);
    } else if (tabela == 1) {
        poe("NumeroExame", NovoNumeroExame);
        poe("NumeroPaciente", NovoNumeroPaciente);
    } else {
        poe("NumeroExame", NovoNumeroExame);
    }
    if (tabela == 2 && VersaoSemTituloDoRelatorio(VersaoDoArquivo))
        d.FieldByName(QStringLiteral("TITULODORELATORIO")).SetAsString(LoadStr(45105));

    if (tabela == 0) {
        // The dataset's unique index would refuse a stored patient's name and birth date at the
        // post, and the dataset may not hold that patient: the database is asked first.
        const std::optional<int> existente =
            PacienteNaBase(d.FieldByName(QStringLiteral("Nome")).AsVariant(),
                           DataDoCampo(d.FieldByName(QStringLiteral("DataNascimento"))));
        if (existente && !ResolveConflitoPaciente(d, *existente))
            return false;
    }
    // ResolveConflitoPaciente may have posted or cancelled the row already; a row still in insert
    // state is the normal case and is posted here.
    if (d.State() == TDataSetState::dsInsert)
        d.Post();
    return Resultado;
}

// Nothing in the datasets changes until the whole file has passed the check. After that, the rows
// are only posted in memory, and they reach the database together in the final apply; a failure
// before that point can be undone from the change logs.
void TSerializacaoDeExame::Importa(const QString &caminho)
{
    QByteArray bytes;
    {
        QFile arquivo(caminho);
        if (!arquivo.open(QIODevice::ReadOnly)) {
            MessageBox(StrId(45152), StrId(45151), MessageIcon::None, MessageButtons::Ok);
            return;
        }
        bytes = arquivo.readAll();
    }
    TLeitorDeExame leitor = CriaLeitor(std::move(bytes));
    RegistrosPorTabela.assign(NumeroDeTabelas, 0);
    // Stays false until the check passes, so an early return reports no import.
    Resultado = false;
    struct Libera {
        std::vector<int> &registros;
        ~Libera() { registros.clear(); }
    } libera{RegistrosPorTabela};

    QString mensagem;
    if (!VerificaArquivo(leitor, mensagem)) {
        // The check reports either a string number in ErroImediato, which takes precedence, or a
        // composed text.
        if (ErroImediato != 0)
            MessageBox(StrId(ErroImediato), StrId(45151), MessageIcon::None, MessageButtons::Ok);
        else if (!mensagem.isEmpty())
            MessageBox(mensagem, StrId(45151), MessageIcon::None, MessageButtons::Ok);
        return;
    }
    Resultado = true;

    std::vector<TClientDataSet *> tabelas;
    std::array<QSet<platform::db::RowId>, NumeroDeTabelas> antes;
    for (int n = 0; n < NumeroDeTabelas; ++n) {
        TClientDataSet &d = GetTabela(n);
        if (!d.Active())
            d.Open();
        // Settles an edit still open in the dataset before its change log is noted, so that the
        // edit does not count as the import's.
        d.CheckBrowseMode();
        // Remembers the rows with changes waiting from before. If rows 3 and 8 are logged here and
        // 3, 8 and 12 after a failure, only 12 is taken out again.
        for (const auto &mudanca : d.ChangeLog())
            antes[std::size_t(n)].insert(mudanca.Row);
        tabelas.push_back(&d);
    }
    // Takes the import's own rows out again: every change logged since the import began.
    auto desfaz = [&] {
        for (int n = 0; n < NumeroDeTabelas; ++n) {
            TClientDataSet &d = *tabelas[std::size_t(n)];
            // Drops a row still being filled in, which is not posted and so has to be left before
            // the logged changes are undone.
            d.Cancel();
            for (const auto &mudanca : d.ChangeLog())
                if (!antes[std::size_t(n)].contains(mudanca.Row))
                    d.CancelChange(mudanca.Row);
        }
        Resultado = false;
    };

    // Declared outside the try, so the patient handlers are still suspended while the catch blocks
    // undo the rows.
    RegrasDePacienteSuspensas regras(GetTabela(0));
    try {
        // The counts come from the file's header, and a block that fails clears Resultado, which
        // stops both loops before the reader goes on.
        for (int n = 0; n < NumeroDeTabelas && Resultado; ++n)
            for (int k = 0; k < RegistrosPorTabela[std::size_t(n)] && Resultado; ++k)
                ImportaBloco(leitor);
        // The tables are handed over in the order 0 to 9, patient and exam ahead of the rows that
        // refer to them.
        if (Resultado)
            platform::db::TApplyGroup(tabelas).Apply(0);
    } catch (const platform::db::EDatabaseError &erro) {
        // Database errors are undone and reported here, with a separate text for duplicate keys;
        // other exceptions are undone too but passed on to the caller.
        desfaz();
        MessageBox(StrId(ViolacaoDeChave(erro) ? 45104 : 45102), StrId(45103), MessageIcon::None,
                   MessageButtons::Ok);
        return;
    } catch (...) {
        desfaz();
        throw;
    }
    if (!Resultado) {
        desfaz();
        return;
    }
    MessageBox(StrId(45150), StrId(45149), MessageIcon::None, MessageButtons::Ok);
}

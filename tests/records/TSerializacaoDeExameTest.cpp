// The exam exchange file: the bytes of row blocks and of the header, the tables, the hourglass,
// writes that fail, and a real exam on the embedded engine exported and read back field by
// field with the reader the import uses.
#include "DataModuleFixture.h"
#include "ExameExportadoFixture.h"

#include "patients/TfrmResolucaoDeConflitoDePaciente.h"
#include "platform/db/Transaction.h"
#include "platform/paths/Paths.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Errors.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ModalResult.h"
#include "records/EValorForaDoIntervaloException.h"
#include "records/TErgometria.h"
#include "records/TRegistrosRitmo.h"
#include "records/TRitmoOnLine.h"
#include "records/TSerializacaoDeExame.h"
#include "sampling/TValoresProporcionaisAAmostragem.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <clocale>
#include <csignal>
#include <deque>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace platform::db;
using platform::text::LoadStr;
using platform::text::StrId;
using platform::ui::mrNo;
using platform::ui::mrYes;
using namespace exameteste;

TEST(SerializacaoDeExame, ARowBlockWritesEachFieldAsTheFormatGivesIt)
{
    TClientDataSet d;
    d.AddField({QStringLiteral("Nome"), FieldType::String, 60});
    d.AddField({QStringLiteral("Obs"), FieldType::String, 60});
    d.AddField({QStringLiteral("Peso"), FieldType::Float});
    d.AddField({QStringLiteral("DATAHORA"), FieldType::DateTime});
    d.AddField({QStringLiteral("Meia"), FieldType::DateTime});
    d.AddField({QStringLiteral("Data"), FieldType::Date});
    d.AddField({QStringLiteral("Idade"), FieldType::Integer});
    d.AddField({QStringLiteral("Cinco"), FieldType::Blob});
    d.AddField({QStringLiteral("Quatro"), FieldType::Blob});
    d.AddField({QStringLiteral("Vazio"), FieldType::Blob});
    d.AddField({QStringLiteral("Nulo"), FieldType::Integer});
    d.Open();
    d.Append();
    d.FieldByName("Obs").SetAsString(QStringLiteral("a;b\n"));
    d.FieldByName("Peso").SetAsFloat(70.5);
    d.FieldByName("DATAHORA").SetAsDateTime(QDateTime(QDate(2024, 1, 31), QTime(8, 5, 9), Qt::UTC));
    d.FieldByName("Meia").SetAsDateTime(QDateTime(QDate(2024, 1, 31), QTime(0, 0), Qt::UTC));
    d.FieldByName("Data").SetAsDateTime(QDateTime(QDate(2024, 1, 31), QTime(0, 0), Qt::UTC));
    d.FieldByName("Idade").SetAsInteger(-7);
    d.FieldByName("Cinco").SetAsBytes(QByteArray("\x01;\n\x00\xff", 5));
    d.FieldByName("Quatro").SetAsBytes(QByteArray("\x10\x20\x30\x40", 4));
    d.Post();

    QByteArray esperado = Utf16(u"\n\n\nTabela8;11;\n\n"
                                u"Nome;0;;"
                                u"Obs;4;a;b\n;"
                                u"Peso;4;70,5;"
                                u"DATAHORA;19;31/01/2024 08:05:09;"
                                u"Meia;10;31/01/2024;"
                                u"Data;10;31/01/2024;"
                                u"Idade;2;-7;"
                                u"Cinco;5;");
    esperado += QByteArray("\x01;\n\x00\xff\x00", 6);
    esperado += Utf16(u";Quatro;4;");
    esperado += QByteArray("\x10\x20\x30\x40", 4);
    esperado += Utf16(u";Vazio;0;;Nulo;0;;");

    QByteArray dados = "x"; // appended after what is there
    TSerializacaoDeExame::EscreveRegistro(8, d, dados);
    EXPECT_EQ(dados, "x" + esperado);
    EXPECT_EQ(TSerializacaoDeExame::TamanhoDoRegistro(8, d), esperado.size());

    TLeitorDeExame l(esperado);
    const Bloco b = LeBloco(l, [&](int) { return &d; });
    EXPECT_EQ(b.tabela, 8);
    EXPECT_EQ(b.nomes.size(), 11);
    EXPECT_EQ(b.textos[1], "a;b\n"); // one value
    EXPECT_EQ(b.blobs[7], QByteArray("\x01;\n\x00\xff", 5));
    EXPECT_EQ(b.blobs[8], QByteArray("\x10\x20\x30\x40", 4));
    EXPECT_TRUE(l.Fim());
}

TEST(SerializacaoDeExame, TheHeaderDeclaresTheVersionAndEachTablesRows)
{
    const std::array<int, 10> registros{1, 1, 1, 0, 3, 2, 0, 0, 5, 4};
    EXPECT_EQ(TSerializacaoDeExame::MontaCabecalho(registros),
              Utf16(u"Kinvex;2.4;\nRegistros por tabela: Registros da tabela 0:1;Registros da tabela 1:1;"
                    u"Registros da tabela 2:1;Registros da tabela 3:0;Registros da tabela 4:3;"
                    u"Registros da tabela 5:2;Registros da tabela 6:0;Registros da tabela 7:0;"
                    u"Registros da tabela 8:5;Registros da tabela 9:4;"));
}

// A write that fails part-way (the file size limit of a child process) leaves the file that was
// there as it was, and no temporary file beside it.
TEST(SerializacaoDeExame, AWriteThatFailsPartWayLeavesTheOldFileAndNoTemporaryFile)
{
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(QStringLiteral("exame.kvn"));
    const QByteArray antigo(3000, 'A');
    ASSERT_TRUE(Grava(alvo, antigo));
    const QByteArray cabecalho(200, 'h'), dados(1 << 20, 'd');

    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG
        const rlimit limite{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limite);
        try {
            ::_exit(TSerializacaoDeExame::GravaArquivo(alvo, cabecalho, dados) ? 0 : 1);
        } catch (const std::runtime_error &) {
            ::_exit(3);
        }
        ::_exit(4);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 3); // the error was raised to the caller
    EXPECT_EQ(Le(alvo), antigo);
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("exame.kvn")});

    // Without the limit the same write replaces the file.
    ASSERT_TRUE(TSerializacaoDeExame::GravaArquivo(alvo, cabecalho, dados));
    EXPECT_EQ(Le(alvo), cabecalho + dados);
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
}

// The data module without a database: its datasets closed.
class SerializacaoSemBase : public DataModuleTest {};

TEST_F(SerializacaoSemBase, TablesByIndexAndAnIndexOutOfRangeRestoresTheCursor)
{
    auto &m = Modulo();
    TSerializacaoDeExame s(m, 0);
    const TClientDataSet *tabelas[] = {
        &m.pClientDataSetPacientes,      &m.pClientDataSetExames,   &m.pClientDataSetErgometrias,
        &m.pClientDataSetEscores,        &m.pClientDataSetRegistros, &m.pClientDataSetRegistrosPressao,
        &m.pClientDataSetRegRitmo,       &m.pClientDataSetRitmo,    &m.pClientDataSetVentilometria,
        &m.pClientDataSetZonasErgometria};
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(&s.GetTabela(n), tabelas[n]) << n;

    for (int indice : {10, -1}) {
        s.MostraAmpulheta();
        ASSERT_TRUE(Cursor());
        EXPECT_EQ(Cursor()->shape(), Qt::WaitCursor);
        try {
            s.GetTabela(indice);
            ADD_FAILURE() << "no exception";
        } catch (const EValorForaDoIntervaloException &e) {
            EXPECT_EQ(platform::text::fromCp1252(e.what()),
                      QString::fromUtf8("Valor '%1' não corresponde a nenhum indice de tabela.").arg(indice));
        }
        EXPECT_FALSE(Cursor());
    }
    // The reader it makes puts the cursor back before it throws.
    s.MostraAmpulheta();
    TLeitorDeExame l = s.CriaLeitor(Utf16(u"abc"));
    EXPECT_THROW(l.leAteSeparador(), EValorForaDoIntervaloException);
    EXPECT_FALSE(Cursor());
}

TEST_F(SerializacaoSemBase, AFolderWhereNothingCanBeCreatedGetsTheMessageAndNoFile)
{
    QTemporaryDir pasta;
    const QString alvo = pasta.filePath(QStringLiteral("falta/exame.kvn"));
    TSerializacaoDeExame s(Modulo(), 0);
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::StrId(45157), platform::text::StrId(45156), platform::ui::mrOk);
        s.Executa(alvo);
        ASSERT_EQ(caixas.Shown().size(), 1u);
        EXPECT_EQ(caixas.Shown()[0].buttons, platform::ui::MessageButtons::Ok);
    }
    EXPECT_FALSE(QFile::exists(alvo));
    EXPECT_TRUE(QDir(pasta.path()).isEmpty());
    EXPECT_FALSE(Cursor());
}

TEST_F(ExameExportado, EveryRowOfTheExamIsWrittenAndReadsBackFieldByField)
{
    auto &m = Modulo();
    const QString caminho = saida.filePath(QStringLiteral("exame.kvn"));
    const QByteArray arquivo = Exporta(caminho, mrYes);
    const std::array<int, 10> linhas = Linhas(true);
    EXPECT_EQ(linhas, (std::array<int, 10>{1, 1, 1, 1, 3, 2, 1, 3, 5, 4}));

    // The header, as an outside tool reads it.
    const QByteArray cabecalho = TSerializacaoDeExame::MontaCabecalho(linhas);
    ASSERT_TRUE(arquivo.startsWith(cabecalho));
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-16LE"), QStringLiteral("-t"),
                                          QStringLiteral("UTF-8")});
    ASSERT_TRUE(iconv.waitForStarted());
    iconv.write(arquivo.left(cabecalho.size()));
    iconv.closeWriteChannel();
    ASSERT_TRUE(iconv.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(iconv.readAllStandardOutput()),
              "Kinvex;2.4;\nRegistros por tabela: Registros da tabela 0:1;Registros da tabela 1:1;"
              "Registros da tabela 2:1;Registros da tabela 3:1;Registros da tabela 4:3;Registros da tabela 5:2;"
              "Registros da tabela 6:1;Registros da tabela 7:3;Registros da tabela 8:5;Registros da tabela 9:4;");

    // The size computed from the rows: per block its head, per field its name, length and value.
    auto algarismos = [](qint64 n) { return qint64(QString::number(n).size()); };
    qint64 tamanho = cabecalho.size();
    for (int n = 0; n < 10; ++n) {
        TClientDataSet &d = Tabela(n);
        if (linhas[std::size_t(n)] == 0)
            continue;
        if (n > 3)
            d.First();
        for (int linha = 0; linha < linhas[std::size_t(n)]; ++linha, d.Next()) {
            tamanho += 2 * (QStringLiteral("\n\n\nTabela%1;%2;\n\n").arg(n).arg(d.FieldCount()).size());
            for (int i = 0; i < d.FieldCount(); ++i) {
                const TField &f = d.Fields(i);
                const qint64 valor = f.DataType() == FieldType::Blob ? f.AsBytes().size() : f.AsString().size();
                tamanho += 2 * (f.FieldName().size() + 1 + algarismos(valor) + 2);
                tamanho += f.DataType() == FieldType::Blob ? valor + valor % 2 : 2 * valor;
            }
        }
    }
    EXPECT_EQ(arquivo.size(), tamanho);

    // Every block read back: as many as declared, the dataset's field names in order, and the
    // values of its rows.
    TLeitorDeExame l(arquivo);
    l.SetPosicao(cabecalho.size());
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        TClientDataSet &d = Tabela(n);
        if (n == 4)
            d.SetIndexFieldNames(QStringLiteral("NumeroExame;NumeroRegistro"));
        if (n > 3)
            d.First();
        for (int linha = 0; linha < linhas[std::size_t(n)]; ++linha, d.Next()) {
            const Bloco b = LeBloco(l, [&](int t) { return &Tabela(t); });
            ASSERT_EQ(b.tabela, n);
            ASSERT_EQ(b.nomes.size(), d.FieldCount());
            for (int i = 0; i < d.FieldCount(); ++i) {
                const TField &f = d.Fields(i);
                EXPECT_EQ(b.nomes[i], f.FieldName());
                if (f.DataType() == FieldType::Blob)
                    EXPECT_EQ(b.blobs[std::size_t(i)], f.AsBytes()) << f.FieldName().toStdString();
                else
                    EXPECT_EQ(b.textos[i], f.AsString()) << f.FieldName().toStdString();
            }
        }
        if (n == 4)
            d.SetIndexFieldNames(QStringLiteral("NumeroExame"));
    }
    EXPECT_TRUE(l.Fim()) << "nothing follows the last block";

    // The regional text forms, the strip records in number order, and what the export leaves.
    EXPECT_TRUE(arquivo.contains(Utf16(u"Peso;4;70,5;")));
    EXPECT_TRUE(arquivo.contains(Utf16(u"DATAHORA;19;31/01/2024 08:05:01;")));
    EXPECT_TRUE(arquivo.contains(Utf16(u"Nome;17;José da Conceição;")));
    const qsizetype nota1 = arquivo.indexOf(Utf16(u"Nota;7;nota;1\n;"));
    const qsizetype nota2 = arquivo.indexOf(Utf16(u"Nota;7;nota;2\n;"));
    const qsizetype nota3 = arquivo.indexOf(Utf16(u"Nota;7;nota;3\n;"));
    EXPECT_TRUE(nota1 > 0 && nota1 < nota2 && nota2 < nota3);
    EXPECT_EQ(m.pClientDataSetRegistros.IndexFieldNames(), "NumeroExame");
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(Tabela(n).ChangeCount(), 0) << n;
}

TEST_F(ExameExportado, SameBytesUnderAnyLocaleAndNoRhythmWhenDeclined)
{
    const QString caminho = saida.filePath(QStringLiteral("exame.kvn"));
    const QByteArray lang = qgetenv("LANG"), lcAll = qgetenv("LC_ALL");
    const QLocale local;
    std::vector<QByteArray> arquivos;
    for (const char *nome : {"C", "en_US.UTF-8", "pt_BR.UTF-8"}) {
        SCOPED_TRACE(nome);
        qputenv("LANG", nome);
        qputenv("LC_ALL", nome);
        std::setlocale(LC_ALL, nome); // may be missing on this machine: LANG and Qt's default still change
        QLocale::setDefault(QLocale(QString::fromLatin1(nome).section(u'.', 0, 0)));
        arquivos.push_back(Exporta(saida.filePath(QStringLiteral("%1.kvn").arg(nome)), mrYes));
    }
    qputenv("LANG", lang);
    qputenv("LC_ALL", lcAll);
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(local);
    ASSERT_FALSE(arquivos[0].isEmpty());
    EXPECT_EQ(arquivos[0], arquivos[1]);
    EXPECT_EQ(arquivos[0], arquivos[2]);

    // Declined: the header declares no rhythm and no block of it is written; the new file
    // replaces the one there.
    ASSERT_TRUE(Grava(caminho, arquivos[0]));
    const QByteArray semRitmo = Exporta(caminho, mrNo);
    const QByteArray cabecalho = TSerializacaoDeExame::MontaCabecalho(Linhas(false));
    EXPECT_TRUE(semRitmo.startsWith(cabecalho));
    EXPECT_TRUE(cabecalho.contains(Utf16(u"Registros da tabela 7:0;")));
    EXPECT_FALSE(semRitmo.contains(Utf16(u"Tabela7;")));
    EXPECT_TRUE(semRitmo.contains(Utf16(u"Tabela8;")));
    EXPECT_LT(semRitmo.size(), arquivos[0].size());
    EXPECT_EQ(QDir(saida.path()).entryList(QDir::Files).size(), 4);
}

// ---- Import

// The real conflict dialog, registered as the program registers it, answered by the test: one
// action per showing, done once the dialog is up.
class ConflitoRoteirizado : public IResolucaoDeConflitoDePaciente {
public:
    using Acao = std::function<void(TfrmResolucaoDeConflitoDePaciente &)>;
    ConflitoRoteirizado() : anterior_(RegistraResolucaoDeConflitoDePaciente(this)) {}
    ~ConflitoRoteirizado() override
    {
        RegistraResolucaoDeConflitoDePaciente(anterior_);
        EXPECT_TRUE(acoes.empty()) << acoes.size() << " showings expected and not seen";
    }
    TRespostaConflitoDePaciente Mostra(const QString &nome) override
    {
        nomes << nome;
        if (acoes.empty()) {
            ADD_FAILURE() << "conflict dialog not expected";
            return {platform::ui::mrCancel, 0, {}};
        }
        Acao acao = acoes.front();
        acoes.pop_front();
        QTimer::singleShot(0, [acao] {
            if (auto *f = qobject_cast<TfrmResolucaoDeConflitoDePaciente *>(QApplication::activeModalWidget()))
                acao(*f);
        });
        return real_.Mostra(nome);
    }

    static Acao Integra()
    {
        return [](TfrmResolucaoDeConflitoDePaciente &f) { f.Ok->click(); };
    }
    static Acao Renomeia(const QString &nome)
    {
        return [nome](TfrmResolucaoDeConflitoDePaciente &f) {
            f.RadioButtonRenomearPacienteImportado->click();
            f.EditNovoNomePaciente->setText(nome);
            f.Ok->click();
        };
    }
    static Acao Cancela()
    {
        return [](TfrmResolucaoDeConflitoDePaciente &f) { f.Cancelar->click(); };
    }

    std::deque<Acao> acoes;
    QStringList nomes;

private:
    IResolucaoDeConflitoDePaciente *anterior_;
    TDialogoDeConflitoDePaciente real_;
};


TEST_F(ImportaExame, TheSameFileAgainRaisesThePatientConflictAndEachAnswerDoesWhatItSays)
{
    const QString jose = QString::fromUtf8("José da Conceição");
    const std::array<int, 10> antes = Contagens();
    ASSERT_EQ(antes[0], 1);
    ASSERT_EQ(antes[1], 1);

    // Renamed to the name that clashes already: asked whether to try again; yes shows the
    // dialog again, which is then cancelled. Nothing is written.
    {
        ConflitoRoteirizado conflito;
        conflito.acoes = {ConflitoRoteirizado::Renomeia(jose), ConflitoRoteirizado::Cancela()};
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(45096), StrId(45103), mrYes);
        caixas.Expect(StrId(45095), StrId(45097), platform::ui::mrOk);
        const auto s = Importa(arquivo);
        EXPECT_FALSE(s->Resultado);
        EXPECT_EQ(conflito.nomes, QStringList({jose, jose}));
        EXPECT_EQ(caixas.Shown().at(0).buttons, platform::ui::MessageButtons::YesNo);
    }
    EXPECT_EQ(Contagens(), antes);
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(Tabela(n).ChangeCount(), 0) << n;

    // Integrated: a second exam, with all its rows, under the same patient.
    int segundo = 0;
    {
        ConflitoRoteirizado conflito;
        conflito.acoes = {ConflitoRoteirizado::Integra()};
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(45150), StrId(45149), platform::ui::mrOk);
        const auto s = Importa(arquivo);
        EXPECT_TRUE(s->Resultado);
        EXPECT_EQ(s->NovoNumeroPaciente, numeroPaciente);
        segundo = s->NovoNumeroExame;
    }
    std::array<int, 10> esperado = antes;
    for (int n = 1; n < 10; ++n)
        esperado[std::size_t(n)] *= 2;
    EXPECT_EQ(Contagens(), esperado);
    const auto exames = Consulta(base, QStringLiteral("SELECT NUMEROEXAME FROM EXAMES WHERE NUMEROPACIENTE = %1 "
                                                      "ORDER BY NUMEROEXAME").arg(numeroPaciente));
    ASSERT_EQ(exames.size(), 2u);
    EXPECT_EQ(std::get<std::int32_t>(exames[1][0]), segundo);
    EXPECT_NE(segundo, numeroExame);
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(Tabela(n).ChangeCount(), 0) << n;

    // Renamed to a free name: a new patient of that name and the same birth date.
    {
        ConflitoRoteirizado conflito;
        conflito.acoes = {ConflitoRoteirizado::Renomeia(QStringLiteral("Maria Souza"))};
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(45150), StrId(45149), platform::ui::mrOk);
        const auto s = Importa(arquivo);
        EXPECT_TRUE(s->Resultado);
        EXPECT_NE(s->NovoNumeroPaciente, numeroPaciente);
        const auto maria = Consulta(base, QStringLiteral("SELECT NOME, DATANASCIMENTO FROM PACIENTES WHERE NUMERO = %1")
                                              .arg(s->NovoNumeroPaciente));
        ASSERT_EQ(maria.size(), 1u);
        EXPECT_EQ(std::get<QString>(maria[0][0]), "Maria Souza");
        EXPECT_EQ(std::get<QDate>(maria[0][1]), QDate(1960, 3, 3));
        EXPECT_EQ(Consulta(base, QStringLiteral("SELECT 1 FROM EXAMES WHERE NUMEROEXAME = %1 AND NUMEROPACIENTE = %2")
                                     .arg(s->NovoNumeroExame)
                                     .arg(s->NovoNumeroPaciente))
                      .size(),
                  1u);
    }
    EXPECT_EQ(Conta("PACIENTES"), 2);
    EXPECT_EQ(Conta("EXAMES"), 3);
}

// Every row of the exam, in a second database, equals the original apart from the numbers.
TEST_F(ImportaExame, IntoAnotherDatabaseEveryRowEqualsTheOriginal)
{
    ergometria.reset();
    DestroiModulo();
    const QString destino = platform::paths::ProductFolder() + QStringLiteral("/DB/Destino.FDB");
    ASSERT_NO_FATAL_FAILURE(testsupport::CopyNewDatabase(destino));
    EscreveDBC(QStringLiteral("Local"), QStringLiteral("127.0.0.1"), QStringLiteral("DB\\Destino.FDB"));
    ASSERT_NO_FATAL_FAILURE(Conecta());
    Modulo().pClientDataSetPacientes.Open();
    Modulo().pClientDataSetExames.Open();
    Modulo().AbreTabelasDoExame();

    std::unique_ptr<TSerializacaoDeExame> s;
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(45150), StrId(45149), platform::ui::mrOk);
        s = Importa(arquivo);
    }
    ASSERT_TRUE(s->Resultado);
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(TabelasDaBase[n]);
        const QString tabela = QString::fromLatin1(TabelasDaBase[n]);
        const bool paciente = n == 0;
        const QString chave = paciente ? QStringLiteral("NUMERO") : QStringLiteral("NUMEROEXAME");
        const QStringList fora = paciente ? QStringList{QStringLiteral("NUMERO")}
                                 : n == 1 ? QStringList{QStringLiteral("NUMEROEXAME"), QStringLiteral("NUMEROPACIENTE")}
                                          : QStringList{QStringLiteral("NUMEROEXAME")};
        const auto original = LinhasNaBase(base, tabela, chave, paciente ? numeroPaciente : numeroExame, fora);
        const auto importado =
            LinhasNaBase(destino, tabela, chave, paciente ? s->NovoNumeroPaciente : s->NovoNumeroExame, fora);
        EXPECT_FALSE(original.empty());
        EXPECT_EQ(importado, original);
    }
    const auto exame = Consulta(destino, QStringLiteral("SELECT NUMEROPACIENTE FROM EXAMES WHERE NUMEROEXAME = %1")
                                             .arg(s->NovoNumeroExame));
    ASSERT_EQ(exame.size(), 1u);
    EXPECT_EQ(std::get<std::int32_t>(exame[0][0]), s->NovoNumeroPaciente);
}

TEST_F(ImportaExame, OlderVersionsWithTheFieldsTheyLack)
{
    // 2.0: five exam fields fewer. Accepted; the exam number the user sees is the file's, the
    // exam's key is new, and the ergometry gets the report title.
    ArquivoKvn v20 = OutroPaciente(QStringLiteral("Paciente 2.0"));
    v20.versao = QStringLiteral("2.0");
    // Of the fields later versions added, such a file lacks the number the user sees.
    auto &exame = v20.Bloco(1).campos;
    exame.resize(exame.size() - 4);
    exame.erase(std::find_if(exame.begin(), exame.end(), [](const Registro &r) { return r.nome == "Numero"; }));
    v20.Bloco(1).Campo(QStringLiteral("NumeroExame"))->texto = QStringLiteral("777");
    auto &ergo = v20.Bloco(2).campos;
    ergo.erase(std::remove_if(ergo.begin(), ergo.end(),
                              [](const Registro &r) { return r.nome.compare("TITULODORELATORIO", Qt::CaseInsensitive) == 0; }),
               ergo.end());
    int novo = 0;
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(45150), StrId(45149), platform::ui::mrOk);
        const auto s = Importa(v20.Bytes());
        ASSERT_TRUE(s->Resultado);
        novo = s->NovoNumeroExame;
        EXPECT_EQ(VersaoDoArquivo, "2.0");
    }
    EXPECT_NE(novo, 777);
    const auto numero = Consulta(base, QStringLiteral("SELECT NUMERO FROM EXAMES WHERE NUMEROEXAME = %1").arg(novo));
    ASSERT_EQ(numero.size(), 1u);
    EXPECT_EQ(std::get<std::int32_t>(numero[0][0]), 777);
    const auto titulo =
        Consulta(base, QStringLiteral("SELECT TITULODORELATORIO FROM ERGOMETRIAS WHERE NUMEROEXAME = %1").arg(novo));
    ASSERT_EQ(titulo.size(), 1u);
    EXPECT_EQ(std::get<QString>(titulo[0][0]), QString::fromUtf8("Teste Ergométrico"));

    // 2.4 with one ergometry field fewer: refused with the field-count message, nothing written.
    ArquivoKvn v24 = OutroPaciente(QStringLiteral("Paciente 2.4"));
    v24.Bloco(2).campos.pop_back();
    const int F = Tabela(2).FieldCount();
    const std::array<int, 10> antes = Contagens();
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(QString::fromUtf8("1 tabelas com defeito:\n\nErro encontrado na tabela 'Tabela2' (a 3a do "
                                        "arquivo).\n\nNumero de campos para a tabela 'Ergometrias' está incorreto. "
                                        "Encontrados '%1' campos quando se esperava '%2' campos.")
                          .arg(F - 1)
                          .arg(F),
                      StrId(45151), platform::ui::mrOk);
        EXPECT_FALSE(Importa(v24.Bytes())->Resultado);
    }
    EXPECT_EQ(Contagens(), antes);
}

// An exam block without its NumeroExame record (another field given twice in its place): every
// detail row still belongs to the new exam.
TEST_F(ImportaExame, AnExamWithoutItsNumberRecordStillOwnsEveryDetailRow)
{
    ArquivoKvn a = OutroPaciente(QStringLiteral("Sem Numero"));
    auto &exame = a.Bloco(1);
    *exame.Campo(QStringLiteral("NumeroExame")) = *exame.Campo(QStringLiteral("Responsavel"));
    testsupport::ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(45150), StrId(45149), platform::ui::mrOk);
    const auto s = Importa(a.Bytes());
    ASSERT_TRUE(s->Resultado);
    for (int n = 1; n < 10; ++n) {
        const auto linhas = Consulta(base, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NUMEROEXAME = %2")
                                               .arg(QLatin1String(TabelasDaBase[n]))
                                               .arg(s->NovoNumeroExame));
        const auto originais = Consulta(base, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NUMEROEXAME = %2")
                                                  .arg(QLatin1String(TabelasDaBase[n]))
                                                  .arg(numeroExame));
        EXPECT_EQ(linhas.at(0).at(0), originais.at(0).at(0)) << TabelasDaBase[n];
    }
}

// A failure while the rows are written rolls everything back: the database as it was, the
// import's rows gone from the datasets, and a change cached before the import kept.
TEST_F(ImportaExame, AFailedImportLeavesTheDatabaseAndTheCachedChangesAsTheyWere)
{
    Executa(base, {"CREATE EXCEPTION E_TESTE_IMPORTACAO 'recusado'",
                   "CREATE TRIGGER T_TESTE_IMPORTACAO FOR REGISTROS BEFORE INSERT AS "
                   "BEGIN EXCEPTION E_TESTE_IMPORTACAO; END"});
    auto &pacientes = Modulo().pClientDataSetPacientes;
    pacientes.Edit();
    pacientes.FieldByName("RegistroClinico").SetAsString(QStringLiteral("RC-1"));
    pacientes.Post();
    ASSERT_EQ(pacientes.ChangeCount(), 1);
    const std::array<int, 10> antes = Contagens();

    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(45102), StrId(45103), platform::ui::mrOk);
        EXPECT_FALSE(Importa(OutroPaciente(QStringLiteral("Outro Paciente")).Bytes())->Resultado);
    }
    EXPECT_EQ(Contagens(), antes);
    EXPECT_EQ(pacientes.ChangeCount(), 1);
    EXPECT_EQ(pacientes.FieldByName("RegistroClinico").AsString(), "RC-1");
    EXPECT_FALSE(pacientes.Locate("Nome", Value(QStringLiteral("Outro Paciente"))));
    for (int n = 1; n < 10; ++n)
        EXPECT_EQ(Tabela(n).ChangeCount(), 0) << n;

    // A patient the dataset holds, not yet stored, with the file's name and birth date: the
    // dataset refuses the imported row as a key violation.
    pacientes.Append();
    pacientes.FieldByName("Nome").SetAsString(QStringLiteral("Em Espera"));
    pacientes.FieldByName("DataNascimento").SetAsDateTime(QDateTime(QDate(1960, 3, 3), QTime(0, 0), Qt::UTC));
    pacientes.Post();
    ASSERT_EQ(pacientes.ChangeCount(), 2);
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(45104), StrId(45103), platform::ui::mrOk);
        EXPECT_FALSE(Importa(OutroPaciente(QStringLiteral("Em Espera")).Bytes())->Resultado);
    }
    EXPECT_EQ(Contagens(), antes);
    EXPECT_EQ(pacientes.ChangeCount(), 2);
    for (int n = 1; n < 10; ++n)
        EXPECT_EQ(Tabela(n).ChangeCount(), 0) << n;

    // A text a field cannot take: the conversion error reaches the application's handler, after
    // the same clean-up.
    ArquivoKvn peso = OutroPaciente(QStringLiteral("Peso Ruim"));
    peso.Bloco(2).Campo(QStringLiteral("Peso"))->texto = QStringLiteral("setenta");
    EXPECT_THROW(Importa(peso.Bytes()), platform::EConvertError);
    EXPECT_FALSE(Cursor());
    EXPECT_EQ(Contagens(), antes);
    EXPECT_EQ(pacientes.ChangeCount(), 2);
    for (int n = 1; n < 10; ++n)
        EXPECT_EQ(Tabela(n).ChangeCount(), 0) << n;
}

// The paths that end before the database is touched: no file, no exam file, and defects found
// while reading, which reach the application's handler with the hourglass gone.
TEST_F(SerializacaoSemBase, AnImportThatCannotStartShowsWhyAndWritesNothing)
{
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("exame.kvn"));
    TSerializacaoDeExame s(Modulo(), 1);
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(45152), StrId(45151), platform::ui::mrOk);
        s.Executa(caminho);
    }
    const QByteArray cabecalho = TSerializacaoDeExame::MontaCabecalho({1, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(Grava(caminho, QByteArray("\xff\xfe", 2) + cabecalho));
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(45145), StrId(45151), platform::ui::mrOk);
        s.Executa(caminho);
    }
    EXPECT_FALSE(Cursor());

    ASSERT_TRUE(Grava(caminho, cabecalho + Utf16(u"\n\n\nTabela0;13;\n\nNome;12x;")));
    EXPECT_THROW(s.Executa(caminho), platform::EConvertError);
    EXPECT_FALSE(Cursor());
    ASSERT_TRUE(Grava(caminho, cabecalho + Utf16(u"\n\n\nTabela0;13;\n\nNome;4000000000;")));
    EXPECT_THROW(s.Executa(caminho), EValorForaDoIntervaloException);
    EXPECT_FALSE(Cursor());
    EXPECT_TRUE(s.RegistrosPorTabela.empty());
}

} // namespace

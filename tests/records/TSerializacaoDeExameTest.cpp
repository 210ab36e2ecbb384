// The exam exchange file: the bytes of row blocks and of the header, the tables, the hourglass,
// writes that fail, and a real exam on the embedded engine exported and read back field by
// field with the reader the import uses.
#include "DataModuleFixture.h"

#include "platform/text/Cp1252.h"
#include "platform/text/StringTable.h"
#include "platform/ui/ModalResult.h"
#include "records/EValorForaDoIntervaloException.h"
#include "records/TErgometria.h"
#include "records/TRegistrosRitmo.h"
#include "records/TRitmoOnLine.h"
#include "records/TSerializacaoDeExame.h"
#include "records/TValoresProporcionaisAAmostragem.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <clocale>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace platform::db;
using platform::text::LoadStr;
using platform::ui::mrNo;
using platform::ui::mrYes;

QByteArray Utf16(QStringView texto)
{
    QByteArray b(2 * texto.size(), Qt::Uninitialized);
    qToLittleEndian<char16_t>(texto.utf16(), texto.size(), b.data());
    return b;
}

QByteArray Le(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Grava(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

const QCursor *Cursor() { return QGuiApplication::overrideCursor(); }

// One row block read back with the reader, as the import reads it: the fields' names and values
// (blobs as their bytes, other fields as their text).
struct Bloco {
    int tabela = -1;
    QStringList nomes;
    std::vector<QByteArray> blobs; // per field; empty for text fields
    QStringList textos;            // per field; empty for blobs
};

// Reads a block; blob fields are told by the dataset of the table (nullptr: none is a blob).
Bloco LeBloco(TLeitorDeExame &l, const std::function<const TClientDataSet *(int)> &dataSet)
{
    Bloco b;
    l.PulaEspacos();
    const QString cabeca = l.leAteSeparador();
    EXPECT_TRUE(cabeca.startsWith(QStringLiteral("Tabela"))) << cabeca.toStdString();
    b.tabela = cabeca.mid(6).toInt();
    const int campos = l.leAteSeparador().toInt();
    l.PulaEspacos();
    const TClientDataSet *d = dataSet(b.tabela);
    for (int i = 0; i < campos; ++i) {
        b.nomes << l.leAteSeparador();
        const qint64 tamanho = l.leAteSeparador().toLongLong();
        const bool blob = d && d->FindField(b.nomes.last()) &&
                          d->FieldByName(b.nomes.last()).DataType() == FieldType::Blob;
        if (blob) {
            b.blobs.push_back(l.leNumeroDeBytes(tamanho));
            if (tamanho % 2) {
                EXPECT_EQ(l.leNumeroDeBytes(1), QByteArray(1, '\0'));
            }
            b.textos << QString();
        } else {
            b.blobs.emplace_back();
            b.textos << l.leNumeroDeCaracteres(tamanho);
        }
        EXPECT_EQ(l.leAteSeparador(), "") << b.nomes.last().toStdString();
    }
    return b;
}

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

// A whole exam made with the facades and saved: 3 strip records, 2 pressure records, a rhythm
// strip, rhythm blocks, 5 gas-exchange rows and 4 zones.
class ExameExportado : public NovaBase {
protected:
    void SetUp() override
    {
        NovaBase::SetUp();
        if (HasFatalFailure())
            return;
        try {
            TValoresProporcionaisAAmostragem::Instancia();
        } catch (const TObjetoNaoInstanciado &) {
            TValoresProporcionaisAAmostragem::CriaInstancia(600);
        }
        ASSERT_NO_FATAL_FAILURE(Conecta());
        ritmo = std::make_unique<TRitmoOnLine>(dirRitmo.path() + u'/');
        ergometria = std::make_unique<TErgometria>(Modulo(), nullptr, ritmo.get());
        Modulo().Servicos.Progresso = &progresso;
        MontaExame();
    }
    void TearDown() override
    {
        ergometria.reset();
        ritmo.reset();
        NovaBase::TearDown();
    }

    void MontaExame()
    {
        auto &m = Modulo();
        TPaciente p(m);
        p.Insere();
        p.SetNome(QString::fromUtf8("José da Conceição"));
        p.SetDataNascimento(QDateTime(QDate(1960, 3, 3), QTime(0, 0), Qt::UTC));
        p.Grava({});
        m.pClientDataSetExames.Open();
        m.AbreTabelasDoExame();
        ergometria->Novo();
        auto &g = m.pClientDataSetErgometrias;
        g.Edit();
        g.FieldByName("Peso").SetAsFloat(70.5);
        g.FieldByName("AmostrasFC").SetAsBytes(QByteArray(4 * 9, '\x61'));
        g.Post();

        auto &r = m.pClientDataSetRegistros;
        for (int numero : {3, 1, 2}) { // taken out of order: written in number order
            r.Append();
            r.FieldByName("NumeroRegistro").SetAsInteger(numero);
            r.FieldByName("TipoRegistro").SetAsInteger(0);
            r.FieldByName("Nota").SetAsString(QStringLiteral("nota;%1\n").arg(numero));
            r.FieldByName("Sensibilidade").SetAsBytes(QByteArray(13, char(numero))); // odd
            r.FieldByName("AmplR").SetAsBytes(QByteArray(52, '\x3f'));
            r.FieldByName("DATAHORA").SetAsDateTime(QDateTime(QDate(2024, 1, 31), QTime(8, 5, numero), Qt::UTC));
            r.Post();
        }
        auto &pa = m.pClientDataSetRegistrosPressao;
        for (int i = 1; i <= 2; ++i) {
            pa.Append();
            pa.FieldByName("NumeroRegistro").SetAsInteger(i);
            pa.FieldByName("Pas").SetAsInteger(120 + i);
            pa.Post();
        }
        auto &v = m.pClientDataSetVentilometria;
        for (int i = 1; i <= 5; ++i) {
            v.Append();
            v.FieldByName("NumeroRegistro").SetAsInteger(i);
            v.FieldByName("VE").SetAsFloat(10.25 * i);
            v.Post();
        }
        auto &z = m.pClientDataSetZonasErgometria;
        for (int i = 1; i <= 4; ++i) {
            z.Append();
            z.FieldByName("Zona").SetAsString(QStringLiteral("Zona %1").arg(i));
            z.FieldByName("Ordem").SetAsInteger(i);
            z.Post();
        }
        GravaRitmo(3);
        TRegistrosRitmo tira(m);
        tira.Nota = "tira";
        tira.Salva();
        ergometria->SalvaExame(true);
        // As a stored exam is opened: the rhythm's blobs are read when the export reads them.
        m.pClientDataSetRitmo.Close();
        m.pClientDataSetRitmo.Open();
        ASSERT_EQ(m.pClientDataSetRitmo.RecordCount(), 3);
    }

    // `blocos` rhythm blocks recorded as acquisition and window thread do.
    void GravaRitmo(int blocos)
    {
        const auto &valores = TValoresProporcionaisAAmostragem::Instancia();
        const int N = valores.GetAmostrasPorBloco(), M = valores.GetAmostrasPorMedia();
        std::array<std::int16_t, 13> amostra{};
        std::array<const std::int16_t *, 13> aneis;
        for (std::size_t c = 0; c < 13; ++c)
            aneis[c] = &amostra[c];
        std::vector<std::int16_t> media(std::size_t(M), 100);
        std::array<const std::int16_t *, 13> medias;
        medias.fill(media.data());
        std::array<int, 13> sens;
        sens.fill(10);
        std::array<float, 13> medidas;
        medidas.fill(0.5f);
        ritmo->Habilita();
        for (long s = 0; s < long(blocos) * N; ++s) {
            for (std::size_t c = 0; c < 13; ++c)
                amostra[c] = std::int16_t((s * long(c + 3)) % 4000 - 2000);
            if (ritmo->AdicionaAmostra(aneis.data(), 0)) {
                ritmo->DefineContextoBloco({130, 1, 1, 0, sens.data(), medias.data(), medidas.data(), medidas.data(),
                                            medidas.data(), medidas.data()});
                ritmo->GravaBloco();
            }
        }
        ritmo->Desabilita();
    }

    // Exports to the path answering the rhythm question; returns the file's bytes.
    QByteArray Exporta(const QString &caminho, int resposta)
    {
        testsupport::ScriptedMessageBoxes caixas;
        caixas.Expect(platform::text::StrId(45154), platform::text::StrId(45153), resposta);
        TSerializacaoDeExame s(Modulo(), 0);
        s.Executa(caminho);
        EXPECT_EQ(caixas.Shown().size(), 1u);
        EXPECT_FALSE(Cursor());
        return Le(caminho);
    }

    TClientDataSet &Tabela(int n)
    {
        TSerializacaoDeExame s(Modulo(), 0);
        return s.GetTabela(n);
    }

    // The rows each table writes, in the order it writes them.
    std::array<int, 10> Linhas(bool comRitmo)
    {
        std::array<int, 10> linhas{};
        for (int n = 0; n < 10; ++n)
            linhas[std::size_t(n)] = n <= 3 ? (Tabela(n).IsEmpty() ? 0 : 1)
                                            : (n == 7 && !comRitmo ? 0 : Tabela(n).RecordCount());
        return linhas;
    }

    QTemporaryDir dirRitmo, saida;
    std::unique_ptr<TRitmoOnLine> ritmo;
    std::unique_ptr<TErgometria> ergometria;
    Progresso progresso;
};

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

} // namespace

// The phrase-library package on the embedded database: the header's bytes and the archive read
// back by Python's zipfile, export and import round trips compared with SQL, packages built byte
// by byte (another library's row, a group present here only as its row), hostile packages that
// must store nothing and write nothing outside the working folder, a failed write over an
// existing package, and no working folder left behind.

#include "tests/reports/JanelaLaudo.h"

#include "platform/paths/Paths.h"
#include "platform/text/StringTable.h"
#include "platform/ui/Choosers.h"
#include "records/DataModuleKinvexFirebird.h"
#include "tests/support/ScriptedChoosers.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace laudoteste;
using platform::db::Row;
using platform::text::StrId;
using testsupport::ScriptedChoosers;
using testsupport::ScriptedMessageBoxes;

namespace {

// Writes ZIP archives with Python's zipfile: each argument "archive" starts one, the entries
// after it are "name=hex" (a file) or "link:name=hex" (a symbolic-link entry whose target is the
// data).
const char *const EscreveZip = R"(
import sys, zipfile
z = None
for a in sys.argv[1:]:
    if '=' not in a:
        if z: z.close()
        z = zipfile.ZipFile(a, 'w')
        continue
    link = a.startswith('link:')
    nome, dados = (a[5:] if link else a).split('=', 1)
    if link:
        zi = zipfile.ZipInfo(nome)
        zi.create_system = 3
        zi.external_attr = 0o120777 << 16
        z.writestr(zi, bytes.fromhex(dados))
    else:
        z.writestr(nome, bytes.fromhex(dados))
if z: z.close()
)";

// Prints the sorted entry names, one a line, then the header's bytes in hex.
const char *const LeZip = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(' '.join(sorted(z.namelist())))
print(z.read('header.txt').hex())
)";

QByteArray Python(const char *script, const QStringList &argumentos)
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), QString::fromLatin1(script)} + argumentos);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

// A header as a package holds it: the count as given, then the lines.
QByteArray Cabecalho(const QByteArray &n, const QList<QByteArray> &linhas)
{
    QByteArray b = n;
    for (const QByteArray &l : linhas)
        b += "\xA4\n" + l;
    return b + "\xA4";
}

QByteArray Linha(const QByteArray &superGrupo, const QByteArray &grupo, const QByteArray &mnemonico, const QByteArray &k)
{
    return superGrupo + '\xA4' + grupo + '\xA4' + mnemonico + '\xA4' + k;
}

class PacoteDeFrases : public JanelaLaudo {
protected:
    void SetUp() override
    {
        JanelaLaudo::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(pasta.isValid());
    }
    void TearDown() override
    {
        TpFrmLaudo::Compactador = nullptr;
        JanelaLaudo::TearDown();
    }

    QString Arquivo(const char *nome) const { return pasta.filePath(QString::fromLatin1(nome)); }
    // Every row of FRASES, with its texts, in key order.
    std::vector<Row> Tudo()
    {
        return Consulta(base, "SELECT SUPERGRUPO, GRUPO, MNEMONICO, FRASE, TEXTO FROM FRASES ORDER BY 1, 2, 3");
    }
    using Entradas = std::vector<std::pair<QString, QByteArray>>;
    // Archives by name, written in one run of Python.
    void Pacotes(const std::vector<std::pair<QString, Entradas>> &pacotes)
    {
        QStringList args;
        for (const auto &[nome, entradas] : pacotes) {
            args << Arquivo(nome.toLatin1().constData());
            for (const auto &[entrada, dados] : entradas)
                args << entrada + u'=' + QString::fromLatin1(dados.toHex());
        }
        Python(EscreveZip, args);
    }
    QString Pacote(const char *nome, const Entradas &entradas)
    {
        Pacotes({{QString::fromLatin1(nome), entradas}});
        return Arquivo(nome);
    }
    // The working folders of this run left in the temporary folder.
    QStringList PastasDeTrabalho() const
    {
        return QDir(platform::paths::TempFolder()).entryList({QStringLiteral("FrasesKinvex*")}, QDir::AllEntries | QDir::Hidden);
    }
    static QByteArray Le(const QString &caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir pasta;
};

TEST_F(PacoteDeFrases, TheHeaderAndTheEntriesAreAsTheFormatSays)
{
    Biblioteca({{"G", ""}, {"H", "a"}, {"H", "b"}});
    Abre();
    ScriptedChoosers escolhas;
    escolhas.ExpectFile(platform::ui::FileDialogKind::Save, Arquivo("Frases.FLE"));
    ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(90265), QStringLiteral("Kinvex"), ui::mrOk);
    janela->pMenuItemExportarFrases->trigger();
    ASSERT_EQ(escolhas.FileRequests().size(), 1u);
    EXPECT_EQ(escolhas.FileRequests()[0].fileName, QStringLiteral("Frases.FLE"));
    EXPECT_EQ(escolhas.FileRequests()[0].initialDir, TpDataModuleKinvexFirebird::GetPastaComum());
    EXPECT_TRUE(escolhas.FileRequests()[0].filter.isEmpty());

    const QList<QByteArray> saida = Python(LeZip, {Arquivo("Frases.FLE")}).split('\n');
    ASSERT_GE(saida.size(), 2);
    EXPECT_EQ(saida[0], "1.rtf 2.rtf 3.rtf header.txt");
    const QByteArray esperado = Cabecalho("3", {Linha("Laudo", "G", "", "1"), Linha("Laudo", "H", "a", "2"),
                                                Linha("Laudo", "H", "b", "3")});
    EXPECT_EQ(saida[1], esperado.toHex());
    EXPECT_TRUE(PastasDeTrabalho().isEmpty());
}

TEST_F(PacoteDeFrases, ExportThenImportGivesTheSameLibrary)
{
    Biblioteca({{"G", ""}, {"H", "a"}, {"H", "b"}});
    Executa(base, {"UPDATE FRASES SET TEXTO = '{\\rtf1\\ansi \\''e9 acentuada}' WHERE MNEMONICO = 'b'"});
    Frases().Refresh();
    const std::vector<Row> original = Tudo();
    Abre();
    ASSERT_TRUE(janela->ExportaFrases(Arquivo("a.FLE")));
    ASSERT_TRUE(janela->ExportaFrases(Arquivo("b.FLE")));
    EXPECT_EQ(Python(LeZip, {Arquivo("a.FLE")}), Python(LeZip, {Arquivo("b.FLE")})); // both numbered from 1

    // Into an empty library, as on another workstation.
    Executa(base, {"DELETE FROM FRASES"});
    Frases().Refresh();
    ASSERT_TRUE(janela->ImportaFrases(Arquivo("a.FLE")));
    EXPECT_EQ(Tudo(), original);
    EXPECT_EQ(Arvore(), (QStringList{"G", "H", "  a", "  b"}));
    // Into the workstation it came from: nothing changes.
    ASSERT_TRUE(janela->ImportaFrases(Arquivo("a.FLE")));
    EXPECT_EQ(Tudo(), original);
    // A phrase changed here is overwritten; one the package lacks stays.
    Executa(base, {"UPDATE FRASES SET TEXTO = '{\\rtf1 mudada}' WHERE MNEMONICO = 'a'",
                   "INSERT INTO FRASES (SUPERGRUPO, GRUPO, MNEMONICO) VALUES ('Laudo', 'H', 'c')"});
    Frases().Refresh();
    ASSERT_TRUE(janela->ImportaFrases(Arquivo("a.FLE")));
    std::vector<Row> comC = original;
    comC.push_back({QStringLiteral("Laudo"), QStringLiteral("H"), QStringLiteral("c"), Row::value_type(), Row::value_type()});
    EXPECT_EQ(Tudo(), comC);
    EXPECT_TRUE(PastasDeTrabalho().isEmpty());
}

TEST_F(PacoteDeFrases, APackageBuiltElsewhereAddsToTheGroupsHereAndKeepsOtherLibraries)
{
    Biblioteca({{"G", ""}});
    Abre();
    const QByteArray rtf = "{\\rtf1\\ansi x}";
    const QString pacote = Pacote("outro.FLE", {{QStringLiteral("header.txt"),
                                                 Cabecalho("2", {Linha("Laudo", "G", "x", "1"),
                                                                 Linha("Medicamen", "Medicamentos", "Captopril", "2")})},
                                                {QStringLiteral("1.rtf"), rtf},
                                                {QStringLiteral("2.rtf"), "Captopril 25 mg"}});
    ScriptedChoosers escolhas;
    escolhas.ExpectFile(platform::ui::FileDialogKind::Open, pacote);
    ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(90267), QStringLiteral("Kinvex"), ui::mrOk);
    janela->pMenuItemImportarFrases->trigger();
    EXPECT_EQ(Arvore(), (QStringList{"G", "  x"}));
    const auto medicamento = Consulta(base, "SELECT FRASE, TEXTO FROM FRASES WHERE SUPERGRUPO = 'Medicamen'");
    ASSERT_EQ(medicamento.size(), 1u);
    EXPECT_EQ(medicamento[0][0], Row::value_type(QStringLiteral("Captopril 25 mg")));
    EXPECT_EQ(Consulta(base, "SELECT TEXTO FROM FRASES WHERE MNEMONICO = 'x'")[0][0], Row::value_type(rtf));
}

TEST_F(PacoteDeFrases, HostilePackagesStoreNothingAndWriteNothingOutside)
{
    const QByteArray rtf = "{\\rtf1 x}";
    const QByteArray bom = Cabecalho("1", {Linha("Laudo", "G", "a", "1")});
    const QByteArray dois = Cabecalho("2", {Linha("Laudo", "G", "a", "1"), Linha("Laudo", "G", "b", "2")});
    struct Caso {
        const char *nome;
        std::vector<std::pair<QString, QByteArray>> entradas;
    };
    const std::vector<Caso> casos = {
        {"../x", {{"header.txt", bom}, {"1.rtf", rtf}, {"../x", "fora"}}},
        {"/abs", {{"header.txt", bom}, {"1.rtf", rtf}, {"/abs", "fora"}}},
        {"symbolic link", {{"header.txt", bom}, {"link:1.rtf", "/etc/passwd"}}},
        {"a/1.rtf", {{"header.txt", bom}, {"a/1.rtf", rtf}}},
        {"x.txt", {{"header.txt", bom}, {"1.rtf", rtf}, {"x.txt", "?"}}},
        {"300-byte Grupo", {{"header.txt", Cabecalho("1", {Linha("Laudo", QByteArray(300, 'g'), "a", "1")})}, {"1.rtf", rtf}}},
        {"N of 5 with 3 lines",
         {{"header.txt", Cabecalho("5", {Linha("Laudo", "G", "a", "1"), Linha("Laudo", "G", "b", "2"),
                                         Linha("Laudo", "G", "c", "3")})},
          {"1.rtf", rtf}, {"2.rtf", rtf}, {"3.rtf", rtf}}},
        {"N abc", {{"header.txt", Cabecalho("abc", {Linha("Laudo", "G", "a", "1")})}, {"1.rtf", rtf}}},
        {"row number 0", {{"header.txt", Cabecalho("1", {Linha("Laudo", "G", "a", "0")})}, {"1.rtf", rtf}}},
        {"missing 2.rtf", {{"header.txt", dois}, {"1.rtf", rtf}}},
        {"N 0", {{"header.txt", Cabecalho("0", {})}}},
        {"not an archive", {}},
    };
    Abre();
    const std::vector<Row> antes = Tudo();
    const QStringList arvore = Arvore();
    std::vector<std::pair<QString, Entradas>> pacotes;
    for (std::size_t i = 0; i < casos.size(); ++i)
        if (!casos[i].entradas.empty())
            pacotes.emplace_back(QStringLiteral("hostil%1.FLE").arg(i), casos[i].entradas);
    Pacotes(pacotes);
    for (std::size_t i = 0; i < casos.size(); ++i) {
        const Caso &c = casos[i];
        SCOPED_TRACE(c.nome);
        const QString arquivo = Arquivo(QStringLiteral("hostil%1.FLE").arg(i).toLatin1().constData());
        if (c.entradas.empty()) {
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("PK\3\4 nada");
        }
        ScriptedChoosers escolhas;
        escolhas.ExpectFile(platform::ui::FileDialogKind::Open, arquivo);
        ScriptedMessageBoxes caixas;
        caixas.Expect(StrId(90268), QStringLiteral("Kinvex"), ui::mrOk);
        janela->pMenuItemImportarFrases->trigger();
        EXPECT_EQ(Tudo(), antes);
        EXPECT_EQ(Arvore(), arvore);
        EXPECT_TRUE(PastasDeTrabalho().isEmpty());
        EXPECT_FALSE(QFile::exists(QDir(platform::paths::TempFolder()).filePath(QStringLiteral("x"))));
        EXPECT_FALSE(QFile::exists(QStringLiteral("/abs")));
    }
}

TEST_F(PacoteDeFrases, AFailedWriteLeavesTheOldPackageAsItWas)
{
    Biblioteca({{"G", "a"}});
    Abre();
    ASSERT_TRUE(janela->ExportaFrases(Arquivo("Frases.FLE")));
    const QByteArray antigo = Le(Arquivo("Frases.FLE"));
    Executa(base, {"INSERT INTO FRASES (SUPERGRUPO, GRUPO, MNEMONICO) VALUES ('Laudo', 'G', 'b')"});
    Frases().Refresh();
    // The archive is half written beside the package when the write fails.
    TpFrmLaudo::Compactador = [](const QString &, const QString &arquivo) {
        QFile parcial(arquivo + QStringLiteral(".parcial"));
        if (parcial.open(QIODevice::WriteOnly))
            parcial.write("PK\3\4");
        parcial.remove();
        return 0;
    };
    ScriptedChoosers escolhas;
    escolhas.ExpectFile(platform::ui::FileDialogKind::Save, Arquivo("Frases.FLE"));
    ScriptedMessageBoxes caixas;
    caixas.Expect(StrId(90266), QStringLiteral("Kinvex"), ui::mrOk);
    janela->pMenuItemExportarFrases->trigger();
    EXPECT_EQ(Le(Arquivo("Frases.FLE")), antigo);
    EXPECT_TRUE(PastasDeTrabalho().isEmpty());
}

} // namespace

// The ZIP component: folders packed and unpacked, archives that other tools read and write,
// failures that leave no archive, and hostile archives that must write nothing.
#include "components/TNAXZip.h"
#include "tests/support/PrintQString.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <minizip/zip.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <ios>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool installed(const QString &program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

// Runs an installed tool in a UTF-8 locale; its standard output.
QString run(const QString &program, const QStringList &args)
{
    const QString exe = QStandardPaths::findExecutable(program);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("PYTHONIOENCODING", "utf-8");
    p.setProcessEnvironment(env);
    p.start(exe, args);
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A hand-made archive: each entry with its raw name, flags, host and file attributes.
struct RawEntry {
    QByteArray name;
    QByteArray data;
    unsigned long flags = 0;
    int host = 3;
    unsigned long mode = S_IFREG | 0644;
};

void makeArchive(const QString &path, const std::vector<RawEntry> &entries)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const RawEntry &e : entries) {
        zip_fileinfo fi{};
        fi.external_fa = e.mode << 16;
        ASSERT_EQ(zipOpenNewFileInZip4_64(zip, e.name.constData(), &fi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
                                          -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, (e.host << 8) | 20,
                                          e.flags, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, e.data.constData(), unsigned(e.data.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

class TNAXZipTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString source = tmp.filePath("origem/");
    QString target = tmp.filePath("destino/");
    QString archive = tmp.filePath("Frases.FLE");
    TNAXZip zip{nullptr};
    void SetUp() override
    {
        QDir().mkpath(source);
        QDir().mkpath(target);
    }
};

TEST_F(TNAXZipTest, EmptyFolderGivesAnEmptyArchive)
{
    EXPECT_EQ(zip.CompactarDiretorio(source, archive), 1);
    ASSERT_TRUE(QFile::exists(archive));
    EXPECT_EQ(QFileInfo(archive).size(), 22); // the end record alone
    EXPECT_TRUE(zip.Descompactar(archive, target));
    EXPECT_TRUE(filesIn(target).isEmpty());
    EXPECT_TRUE(filesIn(tmp.path()).contains("Frases.FLE"));
    EXPECT_EQ(filesIn(tmp.path()).size(), 3); // no temporary file left beside it
}

// A finished archive is readable by others as any new file of the user is, not owner-only.
TEST_F(TNAXZipTest, ArchiveHasTheModeOfANewFile)
{
    writeFile(source + "a.txt", "alfa");
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077)}) {
        const mode_t previous = ::umask(mask);
        QFile::remove(archive);
        const int packed = zip.CompactarDiretorio(source, archive);
        ::umask(previous);
        ASSERT_EQ(packed, 1);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(archive).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
    }
}

TEST_F(TNAXZipTest, PacksBareFilesThatOtherToolsListAndUnpacksThemIdentically)
{
    writeFile(source + "header.txt", "2\xa4\n");
    writeFile(source + "1.rtf", "{\\rtf1 um}");
    writeFile(source + "Müller.rtf", QByteArray(200000, 'x') + QByteArray("\0\1\2\xff", 4));
    QDir().mkpath(source + "sub");
    writeFile(source + "sub/fora.rtf", "not packed");
    writeFile(source + ".oculto", "not packed");
    ASSERT_EQ(zip.CompactarDiretorio(source, archive), 1);

    ASSERT_TRUE(zip.Descompactar(archive, target));
    EXPECT_EQ(filesIn(target), QStringList({"1.rtf", "Müller.rtf", "header.txt"}));
    for (const QString &name : filesIn(target))
        EXPECT_EQ(readFile(target + name), readFile(source + name)) << name.toStdString();

    QStringList missing;
    if (installed("python3")) {
        const QString python = run("python3", {"-c", "import sys, zipfile\n"
                                                     "z = zipfile.ZipFile(sys.argv[1])\n"
                                                     "assert z.testzip() is None\n"
                                                     "for i in z.infolist(): print(i.filename, i.flag_bits & 0x800, i.compress_type)",
                                               archive});
        EXPECT_EQ(python, "1.rtf 2048 8\nMüller.rtf 2048 8\nheader.txt 2048 8\n");
    } else {
        missing << "python3";
    }
    if (installed("unzip")) {
        const QString unzip = run("unzip", {"-l", archive});
        EXPECT_TRUE(unzip.contains(" Müller.rtf\n")) << unzip.toStdString();
        EXPECT_TRUE(unzip.contains(" header.txt\n"));
        EXPECT_FALSE(unzip.contains("sub")) << unzip.toStdString();
        EXPECT_TRUE(unzip.contains("3 files"));
    } else {
        missing << "unzip";
    }
    if (!missing.isEmpty())
        GTEST_SKIP() << "not checked with " << missing.join(", ").toStdString() << ": not installed";
}

TEST_F(TNAXZipTest, UnpacksArchivesMadeByInfoZipAndOldNames)
{
    writeFile(source + "a.txt", "alfa");
    writeFile(source + "b.rtf", QByteArray(5000, 'b'));
    // A name written without the UTF-8 flag is Windows-1252, as older packages wrote it.
    const QString old = tmp.filePath("antigo.zip");
    makeArchive(old, {{"M\xfcller \x80.rtf", "x", 0, 0, 0}});
    QTemporaryDir out;
    ASSERT_TRUE(zip.Descompactar(old, out.path()));
    EXPECT_EQ(filesIn(out.path()), QStringList({"Müller €.rtf"}));

    if (!installed("zip"))
        GTEST_SKIP() << "not checked with zip: not installed";
    run("zip", {"-j", "-q", tmp.filePath("infozip.zip"), source + "a.txt", source + "b.rtf"});
    ASSERT_TRUE(zip.Descompactar(tmp.filePath("infozip.zip"), target));
    EXPECT_EQ(readFile(target + "a.txt"), "alfa");
    EXPECT_EQ(readFile(target + "b.rtf"), QByteArray(5000, 'b'));
}

TEST_F(TNAXZipTest, HostileArchivesWriteNothing)
{
    TNAXZip small(nullptr, {100, 1000, 10});
    TNAXZip smallTotal(nullptr, {100, 250, 10});
    const std::vector<RawEntry> threeOf90 = {{"a", QByteArray(90, 'z')}, {"b", QByteArray(90, 'z')},
                                             {"c", QByteArray(90, 'z')}};
    const struct {
        const char *why;
        std::vector<RawEntry> entries;
        TNAXZip *component;
    } cases[] = {
        {"parent folder", {{"ok.txt", "a"}, {"../x", "evil"}}, &zip},
        {"absolute path", {{"/tmp/x", "evil"}}, &zip},
        {"sub-folder", {{"a/b", "evil"}}, &zip},
        {"Windows drive", {{"C:\\x", "evil"}}, &zip},
        {"backslash", {{"a\\b", "evil"}}, &zip},
        {"empty name", {{"", "evil"}}, &zip},
        {"dots", {{"..", "evil"}}, &zip},
        {"symbolic link", {{"ok.txt", "a"}, {"link", "/etc/passwd", 0, 3, S_IFLNK | 0777}}, &zip},
        {"invalid UTF-8", {{"a\xff.txt", "x", 1u << 11}}, &zip},
        {"entry over the limit", {{"big", QByteArray(101, 'z')}}, &small},
        {"archive over the total", threeOf90, &smallTotal}, // 270 bytes: each entry and the count allowed
        {"too many entries", {{"a", QByteArray(90, 'z')}, {"b", QByteArray(90, 'z')},
                                    {"c", QByteArray(90, 'z')}, {"d", QByteArray(90, 'z')},
                                    {"e", QByteArray(90, 'z')}, {"f", QByteArray(90, 'z')},
                                    {"g", QByteArray(90, 'z')}, {"h", QByteArray(90, 'z')},
                                    {"i", QByteArray(90, 'z')}, {"j", QByteArray(90, 'z')},
                                    {"k", QByteArray(90, 'z')}, {"l", QByteArray(90, 'z')}}, &small},
    };
    for (const auto &c : cases) {
        QTemporaryDir sandbox;
        QDir().mkpath(sandbox.filePath("pasta"));
        const QString path = sandbox.filePath("hostil.zip");
        makeArchive(path, c.entries);
        EXPECT_FALSE(c.component->Descompactar(path, sandbox.filePath("pasta/"))) << c.why;
        EXPECT_TRUE(filesIn(sandbox.filePath("pasta")).isEmpty()) << c.why;
        EXPECT_EQ(filesIn(sandbox.path()), QStringList({"hostil.zip", "pasta"})) << c.why;
    }
    EXPECT_FALSE(QFile::exists("/tmp/x") && readFile("/tmp/x") == "evil");

    // The same three entries are unpacked when the total allows them.
    QTemporaryDir sandbox;
    makeArchive(sandbox.filePath("tres.zip"), threeOf90);
    EXPECT_TRUE(TNAXZip(nullptr, {100, 270, 10}).Descompactar(sandbox.filePath("tres.zip"), sandbox.path() + "/"));
    EXPECT_EQ(readFile(sandbox.filePath("c")), QByteArray(90, 'z'));
}

TEST_F(TNAXZipTest, FailuresLeaveNoArchiveAndNoPartialFiles)
{
    writeFile(source + "a.txt", "alfa");
    writeFile(archive, "older archive");
    // A missing source file, a missing folder, a folder that cannot take the archive.
    EXPECT_FALSE(zip.Compactar(source + "missing.txt", archive, "missing.txt"));
    EXPECT_EQ(readFile(archive), "older archive");
    EXPECT_EQ(zip.CompactarDiretorio(tmp.filePath("nao-existe/"), archive), 0);
    EXPECT_EQ(zip.CompactarDiretorio(source, tmp.filePath("nao-existe/x.zip")), 0);
    EXPECT_FALSE(zip.Compactar(source + "a.txt", archive, ""));
    EXPECT_EQ(filesIn(tmp.path()), QStringList({"Frases.FLE", "destino", "origem"}));

    // One file under the name given.
    ASSERT_TRUE(zip.Compactar(source + "a.txt", archive, "nome.txt"));
    ASSERT_TRUE(zip.Descompactar(archive, target));
    EXPECT_EQ(readFile(target + "nome.txt"), "alfa");
    // The same again: the file exists, so nothing is overwritten.
    writeFile(target + "nome.txt", "local");
    EXPECT_FALSE(zip.Descompactar(archive, target));
    EXPECT_EQ(readFile(target + "nome.txt"), "local");

    // Not an archive, a damaged one, a folder that does not exist.
    writeFile(tmp.filePath("lixo.zip"), "PK\3\4 not really");
    EXPECT_FALSE(zip.Descompactar(tmp.filePath("lixo.zip"), target));
    makeArchive(tmp.filePath("bom.zip"), {{"um.txt", QByteArray(1000, 'u')}, {"dois.txt", QByteArray(1000, 'd')}});
    QByteArray bytes = readFile(tmp.filePath("bom.zip"));
    const qsizetype second = bytes.indexOf("dois.txt") + 8 + 3; // inside the second entry's data
    bytes[second] = char(bytes[second] ^ 0x55);
    writeFile(tmp.filePath("danificado.zip"), bytes);
    QTemporaryDir out;
    EXPECT_FALSE(zip.Descompactar(tmp.filePath("danificado.zip"), out.path()));
    EXPECT_TRUE(filesIn(out.path()).isEmpty()); // the first entry, written whole, is taken back
    EXPECT_FALSE(zip.Descompactar(tmp.filePath("bom.zip"), tmp.filePath("nao-existe/")));
}

} // namespace

#include "platform/ini/TIniFile.h"
#include "platform/text/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::ini::EIniFileException;
using platform::ini::TIniFile;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString &name = QStringLiteral("WinKVX.ini")) const { return dir_.filePath(name); }

    static void writeRaw(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    static QByteArray readRaw(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir_;
};

QByteArray utf16le(const QString &text)
{
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text)
        out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out;
}

// One file holding the shapes the profile functions meet in the field.
const QByteArray kSample =
    "; settings written by hand\r\n"
    "orphan=before any section\r\n"
    "[DataBase]\r\n"
    "TIPO=Local\r\n"
    "  IP  =  127.0.0.1  \r\n"
    "LOCAL=DB\\Kinvex13.FDB\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    ";Hidden=yes\r\n"
    "NoEquals\r\n"
    "Acento=a\xe7\xe3o \x80\r\n"
    "[ dlls ]\r\n"
    "DRIVER=dbxfb4d12.dll\r\n"
    "[DataBase]\r\n"
    "Later=second occurrence\r\n"
    "Dup=third\r\n"
    "Last=no line end";

struct ReadCase {
    const char *section;
    const char *key;
    QString expected;
};

TEST_F(IniFileTest, ReadStringFollowsTheProfileFunctions)
{
    writeRaw(path(), kSample);
    const TIniFile ini(path());
    const ReadCase cases[] = {
        {"database", "tipo", "Local"},                      // any letter case
        {"DataBase", "IP", "127.0.0.1"},                    // blanks around name and value
        {"DataBase", "LOCAL", "DB\\Kinvex13.FDB"},          // LF line end
        {"DataBase", "DUP", "first"},                       // first duplicate wins
        {"DataBase", "Quoted", "  spaced  "},               // quotes dropped, inside kept
        {"DataBase", "Single", "x"},
        {"DataBase", "Half", "\"open"},                     // unmatched quote kept
        {"DataBase", "Empty", ""},                          // present but empty: not the default
        {"DataBase", "Hidden", "<def>"},                    // comment
        {"DataBase", ";Hidden", "<def>"},
        {"DataBase", "NoEquals", "<def>"},
        {"DataBase", "Acento", QStringLiteral("ação €")},   // Windows-1252
        {"DLLS", "Driver", "dbxfb4d12.dll"},                // blanks inside the brackets
        {"DataBase", "DRIVER", "<def>"},                    // other section
        {"", "orphan", "<def>"},                            // before any section
        {"DataBase", "Later", "second occurrence"},         // repeated section is searched too
        {"DataBase", "Last", "no line end"},
        {"Missing", "TIPO", "<def>"},
    };
    for (const ReadCase &c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), c.expected) << c.section << " " << c.key;
    EXPECT_EQ(TIniFile(path("none.ini")).ReadString("DataBase", "TIPO", "Local"), "Local");
}

TEST_F(IniFileTest, ReadsStopAt2047Characters)
{
    writeRaw(path(), "[A]\r\nLong=" + QByteArray(3000, 'x') + "\r\n");
    EXPECT_EQ(TIniFile(path()).ReadString("A", "Long", "").size(), 2047);
}

TEST_F(IniFileTest, IntegersBooleansAndFloatsReadAsTheClassLibraryDoes)
{
    struct IntCase {
        const char *text;
        int expected;
    };
    const int def = -99;
    const IntCase ints[] = {
        {"42", 42}, {"-7", -7}, {"+5", 5}, {" 16 ", 16}, {"0x1F", 31}, {"0XfF", 255},
        {"0x00FF00FF", 0x00FF00FF}, {"0xFFFFFFFF", -1}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"2147483648", def}, {"0x100000000", def}, {"12abc", def}, {"abc", def}, {"0x", def},
        {"0xG1", def}, {"-", def}, {"1.5", def}, {"$10", def}, {"", def},
    };
    struct FloatCase {
        const char *text;
        double expected;
    };
    const FloatCase floats[] = {
        {"1,5", 1.5}, {"1.5", 1.5}, {"1,000", 1.0}, {"4.13", 4.13}, {"-0,25", -0.25},
        {"abc", 7.0}, {"", 7.0}, {"1,2,3", 7.0},
    };

    QByteArray file = "[I]\r\n";
    for (std::size_t i = 0; i < std::size(ints); ++i)
        file += "K" + QByteArray::number(qulonglong(i)) + "=" + ints[i].text + "\r\n";
    file += "[F]\r\n";
    for (std::size_t i = 0; i < std::size(floats); ++i)
        file += "K" + QByteArray::number(qulonglong(i)) + "=" + floats[i].text + "\r\n";
    file += "[B]\r\nOne=1\r\nZero=0\r\nTwo=2\r\nHexZero=0x0\r\nWord=sim\r\n";
    writeRaw(path(), file);

    const TIniFile ini(path());
    for (std::size_t i = 0; i < std::size(ints); ++i)
        EXPECT_EQ(ini.ReadInteger("I", "K" + QString::number(i), def), ints[i].expected) << ints[i].text;
    for (std::size_t i = 0; i < std::size(floats); ++i)
        EXPECT_DOUBLE_EQ(ini.ReadFloat("F", "K" + QString::number(i), 7.0), floats[i].expected) << floats[i].text;

    EXPECT_TRUE(ini.ReadBool("B", "One", false));
    EXPECT_FALSE(ini.ReadBool("B", "Zero", true));
    EXPECT_TRUE(ini.ReadBool("B", "Two", false));
    EXPECT_FALSE(ini.ReadBool("B", "HexZero", true));
    EXPECT_TRUE(ini.ReadBool("B", "Word", true));
    EXPECT_FALSE(ini.ReadBool("B", "Word", false));
    EXPECT_TRUE(ini.ReadBool("B", "Missing", true));
}

TEST_F(IniFileTest, FirstWritesCreateTheFileInCallOrderWithCrLf)
{
    TIniFile ini(path("DBC.INI"));
    ini.WriteString("DataBase", "TIPO", "Local");
    ini.WriteString("DataBase", "IP", "127.0.0.1");
    ini.WriteString("DataBase", "LOCAL", "DB\\Kinvex13.FDB");
    ini.WriteString("DLLS", "DRIVER", "dbxfb4d12.Dll");
    ini.WriteString("DLLS", "SERVER", "fbclient.Dll");
    ini.WriteString("DLLS", "LOCAL", "fbclient.Dll");
    EXPECT_EQ(readRaw(path("DBC.INI")),
              "[DataBase]\r\nTIPO=Local\r\nIP=127.0.0.1\r\nLOCAL=DB\\Kinvex13.FDB\r\n"
              "[DLLS]\r\nDRIVER=dbxfb4d12.Dll\r\nSERVER=fbclient.Dll\r\nLOCAL=fbclient.Dll\r\n");
}

TEST_F(IniFileTest, WritesReplaceInPlaceAppendToTheSectionAndKeepOtherLines)
{
    writeRaw(path(),
             "; settings\r\n"
             "[Geral]\r\n"
             "PortaEletro = COM1:\r\n"
             "; keep me\r\n"
             "\r\n"
             "[Cores]\n"
             "BarraTitulo=1");
    TIniFile ini(path());
    ini.WriteString("geral", "PORTAELETRO", "COM7");   // replaced where it is, old spelling kept
    ini.WriteInteger("Geral", "Novo", -5);             // after the section's last key
    ini.WriteBool("Cores", "Fonte", true);             // after a last line that had no end
    ini.WriteFloat("Protocolo", "FatorCorrecaoRampa1", 1.25); // new section at the end
    ini.WriteBool("Geral", "Novo", false);
    EXPECT_EQ(readRaw(path()),
              "; settings\r\n"
              "[Geral]\r\n"
              "PortaEletro=COM7\r\n"
              "Novo=0\r\n"
              "; keep me\r\n"
              "\r\n"
              "[Cores]\n"
              "BarraTitulo=1\r\n"
              "Fonte=1\r\n"
              "[Protocolo]\r\n"
              "FatorCorrecaoRampa1=1,25\r\n");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Protocolo", "FatorCorrecaoRampa1", 0), 1.25);
}

TEST_F(IniFileTest, TwoObjectsOnOneFileSeeEachOthersWrites)
{
    TIniFile settings(path()), window(path());
    settings.WriteString("Geral", "PortaEletro", "COM3");
    EXPECT_EQ(window.ReadString("GERAL", "portaeletro", ""), "COM3");
    window.WriteInteger("TamanhoDaTela", "Largura", 1036);
    EXPECT_EQ(settings.ReadInteger("TamanhoDaTela", "Largura", 0), 1036);
    settings.WriteString("Geral", "PortaEletro", "COM4");
    EXPECT_EQ(window.ReadString("Geral", "PortaEletro", ""), "COM4");
    window.DeleteKey("Geral", "PortaEletro");
    EXPECT_FALSE(settings.ValueExists("Geral", "PortaEletro"));
    EXPECT_EQ(settings.ReadInteger("TamanhoDaTela", "Largura", 0), 1036);
}

TEST_F(IniFileTest, MissingFolderIsAWriteErrorAndIsNotCreated)
{
    const QString folder = dir_.filePath("Vestrano/Kinvex");
    TIniFile ini(folder + "/DBC.INI");
    try {
        ini.WriteString("DataBase", "TIPO", "Local");
        FAIL() << "no exception";
    } catch (const EIniFileException &e) {
        EXPECT_TRUE(platform::text::fromCp1252(e.what()).contains(folder)) << e.what();
    }
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_FALSE(QDir(dir_.filePath("Vestrano")).exists());
    // Removing from a file that is not there writes nothing.
    ini.DeleteKey("DataBase", "TIPO");
    ini.EraseSection("DataBase");
    EXPECT_FALSE(QFile::exists(folder + "/DBC.INI"));
}

TEST_F(IniFileTest, AFileThatCannotBeReadIsNeverReplaced)
{
    // Root reads any file, so the check runs in a child that has become "nobody".
    const QByteArray before = "[Geral]\r\nFrequenciaRede=60\r\nFiltroRede=1\r\n";
    writeRaw(path(), before);
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0), 0);
    const auto attempt = [this] {
        TIniFile ini(path());
        if (ini.ReadInteger("Geral", "FrequenciaRede", 50) != 50)
            return 1;
        try {
            ini.WriteInteger("Geral", "FrequenciaRede", 50);
        } catch (const EIniFileException &) {
            return 0;
        }
        return 2;
    };
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 ? attempt() : 3);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
        EXPECT_EQ(attempt(), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0600), 0);
    EXPECT_EQ(readRaw(path()), before);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
}

TEST_F(IniFileTest, TextsAreWindows1252OnDisk)
{
    TIniFile ini(path());
    ini.WriteString("Geral", "Nome Canal 1 13 Derivacoes", QStringLiteral("ação€Ω"));
    EXPECT_EQ(readRaw(path()), "[Geral]\r\nNome Canal 1 13 Derivacoes=a\xe7\xe3o\x80?\r\n");
    EXPECT_EQ(ini.ReadString("geral", "nome canal 1 13 derivacoes", ""), QStringLiteral("ação€?"));
}

TEST_F(IniFileTest, AUtf16FileStaysUtf16)
{
    writeRaw(path(), utf16le(QStringLiteral("[Geral]\r\nNome=Ωmega ação\r\n")));
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("GERAL", "nome", ""), QStringLiteral("Ωmega ação"));
    ini.WriteString("Geral", "Outro", QStringLiteral("Σ€"));
    ini.WriteString("Geral", "Nome", QStringLiteral("β"));
    EXPECT_EQ(readRaw(path()), utf16le(QStringLiteral("[Geral]\r\nNome=β\r\nOutro=Σ€\r\n")));
}

TEST_F(IniFileTest, AUtf8FileWithItsSignatureStaysUtf8)
{
    // As common text editors save it: the first section is found, texts are UTF-8.
    writeRaw(path(), "\xEF\xBB\xBF[DataBase]\r\nTIPO=Rede\r\nLOCAL=D:\\Bases\\Ca\xC3\xA7" "a.FDB\r\n");
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("DataBase", "Tipo", ""), QStringLiteral("Rede"));
    EXPECT_EQ(ini.ReadString("DataBase", "Local", ""), QStringLiteral("D:\\Bases\\Caça.FDB"));
    ini.WriteString("DataBase", "IP", QStringLiteral("servidor-ç"));
    EXPECT_EQ(readRaw(path()), "\xEF\xBB\xBF[DataBase]\r\nTIPO=Rede\r\nLOCAL=D:\\Bases\\Ca\xC3\xA7" "a.FDB\r\n"
                               "IP=servidor-\xC3\xA7\r\n");

    // A signature in front of bytes that are not UTF-8 is no signature: the bytes stay as they are.
    writeRaw(path(), "\xEF\xBB\xBFx=1\r\n[A]\r\nk=\xE7\r\n");
    ini.WriteString("A", "n", "2");
    EXPECT_EQ(readRaw(path()), "\xEF\xBB\xBFx=1\r\n[A]\r\nk=\xE7\r\nn=2\r\n");
}

TEST_F(IniFileTest, WithoutASignatureUtf8IsReadAsUtf8AndAnythingElseAsWindows1252AndEachIsWrittenBackAsRead)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QString local;    // [DataBase] LOCAL as read
        QByteArray after; // the file after IP=servidor-ç is added
    };
    const Case cases[] = {
        {"UTF-8 without a signature", "[DataBase]\r\nLOCAL=Exames S\xC3\xA3o Jo\xC3\xA3o.FDB\r\n",
         QStringLiteral("Exames São João.FDB"),
         "[DataBase]\r\nLOCAL=Exames S\xC3\xA3o Jo\xC3\xA3o.FDB\r\nIP=servidor-\xC3\xA7\r\n"},
        {"Windows-1252", "[DataBase]\r\nLOCAL=Exames S\xE3o Jo\xE3o.FDB\r\n", QStringLiteral("Exames São João.FDB"),
         "[DataBase]\r\nLOCAL=Exames S\xE3o Jo\xE3o.FDB\r\nIP=servidor-\xE7\r\n"},
        // One well-formed pair and one lone high byte: not UTF-8, every byte stays.
        {"mixed", "[DataBase]\r\nLOCAL=S\xC3\xA3o \xE7\r\n", QStringLiteral("SÃ£o ç"),
         "[DataBase]\r\nLOCAL=S\xC3\xA3o \xE7\r\nIP=servidor-\xE7\r\n"},
        {"plain ASCII", "[DataBase]\r\nLOCAL=Kinvex13.FDB\r\n", QStringLiteral("Kinvex13.FDB"),
         "[DataBase]\r\nLOCAL=Kinvex13.FDB\r\nIP=servidor-\xE7\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeRaw(path("DBC.INI"), c.bytes);
        TIniFile ini(path("DBC.INI"));
        EXPECT_EQ(ini.ReadString("DataBase", "LOCAL", ""), c.local);
        ini.WriteString("DataBase", "IP", QStringLiteral("servidor-ç"));
        EXPECT_EQ(readRaw(path("DBC.INI")), c.after);
    }
}

TEST_F(IniFileTest, SectionsAndKeysAreListedAndRemoved)
{
    const QByteArray untouched = "[Cores]\r\nBarraTitulo=12632256\r\n";
    writeRaw(path(),
             "[Laudo]\r\nWindowState=0\r\nTop=200\r\n; geometry\r\ntop=1\r\nEmpty=\r\n" + untouched +
                 "[laudo]\r\nLeft=8\r\n[SoComentario]\r\n; nothing here\r\n");
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadSection("LAUDO"), QStringList({"WindowState", "Top", "Empty", "Left"}));
    EXPECT_TRUE(ini.ValueExists("Laudo", "empty"));
    EXPECT_FALSE(ini.ValueExists("Laudo", "Width"));
    EXPECT_TRUE(ini.SectionExists("laudo"));
    EXPECT_FALSE(ini.SectionExists("SoComentario"));   // no key: as the class library answers
    EXPECT_FALSE(ini.SectionExists("Nada"));

    ini.DeleteKey("laudo", "TOP");                     // every duplicate goes
    EXPECT_FALSE(ini.ValueExists("Laudo", "Top"));
    EXPECT_EQ(ini.ReadString("Laudo", "Left", ""), "8");

    ini.EraseSection("Laudo");                          // both occurrences, with their comments
    ini.EraseSection("SoComentario");
    EXPECT_EQ(readRaw(path()), untouched);
}

TEST_F(IniFileTest, WhatCannotBeReadBackIsRefusedAndTheFileIsKept)
{
    const QByteArray before = "[Dicom]\r\nServidorEnvio=pacs\r\n";
    writeRaw(path(), before);
    TIniFile ini(path());
    struct Bad {
        const char *section, *key, *value;
    };
    const Bad bad[] = {
        {"Dicom", "ServidorEnvio", "x\r\n[Geral]\r\nSimulador=1"},
        {"Dicom", "ServidorEnvio", "x\ny"},
        {"Dicom", "a=b", "1"},
        {"Dicom", "  ", "1"},
        {"Dicom", ";c", "1"},
        {"Dicom", "[c", "1"},
        {"Di]com", "k", "1"},
        {"", "k", "1"},
        {"Di\ncom", "k", "1"},
    };
    for (const Bad &b : bad)
        EXPECT_THROW(ini.WriteString(b.section, b.key, b.value), EIniFileException) << b.section << "/" << b.key;
    EXPECT_EQ(readRaw(path()), before);
}

TEST_F(IniFileTest, RewriteKeepsModeAndSymlinkAndLeavesNoTemporaryFile)
{
    writeRaw(path("real.ini"), "[A]\r\nx=1\r\n");
    // A mode that no umask gives a new file.
    ASSERT_EQ(::chmod(QFile::encodeName(path("real.ini")).constData(), 0604), 0);
    ASSERT_TRUE(QFile::link(path("real.ini"), path("link.ini")));
    TIniFile(path("link.ini")).WriteString("A", "x", "2");

    EXPECT_TRUE(QFileInfo(path("link.ini")).isSymLink());
    EXPECT_EQ(readRaw(path("real.ini")), "[A]\r\nx=2\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path("real.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"link.ini", "real.ini"}));
}

} // namespace

// The kvsim program: echo answering socat through its alias, the alias gone after SIGTERM; "all"
// reading the settings without writing them.
#include "platform/serial/PortCatalog.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

using namespace platform::serial;

namespace {

class KvsimTest : public testsupport::CommonFolderTest {
protected:
    // Reads kvsim's output up to its "serving" line.
    static QByteArray startUp(QProcess &kvsim)
    {
        QByteArray out;
        while (!out.contains("serving") && kvsim.state() != QProcess::NotRunning)
            if (kvsim.waitForReadyRead(20000))
                out += kvsim.readAllStandardOutput();
            else
                break;
        return out;
    }
};

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5) : QByteArray();
}

} // namespace

TEST_F(KvsimTest, EchoAnswersSocatAndRemovesItsAliasOnSigterm)
{
    QTemporaryDir dir;
    const QString aliases = dir.filePath("PORTAS.INI"), log = dir.filePath("traffic.log");
    QProcess kvsim;
    kvsim.start(KVSIM_PATH, {"echo", "--alias", "COM9", "--alias-file", aliases, "--log", log});
    const QByteArray out = startUp(kvsim);
    ASSERT_TRUE(out.startsWith("ready COM9=/dev/pts/")) << out.constData();
    const QString device = QString::fromLocal8Bit(out.mid(11, out.indexOf('\n') - 11));
    EXPECT_EQ(DeviceForPort(9, SystemPortCatalog(aliases)), device);

    QProcess socat;
    socat.start("socat", {"-t", "2", "-", device + ",raw,echo=0,b9600"});
    ASSERT_TRUE(socat.waitForStarted());
    socat.write("typed\n");
    socat.closeWriteChannel();
    ASSERT_TRUE(socat.waitForFinished(30000));
    EXPECT_EQ(socat.readAllStandardOutput(), "typed\n");

    kvsim.terminate(); // SIGTERM
    ASSERT_TRUE(kvsim.waitForFinished(30000));
    EXPECT_EQ(kvsim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kvsim.exitCode(), 0);
    EXPECT_EQ(DeviceForPort(9, SystemPortCatalog(aliases)), QString());
    QFile traffic(log);
    ASSERT_TRUE(traffic.open(QIODevice::ReadOnly));
    const QByteArray lines = traffic.readAll();
    EXPECT_TRUE(lines.contains("> 74 79 70 65 64 0A")) << lines.constData();
    EXPECT_TRUE(lines.contains("< 74 79 70 65 64 0A")) << lines.constData();
}

TEST_F(KvsimTest, AllReadsTheSettingsAndNeverWritesThem)
{
    const QString folder = commonFolder() + "/Vestrano/Kinvex";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString settings = folder + "/WinKVX.ini";
    {
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A first start (no unit detected yet): the load would write "Versao Eletro" back.
        f.write("[Geral]\r\nPortaEletro=COM7:\r\nVersao Eletro=3\r\n"
                "[Ergometro]\r\nTipoErgometro=1\r\nPortaSerialCiclo=5\r\nModeloCiclo=1\r\n"
                "[MedidorPressao]\r\nUsarMedidorPressao=1\r\nPortaSerial=5\r\n");
    }
    const QByteArray before = fileHash(settings);
    QTemporaryDir dir;
    QProcess kvsim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KINVEX_PORTAS", dir.filePath("PORTAS.INI"));
    kvsim.setProcessEnvironment(env);
    kvsim.start(KVSIM_PATH, {"all"});
    const QByteArray out = startUp(kvsim);
    ASSERT_TRUE(out.contains("serving")) << out.constData();
    kvsim.closeWriteChannel(); // input closed: kvsim ends
    ASSERT_TRUE(kvsim.waitForFinished(30000));
    const QByteArray err = kvsim.readAllStandardError();
    EXPECT_EQ(fileHash(settings), before);
    EXPECT_FALSE(QFile::exists(folder + "/PORTAS.INI"));
    // Each configured device is served on its port or reported; the second one on COM5 never
    // gets the port.
    EXPECT_TRUE(out.contains("ready COM7=") || err.contains("unit on COM7")) << err.constData();
    EXPECT_TRUE(out.contains("ready COM5=") || err.contains("cycle ergometer on COM5")) << err.constData();
    // The monitor shares COM5: served there only while the cycle ergometer has no simulator.
    EXPECT_TRUE(err.contains("blood-pressure monitor") || err.contains("cycle ergometer on COM5: no simulator"))
        << err.constData();
    EXPECT_LE(out.count("ready COM5="), 1);
    for (const int port : {5, 7})
        EXPECT_EQ(DeviceForPort(port, SystemPortCatalog(dir.filePath("PORTAS.INI"))), QString());
}

// kvsim killed outright leaves its alias behind; the terminal number it had goes to whoever opens
// a terminal next. The catalogue neither lists nor keeps the dead simulator's alias, so no
// driver opens that terminal.
TEST_F(KvsimTest, TheAliasOfAKilledKvsimIsNeitherListedNorKeptAndItsTerminalIsNeverOpened)
{
    QTemporaryDir dir;
    const QString aliases = dir.filePath("PORTAS.INI");
    QProcess kvsim;
    kvsim.start(KVSIM_PATH, {"bluetooth", "--alias", "COM7", "--alias-file", aliases});
    const QByteArray out = startUp(kvsim);
    ASSERT_TRUE(out.startsWith("ready COM7=/dev/pts/")) << out.constData();
    const QString device = QString::fromLocal8Bit(out.mid(11, out.indexOf('\n') - 11));
    EXPECT_EQ(DeviceForPort(7, SystemPortCatalog(aliases)), device);
    kvsim.kill(); // SIGKILL: no clean-up
    ASSERT_TRUE(kvsim.waitForFinished(30000));

    // Terminals opened until one takes the dead simulator's number.
    std::vector<int> terminais;
    int mesmo = -1;
    for (int i = 0; i < 64 && mesmo < 0; ++i) {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(master, 0);
        terminais.push_back(master);
        char nome[64];
        ASSERT_EQ(::grantpt(master) | ::unlockpt(master) | ::ptsname_r(master, nome, sizeof nome), 0);
        if (QString::fromLocal8Bit(nome) == device)
            mesmo = master;
    }
    ASSERT_GE(mesmo, 0) << "no terminal took " << device.toStdString();

    EXPECT_EQ(DeviceForPort(7, SystemPortCatalog(aliases)), QString());
    QFile arquivo(aliases);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray resto = arquivo.readAll();
    EXPECT_FALSE(resto.contains("COM7")) << resto.constData();
    // Nothing reached the other program's terminal.
    pollfd p{mesmo, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0);
    for (int t : terminais)
        ::close(t);
}

// The port catalog: machine ports named from a made-up sysfs, aliases from the alias file, a
// socat pseudo-terminal chosen by its alias and reached through it.
#include "platform/serial/PortCatalog.h"
#include "tests/support/Espera.h"
#include "tests/support/PrintQString.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

using namespace platform::serial;

namespace {

void touch(const QString &path, const QByteArray &content = QByteArray())
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

class PortCatalogTest : public testsupport::CommonFolderTest {};

} // namespace

TEST(PortNumber, IsTheWholeRestAfterCom)
{
    struct Case {
        const char *text;
        std::optional<int> number;
    } cases[] = {{"COM1", 1}, {"COM12", 12}, {"com3", 3}, {"COMx", std::nullopt}, {"LPT1", std::nullopt},
                 {"", std::nullopt}, {"COM", std::nullopt}, {"COM10 ", std::nullopt}, {"COM 5", 5}};
    for (const Case &c : cases)
        EXPECT_EQ(PortNumber(c.text), c.number) << c.text;
}

TEST_F(PortCatalogTest, MachinePortsAreNamedFromTheirKernelNamesAndAliasesFollow)
{
    QTemporaryDir machine;
    const QString sys = machine.filePath("sys"), dev = machine.filePath("dev");
    touch(sys + "/ttyS0/type", "4\n");
    touch(sys + "/ttyS1/type", "0\n"); // no UART behind it
    touch(sys + "/ttyS3/type", "4\n");
    touch(sys + "/ttyUSB0/dev");
    touch(sys + "/ttyACM2/dev");
    touch(sys + "/tty0/dev");
    touch(sys + "/ttyUSB1/dev"); // no device node
    for (const char *node : {"ttyS0", "ttyS1", "ttyS3", "ttyUSB0", "ttyACM2", "tty0"})
        touch(dev + '/' + node);

    const QString aliases = commonFolder() + "/aliases.ini";
    WriteAlias("COM4", "/dev/null", aliases);         // renames the machine's COM4
    WriteAlias("COM9", "/dev/zero", aliases);
    touch(commonFolder() + "/plain", "x");
    {
        QFile f(aliases);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(("COM20=" + commonFolder() + "/plain\r\n" // not a device
                 "COM21=/dev/does-not-exist\r\n"           // gone
                 "LPT1=/dev/null\r\n"                      // not a port name
                 "COM0=/dev/null\r\n")
                    .toUtf8());
    }
    SystemPortCatalog catalog(aliases, sys, dev);
    const std::vector<PortEntry> expected = {
        {"COM1", dev + "/ttyS0"}, {"COM103", dev + "/ttyACM2"}, {"COM151", dev + "/ttyUSB0"},
        {"COM4", "/dev/null"},    {"COM9", "/dev/zero"},
    };
    EXPECT_EQ(catalog.Ports(), expected);
    EXPECT_EQ(DeviceForPort(151, catalog), dev + "/ttyUSB0");
    EXPECT_EQ(DeviceForPort(2, catalog), QString());

    RemoveAlias("COM9", aliases);
    EXPECT_EQ(catalog.Ports().size(), 4u);
    EXPECT_THROW(WriteAlias("COM0", "/dev/null", aliases), std::invalid_argument);
    EXPECT_THROW(WriteAlias("COM7", "pts/3", aliases), std::invalid_argument);
}

TEST_F(PortCatalogTest, ASocatPseudoTerminalGivenAnAliasIsListedAndReachedThroughIt)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("simulador"), b = dir.filePath("workstation-side");
    QProcess socat;
    socat.start("socat", {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
    ASSERT_TRUE(socat.waitForStarted(10000));
    ASSERT_TRUE(testsupport::EsperaAte([&] { return QFileInfo::exists(a) && QFileInfo::exists(b); }))
        << "socat made no pseudo-terminals";

    // The simulator names its end COM7 in the default alias file of the product folder.
    WriteAlias("COM7", b, QString(), socat.processId());
    const SystemPortCatalog catalog;
    bool listed = false;
    for (const PortEntry &p : catalog.Ports())
        listed = listed || (p.name == "COM7" && p.device == QFileInfo(b).canonicalFilePath());
    EXPECT_TRUE(listed);
    const QString device = DeviceForPort(7, catalog);
    ASSERT_TRUE(device.startsWith("/dev/pts/")) << device.toStdString();

    // Bytes written to the port arrive at the simulator's end.
    const int port = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
    const int sim = ::open(QFile::encodeName(a).constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(port, 0);
    ASSERT_GE(sim, 0);
    for (int fd : {port, sim}) {
        termios t{};
        ASSERT_EQ(::tcgetattr(fd, &t), 0);
        ::cfmakeraw(&t);
        ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
    }
    ASSERT_EQ(::write(port, "ping", 4), 4);
    pollfd p{sim, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    char got[8] = {};
    EXPECT_EQ(::read(sim, got, sizeof got), 4);
    EXPECT_STREQ(got, "ping");
    ::close(port);
    ::close(sim);

    // socat has been seen to outlast 5 s after SIGTERM on a loaded machine; what matters here is
    // only that the simulator's process is gone.
    socat.terminate();
    if (!socat.waitForFinished(30000)) {
        socat.kill();
        socat.waitForFinished(30000);
    }
    ASSERT_EQ(socat.state(), QProcess::NotRunning) << "socat did not end";
    EXPECT_EQ(DeviceForPort(7, catalog), QString()) << "a simulator that is gone is not listed";
}

TEST_F(PortCatalogTest, KinvexPortasNamesTheAliasFileOfTheRun)
{
    QTemporaryDir run;
    const QString file = run.filePath("PORTAS.INI");
    qputenv("KINVEX_PORTAS", QFile::encodeName(file));
    EXPECT_EQ(AliasFilePath(), file);
    WriteAlias("COM9", "/dev/null");
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(QFileInfo::exists(commonFolder() + "/Vestrano/Kinvex/PORTAS.INI"));
    const auto ports = SystemPortCatalog().Ports();
    EXPECT_NE(std::find(ports.begin(), ports.end(), PortEntry{"COM9", "/dev/null"}), ports.end());
    qunsetenv("KINVEX_PORTAS");
    EXPECT_EQ(AliasFilePath(), commonFolder() + "/Vestrano/Kinvex/PORTAS.INI");
}

// The serial port on a pseudo-terminal: names, line settings read back, both read forms, waking
// blocked reads, modem lines, hang-up, XOFF, exclusive open.
#include "platform/serial/Port.h"
#include "tests/platform/serial/PtyFixture.h"
#include "tests/support/Espera.h"

#include <atomic>
#include <cerrno>
#include <thread>

using namespace platform::serial;
using namespace std::chrono_literals;

namespace {

class PortTest : public PtyFixture {};

} // namespace

TEST(PortName, TheThreeFormsOfAPortName)
{
    struct Case {
        const char *name;
        std::optional<int> number;
    } cases[] = {{"COM7", 7}, {"COM7:", 7}, {"\\\\.\\COM7", 7}, {"com12", 12}, {"\\\\.\\com3:", 3},
                 {"COM", std::nullopt}, {"COM7x", std::nullopt}, {"LPT1", std::nullopt}, {"/dev/ttyS0", std::nullopt},
                 {"\\\\?\\COM7", std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(Port::NumberOf(QString::fromLatin1(c.name)), c.number) << c.name;
}

TEST_F(PortTest, LineSettingsReadBack)
{
    struct Case {
        int baud;
        speed_t speed;
        Parity parity;
        int dataBits;
        int stopBits;
        bool xon;
    } cases[] = {{2400, B2400, Parity::None, 8, 1, false},   {4800, B4800, Parity::Even, 7, 1, false},
                 {9600, B9600, Parity::Odd, 8, 2, true},     {19200, B19200, Parity::None, 8, 1, false},
                 {38400, B38400, Parity::None, 5, 1, false}, {57600, B57600, Parity::Even, 8, 1, false},
                 {115200, B115200, Parity::None, 6, 2, false}, {230400, B230400, Parity::Odd, 8, 1, false},
                 {460800, B460800, Parity::None, 8, 1, true}};
    Port port;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.baud);
        const LineSettings line{c.baud, c.dataBits, c.parity, c.stopBits, c.xon};
        ASSERT_TRUE(port.Open("COM9", line)) << port.LastError();
        EXPECT_EQ(port.Line(), line);
        // A pseudo-terminal keeps its own size and parity: those are checked on the settings
        // the port makes; rate, stop bits, flow control and raw mode on the line itself.
        termios t = settings();
        EXPECT_EQ(::cfgetospeed(&t), c.speed);
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), c.stopBits == 2);
        EXPECT_EQ(bool(t.c_iflag & IXON), c.xon);
        Port::MakeTermios(line, t);
        EXPECT_EQ(::cfgetospeed(&t), c.speed);
        EXPECT_EQ(::cfgetispeed(&t), c.speed);
        EXPECT_EQ(bool(t.c_cflag & PARENB), c.parity != Parity::None);
        EXPECT_EQ(bool(t.c_cflag & PARODD), c.parity == Parity::Odd);
        static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
        EXPECT_EQ(t.c_cflag & CSIZE, sizes[c.dataBits - 5]);
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), c.stopBits == 2);
        EXPECT_EQ(bool(t.c_iflag & IXON), c.xon);
        EXPECT_FALSE(t.c_iflag & IXOFF);
        EXPECT_FALSE(t.c_cflag & CRTSCTS);
        EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
        EXPECT_FALSE(t.c_oflag & OPOST);
        port.Close();
    }
    EXPECT_FALSE(port.Open("COM9", {1200}));
    EXPECT_EQ(port.LastError(), EINVAL);
}

TEST_F(PortTest, BothReadForms)
{
    // `before` is there when the read starts, `later` comes while it waits, or, when the read
    // must not wait for it, once the read has returned (a read still waiting after 30 s fails the
    // case): a writer's fixed delay could land before a read slowed by a loaded machine.
    struct Case {
        const char *what;
        bool full;
        QByteArray before, later;
        int count;
        std::chrono::milliseconds timeout;
        QByteArray expected;
        bool laterAfterRead = false;
    } cases[] = {
        {"at once: all there", false, "abcde", "", 5, 5000ms, "abcde"},
        {"at once: fewer there returns them", false, "ab", "cde", 5, 120000ms, "ab", true},
        {"at once: none there waits for the count", false, "", "abcde", 5, 5000ms, "abcde"},
        {"at once: none, none come", false, "", "", 5, 30ms, ""},
        {"at once: time-out 0", false, "", "", 5, 0ms, ""},
        {"at once: time-out 0 with bytes", false, "xyz", "", 5, 0ms, "xyz"},
        {"full: all in time", true, "ab", "cde", 5, 5000ms, "abcde"},
        {"full: fewer by the time-out", true, "ab", "", 5, 30ms, "ab"},
        {"full: none", true, "", "", 5, 30ms, ""},
        {"full: more than asked stay", true, "abcdefg", "", 5, 0ms, "abcde"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Port port;
        ASSERT_TRUE(port.Open("COM9", {}));
        if (!c.before.isEmpty()) {
            send(c.before);
            while (port.BytesWaiting() < c.before.size())
                std::this_thread::yield();
        }
        std::thread writer;
        std::atomic<bool> readReturned{false};
        bool readWasWaiting = false;
        if (!c.later.isEmpty())
            writer = std::thread([&] {
                if (c.laterAfterRead) {
                    const auto limit = std::chrono::steady_clock::now() + 30s;
                    while (!readReturned.load() && std::chrono::steady_clock::now() < limit)
                        std::this_thread::sleep_for(1ms);
                    readWasWaiting = !readReturned.load();
                } else {
                    std::this_thread::sleep_for(20ms);
                }
                send(c.later);
            });
        char buffer[16] = {};
        const int n = c.full ? port.ReadFull(buffer, c.count, c.timeout) : port.Read(buffer, c.count, c.timeout);
        readReturned.store(true);
        if (writer.joinable())
            writer.join();
        EXPECT_FALSE(readWasWaiting) << "the read waited for bytes it should not wait for";
        EXPECT_EQ(QByteArray(buffer, n), c.expected);
        EXPECT_TRUE(port.Usable());
        // What the read left comes in the end; the next case starts on an empty line.
        const int rest = static_cast<int>(c.before.size() + c.later.size()) - n;
        EXPECT_EQ(port.ReadFull(buffer, rest, 5000ms), rest);
    }
}

TEST_F(PortTest, PurgeAndCloseEndABlockedReadAtOnce)
{
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "purge");
        Port port;
        ASSERT_TRUE(port.Open("COM9", {}));
        send("old");
        while (port.BytesWaiting() < 3)
            std::this_thread::yield();
        std::atomic<int> got{-1};
        std::atomic<bool> started{false};
        const auto begin = std::chrono::steady_clock::now();
        std::thread reader([&] {
            char buffer[64];
            started = true;
            got = port.ReadFull(buffer, 64, 600s);
        });
        while (!started)
            std::this_thread::yield();
        std::this_thread::sleep_for(20ms); // let it block (the test holds either way)
        if (close)
            port.Close();
        else
            EXPECT_TRUE(port.Purge(true, true));
        reader.join();
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 300s);
        EXPECT_LE(got.load(), 3);
        if (!close) {
            EXPECT_EQ(port.BytesWaiting(), 0); // purged
            send("new");
            char buffer[8];
            EXPECT_EQ(QByteArray(buffer, port.ReadFull(buffer, 3, 5000ms)), "new");
        }
    }
}

TEST_F(PortTest, ModemLinesOnAPseudoTerminalAreKept)
{
    Port port;
    ASSERT_TRUE(port.Open("COM9", {}, false, true));
    EXPECT_FALSE(port.DTR());
    EXPECT_TRUE(port.RTS());
    EXPECT_TRUE(port.SetDTR(true));
    EXPECT_TRUE(port.SetRTS(false));
    EXPECT_TRUE(port.DTR());
    EXPECT_FALSE(port.RTS());
}

TEST_F(PortTest, AfterAHangUpThePortIsNotUsable)
{
    Port port;
    ASSERT_TRUE(port.Open("COM9", {}));
    EXPECT_TRUE(port.Usable());
    unplug();
    char buffer[4];
    EXPECT_EQ(port.Read(buffer, 4, 5000ms), 0); // end of file at once
    EXPECT_FALSE(port.Usable());
    EXPECT_FALSE(port.Write("x", 1, 100ms));
    EXPECT_EQ(port.BytesWaiting(), 0);
}

TEST_F(PortTest, AWriteHeldByXoffFailsAfterItsTimeOut)
{
    Port port;
    ASSERT_TRUE(port.Open("COM9", {9600, 8, Parity::None, 1, true}));
    EXPECT_TRUE(port.Write("a", 1, 1000ms));
    EXPECT_EQ(receive(1), "a");
    // The line discipline takes its input in order: once the byte after the XOFF is readable,
    // the XOFF has held the output.
    send("\x13z");
    EXPECT_TRUE(testsupport::EsperaAte([&] { return port.BytesWaiting() > 0; }));
    char z = 0;
    EXPECT_EQ(port.Read(&z, 1, 1000ms), 1);
    EXPECT_EQ(z, 'z');
    EXPECT_FALSE(port.Write("b", 1, 50ms));
    EXPECT_EQ(port.LastError(), ETIMEDOUT);
    EXPECT_TRUE(port.Usable());
    send("\x11");
    EXPECT_TRUE(port.Write("c", 1, 5000ms));
    EXPECT_EQ(receive(1), "c");
    EXPECT_TRUE(port.Drain(5000ms));
}

TEST_F(PortTest, OpenIsExclusiveAndResolvedThroughTheCatalog)
{
    Port first, second;
    ASSERT_TRUE(first.Open("\\\\.\\COM9", {}));
    EXPECT_EQ(first.Device(), QString::fromLocal8Bit(slavePath));
    EXPECT_FALSE(second.Open("COM9:", {}));
    EXPECT_EQ(second.LastError(), EBUSY);
    first.Close();
    EXPECT_TRUE(second.Open("COM9:", {}));
    Port missing;
    EXPECT_FALSE(missing.Open("COM10", {}));
    EXPECT_EQ(missing.LastError(), ENOENT);
}

// The serial component on a pseudo-terminal: OnRxChar order and counts, whole frames from two
// threads, line changes while open, a missing device, an unplugged one.
#include "platform/serial/TVaComm.h"
#include "tests/platform/serial/PtyFixture.h"

#include <QCoreApplication>

#include <thread>

using namespace platform::serial;
using namespace std::chrono_literals;

namespace {

class TVaCommTest : public PtyFixture {
protected:
    // Runs the window thread's events until `done` (or a generous real limit).
    template <typename F> void runUntil(F done)
    {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!done() && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

} // namespace

TEST_F(TVaCommTest, ABurstReachesOnRxCharInOrder)
{
    TVaComm comm;
    comm.SetPortNum(9);
    comm.SetBaudrate(115200);
    comm.Open();
    QByteArray received;
    int counted = 0;
    comm.SetOnRxChar([&](TVaComm *sender, int count) {
        EXPECT_EQ(sender, &comm);
        counted += count;
        QByteArray chunk(count, 0);
        EXPECT_EQ(comm.ReadBuf(chunk.data(), count), count);
        received += chunk;
    });
    QByteArray burst;
    for (int i = 0; i < 1000; ++i)
        burst.append(static_cast<char>(i % 251));
    std::thread device([&] {
        for (int at = 0; at < burst.size(); at += 100)
            send(burst.mid(at, 100));
    });
    runUntil([&] { return received.size() >= 1000; });
    device.join();
    EXPECT_EQ(counted, 1000);
    EXPECT_EQ(received, burst);
}

TEST_F(TVaCommTest, BytesLeftUnreadAreNotAnnouncedAgain)
{
    TVaComm comm;
    comm.SetPortNum(9);
    comm.Open();
    std::vector<int> counts;
    comm.SetOnRxChar([&](TVaComm *, int count) { counts.push_back(count); });
    send("abc");
    runUntil([&] { return !counts.empty(); });
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(counts, std::vector<int>{3});
    send("de"); // new bytes: announced with all that waits
    runUntil([&] { return counts.size() > 1; });
    EXPECT_EQ(counts, (std::vector<int>{3, 5}));
    char buffer[8];
    EXPECT_EQ(comm.ReadBuf(buffer, 8), 5);
}

TEST_F(TVaCommTest, FramesFromTwoThreadsNeverInterleave)
{
    TVaComm comm;
    comm.SetPortNum(9);
    comm.SetTimeouts(100, 20000);
    comm.Open();
    auto writer = [&](char c) {
        const QByteArray frame(5, c);
        for (int i = 0; i < 300; ++i)
            EXPECT_TRUE(comm.WriteBuf(frame.data(), 5));
    };
    std::thread a(writer, 'A'), b(writer, 'B');
    const QByteArray all = receive(3000);
    a.join();
    b.join();
    ASSERT_EQ(all.size(), 3000);
    for (int at = 0; at < all.size(); at += 5)
        EXPECT_EQ(all.mid(at, 5), QByteArray(5, all[at])) << "at " << at;
}

TEST_F(TVaCommTest, LineChangesApplyToTheOpenPort)
{
    TVaComm comm;
    comm.SetPortNum(9);
    comm.SetDtrControl(false);
    comm.Open();
    EXPECT_TRUE(comm.Active());
    EXPECT_FALSE(comm.DTR());
    const termios before = settings();
    EXPECT_EQ(::cfgetospeed(&before), B9600);
    comm.SetBaudrate(4800);
    comm.SetParity(TVaParity::Even);
    const termios t = settings();
    EXPECT_EQ(::cfgetospeed(&t), B4800);
    EXPECT_FALSE(t.c_iflag & IXON);
    EXPECT_THROW(comm.SetBaudrate(1234), EVaCommError);
}

TEST_F(TVaCommTest, AMissingDeviceRaisesAndAnUnpluggedOneFailsQuietly)
{
    TVaComm missing;
    missing.SetPortNum(10);
    EXPECT_THROW(missing.Open(), EVaCommError);
    EXPECT_FALSE(missing.Active());
    EXPECT_FALSE(missing.WriteBuf("x", 1));

    TVaComm comm;
    comm.SetPortNum(9);
    comm.SetTimeouts(50, 50);
    comm.Open();
    int announced = 0;
    comm.SetOnRxChar([&](TVaComm *, int) { ++announced; });
    EXPECT_TRUE(comm.DeviceUsable());
    unplug();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(comm.DeviceUsable());
    EXPECT_FALSE(comm.WriteBuf("x", 1));
    char buffer[4];
    EXPECT_EQ(comm.ReadBuf(buffer, 4), 0);
    EXPECT_THROW(comm.PurgeRead(), EVaCommError);
    EXPECT_EQ(announced, 0);
    comm.Close();
    EXPECT_FALSE(comm.Active());
}

TEST_F(TVaCommTest, AHandlerMayCloseAndReopenThePort)
{
    TVaComm comm;
    comm.SetPortNum(9);
    comm.Open();
    int calls = 0;
    comm.SetOnRxChar([&](TVaComm *sender, int) {
        ++calls;
        sender->Close();
        sender->Open(); // what was waiting is the line's still
    });
    send("x");
    runUntil([&] { return calls > 0; });
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(comm.Active());
    EXPECT_TRUE(comm.DeviceUsable());
}

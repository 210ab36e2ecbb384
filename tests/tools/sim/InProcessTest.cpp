// In-process simulated devices opened as ports through a test catalog, in virtual time.
#include "platform/serial/Port.h"
#include "platform/serial/TVaComm.h"
#include "tools/sim/ClockDriver.h"
#include "tools/sim/EchoModel.h"
#include "tools/sim/InProcessSimulator.h"
#include "tools/sim/ScopedCatalog.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cerrno>

using namespace platform::serial;
using namespace std::chrono_literals;

TEST(InProcessTest, EchoThroughAPortAndTheComponent)
{
    platform::timer::VirtualClock clock;
    sim::InProcessSimulator device("echo5", std::make_unique<sim::EchoModel>(9600));
    sim::ScopedCatalog catalog({{"COM5", "sim:echo5"}});
    sim::ClockDriver driver(clock);
    driver.Attach(device);

    {
        Port port;
        port.SetClock(&clock);
        ASSERT_TRUE(port.Open("COM5", {9600}, false, true)) << port.LastError();
        EXPECT_TRUE(device.ProgramConnected());
        EXPECT_EQ(device.ProgramLine().baud, 9600);
        EXPECT_FALSE(device.ProgramDTR());
        EXPECT_TRUE(device.ProgramRTS());
        Port second;
        EXPECT_FALSE(second.Open("COM5", {}));
        EXPECT_EQ(second.LastError(), EBUSY);

        ASSERT_TRUE(port.Write("ping", 4, 100ms));
        driver.Run(1ms);
        EXPECT_EQ(port.BytesWaiting(), 4);
        char buffer[8];
        EXPECT_EQ(QByteArray(buffer, port.Read(buffer, 8, 0ms)), "ping");
        // Nothing more comes: the read's time-out passes in virtual time, as the driver's thread
        // moves the clock.
        driver.Start();
        const auto before = clock.now();
        EXPECT_EQ(port.ReadFull(buffer, 8, 50ms), 0);
        EXPECT_GE(clock.now() - before, 50ms);
        driver.Stop();
    }
    driver.Run(1ms);
    EXPECT_FALSE(device.ProgramConnected());

    platform::serial::TVaComm comm;
    comm.SetClock(&clock);
    comm.SetPortNum(5);
    comm.Open();
    QByteArray received;
    comm.SetOnRxChar([&](TVaComm *, int count) {
        QByteArray chunk(count, 0);
        received += chunk.left(comm.ReadBuf(chunk.data(), count));
    });
    ASSERT_TRUE(comm.WriteBuf("abc", 3));
    driver.Run(1ms);
    for (int i = 0; i < 100 && received.size() < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(received, "abc");
    const sim::TrafficLog log = device.Log();
    EXPECT_EQ(log.BytesOf(sim::Direction::ToDevice), sim::Bytes({'p', 'i', 'n', 'g', 'a', 'b', 'c'}));
    EXPECT_EQ(log.BytesOf(sim::Direction::FromDevice), log.BytesOf(sim::Direction::ToDevice));

    device.Unplug();
    EXPECT_FALSE(comm.DeviceUsable());
    EXPECT_FALSE(comm.WriteBuf("x", 1));
}

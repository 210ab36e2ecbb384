// The harness: echo on both adapters, replay of a chatty device in virtual time, the line check,
// each fault as it shows in the traffic log, and the HID adapter's steps waiting for a slow reader.
#include "platform/hid/Hid.h"
#include "platform/serial/Port.h"
#include "tools/sim/ChattyModel.h"
#include "tools/sim/ClockDriver.h"
#include "tools/sim/EchoModel.h"
#include "tools/sim/FlowmeterModel.h"
#include "tools/sim/HidSimulator.h"
#include "tools/sim/InProcessSimulator.h"
#include "tools/sim/PtySimulator.h"
#include "tools/sim/ScopedCatalog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <sys/ioctl.h>
#include <thread>
#include <utility>
#include <vector>

using namespace platform::serial;
using namespace std::chrono_literals;
using sim::Bytes;
using sim::Direction;

namespace {

// One device on COM5, in-process or on a pseudo-terminal, with a virtual clock and a port on it.
struct Bench {
    Bench(bool pty, std::unique_ptr<sim::DeviceModel> model)
    {
        if (pty) {
            auto p = std::make_unique<sim::PtySimulator>(std::move(model));
            device = p->SlavePath();
            simulator = std::move(p);
        } else {
            simulator = std::make_unique<sim::InProcessSimulator>("bench", std::move(model));
            device = "sim:bench";
        }
        catalog = std::make_unique<sim::ScopedCatalog>(std::initializer_list<PortEntry>{{"COM5", device}});
        driver.Attach(*simulator);
        port.SetClock(&clock);
    }
    ~Bench() { port.Close(); }
    QByteArray readAll()
    {
        QByteArray all;
        char buffer[4096];
        for (int n; (n = port.Read(buffer, sizeof buffer, 0ms)) > 0;)
            all.append(buffer, n);
        return all;
    }

    platform::timer::VirtualClock clock;
    QString device;
    std::unique_ptr<sim::Simulator> simulator;
    std::unique_ptr<sim::ScopedCatalog> catalog;
    sim::ClockDriver driver{clock};
    Port port;
};

Bytes bytes(const char *text) { return Bytes(text, text + std::strlen(text)); }

} // namespace

TEST(HarnessTest, EchoOnBothAdapters)
{
    for (const bool pty : {false, true}) {
        SCOPED_TRACE(pty ? "pseudo-terminal" : "in-process");
        Bench b(pty, std::make_unique<sim::EchoModel>(9600));
        ASSERT_TRUE(b.port.Open("COM5", {9600})) << b.port.LastError();
        ASSERT_TRUE(b.port.Write("hello", 5, 1000ms));
        // A pseudo-terminal hands bytes over asynchronously: the device may need a step or two
        // to hear them, but what a step wrote is readable when it returns.
        for (int i = 0; i < 10000 && b.simulator->Log().BytesOf(Direction::FromDevice).size() < 5; ++i)
            b.driver.Run(1ms);
        int waiting = 0;
        ASSERT_EQ(::ioctl(b.port.Handle(), FIONREAD, &waiting), 0);
        EXPECT_EQ(waiting, 5);
        EXPECT_EQ(b.readAll(), "hello");
        const sim::TrafficLog log = b.simulator->Log();
        EXPECT_EQ(log.BytesOf(Direction::ToDevice), bytes("hello"));
        EXPECT_EQ(log.BytesOf(Direction::FromDevice), bytes("hello"));
    }
}

TEST(HarnessTest, TenMinutesOfAChattyDeviceReplayExactly)
{
    auto run = [] {
        Bench b(false, std::make_unique<sim::ChattyModel>(7));
        EXPECT_TRUE(b.port.Open("COM5", {9600}));
        QByteArray received;
        for (int second = 0; second < 600; ++second) {
            if (second % 10 == 0) {
                EXPECT_TRUE(b.port.Write("\x01\x02", 2, 0ms));
            }
            b.driver.Run(1s);
            received += b.readAll();
        }
        const sim::TrafficLog log = b.simulator->Log();
        const Bytes from = log.BytesOf(Direction::FromDevice);
        EXPECT_EQ(received, QByteArray(reinterpret_cast<const char *>(from.data()), int(from.size())));
        return log;
    };
    const sim::TrafficLog first = run(), second = run();
    EXPECT_GT(first.entries.size(), 30000u);
    EXPECT_EQ(first.entries.back().at, 600s);
    EXPECT_TRUE(first == second);
    EXPECT_EQ(first.Hex(), second.Hex());
}

TEST(HarnessTest, ADeviceAtAnotherRateStaysSilent)
{
    for (const bool pty : {false, true}) {
        SCOPED_TRACE(pty ? "pseudo-terminal" : "in-process");
        Bench b(pty, std::make_unique<sim::ChattyModel>(1, 20ms, 9600));
        ASSERT_TRUE(b.port.Open("COM5", {4800}));
        ASSERT_TRUE(b.port.Write("\x10", 1, 1000ms));
        b.driver.Run(1s);
        EXPECT_EQ(b.readAll(), "");
        sim::TrafficLog log = b.simulator->Log();
        EXPECT_TRUE(log.BytesOf(Direction::FromDevice).empty());
        ASSERT_TRUE(b.port.SetLine({9600}));
        b.driver.Run(100ms);
        EXPECT_FALSE(b.readAll().isEmpty());
        log = b.simulator->Log();
        EXPECT_FALSE(log.BytesOf(Direction::FromDevice).empty());
        // The byte sent at the wrong rate was heard as noise: never answered with 0x11.
        for (const sim::TrafficEntry &e : log.entries)
            if (e.direction == Direction::FromDevice) {
                EXPECT_NE(e.bytes, Bytes{0x11});
            }
    }
}

// A program that opens the line, sets its rate and writes while a step of the harness is
// already under way (here: as the step reads the line's rate) is heard at that rate. Under load
// this is how a command sent right after opening the port went unanswered.
TEST(HarnessTest, APseudoTerminalHearsBytesWrittenAsTheStepReadsTheRate)
{
    struct Pty : sim::PtySimulator {
        using PtySimulator::PtySimulator;
        std::function<void()> duranteOPasso;
        void readBaud(Line &line) override
        {
            PtySimulator::readBaud(line);
            if (auto f = std::exchange(duranteOPasso, nullptr))
                f();
        }
    };
    auto pty = std::make_unique<Pty>(std::make_unique<sim::EchoModel>(9600));
    Pty &simulator = *pty;
    sim::ScopedCatalog catalog({{"COM5", simulator.SlavePath()}});
    platform::timer::VirtualClock clock;
    sim::ClockDriver driver(clock);
    driver.Attach(simulator);
    Port port;
    port.SetClock(&clock);
    simulator.duranteOPasso = [&] {
        ASSERT_TRUE(port.Open("COM5", {9600})) << port.LastError();
        ASSERT_TRUE(port.Write("hi", 2, 1000ms));
    };
    for (int i = 0; i < 10000 && simulator.Log().BytesOf(Direction::FromDevice).size() < 2; ++i)
        driver.Run(1ms);
    EXPECT_EQ(simulator.Log().BytesOf(Direction::FromDevice), bytes("hi"));
    char buffer[8];
    EXPECT_EQ(port.Read(buffer, sizeof buffer, 0ms), 2);
    port.Close();
}

TEST(HarnessTest, EachFaultChangesTheLogAsStated)
{
    struct Case {
        const char *command;
        // The echo frames of "a", "b", "c" written 10 ms apart (at 0, 10 and 20 ms; the device
        // hears each at the next 1 ms step), as logged.
        std::vector<std::pair<std::chrono::milliseconds, const char *>> expected;
    } cases[] = {
        {"drop 2", {{21ms, "c"}}},
        {"corrupt 0 20", {{1ms, "A"}, {11ms, "b"}, {21ms, "c"}}},
        {"delay 5", {{6ms, "a"}, {16ms, "b"}, {26ms, "c"}}},
        {"silence 15", {{21ms, "c"}}},
        {"silence", {}},
        {"send 78 79", {{1ms, "xy"}, {1ms, "a"}, {11ms, "b"}, {21ms, "c"}}},
        {"unplug", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        Bench b(false, std::make_unique<sim::EchoModel>());
        ASSERT_TRUE(b.port.Open("COM5", {9600}));
        EXPECT_EQ(b.simulator->Command(c.command), "ok");
        for (const char *s : {"a", "b", "c"}) {
            b.port.Write(s, 1, 0ms);
            b.driver.Run(10ms);
        }
        b.driver.Run(20ms);
        std::vector<std::pair<std::chrono::milliseconds, std::string>> got;
        for (const sim::TrafficEntry &e : b.simulator->Log().entries)
            if (e.direction == Direction::FromDevice)
                got.emplace_back(std::chrono::duration_cast<std::chrono::milliseconds>(e.at),
                                 std::string(e.bytes.begin(), e.bytes.end()));
        std::vector<std::pair<std::chrono::milliseconds, std::string>> expected;
        for (const auto &[at, text] : c.expected)
            expected.emplace_back(at, text);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(b.port.Usable(), std::string(c.command) != "unplug");
    }
    Bench b(false, std::make_unique<sim::EchoModel>());
    for (const char *bad : {"drop", "delay x", "send 4", "corrupt 0 0", "fly"})
        EXPECT_EQ(b.simulator->Command(bad).rfind("error:", 0), 0u) << bad;
}

// A HID reader that now and then takes long over a report between its reads, as a reader thread
// that a loaded machine keeps from running does: each step waits for it, so it handles every
// report, each at the virtual time it came, and none is lost to a full queue.
TEST(HarnessTest, AHidReaderSlowBetweenItsReadsHandlesEveryReportAtItsTime)
{
    platform::timer::VirtualClock clock;
    sim::ClockDriver driver(clock);
    sim::HidSimulator device("lento", {0x4B55, 1}, std::make_unique<sim::FlowmeterModel>());
    sim::ScopedHidCatalog catalog;
    driver.Attach(device);
    ASSERT_EQ(device.Command("samplerate 100"), "ok");
    const auto encontrados = platform::hid::Catalog().Enumerate(0x4B55, 1);
    ASSERT_EQ(encontrados.size(), 1u);
    const auto aberto = platform::hid::Device::Open(encontrados.front(), platform::hid::Catalog());
    ASSERT_NE(aberto, nullptr);

    std::mutex mutex;
    std::vector<std::chrono::nanoseconds> quando; // the clock at the handling of each sample
    std::atomic<bool> fim{false};
    std::thread leitor([&] {
        while (!fim) {
            std::uint8_t r[4] = {};
            if (aberto->ReadReport(r, sizeof r, 50) != 4 || r[1] != 0x01)
                continue;
            std::size_t n = 0;
            {
                std::lock_guard lock(mutex);
                quando.push_back(clock.now());
                n = quando.size();
            }
            if (n % 40 == 0) { // busy, as a handler the machine keeps from running
                const auto ate = std::chrono::steady_clock::now() + 300ms;
                while (std::chrono::steady_clock::now() < ate) {
                }
            }
        }
    });
    const std::uint8_t inicia[2] = {0x00, 'S'};
    EXPECT_EQ(aberto->WriteReport(inicia, sizeof inicia, 100), platform::hid::WriteResult::Done);
    driver.ServeNow(); // sampling from time 0: a sample every 10 ms
    driver.Run(1s);
    fim = true;
    leitor.join();
    driver.Detach(device);

    std::vector<std::chrono::nanoseconds> esperado;
    for (int i = 1; i <= 100; ++i)
        esperado.push_back(i * 10ms);
    EXPECT_EQ(quando, esperado);
}

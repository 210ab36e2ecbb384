// kvsim's memory over a long exam: the devices of "kvsim all" (the Bluetooth unit streaming,
// the treadmill, the pressure monitor) as kvsim makes them, on pseudo-terminals read by this
// test as the workstation would read them, for an hour of virtual time. The process's resident
// memory after the hour stays within 10 % of its value after the first minute.
#include "tools/sim/ClockDriver.h"
#include "tools/sim/ModelRegistry.h"
#include "tools/sim/ServedDevice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <termios.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

long ResidentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

speed_t SpeedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B460800;
    }
}

// The program's end of one served device: the slave opened raw at the device's rate.
struct ProgramEnd {
    std::unique_ptr<sim::PtySimulator> device;
    int fd = -1;
    long long received = 0;

    ProgramEnd(sim::Role role, int model, long long &logged)
    {
        const sim::ModelEntry *entry = sim::FindModel(role);
        if (!entry)
            throw std::runtime_error("no model");
        sim::ModelOptions options;
        options.values["model"] = std::to_string(model);
        device = sim::MakeServedDevice(*entry, options, [&logged](const sim::TrafficEntry &e) {
            logged += static_cast<long long>(e.bytes.size());
        });
        fd = ::open(device->SlavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios t{};
        if (fd < 0 || ::tcgetattr(fd, &t) != 0)
            throw std::runtime_error("cannot open the slave");
        ::cfmakeraw(&t);
        int baud = 0;
        device->WithModel([&](sim::DeviceModel &m) { baud = m.Baud(); });
        ::cfsetispeed(&t, SpeedOf(baud));
        ::cfsetospeed(&t, SpeedOf(baud));
        ::tcsetattr(fd, TCSANOW, &t);
    }
    ~ProgramEnd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    void Drain()
    {
        char buffer[8192];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
            received += n > 0 ? n : 0;
    }
};

} // namespace

TEST(KvsimMemoryTest, AnHourOfStreamingKeepsTheResidentMemoryFlat)
{
    platform::timer::VirtualClock clock;
    long long logged = 0;
    std::vector<std::unique_ptr<ProgramEnd>> ends;
    ends.push_back(std::make_unique<ProgramEnd>(sim::Role::Unit, 3, logged));
    ends.push_back(std::make_unique<ProgramEnd>(sim::Role::Treadmill, 10, logged));
    ends.push_back(std::make_unique<ProgramEnd>(sim::Role::PressureMonitor, 0, logged));
    sim::ClockDriver driver(clock, 10ms);
    for (auto &end : ends)
        driver.Attach(*end->device);
    ASSERT_EQ(::write(ends[0]->fd, "O", 1), 1); // the unit streams from now on

    // Runs `minutes` of virtual time, reading every line as the program would.
    const auto run = [&](int minutes) {
        for (int chunk = 0; chunk < minutes * 60 * 10; ++chunk) {
            driver.Run(100ms);
            for (auto &end : ends)
                end->Drain();
        }
    };
    run(1);
    const long afterAMinute = ResidentKiB();
    const long long receivedInAMinute = ends[0]->received;
    ASSERT_GT(receivedInAMinute, 500000) << "the unit did not stream";
    run(59);

    // The unit streamed the whole hour, every byte went to the log writer, none is kept.
    EXPECT_GT(ends[0]->received, 55 * receivedInAMinute);
    EXPECT_GE(logged, ends[0]->received);
    for (auto &end : ends)
        EXPECT_TRUE(end->device->Log().entries.empty());
    const long afterAnHour = ResidentKiB();
    EXPECT_LE(afterAnHour, afterAMinute + afterAMinute / 10)
        << "resident memory " << afterAMinute << " KiB after a minute, " << afterAnHour << " KiB after an hour";
}

// What the log keeps: every entry by default, the last N when told, none with 0; the sink sees
// every entry in each case.
TEST(KvsimMemoryTest, TheLogKeepsWhatItIsToldAndTheSinkSeesEverything)
{
    struct Case {
        std::optional<std::size_t> keep;
        std::size_t kept;
    };
    for (const Case c : {Case{std::nullopt, 5}, Case{2, 2}, Case{0, 0}}) {
        SCOPED_TRACE(c.keep ? std::to_string(*c.keep) : std::string("all"));
        sim::ModelOptions options;
        auto device = sim::MakeServedDevice(*sim::FindModel("echo"), options, {});
        std::vector<sim::TrafficEntry> seen;
        device->SetLogSink([&seen](const sim::TrafficEntry &e) { seen.push_back(e); });
        device->KeepTraffic(c.keep);
        for (std::uint8_t i = 0; i < 5; ++i)
            device->Send({i});
        platform::timer::VirtualClock clock;
        sim::ClockDriver driver(clock);
        driver.Attach(*device);
        for (int i = 0; i < 5; ++i)
            driver.Run(1ms);
        ASSERT_EQ(seen.size(), 5u);
        const sim::TrafficLog log = device->Log();
        ASSERT_EQ(log.entries.size(), c.kept);
        if (c.kept > 0) {
            EXPECT_EQ(log.entries.back(), seen.back());
            EXPECT_EQ(log.entries.front(), seen[5 - c.kept]);
        }
    }
}

#pragma once
// A simulated HID device inside the test's own process: a model (FlowmeterModel) behind the
// simulated HID backend of platform/hid, on the harness's clock (a ClockDriver serves it).
//
//     platform::timer::VirtualClock clock;
//     sim::HidSimulator device("ventrel", {0x1234, 1}, std::make_unique<sim::FlowmeterModel>());
//     sim::ScopedHidCatalog catalog;        // the simulated devices are the HID catalog
//     sim::ClockDriver driver(clock);
//     driver.Attach(device);
//     ... the program enumerates vendor 0x1234, product 1, opens it, writes [00 'S'] ...
//     driver.Run(1s);                       // reports at the model's times
//
// One report is one frame of the harness (its faults drop, corrupt and delay whole reports); the
// model gets each output report whole. A step waits until the program has taken the reports put on
// the line and is back in its next read, so the program handles each report at the virtual time it
// came however loaded the machine. Without a new read it waits up to 30 s (only a hang lasts that
// long) while the reader is inside a read with reports waiting, up to 2 s while the reader is
// outside one and runs or waits for a processor (handling a report), and 200 ms while it is asleep
// outside a read (its thread blocked, as a paused reader's is). A reader that begins no new read
// for that long is taken as paused, and later steps do not wait for it until it reads again.
//
// Faults of its own, by call or command (besides the harness's):
//   readerrors on|off   every read fails at once, as on a device that went away
//   stall on|off        no reports, and output reports are left pending (a write waits its
//                       time-out and gives Pending)
//   strings none        the device gives no manufacturer and product strings (at the next open)
//
// Threads: constructed and destroyed on the test's thread; the rest as for Simulator.

#include "tools/sim/Simulator.h"

#include "platform/hid/Hid.h"

#include <QString>

#include <cstdint>

namespace sim {

class HidSimulator : public Simulator {
public:
    struct Identity {
        std::uint16_t vendorId = 0;
        std::uint16_t productId = 1;
        std::optional<QString> manufacturer = QStringLiteral("Vestrano");
        std::optional<QString> product = QStringLiteral("Ventrel");
    };
    // Registers the device "sim:" + name in platform/hid's simulated backend.
    HidSimulator(const std::string &name, Identity identity, std::unique_ptr<DeviceModel> model);
    // Unregisters it; an open connection sees the device gone.
    ~HidSimulator() override;

    bool ProgramConnected() const;
    void FailReads(bool on);
    void Stall(bool on);
    void SetStrings(std::optional<QString> manufacturer, std::optional<QString> product);
    // The reads the program has begun since the device was made (also the failing ones).
    long long ReadsBegun() const;
    // The output reports the program's writes left pending.
    long long WritesPending() const;

    std::string Command(const std::string &line);

    struct State;

protected:
    void settle(Line &line) override;

private:
    std::string name_;
    std::shared_ptr<State> state_;
};

// The simulated HID devices as the HID catalog for its lifetime (platform::hid::SetCatalog).
// Window thread, as SetCatalog.
class ScopedHidCatalog {
public:
    ScopedHidCatalog();
    ~ScopedHidCatalog();
    ScopedHidCatalog(const ScopedHidCatalog &) = delete;
    ScopedHidCatalog &operator=(const ScopedHidCatalog &) = delete;

private:
    platform::hid::Backend *previous_;
};

} // namespace sim

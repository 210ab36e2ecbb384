#pragma once
// A simulated device inside the test's own process, opened by Port and TVaComm as a port.
//
// How a test attaches a model to a port name ("COM5") in-process, in virtual time:
//
//     platform::timer::VirtualClock clock;
//     sim::InProcessSimulator device("echo5", std::make_unique<sim::EchoModel>(9600));
//     sim::ScopedCatalog catalog({{"COM5", "sim:echo5"}}); // SetCatalog for its lifetime
//     sim::ClockDriver driver(clock);                       // serves the device on each move
//     driver.Attach(device);
//
//     platform::serial::TVaComm comm;                       // or a Port, a driver
//     comm.SetClock(&clock);                                // its time-outs in virtual time
//     comm.SetPortNum(5);
//     comm.Open();
//     comm.WriteBuf("hi", 2);
//     driver.Run(10ms);                 // the device answers within this virtual time
//     // or driver.Start() for a thread that advances the clock while the test waits
//     ... device.Log().Hex(), device.Command("drop 2"), device.Unplug() ...
//
// The device name (after "sim:") is unique in the process; the catalog entry is what makes
// "COM5" open it. The program's end is a socket pair: the device's bytes are readable on the
// program's side as soon as a step wrote them. The line the program sets (rate, parity, modem
// lines) is visible here through ProgramLine, ProgramDTR and ProgramRTS.
//
// Threads: constructed and destroyed on the test's thread (not while a port has it open from
// another thread); the rest as for Simulator.

#include "tools/sim/Simulator.h"

#include "platform/serial/LineSettings.h"

#include <QString>

namespace sim {

class InProcessSimulator : public Simulator {
public:
    // Registers the device "sim:" + name.
    InProcessSimulator(const QString &name, std::unique_ptr<DeviceModel> model);
    // Unregisters it and closes the device's end (an open port sees a hang-up).
    ~InProcessSimulator() override;

    // The program has the port open.
    bool ProgramConnected() const;
    platform::serial::LineSettings ProgramLine() const;
    bool ProgramDTR() const;
    bool ProgramRTS() const;

private:
    struct State;
    QString name_;
    std::shared_ptr<State> state_;
};

} // namespace sim

#pragma once
// In-process simulated devices. A port catalog may name a device "sim:<name>" (a test's catalog
// does, through SetCatalog); Port and TVaComm then open the device registered here under that
// name instead of a file. The simulator harness (tools/sim) registers its in-process devices;
// this module knows nothing of it. No widgets here.
//
// Threads: any thread registers, unregisters and opens. A link is used by the one Port that
// opened it and destroyed by that Port's Close.

#include "platform/serial/LineSettings.h"

#include <QString>

#include <functional>
#include <memory>

namespace platform::serial {

// The program's end of an open simulated device.
class SimulatedLink {
public:
    // The program closed the port.
    virtual ~SimulatedLink() = default;
    // The program's end of the link: a connected, non-blocking stream socket owned by the link.
    // The device's bytes are read from it and the program's bytes written to it.
    virtual int Handle() const = 0;
    // The line the program set, at open and at each change: what the far end can tell of it.
    virtual void LineChanged(const LineSettings &line) = 0;
    // The modem lines the program raised or dropped.
    virtual void ModemLinesChanged(bool dtr, bool rts) { (void)dtr, (void)rts; }
};

// Opens the device: the link, or null with `error` set to an errno value (EBUSY when it is
// already open).
using SimulatedDeviceOpener = std::function<std::unique_ptr<SimulatedLink>(int &error)>;

// The prefix of a simulated device's name in a catalog.
inline const QString kSimulatedPrefix = QStringLiteral("sim:");

// Any thread. Registers `opener` for the device "sim:" + name, replacing one of that name.
void RegisterSimulatedDevice(const QString &name, SimulatedDeviceOpener opener);
// Any thread. Removes the device; links already open stay open.
void UnregisterSimulatedDevice(const QString &name);
// Any thread. Opens `device` ("sim:<name>"): null with ENOENT when none is registered under it.
std::unique_ptr<SimulatedLink> OpenSimulatedDevice(const QString &device, int &error);

} // namespace platform::serial

/*
 * Keeps a process-wide map from device names to openers, guarded by one mutex, and opens a device
 * through its registered opener.
 */
#include "platform/serial/SimulatedPorts.h"

#include <cerrno>
#include <map>
#include <mutex>

namespace platform::serial {

namespace {

std::mutex registryMutex;
std::map<QString, SimulatedDeviceOpener> &registry()
{
    static std::map<QString, SimulatedDeviceOpener> devices;
    return devices;
}

} // namespace

void RegisterSimulatedDevice(const QString &name, SimulatedDeviceOpener opener)
{
    std::lock_guard lock(registryMutex);
    registry()[name] = std::move(opener);
}

void UnregisterSimulatedDevice(const QString &name)
{
    std::lock_guard lock(registryMutex);
    registry().erase(name);
}

std::unique_ptr<SimulatedLink> OpenSimulatedDevice(const QString &device, int &error)
{
    SimulatedDeviceOpener opener;
    {
        std::lock_guard lock(registryMutex);
        const auto it = device.startsWith(kSimulatedPrefix) ? registry().find(device.mid(kSimulatedPrefix.size()))
                                                            : registry().end();
        if (it == registry().end()) {
            error = ENOENT;
            return nullptr;
        }
        // Copied so the opener runs without the lock: it may register or unregister devices itself
        // without deadlock.
        opener = it->second;
    }
    error = 0;
    auto link = opener(error);
    // A null link without a reason becomes EIO, so the caller never sees a failure with error 0.
    if (!link && error == 0)
        error = EIO;
    return link;
}

} // namespace platform::serial

#pragma once
// A port catalog of fixed entries for a test, set as the catalog for its lifetime: "COM5" to
// "sim:echo5" opens an in-process simulator, "COM9" to "/dev/pts/4" a pseudo-terminal.
//
// Threads: the window thread (the catalog is the window thread's), as SetCatalog.

#include "platform/serial/PortCatalog.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace sim {

class ScopedCatalog final : public platform::serial::PortCatalog {
public:
    ScopedCatalog(std::initializer_list<platform::serial::PortEntry> ports)
        : ports_(ports), previous_(platform::serial::SetCatalog(this))
    {
    }
    explicit ScopedCatalog(std::vector<platform::serial::PortEntry> ports)
        : ports_(std::move(ports)), previous_(platform::serial::SetCatalog(this))
    {
    }
    ScopedCatalog(const ScopedCatalog &) = delete;
    ScopedCatalog &operator=(const ScopedCatalog &) = delete;
    ~ScopedCatalog() override { platform::serial::SetCatalog(previous_); }
    std::vector<platform::serial::PortEntry> Ports() const override { return ports_; }

private:
    std::vector<platform::serial::PortEntry> ports_;
    platform::serial::PortCatalog *previous_;
};

} // namespace sim

#pragma once
// The device models kvsim knows, by name, and the part each plays in the workstation's settings
// (for "kvsim all"). The table itself is in ModelRegistry.cpp; adding a device is one line
// there (see its head).
//
// Threads: any; the table is constant.

#include "tools/sim/DeviceModel.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

namespace sim {

// What a device is in the settings: kvsim all serves the model of each role the settings use.
enum class Role {
    None,           // a tool of the harness (echo)
    Unit,           // the acquisition unit on a serial port (PortaEletro)
    Treadmill,      // TipoErgometro 0: ModeloEsteira on PortaSerialEsteira
    CycleErgometer, // TipoErgometro 1: ModeloCiclo on PortaSerialCiclo
    PressureMonitor // UsarMedidorPressao: ModeloMedidorPressao on PortaSerialMedidorPressao
};

// The options of a model from kvsim's command line ("--baud 4800" gives "baud" = "4800") or, for
// kvsim all, from the settings ("model" = the configured model number).
struct ModelOptions {
    std::uint64_t seed = 1;
    std::map<std::string, std::string> values;

    // The option as an integer; `fallback` when absent. Throws std::invalid_argument when it
    // is there but not an integer.
    long long Int(const std::string &key, long long fallback) const;
    std::string Text(const std::string &key, const std::string &fallback = {}) const;
};

struct ModelEntry {
    const char *name;
    Role role;
    const char *help; // one line for kvsim --help: what it simulates and its options
    std::unique_ptr<DeviceModel> (*make)(const ModelOptions &options);
};

// The table, in kvsim's listing order.
std::span<const ModelEntry> Models();
// The entry named `name`, or the first of `role`; null when none.
const ModelEntry *FindModel(const std::string &name);
const ModelEntry *FindModel(Role role);

} // namespace sim

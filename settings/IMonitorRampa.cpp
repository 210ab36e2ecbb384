#include "settings/IMonitorRampa.h"

namespace {
IMonitorRampa *monitorRegistrado = nullptr;
}

void RegistraMonitorRampa(IMonitorRampa *monitor)
{
    monitorRegistrado = monitor;
}

IMonitorRampa *MonitorRampa()
{
    return monitorRegistrado;
}

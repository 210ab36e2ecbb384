#pragma once
// The local date and time as the workstation reads it for what it stamps (accession numbers,
// today's date), from a source tests can set.
//
// Window thread. Values only.

#include <QDateTime>
#include <functional>

namespace platform::timer {

using LocalTimeSource = std::function<QDateTime()>;

// The local date and time now, from the installed source (the system's when none is).
QDateTime LocalNow();

// Installs `source` (empty: the system's) and returns the one it replaces.
LocalTimeSource SetLocalTimeSource(LocalTimeSource source);

} // namespace platform::timer

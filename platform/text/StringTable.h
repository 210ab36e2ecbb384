#pragma once
// Texts of the string table, looked up by number. Any thread; results owned by the caller.

#include <QString>

namespace platform::text {

// A string number, for interfaces that take a text either literally or from the table.
struct StrId { int id; };

QString LoadStr(int id);

} // namespace platform::text

#pragma once
// Windows-1252, the code page of the system's 8-bit strings (database columns, ini files,
// exchange and DICOM boundaries). Any thread; pure functions, results owned by the caller.

#include <QString>
#include <string>
#include <string_view>

namespace platform::text {

// Every byte maps to one character; the five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, so all
// 256 bytes survive a round trip.
QString fromCp1252(std::string_view bytes);

// Characters outside the code page become '?'.
std::string toCp1252(const QString &text);

// One character; 0 when it has no byte in the code page.
unsigned char cp1252Byte(char16_t c);

} // namespace platform::text

// STAND-IN until the compiled string table lands: every number reads as "#<number>".
// Delete this file (and its line in CMakeLists.txt) when merging with the real table.
#include "platform/text/StringTable.h"

namespace platform::text {

QString LoadStr(int id)
{
    return QStringLiteral("#%1").arg(id);
}

} // namespace platform::text

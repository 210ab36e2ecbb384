#include "platform/text/StringTable.h"

#include "platform/text/StringTableData.h"

#include <algorithm>

namespace platform::text {
namespace {

const detail::StringTableEntry *find(int id)
{
    const auto *begin = detail::kStringTable;
    const auto *end = begin + detail::kStringTableSize;
    const auto *it = std::lower_bound(begin, end, id,
        [](const detail::StringTableEntry &e, int key) { return e.id < key; });
    return it != end && it->id == id ? it : nullptr;
}

} // namespace

QString LoadStr(int id)
{
    if (const auto *entry = find(id))
        return QString::fromUtf8(entry->utf8);
    return QStringLiteral("[#%1]").arg(id);
}

QString LoadStr(StrId id)
{
    return LoadStr(id.id);
}

bool HasStr(int id)
{
    return find(id) != nullptr;
}

} // namespace platform::text

#pragma once
// The compiled-in string table (generated from resources/strings.tsv into the kinvex_strings
// library). Read-only data: any thread. Reach it through StringTable.h.

#include <cstddef>

namespace platform::text::detail {

struct StringTableEntry {
    int id;
    const char *utf8;
};

// Sorted by id, without repeated ids.
extern const StringTableEntry kStringTable[];
extern const std::size_t kStringTableSize;

} // namespace platform::text::detail

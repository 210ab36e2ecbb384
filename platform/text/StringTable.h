#pragma once
// The program's string table: every text a user sees is looked up by its number.
// Any thread; the table is read-only and every result is a new string owned by the caller.
//
// Convention: a string number appears in code only as LoadStr(N), StrId(N) or StrId{N} with a
// literal number, so the string-table test can find every number the code uses.

#include <QString>

namespace platform::text {

// A string-table number, for interfaces that take a text either by number or as a literal.
struct StrId {
    constexpr explicit StrId(int n) : id(n) {}
    int id;
};

// The text of number id, with its line breaks. A number missing from the table gives the
// visible marker "[#id]", never an empty string.
QString LoadStr(int id);
QString LoadStr(StrId id);

// Whether the table holds number id.
bool HasStr(int id);

} // namespace platform::text

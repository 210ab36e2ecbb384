#pragma once
// A named index of a client dataset: its fields ("Nome;DataNascimento") and options.
// Any thread; plain value type.

#include <QFlags>
#include <QString>

namespace platform::db {

enum TIndexOption {
    ixPrimary = 0x1,         // the table's primary key (a mark only)
    ixUnique = 0x2,          // a post that repeats the key of another row is refused
    ixDescending = 0x4,      // every field in descending order
    ixCaseInsensitive = 0x8, // text compares without letter case
};
Q_DECLARE_FLAGS(TIndexOptions, TIndexOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TIndexOptions)

struct TIndexDef {
    QString Name;
    QString Fields;
    TIndexOptions Options;
};

} // namespace platform::db

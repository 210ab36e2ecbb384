#pragma once
// The description of one column of a client dataset, as a dataset declares it or as a
// provider reports it when it fetches. Any thread; plain value type.

#include "platform/db/Value.h"

#include <QString>

namespace platform::db {

struct TFieldDef {
    QString Name;
    FieldType DataType = FieldType::Integer;
    int Size = 0;          // characters of a String field (20 when 0); unused by other types
    bool Required = false; // a post refuses the row while the field is null
    bool InKey = false;    // part of the key by which cached changes find their database row
};

} // namespace platform::db

#pragma once
// The order of a client dataset's rows under an index: key fields compared in turn (null
// first, text by the system's collation, each field ascending or descending), ties broken by
// the natural order of the rows, so the order is total. Window thread only; plain value type.

#include "platform/db/Value.h"

#include <QtGlobal>
#include <vector>

namespace platform::db {

struct OrderField {
    int index = 0;                // field position in the row
    bool descending = false;
    bool caseInsensitive = false; // text compares without letter case
};

// < 0, 0 or > 0; null before any value; values of one field have one type.
int compareValues(const Value &a, const Value &b, bool caseInsensitive);

class RowOrder {
public:
    RowOrder() = default; // natural order only
    explicit RowOrder(std::vector<OrderField> fields) : fields_(std::move(fields)) {}

    const std::vector<OrderField> &fields() const { return fields_; }
    bool natural() const { return fields_.empty(); }

    // The first n key fields of two rows' values.
    int compareRows(const std::vector<Value> &a, const std::vector<Value> &b, size_t n) const;
    // The key (n values in index-field order) against a row's values.
    int compareKey(const std::vector<Value> &key, size_t n, const std::vector<Value> &row) const;
    // Whole order: every key field, then the natural order.
    bool less(const std::vector<Value> &a, qint64 orderA, const std::vector<Value> &b, qint64 orderB) const
    {
        if (int c = compareRows(a, b, fields_.size()))
            return c < 0;
        return orderA < orderB;
    }

private:
    std::vector<OrderField> fields_;
};

} // namespace platform::db

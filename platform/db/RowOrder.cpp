#include "platform/db/RowOrder.h"

#include "platform/db/TextCollation.h"

namespace platform::db {

namespace {

template <typename T> int cmp(const T &a, const T &b) { return a < b ? -1 : (b < a ? 1 : 0); }

bool numeric(const Value &v, long double &out)
{
    if (const auto *i = std::get_if<std::int32_t>(&v))
        out = *i;
    else if (const auto *i = std::get_if<std::int16_t>(&v))
        out = *i;
    else if (const auto *i = std::get_if<std::int64_t>(&v))
        out = *i;
    else if (const auto *d = std::get_if<double>(&v))
        out = *d;
    else
        return false;
    return true;
}

} // namespace

int compareValues(const Value &a, const Value &b, bool caseInsensitive)
{
    const bool an = isNull(a), bn = isNull(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (a.index() == b.index()) {
        switch (a.index()) {
        case 1: return cmp(std::get<std::int32_t>(a), std::get<std::int32_t>(b));
        case 2: return cmp(std::get<std::int16_t>(a), std::get<std::int16_t>(b));
        case 3: return cmp(std::get<std::int64_t>(a), std::get<std::int64_t>(b));
        case 4: return cmp(std::get<double>(a), std::get<double>(b));
        case 5: return compareText(std::get<QString>(a), std::get<QString>(b), caseInsensitive);
        case 6: return cmp(std::get<QDate>(a), std::get<QDate>(b));
        case 7: return cmp(std::get<QTime>(a), std::get<QTime>(b));
        case 8: return cmp(std::get<QDateTime>(a), std::get<QDateTime>(b));
        case 9: {
            int c = std::get<QByteArray>(a).compare(std::get<QByteArray>(b));
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        default: return 0; // two blobs not read yet: nothing tells them apart
        }
    }
    long double x = 0, y = 0;
    if (numeric(a, x) && numeric(b, y))
        return cmp(x, y);
    return cmp(a.index(), b.index());
}

int RowOrder::compareRows(const std::vector<Value> &a, const std::vector<Value> &b, size_t n) const
{
    for (size_t i = 0; i < n && i < fields_.size(); ++i) {
        const OrderField &f = fields_[i];
        int c = compareValues(a[size_t(f.index)], b[size_t(f.index)], f.caseInsensitive);
        if (c)
            return f.descending ? -c : c;
    }
    return 0;
}

int RowOrder::compareKey(const std::vector<Value> &key, size_t n, const std::vector<Value> &row) const
{
    for (size_t i = 0; i < n && i < fields_.size() && i < key.size(); ++i) {
        const OrderField &f = fields_[i];
        int c = compareValues(key[i], row[size_t(f.index)], f.caseInsensitive);
        if (c)
            return f.descending ? -c : c;
    }
    return 0;
}

} // namespace platform::db

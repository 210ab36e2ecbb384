#include "platform/db/RowStore.h"

#include "platform/db/DataSetError.h"

#include <algorithm>

namespace platform::db {

namespace {

constexpr qint64 kGap = qint64(1) << 20; // room for twenty inserts in a row between two rows

RowId nextRowId()
{
    static RowId last = 0; // window thread only
    return ++last;
}

} // namespace

void RowStore::detach(RowStoreListener *listener)
{
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void RowStore::reload(std::vector<std::vector<Value>> rows)
{
    rows_.clear();
    byOrder_.clear();
    changeCount_ = 0;
    for (auto &u : unique_)
        u.rows.clear();
    add(std::move(rows), true);
}

void RowStore::appendFetched(std::vector<std::vector<Value>> rows)
{
    add(std::move(rows), false);
}

void RowStore::add(std::vector<std::vector<Value>> rows, bool replaced)
{
    qint64 order = byOrder_.empty() ? 0 : byOrder_.rbegin()->first;
    rows_.reserve(rows_.size() + rows.size());
    for (auto &values : rows) {
        auto row = std::make_unique<StoredRow>();
        row->values = std::move(values);
        row->values.resize(fieldCount_);
        row->id = nextRowId();
        row->order = (order += kGap);
        byOrder_.emplace(row->order, row.get());
        rows_.emplace(row->id, std::move(row));
    }
    for (auto &u : unique_) {
        u.rows.clear();
        forEachLive([&](StoredRow &r) { u.rows.push_back(&r); });
        std::sort(u.rows.begin(), u.rows.end(), [&](const StoredRow *a, const StoredRow *b) {
            return u.order.less(a->values, a->order, b->values, b->order);
        });
    }
    for (auto *l : std::vector<RowStoreListener *>(listeners_))
        l->rowsReset(replaced);
}

StoredRow *RowStore::find(RowId id) const
{
    auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : it->second.get();
}

qint64 RowStore::orderBefore(const StoredRow *before)
{
    if (!before)
        return byOrder_.empty() ? kGap : byOrder_.rbegin()->first + kGap;
    auto it = byOrder_.find(before->order);
    if (it == byOrder_.begin())
        return before->order - kGap;
    const qint64 prev = std::prev(it)->first;
    if (before->order - prev < 2) {
        renumber();
        return before->order - kGap / 2;
    }
    return prev + (before->order - prev) / 2;
}

void RowStore::renumber()
{
    // Keeps the relative order, so every view and index stays sorted.
    std::map<qint64, StoredRow *> renumbered;
    qint64 order = 0;
    for (auto &[old, row] : byOrder_) {
        row->order = (order += kGap);
        renumbered.emplace(row->order, row);
    }
    byOrder_.swap(renumbered);
}

void RowStore::indexAdd(StoredRow &row)
{
    for (auto &u : unique_) {
        auto it = std::upper_bound(u.rows.begin(), u.rows.end(), &row, [&](const StoredRow *a, const StoredRow *b) {
            return u.order.less(a->values, a->order, b->values, b->order);
        });
        u.rows.insert(it, &row);
    }
}

void RowStore::indexRemove(StoredRow &row, const std::vector<Value> &values)
{
    for (auto &u : unique_) {
        auto it = std::lower_bound(u.rows.begin(), u.rows.end(), &row, [&](const StoredRow *a, const StoredRow *) {
            return u.order.less(a->values, a->order, values, row.order);
        });
        if (it == u.rows.end() || *it != &row)
            it = std::find(u.rows.begin(), u.rows.end(), &row);
        if (it != u.rows.end())
            u.rows.erase(it);
    }
}

void RowStore::fetchBlobs(StoredRow &row)
{
    const auto pending = [](const std::vector<Value> &values) {
        return std::any_of(values.begin(), values.end(), [](const Value &v) { return isNotFetched(v); });
    };
    const bool hasOriginal = row.status == TUpdateStatus::usModified || row.status == TUpdateStatus::usDeleted;
    if (!pending(row.values) && !(hasOriginal && pending(row.original)))
        return;
    if (row.status == TUpdateStatus::usInserted)
        raiseDataSetError(QStringLiteral("A new row holds a blob that was never read from the database"));
    if (!blobFetcher_)
        raiseDataSetError(QStringLiteral("The blobs of this row were not read and there is no provider to read them"));
    // The database row is the one read: found by the values as fetched.
    std::vector<std::pair<size_t, Value>> blobs = blobFetcher_->fetch(hasOriginal ? row.original : row.values);
    for (auto &[index, value] : blobs) {
        if (index >= fieldCount_)
            continue;
        if (hasOriginal && isNotFetched(row.original[index]))
            row.original[index] = value;
        if (isNotFetched(row.values[index]))
            row.values[index] = std::move(value);
    }
}

void RowStore::addUniqueIndex(RowOrder order)
{
    UniqueIndex u{std::move(order), {}};
    forEachLive([&](StoredRow &r) { u.rows.push_back(&r); });
    std::sort(u.rows.begin(), u.rows.end(), [&](const StoredRow *a, const StoredRow *b) {
        return u.order.less(a->values, a->order, b->values, b->order);
    });
    unique_.push_back(std::move(u));
}

void RowStore::checkUnique(const std::vector<Value> &values, const StoredRow *self) const
{
    for (const auto &u : unique_) {
        const size_t n = u.order.fields().size();
        auto it = std::lower_bound(u.rows.begin(), u.rows.end(), values, [&](const StoredRow *a, const std::vector<Value> &v) {
            return u.order.compareRows(a->values, v, n) < 0;
        });
        for (; it != u.rows.end() && u.order.compareRows((*it)->values, values, n) == 0; ++it)
            if (*it != self)
                throw EKeyViolation();
    }
}

void RowStore::markChanged(StoredRow &row)
{
    if (row.status == TUpdateStatus::usUnmodified)
        ++changeCount_;
    row.changeSeq = ++changeSeq_;
}

StoredRow &RowStore::insert(std::vector<Value> values, const StoredRow *before)
{
    values.resize(fieldCount_);
    checkUnique(values, nullptr);
    auto owned = std::make_unique<StoredRow>();
    StoredRow &row = *owned;
    row.values = std::move(values);
    row.id = nextRowId();
    row.order = orderBefore(before);
    markChanged(row);
    row.status = TUpdateStatus::usInserted;
    byOrder_.emplace(row.order, &row);
    rows_.emplace(row.id, std::move(owned));
    indexAdd(row);
    for (auto *l : std::vector<RowStoreListener *>(listeners_))
        l->rowAdded(row);
    return row;
}

void RowStore::update(StoredRow &row, std::vector<Value> values)
{
    values.resize(fieldCount_);
    checkUnique(values, &row);
    indexRemove(row, row.values);
    std::vector<Value> before = std::move(row.values);
    row.values = std::move(values);
    if (row.status == TUpdateStatus::usUnmodified) {
        row.original = before;
        markChanged(row);
        row.status = TUpdateStatus::usModified;
    }
    indexAdd(row);
    for (auto *l : std::vector<RowStoreListener *>(listeners_))
        l->rowChanged(row, before);
}

void RowStore::erase(StoredRow &row)
{
    byOrder_.erase(row.order);
    rows_.erase(row.id); // frees the row
}

void RowStore::remove(StoredRow &row)
{
    if (!row.live())
        return;
    indexRemove(row, row.values);
    for (auto *l : std::vector<RowStoreListener *>(listeners_))
        l->rowRemoved(row);
    if (row.status == TUpdateStatus::usInserted) {
        // Never reached the database: it leaves no trace in the change log.
        --changeCount_;
        erase(row);
        return;
    }
    if (row.status == TUpdateStatus::usUnmodified) {
        row.original = row.values;
        ++changeCount_;
    }
    row.changeSeq = ++changeSeq_;
    row.status = TUpdateStatus::usDeleted;
}

std::vector<StoredRow *> RowStore::changes() const
{
    std::vector<StoredRow *> out;
    out.reserve(size_t(changeCount_));
    for (const auto &[order, row] : byOrder_)
        if (row->status != TUpdateStatus::usUnmodified)
            out.push_back(row);
    std::sort(out.begin(), out.end(), [](const StoredRow *a, const StoredRow *b) { return a->changeSeq < b->changeSeq; });
    return out;
}

void RowStore::merge(StoredRow &row)
{
    switch (row.status) {
    case TUpdateStatus::usUnmodified: return;
    case TUpdateStatus::usDeleted:
        --changeCount_;
        erase(row);
        return;
    default:
        --changeCount_;
        row.original.clear();
        row.status = TUpdateStatus::usUnmodified;
        return;
    }
}

void RowStore::revert(StoredRow &row)
{
    switch (row.status) {
    case TUpdateStatus::usUnmodified: return;
    case TUpdateStatus::usInserted: remove(row); return;
    case TUpdateStatus::usModified: {
        --changeCount_;
        indexRemove(row, row.values);
        std::vector<Value> before = std::move(row.values);
        row.values = std::move(row.original);
        row.original.clear();
        row.status = TUpdateStatus::usUnmodified;
        indexAdd(row);
        for (auto *l : std::vector<RowStoreListener *>(listeners_))
            l->rowChanged(row, before);
        return;
    }
    case TUpdateStatus::usDeleted:
        --changeCount_;
        row.values = std::move(row.original);
        row.original.clear();
        row.status = TUpdateStatus::usUnmodified;
        indexAdd(row);
        for (auto *l : std::vector<RowStoreListener *>(listeners_))
            l->rowAdded(row);
        return;
    }
}

void RowStore::mergeAll()
{
    for (StoredRow *row : changes())
        merge(*row);
}

void RowStore::revertAll()
{
    // Newest first, so each row gets back exactly what it had before its change.
    std::vector<StoredRow *> log = changes();
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        revert(**it);
}

} // namespace platform::db

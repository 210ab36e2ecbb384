// The cursor side of TClientDataSet: its ordered, filtered view of the shared rows, the master
// range, navigation, bookmarks, searches, indexes, filters, master links and clones.
#include "platform/db/TClientDataSet.h"

#include "platform/db/DataSetError.h"

#include <algorithm>

namespace platform::db {

namespace {

// Stands for "not in the view". No valid index can equal it, since it is the largest size_t.
constexpr size_t npos = size_t(-1);

// Splits a name list at semicolons, trims each part and drops blank ones, so " A ; ;B;" gives "A"
// and "B". Text with only blanks and semicolons gives an empty list, which callers have to expect.
QStringList splitNames(const QString &names)
{
    QStringList out;
    for (const QString &part : names.split(QLatin1Char(';')))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}

} // namespace

// ---- order and filter

std::vector<int> TClientDataSet::fieldIndexes(const QString &names) const
{
    // FieldByName raises for an unknown name, so a result holds one index per listed name, in the
    // order given. Duplicates are kept.
    std::vector<int> out;
    for (const QString &name : splitNames(names))
        out.push_back(FieldByName(name).Index());
    return out;
}

// The options belong to the whole index: a descending or case-insensitive index has those flags on
// each of its fields, never on some alone.
RowOrder TClientDataSet::orderOf(const TIndexDef &def) const
{
    std::vector<OrderField> fields;
    for (int index : fieldIndexes(def.Fields))
        fields.push_back({index, def.Options.testFlag(ixDescending), def.Options.testFlag(ixCaseInsensitive)});
    if (fields.empty())
        fail(QStringLiteral("Index '%1' has no fields").arg(def.Name));
    return RowOrder(std::move(fields));
}

// masterKey pairs the i-th master field with the i-th index field, so the order needs at least as
// many fields as the link. The check looks at master_ alone, not at whether it is open, so a short
// index is refused before the master opens.
void TClientDataSet::checkLinkOrder(const RowOrder &order) const
{
    const qsizetype links = splitNames(masterFields_).size();
    if (master_ && links > 0 && qsizetype(order.fields().size()) < links)
        fail(QStringLiteral("The link to the master needs an index on %1 field(s) of the detail").arg(links));
}

// Rows whose blobs are read on demand cannot be kept in the order of a blob.
void TClientDataSet::refuseBlobOrder(const RowOrder &order, const RowStore &store) const
{
    // Sorting and binary searches read r->values directly and never go through readValue, so they
    // would compare NotFetched markers instead of contents. A store without on-demand blobs has no
    // such markers and may be ordered freely.
    if (!store.blobsOnDemand())
        return;
    for (const OrderField &f : order.fields())
        if (fields_[size_t(f.index)]->DataType() == FieldType::Blob)
            fail(QStringLiteral("Rows cannot be ordered by blob field '%1': its values are read on demand")
                     .arg(fields_[size_t(f.index)]->FieldName()));
}

// Builds the order from the index properties without touching order_, so a caller can assign the
// result once nothing can fail any more. A named index wins over the field list; with neither set,
// the default RowOrder remains.
RowOrder TClientDataSet::resolveOrder() const
{
    RowOrder order;
    if (!indexName_.isEmpty()) {
        auto it = std::find_if(indexDefs_.begin(), indexDefs_.end(), [&](const TIndexDef &d) {
            return d.Name.compare(indexName_, Qt::CaseInsensitive) == 0;
        });
        if (it == indexDefs_.end())
            fail(QStringLiteral("Index '%1' not found").arg(indexName_));
        order = orderOf(*it);
    } else if (!indexFieldNames_.isEmpty()) {
        std::vector<OrderField> fields;
        for (int index : fieldIndexes(indexFieldNames_))
            fields.push_back({index, false, false});
        order = RowOrder(std::move(fields));
    }
    checkLinkOrder(order);
    return order;
}

FilterExpression TClientDataSet::parseFilter(const QString &text) const
{
    // Names in the expression are looked up among this dataset's own fields, so the parsed filter
    // belongs to this cursor and is not interchangeable with a clone's.
    return FilterExpression::parse(text, [this](const QString &name) { return FindField(name); });
}

// ---- the view

size_t TClientDataSet::lowerBound(const std::vector<Value> &values, qint64 order) const
{
    // Searches the whole view, not only the master range, and relies on view_ being sorted by
    // order_. The row's own order number goes in with the values, so rows with equal keys still
    // have one definite place.
    auto it = std::partition_point(view_.begin(), view_.end(),
                                   [&](const StoredRow *r) { return order_.less(r->values, r->order, values, order); });
    return size_t(it - view_.begin());
}

// Tries the binary search first and accepts it only if the very same row is found there. Otherwise
// it scans the view by address, and returns npos when the row is not in it, for instance because
// the filter hides it.
size_t TClientDataSet::indexOfRow(const StoredRow &row, const std::vector<Value> &values) const
{
    size_t i = lowerBound(values, row.order);
    if (i < view_.size() && view_[i] == &row)
        return i;
    auto it = std::find(view_.begin(), view_.end(), &row);
    return it == view_.end() ? npos : size_t(it - view_.begin());
}

bool TClientDataSet::inRange(const std::vector<Value> &values) const
{
    // Only the leading rangeKey_.size() index fields count. With a one-field link on an index of
    // three fields, the other two order the rows inside the range but do not decide membership.
    return !ranged_ || order_.compareKey(rangeKey_, rangeKey_.size(), values) == 0;
}

// Sets lo_ and hi_ from the master's current key but leaves pos_ alone, so each caller must place
// pos_ afterwards. Without an active link the range is the whole view.
void TClientDataSet::computeRange()
{
    ranged_ = linkActive();
    rangeKey_ = ranged_ ? masterKey() : std::vector<Value>{};
    if (!ranged_) {
        lo_ = 0;
        hi_ = view_.size();
        return;
    }
    // The first search skips rows below the key, the second, starting at lo_, skips those equal to
    // it. Leading keys 1, 2, 2, 3 with master key 2 give lo_ = 1 and hi_ = 3; master key 5 gives
    // lo_ = hi_ = 4, an empty range.
    const size_t n = rangeKey_.size();
    lo_ = size_t(std::partition_point(view_.begin(), view_.end(),
                                      [&](const StoredRow *r) { return order_.compareKey(rangeKey_, n, r->values) > 0; })
                 - view_.begin());
    hi_ = size_t(std::partition_point(view_.begin() + qsizetype(lo_), view_.end(),
                                      [&](const StoredRow *r) { return order_.compareKey(rangeKey_, n, r->values) >= 0; })
                 - view_.begin());
}

void TClientDataSet::rebuildView()
{
    // Taken before the view is replaced, because currentRow reads view_ and pos_. The pointer is
    // followed again in positionOn, so the row must still exist in the store; rowsReset clears the
    // view first when rows were replaced.
    const StoredRow *current = currentRow();
    std::vector<StoredRow *> rows;
    store_->forEachLive([&](StoredRow &r) {
        if (passes(r.values))
            rows.push_back(&r);
    });
    // The natural order needs no sort: the rows are used in the sequence in which forEachLive
    // delivers them.
    if (!order_.natural())
        std::sort(rows.begin(), rows.end(), [&](const StoredRow *a, const StoredRow *b) {
            return order_.less(a->values, a->order, b->values, b->order);
        });
    view_.swap(rows);
    computeRange();
    // The first row of the range is the fallback; positionOn then returns to the former current
    // row if it is still shown. Bof and Eof change here only when the range is empty, so callers
    // settle them for the other cases.
    pos_ = lo_;
    positionOn(current);
    if (lo_ == hi_)
        bof_ = eof_ = true;
}

// Makes the row current without any event. When the row is null, filtered out or outside the
// master range, it returns false and pos_ stays as it was.
bool TClientDataSet::positionOn(const StoredRow *row)
{
    if (!row)
        return false;
    const size_t i = indexOfRow(*row, row->values);
    if (i == npos || i < lo_ || i >= hi_)
        return false;
    pos_ = i;
    return true;
}

// For view changes that are not a scroll: with rows present, the cursor counts as standing on a
// row, neither at Bof nor at Eof. An empty range is both at once.
void TClientDataSet::settleFlags()
{
    if (lo_ == hi_) {
        pos_ = lo_;
        bof_ = eof_ = true;
    } else {
        bof_ = eof_ = false;
    }
}

void TClientDataSet::eraseAt(size_t i)
{
    // A row before the range moves the range and the position down by one, so all three still mean
    // the same rows. A row behind the range changes none of them.
    if (i < lo_) {
        --lo_;
        --hi_;
        --pos_;
    } else if (i < hi_) {
        --hi_;
        // Removing the current row leaves pos_ unchanged, which then names the following row. With
        // lo_ = 2, hi_ = 5, pos_ = 3, removing 3 keeps pos_ at 3 with hi_ = 4; removing 4 while on
        // it makes hi_ = 4 and pos_ = 3.
        if (pos_ > i)
            --pos_;
        if (lo_ == hi_)
            pos_ = lo_;
        else if (pos_ >= hi_)
            pos_ = hi_ - 1; // the last row went: its predecessor becomes current
    }
    view_.erase(view_.begin() + qsizetype(i));
    if (lo_ == hi_)
        bof_ = eof_ = true;
}

void TClientDataSet::insertRow(StoredRow &row)
{
    const size_t i = lowerBound(row.values, row.order);
    // Noted before hi_ grows: in an empty range there is no current row to hold on to, so the new
    // row becomes the current one.
    const bool wasEmpty = lo_ == hi_;
    const bool inside = inRange(row.values);
    view_.insert(view_.begin() + qsizetype(i), &row);
    // Inside the range, a row inserted at or before pos_ pushes the current row up by one, and
    // pos_ follows it: pos_ = 4 and an insert at 2 give pos_ = 5.
    if (inside) {
        ++hi_;
        if (wasEmpty)
            pos_ = i;
        else if (i <= pos_)
            ++pos_;
    } else if (i <= lo_) {
        ++lo_;
        ++hi_;
        ++pos_;
    }
}

// Brings a row new to the store into this view. A row the filter rejects changes nothing here.
// When this cursor makes the change itself, storeBusy_ holds back the notification but not the
// update of the view.
void TClientDataSet::rowAdded(StoredRow &row)
{
    if (passes(row.values)) {
        insertRow(row);
        if (!storeBusy_)
            notify(DataEvent::DataSetChanged);
    }
}

// Moves a changed row to its new place by removing and inserting it again, since its key may
// differ now. The values from before decide whether it was in the view, the present ones whether
// it is now; it may enter or leave the filter this way.
void TClientDataSet::rowChanged(StoredRow &row, const std::vector<Value> &before)
{
    const StoredRow *current = currentRow();
    bool touched = false;
    if (passes(before)) {
        // The row already holds its new values while the view still has it at the old place, so
        // the binary search with the old ones may miss it. The scan in indexOfRow covers that
        // case.
        const size_t i = indexOfRow(row, before);
        if (i != npos) {
            eraseAt(i);
            touched = true;
        }
    }
    if (passes(row.values)) {
        insertRow(row);
        touched = true;
    }
    // Removing the row made a neighbour current, so the cursor has to be put back on it. If it
    // left the filter or the master range, positionOn refuses and the neighbour stays current.
    if (current == &row)
        positionOn(&row);
    if (touched && !storeBusy_)
        notify(DataEvent::DataSetChanged);
}

void TClientDataSet::rowRemoved(StoredRow &row)
{
    // A row that does not pass the filter is not in the view, which spares the search. This holds
    // only while filter_ is the one the view was built with.
    if (!passes(row.values))
        return;
    const size_t i = indexOfRow(row, row.values);
    if (i == npos)
        return;
    eraseAt(i);
    if (!storeBusy_)
        notify(DataEvent::DataSetChanged);
}

void TClientDataSet::rowsReset(bool replaced)
{
    // With replaced rows the old pointers must not be followed, so the view is emptied and
    // rebuildView finds no current row to return to. Otherwise the cursor stays on its row if that
    // is still shown.
    if (replaced) {
        view_.clear();
        lo_ = hi_ = pos_ = 0;
    }
    rebuildView();
    if (!storeBusy_) {
        settleFlags();
        notify(DataEvent::DataSetChanged);
    }
}

// ---- navigation

void TClientDataSet::moveTo(size_t index, bool bof, bool eof)
{
    // Position and flags are set before anyone is told, so observers, and after them the
    // AfterScroll handler, see the new place. The index is not checked: callers pass one inside
    // the range, or lo_ when it is empty.
    pos_ = index;
    bof_ = bof;
    eof_ = eof;
    notify(DataEvent::Scrolled);
    fire(AfterScroll);
}

void TClientDataSet::First()
{
    checkThread();
    checkActive();
    CheckBrowseMode();
    // Eof is set only for an empty range. With a single row it stays false until a Next, so a loop
    // that runs until Eof visits that row too.
    moveTo(lo_, true, lo_ == hi_);
}

void TClientDataSet::Last()
{
    checkThread();
    checkActive();
    CheckBrowseMode();
    moveTo(lo_ < hi_ ? hi_ - 1 : lo_, lo_ == hi_, true);
}

int TClientDataSet::MoveBy(int distance)
{
    checkThread();
    checkActive();
    CheckBrowseMode();
    // At Eof or Bof a further step that way does nothing and raises no AfterScroll. Standing on
    // the last row is not enough for Eof: it takes a step past it.
    if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_))
        return 0;
    if (lo_ == hi_) {
        moveTo(lo_, true, true);
        return 0;
    }
    // Computed in 64 signed bits, so that a large distance cannot overflow and a backward move can
    // go below zero before it is compared with lo_.
    const qint64 from = qint64(pos_);
    const qint64 target = from + distance;
    // A move past the end stops on the last row and sets Eof. With ten rows, MoveBy(5) from the
    // eighth lands on the tenth and returns 2; a Next from the tenth returns 0 but still sets Eof
    // and scrolls.
    if (target >= qint64(hi_)) {
        moveTo(hi_ - 1, false, true);
    } else if (target < qint64(lo_)) {
        moveTo(lo_, true, false);
    } else {
        moveTo(size_t(target));
    }
    return int(qint64(pos_) - from);
}

int TClientDataSet::RecNo() const
{
    checkThread();
    checkActive();
    if (state_ == TDataSetState::dsInsert || lo_ == hi_)
        return -1;
    // Counted from the start of the master range, not of the view: lo_ = 3 and pos_ = 5 give 3.
    return int(pos_ - lo_) + 1;
}

void TClientDataSet::SetRecNo(int recNo)
{
    checkThread();
    checkActive();
    CheckBrowseMode();
    if (lo_ == hi_)
        return;
    // With five rows, 9 becomes 5 and 0 becomes 1. If that is the row already current, nothing is
    // raised and Bof and Eof keep their values.
    const size_t n = size_t(std::clamp<qint64>(recNo, 1, qint64(hi_ - lo_)));
    if (lo_ + n - 1 != pos_)
        moveTo(lo_ + n - 1);
}

int TClientDataSet::RecordCount() const
{
    checkThread();
    checkActive();
    return int(hi_ - lo_);
}

bool TClientDataSet::IsEmpty() const
{
    checkThread();
    // A closed dataset counts as empty instead of raising an error, and one whose only row is
    // still being inserted does not count as empty.
    return !Active() || (lo_ == hi_ && state_ != TDataSetState::dsInsert);
}

int TClientDataSet::insertIndex() const
{
    // The place of the pending row among the shown ones. It is not in view_ yet, so pos_ still
    // names the row it will be shown before; in an empty range both cases give 0.
    return insertShownAtEnd_ || lo_ == hi_ ? int(hi_ - lo_) : int(pos_ - lo_);
}

int TClientDataSet::DisplayRowCount() const
{
    checkThread();
    if (!Active())
        return 0;
    return int(hi_ - lo_) + (state_ == TDataSetState::dsInsert ? 1 : 0);
}

int TClientDataSet::ActiveRowIndex() const
{
    checkThread();
    if (!Active())
        return -1;
    if (state_ == TDataSetState::dsInsert)
        return insertIndex();
    return lo_ < hi_ ? int(pos_ - lo_) : -1;
}

const Value &TClientDataSet::DisplayValue(int row, int field) const
{
    checkThread();
    checkActive();
    if (row < 0 || row >= DisplayRowCount() || field < 0 || field >= FieldCount())
        fail(QStringLiteral("StoredRow %1, field %2 out of range").arg(row).arg(field));
    if (row == ActiveRowIndex() && (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)) {
        // The buffer may hold a NotFetched marker for a blob nobody has read yet. It is then read
        // through the stored row, which exists only in Edit. The row is looked up by id because
        // the store is shared with clones, which may have removed it meanwhile.
        if (!isNotFetched(buffer_[size_t(field)]))
            return buffer_[size_t(field)];
        StoredRow *edited = state_ == TDataSetState::dsEdit ? store_->find(editRow_) : nullptr;
        if (!edited)
            fail(QStringLiteral("The row being edited is gone"));
        return readValue(*edited, false, field);
    }
    // Rows below the pending one are shown one place lower than they are stored. With three rows
    // and an insert shown at 1, shown row 2 is stored row 1 and shown row 3 is stored row 2; shown
    // row 1 was answered from the buffer above.
    if (state_ == TDataSetState::dsInsert && row > insertIndex())
        --row;
    return readValue(*view_[lo_ + size_t(row)], false, field);
}

// ---- bookmarks

TBookmark TClientDataSet::GetBookmark() const
{
    checkThread();
    checkActive();
    const StoredRow *row = currentRow();
    return TBookmark{row ? row->id : 0};
}

bool TClientDataSet::BookmarkValid(const TBookmark &bookmark) const
{
    checkThread();
    if (!Active() || bookmark.IsEmpty())
        return false;
    const StoredRow *row = store_->find(bookmark.row);
    // Being in the store is not enough, since find can return a row that is no longer live. The
    // row must also pass this cursor's filter and master range, so the same bookmark may be valid
    // in one clone and not in another.
    return row && row->live() && passes(row->values) && inRange(row->values);
}

void TClientDataSet::GotoBookmark(const TBookmark &bookmark)
{
    checkThread();
    checkActive();
    CheckBrowseMode();
    // Checked after CheckBrowseMode, because posting a pending edit can push the bookmarked row
    // out of the filter or the range.
    if (!BookmarkValid(bookmark))
        fail(QStringLiteral("Record not found"));
    const StoredRow *row = store_->find(bookmark.row);
    const size_t i = indexOfRow(*row, row->values);
    if (i == npos)
        fail(QStringLiteral("Record not found"));
    moveTo(i);
}

// ---- searches

bool TClientDataSet::Locate(const QString &fields, const std::vector<Value> &values, TLocateOptions options)
{
    checkThread();
    checkActive();
    CheckBrowseMode();
    const std::vector<int> idx = fieldIndexes(fields);
    if (idx.empty() || idx.size() != values.size())
        fail(QStringLiteral("Locate needs one value for each of the fields '%1'").arg(fields));
    std::vector<Value> key;
    for (size_t i = 0; i < idx.size(); ++i) {
        const TField &f = *fields_[size_t(idx[i])];
        const auto *text = std::get_if<QString>(&values[i]);
        // Text for a text field is taken as it is, so it is compared in full; other values are
        // converted to the field's type, so that compareValues sees two values of the same kind.
        key.push_back(f.DataType() == FieldType::String && text ? Value(*text) : f.Coerce(values[i]));
    }
    const bool ci = options.testFlag(loCaseInsensitive);
    const bool partial = options.testFlag(loPartialKey);
    const auto matches = [&](StoredRow &row) {
        for (size_t i = 0; i < idx.size(); ++i) {
            const Value &v = readValue(row, false, idx[i]);
            const Value &k = key[i];
            // A null matches only a null, and this also holds for partial searches.
            if (isNull(k) || isNull(v)) {
                if (isNull(k) != isNull(v))
                    return false;
                continue;
            }
            const auto *ks = std::get_if<QString>(&k);
            const auto *vs = std::get_if<QString>(&v);
            if (ks && vs) {
                const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
                // The partial option affects text only: "Mar" finds "Maria", while a number must
                // still be equal.
                if (partial ? !vs->startsWith(*ks, cs) : vs->compare(*ks, cs) != 0)
                    return false;
            } else if (compareValues(v, k, false) != 0) {
                return false;
            }
        }
        return true;
    };

    // On an index that starts with the fields, only the block of equal keys is looked at.
    bool indexed = !partial && order_.fields().size() >= idx.size();
    // The fields must lead the index in the same sequence: an index on A, B, C serves a search on
    // "A;B" but not on "B;A". A search ignoring case cannot use a case-sensitive text field,
    // because its matches may lie apart in that order.
    for (size_t i = 0; indexed && i < idx.size(); ++i) {
        const OrderField &of = order_.fields()[i];
        indexed = of.index == idx[i]
                  && (!ci || of.caseInsensitive || fields_[size_t(idx[i])]->DataType() != FieldType::String);
    }
    size_t found = npos;
    if (indexed) {
        const size_t n = idx.size();
        auto it = std::partition_point(view_.begin() + qsizetype(lo_), view_.begin() + qsizetype(hi_),
                                       [&](const StoredRow *r) { return order_.compareKey(key, n, r->values) > 0; });
        // Each row of the block is still tested with matches: a case-insensitive index puts "ANA"
        // and "Ana" in one block, though a case-sensitive search wants only one of them.
        for (size_t i = size_t(it - view_.begin()); i < hi_ && order_.compareKey(key, n, view_[i]->values) == 0; ++i)
            if (matches(*view_[i])) {
                found = i;
                break;
            }
    } else {
        for (size_t i = lo_; i < hi_; ++i)
            if (matches(*view_[i])) {
                found = i;
                break;
            }
    }
    if (found == npos)
        return false;
    moveTo(found);
    return true;
}

std::vector<Value> TClientDataSet::keyValues(const std::vector<Value> &values) const
{
    if (order_.natural())
        fail(QStringLiteral("No index currently active"));
    // Fewer values than index fields are allowed and form a leading key: one value on an index of
    // three fields searches by the first alone. More values than fields are refused.
    if (values.empty() || values.size() > order_.fields().size())
        fail(QStringLiteral("The key has %1 value(s) for an index of %2 field(s)")
                 .arg(values.size())
                 .arg(order_.fields().size()));
    std::vector<Value> key;
    for (size_t i = 0; i < values.size(); ++i) {
        const TField &f = *fields_[size_t(order_.fields()[i].index)];
        const auto *text = std::get_if<QString>(&values[i]);
        key.push_back(f.DataType() == FieldType::String && text ? Value(*text) : f.Coerce(values[i]));
    }
    return key;
}

bool TClientDataSet::searchKey(const std::vector<Value> &key, size_t count, bool nearest)
{
    if (order_.natural())
        fail(QStringLiteral("No index currently active"));
    // Finds the first row in the range that does not come before the key. With keys 10, 20, 30 an
    // exact search for 20 finds the second row and one for 25 fails without moving; the nearest
    // search for 25 goes to 30, and for 40 to the last row with Eof set.
    auto it = std::partition_point(view_.begin() + qsizetype(lo_), view_.begin() + qsizetype(hi_),
                                   [&](const StoredRow *r) { return order_.compareKey(key, count, r->values) > 0; });
    const size_t i = size_t(it - view_.begin());
    if (!nearest) {
        if (i >= hi_ || order_.compareKey(key, count, view_[i]->values) != 0)
            return false;
        moveTo(i);
        return true;
    }
    if (lo_ == hi_)
        moveTo(lo_, true, true);
    else if (i >= hi_)
        moveTo(hi_ - 1, false, true); // every key is smaller: the last row
    else
        moveTo(i);
    return true;
}

void TClientDataSet::SetKey()
{
    checkThread();
    checkActive();
    CheckBrowseMode();
    if (order_.natural())
        fail(QStringLiteral("No index currently active"));
    // Starts each key afresh, so values of an earlier search do not linger. The buffer has one
    // place per dataset field, not per index field, as keyFromBuffer picks from it by field index.
    keyBuffer_.assign(fields_.size(), Value{});
    state_ = TDataSetState::dsSetKey;
    notify(DataEvent::StateChanged);
}

// The values typed into the key buffer, in the order of the current index.
std::vector<Value> TClientDataSet::keyFromBuffer()
{
    checkThread();
    checkActive();
    CheckBrowseMode();
    if (order_.natural())
        fail(QStringLiteral("No index currently active"));
    // Lets the lookup below work even when SetKey was not called since the fields changed. Index
    // fields without a value take part in the key as a default Value, they are not skipped.
    keyBuffer_.resize(fields_.size());
    std::vector<Value> key;
    for (const OrderField &f : order_.fields())
        key.push_back(keyBuffer_[size_t(f.index)]);
    return key;
}

bool TClientDataSet::GotoKey()
{
    const std::vector<Value> key = keyFromBuffer();
    return searchKey(key, key.size(), false);
}

void TClientDataSet::GotoNearest()
{
    const std::vector<Value> key = keyFromBuffer();
    searchKey(key, key.size(), true);
}

bool TClientDataSet::FindKey(const std::vector<Value> &values)
{
    checkThread();
    checkActive();
    CheckBrowseMode();
    const std::vector<Value> key = keyValues(values);
    return searchKey(key, key.size(), false);
}

void TClientDataSet::FindNearest(const std::vector<Value> &values)
{
    checkThread();
    checkActive();
    CheckBrowseMode();
    const std::vector<Value> key = keyValues(values);
    searchKey(key, key.size(), true);
}

// ---- indexes and filters

void TClientDataSet::SetIndexFieldNames(const QString &fields) { changeIndex(fields, QString()); }

void TClientDataSet::SetIndexName(const QString &name) { changeIndex(QString(), name); }

// One of the two is set, the other cleared; an order that cannot be built leaves the old one.
void TClientDataSet::changeIndex(const QString &fields, const QString &name)
{
    // While closed, the names are only stored and nothing is checked, as the fields may not exist
    // yet.
    checkThread();
    if (!Active()) {
        indexFieldNames_ = fields;
        indexName_ = name;
        return;
    }
    CheckBrowseMode();
    const QString oldFields = indexFieldNames_, oldName = indexName_;
    indexFieldNames_ = fields;
    indexName_ = name;
    try {
        // Everything that can refuse the new order runs before order_ is assigned. On failure the
        // two names go back as well, so names, order and view keep agreeing.
        RowOrder order = resolveOrder();
        refuseBlobOrder(order, *store_);
        order_ = std::move(order);
    } catch (...) {
        indexFieldNames_ = oldFields;
        indexName_ = oldName;
        throw;
    }
    // The row that was current stays current at its new place, so observers are told of changed
    // data and AfterScroll is not raised.
    rebuildView();
    settleFlags();
    notify(DataEvent::DataSetChanged);
}

void TClientDataSet::AddIndex(const QString &name, const QString &fields, TIndexOptions options)
{
    checkThread();
    if (name.trimmed().isEmpty())
        fail(QStringLiteral("An index needs a name"));
    for (const TIndexDef &d : indexDefs_)
        if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
            fail(QStringLiteral("Index '%1' already exists").arg(name));
    TIndexDef def{name, fields, options};
    if (Active()) {
        // Built even for a plain index, so that unknown fields or blobs read on demand are refused
        // now. On a closed dataset the definition is stored without this check.
        RowOrder order = orderOf(def);
        refuseBlobOrder(order, *store_);
        if (options.testFlag(ixUnique)) {
            // Rows already held must not repeat the key.
            std::vector<const StoredRow *> rows;
            store_->forEachLive([&](const StoredRow &r) { rows.push_back(&r); });
            std::sort(rows.begin(), rows.end(), [&](const StoredRow *a, const StoredRow *b) {
                return order.less(a->values, a->order, b->values, b->order);
            });
            // After sorting, equal keys lie next to each other, so comparing neighbours is enough:
            // 3, 1, 3 becomes 1, 3, 3 and the last pair fails. All live rows count, also those the
            // filter hides.
            for (size_t i = 1; i < rows.size(); ++i)
                if (order.compareRows(rows[i - 1]->values, rows[i]->values, order.fields().size()) == 0)
                    fail(QStringLiteral("Key violation."));
            store_->addUniqueIndex(std::move(order));
        }
    }
    // Added last, so an index that was refused leaves no definition behind. Adding it does not
    // select it.
    indexDefs_.push_back(def);
}

void TClientDataSet::SetFilter(const QString &text)
{
    checkThread();
    if (!Active() || !filtered_) {
        filterText_ = text;
        return;
    }
    // Parsed before CheckBrowseMode, so a faulty expression raises while the old filter and any
    // pending edit are still untouched.
    FilterExpression parsed = parseFilter(text);
    CheckBrowseMode();
    filterText_ = text;
    filter_ = std::move(parsed);
    rebuildView();
    notify(DataEvent::DataSetChanged);
    First();
}

void TClientDataSet::SetFiltered(bool filtered)
{
    checkThread();
    if (filtered == filtered_)
        return;
    if (!Active()) {
        filtered_ = filtered;
        return;
    }
    // The stored text may never have been parsed, since SetFilter only keeps it while filtering is
    // off; an error in it shows here, before anything has changed.
    FilterExpression parsed = filtered ? parseFilter(filterText_) : FilterExpression();
    CheckBrowseMode();
    filtered_ = filtered;
    filter_ = std::move(parsed);
    rebuildView();
    notify(DataEvent::DataSetChanged);
    First();
}

// ---- master link

bool TClientDataSet::linkActive() const
{
    // All three are needed. With a closed master or no master fields, computeRange shows the
    // detail's whole view rather than nothing.
    return master_ && master_->Active() && !splitNames(masterFields_).isEmpty();
}

std::vector<Value> TClientDataSet::masterKey() const
{
    const QStringList names = splitNames(masterFields_);
    // Guarantees that the loop finds an index field for every master field. Master fields "A;B"
    // with a detail index "X;Y;Z" pair A with X and B with Y.
    checkLinkOrder(order_);
    std::vector<Value> key;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const TField &detailField = *fields_[size_t(order_.fields()[size_t(i)].index)];
        // Converted to the detail field's type, since the key is compared with detail rows and the
        // master's field may have another type.
        key.push_back(detailField.Coerce(master_->FieldByName(names[i]).AsVariant()));
    }
    return key;
}

void TClientDataSet::masterChanged(bool force)
{
    if (!Active())
        return;
    const bool nowRanged = linkActive();
    // A master change that leaves the link values alone ends here, so the detail keeps its current
    // row and its pending edit. With force the range is computed regardless.
    if (!force && nowRanged == ranged_ && (!nowRanged || masterKey() == rangeKey_))
        return;
    CheckBrowseMode();
    computeRange();
    // Called once ranged_ and rangeKey_ describe the new master row. The position is taken from
    // lo_ only afterwards, so rows the provider adds during the call are already counted.
    if (provider_ && ranged_)
        provider_->MasterChanged(*this);
    pos_ = lo_;
    bof_ = true;
    eof_ = lo_ == hi_;
    notify(DataEvent::DataSetChanged);
    fire(AfterScroll);
}

void TClientDataSet::SetMasterFields(const QString &fields)
{
    checkThread();
    const QString old = masterFields_;
    masterFields_ = fields;
    if (Active()) {
        try {
            checkLinkOrder(order_);
        } catch (...) {
            masterFields_ = old;
            throw;
        }
        // Forced, because other master fields may happen to hold the same values as the old key.
        masterChanged(true);
    }
}

// ---- clones

void TClientDataSet::CloneCursor(TClientDataSet &source, bool reset, bool keepSettings)
{
    checkThread();
    if (&source == this)
        fail(QStringLiteral("A dataset cannot be cloned into itself"));
    // The source is checked before Close, so a closed source, or one of another thread, leaves
    // this dataset open as it was.
    source.checkThread();
    source.checkActive();
    Close();
    // Stored rows hold their values by field position, so the dataset's own fields must agree with
    // the source's in number, sequence, name and type. On a mismatch the dataset stays closed.
    if (ownFields_) {
        bool same = fields_.size() == source.fields_.size();
        for (size_t i = 0; same && i < fields_.size(); ++i)
            same = fields_[i]->FieldName().compare(source.fields_[i]->FieldName(), Qt::CaseInsensitive) == 0
                   && fields_[i]->DataType() == source.fields_[i]->DataType();
        if (!same)
            fail(QStringLiteral("The fields do not match those of %1").arg(source.name_));
    } else {
        dropFields();
        for (const auto &f : source.fields_)
            addFieldDef(f->Def());
    }
    // keepSettings outweighs reset. A reset still takes over the index definitions, so the clone
    // can choose a named index, but it starts with no index, filter or master link.
    if (!keepSettings) {
        indexDefs_ = source.indexDefs_;
        indexFieldNames_ = reset ? QString() : source.indexFieldNames_;
        indexName_ = reset ? QString() : source.indexName_;
        filterText_ = reset ? QString() : source.filterText_;
        filtered_ = !reset && source.filtered_;
        masterFields_ = reset ? QString() : source.masterFields_;
        SetMasterSource(reset ? nullptr : source.master_);
    }
    // Passes the shared pointer, so both cursors work on the same rows and change log, and the
    // rows outlive whichever of the two closes first.
    openStore(source.store_, false);
}

} // namespace platform::db

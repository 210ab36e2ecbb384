// Lifecycle, fields, editing, the change log, observers and the provider side of
// TClientDataSet; the view, navigation and searches are in TClientDataSetCursor.cpp.
#include "platform/db/TClientDataSet.h"

#include "platform/db/DataSetError.h"

#include <QThread>
#include <algorithm>

namespace platform::db {

// Follows the shared rows for this cursor.
class TClientDataSet::StoreLink final : public RowStoreListener {
public:
    explicit StoreLink(TClientDataSet &dataSet) : dataSet_(dataSet) {}
    void rowAdded(StoredRow &row) override { dataSet_.rowAdded(row); }
    void rowChanged(StoredRow &row, const std::vector<Value> &before) override { dataSet_.rowChanged(row, before); }
    void rowRemoved(StoredRow &row) override { dataSet_.rowRemoved(row); }
    void rowsReset(bool replaced) override { dataSet_.rowsReset(replaced); }

private:
    TClientDataSet &dataSet_;
};

// Follows the master's current row for a detail.
class TClientDataSet::MasterLink final : public DataSetObserver {
public:
    explicit MasterLink(TClientDataSet &detail) : detail_(detail) {}
    void DataSetEvent(TClientDataSet &, DataEvent event, const TField *) override
    {
        switch (event) {
        case DataEvent::Destroyed:
            // Clearing the pointer first keeps the detail's destructor and SetMasterSource from
            // calling RemoveObserver on a master that is gone.
            detail_.master_ = nullptr;
            detail_.masterChanged(true);
            break;
        // Sent before a post so that observers can still set fields; the master's row has not
        // moved, so the detail has nothing to follow.
        case DataEvent::UpdateRecord: break;
        default: detail_.masterChanged(false); break;
        }
    }

private:
    TClientDataSet &detail_;
};

namespace {

// Marks the rows as being changed by this cursor, so its own store callbacks stay quiet.
class BusyGuard {
public:
    // Restores the earlier value instead of false, so with nested guards the flag stays set until
    // the outermost one ends.
    explicit BusyGuard(bool &flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~BusyGuard() { flag_ = old_; }

private:
    bool &flag_;
    bool old_;
};

// Fields are stored and looked up under this form, so " Name " and "NAME" mean the same field.
QString foldName(const QString &name) { return name.trimmed().toCaseFolded(); }

} // namespace

TClientDataSet::TClientDataSet(const QString &name) : name_(name), thread_(QThread::currentThread()) {}

TClientDataSet::~TClientDataSet()
{
    // Works on a copy because an observer may remove itself or another one during the call; the
    // search skips those that have gone since.
    for (DataSetObserver *o : std::vector<DataSetObserver *>(observers_))
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end())
            o->DataSetEvent(*this, DataEvent::Destroyed, nullptr);
    if (master_ && masterLink_)
        master_->RemoveObserver(masterLink_.get());
    closeStore();
}

void TClientDataSet::checkThread() const
{
    if (QThread::currentThread() != thread_) [[unlikely]]
        raiseDataSetError(QStringLiteral("%1: dataset used outside the thread that created it").arg(name_));
}

void TClientDataSet::fail(const QString &message) const
{
    raiseDataSetError(name_.isEmpty() ? message : name_ + QStringLiteral(": ") + message);
}

void TClientDataSet::checkActive() const
{
    if (state_ == TDataSetState::dsInactive)
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TClientDataSet::fire(const TDataSetNotifyEvent &event)
{
    if (event)
        event(*this);
}

void TClientDataSet::notify(DataEvent event, const TField *field)
{
    // These two pass even while controls are disabled: a post needs the values observers still
    // hold, and observers must let go of a dataset being destroyed. Other events are dropped, and
    // EnableControls makes up for them with one DataSetChanged.
    if (disableCount_ > 0 && event != DataEvent::UpdateRecord && event != DataEvent::Destroyed)
        return;
    for (DataSetObserver *o : std::vector<DataSetObserver *>(observers_))
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end())
            o->DataSetEvent(*this, event, field);
}

// ---- fields

void TClientDataSet::addFieldDef(const TFieldDef &def)
{
    // Both checks come before anything is stored, so a refused definition leaves the fields and
    // the name index as they were. The index in fieldIndex_ is the field's position in fields_,
    // and the two must grow together.
    const QString key = foldName(def.Name);
    if (key.isEmpty())
        fail(QStringLiteral("A field needs a name"));
    if (fieldIndex_.contains(key))
        fail(QStringLiteral("Duplicate field name '%1'").arg(def.Name));
    const int index = int(fields_.size());
    fields_.push_back(std::make_unique<TField>(*this, def, index));
    fieldIndex_.insert(key, index);
}

void TClientDataSet::dropFields()
{
    fields_.clear();
    fieldIndex_.clear();
}

TField &TClientDataSet::AddField(const TFieldDef &def)
{
    checkThread();
    if (Active())
        fail(QStringLiteral("Cannot add field '%1' to an open dataset").arg(def.Name));
    // The first field added by hand clears out fields that came from a provider. From then on
    // ownFields_ keeps Close and a failed open from dropping the fields.
    if (!ownFields_)
        dropFields();
    ownFields_ = true;
    addFieldDef(def);
    return *fields_.back();
}

TField &TClientDataSet::Fields(int index) const
{
    checkThread();
    if (index < 0 || index >= int(fields_.size()))
        fail(QStringLiteral("Field index %1 out of range").arg(index));
    return *fields_[size_t(index)];
}

TField *TClientDataSet::FindField(const QString &name) const
{
    checkThread();
    auto it = fieldIndex_.constFind(foldName(name));
    return it == fieldIndex_.constEnd() ? nullptr : fields_[size_t(*it)].get();
}

TField &TClientDataSet::FieldByName(const QString &name) const
{
    if (TField *f = FindField(name))
        return *f;
    fail(QStringLiteral("Field '%1' not found").arg(name));
}

// Value is a reference into the row, so a blob that fetchBlobs fills in is seen by the second test
// without another lookup. Reading can therefore go to the database and can throw.
const Value &TClientDataSet::readValue(StoredRow &row, bool original, int index) const
{
    const Value &value = (original ? row.original : row.values)[size_t(index)];
    if (!isNotFetched(value))
        return value;
    store_->fetchBlobs(row);
    if (isNotFetched(value))
        fail(QStringLiteral("The value of field '%1' was not read from the database").arg(fields_[size_t(index)]->FieldName()));
    return value;
}

// The source depends on the state: the edit buffer, the search key buffer or the stored row. The
// result is a reference into one of them, so it should be used before the buffer or the row
// changes.
const Value &TClientDataSet::activeValue(int index)
{
    checkThread();
    // Gives the function something to refer to when the view has no current row.
    static const Value null;
    switch (state_) {
    case TDataSetState::dsInactive: fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert: {
        const Value &value = buffer_[size_t(index)];
        if (!isNotFetched(value))
            return value;
        // Left as it was read: the edited row's value is the one to show.
        StoredRow *row = state_ == TDataSetState::dsEdit ? store_->find(editRow_) : nullptr;
        if (!row)
            fail(QStringLiteral("The row being edited is gone"));
        return readValue(*row, false, index);
    }
    case TDataSetState::dsSetKey: return keyBuffer_[size_t(index)];
    case TDataSetState::dsBrowse: break;
    }
    StoredRow *row = currentRow();
    return row ? readValue(*row, false, index) : null;
}

// Changes a buffer and not the stored row; the store sees the value at Post. Values for a key
// search do not set modified_, as they are not an edit to be posted.
void TClientDataSet::setFieldValue(TField &field, Value value)
{
    checkThread();
    switch (state_) {
    case TDataSetState::dsInactive: fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    case TDataSetState::dsBrowse: fail(QStringLiteral("Dataset not in edit or insert mode"));
    case TDataSetState::dsSetKey: keyBuffer_[size_t(field.Index())] = std::move(value); break;
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
        buffer_[size_t(field.Index())] = std::move(value);
        modified_ = true;
        break;
    }
    notify(DataEvent::FieldChanged, &field);
}

// Gives the value as last read or merged. An inserted row has none, so the result is null; a
// modified or deleted row answers from its original values; for an unmodified row the current
// values are still the ones read.
Value TClientDataSet::oldValue(int index) const
{
    checkThread();
    checkActive();
    if (state_ == TDataSetState::dsInsert)
        return Value{};
    StoredRow *row = state_ == TDataSetState::dsEdit ? store_->find(editRow_) : currentRow();
    if (!row)
        return Value{};
    switch (row->status) {
    case TUpdateStatus::usInserted: return Value{};
    case TUpdateStatus::usModified:
    case TUpdateStatus::usDeleted: return readValue(*row, true, index);
    case TUpdateStatus::usUnmodified: break;
    }
    return readValue(*row, false, index);
}

// ---- opening and closing

void TClientDataSet::Open()
{
    checkThread();
    if (Active())
        return;
    std::shared_ptr<RowStore> store;
    if (provider_) {
        // Fetch is expected to call LoadData on this dataset, which accepts rows on a closed
        // dataset only while this flag is set and leaves them in fetched_. The flag has to be
        // cleared on both ways out.
        fetching_ = true;
        try {
            provider_->Fetch(*this);
        } catch (...) {
            fetching_ = false;
            fetched_.reset();
            if (!ownFields_)
                dropFields();
            throw;
        }
        fetching_ = false;
        store = std::move(fetched_);
    }
    // Without rows from a provider, fields defined by hand are enough for an empty dataset held in
    // memory.
    if (!store) {
        if (fields_.empty())
            fail(QStringLiteral("Missing data provider or data packet"));
        store = std::make_shared<RowStore>(fields_.size());
    }
    openStore(std::move(store), true);
}

// Works in two stages. Order, filter and unique indexes are settled first, while the cursor is not
// yet attached, so an error there needs little undoing. Then the store is attached and the view
// built. With addIndexes false the store's unique indexes are left as they are.
void TClientDataSet::openStore(std::shared_ptr<RowStore> store, bool addIndexes)
{
    try {
        order_ = resolveOrder();
        refuseBlobOrder(order_, *store);
        filter_ = filtered_ ? parseFilter(filterText_) : FilterExpression();
        if (addIndexes)
            for (const TIndexDef &def : indexDefs_)
                if (def.Options.testFlag(ixUnique)) {
                    RowOrder order = orderOf(def);
                    refuseBlobOrder(order, *store);
                    store->addUniqueIndex(std::move(order));
                }
    } catch (...) {
        if (!ownFields_)
            dropFields();
        throw;
    }
    store_ = std::move(store);
    storeLink_ = std::make_unique<StoreLink>(*this);
    store_->attach(storeLink_.get());
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    try {
        rebuildView(); // the master link may fail (a master field missing)
    } catch (...) {
        // Detaches the link again, or the store, which other cursors may share, would go on
        // calling a cursor that failed to open.
        closeStore();
        state_ = TDataSetState::dsInactive;
        if (!ownFields_)
            dropFields();
        throw;
    }
    // The shown rows are the half-open range from lo_ to hi_. With lo_ and hi_ both 0 the dataset
    // opens at its beginning and its end at once, and AfterScroll is not fired.
    pos_ = lo_;
    bof_ = true;
    eof_ = lo_ == hi_;
    notify(DataEvent::ActiveChanged);
    if (lo_ < hi_)
        fire(AfterScroll);
}

// The link is detached before it is destroyed, because the shared store may outlive this cursor
// and would call a dead listener. The state is left to the caller.
void TClientDataSet::closeStore()
{
    if (store_ && storeLink_)
        store_->detach(storeLink_.get());
    storeLink_.reset();
    store_.reset();
    view_.clear();
    lo_ = hi_ = pos_ = 0;
    ranged_ = false;
    rangeKey_.clear();
}

void TClientDataSet::Close()
{
    checkThread();
    if (!Active())
        return;
    closeStore();
    state_ = TDataSetState::dsInactive;
    buffer_.clear();
    keyBuffer_.clear();
    modified_ = false;
    bof_ = eof_ = true;
    filter_ = FilterExpression();
    order_ = RowOrder();
    // Fields that came with the rows go with them, so the next open may bring a different set.
    if (!ownFields_)
        dropFields();
    notify(DataEvent::ActiveChanged);
}

// ---- editing

void TClientDataSet::Append()
{
    beginInsert(true);
}

void TClientDataSet::Insert()
{
    beginInsert(false);
}

void TClientDataSet::beginInsert(bool append)
{
    checkThread();
    checkActive();
    // Ends an earlier edit first: posting it can move the current row, which is read below to
    // place the new one.
    CheckBrowseMode();
    fire(BeforeInsert);
    // Without an index an inserted row goes before the current one; under an index its key
    // places it, after the rows with the same key.
    const StoredRow *current = currentRow();
    insertShownAtEnd_ = append || !current;
    // 0 means no row to insert before. In natural order, Insert on the row with id 5 stores 5 and
    // Append stores 0; under an index it is 0 either way. The id is kept because the row may be
    // gone by the time of Post.
    insertBefore_ = insertShownAtEnd_ || !order_.natural() ? 0 : current->id;
    buffer_.assign(fields_.size(), Value{});
    if (linkActive()) {
        // A new detail row takes the master's key in the leading fields of its order, so that it
        // belongs to the current master row. This comes before OnNewRecord, whose handler can then
        // see and change the values.
        const std::vector<Value> key = masterKey();
        for (size_t i = 0; i < key.size(); ++i)
            buffer_[size_t(order_.fields()[i].index)] = key[i];
    }
    state_ = TDataSetState::dsInsert;
    modified_ = false;
    bof_ = eof_ = false;
    notify(DataEvent::StateChanged);
    try {
        fire(OnNewRecord);
    } catch (...) {
        // A failing OnNewRecord takes the insert back. Nothing has reached the store yet, so
        // dropping the buffer is enough.
        state_ = TDataSetState::dsBrowse;
        buffer_.clear();
        modified_ = false;
        settleFlags();
        notify(DataEvent::DataSetChanged);
        throw;
    }
    // Values set by the link or by OnNewRecord do not count as an edit, so CheckBrowseMode cancels
    // a new row that nobody went on to fill.
    modified_ = false;
    notify(DataEvent::DataSetChanged);
    fire(AfterInsert);
    fire(AfterScroll);
}

void TClientDataSet::Edit()
{
    checkThread();
    checkActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        return;
    CheckBrowseMode();
    // An empty view has no row to edit, so this starts an insert instead.
    if (lo_ == hi_) {
        Insert();
        return;
    }
    fire(BeforeEdit);
    const StoredRow *row = currentRow();
    // The edit works on a copy and remembers the row by id, since another cursor on the same store
    // may delete the row before Post.
    buffer_ = row->values;
    editRow_ = row->id;
    state_ = TDataSetState::dsEdit;
    modified_ = false;
    notify(DataEvent::StateChanged);
}

void TClientDataSet::Post()
{
    checkThread();
    checkActive();
    // Comes before all checks so that values observers still hold reach the buffer and are
    // validated and stored with the rest.
    UpdateRecord();
    if (state_ == TDataSetState::dsSetKey) {
        state_ = TDataSetState::dsBrowse;
        notify(DataEvent::StateChanged);
        return;
    }
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        return;
    fire(BeforePost);
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        return; // the handler ended the edit itself
    // On an error the state and the buffer stay as they are, so the value can be supplied and Post
    // called again. The same holds when the store refuses the row below.
    for (const auto &f : fields_)
        if (f->Required() && isNull(buffer_[size_t(f->Index())]))
            raiseDataSetError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
    StoredRow *posted = nullptr;
    {
        // The store reports the change to its listeners, this cursor included. Post does its own
        // positioning and notification afterwards, so the cursor's own callbacks are kept quiet.
        BusyGuard busy(storeBusy_);
        if (state_ == TDataSetState::dsInsert) {
            const StoredRow *before = insertBefore_ ? store_->find(insertBefore_) : nullptr;
            // A deleted row may still be in the store for the change log; it is no place to insert
            // before.
            if (before && !before->live())
                before = nullptr;
            posted = &store_->insert(buffer_, before);
        } else {
            posted = store_->find(editRow_);
            if (!posted || !posted->live())
                fail(QStringLiteral("The row being edited was deleted through another cursor"));
            // Blobs left unread and unassigned keep the row's value (read meanwhile or not).
            for (size_t i = 0; i < buffer_.size(); ++i)
                if (isNotFetched(buffer_[i]))
                    buffer_[i] = posted->values[i];
            // An edit that ends with the same values leaves the store alone, so it adds no entry
            // to the change log.
            if (buffer_ != posted->values)
                store_->update(*posted, buffer_);
        }
    }
    // Leaves the edit state before the cursor moves and observers are told, so they read the
    // stored row and not the cleared buffer.
    state_ = TDataSetState::dsBrowse;
    buffer_.clear();
    modified_ = false;
    positionOn(posted);
    settleFlags();
    notify(DataEvent::DataSetChanged);
    fire(AfterPost);
}

// The store is not touched until Post, so cancelling means dropping the buffer. An unposted insert
// disappears with it and the cursor goes back to browsing.
void TClientDataSet::Cancel()
{
    checkThread();
    checkActive();
    if (state_ == TDataSetState::dsSetKey) {
        state_ = TDataSetState::dsBrowse;
        keyBuffer_.clear();
        notify(DataEvent::StateChanged);
        return;
    }
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        return;
    state_ = TDataSetState::dsBrowse;
    buffer_.clear();
    modified_ = false;
    settleFlags();
    notify(DataEvent::DataSetChanged);
    fire(AfterCancel);
}

void TClientDataSet::Delete()
{
    checkThread();
    checkActive();
    // An unposted insert has no stored row to remove, and a key search is no row at all, so both
    // are just cancelled.
    if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsSetKey) {
        Cancel();
        return;
    }
    if (lo_ == hi_)
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    fire(BeforeDelete);
    StoredRow *row = currentRow();
    // An edit in progress on the row is thrown away instead of being posted.
    state_ = TDataSetState::dsBrowse;
    buffer_.clear();
    modified_ = false;
    {
        BusyGuard busy(storeBusy_);
        store_->remove(*row);
    }
    settleFlags();
    notify(DataEvent::DataSetChanged);
    fire(AfterDelete);
    fire(AfterScroll);
}

void TClientDataSet::CheckBrowseMode()
{
    checkThread();
    checkActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
        UpdateRecord();
        // Tested after UpdateRecord, as observers may have set fields just now. An untouched edit
        // or insert is cancelled, so moving off it stores no row.
        if (modified_)
            Post();
        else
            Cancel();
    } else if (state_ == TDataSetState::dsSetKey) {
        state_ = TDataSetState::dsBrowse;
        notify(DataEvent::StateChanged);
    }
}

void TClientDataSet::UpdateRecord()
{
    checkThread();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        notify(DataEvent::UpdateRecord);
}

void TClientDataSet::Refresh()
{
    checkThread();
    checkActive();
    CheckBrowseMode();
    // Reloading replaces the rows, and the pending changes would have nothing left to stand on.
    if (store_->changeCount() > 0)
        fail(QStringLiteral("Must apply updates before refreshing data"));
    if (provider_) {
        const int recNo = RecNo();
        fetching_ = true;
        try {
            provider_->Fetch(*this);
        } catch (...) {
            fetching_ = false;
            throw;
        }
        fetching_ = false;
        // Returns to the same record number, held within the new range. With lo_ 10, hi_ 15 and
        // record 7, min(7, 5) gives 5 and the position 14, the last row; a record number below 1
        // counts as 1 and gives 10.
        pos_ = lo_ < hi_ ? lo_ + std::min(size_t(std::max(recNo, 1)), hi_ - lo_) - 1 : lo_;
        settleFlags();
    }
    notify(DataEvent::DataSetChanged);
}

// ---- change log

int TClientDataSet::ChangeCount() const
{
    checkThread();
    return store_ ? store_->changeCount() : 0;
}

void TClientDataSet::CancelUpdates()
{
    checkThread();
    checkActive();
    // The edit in progress is not yet in the store, so revertAll alone would leave it open over a
    // row that has changed.
    Cancel();
    {
        BusyGuard busy(storeBusy_);
        store_->revertAll();
    }
    settleFlags();
    notify(DataEvent::DataSetChanged);
}

TUpdateStatus TClientDataSet::UpdateStatus() const
{
    checkThread();
    checkActive();
    // The new row is not in the store yet, so its status is given here. An edit not yet posted
    // does not show: the stored row's status is returned.
    if (state_ == TDataSetState::dsInsert)
        return TUpdateStatus::usInserted;
    const StoredRow *row = currentRow();
    return row ? row->status : TUpdateStatus::usUnmodified;
}

int TClientDataSet::ApplyUpdates(int maxErrors)
{
    checkThread();
    if (!provider_)
        fail(QStringLiteral("Missing data provider or data packet"));
    return provider_->ApplyUpdates(*this, maxErrors);
}

// What a provider does unless it overrides this: it refuses, and nothing is written or changed in
// the cache.
int DataSetProvider::ApplyUpdates(TClientDataSet &dataSet, int maxErrors)
{
    (void)maxErrors;
    raiseDataSetError(QStringLiteral("%1: the provider cannot apply updates").arg(dataSet.Name()));
}

// The entries point into the stored rows and copy no values, so they hold only until those rows
// change. An insert carries just the new values, a delete just the old ones and a modification
// both.
std::vector<TChange> TClientDataSet::ChangeLog() const
{
    checkThread();
    checkActive();
    std::vector<TChange> log;
    for (const StoredRow *row : store_->changes()) {
        TChange c;
        c.Row = row->id;
        switch (row->status) {
        case TUpdateStatus::usInserted:
            c.Kind = TUpdateKind::ukInsert;
            c.NewValues = &row->values;
            break;
        case TUpdateStatus::usModified:
            c.Kind = TUpdateKind::ukModify;
            c.OldValues = &row->original;
            c.NewValues = &row->values;
            break;
        default:
            c.Kind = TUpdateKind::ukDelete;
            c.OldValues = &row->original;
            break;
        }
        log.push_back(c);
    }
    return log;
}

void TClientDataSet::MergeChangeLog()
{
    checkThread();
    checkActive();
    store_->mergeAll();
}

void TClientDataSet::MergeChange(RowId id)
{
    checkThread();
    checkActive();
    // An id no longer in the store is ignored, so a row that went away between the write and the
    // merge does no harm.
    if (StoredRow *row = store_->find(id))
        store_->merge(*row);
}

void TClientDataSet::CancelChange(RowId id)
{
    checkThread();
    checkActive();
    StoredRow *row = store_->find(id);
    if (!row)
        return;
    {
        BusyGuard busy(storeBusy_);
        store_->revert(*row);
    }
    // Reverting can remove an inserted row or bring a deleted one back, so the position flags are
    // worked out again.
    settleFlags();
    notify(DataEvent::DataSetChanged);
}

// ---- provider side

std::vector<std::vector<Value>> TClientDataSet::mapRows(const std::vector<TFieldDef> &columns,
                                                        std::vector<std::vector<Value>> rows) const
{
    // Columns are matched to fields by folded name, not by position. Fields ID and NAME with
    // columns name, id and extra give source {1, 0}; the extra column is ignored, while a field
    // without a column is an error.
    QHash<QString, size_t> columnIndex;
    for (size_t c = 0; c < columns.size(); ++c)
        columnIndex.insert(foldName(columns[c].Name), c);
    std::vector<size_t> source(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i) {
        auto it = columnIndex.constFind(foldName(fields_[i]->FieldName()));
        if (it == columnIndex.constEnd())
            fail(QStringLiteral("Field '%1' not found").arg(fields_[i]->FieldName()));
        source[i] = *it;
    }
    const auto load = [](const TField &f, Value &v) -> Value {
        // Values already of the field's type move in untouched (blobs are never copied).
        switch (f.DataType()) {
        case FieldType::Integer:
            if (std::holds_alternative<std::int32_t>(v))
                return std::move(v);
            break;
        case FieldType::SmallInt:
            if (std::holds_alternative<std::int16_t>(v))
                return std::move(v);
            break;
        case FieldType::BigInt:
            if (std::holds_alternative<std::int64_t>(v))
                return std::move(v);
            break;
        case FieldType::Float:
            if (std::holds_alternative<double>(v))
                return std::move(v);
            break;
        case FieldType::String:
            if (auto *s = std::get_if<QString>(&v)) {
                // Text longer than the field is cut, not refused: with Size 3, "ABCDE" is loaded
                // as "ABC".
                if (s->size() > f.Size())
                    s->truncate(f.Size());
                return std::move(v);
            }
            break;
        case FieldType::Date:
            if (std::holds_alternative<QDate>(v))
                return std::move(v);
            break;
        case FieldType::Time:
            if (std::holds_alternative<QTime>(v))
                return std::move(v);
            break;
        case FieldType::DateTime:
            // Rebuilt from its date and clock time without conversion: 10:30 stays 10:30 and is
            // marked as UTC. Equal clock times then compare as equal whatever time spec they
            // arrived with.
            if (auto *dt = std::get_if<QDateTime>(&v))
                return QDateTime(dt->date(), dt->time(), Qt::UTC);
            break;
        case FieldType::Blob:
            if (std::holds_alternative<QByteArray>(v) || isNotFetched(v))
                return std::move(v);
            break;
        }
        // Reached when the value's type differs from the field's, such as a 16-bit number for an
        // Integer field. Any form of null becomes the plain empty Value.
        return isNull(v) ? Value{} : f.Coerce(v);
    };
    std::vector<std::vector<Value>> out;
    out.reserve(rows.size());
    for (auto &row : rows) {
        std::vector<Value> values(fields_.size());
        // A row shorter than the column list leaves the remaining fields null. Field names are
        // unique once folded, so no column is moved from twice.
        for (size_t i = 0; i < fields_.size(); ++i)
            if (source[i] < row.size())
                values[i] = load(*fields_[i], row[source[i]]);
        out.push_back(std::move(values));
    }
    return out;
}

void TClientDataSet::LoadData(const std::vector<TFieldDef> &columns, std::vector<std::vector<Value>> rows,
                              std::shared_ptr<BlobFetcher> blobs)
{
    checkThread();
    // An open dataset is reloaded in place, so cursors sharing the store keep it. A closed one
    // gets a new store, which waits in fetched_ until Open takes it.
    if (Active()) {
        if (store_->changeCount() > 0)
            fail(QStringLiteral("Must apply updates before refreshing data"));
        // Mapped before the store is touched, so a missing column throws while the old rows are
        // still whole.
        auto mapped = mapRows(columns, std::move(rows));
        {
            BusyGuard busy(storeBusy_);
            store_->setBlobFetcher(std::move(blobs));
            store_->reload(std::move(mapped));
        }
        settleFlags();
        notify(DataEvent::DataSetChanged);
        return;
    }
    if (!fetching_)
        fail(QStringLiteral("Rows can be loaded only while the dataset opens or refreshes"));
    // Fields defined by hand decide what is loaded; otherwise the columns define the fields anew.
    if (!ownFields_) {
        dropFields();
        for (const TFieldDef &c : columns)
            addFieldDef(c);
    }
    auto store = std::make_shared<RowStore>(fields_.size());
    store->setBlobFetcher(std::move(blobs));
    store->reload(mapRows(columns, std::move(rows)));
    fetched_ = std::move(store);
}

void TClientDataSet::AppendData(const std::vector<TFieldDef> &columns, std::vector<std::vector<Value>> rows,
                                std::shared_ptr<BlobFetcher> blobs)
{
    checkThread();
    checkActive();
    auto mapped = mapRows(columns, std::move(rows));
    {
        BusyGuard busy(storeBusy_);
        // A null fetcher keeps the one in use, so unread blobs of earlier rows can still be
        // fetched. LoadData replaces it in any case, as all rows are new there. Pending changes do
        // not stop an append.
        if (blobs)
            store_->setBlobFetcher(std::move(blobs));
        store_->appendFetched(std::move(mapped));
    }
    settleFlags();
    notify(DataEvent::DataSetChanged);
}

// ---- master link (the view side is in TClientDataSetCursor.cpp)

void TClientDataSet::SetMasterSource(TClientDataSet *master)
{
    checkThread();
    if (master == this)
        fail(QStringLiteral("A dataset cannot be its own master"));
    if (master == master_)
        return;
    // The old master must forget the link before the pointer changes, or it would go on steering
    // this dataset.
    if (master_ && masterLink_)
        master_->RemoveObserver(masterLink_.get());
    master_ = master;
    if (master_) {
        // The link object is made once and reused for later masters. It refers to the detail, not
        // to a master, so it needs no change.
        if (!masterLink_)
            masterLink_ = std::make_unique<MasterLink>(*this);
        master_->AddObserver(masterLink_.get());
    }
    masterChanged(true);
}

// ---- observers

void TClientDataSet::DisableControls()
{
    checkThread();
    ++disableCount_;
}

void TClientDataSet::EnableControls()
{
    checkThread();
    // Calls nest: after two DisableControls the second EnableControls sends the event. A surplus
    // call is ignored and does not take the count below zero.
    if (disableCount_ > 0 && --disableCount_ == 0)
        notify(DataEvent::DataSetChanged);
}

void TClientDataSet::AddObserver(DataSetObserver *observer)
{
    checkThread();
    // Null is ignored and an observer is listed once, so it gets an event once and a single
    // RemoveObserver is enough. Observers are not owned and must be removed before they are
    // destroyed.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TClientDataSet::RemoveObserver(DataSetObserver *observer)
{
    checkThread();
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

} // namespace platform::db

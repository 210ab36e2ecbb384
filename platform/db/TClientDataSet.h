#pragma once
// A client dataset: rows held in memory with typed fields in a fixed order, a current row and
// a state, events, navigation, bookmarks, key search, indexes, a filter, a change log, cloned
// cursors and master-detail links. Rows come from a DataSetProvider (or start empty) and its
// changes stay cached until the provider layer applies them and merges the log.
//
// Window thread only: every member checks that it runs on the thread that created the dataset
// and raises EDatabaseError otherwise. The dataset owns its fields; it does not own its
// provider, master or observers.
//
// Event order of each operation (a handler may raise platform::Abort() in a Before* event to
// cancel the operation: nothing changes and EAbort reaches the caller):
//   Open:        rows fetched, state Browse on the first row, AfterScroll (when not empty)
//   Close:       a pending edit or insert is dropped silently; rows and change log discarded
//                (clones still open keep them)
//   Insert/Append: CheckBrowseMode, BeforeInsert, state Insert, master link values set,
//                OnNewRecord (an exception there cancels the insert and is raised again),
//                AfterInsert, AfterScroll
//   Edit:        (on an empty dataset: Insert) BeforeEdit, state Edit
//   Post:        UpdateRecord to observers, BeforePost, required fields checked, unique keys
//                checked (a failure leaves the row in Edit or Insert), row stored, state
//                Browse on the posted row, AfterPost
//   Cancel:      state Browse on the row current before, AfterCancel
//   Delete:      (in Insert: Cancel) BeforeDelete, row removed, state Browse on the next row
//                (the previous one when it was the last), AfterDelete, AfterScroll
//   First, Last, Next, Prior, MoveBy, RecNo, Locate, GotoBookmark, FindKey, GotoKey,
//   FindNearest, GotoNearest: CheckBrowseMode, move, AfterScroll (Next/Prior: only when not
//   already at Eof/Bof; searches: only when found)
// CheckBrowseMode posts a modified pending edit or insert (with the Post events above) and
// cancels an unmodified one (with AfterCancel).

#include "platform/db/DataSetObserver.h"
#include "platform/db/DataSetProvider.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/RowOrder.h"
#include "platform/db/RowStore.h"
#include "platform/db/TField.h"
#include "platform/db/TFieldDef.h"
#include "platform/db/TIndexDef.h"
#include "platform/db/Value.h"

#include <QFlags>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace platform::db {

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey };
enum class TUpdateKind { ukModify, ukInsert, ukDelete };
// What the reconcile handler asks for one failed change: skip it (it stays cached), abort the
// apply, merge it (drop it from the log as if applied), or cancel it (the row gets back the
// values it had before the change; an inserted row goes away).
enum class TReconcileAction { raSkip, raAbort, raMerge, raCancel };

enum TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// A row's identity, valid in the dataset and its clones for as long as the row lives,
// whatever index or filter is chosen.
struct TBookmark {
    RowId row = 0;
    bool IsEmpty() const { return row == 0; }
    bool operator==(const TBookmark &) const = default;
};

// One entry of the change log. The vectors hold one value per field in field order and stay
// valid until the dataset changes again.
struct TChange {
    RowId Row = 0;
    TUpdateKind Kind = TUpdateKind::ukModify;
    const std::vector<Value> *OldValues = nullptr; // ukModify, ukDelete: as fetched
    const std::vector<Value> *NewValues = nullptr; // ukModify, ukInsert: as now
};

class TClientDataSet;
using TDataSetNotifyEvent = std::function<void(TClientDataSet &dataSet)>;
// The provider calls it for each change the database refused; error is the database error.
using TReconcileErrorEvent =
    std::function<TReconcileAction(TClientDataSet &dataSet, const std::exception &error, TUpdateKind kind)>;

class TClientDataSet {
public:
    explicit TClientDataSet(const QString &name = QString());
    ~TClientDataSet();
    TClientDataSet(const TClientDataSet &) = delete;
    TClientDataSet &operator=(const TClientDataSet &) = delete;

    const QString &Name() const { return name_; }
    void SetName(const QString &name) { name_ = name; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    // The statement the provider runs, when the dataset gives one.
    const QString &CommandText() const { return commandText_; }
    void SetCommandText(const QString &text) { commandText_ = text; }

    // Fields. Fields added while inactive are the dataset's own and stay; without them the
    // fields are made from the provider's columns at Open and dropped at Close.
    TField &AddField(const TFieldDef &def);
    int FieldCount() const { return int(fields_.size()); }
    TField &Fields(int index) const;
    TField &FieldByName(const QString &name) const; // any letter case; EDatabaseError when missing
    TField *FindField(const QString &name) const;   // nullptr when missing

    // States.
    void Open();
    void Close();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return state_; }
    bool Modified() const { return modified_; }
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();
    // Fetches the rows again through the provider; refused while changes are cached.
    void Refresh();

    // Navigation over the rows the index, filter and master link let through.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance); // rows actually moved
    int RecNo() const;        // 1-based; -1 when empty or inserting
    void SetRecNo(int recNo); // clamped to the rows there are
    int RecordCount() const;
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const;

    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark &bookmark); // EDatabaseError when not valid
    bool BookmarkValid(const TBookmark &bookmark) const;

    // The first row (in the current order) whose fields ("A;B") hold the values; text fields
    // may match without letter case and by their beginning. Uses the current index when it
    // starts with those fields.
    bool Locate(const QString &fields, const std::vector<Value> &values, TLocateOptions options = {});
    bool Locate(const QString &field, const Value &value, TLocateOptions options = {})
    {
        return Locate(field, std::vector<Value>{value}, options);
    }

    // Key search on the current index. SetKey enters the SetKey state, in which field values
    // are written to the search key; GotoKey and GotoNearest search with every index field.
    // FindKey and FindNearest search with the given values for the leading index fields.
    void SetKey();
    bool GotoKey();
    void GotoNearest();
    bool FindKey(const std::vector<Value> &values);
    void FindNearest(const std::vector<Value> &values);

    // Order: IndexFieldNames ("Nome;DataNascimento", ascending, letter case counting) or a
    // named index; choosing one clears the other; neither gives the natural order.
    const QString &IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const QString &fields);
    const QString &IndexName() const { return indexName_; }
    void SetIndexName(const QString &name);
    const std::vector<TIndexDef> &IndexDefs() const { return indexDefs_; }
    void AddIndex(const QString &name, const QString &fields, TIndexOptions options = {});

    const QString &Filter() const { return filterText_; }
    void SetFilter(const QString &text); // checked at once when active and filtered
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);

    // Master-detail: the detail shows the rows whose leading current-index fields equal the
    // master's MasterFields ("Numero") in its current row; a new detail row gets those values
    // before OnNewRecord.
    TClientDataSet *MasterSource() const { return master_; }
    void SetMasterSource(TClientDataSet *master);
    const QString &MasterFields() const { return masterFields_; }
    void SetMasterFields(const QString &fields);

    // Change log, shared with the clones.
    int ChangeCount() const; // rows inserted, modified or deleted since fetched or merged
    void CancelUpdates();
    // Writes the cached changes through the provider (see TDataSetProvider): maxErrors is how
    // many failed changes the apply bears before it stops (-1: any number). Returns the number
    // of changes that failed.
    int ApplyUpdates(int maxErrors);
    TUpdateStatus UpdateStatus() const; // of the current row

    // Another cursor on source's rows and change log, with its own current row. Unless reset,
    // it takes source's index, filter and master link; keepSettings keeps its own instead.
    // Field formats are not copied. It starts on its first row.
    void CloneCursor(TClientDataSet &source, bool reset = false, bool keepSettings = false);

    // Observers: not told of changes while controls are disabled (the count nests).
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }
    void AddObserver(DataSetObserver *observer);
    void RemoveObserver(DataSetObserver *observer);
    void UpdateRecord(); // observers write what they hold into the fields

    // For table models: the rows as shown, a row being inserted shown in its place (at the end
    // when appended, before the row that was current otherwise).
    int DisplayRowCount() const; // RecordCount, plus one while inserting
    int ActiveRowIndex() const;  // 0-based place of the active row; -1 when there is none
    // A shown row's value; for the active row in Edit or Insert, the value being edited. A blob
    // not read yet (TDataSetProvider::FetchBlobsOnDemand) is read first.
    const Value &DisplayValue(int row, int field) const;

    // Provider side.
    void SetProvider(DataSetProvider *provider) { provider_ = provider; }
    DataSetProvider *Provider() const { return provider_; }
    // Within Fetch (Open, Refresh): the rows, one value per column; columns match fields by
    // name (any case), and values convert to the fields' types (text cut to the field size).
    // Blob values may be NotFetched: blobs then reads them when a caller first reads such a
    // value (through a field, OldValue or DisplayValue), for this dataset and its clones.
    void LoadData(const std::vector<TFieldDef> &columns, std::vector<std::vector<Value>> rows,
                  std::shared_ptr<BlobFetcher> blobs = nullptr);
    // Rows fetched later (a detail's new master), added unmodified.
    void AppendData(const std::vector<TFieldDef> &columns, std::vector<std::vector<Value>> rows,
                    std::shared_ptr<BlobFetcher> blobs = nullptr);
    // In the order the changes were made. Blobs not read yet stay NotFetched in the values:
    // they were not changed, and the provider writes neither them nor NotFetched.
    std::vector<TChange> ChangeLog() const;
    void MergeChangeLog();                  // after a successful apply
    void MergeChange(RowId row);            // one change applied
    void CancelChange(RowId row);           // one change undone

    // Events; assign, swap and put back freely.
    TDataSetNotifyEvent BeforeInsert, AfterInsert, OnNewRecord, BeforeEdit, BeforePost, AfterPost,
        AfterCancel, BeforeDelete, AfterDelete, AfterScroll;
    TReconcileErrorEvent OnReconcileError;

private:
    friend class TField;
    class StoreLink;
    class MasterLink;

    // TField access to the active row (blobs not read yet are read first).
    const Value &activeValue(int index);
    void setFieldValue(TField &field, Value value);
    Value oldValue(int index) const;

    // A row's value for a caller: a blob not read yet is read first (EDatabaseError when it
    // cannot be, with nothing changed).
    const Value &readValue(StoredRow &row, bool original, int index) const;
    void refuseBlobOrder(const RowOrder &order, const RowStore &store) const;

    void addFieldDef(const TFieldDef &def);
    void dropFields();
    void checkThread() const;
    void checkActive() const;
    [[noreturn]] void fail(const QString &message) const;
    void fire(const TDataSetNotifyEvent &event);
    void notify(DataEvent event, const TField *field = nullptr);

    // Opening and the view.
    void openStore(std::shared_ptr<RowStore> store, bool addIndexes);
    void closeStore();
    std::vector<std::vector<Value>> mapRows(const std::vector<TFieldDef> &columns,
                                            std::vector<std::vector<Value>> rows) const;
    std::vector<int> fieldIndexes(const QString &names) const;
    RowOrder resolveOrder() const;
    void changeIndex(const QString &fields, const QString &name);
    std::vector<Value> keyFromBuffer();
    FilterExpression parseFilter(const QString &text) const;
    bool passes(const std::vector<Value> &values) const { return !filtered_ || filter_.matches(values); }
    RowOrder orderOf(const TIndexDef &def) const;
    void checkLinkOrder(const RowOrder &order) const;
    void rebuildView();
    void computeRange();
    bool inRange(const std::vector<Value> &values) const;
    size_t lowerBound(const std::vector<Value> &values, qint64 order) const;
    size_t indexOfRow(const StoredRow &row, const std::vector<Value> &values) const;
    void eraseAt(size_t index);
    void insertRow(StoredRow &row);
    void rowAdded(StoredRow &row);
    void rowChanged(StoredRow &row, const std::vector<Value> &before);
    void rowRemoved(StoredRow &row);
    void rowsReset(bool replaced);
    StoredRow *currentRow() const { return lo_ < hi_ ? view_[pos_] : nullptr; }
    int insertIndex() const;
    void moveTo(size_t index, bool bof = false, bool eof = false);
    bool positionOn(const StoredRow *row);
    void settleFlags();

    // Master link.
    bool linkActive() const;
    std::vector<Value> masterKey() const;
    void masterChanged(bool force);

    void beginInsert(bool append);
    bool searchKey(const std::vector<Value> &key, size_t count, bool nearest);
    std::vector<Value> keyValues(const std::vector<Value> &values) const;

    QString name_;
    int tag_ = 0;
    QString commandText_;
    QThread *thread_;
    std::vector<std::unique_ptr<TField>> fields_;
    QHash<QString, int> fieldIndex_; // by case-folded name
    bool ownFields_ = false;

    TDataSetState state_ = TDataSetState::dsInactive;
    bool modified_ = false;
    std::vector<Value> buffer_;     // the row in Edit or Insert
    std::vector<Value> keyBuffer_;  // the search key
    RowId editRow_ = 0;
    RowId insertBefore_ = 0;       // natural place of the row being inserted; 0: the end
    bool insertShownAtEnd_ = true; // appended: shown last while it is being inserted
    bool fetching_ = false;
    std::shared_ptr<RowStore> fetched_; // rows handed over by the provider while opening
    bool storeBusy_ = false;            // this cursor is changing the rows itself

    std::shared_ptr<RowStore> store_;
    std::unique_ptr<StoreLink> storeLink_;
    std::vector<StoredRow *> view_; // rows passing the filter, in order
    size_t lo_ = 0, hi_ = 0;  // the rows inside the master range
    size_t pos_ = 0;          // current row, in [lo_, hi_) when there is one
    bool bof_ = true, eof_ = true;
    RowOrder order_;

    QString indexFieldNames_;
    QString indexName_;
    std::vector<TIndexDef> indexDefs_;
    QString filterText_;
    bool filtered_ = false;
    FilterExpression filter_;

    TClientDataSet *master_ = nullptr;
    QString masterFields_;
    std::unique_ptr<MasterLink> masterLink_;
    bool ranged_ = false;
    std::vector<Value> rangeKey_;

    DataSetProvider *provider_ = nullptr;
    std::vector<DataSetObserver *> observers_;
    int disableCount_ = 0;
};

} // namespace platform::db

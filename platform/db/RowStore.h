#pragma once
// The rows of a client dataset and their change log, shared by the dataset and its cloned
// cursors. Each cursor listens to it and keeps its own ordered, filtered view. Rows keep a
// natural order (fetch order, appends at the end, inserts before a given row), which also
// breaks ties in every index. Window thread only; owned jointly (shared_ptr) by the cursors.

#include "platform/db/RowOrder.h"
#include "platform/db/Value.h"

#include <QString>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::db {

using RowId = quint64;

enum class TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

struct StoredRow {
    std::vector<Value> values;   // current values (for a deleted row: its last values)
    std::vector<Value> original; // modified and deleted rows: the values as fetched or merged
    RowId id = 0;                // never reused in the process: the bookmark of the row
    qint64 order = 0;            // natural order
    quint64 changeSeq = 0;       // when the row entered the change log (deletes: when deleted)
    TUpdateStatus status = TUpdateStatus::usUnmodified;
    bool live() const { return status != TUpdateStatus::usDeleted; }
};

// Reads the blobs of rows fetched without them (TDataSetProvider::FetchBlobsOnDemand): the
// provider gives one to the rows it fetches that way. Window thread only; the rows own it
// jointly (shared_ptr) with the provider that made it.
class BlobFetcher {
public:
    virtual ~BlobFetcher() = default;
    // Reads, in one statement, every blob column of the database row whose values as fetched
    // are asFetched (one per field); returns (field index, value) for each blob column read.
    // Raises EDatabaseError when the row cannot be read (gone, connection closed).
    virtual std::vector<std::pair<size_t, Value>> fetch(const std::vector<Value> &asFetched) = 0;
};

class RowStoreListener {
public:
    virtual void rowAdded(StoredRow &row) = 0;
    virtual void rowChanged(StoredRow &row, const std::vector<Value> &before) = 0;
    virtual void rowRemoved(StoredRow &row) = 0; // row.values still hold what the views sorted by
    // Many rows came (replaced: every earlier row is gone, do not touch them): rebuild.
    virtual void rowsReset(bool replaced) = 0;

protected:
    ~RowStoreListener() = default;
};

class RowStore {
public:
    explicit RowStore(size_t fieldCount) : fieldCount_(fieldCount) {}
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    size_t fieldCount() const { return fieldCount_; }
    void attach(RowStoreListener *listener) { listeners_.push_back(listener); }
    void detach(RowStoreListener *listener);

    // Fetched rows, unmodified: replacing every row (and the change log) or added at the end.
    void reload(std::vector<std::vector<Value>> rows);
    void appendFetched(std::vector<std::vector<Value>> rows);

    // Live rows in natural order.
    template <typename F> void forEachLive(F &&f) const
    {
        for (const auto &[order, row] : byOrder_)
            if (row->live())
                f(*row);
    }
    StoredRow *find(RowId id) const; // live or deleted; nullptr when gone

    // Edits. Unique indexes are checked first (EKeyViolation, "Key violation."), so a refused
    // edit changes nothing. before == nullptr appends at the end of the natural order.
    StoredRow &insert(std::vector<Value> values, const StoredRow *before);
    void update(StoredRow &row, std::vector<Value> values);
    void remove(StoredRow &row);

    // Blobs read on demand. fetchBlobs puts the row's blobs that were not read yet (NotFetched)
    // into its current and as-fetched values: no listener is told and the change log is left
    // as it is (the values are those the row had all along). It does nothing for a row whose
    // blobs are all in memory; it raises EDatabaseError and changes nothing when they cannot
    // be read.
    void setBlobFetcher(std::shared_ptr<BlobFetcher> fetcher) { blobFetcher_ = std::move(fetcher); }
    bool blobsOnDemand() const { return blobFetcher_ != nullptr; }
    void fetchBlobs(StoredRow &row);

    // Unique indexes hold every live row; rows fetched are not checked against them.
    void addUniqueIndex(RowOrder order);
    void checkUnique(const std::vector<Value> &values, const StoredRow *self) const;

    int changeCount() const { return changeCount_; }
    std::vector<StoredRow *> changes() const; // in the order the changes were made
    void merge(StoredRow &row);               // the change becomes the fetched state
    void revert(StoredRow &row);              // the change is undone
    void mergeAll();
    void revertAll();

private:
    struct UniqueIndex {
        RowOrder order;
        std::vector<StoredRow *> rows;
    };
    void add(std::vector<std::vector<Value>> rows, bool replaced);
    qint64 orderBefore(const StoredRow *before);
    void renumber();
    void indexAdd(StoredRow &row);
    void indexRemove(StoredRow &row, const std::vector<Value> &values);
    void erase(StoredRow &row);
    void markChanged(StoredRow &row);

    size_t fieldCount_;
    std::vector<RowStoreListener *> listeners_;
    std::unordered_map<RowId, std::unique_ptr<StoredRow>> rows_;
    std::map<qint64, StoredRow *> byOrder_; // live and deleted rows
    std::vector<UniqueIndex> unique_;
    std::shared_ptr<BlobFetcher> blobFetcher_;
    int changeCount_ = 0;
    quint64 changeSeq_ = 0;
};

} // namespace platform::db

#pragma once
// Several client datasets whose cached changes are written in one transaction, in the order
// given (the exam record: Exames, then its details). A single dataset's ApplyUpdates is a
// group of one. Window thread only; the group does not own its datasets, which must outlive
// it and be served by TDataSetProvider on one connection.
//
// Apply(maxErrors):
// 1. Pending edits and inserts are posted (CheckBrowseMode); closed datasets are left out.
// 2. In one read-write transaction each dataset's changes are written in turn: first its
//    deletes, then its updates and inserts, each group in the order the changes were made. So
//    a key freed by a delete may be taken by a later insert or update. An update or insert
//    refused as a unique violation is tried again once the dataset's other changes are
//    written, and again while the retries make progress: rows that each move to a key the
//    next one frees are written whatever order they changed in. Two kept rows that swap their
//    keys still collide and must be changed in two applies.
// 3. A change the database refuses (an EFirebirdError with its classification, or the
//    "Record not found or changed by another user" EDatabaseError) is undone alone and noted;
//    once more than maxErrors changes failed (maxErrors -1: never) the apply stops and the
//    transaction rolls back. A change that would reach more than one row stops the apply and
//    rolls it back at once, whatever maxErrors says.
// 4. After a commit, the changes written are merged into their datasets (they become the
//    rows as read); after a rollback no dataset's change log changes, so every change stays
//    cached for another try.
// 5. Then each failed change goes to its dataset's OnReconcileError, with the dataset on the
//    failed row when that row is shown, the error and the kind of change; the handler runs
//    outside any transaction and may use the dataset. raSkip leaves the change cached, raCancel
//    undoes it in the cache (the row gets back the values it was read with; an inserted row
//    goes away), raMerge drops it from the log as if it had been written. raAbort, or a dataset
//    without a handler, raises that error to the caller; failures after it stay cached.
// Returns the number of failed changes. Errors other than database errors (and a failed
// commit) roll back and go on to the caller with every change log as it was.

#include <initializer_list>
#include <vector>

namespace platform::db {

class TClientDataSet;

class TApplyGroup {
public:
    TApplyGroup(std::initializer_list<TClientDataSet *> dataSets) : dataSets_(dataSets) {}
    explicit TApplyGroup(std::vector<TClientDataSet *> dataSets) : dataSets_(std::move(dataSets)) {}

    int Apply(int maxErrors = 0);

private:
    std::vector<TClientDataSet *> dataSets_;
};

} // namespace platform::db

#pragma once
// The provider between a table's query (TSQLDataSet, on the connection) and its client
// dataset: it fetches the rows and writes the cached changes back. Window thread only; the
// caller owns it and keeps its query alive as long as it; it does not own the datasets it
// serves. Rows are not tied to the connection: a dataset kept open while the connection is
// closed and opened again fetches and applies on the new attachment.
//
// Fetching (Open, Refresh): one short read-only transaction per fetch. Columns reach the
// fields by name, never by position (upgraded databases hold their columns in another order).
// In table mode the provider selects the fields the client dataset declares (every column when
// it declares none). When the client dataset sets its own CommandText, that statement is run
// instead, if AllowCommandText is on (otherwise the fetch is refused).
//
// Detail datasets (a client dataset with a MasterSource and MasterFields):
// - dfByMaster (the default): at open and at each move of the master to a row it has not seen
//   yet, the provider fetches the rows of that master row and adds them to the detail; rows of
//   master rows seen before stay as they are (with their cached changes) and are not fetched
//   again until the next Open or Refresh. The link values go to the query as parameters named
//   after the detail's link fields (the leading fields of its index): in table mode the
//   provider adds "WHERE NUMEROEXAME = :NUMEROEXAME" itself; a statement must name those
//   parameters ("SELECT * FROM REGISTROS WHERE NUMEROEXAME = :NUMEROEXAME ORDER BY ...").
// - dfWhole: every row is fetched at open; the master link only shows those of the current
//   master row.
//
// Blobs on demand (FetchBlobsOnDemand, off by default; table mode only, a statement is
// refused): the rows are fetched without their blob columns, which hold NotFetched. The first
// time a caller reads such a value (a field's value or bytes, OldValue, DisplayValue, a Locate
// on the blob), every blob column of that row is read in one read-only statement that finds
// the row by its InKey fields (every non-blob field when none is marked InKey), with the
// values the row was fetched with, and goes into the row's current and as-fetched values: no
// event, no change in the change log or in the row's update status. Clones share what is read.
// A row not found (deleted or changed by another user), a closed connection or a provider gone
// raise EDatabaseError and change nothing. A blob assigned without being read is a new value;
// one never read is never written (an UPDATE leaves it out as unchanged, a DELETE does not need
// it). Open and Refresh drop what was read with the rows. Rows cannot be ordered by a blob.
//
// Applying (TClientDataSet::ApplyUpdates, or TApplyGroup for several datasets in one
// transaction): see TApplyGroup.h. Each change becomes an INSERT, UPDATE or DELETE on the
// update table built from the field names, with every value as a parameter. Every field of
// the dataset is a column of that table. An INSERT writes every field (a null field stores
// null, not the column's default), an UPDATE sets only the fields whose value changed. An
// UPDATE or DELETE finds its row by the values the fields had when the row was read:
// - upWhereAll (the default): every non-blob field ("COL = :old", or "COL IS NULL" for a null);
// - upWhereKey: the fields marked InKey only.
// Float fields compare exactly: DOUBLE PRECISION values come back as read, and the parameter
// of a FLOAT (single precision) or NUMERIC column is converted to the column's type before
// the comparison, so the value read compares equal. A text longer than its field was cut when
// read and no longer matches its row: declare text fields at least as long as their columns.
// When the row is not found (changed or deleted by another user meanwhile), the change fails
// with EDatabaseError "Record not found or changed by another user".

#include "platform/db/DataSetProvider.h"
#include "platform/db/TFieldDef.h"
#include "platform/db/TSQLDataSet.h"
#include "platform/db/Value.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace platform::db {

class BlobFetcher;
class TApplyGroup;
class TClientDataSet;

enum class TUpdateMode { upWhereAll, upWhereKey };
enum class TDetailFetch { dfByMaster, dfWhole };

class TDataSetProvider final : public DataSetProvider {
public:
    explicit TDataSetProvider(TSQLDataSet &dataSet) : dataSet_(dataSet) {}
    TDataSetProvider(const TDataSetProvider &) = delete;
    TDataSetProvider &operator=(const TDataSetProvider &) = delete;

    TSQLDataSet &DataSet() const { return dataSet_; }

    TUpdateMode UpdateMode() const { return updateMode_; }
    void SetUpdateMode(TUpdateMode mode) { updateMode_ = mode; }
    bool AllowCommandText() const { return allowCommandText_; }
    void SetAllowCommandText(bool allow) { allowCommandText_ = allow; }
    TDetailFetch DetailFetch() const { return detailFetch_; }
    void SetDetailFetch(TDetailFetch fetch) { detailFetch_ = fetch; }
    bool FetchBlobsOnDemand() const { return blobsOnDemand_; }
    void SetFetchBlobsOnDemand(bool onDemand) { blobsOnDemand_ = onDemand; }

    // The table changes are written to. Empty: the query's table in table mode, otherwise the
    // one table every column of the last fetched statement came from.
    const QString &TableName() const { return tableName_; }
    void SetTableName(const QString &table) { tableName_ = table; }
    QString UpdateTableName() const; // as resolved; empty when it cannot be told

    void Fetch(TClientDataSet &dataSet) override;
    void MasterChanged(TClientDataSet &detail) override;
    int ApplyUpdates(TClientDataSet &dataSet, int maxErrors) override;

private:
    struct Link {
        QStringList fields;        // the detail's link fields
        std::vector<Value> values; // the master's current values for them
        bool hasRow = false;       // the master has a current row
    };
    static bool linked(const TClientDataSet &dataSet);
    static Link masterLink(const TClientDataSet &dataSet);
    // In table mode, the columns named (none: those the dataset declares, or all).
    QString selectText(const TClientDataSet &dataSet, const Link *link, const QStringList &columns = {}) const;
    // Runs the fetch; with run false only prepares it for its columns. With blobs on demand,
    // blobs receives what reads them.
    std::vector<std::vector<Value>> read(const TClientDataSet &dataSet, const Link *link, bool run,
                                         std::vector<TFieldDef> &columns, std::shared_ptr<BlobFetcher> &blobs);
    std::shared_ptr<BlobFetcher> blobReader(const TClientDataSet &dataSet, const std::vector<TFieldDef> &columns) const;

    TSQLDataSet &dataSet_;
    TUpdateMode updateMode_ = TUpdateMode::upWhereAll;
    bool allowCommandText_ = false;
    TDetailFetch detailFetch_ = TDetailFetch::dfByMaster;
    bool blobsOnDemand_ = false;
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true); // watched by its blob readers
    QString tableName_;
    QString fetchedTable_;                    // the one table of the last fetch's columns
    std::vector<std::vector<Value>> fetched_; // master link values fetched since the last Fetch
};

// Makes dataSet write each post and each delete to the database at once (AfterPost and
// AfterDelete call ApplyUpdates(0)); an apply error goes on to whoever posted or deleted.
void ApplyEachPostAndDelete(TClientDataSet &dataSet);

} // namespace platform::db

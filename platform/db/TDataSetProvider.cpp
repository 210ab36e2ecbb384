/*
 * Turns a client dataset's request for rows into SQL, runs it in a read-only transaction and hands
 * columns and rows back to the dataset. Fetch loads a dataset afresh, while MasterChanged adds the
 * rows of a master row not met before; both go through read, which builds its SQL with selectText.
 * The link values already fetched are kept in fetched_, which Fetch clears and both methods fill.
 * With blobs on demand, read also produces a RowBlobReader that the dataset keeps and that later
 * queries single rows by itself. Writing changes back is left to TApplyGroup.
 */
#include "platform/db/TDataSetProvider.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/db/Statement.h"
#include "platform/db/TApplyGroup.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <memory>

namespace platform::db {

namespace {

// Splits a semicolon-separated list, trimming each name and dropping blank ones: "A; ;B " gives A
// and B. Order is kept, because master and detail fields are paired by position.
QStringList splitFields(const QString &names)
{
    QStringList out;
    for (const QString &n : names.split(u';', Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            out << n.trimmed();
    return out;
}

// The fields a detail's index orders by: those its master link compares.
QStringList indexFields(const TClientDataSet &dataSet)
{
    // A named index takes precedence over IndexFieldNames. Its name is matched without regard to
    // case, and an unknown name raises an error rather than falling back.
    if (!dataSet.IndexName().isEmpty()) {
        for (const TIndexDef &def : dataSet.IndexDefs())
            if (def.Name.compare(dataSet.IndexName(), Qt::CaseInsensitive) == 0)
                return splitFields(def.Fields);
        raiseDataSetError(QStringLiteral("Index '%1' not found").arg(dataSet.IndexName()));
    }
    return splitFields(dataSet.IndexFieldNames());
}

TFieldDef fieldDefOf(const Column &c)
{
    TFieldDef def;
    def.Name = c.name;
    def.DataType = c.type;
    // Only strings carry a size; every other type gets 0, whatever size the column reports.
    def.Size = c.type == FieldType::String ? c.size : 0;
    return def;
}

// Reads the blob columns of one row at a time, for rows fetched without them.
class RowBlobReader final : public BlobFetcher {
public:
    // Inside this class Column means this pair, not the statement column that fieldDefOf takes.
    struct Column {
        size_t field;   // index in the dataset's fields
        QString quoted; // column name in the SQL
    };

    // At least one key is required: select_ ends in "WHERE " and fetch completes it from the keys.
    // read guarantees this by refusing a dataset that has only blob fields.
    RowBlobReader(Connection &connection, std::weak_ptr<const bool> provider, QString dataSetName, QString table,
                  std::vector<Column> blobs, std::vector<Column> keys)
        : connection_(connection), provider_(std::move(provider)), dataSetName_(std::move(dataSetName)),
          table_(std::move(table)), blobs_(std::move(blobs)), keys_(std::move(keys))
    {
        QStringList names;
        for (const Column &c : blobs_)
            names << c.quoted;
        select_ = QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(names.join(QStringLiteral(", ")), table_);
    }

    // Returns pairs of field index and blob value for one row, found by the values it was fetched
    // with. Any failure raises an error before anything is returned.
    std::vector<std::pair<size_t, Value>> fetch(const std::vector<Value> &asFetched) override
    {
        // Tested before connection_ is touched, since that is a plain reference which the reader
        // does not keep alive.
        if (provider_.expired())
            fail(QStringLiteral("its provider is gone"));
        if (!connection_.isOpen())
            fail(QStringLiteral("the connection to the database is closed"));
        QString sql = select_;
        std::vector<std::pair<QString, const Value *>> params;
        // Parameters are numbered by key position, so a null key leaves a gap. Keys A=5, B=null,
        // C=7 give "A = :K0 AND B IS NULL AND C = :K2" with two parameters. The null needs its own
        // form because "= NULL" is never true in SQL.
        for (size_t k = 0; k < keys_.size(); ++k) {
            const Value &v = asFetched.at(keys_[k].field);
            if (k > 0)
                sql += QStringLiteral(" AND ");
            if (isNull(v)) {
                sql += keys_[k].quoted + QStringLiteral(" IS NULL");
            } else {
                // Stores a pointer into asFetched, not a copy; it stays valid because the
                // statement runs before this call returns.
                params.emplace_back(QStringLiteral("K%1").arg(k), &v);
                sql += keys_[k].quoted + QStringLiteral(" = :") + params.back().first;
            }
        }
        std::vector<Row> rows = inTransaction(
            connection_,
            [&](Transaction &t) {
                Statement s(t, sql);
                for (const auto &[name, value] : params)
                    s.setParam(name, *value);
                return s.fetchAll();
            },
            Transaction::Access::ReadOnly);
        if (rows.empty())
            fail(QStringLiteral("the row was not found (deleted or changed by another user)"));
        // Possible when the keys do not single out a row, for example two rows equal in every
        // non-blob field when no field is marked InKey. Choosing one could return another row's
        // blobs.
        if (rows.size() > 1)
            fail(QStringLiteral("%1 rows of %2 match it").arg(rows.size()).arg(table_));
        std::vector<std::pair<size_t, Value>> out;
        out.reserve(blobs_.size());
        // The select list was built from blobs_ in this order, so result column i belongs to
        // blobs_[i].
        for (size_t i = 0; i < blobs_.size(); ++i)
            out.emplace_back(blobs_[i].field, std::move(rows.front().at(i)));
        return out;
    }

private:
    [[noreturn]] void fail(const QString &why) const
    {
        raiseDataSetError(QStringLiteral("%1: the blobs of the row cannot be read: %2").arg(dataSetName_, why));
    }

    Connection &connection_;
    // Expires with the provider's alive_ token; being weak, it does not prolong it.
    std::weak_ptr<const bool> provider_;
    QString dataSetName_;
    QString table_; // quoted
    std::vector<Column> blobs_, keys_;
    QString select_;
};

} // namespace

QString TDataSetProvider::UpdateTableName() const
{
    // An explicit name wins, then the query's table in table mode. In query mode the answer comes
    // from the last read, so it is empty before the first fetch.
    if (!tableName_.isEmpty())
        return tableName_;
    if (dataSet_.CommandType() == TSQLCommandType::ctTable)
        return dataSet_.CommandText().trimmed();
    return fetchedTable_;
}

bool TDataSetProvider::linked(const TClientDataSet &dataSet)
{
    // MasterFields holding only separators or blanks counts as no link.
    return dataSet.MasterSource() && !splitFields(dataSet.MasterFields()).isEmpty();
}

// Pairs master fields with the leading index fields by position: MasterFields "A;B" and index
// "X;Y;Z" link X to A and Y to B. Call it only when linked() is true, as MasterSource is
// dereferenced unchecked.
TDataSetProvider::Link TDataSetProvider::masterLink(const TClientDataSet &dataSet)
{
    Link link;
    const QStringList masterFields = splitFields(dataSet.MasterFields());
    const QStringList detailFields = indexFields(dataSet);
    if (detailFields.size() < masterFields.size())
        raiseDataSetError(QStringLiteral("%1: the link to the master needs an index on %2 field(s)")
                              .arg(dataSet.Name())
                              .arg(masterFields.size()));
    link.fields = detailFields.mid(0, masterFields.size());
    const TClientDataSet &master = *dataSet.MasterSource();
    // A master that is inserting its first record is still empty but already has field values to
    // link by.
    link.hasRow = master.Active() &&
                  (!master.IsEmpty() || master.State() == TDataSetState::dsInsert);
    // Without a master row, values stays empty while fields is filled, so such a link may only be
    // passed to read with run false.
    if (link.hasRow)
        for (const QString &name : masterFields)
            link.values.push_back(master.FieldByName(name).AsVariant());
    return link;
}

QString TDataSetProvider::selectText(const TClientDataSet &dataSet, const Link *link, const QStringList &named) const
{
    // The dataset's own statement comes first, then the provider's query, then a select built for
    // the table. The first two are returned untouched: link and named affect only the table form.
    if (!dataSet.CommandText().isEmpty()) {
        if (!allowCommandText_)
            raiseDataSetError(QStringLiteral("%1: the provider does not take a statement from the dataset")
                                  .arg(dataSet.Name()));
        return dataSet.CommandText();
    }
    if (dataSet_.CommandType() == TSQLCommandType::ctQuery) {
        if (dataSet_.CommandText().trimmed().isEmpty())
            raiseDataSetError(QStringLiteral("%1: no statement to fetch the rows").arg(dataSet.Name()));
        return dataSet_.CommandText();
    }
    QStringList columns;
    if (!named.isEmpty())
        for (const QString &name : named)
            columns << quotedIdentifier(name, "field");
    else
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            columns << quotedIdentifier(dataSet.Fields(i).FieldName(), "field");
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(columns.isEmpty() ? QStringLiteral("*") : columns.join(QStringLiteral(", ")),
                           quotedIdentifier(dataSet_.CommandText().trimmed(), "table"));
    if (link) {
        QStringList where;
        // The parameter name is the field name in upper case, and read sets it under the same
        // upper-case name; the two must stay in step.
        for (const QString &f : link->fields)
            where << QStringLiteral("%1 = :%2").arg(quotedIdentifier(f, "field"), f.toUpper());
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    }
    return sql;
}

std::vector<std::vector<Value>> TDataSetProvider::read(const TClientDataSet &dataSet, const Link *link,
                                                       bool run, std::vector<TFieldDef> &columns,
                                                       std::shared_ptr<BlobFetcher> &blobs)
{
    blobs.reset();
    // The blob reader looks rows up in the provider's table, which rows from a free statement need
    // not come from.
    if (blobsOnDemand_ && (!dataSet.CommandText().isEmpty() || dataSet_.CommandType() != TSQLCommandType::ctTable))
        raiseDataSetError(QStringLiteral("%1: blobs read on demand need the provider in table mode").arg(dataSet.Name()));
    return inTransaction(
        dataSet_.SQLConnection(),
        [&](Transaction &t) {
            // With blobs on demand the blob columns are left out of the select and come back
            // as NotFetched, after the others.
            std::vector<TFieldDef> table, later;
            QStringList selected;
            // When blobs are not on demand, selected stays empty and selectText falls back to the
            // declared fields or "*".
            if (blobsOnDemand_) {
                if (dataSet.FieldCount() > 0) {
                    for (int i = 0; i < dataSet.FieldCount(); ++i)
                        table.push_back(dataSet.Fields(i).Def());
                } else {
                    // Used only for its column list, to learn which columns are blobs when the
                    // dataset declares no fields; no rows are fetched from it.
                    Statement all(t, selectText(dataSet, nullptr));
                    for (const Column &c : all.columns())
                        table.push_back(fieldDefOf(c));
                }
                for (const TFieldDef &def : table) {
                    if (def.DataType == FieldType::Blob)
                        later.push_back(def);
                    else
                        selected << def.Name;
                }
                // An empty list would make selectText select the blobs after all, and the blob
                // reader would have no field to find a row by.
                if (selected.isEmpty())
                    raiseDataSetError(QStringLiteral("%1: blobs read on demand need a field that is not a blob")
                                          .arg(dataSet.Name()));
            }
            const QString sql = selectText(dataSet, link, selected);
            Statement s(t, sql);
            if (!s.returnsRows())
                raiseDataSetError(QStringLiteral("%1: the statement returns no rows").arg(dataSet.Name()));
            QStringList relations;
            columns.clear();
            for (const Column &c : s.columns()) {
                columns.push_back(fieldDefOf(c));
                if (!relations.contains(c.relation))
                    relations << c.relation;
            }
            // Set only if all selected columns report the same relation; a join showing columns of
            // two tables leaves it empty.
            fetchedTable_ = relations.size() == 1 ? relations.front() : QString();

            // Goes through the statement's own parameters, so entries in Params that it does not
            // name are ignored. Link values are set afterwards.
            for (const QString &name : s.parameterNames())
                if (auto it = dataSet_.Params().constFind(name); it != dataSet_.Params().constEnd())
                    s.setParam(name, *it);
            if (link) {
                // The check for the parameter also runs when run is false, so an unsuitable detail
                // statement is refused even while the master has no row. Only the values wait for
                // run, because link->values is empty without a master row.
                for (qsizetype i = 0; i < link->fields.size(); ++i) {
                    const QString name = link->fields[i].toUpper();
                    if (!s.parameterNames().contains(name))
                        raiseDataSetError(QStringLiteral("%1: the detail statement must take the parameter :%2")
                                              .arg(dataSet.Name(), name));
                    if (run)
                        s.setParam(name, link->values[size_t(i)]);
                }
            }
            std::vector<Row> rows = run ? s.fetchAll() : std::vector<Row>{};
            if (blobsOnDemand_) {
                // Columns and rows must grow alike: 3 selected columns and 2 blobs give 5 columns,
                // and each row ends in two NotFetched values.
                columns.insert(columns.end(), later.begin(), later.end());
                for (Row &row : rows)
                    row.resize(row.size() + later.size(), NotFetched{});
                // Built after the blob columns are appended, since without declared fields the
                // positions in columns serve as field indexes.
                blobs = blobReader(dataSet, columns);
            }
            return rows;
        },
        Transaction::Access::ReadOnly);
}

std::shared_ptr<BlobFetcher> TDataSetProvider::blobReader(const TClientDataSet &dataSet,
                                                          const std::vector<TFieldDef> &columns) const
{
    // The fields are those declared, or made from the columns in their order.
    std::vector<TFieldDef> fields;
    // Indexes must follow the dataset's field order, not the select's. With ID, PHOTO, NAME
    // declared, PHOTO is field 1 although it comes last in columns.
    if (dataSet.FieldCount() > 0)
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            fields.push_back(dataSet.Fields(i).Def());
    else
        fields = columns;
    std::vector<RowBlobReader::Column> blobs, keys, nonBlobs;
    for (size_t i = 0; i < fields.size(); ++i) {
        RowBlobReader::Column c{i, quotedIdentifier(fields[i].Name, "field")};
        if (fields[i].DataType == FieldType::Blob)
            blobs.push_back(c);
        else if (fields[i].InKey)
            keys.push_back(c);
        else
            nonBlobs.push_back(c);
    }
    if (blobs.empty())
        return nullptr;
    // With no key marked, every non-blob field identifies the row.
    if (keys.empty())
        keys = std::move(nonBlobs);
    // Read from the table the rows came from.
    return std::make_shared<RowBlobReader>(dataSet_.SQLConnection(), alive_, dataSet.Name(),
                                           quotedIdentifier(dataSet_.CommandText().trimmed(), "table"),
                                           std::move(blobs), std::move(keys));
}

void TDataSetProvider::Fetch(TClientDataSet &dataSet)
{
    // The load replaces the dataset's rows, so no master row counts as fetched any more.
    fetched_.clear();
    std::vector<TFieldDef> columns;
    std::vector<std::vector<Value>> rows;
    std::shared_ptr<BlobFetcher> blobs;
    if (detailFetch_ == TDetailFetch::dfByMaster && linked(dataSet)) {
        const Link link = masterLink(dataSet);
        // Without a master row the statement is only prepared: the dataset still gets its columns,
        // with no rows.
        rows = read(dataSet, &link, link.hasRow, columns, blobs);
        if (link.hasRow)
            fetched_.push_back(link.values);
    } else {
        rows = read(dataSet, nullptr, true, columns, blobs);
    }
    dataSet.LoadData(columns, std::move(rows), std::move(blobs));
}

void TDataSetProvider::MasterChanged(TClientDataSet &detail)
{
    if (detailFetch_ != TDetailFetch::dfByMaster || !linked(detail))
        return;
    const Link link = masterLink(detail);
    // Moving the master from 1 to 2 and back to 1 reads only on the first visit to each, leaving
    // the detail rows of 1 and their cached changes alone.
    if (!link.hasRow || std::find(fetched_.begin(), fetched_.end(), link.values) != fetched_.end())
        return;
    std::vector<TFieldDef> columns;
    std::shared_ptr<BlobFetcher> blobs;
    auto rows = read(detail, &link, true, columns, blobs);
    // Recorded after read, so a failed read is tried again on the next visit, and before the test
    // for rows, so a master row without details is not queried again.
    fetched_.push_back(link.values);
    if (!rows.empty())
        detail.AppendData(columns, std::move(rows), std::move(blobs));
}

int TDataSetProvider::ApplyUpdates(TClientDataSet &dataSet, int maxErrors)
{
    // A single dataset is applied as a group of one, so it follows the same path as several
    // applied together.
    return TApplyGroup{&dataSet}.Apply(maxErrors);
}

void ApplyEachPostAndDelete(TClientDataSet &dataSet)
{
    // Captures nothing and works on the dataset passed to the event. With 0 as maxErrors no error
    // is tolerated.
    const auto apply = [](TClientDataSet &ds) { ds.ApplyUpdates(0); };
    // Assigning replaces any handler set earlier on these two events.
    dataSet.AfterPost = apply;
    dataSet.AfterDelete = apply;
}

} // namespace platform::db

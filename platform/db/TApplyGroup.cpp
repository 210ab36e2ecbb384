/*
 * Writes the cached changes of several client datasets through one database transaction, then
 * settles the outcome in their caches. Planning comes first: each dataset with changes becomes a
 * Target holding its SQL pieces and ordered changes, and a dataset that cannot be written is
 * refused before the transaction is opened. The Targets are then written in turn; SQL and
 * parameters are built per change and run through a Writer that keeps prepared statements. Rows
 * written and changes refused are gathered in two lists, which are acted on after the commit or
 * rollback, when merges and reconcile handlers can no longer disturb the writing.
 */
#include "platform/db/TApplyGroup.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/db/Statement.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/TDataSetProvider.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <unordered_map>

namespace platform::db {

namespace {

// One dataset of the apply, with the SQL pieces all its changes share.
struct Target {
    TClientDataSet *dataSet = nullptr;
    QString table;                // quoted
    std::vector<QString> columns; // quoted, one per field
    std::vector<QString> newNames, oldNames; // parameter names: new and original value of a field
    // Indexes into columns, newNames and oldNames, which all run parallel to the dataset's fields.
    std::vector<int> whereFields; // the fields an UPDATE or DELETE finds its row by
    QString insertSql;
    // These hold pointers into the dataset's stored rows, so they must be used before the rows are
    // merged, reverted or reloaded.
    std::vector<TChange> changes; // in the order they are written
};

// Names the row by id, not by pointer, because it is used after the transaction, when a handler
// may already have altered the rows. Keeping the exception itself lets it be rethrown with its own
// type.
struct Failure {
    TClientDataSet *dataSet;
    RowId row;
    TUpdateKind kind;
    std::exception_ptr error;
};

using Params = std::vector<std::pair<const QString *, const Value *>>;

// The statements of one transaction, prepared once per SQL text.
class Writer {
public:
    explicit Writer(Transaction &transaction) : transaction_(transaction) {}

    // The SQL text is the cache key: two updates share a statement when they set the same fields
    // and have nulls in the same search fields. The pointers in params have to stay valid until
    // execute returns.
    std::int64_t run(const QString &sql, const Params &params)
    {
        // New text gets an empty slot here. If preparing it throws, the slot stays empty and the
        // next run with that text prepares again.
        auto &statement = statements_[sql];
        if (!statement)
            statement = std::make_unique<Statement>(transaction_, sql);
        for (const auto &[name, value] : params)
            statement->setParam(*name, *value);
        return statement->execute();
    }

private:
    Transaction &transaction_;
    std::unordered_map<QString, std::unique_ptr<Statement>> statements_;
};

Target plan(TClientDataSet &dataSet)
{
    // Apply relies on this test when it casts the same provider without checking.
    auto *provider = dynamic_cast<TDataSetProvider *>(dataSet.Provider());
    if (!provider)
        raiseDataSetError(QStringLiteral("%1: no database provider to apply the changes").arg(dataSet.Name()));
    Target t;
    t.dataSet = &dataSet;
    const QString table = provider->UpdateTableName();
    if (table.isEmpty())
        raiseDataSetError(QStringLiteral("%1: unable to tell the table to write the changes to").arg(dataSet.Name()));
    t.table = quotedIdentifier(table, "table");
    const bool byKey = provider->UpdateMode() == TUpdateMode::upWhereKey;
    QStringList values;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField &f = dataSet.Fields(i);
        t.columns.push_back(quotedIdentifier(f.FieldName(), "field"));
        t.newNames.push_back(QStringLiteral("N%1").arg(i));
        t.oldNames.push_back(QStringLiteral("O%1").arg(i));
        values << u':' + t.newNames.back();
        // Without key mode every field but the blobs must still hold its original value, so a row
        // another user has altered is not found. With fields ID (key), NAME and PHOTO (blob), key
        // mode gives {0} and the other modes {0, 1}.
        if (f.DataType() != FieldType::Blob && (!byKey || f.InKey()))
            t.whereFields.push_back(i);
    }
    // With an empty list the WHERE would have no condition to name a row by. This is asked even
    // when the log holds inserts alone.
    if (t.whereFields.empty())
        raiseDataSetError(byKey ? QStringLiteral("%1: no key fields to find the changed rows by").arg(dataSet.Name())
                                : QStringLiteral("%1: no fields to find the changed rows by").arg(dataSet.Name()));
    // Two columns A and B of table T give INSERT INTO T (A, B) VALUES (:N0, :N1), with the names
    // quoted. The arg call with several strings replaces all markers in one pass, so a percent
    // sign inside a name is not taken for a marker.
    t.insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(t.table, QStringList(t.columns.begin(), t.columns.end()).join(QStringLiteral(", ")),
                           values.join(QStringLiteral(", ")));
    t.changes = dataSet.ChangeLog();
    // A blob never read is written by no change: an UPDATE leaves it out as unchanged, a DELETE
    // does not need it. Any other place for one is refused before anything is written.
    for (const TChange &c : t.changes) {
        for (size_t i = 0; i < t.columns.size(); ++i) {
            const bool written = c.Kind == TUpdateKind::ukInsert
                                 || (c.Kind == TUpdateKind::ukModify && (*c.NewValues)[i] != (*c.OldValues)[i]);
            // An insert has no OldValues and a delete no NewValues. NewValues is read only when
            // written is true, which a delete never makes it, and OldValues is tested before use.
            const bool unread = (written && isNotFetched((*c.NewValues)[i]))
                                || (c.OldValues && isNotFetched((*c.OldValues)[i])
                                    && std::find(t.whereFields.begin(), t.whereFields.end(), int(i)) != t.whereFields.end());
            if (unread)
                raiseDataSetError(QStringLiteral("%1: field '%2' holds a value never read from the database; "
                                                 "nothing was written")
                                      .arg(dataSet.Name(), dataSet.Fields(int(i)).FieldName()));
        }
    }
    // Stable, so both groups keep the order of the log: insert A, delete B, modify C, delete D
    // becomes B, D, A, C.
    std::stable_partition(t.changes.begin(), t.changes.end(),
                          [](const TChange &c) { return c.Kind == TUpdateKind::ukDelete; });
    return t;
}

// Adds its parameters behind those already in params, so the SET values of an update stay in
// place. Original values 7 for ID and null for REGION give "ID = :O0 AND REGION IS NULL" and one
// parameter.
QString whereClause(const Target &t, const std::vector<Value> &old, Params &params)
{
    QString where;
    for (int i : t.whereFields) {
        if (!where.isEmpty())
            where += QStringLiteral(" AND ");
        // In SQL a comparison with NULL is not true, so "= :O1" with a null value would miss the
        // row.
        if (isNull(old[size_t(i)])) {
            where += t.columns[size_t(i)] + QStringLiteral(" IS NULL");
        } else {
            where += t.columns[size_t(i)] + QStringLiteral(" = :") + t.oldNames[size_t(i)];
            params.emplace_back(&t.oldNames[size_t(i)], &old[size_t(i)]);
        }
    }
    return where;
}

// Writes one change; returns the rows it reached (1 for an update that changes no field).
std::int64_t write(Writer &writer, const Target &t, const TChange &c)
{
    Params params;
    switch (c.Kind) {
    case TUpdateKind::ukInsert:
        for (size_t i = 0; i < t.columns.size(); ++i)
            params.emplace_back(&t.newNames[i], &(*c.NewValues)[i]);
        return writer.run(t.insertSql, params);
    case TUpdateKind::ukModify: {
        QString set;
        for (size_t i = 0; i < t.columns.size(); ++i) {
            if ((*c.NewValues)[i] == (*c.OldValues)[i])
                continue;
            if (!set.isEmpty())
                set += QStringLiteral(", ");
            // The N and O names keep the new and original value of one field apart, so a changed
            // key works: SET ID = :N0 WHERE ID = :O0.
            set += t.columns[i] + QStringLiteral(" = :") + t.newNames[i];
            params.emplace_back(&t.newNames[i], &(*c.NewValues)[i]);
        }
        // A modified row may hold its original values again. Returning 1 lets Apply count it as
        // written and merge it, instead of reporting the record as not found.
        if (set.isEmpty())
            return 1;
        const QString where = whereClause(t, *c.OldValues, params);
        return writer.run(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(t.table, set, where), params);
    }
    case TUpdateKind::ukDelete: {
        const QString where = whereClause(t, *c.OldValues, params);
        return writer.run(QStringLiteral("DELETE FROM %1 WHERE %2").arg(t.table, where), params);
    }
    }
    return 0;
}

// Rethrowing is how the type behind an exception_ptr is found out. The pointer must not be null;
// Apply asks only after testing it.
bool isUniqueViolation(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EFirebirdError &e) {
        return e.isUniqueViolation();
    } catch (...) {
        return false;
    }
}

} // namespace

int TApplyGroup::Apply(int maxErrors)
{
    // A dataset listed twice is kept once, or its changes would be written twice.
    std::vector<TClientDataSet *> active;
    for (TClientDataSet *ds : dataSets_)
        if (ds && ds->Active() && std::find(active.begin(), active.end(), ds) == active.end())
            active.push_back(ds);
    // All datasets are posted before the first is planned, because posting runs event handlers
    // that may touch another dataset of the group, and plan takes pointers into the rows.
    for (TClientDataSet *ds : active)
        ds->CheckBrowseMode();

    std::vector<Target> targets;
    Connection *connection = nullptr;
    for (TClientDataSet *ds : active) {
        if (ds->ChangeCount() == 0)
            continue;
        targets.push_back(plan(*ds));
        Connection &own = static_cast<TDataSetProvider *>(ds->Provider())->DataSet().SQLConnection();
        if (connection && connection != &own)
            raiseDataSetError(QStringLiteral("%1: the datasets applied together must share one connection")
                                  .arg(ds->Name()));
        connection = &own;
    }
    if (targets.empty())
        return 0;

    // Merging waits for the commit, since a rollback could not bring a merged change back into the
    // log.
    std::vector<std::pair<TClientDataSet *, RowId>> written;
    std::vector<Failure> failures;
    bool stopped = false;
    {
        Transaction transaction(*connection);
        {
            // The inner scope destroys the prepared statements before the transaction is committed
            // or rolled back.
            Writer writer(transaction);
            for (const Target &t : targets) {
                // Writes one change: null when written, else the database's refusal.
                const auto attempt = [&](const TChange &c) -> std::exception_ptr {
                    std::int64_t rows = 0;
                    try {
                        rows = write(writer, t, c);
                        // Raised inside the try, so the handler below turns it into a noted
                        // failure like a refusal from the database.
                        if (rows == 0)
                            raiseDataSetError(QStringLiteral("Record not found or changed by another user"));
                    } catch (const EDatabaseError &) {
                        return std::current_exception();
                    }
                    // Outside the try on purpose: this error is not counted against maxErrors but
                    // leaves Apply.
                    if (rows > 1)
                        raiseDataSetError(QStringLiteral("%1: a change reached %2 rows of %3; nothing was written")
                                              .arg(t.dataSet->Name())
                                              .arg(rows)
                                              .arg(t.table));
                    written.emplace_back(t.dataSet, c.Row);
                    return nullptr;
                };
                const auto fail = [&](const TChange &c, std::exception_ptr error) {
                    failures.push_back({t.dataSet, c.Row, c.Kind, std::move(error)});
                    // With maxErrors 0 the first failure stops the apply, with 2 the third does,
                    // and a negative value lets it run to the end.
                    stopped = maxErrors >= 0 && int(failures.size()) > maxErrors;
                };
                // An update or insert refused for a key another row still holds waits until
                // the others are written (that row may be moving away) and is tried again
                // while the retries make progress.
                std::vector<std::pair<const TChange *, std::exception_ptr>> waiting;
                for (const TChange &c : t.changes) {
                    std::exception_ptr error = attempt(c);
                    if (!error)
                        continue;
                    if (c.Kind != TUpdateKind::ukDelete && isUniqueViolation(error)) {
                        waiting.emplace_back(&c, std::move(error));
                        continue;
                    }
                    fail(c, std::move(error));
                    if (stopped)
                        break;
                }
                // Rows moving 1 to 2, 2 to 3 and 3 to 4: the first pass writes the last alone, the
                // next round writes 2 to 3, and the round after that 1 to 2. A round that writes
                // nothing ends the loop; any other shortens the list, so it terminates.
                for (bool progress = true; progress && !stopped && !waiting.empty();) {
                    progress = false;
                    for (auto it = waiting.begin(); it != waiting.end();) {
                        if (std::exception_ptr error = attempt(*it->first)) {
                            // The latest refusal replaces the first, as a retry may fail for
                            // another reason.
                            it->second = std::move(error);
                            ++it;
                        } else {
                            progress = true;
                            it = waiting.erase(it);
                        }
                    }
                }
                // Changes left waiting count as failures only now, so one that a retry wrote does
                // not use up maxErrors.
                for (auto &[c, error] : waiting) {
                    if (stopped)
                        break;
                    fail(*c, std::move(error));
                }
                if (stopped)
                    break;
            }
        }
        if (stopped)
            transaction.rollback();
        else
            transaction.commit();
    }
    // A commit that throws skips this, leaving the change logs as they were.
    if (!stopped)
        for (const auto &[ds, row] : written)
            ds->MergeChange(row);

    for (const Failure &f : failures) {
        TClientDataSet &ds = *f.dataSet;
        // Stands when there is no handler or the dataset has been closed, for instance by the
        // handler of an earlier failure.
        TReconcileAction action = TReconcileAction::raAbort;
        if (ds.OnReconcileError && ds.Active()) {
            if (ds.BookmarkValid(TBookmark{f.row}))
                ds.GotoBookmark(TBookmark{f.row});
            try {
                // Rethrown so that the handler gets a reference to the error with its real type.
                std::rethrow_exception(f.error);
            } catch (const std::exception &error) {
                action = ds.OnReconcileError(ds, error, f.kind);
            }
        }
        switch (action) {
        case TReconcileAction::raSkip: break;
        case TReconcileAction::raCancel: ds.CancelChange(f.row); break;
        case TReconcileAction::raMerge: ds.MergeChange(f.row); break;
        case TReconcileAction::raAbort: std::rethrow_exception(f.error);
        }
    }
    // Includes failures that a handler has since cancelled or merged.
    return int(failures.size());
}

} // namespace platform::db

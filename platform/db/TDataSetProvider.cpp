#include "platform/db/TDataSetProvider.h"

#include "platform/db/DataSetError.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/db/Statement.h"
#include "platform/db/TApplyGroup.h"
#include "platform/db/TClientDataSet.h"
#include "platform/db/Transaction.h"

#include <algorithm>

namespace platform::db {

namespace {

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
    def.Size = c.type == FieldType::String ? c.size : 0;
    return def;
}

} // namespace

QString TDataSetProvider::UpdateTableName() const
{
    if (!tableName_.isEmpty())
        return tableName_;
    if (dataSet_.CommandType() == TSQLCommandType::ctTable)
        return dataSet_.CommandText().trimmed();
    return fetchedTable_;
}

bool TDataSetProvider::linked(const TClientDataSet &dataSet)
{
    return dataSet.MasterSource() && !splitFields(dataSet.MasterFields()).isEmpty();
}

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
    link.hasRow = master.Active() &&
                  (!master.IsEmpty() || master.State() == TDataSetState::dsInsert);
    if (link.hasRow)
        for (const QString &name : masterFields)
            link.values.push_back(master.FieldByName(name).AsVariant());
    return link;
}

QString TDataSetProvider::selectText(const TClientDataSet &dataSet, const Link *link) const
{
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
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        columns << quotedIdentifier(dataSet.Fields(i).FieldName(), "field");
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(columns.isEmpty() ? QStringLiteral("*") : columns.join(QStringLiteral(", ")),
                           quotedIdentifier(dataSet_.CommandText().trimmed(), "table"));
    if (link) {
        QStringList where;
        for (const QString &f : link->fields)
            where << QStringLiteral("%1 = :%2").arg(quotedIdentifier(f, "field"), f.toUpper());
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    }
    return sql;
}

std::vector<std::vector<Value>> TDataSetProvider::read(const TClientDataSet &dataSet, const Link *link,
                                                       bool run, std::vector<TFieldDef> &columns)
{
    const QString sql = selectText(dataSet, link);
    return inTransaction(
        dataSet_.SQLConnection(),
        [&](Transaction &t) {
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
            fetchedTable_ = relations.size() == 1 ? relations.front() : QString();

            for (const QString &name : s.parameterNames())
                if (auto it = dataSet_.Params().constFind(name); it != dataSet_.Params().constEnd())
                    s.setParam(name, *it);
            if (link) {
                for (qsizetype i = 0; i < link->fields.size(); ++i) {
                    const QString name = link->fields[i].toUpper();
                    if (!s.parameterNames().contains(name))
                        raiseDataSetError(QStringLiteral("%1: the detail statement must take the parameter :%2")
                                              .arg(dataSet.Name(), name));
                    if (run)
                        s.setParam(name, link->values[size_t(i)]);
                }
            }
            return run ? s.fetchAll() : std::vector<Row>{};
        },
        Transaction::Access::ReadOnly);
}

void TDataSetProvider::Fetch(TClientDataSet &dataSet)
{
    fetched_.clear();
    std::vector<TFieldDef> columns;
    std::vector<std::vector<Value>> rows;
    if (detailFetch_ == TDetailFetch::dfByMaster && linked(dataSet)) {
        const Link link = masterLink(dataSet);
        rows = read(dataSet, &link, link.hasRow, columns);
        if (link.hasRow)
            fetched_.push_back(link.values);
    } else {
        rows = read(dataSet, nullptr, true, columns);
    }
    dataSet.LoadData(columns, std::move(rows));
}

void TDataSetProvider::MasterChanged(TClientDataSet &detail)
{
    if (detailFetch_ != TDetailFetch::dfByMaster || !linked(detail))
        return;
    const Link link = masterLink(detail);
    if (!link.hasRow || std::find(fetched_.begin(), fetched_.end(), link.values) != fetched_.end())
        return;
    std::vector<TFieldDef> columns;
    auto rows = read(detail, &link, true, columns);
    fetched_.push_back(link.values);
    if (!rows.empty())
        detail.AppendData(columns, std::move(rows));
}

int TDataSetProvider::ApplyUpdates(TClientDataSet &dataSet, int maxErrors)
{
    return TApplyGroup{&dataSet}.Apply(maxErrors);
}

void ApplyEachPostAndDelete(TClientDataSet &dataSet)
{
    const auto apply = [](TClientDataSet &ds) { ds.ApplyUpdates(0); };
    dataSet.AfterPost = apply;
    dataSet.AfterDelete = apply;
}

} // namespace platform::db

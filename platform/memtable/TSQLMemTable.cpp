#include "platform/memtable/TSQLMemTable.h"

#include "platform/db/DbError.h"

namespace platform::memtable {

using platform::db::EDatabaseError;
using platform::db::FieldType;
using platform::db::TFieldDef;
using platform::db::Value;

// The table is its own provider: opening hands over the structure and the rows prepared in
// load_, so the fields always follow defs_ and the rows start without cached changes.
TSQLMemTable::TSQLMemTable(const QString &name) : TClientDataSet(name)
{
    SetProvider(this);
}

void TSQLMemTable::AddFieldDef(const TMemFieldDef &def)
{
    if (Active())
        throw EDatabaseError("Cannot change the structure of an open table");
    defs_.push_back(def);
}

void TSQLMemTable::AddFieldDef(const QString &name, FieldType type, int size)
{
    AddFieldDef(TMemFieldDef{TFieldDef{name, type, size}, {}, {}});
}

void TSQLMemTable::Fetch(platform::db::TClientDataSet &dataSet)
{
    std::vector<TFieldDef> columns;
    columns.reserve(defs_.size());
    for (const TMemFieldDef &d : defs_)
        columns.push_back(d.Def);
    dataSet.LoadData(columns, std::move(load_));
    load_.clear();
}

void TSQLMemTable::applyShapes()
{
    for (const TMemFieldDef &d : defs_) {
        platform::db::TField &field = FieldByName(d.Def.Name);
        field.SetDisplayFormat(d.DisplayFormat);
        field.SetEditFormat(d.EditFormat);
    }
}

void TSQLMemTable::CreateTable()
{
    if (defs_.empty())
        throw EDatabaseError("A table needs at least one field");
    Close();
    load_.clear();
    Open();
    applyShapes();
}

void TSQLMemTable::EmptyTable()
{
    CreateTable();
}

void TSQLMemTable::CopyFrom(const TSQLMemTable &source)
{
    if (&source == this)
        return;
    // Every value first, while source is untouched; then this table's structure.
    std::vector<std::vector<Value>> rows;
    if (source.Active()) {
        const int count = source.DisplayRowCount();
        const int fields = source.FieldCount();
        rows.reserve(size_t(count));
        for (int r = 0; r < count; ++r) {
            std::vector<Value> row;
            row.reserve(size_t(fields));
            for (int f = 0; f < fields; ++f)
                row.push_back(source.DisplayValue(r, f));
            rows.push_back(std::move(row));
        }
    }
    Close();
    defs_ = source.defs_;
    for (const platform::db::TIndexDef &index : source.IndexDefs()) {
        bool known = false;
        for (const platform::db::TIndexDef &mine : IndexDefs())
            known = known || mine.Name.compare(index.Name, Qt::CaseInsensitive) == 0;
        if (!known)
            AddIndex(index.Name, index.Fields, index.Options);
    }
    if (!source.IndexName().isEmpty())
        SetIndexName(source.IndexName());
    else
        SetIndexFieldNames(source.IndexFieldNames());
    if (defs_.empty())
        return; // a source never defined: nothing to open
    load_ = std::move(rows);
    Open();
    applyShapes();
}

} // namespace platform::memtable

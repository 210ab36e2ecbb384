#pragma once
// The in-memory table of the component pack the prescription tables use: a client dataset
// whose structure (fields, their shapes, indexes) the program defines and whose rows live only
// in memory. Everything a client dataset offers applies: append, edit, post, delete,
// navigation, record count, locate, bookmarks, choosing the index by name, disabling the
// attached controls. Added here: creating the table empty, emptying it, and the batch copy of
// another table's structure and rows. Grids show it through platform::db::TDataSetTableModel.
//
// Window thread only (that of the table). The table owns its fields; it does not own its
// observers or the tables it copies from.

#include "platform/db/DataSetProvider.h"
#include "platform/db/TClientDataSet.h"

#include <QString>
#include <vector>

namespace platform::memtable {

// A field of the table with the shapes bound controls use (see platform::db::TField).
struct TMemFieldDef {
    platform::db::TFieldDef Def;
    QString DisplayFormat;
    QString EditFormat;
};

class TSQLMemTable : public platform::db::TClientDataSet, private platform::db::DataSetProvider {
public:
    explicit TSQLMemTable(const QString &name = QString());
    TSQLMemTable(const TSQLMemTable &) = delete;
    TSQLMemTable &operator=(const TSQLMemTable &) = delete;

    // The structure, changed only while the table is closed (EDatabaseError otherwise).
    // Indexes are added with AddIndex and chosen with SetIndexName.
    void AddFieldDef(const TMemFieldDef &def);
    void AddFieldDef(const QString &name, platform::db::FieldType type, int size = 0);
    const std::vector<TMemFieldDef> &FieldDefs() const { return defs_; }

    // Opens the table empty with its structure (closing it first when open).
    void CreateTable();
    // Removes every row; opens the table when it is closed.
    void EmptyTable();

    // The batch copy: this table takes source's fields and indexes (the index in use too) and
    // a copy of every row source shows, in source's order, and ends open on its first row.
    // source is neither moved nor changed; a row source is editing is copied as edited.
    void CopyFrom(const TSQLMemTable &source);

private:
    void Fetch(platform::db::TClientDataSet &dataSet) override;
    void applyShapes();

    std::vector<TMemFieldDef> defs_;
    std::vector<std::vector<platform::db::Value>> load_; // rows handed over by the next open
};

} // namespace platform::memtable

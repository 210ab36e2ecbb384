#pragma once
// Small datasets for the client dataset tests: a provider handing over fixed rows, and helpers
// that read a dataset back or record its events. Window thread only.

#include "platform/db/TClientDataSet.h"
#include "platform/text/Cp1252.h"

#include <QStringList>
#include <string>
#include <vector>

namespace dstest {

using namespace platform::db;

// The text of an error's 8-bit message.
inline QString message(const std::exception &e) { return platform::text::fromCp1252(e.what()); }

// Hands over the same columns and rows at every fetch.
class TableProvider : public DataSetProvider {
public:
    std::vector<TFieldDef> columns;
    std::vector<std::vector<Value>> rows;
    int fetches = 0;
    void Fetch(TClientDataSet &dataSet) override
    {
        ++fetches;
        dataSet.LoadData(columns, rows);
    }
};

// Patients: Numero, Nome text(20) required, Nascimento, Peso.
inline std::vector<TFieldDef> patientColumns()
{
    return {{"Numero", FieldType::Integer, 0, false, true},
            {"Nome", FieldType::String, 20, true, false},
            {"Nascimento", FieldType::Date, 0, false, false},
            {"Peso", FieldType::Float, 0, false, false}};
}

inline std::vector<Value> patient(int numero, const QString &nome, QDate nascimento = QDate(1970, 1, 1), double peso = 70.0)
{
    return {std::int32_t(numero), nome, nascimento, peso};
}

// Opens ds over the rows through provider (kept by the caller).
inline void openWith(TClientDataSet &ds, TableProvider &provider, std::vector<std::vector<Value>> rows,
                     std::vector<TFieldDef> columns = patientColumns())
{
    provider.columns = std::move(columns);
    provider.rows = std::move(rows);
    ds.SetProvider(&provider);
    ds.Open();
}

// The values of one field over the rows, in order, walking from the first row; the cursor is
// put back on the row it was on.
inline QStringList column(TClientDataSet &ds, const QString &field)
{
    QStringList out;
    const TBookmark here = ds.GetBookmark();
    const auto scroll = ds.AfterScroll;
    ds.AfterScroll = nullptr;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(field).AsString();
    if (ds.BookmarkValid(here))
        ds.GotoBookmark(here);
    ds.AfterScroll = scroll;
    return out;
}

// Records every event of ds by name.
struct EventLog {
    std::vector<std::string> events;
    explicit EventLog(TClientDataSet &ds)
    {
        const auto add = [this](TDataSetNotifyEvent &e, const char *name) {
            e = [this, name](TClientDataSet &) { events.push_back(name); };
        };
        add(ds.BeforeInsert, "BeforeInsert");
        add(ds.AfterInsert, "AfterInsert");
        add(ds.OnNewRecord, "OnNewRecord");
        add(ds.BeforeEdit, "BeforeEdit");
        add(ds.BeforePost, "BeforePost");
        add(ds.AfterPost, "AfterPost");
        add(ds.AfterCancel, "AfterCancel");
        add(ds.BeforeDelete, "BeforeDelete");
        add(ds.AfterDelete, "AfterDelete");
        add(ds.AfterScroll, "AfterScroll");
    }
    std::string joined() const
    {
        std::string s;
        for (const auto &e : events)
            s += (s.empty() ? "" : " ") + e;
        return s;
    }
};

} // namespace dstest

#pragma once
// A prepared SQL statement with named parameters, run in one transaction. The thread that uses
// its connection; the caller owns the object and the rows it fetches.
//
// Parameters are written ":NAME" (letters, digits, "_" and "$"; letter case ignored); the same
// name may appear several times and takes one value. Values are always bound, never put into
// the text. Colons inside quotes and comments are left alone; statements whose body holds PSQL
// variables (triggers, procedures) are prepared with ParamCheck::Off.
//
// Text travels as Windows-1252 in both directions, one byte per character: the SQL text itself,
// string parameters and string columns. CHAR columns come back as Firebird gives them, padded
// with blanks to their length; VARCHAR columns as stored.
//
// Column values (Value alternatives): SMALLINT -> int16, INTEGER -> int32, BIGINT -> int64,
// NUMERIC/DECIMAL with a scale -> double (without a scale as their integer type), FLOAT and
// DOUBLE PRECISION -> double, CHAR/VARCHAR -> QString, DATE -> QDate, TIME -> QTime,
// TIMESTAMP -> QDateTime (local time spec, milliseconds kept), BLOB of any sub-type -> QByteArray
// (read whole), BOOLEAN -> int16 0/1. NULL is std::monostate.

#include "platform/db/Value.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::db {

class Transaction;

// A result column as the dataset layer builds its fields from it.
struct Column {
    QString name;     // the name the statement gives it (its alias), upper case unless quoted
    QString relation; // table it comes from; empty for expressions
    QString field;    // column in that table; empty for expressions
    FieldType type = FieldType::Integer;
    int size = 0;     // strings: length in bytes (= characters, charset NONE); 0 otherwise
    int scale = 0;    // NUMERIC/DECIMAL: digits after the point, as a positive number
    bool nullable = true;
    bool textBlob = false; // BLOB SUB_TYPE TEXT (still read as bytes)
};

using Row = std::vector<Value>;

enum class ParamCheck { On, Off };

class Statement {
public:
    // Prepares sql in the transaction; every later run uses that transaction, which must
    // outlive the statement.
    // Throws EFirebirdError for a statement the engine refuses (unknown column, table...).
    Statement(Transaction &transaction, const QString &sql, ParamCheck check = ParamCheck::On);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Distinct parameter names, upper case, in order of first appearance.
    const QStringList &parameterNames() const;
    // Throws EDatabaseError when the statement has no such parameter.
    void setParam(const QString &name, const Value &value);
    void clearParams(); // every parameter back to "no value"

    // Columns of the rows the statement returns (a SELECT's, or a RETURNING clause's).
    const std::vector<Column> &columns() const;
    int columnIndex(const QString &name) const; // letter case ignored; -1 when absent

    bool returnsRows() const; // a SELECT (or SELECT-like) statement: run it with open()

    // Runs a statement that is not a SELECT. Returns the rows inserted, updated or deleted.
    // With RETURNING, the values are then in returned(). Throws EDatabaseError when a parameter
    // has no value.
    std::int64_t execute();
    const Row &returned() const; // empty unless the last execute returned values

    // Runs a SELECT and reads its rows one by one (blobs read whole).
    void open();
    bool fetch(Row &row); // false after the last row
    void close();         // also done by open, by the destructor and at the last row
    std::vector<Row> fetchAll(); // open, every row, close

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::db

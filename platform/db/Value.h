#pragma once
// The value of one column or parameter, shared by the Firebird access layer and the client
// datasets. Any thread; plain value type.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>
#include <variant>

namespace platform::db {

// Column types the system's tables use. Text is 8-bit in the database (Windows-1252) and
// held decoded here; blobs are binary and held as bytes.
enum class FieldType { Integer, SmallInt, BigInt, Float, String, Date, Time, DateTime, Blob };

// A blob of a row fetched without its blobs (TDataSetProvider::FetchBlobsOnDemand): the value
// is still only in the database. Client datasets hold it in their rows and read the value when
// a caller asks for it; it is never handed out by a field and never written to the database
// (Statement refuses it as a parameter).
struct NotFetched {
    bool operator==(const NotFetched &) const = default;
};

// std::monostate is SQL NULL. A timestamp is a wall-clock value without zone, held as UTC.
using Value = std::variant<std::monostate, std::int32_t, std::int16_t, std::int64_t, double,
                           QString, QDate, QTime, QDateTime, QByteArray, NotFetched>;

inline bool isNull(const Value &v) { return std::holds_alternative<std::monostate>(v); }
inline bool isNotFetched(const Value &v) { return std::holds_alternative<NotFetched>(v); }

} // namespace platform::db

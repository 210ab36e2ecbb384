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

// std::monostate is SQL NULL. A timestamp is a wall-clock value without zone, held as UTC.
using Value = std::variant<std::monostate, std::int32_t, std::int16_t, std::int64_t, double,
                           QString, QDate, QTime, QDateTime, QByteArray>;

inline bool isNull(const Value &v) { return std::holds_alternative<std::monostate>(v); }

} // namespace platform::db

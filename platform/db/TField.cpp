#include "platform/db/TField.h"

#include "platform/db/DataSetError.h"
#include "platform/db/FieldText.h"
#include "platform/db/TClientDataSet.h"
#include "platform/text/Cp1252.h"
#include "platform/text/Errors.h"

#include <QIODevice>
#include <cmath>
#include <limits>
#include <optional>

namespace platform::db {

namespace {

const QDate kTimeDate(1899, 12, 30); // the date of a time-only value, as the class library has it

[[noreturn]] void rangeError(const TField &f, double v, qint64 lo, qint64 hi)
{
    throw platform::EConvertError(platform::text::toCp1252(
        QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
            .arg(v, 0, 'g', 15).arg(f.FieldName()).arg(lo).arg(hi)));
}

qint64 toWhole(const TField &f, double v, qint64 lo, qint64 hi)
{
    double r = std::nearbyint(v); // half to even, as the class library rounds
    if (!std::isfinite(r) || r < double(lo) || r > double(hi))
        rangeError(f, v, lo, hi);
    return qint64(r);
}

qint64 checkRange(const TField &f, qint64 v, qint64 lo, qint64 hi)
{
    if (v < lo || v > hi)
        rangeError(f, double(v), lo, hi);
    return v;
}

QDateTime wallClock(const QDate &d, const QTime &t) { return QDateTime(d, t, Qt::UTC); }

// A number or date value of the field's own type (as stored), for formatting.
std::optional<double> numericValue(const Value &v)
{
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *i = std::get_if<std::int32_t>(&v))
        return *i;
    if (const auto *i = std::get_if<std::int16_t>(&v))
        return *i;
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return double(*i);
    return std::nullopt;
}

double numberOf(const Value &v) { return numericValue(v).value_or(0.0); }

QDateTime dateTimeOf(const Value &v)
{
    if (const auto *dt = std::get_if<QDateTime>(&v))
        return *dt;
    if (const auto *d = std::get_if<QDate>(&v))
        return wallClock(*d, QTime(0, 0));
    if (const auto *t = std::get_if<QTime>(&v))
        return wallClock(kTimeDate, *t);
    return QDateTime();
}

} // namespace

TField::TField(TClientDataSet &dataSet, const TFieldDef &def, int index)
    : dataSet_(dataSet), def_(def), index_(index)
{
    if (def_.DataType == FieldType::String && def_.Size <= 0)
        def_.Size = 20;
}

const Value &TField::current() const { return dataSet_.activeValue(index_); }

void TField::assign(Value value) { dataSet_.setFieldValue(*this, std::move(value)); }

void TField::accessError(const char *asType) const
{
    raiseDataSetError(QStringLiteral("Cannot access field '%1' as type %2")
                            .arg(def_.Name, QString::fromLatin1(asType)));
}

bool TField::IsNull() const { return isNull(current()); }

void TField::Clear() { assign(Value{}); }

Value TField::Coerce(const Value &value) const
{
    if (isNull(value))
        return value;
    if (const auto *s = std::get_if<QString>(&value)) {
        if (s->isEmpty())
            return Value{};
        switch (def_.DataType) {
        case FieldType::String: {
            QString t = platform::text::fromCp1252(platform::text::toCp1252(s->left(def_.Size)));
            return t;
        }
        case FieldType::Blob: return QByteArray::fromStdString(platform::text::toCp1252(*s));
        case FieldType::Date: return fieldtext::toDate(*s);
        case FieldType::Time: return fieldtext::toTime(*s);
        case FieldType::DateTime: {
            QDateTime dt = fieldtext::toDateTime(*s);
            return wallClock(dt.date(), dt.time());
        }
        case FieldType::Float: return fieldtext::toFloat(*s);
        default: return Coerce(Value(std::int64_t(fieldtext::toInteger(*s)))); // whole numbers take whole-number text only
        }
    }
    const auto wholeOf = [&](std::int64_t v) -> Value {
        switch (def_.DataType) {
        case FieldType::Integer:
            return qint32(checkRange(*this, v, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
        case FieldType::SmallInt:
            return qint16(checkRange(*this, v, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
        case FieldType::BigInt: return std::int64_t(v);
        case FieldType::Float: return double(v);
        case FieldType::String: return Coerce(QString::number(v));
        default: raiseDataSetError(QStringLiteral("Type mismatch for field '%1'").arg(def_.Name));
        }
    };
    if (const auto *i = std::get_if<std::int32_t>(&value))
        return wholeOf(*i);
    if (const auto *i = std::get_if<std::int16_t>(&value))
        return wholeOf(*i);
    if (const auto *i = std::get_if<std::int64_t>(&value))
        return wholeOf(*i);
    if (const auto *d = std::get_if<double>(&value)) {
        switch (def_.DataType) {
        case FieldType::Float:
            if (!std::isfinite(*d))
                throw platform::EConvertError(platform::text::toCp1252(
                    QStringLiteral("Invalid floating point value for field '%1'").arg(def_.Name)));
            return *d;
        case FieldType::Integer:
            return qint32(toWhole(*this, *d, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
        case FieldType::SmallInt:
            return qint16(toWhole(*this, *d, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
        case FieldType::BigInt:
            return std::int64_t(toWhole(*this, *d, -(qint64(1) << 53), qint64(1) << 53));
        case FieldType::String: return Coerce(fieldtext::fromFloat(*d));
        default: break;
        }
    } else if (const auto *dt = std::get_if<QDateTime>(&value)) {
        switch (def_.DataType) {
        case FieldType::Date: return dt->date();
        case FieldType::Time: return dt->time();
        case FieldType::DateTime: return wallClock(dt->date(), dt->time());
        case FieldType::String: return Coerce(fieldtext::fromDateTime(*dt));
        default: break;
        }
    } else if (const auto *d = std::get_if<QDate>(&value)) {
        switch (def_.DataType) {
        case FieldType::Date: return *d;
        case FieldType::DateTime: return wallClock(*d, QTime(0, 0));
        case FieldType::String: return Coerce(fieldtext::fromDate(*d));
        default: break;
        }
    } else if (const auto *t = std::get_if<QTime>(&value)) {
        switch (def_.DataType) {
        case FieldType::Time: return *t;
        case FieldType::DateTime: return wallClock(kTimeDate, *t);
        case FieldType::String: return Coerce(fieldtext::fromTime(*t));
        default: break;
        }
    } else if (const auto *b = std::get_if<QByteArray>(&value)) {
        if (b->isEmpty())
            return Value{};
        switch (def_.DataType) {
        case FieldType::Blob: return *b;
        case FieldType::String: return Coerce(platform::text::fromCp1252(std::string_view(b->constData(), size_t(b->size()))));
        default: break;
        }
    }
    raiseDataSetError(QStringLiteral("Type mismatch for field '%1'").arg(def_.Name));
}

Value TField::AsVariant() const { return current(); }

void TField::SetAsVariant(const Value &value) { assign(Coerce(value)); }

QString TField::AsString() const { return stringOf(current()); }

QString TField::stringOf(const Value &v)
{
    return std::visit(
        [](const auto &x) -> QString {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, NotFetched>)
                return QString(); // a blob not read yet never gets here: the dataset reads it first
            else if constexpr (std::is_same_v<T, QString>)
                return x;
            else if constexpr (std::is_same_v<T, double>)
                return fieldtext::fromFloat(x);
            else if constexpr (std::is_same_v<T, QDate>)
                return fieldtext::fromDate(x);
            else if constexpr (std::is_same_v<T, QTime>)
                return fieldtext::fromTime(x);
            else if constexpr (std::is_same_v<T, QDateTime>)
                return fieldtext::fromDateTime(x);
            else if constexpr (std::is_same_v<T, QByteArray>)
                return platform::text::fromCp1252(std::string_view(x.constData(), size_t(x.size())));
            else
                return QString::number(x);
        },
        v);
}

void TField::SetAsString(const QString &text) { assign(Coerce(text)); }

qint32 TField::AsInteger() const
{
    const Value &v = current();
    if (isNull(v))
        return 0;
    if (const auto *i = std::get_if<std::int32_t>(&v))
        return *i;
    if (const auto *i = std::get_if<std::int16_t>(&v))
        return *i;
    constexpr qint64 lo = std::numeric_limits<qint32>::min(), hi = std::numeric_limits<qint32>::max();
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return qint32(checkRange(*this, *i, lo, hi));
    if (const auto *d = std::get_if<double>(&v))
        return qint32(toWhole(*this, *d, lo, hi));
    if (const auto *s = std::get_if<QString>(&v))
        return qint32(checkRange(*this, fieldtext::toInteger(*s), lo, hi));
    accessError("Integer");
}

void TField::SetAsInteger(qint32 value) { assign(Coerce(value)); }

double TField::AsFloat() const
{
    const Value &v = current();
    if (isNull(v))
        return 0.0;
    if (const std::optional<double> n = numericValue(v))
        return *n;
    if (const auto *s = std::get_if<QString>(&v))
        return fieldtext::toFloat(*s);
    accessError("Float");
}

void TField::SetAsFloat(double value) { assign(Coerce(value)); }

QDateTime TField::AsDateTime() const
{
    const Value &v = current();
    if (isNull(v))
        return QDateTime();
    if (const auto *dt = std::get_if<QDateTime>(&v))
        return *dt;
    if (const auto *d = std::get_if<QDate>(&v))
        return wallClock(*d, QTime(0, 0));
    if (const auto *t = std::get_if<QTime>(&v))
        return wallClock(kTimeDate, *t);
    if (const auto *s = std::get_if<QString>(&v)) {
        QDateTime dt = fieldtext::toDateTime(*s);
        return wallClock(dt.date(), dt.time());
    }
    accessError("DateTime");
}

void TField::SetAsDateTime(const QDateTime &value)
{
    if (!value.isValid()) {
        Clear();
        return;
    }
    assign(Coerce(value));
}

bool TField::AsBoolean() const
{
    const Value &v = current();
    if (isNull(v))
        return false;
    if (const auto *i = std::get_if<std::int32_t>(&v))
        return *i != 0;
    if (const auto *i = std::get_if<std::int16_t>(&v))
        return *i != 0;
    if (const auto *i = std::get_if<std::int64_t>(&v))
        return *i != 0;
    if (const auto *s = std::get_if<QString>(&v)) {
        const QChar c = s->isEmpty() ? QChar() : s->at(0).toUpper();
        return c == QLatin1Char('T') || c == QLatin1Char('Y') || c == QLatin1Char('S');
    }
    accessError("Boolean");
}

void TField::SetAsBoolean(bool value)
{
    switch (def_.DataType) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::BigInt: assign(Coerce(qint32(value ? 1 : 0))); break;
    case FieldType::String: assign(Coerce(value ? QStringLiteral("True") : QStringLiteral("False"))); break;
    default: accessError("Boolean");
    }
}

QByteArray TField::AsBytes() const
{
    const Value &v = current();
    if (isNull(v))
        return QByteArray();
    if (const auto *b = std::get_if<QByteArray>(&v))
        return *b;
    if (const auto *s = std::get_if<QString>(&v))
        return QByteArray::fromStdString(platform::text::toCp1252(*s));
    accessError("Bytes");
}

void TField::SetAsBytes(const QByteArray &bytes) { assign(Coerce(bytes)); }

Value TField::OldValue() const { return dataSet_.oldValue(index_); }

QString TField::DisplayText() const { return DisplayTextOf(current()); }

QString TField::Text() const { return TextOf(current()); }

QString TField::DisplayTextOf(const Value &v) const
{
    if (def_.DataType == FieldType::Blob)
        return isNull(v) ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)");
    if (isNull(v) || displayFormat_.isEmpty())
        return stringOf(v);
    switch (def_.DataType) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::BigInt:
    case FieldType::Float: return fieldtext::formatFloat(displayFormat_, numberOf(v));
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: return fieldtext::formatDateTime(displayFormat_, dateTimeOf(v));
    default: return stringOf(v);
    }
}

QString TField::TextOf(const Value &v) const
{
    if (isNull(v))
        return QString();
    switch (def_.DataType) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::BigInt:
    case FieldType::Float: {
        const QString &f = editFormat_.isEmpty() ? displayFormat_ : editFormat_;
        return f.isEmpty() ? stringOf(v) : fieldtext::formatFloat(f, numberOf(v));
    }
    default: return stringOf(v);
    }
}

void TField::LoadFromStream(QIODevice &stream) { SetAsBytes(stream.readAll()); }

void TField::SaveToStream(QIODevice &stream) const
{
    const QByteArray bytes = AsBytes();
    if (!bytes.isEmpty() && stream.write(bytes) != bytes.size())
        raiseDataSetError(QStringLiteral("Cannot write field '%1' to the stream: %2")
                                .arg(def_.Name, stream.errorString()));
}

qint64 TField::BlobSize() const { return AsBytes().size(); }

} // namespace platform::db

#include "platform/db/Statement.h"

#include "platform/db/DbError.h"
#include "platform/db/FirebirdPrivate.h"
#include "platform/db/Transaction.h"
#include "platform/text/Cp1252.h"

#include <ibase.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace platform::db {
namespace {

using Firebird::FbException;
using Firebird::IMessageMetadata;

constexpr unsigned kSegment = 32768;     // bytes per blob segment written
constexpr unsigned kMaxVarying = 32765; // longest VARCHAR value Firebird takes

// The SQL with ":NAME" replaced by "?", and which name each "?" stands for.
struct ParsedSql {
    std::string text; // Windows-1252
    QStringList names;
    std::vector<int> placeholders;
};

bool nameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool namePart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

ParsedSql parseSql(const QString &sql, ParamCheck check)
{
    ParsedSql out;
    if (check == ParamCheck::Off) {
        out.text = text::toCp1252(sql);
        return out;
    }
    QString translated;
    translated.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') { // literal or quoted identifier; a doubled quote stays in
            const qsizetype end = sql.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            translated += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            translated += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            translated += QStringView(sql).mid(i, stop - i);
            i = stop;
        } else if (c == u':' && i + 1 < n && nameStart(sql[i + 1])) {
            qsizetype end = i + 1;
            while (end < n && namePart(sql[end]))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1).toUpper();
            qsizetype index = out.names.indexOf(name);
            if (index < 0) {
                index = out.names.size();
                out.names.append(name);
            }
            out.placeholders.push_back(int(index));
            translated += u'?';
            i = end;
        } else {
            translated += c;
            ++i;
        }
    }
    out.text = text::toCp1252(translated);
    return out;
}

FieldType fieldTypeOf(unsigned sqlType, int scale)
{
    switch (sqlType) {
    case SQL_SHORT:
        return scale < 0 ? FieldType::Float : FieldType::SmallInt;
    case SQL_LONG:
        return scale < 0 ? FieldType::Float : FieldType::Integer;
    case SQL_INT64:
        return scale < 0 ? FieldType::Float : FieldType::BigInt;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldType::Float;
    case SQL_TEXT:
    case SQL_VARYING:
        return FieldType::String;
    case SQL_TYPE_DATE:
        return FieldType::Date;
    case SQL_TYPE_TIME:
        return FieldType::Time;
    case SQL_TIMESTAMP:
        return FieldType::DateTime;
    case SQL_BOOLEAN:
        return FieldType::SmallInt;
    default:
        return FieldType::Blob;
    }
}

// ISC_TIME counts ten-thousandths of a second; Qt keeps milliseconds.
ISC_TIME encodeTime(const QTime &t)
{
    if (!t.isValid())
        throw EDatabaseError("Invalid time value");
    return fb::util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()),
                                  unsigned(t.msec()) * 10);
}

QTime decodeTime(ISC_TIME value)
{
    unsigned h = 0, m = 0, s = 0, fraction = 0;
    fb::util()->decodeTime(value, &h, &m, &s, &fraction);
    return QTime(int(h), int(m), int(s), int(fraction / 10));
}

ISC_DATE encodeDate(const QDate &d)
{
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        throw EDatabaseError("Date out of range or invalid: " +
                             d.toString(Qt::ISODate).toStdString());
    return fb::util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
}

QDate decodeDate(ISC_DATE value)
{
    unsigned y = 0, m = 0, d = 0;
    fb::util()->decodeDate(value, &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

// The bytes a text or byte value stands for in the database (byte values shared, not copied).
std::optional<QByteArray> bytesOf(const Value &value)
{
    if (const auto *s = std::get_if<QString>(&value))
        return QByteArray::fromStdString(text::toCp1252(*s));
    if (const auto *b = std::get_if<QByteArray>(&value))
        return *b;
    return std::nullopt;
}

bool isBytesOrText(const Value &value)
{
    return std::holds_alternative<QString>(value) || std::holds_alternative<QByteArray>(value);
}

// Type, length, scale, sub-type and character set of one input slot.
struct SlotType {
    unsigned type = 0;
    unsigned length = 0;
    int scale = 0;
    int subType = 0;
    unsigned charSet = 0;
    bool operator==(const SlotType &) const = default;
};

} // namespace

struct Statement::Impl {
    Transaction &transaction;
    Firebird::IStatement *statement = nullptr;
    unsigned type = 0;
    ParsedSql parsed;
    std::vector<std::optional<Value>> values; // per name

    IMessageMetadata *described = nullptr; // input as the engine describes it
    IMessageMetadata *input = nullptr;     // input as the values are sent
    std::vector<SlotType> inputTypes;
    std::vector<std::uint64_t> inputBuffer;

    IMessageMetadata *output = nullptr;
    std::vector<std::uint64_t> outputBuffer;
    std::vector<Column> columns;

    Firebird::IResultSet *cursor = nullptr;
    Row returned;

    explicit Impl(Transaction &t) : transaction(t) {}

    ~Impl()
    {
        closeCursor();
        fb::release(described);
        fb::release(input);
        fb::release(output);
        if (statement) {
            try {
                fb::Status status;
                statement->free(&status);
                statement = nullptr;
            } catch (const FbException &) {
                fb::release(statement);
            }
        }
    }

    Transaction::Impl &activeTransaction() const
    {
        Transaction::Impl *t = transaction.impl();
        if (!t->handle || !t->connection || !t->connection->attachment)
            throw EDatabaseError("The transaction is no longer active");
        return *t;
    }

    void closeCursor()
    {
        if (!cursor)
            return;
        try {
            fb::Status status;
            cursor->close(&status);
            cursor = nullptr;
        } catch (const FbException &) {
            fb::release(cursor);
        }
    }

    void describeOutput(fb::Status &status)
    {
        output = statement->getOutputMetadata(&status);
        const unsigned count = output->getCount(&status);
        outputBuffer.assign((output->getMessageLength(&status) + 7) / 8, 0);
        columns.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            Column c;
            c.name = text::fromCp1252(output->getAlias(&status, i));
            c.relation = text::fromCp1252(output->getRelation(&status, i));
            c.field = text::fromCp1252(output->getField(&status, i));
            const unsigned sqlType = output->getType(&status, i) & ~1u;
            const int scale = output->getScale(&status, i);
            c.type = fieldTypeOf(sqlType, scale);
            if (c.type == FieldType::String)
                c.size = int(output->getLength(&status, i));
            c.scale = scale < 0 && sqlType != SQL_BLOB ? -scale : 0;
            c.nullable = output->isNullable(&status, i);
            c.textBlob = sqlType == SQL_BLOB && output->getSubType(&status, i) == 1;
            columns.push_back(std::move(c));
        }
    }

    // ---- input ----

    SlotType slotType(fb::Status &status, unsigned i, const Value &value) const
    {
        SlotType s;
        const unsigned describedType = described->getType(&status, i) & ~1u;
        if (isNull(value)) {
            s.type = describedType;
            s.length = described->getLength(&status, i);
            s.scale = described->getScale(&status, i);
            s.subType = described->getSubType(&status, i);
            s.charSet = described->getCharSet(&status, i);
            return s;
        }
        if (describedType == SQL_BLOB) {
            if (!isBytesOrText(value))
                throw EDatabaseError("Parameter " + nameOfSlot(i) +
                                     ": a blob takes bytes or text only");
            s.type = SQL_BLOB;
            s.length = sizeof(ISC_QUAD);
            s.subType = described->getSubType(&status, i);
            return s;
        }
        std::visit(
            [&](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::int16_t>) {
                    s.type = SQL_SHORT, s.length = 2;
                } else if constexpr (std::is_same_v<T, std::int32_t>) {
                    s.type = SQL_LONG, s.length = 4;
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    s.type = SQL_INT64, s.length = 8;
                } else if constexpr (std::is_same_v<T, double>) {
                    s.type = SQL_DOUBLE, s.length = 8;
                } else if constexpr (std::is_same_v<T, QDate>) {
                    s.type = SQL_TYPE_DATE, s.length = sizeof(ISC_DATE);
                } else if constexpr (std::is_same_v<T, QTime>) {
                    s.type = SQL_TYPE_TIME, s.length = sizeof(ISC_TIME);
                } else if constexpr (std::is_same_v<T, QDateTime>) {
                    s.type = SQL_TIMESTAMP, s.length = sizeof(ISC_TIMESTAMP);
                } else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QByteArray>) {
                    // Room for the column's length, or for the value when it is longer, so
                    // that the engine (not this layer) reports a text too long for its column.
                    const std::size_t bytes = std::size_t(bytesOf(value)->size());
                    if (bytes > kMaxVarying)
                        throw EDatabaseError("Parameter " + nameOfSlot(i) + ": text of " +
                                             std::to_string(bytes) + " bytes is too long");
                    unsigned room = describedType == SQL_TEXT || describedType == SQL_VARYING
                                        ? described->getLength(&status, i)
                                        : 0;
                    s.type = SQL_VARYING;
                    s.length = std::max({room, unsigned(bytes), 1u});
                }
            },
            value);
        return s;
    }

    std::string nameOfSlot(unsigned i) const
    {
        return parsed.placeholders.empty() ? "#" + std::to_string(i + 1)
                                    : parsed.names[parsed.placeholders[i]].toStdString();
    }

    // Builds the input message from the values; returns false when there is none.
    bool bindInput(fb::Status &status, Firebird::ITransaction *handle)
    {
        const unsigned count = described->getCount(&status);
        if (count == 0)
            return false;
        if (count != parsed.placeholders.size())
            throw EDatabaseError("The statement has " + std::to_string(count) +
                                 " parameters but names " + std::to_string(parsed.placeholders.size()));

        std::vector<const Value *> slotValues(count);
        std::vector<SlotType> types(count);
        for (unsigned i = 0; i < count; ++i) {
            const std::optional<Value> &v = values[std::size_t(parsed.placeholders[i])];
            if (!v)
                throw EDatabaseError("No value for parameter " + nameOfSlot(i));
            slotValues[i] = &*v;
            types[i] = slotType(status, i, *v);
        }

        if (!input || types != inputTypes) {
            Firebird::IMetadataBuilder *builder = described->getBuilder(&status);
            try {
                for (unsigned i = 0; i < count; ++i) {
                    builder->setType(&status, i, types[i].type | 1u);
                    builder->setLength(&status, i, types[i].length);
                    builder->setScale(&status, i, types[i].scale);
                    builder->setSubType(&status, i, types[i].subType);
                    builder->setCharSet(&status, i, types[i].charSet);
                }
                IMessageMetadata *built = builder->getMetadata(&status);
                fb::release(builder);
                fb::release(input);
                input = built;
            } catch (...) {
                fb::release(builder);
                throw;
            }
            inputTypes = types;
            inputBuffer.assign((input->getMessageLength(&status) + 7) / 8, 0);
        }

        auto *base = reinterpret_cast<unsigned char *>(inputBuffer.data());
        for (unsigned i = 0; i < count; ++i) {
            unsigned char *data = base + input->getOffset(&status, i);
            auto *null = reinterpret_cast<short *>(base + input->getNullOffset(&status, i));
            const Value &value = *slotValues[i];
            *null = isNull(value) ? -1 : 0;
            if (isNull(value))
                continue;
            if (types[i].type == SQL_BLOB) {
                const ISC_QUAD id = writeBlob(status, handle, *bytesOf(value));
                std::memcpy(data, &id, sizeof id);
                continue;
            }
            std::visit(
                [&](const auto &v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, std::int16_t> ||
                                  std::is_same_v<T, std::int32_t> ||
                                  std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) {
                        std::memcpy(data, &v, sizeof v);
                    } else if constexpr (std::is_same_v<T, QDate>) {
                        const ISC_DATE d = encodeDate(v);
                        std::memcpy(data, &d, sizeof d);
                    } else if constexpr (std::is_same_v<T, QTime>) {
                        const ISC_TIME t = encodeTime(v);
                        std::memcpy(data, &t, sizeof t);
                    } else if constexpr (std::is_same_v<T, QDateTime>) {
                        const ISC_TIMESTAMP ts{encodeDate(v.date()), encodeTime(v.time())};
                        std::memcpy(data, &ts, sizeof ts);
                    } else if constexpr (std::is_same_v<T, QString> ||
                                         std::is_same_v<T, QByteArray>) {
                        const QByteArray bytes = *bytesOf(value);
                        const auto length = static_cast<unsigned short>(bytes.size());
                        std::memcpy(data, &length, sizeof length);
                        std::memcpy(data + sizeof length, bytes.constData(), std::size_t(bytes.size()));
                    }
                },
                value);
        }
        return true;
    }

    ISC_QUAD writeBlob(fb::Status &status, Firebird::ITransaction *handle,
                       const QByteArray &bytes)
    {
        ISC_QUAD id{};
        Firebird::IBlob *blob = activeTransaction().connection->attachment->createBlob(
            &status, handle, &id, 0, nullptr);
        try {
            const auto size = std::size_t(bytes.size());
            for (std::size_t at = 0; at < size; at += kSegment) {
                const auto length = unsigned(std::min<std::size_t>(kSegment, size - at));
                blob->putSegment(&status, length, bytes.constData() + at);
            }
            blob->close(&status);
        } catch (...) {
            try {
                fb::Status cancel;
                blob->cancel(&cancel);
            } catch (const FbException &) {
                fb::release(blob);
            }
            throw;
        }
        return id;
    }

    // ---- output ----

    QByteArray readBlob(fb::Status &status, Firebird::ITransaction *handle, ISC_QUAD id)
    {
        Firebird::IBlob *blob = activeTransaction().connection->attachment->openBlob(
            &status, handle, &id, 0, nullptr);
        QByteArray bytes;
        try {
            const unsigned char item = isc_info_blob_total_length;
            unsigned char info[32] = {};
            blob->getInfo(&status, 1, &item, sizeof info, info);
            if (info[0] == isc_info_blob_total_length) {
                const int length = isc_portable_integer(info + 1, 2);
                bytes.reserve(isc_portable_integer(info + 3, short(length)));
            }
            std::array<char, 65535> chunk;
            for (;;) {
                unsigned got = 0;
                const int result = blob->getSegment(&status, unsigned(chunk.size()), chunk.data(),
                                                    &got);
                if (result == Firebird::IStatus::RESULT_NO_DATA)
                    break;
                bytes.append(chunk.data(), qsizetype(got));
            }
            blob->close(&status);
        } catch (...) {
            fb::release(blob);
            throw;
        }
        return bytes;
    }

    Row decodeRow(fb::Status &status, Firebird::ITransaction *handle)
    {
        Row row;
        row.reserve(columns.size());
        const auto *base = reinterpret_cast<const unsigned char *>(outputBuffer.data());
        for (unsigned i = 0; i < columns.size(); ++i) {
            if (*reinterpret_cast<const short *>(base + output->getNullOffset(&status, i))) {
                row.emplace_back(std::monostate{});
                continue;
            }
            const unsigned char *data = base + output->getOffset(&status, i);
            const unsigned sqlType = output->getType(&status, i) & ~1u;
            const int scale = output->getScale(&status, i);
            // Divided, not multiplied by 0.01..., so 123456 with scale -2 reads exactly as 1234.56.
            auto scaled = [scale](auto raw) { return double(raw) / std::pow(10.0, -scale); };
            switch (sqlType) {
            case SQL_SHORT: {
                std::int16_t v;
                std::memcpy(&v, data, sizeof v);
                row.emplace_back(scale < 0 ? Value(scaled(v)) : Value(v));
                break;
            }
            case SQL_LONG: {
                std::int32_t v;
                std::memcpy(&v, data, sizeof v);
                row.emplace_back(scale < 0 ? Value(scaled(v)) : Value(v));
                break;
            }
            case SQL_INT64: {
                std::int64_t v;
                std::memcpy(&v, data, sizeof v);
                row.emplace_back(scale < 0 ? Value(scaled(v)) : Value(v));
                break;
            }
            case SQL_FLOAT: {
                float v;
                std::memcpy(&v, data, sizeof v);
                row.emplace_back(double(v));
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                double v;
                std::memcpy(&v, data, sizeof v);
                row.emplace_back(v);
                break;
            }
            case SQL_TEXT:
                row.emplace_back(text::fromCp1252(std::string_view(
                    reinterpret_cast<const char *>(data), output->getLength(&status, i))));
                break;
            case SQL_VARYING: {
                unsigned short length;
                std::memcpy(&length, data, sizeof length);
                row.emplace_back(text::fromCp1252(std::string_view(
                    reinterpret_cast<const char *>(data + sizeof length), length)));
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE v;
                std::memcpy(&v, data, sizeof v);
                row.emplace_back(decodeDate(v));
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_TIME v;
                std::memcpy(&v, data, sizeof v);
                row.emplace_back(decodeTime(v));
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP v;
                std::memcpy(&v, data, sizeof v);
                // Timestamps carry no zone: held as UTC so that no summer-time gap of the
                // machine's zone can move the wall-clock value read.
                row.emplace_back(QDateTime(decodeDate(v.timestamp_date),
                                           decodeTime(v.timestamp_time), Qt::UTC));
                break;
            }
            case SQL_BOOLEAN:
                row.emplace_back(std::int16_t(*data ? 1 : 0));
                break;
            case SQL_BLOB: {
                ISC_QUAD id;
                std::memcpy(&id, data, sizeof id);
                row.emplace_back(readBlob(status, handle, id));
                break;
            }
            default:
                throw EDatabaseError("Column " + columns[i].name.toStdString() +
                                     " has a type this program does not read");
            }
        }
        return row;
    }
};

Statement::Statement(Transaction &transaction, const QString &sql, ParamCheck check)
    : impl_(std::make_unique<Impl>(transaction))
{
    Transaction::Impl &t = impl_->activeTransaction();
    impl_->parsed = parseSql(sql, check);
    impl_->values.resize(std::size_t(impl_->parsed.names.size()));
    try {
        fb::Status status;
        impl_->statement = t.connection->attachment->prepare(
            &status, t.handle, unsigned(impl_->parsed.text.size()), impl_->parsed.text.c_str(),
            3, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        impl_->type = impl_->statement->getType(&status);
        impl_->described = impl_->statement->getInputMetadata(&status);
        impl_->describeOutput(status);
    } catch (const FbException &error) {
        fb::raise(error);
    }
}

Statement::~Statement() = default;

const QStringList &Statement::parameterNames() const
{
    return impl_->parsed.names;
}

void Statement::setParam(const QString &name, const Value &value)
{
    const qsizetype index = impl_->parsed.names.indexOf(name.toUpper());
    if (index < 0)
        throw EDatabaseError("Parameter " + text::toCp1252(name) + " not found");
    if (isNotFetched(value))
        throw EDatabaseError("Parameter " + text::toCp1252(name) +
                             ": a blob that was never read from the database cannot be written");
    impl_->values[std::size_t(index)] = value;
}

void Statement::clearParams()
{
    for (auto &v : impl_->values)
        v.reset();
}

const std::vector<Column> &Statement::columns() const
{
    return impl_->columns;
}

int Statement::columnIndex(const QString &name) const
{
    for (std::size_t i = 0; i < impl_->columns.size(); ++i)
        if (impl_->columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool Statement::returnsRows() const
{
    return impl_->type == isc_info_sql_stmt_select ||
           impl_->type == isc_info_sql_stmt_select_for_upd;
}

std::int64_t Statement::execute()
{
    if (returnsRows())
        throw EDatabaseError("The statement returns rows: open it instead of executing it");
    impl_->closeCursor();
    impl_->returned.clear();
    Transaction::Impl &t = impl_->activeTransaction();
    try {
        fb::Status status;
        const bool hasInput = impl_->bindInput(status, t.handle);
        const bool hasOutput = !impl_->columns.empty();
        impl_->statement->execute(&status, t.handle, hasInput ? impl_->input : nullptr,
                                  hasInput ? impl_->inputBuffer.data() : nullptr,
                                  hasOutput ? impl_->output : nullptr,
                                  hasOutput ? impl_->outputBuffer.data() : nullptr);
        if (hasOutput)
            impl_->returned = impl_->decodeRow(status, t.handle);
        return std::int64_t(impl_->statement->getAffectedRecords(&status));
    } catch (const FbException &error) {
        fb::raise(error);
    }
}

const Row &Statement::returned() const
{
    return impl_->returned;
}

void Statement::open()
{
    if (!returnsRows())
        throw EDatabaseError("The statement returns no rows: execute it instead of opening it");
    impl_->closeCursor();
    Transaction::Impl &t = impl_->activeTransaction();
    try {
        fb::Status status;
        const bool hasInput = impl_->bindInput(status, t.handle);
        impl_->cursor = impl_->statement->openCursor(
            &status, t.handle, hasInput ? impl_->input : nullptr,
            hasInput ? impl_->inputBuffer.data() : nullptr, impl_->output, 0);
    } catch (const FbException &error) {
        fb::raise(error);
    }
}

bool Statement::fetch(Row &row)
{
    if (!impl_->cursor)
        return false;
    Transaction::Impl &t = impl_->activeTransaction();
    try {
        fb::Status status;
        if (impl_->cursor->fetchNext(&status, impl_->outputBuffer.data()) !=
            Firebird::IStatus::RESULT_OK) {
            impl_->closeCursor();
            return false;
        }
        row = impl_->decodeRow(status, t.handle);
        return true;
    } catch (const FbException &error) {
        fb::raise(error);
    }
}

void Statement::close()
{
    impl_->closeCursor();
}

std::vector<Row> Statement::fetchAll()
{
    open();
    std::vector<Row> rows;
    Row row;
    while (fetch(row))
        rows.push_back(std::move(row));
    return rows;
}

} // namespace platform::db

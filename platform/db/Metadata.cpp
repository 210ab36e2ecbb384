#include "platform/db/Metadata.h"

#include "platform/db/DbError.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/text/Cp1252.h"

#include <QRegularExpression>

namespace platform::db {
namespace {

bool anyRow(Connection &connection, const QString &sql,
            std::initializer_list<std::pair<const char *, QString>> params)
{
    return inTransaction(
        connection,
        [&](Transaction &t) {
            Statement s(t, sql);
            for (const auto &[name, value] : params)
                s.setParam(QString::fromLatin1(name), value.trimmed().toUpper());
            return !s.fetchAll().empty();
        },
        Transaction::Access::ReadOnly);
}

} // namespace

bool tableExists(Connection &connection, const QString &table)
{
    return anyRow(connection,
                  QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :T"),
                  {{"T", table}});
}

bool columnExists(Connection &connection, const QString &table, const QString &column)
{
    return anyRow(connection,
                  QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS "
                                 "WHERE RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = :C"),
                  {{"T", table}, {"C", column}});
}

bool generatorExists(Connection &connection, const QString &generator)
{
    return anyRow(connection,
                  QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :G"),
                  {{"G", generator}});
}

std::int64_t generatorNextValue(Connection &connection, const QString &generator,
                                std::int64_t increment)
{
    // GEN_ID takes no parameter for its name: only a plain identifier goes into the text.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!plain.match(generator).hasMatch())
        throw EDatabaseError("Invalid generator name: " + text::toCp1252(generator));
    return inTransaction(connection, [&](Transaction &t) {
        // The engine cannot type a parameter here either: the increment is a number we format.
        Statement s(t, QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE")
                           .arg(generator.toUpper())
                           .arg(increment));
        const std::vector<Row> rows = s.fetchAll();
        return std::get<std::int64_t>(rows.at(0).at(0));
    });
}

} // namespace platform::db

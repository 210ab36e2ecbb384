#include "DbFixture.h"

using namespace platform::db;

void PrintTo(const QByteArray &value, std::ostream *out)
{
    *out << value.size() << " bytes";
}

void PrintTo(const QDate &value, std::ostream *out)
{
    *out << value.toString(Qt::ISODate).toStdString();
}

void PrintTo(const QTime &value, std::ostream *out)
{
    *out << value.toString(Qt::ISODateWithMs).toStdString();
}

void PrintTo(const QDateTime &value, std::ostream *out)
{
    *out << value.toString(Qt::ISODateWithMs).toStdString();
}

void DbTest::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    db_.create(params());
}

ConnectionParams DbTest::params() const
{
    return {dir_.filePath(QStringLiteral("test.fdb")), QStringLiteral("SYSDBA"), {}, {}};
}

void DbTest::exec(std::initializer_list<const char *> statements)
{
    for (const char *sql : statements)
        inTransaction(db_, [&](Transaction &t) {
            Statement(t, QString::fromUtf8(sql), ParamCheck::Off).execute();
        });
}

std::vector<Row> DbTest::query(const QString &sql)
{
    return inTransaction(
        db_, [&](Transaction &t) { return Statement(t, sql).fetchAll(); },
        Transaction::Access::ReadOnly);
}

// How engine errors are classified: a table of statements and the class each must fall in,
// a lock conflict between two connections, and failures to connect.
#include "DbFixture.h"

#include "platform/db/DbError.h"

#include <ibase.h>

using namespace platform::db;

namespace {

enum class Kind { UnknownColumn, UnknownTable, UndefinedGenerator, Unique, Truncation, Other };

std::vector<Kind> kindsOf(const EFirebirdError &e)
{
    std::vector<Kind> kinds;
    if (e.isUnknownColumn())
        kinds.push_back(Kind::UnknownColumn);
    if (e.isUnknownTable())
        kinds.push_back(Kind::UnknownTable);
    if (e.isUndefinedGenerator())
        kinds.push_back(Kind::UndefinedGenerator);
    if (e.isUniqueViolation())
        kinds.push_back(Kind::Unique);
    if (e.isStringTruncation())
        kinds.push_back(Kind::Truncation);
    if (kinds.empty())
        kinds.push_back(Kind::Other);
    return kinds;
}

// Runs sql (with :V bound to value when it names it) and returns the error it raises.
std::optional<EFirebirdError> errorOf(Connection &db, const char *sql, const Value &value)
{
    try {
        inTransaction(db, [&](Transaction &t) {
            Statement s(t, QString::fromLatin1(sql));
            if (s.parameterNames().contains(QStringLiteral("V")))
                s.setParam(QStringLiteral("V"), value);
            if (s.returnsRows())
                s.fetchAll();
            else
                s.execute();
        });
    } catch (const EFirebirdError &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

TEST_F(DbTest, StatementErrorsAreClassified)
{
    exec({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(5), U INTEGER UNIQUE)",
          "CREATE UNIQUE INDEX T_V ON T (V)", "INSERT INTO T VALUES (1, 'um', 1)"});
    struct Case {
        const char *sql;
        Value value;
        Kind kind;
        int sqlCode;
        const char *sqlState;
        std::intptr_t gds;
    };
    const Case cases[] = {
        {"SELECT NOPE FROM T", {}, Kind::UnknownColumn, -206, "42S22", isc_dsql_field_err},
        {"UPDATE T SET NOPE = 1", {}, Kind::UnknownColumn, -206, "42S22", isc_dsql_field_err},
        {"SELECT * FROM NOPE", {}, Kind::UnknownTable, -204, "42S02", isc_dsql_relation_err},
        {"INSERT INTO NOPE (A) VALUES (1)", {}, Kind::UnknownTable, -204, "42S02",
         isc_dsql_relation_err},
        {"SELECT GEN_ID(NOPE, 0) FROM RDB$DATABASE", {}, Kind::UndefinedGenerator, 0, "", 0},
        {"INSERT INTO T (ID) VALUES (1)", {}, Kind::Unique, -803, "23000",
         isc_unique_key_violation},
        {"INSERT INTO T (ID, U) VALUES (2, 1)", {}, Kind::Unique, -803, "23000",
         isc_unique_key_violation},
        {"INSERT INTO T (ID, V) VALUES (3, 'um')", {}, Kind::Unique, -803, "23000", isc_no_dup},
        {"INSERT INTO T (ID, V) VALUES (4, 'longo demais')", {}, Kind::Truncation, 0,
         "22001", 0},
        {"INSERT INTO T (ID, V) VALUES (5, :V)", QStringLiteral("também longo"),
         Kind::Truncation, 0, "22001", 0},
        {"SELECT 1 / 0 FROM RDB$DATABASE", {}, Kind::Other, 0, "", 0},
        {"INSERT INTO T (ID) VALUES (NULL)", {}, Kind::Other, 0, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const std::optional<EFirebirdError> e = errorOf(db_, c.sql, c.value);
        ASSERT_TRUE(e.has_value()) << "no error";
        EXPECT_EQ(kindsOf(*e), std::vector<Kind>{c.kind}) << e->what();
        EXPECT_FALSE(e->isLockConflict());
        EXPECT_FALSE(e->isConnectionFailure());
        EXPECT_FALSE(std::string(e->what()).empty());
        if (c.sqlCode) {
            EXPECT_EQ(e->sqlCode(), c.sqlCode) << e->what();
        }
        if (*c.sqlState) {
            EXPECT_EQ(e->sqlState(), c.sqlState) << e->what();
        }
        if (c.gds) {
            EXPECT_EQ(e->gdsCode(), c.gds) << e->what();
        }
    }
    // Nothing of the failed statements was kept.
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM T"))[0][0], Value(std::int64_t(1)));
}

TEST_F(DbTest, SecondWriterOfARowMeetsALockConflict)
{
    exec({"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)",
          "INSERT INTO T VALUES (1, 0)"});
    const auto update = [](Transaction &t, int value) {
        Statement s(t, QStringLiteral("UPDATE T SET V = :V WHERE ID = 1"));
        s.setParam(QStringLiteral("V"), std::int32_t(value));
        return s.execute();
    };
    Connection second;
    second.open(params());

    Transaction one(db_);
    update(one, 1);
    Transaction two(second);
    try {
        update(two, 2);
        FAIL() << "no conflict";
    } catch (const EFirebirdError &e) {
        EXPECT_TRUE(e.isLockConflict()) << e.what();
        EXPECT_FALSE(e.isConnectionFailure());
    }
    one.commit();
    // Read committed: once the first writer is done, the row is free again.
    EXPECT_EQ(update(two, 2), 1);
    two.commit();
    EXPECT_EQ(query(QStringLiteral("SELECT V FROM T")), std::vector<Row>{{std::int32_t(2)}});
}

TEST(FirebirdConnect, FailuresAreConnectionFailuresWithoutThePassword)
{
    QTemporaryDir dir;
    const QString secret = QStringLiteral("Segredo-1234");
    const QString databases[] = {
        dir.filePath(QStringLiteral("nao-existe.fdb")),
        QStringLiteral("127.0.0.1/1:") + dir.filePath(QStringLiteral("x.fdb")), // refused port
        QString(),
    };
    for (const QString &database : databases) {
        SCOPED_TRACE(database.toStdString());
        Connection db;
        try {
            db.open({database, QStringLiteral("SYSDBA"), secret, {}});
            FAIL() << "opened";
        } catch (const EFirebirdError &e) {
            EXPECT_TRUE(e.isConnectionFailure()) << e.what();
            EXPECT_EQ(std::string(e.what()).find(secret.toStdString()), std::string::npos);
        }
        EXPECT_FALSE(db.isOpen());
    }
}

TEST(FirebirdConnect, CreateRefusesAnExistingFile)
{
    QTemporaryDir dir;
    const ConnectionParams params{dir.filePath(QStringLiteral("a.fdb")), QStringLiteral("SYSDBA"),
                                  {}, {}};
    Connection db;
    db.create(params);
    db.close();
    EXPECT_THROW(db.create(params), EFirebirdError);
    db.open(params);
    EXPECT_TRUE(db.isOpen());
}

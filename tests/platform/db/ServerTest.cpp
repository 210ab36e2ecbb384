// The same layer against a Firebird server ("host:path"), as network mode uses it.
#include "ServerFixture.h"

#include "platform/db/DbError.h"
#include "platform/db/Metadata.h"

using namespace platform::db;

TEST_F(ServerTest, ValuesTravelOverTheNetworkUnchanged)
{
    exec("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(40), TS TIMESTAMP, "
         "N NUMERIC(9,2), BL BLOB)");
    QByteArray blob(1024 * 1024 + 3, Qt::Uninitialized);
    for (qsizetype i = 0; i < blob.size(); ++i)
        blob[i] = char((i * 7919) % 251);
    const QString accented = QStringLiteral("Conceição à prova – €");
    const QDateTime stamp(QDate(2023, 10, 1), QTime(12, 34, 56, 789));
    inTransaction(db_, [&](Transaction &t) {
        Statement s(t, QStringLiteral("INSERT INTO R VALUES (:ID, :V, :TS, :N, :BL) "
                                      "RETURNING ID"));
        s.setParam(QStringLiteral("ID"), std::int32_t(7));
        s.setParam(QStringLiteral("V"), accented);
        s.setParam(QStringLiteral("TS"), stamp);
        s.setParam(QStringLiteral("N"), 12.5);
        s.setParam(QStringLiteral("BL"), blob);
        EXPECT_EQ(s.execute(), 1);
        EXPECT_EQ(s.returned(), Row{std::int32_t(7)});
    });

    Connection other; // a second workstation on the same database
    other.open(params_);
    const auto rows = inTransaction(
        other,
        [](Transaction &t) {
            return Statement(t, QStringLiteral("SELECT ID, V, TS, N, BL, OCTET_LENGTH(V) FROM R"))
                .fetchAll();
        },
        Transaction::Access::ReadOnly);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Row{std::int32_t(7), accented, stamp, 12.5, blob,
                            std::int32_t(accented.size())}));
}

TEST_F(ServerTest, ErrorsAndConflictsAreClassifiedAsInLocalMode)
{
    exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
    exec("INSERT INTO T VALUES (1, 0)");
    try {
        exec("INSERT INTO T VALUES (1, 1)");
        FAIL() << "duplicate key stored";
    } catch (const EFirebirdError &e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.what();
    }
    try {
        exec("SELECT NOPE FROM T");
        FAIL() << "unknown column accepted";
    } catch (const EFirebirdError &e) {
        EXPECT_TRUE(e.isUnknownColumn()) << e.what();
    }
    EXPECT_TRUE(columnExists(db_, QStringLiteral("T"), QStringLiteral("V")));

    Connection second;
    second.open(params_);
    Transaction one(db_), two(second);
    Statement(one, QStringLiteral("UPDATE T SET V = 1 WHERE ID = 1")).execute();
    try {
        Statement(two, QStringLiteral("UPDATE T SET V = 2 WHERE ID = 1")).execute();
        FAIL() << "no conflict";
    } catch (const EFirebirdError &e) {
        EXPECT_TRUE(e.isLockConflict()) << e.what();
    }
}

TEST_F(ServerTest, WrongPasswordIsAConnectionFailureThatDoesNotShowIt)
{
    const QString wrong = QStringLiteral("NaoEstaCerta-987");
    Connection db;
    try {
        db.open({params_.database, params_.user, wrong, {}});
        FAIL() << "attached with a wrong password";
    } catch (const EFirebirdError &e) {
        EXPECT_TRUE(e.isConnectionFailure()) << e.what();
        const std::string message = e.what();
        EXPECT_EQ(message.find(wrong.toStdString()), std::string::npos);
        EXPECT_EQ(message.find(params_.password.toStdString()), std::string::npos);
    }
}

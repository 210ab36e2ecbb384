// Statements against the embedded engine: every column type there and back, blobs, 8-bit text,
// named parameters, RETURNING, transactions and the schema questions.
#include "DbFixture.h"

#include "platform/db/DbError.h"
#include "platform/db/Metadata.h"

#include <QRandomGenerator>

using namespace platform::db;

namespace {

const char *const kAllTypes =
    "CREATE TABLE ALLTYPES (ID INTEGER NOT NULL PRIMARY KEY, S SMALLINT, I INTEGER, B BIGINT, "
    "F FLOAT, D DOUBLE PRECISION, N NUMERIC(9,2), N18 NUMERIC(18,4), C CHAR(5), V VARCHAR(30), "
    "DT DATE, TM TIME, TS TIMESTAMP, BL BLOB SUB_TYPE 0, TB BLOB SUB_TYPE 1)";

const char *const kInsertAll =
    "INSERT INTO ALLTYPES (ID, S, I, B, F, D, N, N18, C, V, DT, TM, TS, BL, TB) VALUES "
    "(:ID, :S, :I, :B, :F, :D, :N, :N18, :C, :V, :DT, :TM, :TS, :BL, :TB)";

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(1234);
    for (char &b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

} // namespace

TEST_F(DbTest, EveryColumnTypeRoundTripsWithItsDescription)
{
    exec({kAllTypes});
    const QString accented = QStringLiteral("Ação é ü ç Ñ € “x” – fim");
    const QByteArray blob = randomBytes(1024 * 1024 + 17); // segments and a ragged end
    const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58, 987));
    const Row values = {std::int32_t(1),
                        std::int16_t(-32768),
                        std::int32_t(2147483647),
                        std::int64_t(9007199254740993LL),
                        1.5,
                        -0.1,
                        1234.56,
                        -98765.4321,
                        QStringLiteral("ab"),
                        accented,
                        QDate(1899, 12, 30),
                        QTime(7, 5, 3, 120),
                        stamp,
                        blob,
                        QByteArray("texto longo")};
    inTransaction(db_, [&](Transaction &t) {
        Statement insert(t, QString::fromLatin1(kInsertAll));
        const QStringList names = insert.parameterNames();
        ASSERT_EQ(names.size(), qsizetype(values.size()));
        for (qsizetype i = 0; i < names.size(); ++i)
            insert.setParam(names[i], values[std::size_t(i)]);
        EXPECT_EQ(insert.execute(), 1);
    });

    const auto rows = query(QStringLiteral("SELECT * FROM ALLTYPES"));
    ASSERT_EQ(rows.size(), 1u);
    Row expected = values;
    expected[8] = QStringLiteral("ab   "); // CHAR comes back padded to its length
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rows[0][i], expected[i]) << "column " << i;
    EXPECT_EQ(std::get<QDateTime>(rows[0][12]).time().msec(), 987);

    // One byte per character in the database, whatever the characters are.
    const auto octets =
        query(QStringLiteral("SELECT OCTET_LENGTH(V), CHAR_LENGTH(V), OCTET_LENGTH(BL) "
                             "FROM ALLTYPES"));
    EXPECT_EQ(octets[0][0], Value(std::int32_t(accented.size())));
    EXPECT_EQ(octets[0][1], Value(std::int32_t(accented.size())));
    EXPECT_EQ(octets[0][2], Value(std::int64_t(blob.size())));

    inTransaction(db_, [&](Transaction &t) {
        Statement select(t, QStringLiteral("SELECT ID, S, N, N18, C, V AS TEXTO, TS, BL, TB, "
                                           "I + 1 AS CONTA FROM ALLTYPES"));
        const auto &c = select.columns();
        ASSERT_EQ(c.size(), 10u);
        EXPECT_EQ(c[0].name, "ID");
        EXPECT_FALSE(c[0].nullable);
        EXPECT_EQ(c[0].type, FieldType::Integer);
        EXPECT_TRUE(c[1].nullable);
        EXPECT_EQ(c[1].type, FieldType::SmallInt);
        EXPECT_EQ(c[2].type, FieldType::Float);
        EXPECT_EQ(c[2].scale, 2);
        EXPECT_EQ(c[3].type, FieldType::Float);
        EXPECT_EQ(c[4].type, FieldType::String);
        EXPECT_EQ(c[4].size, 5);
        EXPECT_EQ(c[5].name, "TEXTO");
        EXPECT_EQ(c[5].field, "V");
        EXPECT_EQ(c[5].relation, "ALLTYPES");
        EXPECT_EQ(c[5].size, 30);
        EXPECT_EQ(c[6].type, FieldType::DateTime);
        EXPECT_EQ(c[7].type, FieldType::Blob);
        EXPECT_FALSE(c[7].textBlob);
        EXPECT_TRUE(c[8].textBlob);
        EXPECT_EQ(c[9].name, "CONTA");
        EXPECT_TRUE(c[9].relation.isEmpty());
        EXPECT_EQ(select.columnIndex(QStringLiteral("texto")), 5);
        EXPECT_EQ(select.columnIndex(QStringLiteral("V")), -1);
    });
}

TEST_F(DbTest, NullIsNotZeroNorEmpty)
{
    exec({kAllTypes});
    inTransaction(db_, [&](Transaction &t) {
        Statement insert(t, QString::fromLatin1(kInsertAll));
        for (const QString &name : insert.parameterNames())
            insert.setParam(name, Value{});
        insert.setParam(QStringLiteral("ID"), std::int32_t(1));
        insert.execute();
        const Row zeros = {std::int32_t(2), std::int16_t(0), std::int32_t(0), std::int64_t(0),
                           0.0, 0.0, 0.0, 0.0, QString(), QString(), QDate(2000, 1, 1),
                           QTime(0, 0), QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QByteArray(),
                           QByteArray()};
        for (qsizetype i = 0; i < insert.parameterNames().size(); ++i)
            insert.setParam(insert.parameterNames()[i], zeros[std::size_t(i)]);
        insert.execute();
    });
    const auto rows = query(QStringLiteral("SELECT * FROM ALLTYPES ORDER BY ID"));
    ASSERT_EQ(rows.size(), 2u);
    for (std::size_t i = 1; i < rows[0].size(); ++i) {
        EXPECT_TRUE(isNull(rows[0][i])) << "column " << i;
        EXPECT_FALSE(isNull(rows[1][i])) << "column " << i;
    }
    EXPECT_EQ(rows[1][1], Value(std::int16_t(0)));
    EXPECT_EQ(rows[1][9], Value(QString()));
    EXPECT_EQ(rows[1][13], Value(QByteArray()));
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM ALLTYPES WHERE V IS NULL"))[0][0],
              Value(std::int64_t(1)));
}

TEST_F(DbTest, NamedParametersAreBoundNeverSpliced)
{
    exec({"CREATE TABLE PESSOA (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), "
          "APELIDO VARCHAR(60))"});
    const QString attack = QStringLiteral("x'); DELETE FROM PESSOA; --");
    inTransaction(db_, [&](Transaction &t) {
        // The same name twice takes one value; names ignore letter case.
        Statement insert(t, QStringLiteral("INSERT INTO PESSOA (ID, NOME, APELIDO) "
                                           "VALUES (:Numero, :NOME, :nome)"));
        EXPECT_EQ(insert.parameterNames(), QStringList({"NUMERO", "NOME"}));
        insert.setParam(QStringLiteral("numero"), std::int32_t(1));
        insert.setParam(QStringLiteral("NOME"), QStringLiteral("José"));
        insert.execute();
        insert.setParam(QStringLiteral("NUMERO"), std::int32_t(2));
        insert.setParam(QStringLiteral("NOME"), attack);
        insert.execute();
    });
    const auto rows = query(QStringLiteral("SELECT NOME, APELIDO FROM PESSOA ORDER BY ID"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], Value(QStringLiteral("José")));
    EXPECT_EQ(rows[1][0], Value(attack));
    EXPECT_EQ(rows[1][1], Value(attack));

    inTransaction(db_, [&](Transaction &t) {
        // Colons in literals, quoted names and comments are text, not parameters.
        Statement s(t, QStringLiteral("SELECT ':NAO' AS \"A:B\", NOME /* :NADA */ FROM PESSOA "
                                      "WHERE NOME = :N -- :TAMPOUCO\n"));
        EXPECT_EQ(s.parameterNames(), QStringList{"N"});
        s.setParam(QStringLiteral("N"), attack);
        const auto found = s.fetchAll();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0][0], Value(QStringLiteral(":NAO")));
        EXPECT_EQ(s.columns()[0].name, "A:B");

        // The layer's own mistakes: no value, no such parameter.
        Statement missing(t, QStringLiteral("SELECT 1 FROM PESSOA WHERE ID = :ID"));
        EXPECT_THROW(missing.open(), EDatabaseError);
        EXPECT_THROW(missing.setParam(QStringLiteral("OUTRO"), 1), EDatabaseError);
    });
}

TEST_F(DbTest, RowsAffectedAndReturnedValues)
{
    exec({"CREATE SEQUENCE GEN_ITEM", "CREATE TABLE ITEM (ID INTEGER NOT NULL PRIMARY KEY, "
                                      "V VARCHAR(10), QUANDO TIMESTAMP DEFAULT CURRENT_TIMESTAMP)"});
    inTransaction(db_, [&](Transaction &t) {
        Statement insert(t, QStringLiteral("INSERT INTO ITEM (ID, V) VALUES "
                                           "(GEN_ID(GEN_ITEM, 1), :V) RETURNING ID, QUANDO"));
        for (int i = 1; i <= 3; ++i) {
            insert.setParam(QStringLiteral("V"), QStringLiteral("v%1").arg(i));
            EXPECT_EQ(insert.execute(), 1);
            ASSERT_EQ(insert.returned().size(), 2u);
            EXPECT_EQ(insert.returned()[0], Value(std::int32_t(i)));
            EXPECT_FALSE(isNull(insert.returned()[1]));
        }
        EXPECT_EQ(insert.columns()[0].name, "ID");
        EXPECT_EQ(Statement(t, QStringLiteral("UPDATE ITEM SET V = 'x' WHERE ID >= 2")).execute(),
                  2);
        EXPECT_EQ(Statement(t, QStringLiteral("DELETE FROM ITEM WHERE ID > 99")).execute(), 0);
        EXPECT_THROW(Statement(t, QStringLiteral("SELECT * FROM ITEM")).execute(), EDatabaseError);
    });
}

TEST_F(DbTest, TransactionsCommitOnSuccessAndRollBackOtherwise)
{
    exec({"CREATE TABLE T (ID INTEGER)"});
    auto insert = [](Transaction &t, int id) {
        Statement s(t, QStringLiteral("INSERT INTO T VALUES (:ID)"));
        s.setParam(QStringLiteral("ID"), std::int32_t(id));
        s.execute();
    };
    inTransaction(db_, [&](Transaction &t) { insert(t, 1); });
    EXPECT_THROW(inTransaction(db_,
                               [&](Transaction &t) {
                                   insert(t, 2);
                                   throw std::runtime_error("falhou");
                               }),
                 std::runtime_error);
    {
        Transaction forgotten(db_);
        insert(forgotten, 3);
    }
    Transaction open(db_);
    insert(open, 4);
    Statement pending(open, QStringLiteral("SELECT * FROM T"));
    db_.close(); // rolls back what is still open
    EXPECT_FALSE(open.isActive());
    EXPECT_THROW(pending.open(), EDatabaseError);
    EXPECT_THROW(Transaction{db_}, EDatabaseError);

    db_.open(params());
    EXPECT_EQ(query(QStringLiteral("SELECT ID FROM T")), std::vector<Row>{{std::int32_t(1)}});
}

TEST_F(DbTest, SchemaQuestionsAndGenerators)
{
    exec({"CREATE TABLE PACIENTES (NUMERO INTEGER, NOME VARCHAR(60))",
          "CREATE SEQUENCE NUMERO_PROXIMO_PACIENTE",
          "ALTER SEQUENCE NUMERO_PROXIMO_PACIENTE RESTART WITH 41"});
    EXPECT_TRUE(tableExists(db_, QStringLiteral("pacientes")));
    EXPECT_FALSE(tableExists(db_, QStringLiteral("EXAMES")));
    EXPECT_TRUE(columnExists(db_, QStringLiteral("PACIENTES"), QStringLiteral("nome")));
    EXPECT_FALSE(columnExists(db_, QStringLiteral("PACIENTES"), QStringLiteral("CPF")));
    EXPECT_TRUE(generatorExists(db_, QStringLiteral("NUMERO_PROXIMO_PACIENTE")));
    EXPECT_FALSE(generatorExists(db_, QStringLiteral("NUMERO_PROXIMO_EXAME")));

    EXPECT_EQ(generatorNextValue(db_, QStringLiteral("NUMERO_PROXIMO_PACIENTE"), 0), 41);
    EXPECT_EQ(generatorNextValue(db_, QStringLiteral("NUMERO_PROXIMO_PACIENTE")), 42);
    EXPECT_EQ(generatorNextValue(db_, QStringLiteral("NUMERO_PROXIMO_PACIENTE")), 43);
    EXPECT_THROW(generatorNextValue(db_, QStringLiteral("G, 1) FROM RDB$DATABASE; --")),
                 EDatabaseError);
    try {
        generatorNextValue(db_, QStringLiteral("NUMERO_PROXIMO_EXAME"));
        FAIL() << "no error for a missing generator";
    } catch (const EFirebirdError &e) {
        EXPECT_TRUE(e.isUndefinedGenerator()) << e.what();
    }
}

// Applying cached changes on the embedded engine: every field type through a dataset and back,
// finding rows by their original values or by key, the order of the changes, reconcile
// actions, apply groups and at-once datasets.
#include "ApplyScenarios.h"
#include "DbFixture.h"
#include "ProviderFixture.h"

#include "platform/db/DbError.h"

using namespace platform::db;
using namespace providertest;

namespace {

QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7919 + 13) % 251);
    return bytes;
}

std::vector<TFieldDef> allTypeFields()
{
    return {{"Id", FieldType::Integer, 0, true, true}, {"I", FieldType::Integer},
            {"S", FieldType::SmallInt},                {"B", FieldType::BigInt},
            {"F", FieldType::Float},                   {"T", FieldType::String, 40},
            {"D", FieldType::Date},                    {"Tm", FieldType::Time},
            {"Ts", FieldType::DateTime},               {"Bl", FieldType::Blob}};
}

} // namespace

TEST_F(DbTest, EveryFieldTypeRoundTripsThroughTheDatasetAndFindsItsRowAgain)
{
    exec({"CREATE TABLE TIPOS (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, S SMALLINT, B BIGINT, "
          "F DOUBLE PRECISION, T VARCHAR(40), D DATE, TM TIME, TS TIMESTAMP, BL BLOB)"});
    const QString accented = QStringLiteral("Conceição à prova – € ü");
    const QByteArray blob = patternBytes(1024 * 1024 + 5);
    const std::vector<std::vector<Value>> rows = {
        {std::int32_t(1), {}, {}, {}, {}, {}, {}, {}, {}, {}}, // every field null
        {std::int32_t(2), std::int32_t(0), std::int16_t(0), std::int64_t(0), 0.0, QStringLiteral(" "),
         QDate(1899, 12, 30), QTime(0, 0), QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC),
         QByteArray(1, '\0')},
        {std::int32_t(3), std::int32_t(-2147483647 - 1), std::int16_t(-32768), std::int64_t(1) << 62,
         0.1 + 0.2, accented, QDate(2024, 2, 29), QTime(23, 59, 59, 999),
         QDateTime(QDate(2024, 2, 29), QTime(13, 45, 1, 234), Qt::UTC), blob},
    };
    Chain writer(db_, "TIPOS", allTypeFields());
    writer.ds.Open();
    for (const auto &row : rows) {
        writer.ds.Append();
        for (size_t i = 0; i < row.size(); ++i)
            writer.ds.Fields(int(i)).SetAsVariant(row[i]);
        writer.ds.Post();
    }
    EXPECT_EQ(writer.ds.ApplyUpdates(0), 0);
    EXPECT_EQ(writer.ds.ChangeCount(), 0);

    EXPECT_EQ(rowsOn(db_, "SELECT ID, I, F, OCTET_LENGTH(T), OCTET_LENGTH(BL) FROM TIPOS ORDER BY ID"),
              QStringLiteral("1|-|-|-|-; 2|0|0|1|1; 3|-2147483648|0.3|%1|%2").arg(accented.size()).arg(blob.size()));

    Chain reader(db_, "TIPOS", allTypeFields());
    reader.ds.SetIndexFieldNames("Id");
    reader.ds.Open();
    ASSERT_EQ(reader.ds.RecordCount(), 3);
    for (const auto &row : rows) {
        SCOPED_TRACE(std::get<std::int32_t>(row[0]));
        ASSERT_TRUE(reader.ds.Locate("Id", row[0]));
        for (size_t i = 0; i < row.size(); ++i)
            EXPECT_EQ(reader.ds.Fields(int(i)).AsVariant(), row[i]) << reader.ds.Fields(int(i)).FieldName().toStdString();
    }

    // Updates and deletes find each row by every non-blob value as read: nulls, zeros, the
    // inexact double, the accented text, the fractions of a second.
    for (int id : {1, 3}) {
        ASSERT_TRUE(reader.ds.Locate("Id", std::int32_t(id)));
        reader.ds.Edit();
        reader.ds.FieldByName("I").SetAsInteger(100 + id);
        reader.ds.Post();
    }
    ASSERT_TRUE(reader.ds.Locate("Id", std::int32_t(2)));
    reader.ds.Delete();
    EXPECT_EQ(reader.ds.ApplyUpdates(0), 0);
    EXPECT_EQ(rowsOn(db_, "SELECT ID, I, T FROM TIPOS ORDER BY ID"), "1|101|-; 3|103|" + accented);
}

TEST_F(DbTest, SinglePrecisionAndNumericColumnsStillFindTheirRows)
{
    // Older databases keep some measures in FLOAT or NUMERIC columns: the value read is not the
    // double the program computed, and a value written is rounded by the column.
    exec({"CREATE TABLE MEDIDAS (ID INTEGER NOT NULL, F FLOAT, N NUMERIC(9,2), NOTA VARCHAR(10))",
          "INSERT INTO MEDIDAS VALUES (1, 0.1, 12.34, 'a')"});
    Chain c(db_, "MEDIDAS", {{"Id", FieldType::Integer}, {"F", FieldType::Float},
                             {"N", FieldType::Float}, {"Nota", FieldType::String, 10}});
    c.ds.Open();
    for (const char *nota : {"b", "c", "d"}) {
        c.ds.Edit();
        c.ds.FieldByName("Nota").SetAsString(nota);
        if (QByteArray(nota) == "b") { // values the columns cannot hold exactly
            c.ds.FieldByName("F").SetAsFloat(0.7);
            c.ds.FieldByName("N").SetAsFloat(56.789);
        }
        c.ds.Post();
        ASSERT_EQ(c.ds.ApplyUpdates(0), 0) << nota;
    }
    EXPECT_EQ(rowsOn(db_, "SELECT N, NOTA FROM MEDIDAS"), "56.79|d");
}

struct FindCase {
    const char *name;
    TUpdateMode mode;
    const char *keyField;
    const char *error;  // expected refusal; empty when applied
    const char *stored; // the table afterwards
    friend void PrintTo(const FindCase &c, std::ostream *os) { *os << c.name; }
};

class FindRow : public DbTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindRow, UpdateFindsItsRowByOriginalValuesOrByKey)
{
    const FindCase &p = GetParam();
    exec({"CREATE TABLE PACIENTES (NUMERO INTEGER NOT NULL, NOME VARCHAR(60), PESO DOUBLE PRECISION, "
          "CIDADE VARCHAR(30))",
          "INSERT INTO PACIENTES VALUES (1, 'Ana', 60, 'Recife')",
          "INSERT INTO PACIENTES VALUES (2, 'Bia', 60, 'Natal')"});
    std::vector<TFieldDef> fields = {{"Numero", FieldType::Integer}, {"Nome", FieldType::String, 60},
                                     {"Peso", FieldType::Float}, {"Cidade", FieldType::String, 30}};
    for (TFieldDef &f : fields)
        f.InKey = f.Name == p.keyField;
    Chain c(db_, "PACIENTES", fields);
    c.provider.SetUpdateMode(p.mode);
    c.ds.Open();
    exec({"UPDATE PACIENTES SET CIDADE = 'Olinda' WHERE NUMERO = 1"}); // another workstation
    ASSERT_TRUE(c.ds.Locate("Numero", std::int32_t(1)));
    c.ds.Edit();
    c.ds.FieldByName("Nome").SetAsString("Ana Maria");
    c.ds.Post();
    const QString log = changesOf(c.ds);
    if (*p.error) {
        try {
            c.ds.ApplyUpdates(0);
            ADD_FAILURE() << "applied";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(messageOf(e).contains(p.error)) << e.what();
        }
        EXPECT_EQ(changesOf(c.ds), log);
    } else {
        EXPECT_EQ(c.ds.ApplyUpdates(0), 0);
        EXPECT_EQ(c.ds.ChangeCount(), 0);
    }
    EXPECT_EQ(rowsOn(db_, "SELECT * FROM PACIENTES ORDER BY NUMERO"), p.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Provider, FindRow,
    ::testing::Values(
        FindCase{"WhereAllSeesTheOtherChange", TUpdateMode::upWhereAll, "", "changed by another user",
                 "1|Ana|60|Olinda; 2|Bia|60|Natal"},
        // Only the changed field is set: the other workstation's city survives.
        FindCase{"WhereKeyKeepsTheOtherChange", TUpdateMode::upWhereKey, "Numero", "",
                 "1|Ana Maria|60|Olinda; 2|Bia|60|Natal"},
        // A key that is not unique would change two rows: nothing is written.
        FindCase{"WhereKeyThatReachesTwoRows", TUpdateMode::upWhereKey, "Peso", "reached 2 rows",
                 "1|Ana|60|Olinda; 2|Bia|60|Natal"},
        FindCase{"WhereKeyWithoutKey", TUpdateMode::upWhereKey, "", "no key fields",
                 "1|Ana|60|Olinda; 2|Bia|60|Natal"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DbTest, DeletesGoFirstSoTheirKeysCanBeTakenAgain)
{
    exec({"CREATE TABLE ESTAGIOS (NUMERO INTEGER NOT NULL PRIMARY KEY, TEMPO VARCHAR(5))",
          "INSERT INTO ESTAGIOS VALUES (1, '01:00')", "INSERT INTO ESTAGIOS VALUES (2, '02:00')"});
    Chain c(db_, "ESTAGIOS", {{"Numero", FieldType::Integer}, {"Tempo", FieldType::String, 5}});
    c.ds.SetIndexFieldNames("Numero");
    c.ds.Open();
    c.ds.First(); // stage 1 edited first...
    c.ds.Edit();
    c.ds.FieldByName("Tempo").SetAsString("01:30");
    c.ds.Post();
    c.ds.Last(); // ...stage 2 deleted...
    c.ds.Delete();
    c.ds.First(); // ...then stage 1 renumbered to 2 and a new stage 1 added.
    c.ds.Edit();
    c.ds.FieldByName("Numero").SetAsInteger(2);
    c.ds.Post();
    c.ds.Append();
    c.ds.FieldByName("Numero").SetAsInteger(1);
    c.ds.FieldByName("Tempo").SetAsString("00:30");
    c.ds.Post();
    EXPECT_EQ(c.ds.ApplyUpdates(0), 0);
    EXPECT_EQ(rowsOn(db_, "SELECT * FROM ESTAGIOS ORDER BY NUMERO"), "1|00:30; 2|01:30");
}

// Rows that each move to the key the next one frees are written whatever order they changed in
// (the lowest one changed first); a real duplicate is still refused.
TEST_F(DbTest, RowsMovingUpOneKeyAreWrittenInAnyOrder)
{
    exec({"CREATE TABLE REGS (K INTEGER NOT NULL PRIMARY KEY, V VARCHAR(10))",
          "INSERT INTO REGS VALUES (1, 'a')", "INSERT INTO REGS VALUES (2, 'b')",
          "INSERT INTO REGS VALUES (3, 'c')"});
    Chain c(db_, "REGS", {{"K", FieldType::Integer, 0, true, true}, {"V", FieldType::String, 10}});
    c.ds.SetIndexFieldNames("K");
    c.ds.Open();
    const auto altera = [&](int k, const char *campo, const Value &v) {
        ASSERT_TRUE(c.ds.Locate("K", std::int32_t(k)));
        c.ds.Edit();
        c.ds.FieldByName(campo).SetAsVariant(v);
        c.ds.Post();
    };
    altera(1, "V", QStringLiteral("a2")); // row 1 enters the change log first
    altera(3, "K", std::int32_t(4));
    altera(2, "K", std::int32_t(3));
    altera(1, "K", std::int32_t(2));
    c.ds.Append();
    c.ds.FieldByName("K").SetAsInteger(1);
    c.ds.FieldByName("V").SetAsString("novo");
    c.ds.Post();
    EXPECT_EQ(c.ds.ApplyUpdates(0), 0);
    EXPECT_EQ(rowsOn(db_, "SELECT K, V FROM REGS ORDER BY K"), "1|novo; 2|a2; 3|b; 4|c");

    // Two rows that would hold one key: refused, nothing written.
    altera(4, "K", std::int32_t(5));
    c.ds.Append();
    c.ds.FieldByName("K").SetAsInteger(6);
    c.ds.Post();
    altera(6, "K", std::int32_t(3));
    EXPECT_THROW(c.ds.ApplyUpdates(0), EFirebirdError);
    EXPECT_EQ(rowsOn(db_, "SELECT K, V FROM REGS ORDER BY K"), "1|novo; 2|a2; 3|b; 4|c");
}

struct ReconcileCase {
    const char *name;
    int maxErrors;
    bool handler;
    TReconcileAction action;
    bool raises;
    const char *stored; // CONVENIOS afterwards
    const char *cached; // the dataset's rows afterwards
    int changes;        // still cached
    friend void PrintTo(const ReconcileCase &c, std::ostream *os) { *os << c.name; }
};

class Reconcile : public DbTest, public ::testing::WithParamInterface<ReconcileCase> {};

TEST_P(Reconcile, ARefusedChangeGoesToTheHandlerWithItsClassification)
{
    const ReconcileCase &p = GetParam();
    exec({"CREATE TABLE CONVENIOS (NOME VARCHAR(60) NOT NULL PRIMARY KEY)",
          "INSERT INTO CONVENIOS VALUES ('Unimed')"});
    Chain c(db_, "CONVENIOS", {{"Nome", FieldType::String, 60}});
    c.ds.Open();
    for (const char *nome : {"Unimed", "Bradesco"}) { // the first repeats a stored name
        c.ds.Append();
        c.ds.FieldByName("Nome").SetAsString(nome);
        c.ds.Post();
    }
    int calls = 0;
    if (p.handler)
        c.ds.OnReconcileError = [&](TClientDataSet &ds, const std::exception &e, TUpdateKind kind) {
            ++calls;
            const auto *fb = dynamic_cast<const EFirebirdError *>(&e);
            EXPECT_TRUE(fb && fb->isUniqueViolation()) << e.what();
            EXPECT_EQ(kind, TUpdateKind::ukInsert);
            EXPECT_EQ(ds.FieldByName("Nome").AsString(), "Unimed"); // on the refused row
            return p.action;
        };
    int failed = -1;
    try {
        failed = c.ds.ApplyUpdates(p.maxErrors);
        EXPECT_FALSE(p.raises) << "no error reached the caller";
    } catch (const EFirebirdError &e) {
        EXPECT_TRUE(p.raises) << e.what();
        EXPECT_TRUE(e.isUniqueViolation()) << e.what();
    }
    if (!p.raises) {
        EXPECT_EQ(failed, 1);
    }
    EXPECT_EQ(calls, p.handler ? 1 : 0);
    EXPECT_EQ(rowsOn(db_, "SELECT NOME FROM CONVENIOS ORDER BY NOME"), p.stored);
    QStringList cached;
    for (c.ds.First(); !c.ds.Eof(); c.ds.Next())
        cached << c.ds.FieldByName("Nome").AsString();
    EXPECT_EQ(cached.join(u','), p.cached);
    EXPECT_EQ(c.ds.ChangeCount(), p.changes);
}

INSTANTIATE_TEST_SUITE_P(
    Provider, Reconcile,
    ::testing::Values(
        // No error allowed: the apply stops and rolls back; the handler still decides the row.
        ReconcileCase{"StopAndCancel", 0, true, TReconcileAction::raCancel, false, "Unimed",
                      "Unimed,Bradesco", 1},
        ReconcileCase{"StopWithoutHandler", 0, false, TReconcileAction::raAbort, true, "Unimed",
                      "Unimed,Unimed,Bradesco", 2},
        // Any number allowed: what the database took is committed and merged.
        ReconcileCase{"GoOnAndSkip", -1, true, TReconcileAction::raSkip, false, "Bradesco; Unimed",
                      "Unimed,Unimed,Bradesco", 1},
        ReconcileCase{"GoOnAndMerge", -1, true, TReconcileAction::raMerge, false, "Bradesco; Unimed",
                      "Unimed,Unimed,Bradesco", 0},
        ReconcileCase{"GoOnAndAbort", -1, true, TReconcileAction::raAbort, true, "Bradesco; Unimed",
                      "Unimed,Unimed,Bradesco", 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DbTest, AnAtOnceDatasetWritesEachPostAndDelete)
{
    exec({"CREATE TABLE SOLICITANTES (NOME VARCHAR(180) NOT NULL PRIMARY KEY)"});
    Chain c(db_, "SOLICITANTES", {{"Nome", FieldType::String, 180, true}});
    ApplyEachPostAndDelete(c.ds);
    c.ds.Open();
    c.ds.Append();
    c.ds.FieldByName("Nome").SetAsString(" "); // a blank is a name
    c.ds.Post();
    EXPECT_EQ(rowsOn(db_, "SELECT '[' || NOME || ']' FROM SOLICITANTES"), "[ ]");
    EXPECT_EQ(c.ds.ChangeCount(), 0);
    c.ds.Delete();
    EXPECT_EQ(rowsOn(db_, "SELECT COUNT(*) FROM SOLICITANTES"), "0");
    EXPECT_EQ(c.ds.ChangeCount(), 0);
}

TEST_F(DbTest, ApplyGroupFailureLeavesTheDatabaseUnchangedAndEveryChangeCached)
{
    applyGroupFailureLeavesEverythingCached(db_);
}

TEST_F(DbTest, SecondEditOfARowIsRefusedAndReconciled)
{
    Connection other;
    other.open(params());
    secondEditOfARowIsRefusedAndReconciled(db_, other);
}

TEST_F(DbTest, ChangesThatCannotBeWrittenAreRefusedBeforeAnythingIsWritten)
{
    exec({"CREATE TABLE T (A INTEGER)"});
    Chain bad(db_, "T", {{"A", FieldType::Integer}});
    bad.ds.Open();
    Chain good(db_, "T", {{"A", FieldType::Integer}});
    good.ds.Open();
    good.ds.Append();
    good.ds.Fields(0).SetAsInteger(1);
    good.ds.Post();
    bad.ds.Append();
    bad.ds.Fields(0).SetAsInteger(2);
    bad.ds.Post();
    bad.query.SetCommandText("T; DELETE FROM T"); // not a table name
    EXPECT_THROW(TApplyGroup({&good.ds, &bad.ds}).Apply(), EDatabaseError);
    EXPECT_EQ(rowsOn(db_, "SELECT COUNT(*) FROM T"), "0");
    EXPECT_EQ(good.ds.ChangeCount() + bad.ds.ChangeCount(), 2);
}

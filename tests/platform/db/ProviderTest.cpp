// Providers fetching client datasets from the embedded engine: columns by name, statements with
// parameters, detail datasets following their master, and datasets kept across a reconnect.
#include "DbFixture.h"
#include "ProviderFixture.h"

#include "platform/db/DbError.h"

using namespace platform::db;
using namespace providertest;

namespace {

QString column(TClientDataSet &ds, const char *field)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(field).AsString();
    return out.join(u',');
}

} // namespace

TEST_F(DbTest, TableModeReadsTheDeclaredFieldsByNameWhateverTheColumnOrder)
{
    // An upgraded database: columns added later sit after the others, and one the dataset does
    // not know about is in the middle.
    exec({"CREATE TABLE PACIENTES (CPF VARCHAR(14), NOME VARCHAR(60), FOTO BLOB, NUMERO INTEGER NOT NULL)",
          "INSERT INTO PACIENTES VALUES ('123.456.789-00', 'Ana', 'x', 7)"});
    Chain c(db_, "PACIENTES", {{"Numero", FieldType::Integer}, {"Nome", FieldType::String, 60},
                               {"CPF", FieldType::String, 14}});
    c.ds.Open();
    ASSERT_EQ(c.ds.FieldCount(), 3);
    EXPECT_EQ(c.ds.Fields(0).AsInteger(), 7);
    EXPECT_EQ(c.ds.Fields(1).AsString(), "Ana");
    EXPECT_EQ(c.ds.Fields(2).AsString(), "123.456.789-00");

    // A field the table lacks is the engine's unknown-column error.
    Chain missing(db_, "PACIENTES", {{"Numero", FieldType::Integer}, {"RG", FieldType::String, 20}});
    try {
        missing.ds.Open();
        FAIL() << "opened without its RG column";
    } catch (const EFirebirdError &e) {
        EXPECT_TRUE(e.isUnknownColumn()) << e.what();
    }
    EXPECT_FALSE(missing.ds.Active());
}

TEST_F(DbTest, StatementsTakeTheCallersParametersAndTheDatasetsOwnText)
{
    exec({"CREATE TABLE EXAMES (NUMEROEXAME INTEGER NOT NULL PRIMARY KEY, NUMEROPACIENTE INTEGER, "
          "TIPOEXAME CHAR(12), DATA DATE)",
          "INSERT INTO EXAMES VALUES (1, 5, 'ERGOMETRIA', '2024-01-02')",
          "INSERT INTO EXAMES VALUES (2, 6, 'HOLTER', NULL)",
          "INSERT INTO EXAMES VALUES (3, 5, 'ERGOMETRIA', NULL)"});
    Chain c(db_, "EXAMES");
    c.query.SetCommandType(TSQLCommandType::ctQuery);
    c.query.SetCommandText("SELECT * FROM EXAMES WHERE NUMEROPACIENTE = :PACIENTE ORDER BY NUMEROEXAME DESC");
    c.query.SetParam("paciente", std::int32_t(5));
    c.ds.Open();
    EXPECT_EQ(column(c.ds, "NumeroExame"), "3,1");
    // Fields made from the columns, with their types and sizes; CHAR comes padded.
    EXPECT_EQ(c.ds.FieldByName("TipoExame").DataType(), FieldType::String);
    EXPECT_EQ(c.ds.FieldByName("TipoExame").Size(), 12);
    EXPECT_EQ(c.ds.FieldByName("TipoExame").AsString(), "ERGOMETRIA  ");
    EXPECT_EQ(c.ds.FieldByName("Data").DataType(), FieldType::Date);
    c.ds.Close();

    // The dataset's own statement, as the patient window sends it.
    c.ds.SetCommandText("SELECT NUMEROEXAME, DATA FROM EXAMES WHERE NUMEROPACIENTE = 6");
    EXPECT_THROW(c.ds.Open(), EDatabaseError);
    c.provider.SetAllowCommandText(true);
    c.ds.Open();
    EXPECT_EQ(c.ds.FieldCount(), 2);
    EXPECT_EQ(column(c.ds, "NumeroExame"), "2");

    // A statement over one table applies to that table.
    c.ds.Edit();
    c.ds.FieldByName("Data").SetAsDateTime(QDateTime(QDate(2024, 5, 6), QTime(), Qt::UTC));
    c.ds.Post();
    EXPECT_EQ(c.ds.ApplyUpdates(0), 0);
    EXPECT_EQ(rowsOn(db_, "SELECT DATA FROM EXAMES WHERE NUMEROEXAME = 2"), "2024-05-06");
}

struct DetailCase {
    const char *name;
    TSQLCommandType type;
    TDetailFetch fetch;
    const char *onExam2;      // detail rows once the master moved to exam 2
    const char *backOnExam1;  // and back on exam 1
    friend void PrintTo(const DetailCase &c, std::ostream *os) { *os << c.name; }
};

class DetailFetch : public DbTest, public ::testing::WithParamInterface<DetailCase> {};

TEST_P(DetailFetch, DetailHoldsTheRowsOfTheCurrentMasterRow)
{
    const DetailCase &p = GetParam();
    exec({"CREATE TABLE EXAMES (NUMEROEXAME INTEGER NOT NULL PRIMARY KEY)",
          "CREATE TABLE REGISTROS (NUMEROEXAME INTEGER NOT NULL, NUMEROREGISTRO INTEGER NOT NULL, "
          "FC INTEGER, PRIMARY KEY (NUMEROEXAME, NUMEROREGISTRO))",
          "INSERT INTO EXAMES VALUES (1)", "INSERT INTO EXAMES VALUES (2)",
          "INSERT INTO REGISTROS VALUES (1, 1, 80)", "INSERT INTO REGISTROS VALUES (1, 2, 81)",
          "INSERT INTO REGISTROS VALUES (2, 1, 90)"});
    Chain exames(db_, "EXAMES", {{"NumeroExame", FieldType::Integer}});
    exames.ds.SetIndexFieldNames("NumeroExame");
    Chain registros(db_, "REGISTROS", {{"NumeroExame", FieldType::Integer},
                                       {"NumeroRegistro", FieldType::Integer}, {"Fc", FieldType::Integer}});
    if (p.type == TSQLCommandType::ctQuery) {
        registros.query.SetCommandType(TSQLCommandType::ctQuery);
        registros.query.SetCommandText("SELECT * FROM REGISTROS WHERE NUMEROEXAME = :NUMEROEXAME "
                                       "ORDER BY NUMEROEXAME, NUMEROREGISTRO");
    }
    registros.provider.SetDetailFetch(p.fetch);
    registros.ds.SetIndexFieldNames("NumeroExame;NumeroRegistro");
    registros.ds.SetMasterSource(&exames.ds);
    registros.ds.SetMasterFields("NumeroExame");
    exames.ds.Open();
    registros.ds.Open();
    EXPECT_EQ(column(registros.ds, "Fc"), "80,81");

    // Another workstation adds a record to each exam meanwhile.
    exec({"INSERT INTO REGISTROS VALUES (1, 3, 82)", "INSERT INTO REGISTROS VALUES (2, 2, 91)"});
    exames.ds.Next();
    EXPECT_EQ(column(registros.ds, "Fc"), p.onExam2);
    // A new detail row takes the master's link value and is written with it.
    registros.ds.Append();
    registros.ds.FieldByName("NumeroRegistro").SetAsInteger(9);
    registros.ds.FieldByName("Fc").SetAsInteger(99);
    registros.ds.Post();
    EXPECT_EQ(registros.ds.ApplyUpdates(0), 0);
    EXPECT_EQ(rowsOn(db_, "SELECT NUMEROEXAME, FC FROM REGISTROS WHERE NUMEROREGISTRO = 9"), "2|99");

    exames.ds.Prior();
    EXPECT_EQ(column(registros.ds, "Fc"), p.backOnExam1);
    registros.ds.Refresh();
    EXPECT_EQ(column(registros.ds, "Fc"), "80,81,82");
}

INSTANTIATE_TEST_SUITE_P(
    Provider, DetailFetch,
    ::testing::Values(
        // Each master row's rows are fetched the first time it becomes current, never twice.
        DetailCase{"TableByMaster", TSQLCommandType::ctTable, TDetailFetch::dfByMaster, "90,91", "80,81"},
        DetailCase{"StatementByMaster", TSQLCommandType::ctQuery, TDetailFetch::dfByMaster, "90,91", "80,81"},
        // Every row fetched at open; the master only picks them.
        DetailCase{"TableWhole", TSQLCommandType::ctTable, TDetailFetch::dfWhole, "90", "80,81"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DbTest, ADetailStatementMustTakeItsLinkParameter)
{
    exec({"CREATE TABLE EXAMES (NUMEROEXAME INTEGER NOT NULL PRIMARY KEY)",
          "CREATE TABLE ESTAGIOS (NUMEROEXAME INTEGER, NUMEROESTAGIO INTEGER)",
          "INSERT INTO EXAMES VALUES (1)"});
    Chain exames(db_, "EXAMES");
    exames.ds.Open();
    Chain estagios(db_, "ESTAGIOS");
    estagios.query.SetCommandType(TSQLCommandType::ctQuery);
    estagios.query.SetCommandText("SELECT * FROM ESTAGIOS ORDER BY NUMEROEXAME, NUMEROESTAGIO");
    estagios.ds.SetIndexFieldNames("NumeroExame");
    estagios.ds.SetMasterSource(&exames.ds);
    estagios.ds.SetMasterFields("NumeroExame");
    try {
        estagios.ds.Open();
        FAIL() << "a detail opened with every row of its table";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(messageOf(e), "ESTAGIOS: the detail statement must take the parameter :NUMEROEXAME");
    }
    estagios.provider.SetDetailFetch(TDetailFetch::dfWhole);
    EXPECT_NO_THROW(estagios.ds.Open());
}

TEST_F(DbTest, AnOpenDatasetOutlivesAReconnectAndAppliesOnTheNewAttachment)
{
    exec({"CREATE TABLE CONVENIOS (NOME VARCHAR(60) NOT NULL PRIMARY KEY)",
          "INSERT INTO CONVENIOS VALUES ('Unimed')", "INSERT INTO CONVENIOS VALUES ('Amil')"});
    Chain c(db_, "CONVENIOS", {{"Nome", FieldType::String, 60, true, true}});
    c.ds.SetIndexFieldNames("Nome");
    c.ds.Open();
    c.ds.Last();
    c.ds.Edit();
    c.ds.FieldByName("Nome").SetAsString("Unimed Rio");
    c.ds.Post();

    db_.close();
    EXPECT_EQ(column(c.ds, "Nome"), "Amil,Unimed Rio"); // rows in memory
    EXPECT_THROW(c.ds.ApplyUpdates(0), EDatabaseError);
    EXPECT_EQ(c.ds.ChangeCount(), 1);

    db_.open(params());
    EXPECT_EQ(c.ds.ApplyUpdates(0), 0);
    EXPECT_EQ(rowsOn(db_, "SELECT NOME FROM CONVENIOS ORDER BY NOME"), "Amil; Unimed Rio");
    c.ds.Refresh();
    EXPECT_EQ(column(c.ds, "Nome"), "Amil,Unimed Rio");
}

#include "ApplyScenarios.h"

#include "ProviderFixture.h"
#include "tests/support/PrintQString.h"

#include "platform/db/DbError.h"

#include <gtest/gtest.h>

using namespace platform::db;
using namespace providertest;

namespace {

const char *const kTables[] = {
    "CREATE TABLE EXAMES (NUMEROEXAME INTEGER NOT NULL PRIMARY KEY, NUMERO INTEGER, DATA DATE)",
    "CREATE TABLE ERGOMETRIAS (NUMEROEXAME INTEGER NOT NULL PRIMARY KEY, PESO DOUBLE PRECISION, "
    "LAUDO BLOB)",
    "CREATE TABLE REGISTROS (NUMEROEXAME INTEGER NOT NULL, NUMEROREGISTRO INTEGER NOT NULL, "
    "FC INTEGER, AMOSTRAS BLOB, PRIMARY KEY (NUMEROEXAME, NUMEROREGISTRO))",
    "INSERT INTO EXAMES VALUES (1, 10, '2024-03-01')",
    "INSERT INTO ERGOMETRIAS VALUES (1, 70.5, 'laudo 1')",
    "INSERT INTO REGISTROS VALUES (1, 1, 80, 'amostras 1')",
    "INSERT INTO REGISTROS VALUES (1, 2, 90, 'amostras 2')",
    "CREATE EXCEPTION E_INJETADA 'falha injetada'",
    "CREATE TRIGGER REGISTROS_FALHA FOR REGISTROS BEFORE INSERT AS BEGIN EXCEPTION E_INJETADA; END",
};

QString databaseText(Connection &db)
{
    return rowsOn(db, "SELECT * FROM EXAMES ORDER BY 1") + " / " +
           rowsOn(db, "SELECT NUMEROEXAME, PESO, OCTET_LENGTH(LAUDO) FROM ERGOMETRIAS ORDER BY 1") +
           " / " +
           rowsOn(db, "SELECT NUMEROEXAME, NUMEROREGISTRO, FC, OCTET_LENGTH(AMOSTRAS) FROM REGISTROS "
                      "ORDER BY 1, 2");
}

} // namespace

void applyGroupFailureLeavesEverythingCached(Connection &db)
{
    for (const char *sql : kTables)
        execOn(db, sql);
    Chain exames(db, "EXAMES", {{"NumeroExame", FieldType::Integer}, {"Numero", FieldType::Integer},
                                {"Data", FieldType::Date}});
    Chain ergometrias(db, "ERGOMETRIAS", {{"NumeroExame", FieldType::Integer}, {"Peso", FieldType::Float},
                                          {"Laudo", FieldType::Blob}});
    Chain registros(db, "REGISTROS", {{"NumeroExame", FieldType::Integer}, {"NumeroRegistro", FieldType::Integer},
                                      {"Fc", FieldType::Integer}, {"Amostras", FieldType::Blob}});
    for (Chain *c : {&exames, &ergometrias, &registros})
        c->ds.Open();

    // Exam 1 edited, exam 2 added with its rows; record 1 of exam 1 deleted.
    exames.ds.Edit();
    exames.ds.FieldByName("Numero").SetAsInteger(11);
    exames.ds.Post();
    exames.ds.Append();
    exames.ds.FieldByName("NumeroExame").SetAsInteger(2);
    exames.ds.FieldByName("Numero").SetAsInteger(20);
    exames.ds.Post();
    ergometrias.ds.Edit();
    ergometrias.ds.FieldByName("Peso").SetAsFloat(71.25);
    ergometrias.ds.Post();
    ergometrias.ds.Append();
    ergometrias.ds.FieldByName("NumeroExame").SetAsInteger(2);
    ergometrias.ds.FieldByName("Laudo").SetAsBytes(QByteArray(300000, 'L'));
    ergometrias.ds.Post();
    ASSERT_TRUE(registros.ds.Locate("NumeroRegistro", std::int32_t(1)));
    registros.ds.Delete();
    for (int n = 1; n <= 2; ++n) {
        registros.ds.Append();
        registros.ds.FieldByName("NumeroExame").SetAsInteger(2);
        registros.ds.FieldByName("NumeroRegistro").SetAsInteger(n);
        registros.ds.FieldByName("Fc").SetAsInteger(100 + n);
        registros.ds.FieldByName("Amostras").SetAsBytes(QByteArray(50000 * n, 'A'));
        registros.ds.Post();
    }

    const QString storedBefore = databaseText(db);
    const QString cachedBefore = changesOf(exames.ds) + " / " + changesOf(ergometrias.ds) + " / " +
                                 changesOf(registros.ds);
    TApplyGroup group{&exames.ds, &ergometrias.ds, &registros.ds};
    try {
        group.Apply(0);
        ADD_FAILURE() << "the injected failure did not stop the apply";
    } catch (const EFirebirdError &e) {
        EXPECT_TRUE(messageOf(e).contains("falha injetada")) << e.what();
    }
    EXPECT_EQ(databaseText(db), storedBefore);
    EXPECT_EQ(changesOf(exames.ds) + " / " + changesOf(ergometrias.ds) + " / " + changesOf(registros.ds),
              cachedBefore);
    EXPECT_EQ(exames.ds.ChangeCount() + ergometrias.ds.ChangeCount() + registros.ds.ChangeCount(), 7);

    execOn(db, "DROP TRIGGER REGISTROS_FALHA");
    EXPECT_EQ(group.Apply(0), 0);
    EXPECT_EQ(exames.ds.ChangeCount() + ergometrias.ds.ChangeCount() + registros.ds.ChangeCount(), 0);
    EXPECT_EQ(databaseText(db), "1|11|2024-03-01; 2|20|- / "
                                "1|71.25|7; 2|-|300000 / "
                                "1|2|90|10; 2|1|101|50000; 2|2|102|100000");
}

void secondEditOfARowIsRefusedAndReconciled(Connection &first, Connection &second)
{
    execOn(first, "CREATE TABLE PACIENTES (NUMERO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), "
                  "PESO DOUBLE PRECISION)");
    execOn(first, "INSERT INTO PACIENTES VALUES (1, 'Ana', 60)");
    const std::vector<TFieldDef> fields = {
        {"Numero", FieldType::Integer, 0, true, true}, {"Nome", FieldType::String, 60}, {"Peso", FieldType::Float}};
    Chain one(first, "PACIENTES", fields);
    Chain two(second, "PACIENTES", fields);
    one.ds.Open();
    two.ds.Open();

    one.ds.Edit();
    one.ds.FieldByName("Nome").SetAsString("Ana Maria");
    one.ds.Post();
    EXPECT_EQ(one.ds.ApplyUpdates(0), 0);

    two.ds.Edit();
    two.ds.FieldByName("Peso").SetAsFloat(61);
    two.ds.Post();
    // Without a handler the refusal goes to the caller and the change stays cached.
    try {
        two.ds.ApplyUpdates(0);
        ADD_FAILURE() << "a row changed meanwhile was overwritten";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(messageOf(e), "Record not found or changed by another user");
    }
    EXPECT_EQ(two.ds.ChangeCount(), 1);

    int calls = 0;
    two.ds.OnReconcileError = [&](TClientDataSet &ds, const std::exception &e, TUpdateKind kind) {
        ++calls;
        EXPECT_EQ(kind, TUpdateKind::ukModify);
        EXPECT_EQ(messageOf(e), "Record not found or changed by another user");
        EXPECT_EQ(ds.FieldByName("Peso").AsFloat(), 61.0); // on the refused row
        return TReconcileAction::raCancel;
    };
    EXPECT_EQ(two.ds.ApplyUpdates(0), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(two.ds.ChangeCount(), 0);
    EXPECT_EQ(two.ds.FieldByName("Peso").AsFloat(), 60.0);
    EXPECT_EQ(rowsOn(first, "SELECT * FROM PACIENTES"), "1|Ana Maria|60");
}

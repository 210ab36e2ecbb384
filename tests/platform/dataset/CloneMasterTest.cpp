// Cloned cursors over shared rows and change log; master-detail links.
#include "DataSetFixture.h"

#include "platform/db/DbError.h"

#include <gtest/gtest.h>

using namespace dstest;

namespace {

// Blood-pressure records: NumeroExame, Fase, SegundosTotal, FC.
std::vector<TFieldDef> pressureColumns()
{
    return {{"NumeroExame", FieldType::Integer, 0, true},
            {"Fase", FieldType::Integer},
            {"SegundosTotal", FieldType::Integer},
            {"FC", FieldType::Integer}};
}

std::vector<Value> pressure(int exame, int fase, int segundos, int fc)
{
    return {std::int32_t(exame), std::int32_t(fase), std::int32_t(segundos), std::int32_t(fc)};
}

class Clone : public ::testing::Test {
protected:
    TClientDataSet ds{"pClientDataSetRegistrosPressao"};
    TableProvider provider;
    void SetUp() override
    {
        openWith(ds, provider,
                 {pressure(7, 30, 60, 100), pressure(7, 30, 125, 110), pressure(7, 40, 125, 120), pressure(8, 30, 125, 90)},
                 pressureColumns());
    }
};

TEST_F(Clone, EditsThroughEitherCursorAreSeenByBothWithoutTheOthersRules)
{
    int rules = 0;
    ds.BeforePost = [&](TClientDataSet &) { ++rules; };
    ds.Next(); // the source stands on (7, 30, 125)
    {
        TClientDataSet clone;
        clone.CloneCursor(ds);
        EXPECT_EQ(clone.RecNo(), 1);
        clone.SetIndexFieldNames("NumeroExame; Fase; SegundosTotal");
        ASSERT_TRUE(clone.FindKey({std::int32_t(7), std::int32_t(30), std::int32_t(125)}));
        clone.Edit();
        clone.FieldByName("FC").SetAsInteger(150);
        clone.Post();
        EXPECT_EQ(ds.FieldByName("FC").AsInteger(), 150);
        EXPECT_EQ(ds.ChangeCount(), 1);
        EXPECT_EQ(rules, 0);

        ds.Edit();
        ds.FieldByName("FC").SetAsInteger(151);
        ds.Post();
        EXPECT_EQ(clone.FieldByName("FC").AsInteger(), 151);
        EXPECT_EQ(clone.ChangeCount(), 1);
        EXPECT_EQ(rules, 1);
    }
    ds.CancelUpdates();
    EXPECT_EQ(ds.FieldByName("FC").AsInteger(), 110);
}

TEST_F(Clone, OwnIndexFilterAndCursor)
{
    ds.SetFilter("Fase = 30");
    ds.SetFiltered(true);
    TClientDataSet same, fresh;
    same.CloneCursor(ds);
    fresh.CloneCursor(ds, true);
    EXPECT_EQ(same.RecordCount(), 3);
    EXPECT_EQ(fresh.RecordCount(), 4);
    fresh.AddIndex("PorFC", "FC", ixDescending);
    fresh.SetIndexName("PorFC");
    EXPECT_EQ(column(fresh, "FC"), QStringList({"120", "110", "100", "90"}));
    EXPECT_EQ(column(ds, "FC"), QStringList({"100", "110", "90"}));
    fresh.Last();
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST_F(Clone, DeletingTheRowAnotherCursorStandsOnMovesItSanely)
{
    TClientDataSet clone;
    clone.CloneCursor(ds);
    ds.SetRecNo(2);
    clone.SetRecNo(2);
    clone.Delete();
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.FieldByName("FC").AsInteger(), 120); // the next row

    ds.Last();
    clone.Last();
    clone.Delete();
    EXPECT_EQ(ds.FieldByName("FC").AsInteger(), 120); // the last went: its predecessor
    clone.First();
    clone.Delete();
    EXPECT_EQ(ds.RecNo(), 1);
    clone.Delete();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.ChangeCount(), 4);

    clone.Append(); // rows added through a clone show in the source
    clone.FieldByName("NumeroExame").SetAsInteger(9);
    clone.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("NumeroExame").AsInteger(), 9);
}

TEST_F(Clone, OutlivesTheSourceAndNeedsItOpen)
{
    TClientDataSet clone;
    ds.Close();
    EXPECT_THROW(clone.CloneCursor(ds), EDatabaseError);
    ds.Open();
    clone.CloneCursor(ds);
    clone.Edit();
    clone.FieldByName("FC").SetAsInteger(1);
    clone.Post();
    ds.Close(); // discards the source's cursor; the clone keeps the rows
    EXPECT_EQ(clone.RecordCount(), 4);
    EXPECT_EQ(clone.ChangeCount(), 1);
}

TEST_F(Clone, UniqueIndexesHoldForEveryCursor)
{
    TClientDataSet withKey;
    withKey.AddIndex("Chave", "NumeroExame;Fase;SegundosTotal", ixPrimary | ixUnique);
    TableProvider p2;
    openWith(withKey, p2, {pressure(1, 30, 10, 80)}, pressureColumns());
    TClientDataSet clone;
    clone.CloneCursor(withKey);
    clone.Append();
    clone.FieldByName("NumeroExame").SetAsInteger(1);
    clone.FieldByName("Fase").SetAsInteger(30);
    clone.FieldByName("SegundosTotal").SetAsInteger(10);
    EXPECT_THROW(clone.Post(), EDatabaseError);
}

// Patients and their exams.
class MasterDetail : public ::testing::Test {
protected:
    TClientDataSet pacientes{"pClientDataSetPacientes"}, exames{"pClientDataSetExames"};
    TableProvider pacientesRows, examesRows;
    void SetUp() override
    {
        openWith(pacientes, pacientesRows, {patient(10, "Ana"), patient(20, "Bia"), patient(30, "Caio")});
        exames.SetIndexFieldNames("NumeroPaciente;NumeroExame");
        exames.SetMasterSource(&pacientes);
        exames.SetMasterFields("Numero");
        examesRows.columns = {{"NumeroExame", FieldType::Integer, 0, true, true},
                              {"TipoExame", FieldType::String, 120, true, true},
                              {"NumeroPaciente", FieldType::Integer}};
        examesRows.rows = {exame(1, "ERGOMETRIA", 10), exame(2, "ERGOMETRIA", 20), exame(3, "HOLTER", 20),
                           exame(4, "ERGOMETRIA", 20)};
        exames.SetProvider(&examesRows);
        exames.SetFilter("TipoExame = 'ERGOMETRIA'");
        exames.SetFiltered(true);
        exames.Open();
    }
    static std::vector<Value> exame(int numero, const char *tipo, int paciente)
    {
        return {std::int32_t(numero), QString(tipo), std::int32_t(paciente)};
    }
};

TEST_F(MasterDetail, DetailShowsTheRowsOfTheCurrentMasterRow)
{
    EXPECT_EQ(column(exames, "NumeroExame"), QStringList({"1"}));
    int scrolls = 0;
    exames.AfterScroll = [&](TClientDataSet &) { ++scrolls; };
    pacientes.Next();
    EXPECT_EQ(column(exames, "NumeroExame"), QStringList({"2", "4"})); // the HOLTER exam stays hidden
    EXPECT_EQ(exames.RecNo(), 1);
    EXPECT_GE(scrolls, 1);
    pacientes.Next();
    EXPECT_TRUE(exames.IsEmpty());

    pacientes.Close(); // without a master row the detail is not limited
    EXPECT_EQ(exames.RecordCount(), 3);
}

TEST_F(MasterDetail, NewDetailRowsGetTheLinkBeforeOnNewRecord)
{
    pacientes.Next();
    Value seen;
    exames.OnNewRecord = [&](TClientDataSet &ds) {
        seen = ds.FieldByName("NumeroPaciente").AsVariant();
        ds.FieldByName("TipoExame").SetAsString("ERGOMETRIA");
    };
    exames.Append();
    EXPECT_EQ(seen, Value(std::int32_t(20)));
    exames.FieldByName("NumeroExame").SetAsInteger(5);
    pacientes.Next(); // leaving the master row posts the modified detail row first
    EXPECT_EQ(exames.ChangeCount(), 1);
    pacientes.Prior();
    EXPECT_EQ(column(exames, "NumeroExame"), QStringList({"2", "4", "5"}));
}

TEST_F(MasterDetail, ProviderFetchesWhatTheNewMasterRowLacks)
{
    struct Fetcher : DataSetProvider {
        std::vector<TFieldDef> columns;
        QList<int> asked;
        void Fetch(TClientDataSet &) override {}
        void MasterChanged(TClientDataSet &detail) override
        {
            const int paciente = detail.MasterSource()->FieldByName("Numero").AsInteger();
            asked << paciente;
            if (paciente == 30)
                detail.AppendData(columns, {{std::int32_t(9), QString("ERGOMETRIA"), std::int32_t(30)}});
        }
    } fetcher;
    fetcher.columns = examesRows.columns;
    exames.SetProvider(&fetcher);
    pacientes.Last();
    EXPECT_EQ(fetcher.asked, QList<int>({30}));
    EXPECT_EQ(column(exames, "NumeroExame"), QStringList({"9"}));
    EXPECT_EQ(exames.ChangeCount(), 0); // fetched, not inserted
}

TEST_F(MasterDetail, DisabledMasterControlsHoldTheDetailUntilEnabled)
{
    pacientes.DisableControls();
    pacientes.Next();
    EXPECT_EQ(column(exames, "NumeroExame"), QStringList({"1"}));
    pacientes.EnableControls();
    EXPECT_EQ(column(exames, "NumeroExame"), QStringList({"2", "4"}));
}

TEST_F(MasterDetail, LinkNeedsAnIndexOnTheDetailFields)
{
    EXPECT_THROW(exames.SetIndexFieldNames(""), EDatabaseError);
    EXPECT_THROW(exames.SetMasterFields("Numero;Nome;Nascimento"), EDatabaseError);
    EXPECT_EQ(exames.MasterFields(), "Numero");
}

} // namespace

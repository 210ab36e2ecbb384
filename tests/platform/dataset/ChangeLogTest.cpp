// The change log: what each sequence of edits leaves in it, undoing and merging it.
#include "DataSetFixture.h"

#include "platform/db/DbError.h"

#include <functional>
#include <gtest/gtest.h>

using namespace dstest;

namespace {

struct LogCase {
    const char *name;
    std::function<void(TClientDataSet &)> edits;
    const char *log; // per change: kind, old Nome > new Nome
};

void setName(TClientDataSet &ds, const char *from, const char *to)
{
    ASSERT_TRUE(ds.Locate("Nome", QString(from)));
    ds.Edit();
    ds.FieldByName("Nome").SetAsString(to);
    ds.Post();
}

void add(TClientDataSet &ds, int numero, const char *nome)
{
    ds.Append();
    ds.FieldByName("Numero").SetAsInteger(numero);
    ds.FieldByName("Nome").SetAsString(nome);
    ds.Post();
}

void drop(TClientDataSet &ds, const char *nome)
{
    ASSERT_TRUE(ds.Locate("Nome", QString(nome)));
    ds.Delete();
}

QString describe(TClientDataSet &ds)
{
    QStringList out;
    for (const TChange &c : ds.ChangeLog()) {
        const char *kind = c.Kind == TUpdateKind::ukInsert ? "I" : c.Kind == TUpdateKind::ukModify ? "M" : "D";
        const QString before = c.OldValues ? std::get<QString>((*c.OldValues)[1]) : QString("-");
        const QString after = c.NewValues ? std::get<QString>((*c.NewValues)[1]) : QString("-");
        out << QString("%1:%2>%3").arg(kind, before, after);
    }
    return out.join(' ');
}

class ChangeLog : public ::testing::TestWithParam<LogCase> {
protected:
    TClientDataSet ds{"pClientDataSetPacientes"};
    TableProvider provider;
    void SetUp() override
    {
        ds.AddIndex("IndiceNumero", "Numero", ixUnique);
        openWith(ds, provider, {patient(1, "Ana"), patient(2, "Bia"), patient(3, "Caio")});
    }
};

TEST_P(ChangeLog, HoldsOneEntryPerChangedRowAndUndoesCompletely)
{
    const LogCase &c = GetParam();
    c.edits(ds);
    const QString expected = c.log;
    EXPECT_EQ(describe(ds), expected);
    EXPECT_EQ(ds.ChangeCount(), expected.isEmpty() ? 0 : int(expected.split(' ').size()));

    ds.CancelUpdates();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(column(ds, "Nome"), QStringList({"Ana", "Bia", "Caio"}));
    EXPECT_EQ(column(ds, "Numero"), QStringList({"1", "2", "3"}));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ChangeLog,
    ::testing::Values(
        LogCase{"Edit", [](TClientDataSet &ds) { setName(ds, "Ana", "Alice"); }, "M:Ana>Alice"},
        LogCase{"EditsKeepTheFirstOriginal",
                [](TClientDataSet &ds) { setName(ds, "Ana", "Alice"); setName(ds, "Alice", "Amanda"); }, "M:Ana>Amanda"},
        LogCase{"PostWithoutChangeLogsNothing",
                [](TClientDataSet &ds) { ds.Edit(); ds.FieldByName("Nome").SetAsString("Ana"); ds.Post(); }, ""},
        LogCase{"Insert", [](TClientDataSet &ds) { add(ds, 4, "Davi"); }, "I:->Davi"},
        LogCase{"EditedInsertStaysAnInsert", [](TClientDataSet &ds) { add(ds, 4, "Davi"); setName(ds, "Davi", "Dora"); },
                "I:->Dora"},
        LogCase{"InsertedThenDeletedVanishes", [](TClientDataSet &ds) { add(ds, 4, "Davi"); drop(ds, "Davi"); }, ""},
        LogCase{"Delete", [](TClientDataSet &ds) { drop(ds, "Bia"); }, "D:Bia>-"},
        LogCase{"EditedThenDeletedKeepsTheOriginal",
                [](TClientDataSet &ds) { setName(ds, "Bia", "Bela"); drop(ds, "Bela"); }, "D:Bia>-"},
        LogCase{"DeleteBeforeAnInsertOfTheSameKey",
                [](TClientDataSet &ds) { drop(ds, "Caio"); add(ds, 3, "Celia"); }, "D:Caio>- I:->Celia"},
        LogCase{"InOrderOfChange",
                [](TClientDataSet &ds) {
                    setName(ds, "Caio", "Cid");
                    add(ds, 7, "Gil");
                    drop(ds, "Ana");
                    setName(ds, "Cid", "Ciro");
                },
                "M:Caio>Ciro I:->Gil D:Ana>-"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChangeLog, UpdateStatusOfTheCurrentRow)
{
    EXPECT_EQ(ds.UpdateStatus(), TUpdateStatus::usUnmodified);
    setName(ds, "Bia", "Bela");
    EXPECT_EQ(ds.UpdateStatus(), TUpdateStatus::usModified);
    ds.Append();
    EXPECT_EQ(ds.UpdateStatus(), TUpdateStatus::usInserted);
    ds.Cancel();
    add(ds, 5, "Eli");
    EXPECT_EQ(ds.UpdateStatus(), TUpdateStatus::usInserted);
}

TEST_F(ChangeLog, MergeMakesTheChangesTheFetchedState)
{
    setName(ds, "Ana", "Alice");
    add(ds, 4, "Davi");
    drop(ds, "Bia");
    ds.MergeChangeLog();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(ds.ChangeLog().size(), 0u);
    ds.CancelUpdates();
    EXPECT_EQ(column(ds, "Nome"), QStringList({"Alice", "Caio", "Davi"}));
}

TEST_F(ChangeLog, OneChangeCanBeMergedOrCancelledAlone)
{
    setName(ds, "Ana", "Alice");
    add(ds, 4, "Davi");
    drop(ds, "Caio");
    const std::vector<TChange> log = ds.ChangeLog();
    ASSERT_EQ(log.size(), 3u);
    ds.CancelChange(log[1].Row); // the insert goes away
    ds.CancelChange(log[2].Row); // the deleted row comes back
    ds.MergeChange(log[0].Row);  // the edit counts as applied
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(column(ds, "Nome"), QStringList({"Alice", "Bia", "Caio"}));
}

TEST_F(ChangeLog, KeyViolationRefusesThePostAndKeepsTheRow)
{
    ds.Append();
    ds.FieldByName("Numero").SetAsInteger(2);
    ds.FieldByName("Nome").SetAsString("Outra Bia");
    try {
        ds.Post();
        FAIL() << "posted";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(message(e), "Key violation.");
        // Told from the dataset's other refusals by its class.
        EXPECT_NE(dynamic_cast<const EKeyViolation *>(&e), nullptr);
    }
    EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
    EXPECT_EQ(ds.ChangeCount(), 0);
    ds.FieldByName("Numero").SetAsInteger(4);
    ds.Post();
    EXPECT_EQ(ds.ChangeCount(), 1);
    // An edit may keep its own key, but not take another's.
    setName(ds, "Bia", "Bia");
    ds.Edit();
    ds.FieldByName("Numero").SetAsInteger(1);
    EXPECT_THROW(ds.Post(), EDatabaseError);
    ds.Cancel();
}

TEST_F(ChangeLog, CloseDiscardsRowsAndChangesAndRefreshWaitsForThem)
{
    add(ds, 4, "Davi");
    EXPECT_THROW(ds.Refresh(), EDatabaseError);
    ds.Close();
    EXPECT_EQ(ds.ChangeCount(), 0);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 3);
    provider.rows.push_back(patient(8, "Hugo"));
    ds.Refresh();
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(provider.fetches, 3);
}

} // namespace

// States, the order of events of each operation, silent aborts, observers and the thread check.
#include "DataSetFixture.h"

#include "platform/db/DbError.h"
#include "platform/text/Errors.h"

#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace dstest;

namespace {

struct Patients {
    TClientDataSet ds{"pClientDataSetPacientes"};
    TableProvider provider;
    Patients(std::vector<std::vector<Value>> rows = {patient(1, "Ana"), patient(2, "Bia"), patient(3, "Caio")})
    {
        provider.columns = patientColumns();
        provider.rows = std::move(rows);
        ds.SetProvider(&provider);
    }
    TField &f(const char *name) { return ds.FieldByName(name); }
};

struct OrderCase {
    const char *name;
    bool empty;
    std::function<void(TClientDataSet &)> action;
    const char *events;
    TDataSetState state;
};

class EventOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(EventOrder, FollowsTheClassLibrary)
{
    const OrderCase &c = GetParam();
    Patients p(c.empty ? std::vector<std::vector<Value>>{} : std::vector<std::vector<Value>>{
                                                                 patient(1, "Ana"), patient(2, "Bia"), patient(3, "Caio")});
    EventLog log(p.ds);
    if (std::string(c.name) != "Open")
        p.ds.Open();
    log.events.clear();
    c.action(p.ds);
    EXPECT_EQ(log.joined(), c.events);
    EXPECT_EQ(p.ds.State(), c.state);
}

void rename(TClientDataSet &ds) { ds.FieldByName("Nome").SetAsString("Zeca"); }

INSTANTIATE_TEST_SUITE_P(
    Operations, EventOrder,
    ::testing::Values(
        OrderCase{"Open", false, [](TClientDataSet &ds) { ds.Open(); }, "AfterScroll", TDataSetState::dsBrowse},
        OrderCase{"OpenEmpty", true, [](TClientDataSet &ds) { ds.Close(); ds.Open(); }, "", TDataSetState::dsBrowse},
        OrderCase{"Append", false, [](TClientDataSet &ds) { ds.Append(); },
                  "BeforeInsert OnNewRecord AfterInsert AfterScroll", TDataSetState::dsInsert},
        OrderCase{"InsertPostsAModifiedEdit", false,
                  [](TClientDataSet &ds) { ds.Edit(); rename(ds); ds.Insert(); },
                  "BeforeEdit BeforePost AfterPost BeforeInsert OnNewRecord AfterInsert AfterScroll", TDataSetState::dsInsert},
        OrderCase{"InsertCancelsAnUnmodifiedEdit", false, [](TClientDataSet &ds) { ds.Edit(); ds.Insert(); },
                  "BeforeEdit AfterCancel BeforeInsert OnNewRecord AfterInsert AfterScroll", TDataSetState::dsInsert},
        OrderCase{"EditPost", false, [](TClientDataSet &ds) { ds.Edit(); rename(ds); ds.Post(); },
                  "BeforeEdit BeforePost AfterPost", TDataSetState::dsBrowse},
        OrderCase{"EditCancel", false, [](TClientDataSet &ds) { ds.Edit(); ds.Cancel(); }, "BeforeEdit AfterCancel",
                  TDataSetState::dsBrowse},
        OrderCase{"EditOnEmptyInserts", true, [](TClientDataSet &ds) { ds.Edit(); },
                  "BeforeInsert OnNewRecord AfterInsert AfterScroll", TDataSetState::dsInsert},
        OrderCase{"PostInBrowseDoesNothing", false, [](TClientDataSet &ds) { ds.Post(); }, "", TDataSetState::dsBrowse},
        OrderCase{"Delete", false, [](TClientDataSet &ds) { ds.Delete(); }, "BeforeDelete AfterDelete AfterScroll",
                  TDataSetState::dsBrowse},
        OrderCase{"DeleteWhileInsertingCancels", false, [](TClientDataSet &ds) { ds.Append(); ds.Delete(); },
                  "BeforeInsert OnNewRecord AfterInsert AfterScroll AfterCancel", TDataSetState::dsBrowse},
        OrderCase{"ScrollPostsAModifiedEdit", false, [](TClientDataSet &ds) { ds.Edit(); rename(ds); ds.Next(); },
                  "BeforeEdit BeforePost AfterPost AfterScroll", TDataSetState::dsBrowse},
        OrderCase{"NextPastTheEndScrollsOnce", false,
                  [](TClientDataSet &ds) { ds.Last(); ds.Prior(); ds.Next(); ds.Next(); ds.Next(); },
                  "AfterScroll AfterScroll AfterScroll AfterScroll", TDataSetState::dsBrowse},
        OrderCase{"LocateScrollsOnlyWhenFound", false,
                  [](TClientDataSet &ds) { ds.Locate("Nome", QString("Bia")); ds.Locate("Nome", QString("Xu")); },
                  "AfterScroll", TDataSetState::dsBrowse}),
    [](const auto &info) { return std::string(info.param.name); });

struct AbortCase {
    const char *name;
    TDataSetNotifyEvent TClientDataSet::*event;
    std::function<void(TClientDataSet &)> action;
    TDataSetState stateAfter;
};

class AbortInBeforeEvent : public ::testing::TestWithParam<AbortCase> {};

TEST_P(AbortInBeforeEvent, CancelsTheOperationAndPropagates)
{
    const AbortCase &c = GetParam();
    Patients p;
    p.ds.Open();
    p.ds.Next();
    bool newRecord = false;
    p.ds.OnNewRecord = [&](TClientDataSet &) { newRecord = true; };
    p.ds.*(c.event) = [](TClientDataSet &) { platform::Abort(); };
    EXPECT_THROW(c.action(p.ds), platform::EAbort);
    EXPECT_EQ(p.ds.State(), c.stateAfter);
    if (c.stateAfter == TDataSetState::dsEdit)
        p.ds.Cancel();
    EXPECT_EQ(column(p.ds, "Nome"), QStringList({"Ana", "Bia", "Caio"}));
    EXPECT_EQ(p.ds.ChangeCount(), 0);
    EXPECT_EQ(p.ds.RecNo(), 2);
    EXPECT_FALSE(newRecord && c.event == &TClientDataSet::BeforeInsert);
}

INSTANTIATE_TEST_SUITE_P(
    Events, AbortInBeforeEvent,
    ::testing::Values(
        AbortCase{"BeforeInsert", &TClientDataSet::BeforeInsert, [](TClientDataSet &ds) { ds.Append(); },
                  TDataSetState::dsBrowse},
        AbortCase{"BeforeEdit", &TClientDataSet::BeforeEdit, [](TClientDataSet &ds) { ds.Edit(); },
                  TDataSetState::dsBrowse},
        AbortCase{"BeforePostKeepsTheEdit", &TClientDataSet::BeforePost,
                  [](TClientDataSet &ds) { ds.Edit(); rename(ds); ds.Post(); }, TDataSetState::dsEdit},
        AbortCase{"BeforeDelete", &TClientDataSet::BeforeDelete, [](TClientDataSet &ds) { ds.Delete(); },
                  TDataSetState::dsBrowse},
        AbortCase{"OnNewRecordCancelsTheInsert", &TClientDataSet::OnNewRecord, [](TClientDataSet &ds) { ds.Insert(); },
                  TDataSetState::dsBrowse}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(State, InsertGoesBeforeTheCurrentRowAndAppendToTheEnd)
{
    Patients p;
    p.ds.Open();
    p.ds.Next();
    p.ds.Insert();
    EXPECT_EQ(p.ds.RecNo(), -1);
    EXPECT_EQ(p.ds.RecordCount(), 3);
    p.f("Numero").SetAsInteger(9);
    p.f("Nome").SetAsString("Davi");
    p.ds.Post();
    EXPECT_EQ(p.ds.RecNo(), 2);
    EXPECT_EQ(p.f("Nome").AsString(), "Davi");
    p.ds.Append();
    p.f("Nome").SetAsString("Eva");
    p.ds.Post();
    EXPECT_EQ(column(p.ds, "Nome"), QStringList({"Ana", "Davi", "Bia", "Caio", "Eva"}));
    EXPECT_EQ(p.ds.RecNo(), 5);

    p.ds.First();
    p.ds.Append();
    p.ds.Cancel(); // back on the row current before
    EXPECT_EQ(p.ds.RecNo(), 1);
    p.ds.Append();
    p.f("Nome").SetAsString("Flora");
    p.ds.First(); // a modified insert is posted on the way
    EXPECT_EQ(p.ds.RecordCount(), 6);
}

// Stands for a bound control: counts what it is told and writes its text on UpdateRecord.
struct Control : DataSetObserver {
    std::vector<DataEvent> events;
    QString pending;
    void DataSetEvent(TClientDataSet &ds, DataEvent e, const TField *) override
    {
        events.push_back(e);
        if (e == DataEvent::UpdateRecord && !pending.isEmpty())
            ds.FieldByName("Nome").SetAsString(std::exchange(pending, QString()));
    }
    int count(DataEvent e) const { return int(std::count(events.begin(), events.end(), e)); }
};

TEST(Observers, ControlsWritePendingTextBeforeThePost)
{
    Patients p;
    Control control;
    p.ds.AddObserver(&control);
    p.ds.Open();
    EXPECT_EQ(control.count(DataEvent::ActiveChanged), 1);
    p.ds.Edit();
    control.pending = "Beatriz";
    p.ds.Post();
    EXPECT_EQ(p.f("Nome").AsString(), "Beatriz");
    p.ds.RemoveObserver(&control);
}

TEST(Observers, DisabledControlsHearOnceWhenEnabledAgain)
{
    Patients p;
    Control control;
    p.ds.Open();
    p.ds.AddObserver(&control);
    p.ds.DisableControls();
    p.ds.DisableControls();
    EventLog log(p.ds); // events still run
    for (p.ds.First(); !p.ds.Eof(); p.ds.Next()) {
        p.ds.Edit();
        p.f("Peso").SetAsFloat(80);
        p.ds.Post();
    }
    p.ds.EnableControls();
    // Only the requests to write pending text come through, so nothing typed is lost.
    EXPECT_EQ(control.count(DataEvent::UpdateRecord), 3);
    EXPECT_EQ(control.events.size(), 3u);
    p.ds.EnableControls();
    ASSERT_EQ(control.events.size(), 4u);
    EXPECT_EQ(control.events[3], DataEvent::DataSetChanged);
    EXPECT_FALSE(log.events.empty());
    p.ds.EnableControls(); // one too many is harmless
    p.ds.RemoveObserver(&control);
}

TEST(Threads, OnlyTheCreatingThreadMayUseTheDataSet)
{
    Patients p;
    p.ds.Open();
    bool refused = false;
    std::thread worker([&] {
        try {
            p.ds.Next();
        } catch (const EDatabaseError &) {
            refused = true;
        }
    });
    worker.join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(p.ds.RecNo(), 1);
}

TEST(State, ClosedDataSetRefusesWork)
{
    Patients p;
    EXPECT_THROW(p.ds.Append(), EDatabaseError);
    EXPECT_THROW(p.ds.First(), EDatabaseError);
    EXPECT_TRUE(p.ds.IsEmpty());
    p.ds.Open();
    p.ds.Open(); // opening an open dataset does nothing
    EXPECT_EQ(p.provider.fetches, 1);
    TClientDataSet none;
    EXPECT_THROW(none.Open(), EDatabaseError); // neither fields nor provider
}

} // namespace

// Blobs read on demand: rows open without their blob columns, a row's blobs are read once when
// first read, changes never write a blob that was not read, and a row that cannot be read
// anymore is a clear error that changes nothing. Another attachment changes the database
// behind the dataset's back to show what was read and when.
#include "DbFixture.h"
#include "ProviderFixture.h"

#include "platform/db/DbError.h"

using namespace platform::db;
using namespace providertest;

namespace {

constexpr auto I = FieldType::Integer;
constexpr auto F = FieldType::Float;
constexpr auto B = FieldType::Blob;

class BlobOnDemand : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec({"CREATE TABLE BLOCOS (EXAME INTEGER NOT NULL, AMOSTRA INTEGER NOT NULL, FC INTEGER, "
              "GANHO DOUBLE PRECISION, SINAL BLOB, MEDIA BLOB)",
              "INSERT INTO BLOCOS VALUES (1, 1, 80, 0.1, 's1', 'm1')",
              "INSERT INTO BLOCOS VALUES (1, 2, 90, 0.2, 's2', 'm2')",
              "INSERT INTO BLOCOS VALUES (1, 3, 95, 0.3, 's3', NULL)",
              "INSERT INTO BLOCOS VALUES (2, 1, 70, NULL, 's4', 'm4')"});
        other_.open(params());
    }

    // Declared as the rhythm datasets are: no key fields, blobs last.
    std::unique_ptr<Chain> chain(bool withKey = false)
    {
        auto c = std::make_unique<Chain>(db_, "BLOCOS",
                                         std::vector<TFieldDef>{{"Exame", I, 0, true, withKey},
                                                                {"Amostra", I, 0, true, withKey},
                                                                {"FC", I},
                                                                {"Ganho", F},
                                                                {"Sinal", B},
                                                                {"Media", B}});
        c->provider.SetFetchBlobsOnDemand(true);
        c->ds.SetIndexFieldNames("Exame;Amostra");
        return c;
    }

    // Changes the database through the other attachment.
    void change(const QString &sql) { execOn(other_, sql); }
    QString stored(const char *where)
    {
        return rowsOn(db_, QStringLiteral("SELECT FC, CAST(SINAL AS VARCHAR(20)), CAST(MEDIA AS VARCHAR(20)) "
                                          "FROM BLOCOS WHERE %1")
                               .arg(QLatin1String(where)));
    }

    Connection other_;
};

QString bytes(TClientDataSet &ds, const char *field)
{
    return QString::fromLatin1(ds.FieldByName(field).AsBytes());
}

bool goTo(TClientDataSet &ds, int exame, int amostra)
{
    return ds.Locate("Exame;Amostra", std::vector<Value>{exame, amostra});
}

// Counts what the dataset tells its observers.
struct Events final : DataSetObserver {
    int count = 0;
    void DataSetEvent(TClientDataSet &, DataEvent, const TField *) override { ++count; }
};

} // namespace

TEST_F(BlobOnDemand, RowsOpenWithoutBlobsAndARowsBlobsAreReadOnceWhenFirstRead)
{
    auto c = chain();
    c->ds.Open();
    ASSERT_EQ(c->ds.RecordCount(), 4);
    change("UPDATE BLOCOS SET SINAL = 'S1', MEDIA = 'M1' WHERE AMOSTRA = 1 AND EXAME = 1");

    ASSERT_TRUE(goTo(c->ds, 1, 1));
    Events events;
    c->ds.AddObserver(&events);
    EXPECT_EQ(c->ds.FieldByName("FC").AsInteger(), 80);
    EXPECT_EQ(bytes(c->ds, "Sinal"), "S1"); // not read when the rows came
    // Both blobs came with that one read: later changes in the database are not seen.
    change("UPDATE BLOCOS SET SINAL = 'x', MEDIA = 'y' WHERE AMOSTRA = 1 AND EXAME = 1");
    EXPECT_EQ(bytes(c->ds, "Media"), "M1");
    EXPECT_EQ(bytes(c->ds, "Sinal"), "S1");
    EXPECT_EQ(std::get<QByteArray>(c->ds.FieldByName("Media").OldValue()), "M1");
    EXPECT_EQ(c->ds.FieldByName("Sinal").BlobSize(), 2);
    // Reading is not a change.
    EXPECT_EQ(events.count, 0);
    EXPECT_EQ(c->ds.ChangeCount(), 0);
    EXPECT_EQ(c->ds.UpdateStatus(), TUpdateStatus::usUnmodified);
    c->ds.RemoveObserver(&events);

    // A null blob reads as null; a row found by a null non-blob field is found.
    ASSERT_TRUE(goTo(c->ds, 1, 3));
    EXPECT_TRUE(c->ds.FieldByName("Media").IsNull());
    ASSERT_TRUE(goTo(c->ds, 2, 1));
    EXPECT_EQ(bytes(c->ds, "Media"), "m4");

    // Searches, filters and indexes on other fields read no blob.
    c->ds.SetFilter("Exame = 1");
    c->ds.SetFiltered(true);
    EXPECT_EQ(c->ds.RecordCount(), 3);
    c->ds.SetIndexFieldNames("FC");
    EXPECT_TRUE(c->ds.Locate("FC", 90));
    change("UPDATE BLOCOS SET SINAL = 'S2' WHERE AMOSTRA = 2");
    EXPECT_EQ(bytes(c->ds, "Sinal"), "S2");

    // Rows cannot be kept in the order of a blob that is not there.
    EXPECT_THROW(c->ds.SetIndexFieldNames("Sinal"), EDatabaseError);
    EXPECT_EQ(c->ds.IndexFieldNames(), "FC");

    // Refresh drops what was read.
    c->ds.SetFiltered(false);
    c->ds.Refresh();
    ASSERT_TRUE(goTo(c->ds, 1, 1));
    EXPECT_EQ(bytes(c->ds, "Sinal"), "x");
}

TEST_F(BlobOnDemand, ClonesShareWhatWasReadAndAnEditKeepsTheRowsBlobs)
{
    auto c = chain();
    c->ds.Open();
    TClientDataSet clone;
    clone.CloneCursor(c->ds);
    ASSERT_TRUE(goTo(c->ds, 1, 2));
    ASSERT_TRUE(goTo(clone, 1, 2));
    EXPECT_EQ(bytes(clone, "Sinal"), "s2");
    change("UPDATE BLOCOS SET SINAL = 'x' WHERE AMOSTRA = 2");
    EXPECT_EQ(bytes(c->ds, "Sinal"), "s2"); // read once, for every cursor

    // An edit begun before its row's blobs were read: the clone reads them meanwhile, the edit
    // reads them too, and posting keeps them as they are.
    ASSERT_TRUE(goTo(c->ds, 1, 1));
    ASSERT_TRUE(goTo(clone, 1, 1));
    c->ds.Edit();
    EXPECT_EQ(bytes(clone, "Media"), "m1");
    c->ds.FieldByName("FC").SetAsInteger(81);
    EXPECT_EQ(bytes(c->ds, "Sinal"), "s1");
    c->ds.Post();
    ASSERT_EQ(c->ds.ApplyUpdates(0), 0);
    EXPECT_EQ(stored("AMOSTRA = 1 AND EXAME = 1"), "81|s1|m1");
    EXPECT_EQ(bytes(clone, "Sinal"), "s1");

    // DisplayValue, as grids and memory tables copy rows, reads the blobs too.
    ASSERT_TRUE(goTo(clone, 1, 3));
    change("UPDATE BLOCOS SET SINAL = 'S3' WHERE AMOSTRA = 3");
    EXPECT_EQ(std::get<QByteArray>(clone.DisplayValue(clone.RecNo() - 1, 4)), "S3");
}

TEST_F(BlobOnDemand, ChangesWriteOnlyWhatChangedAndNeverABlobThatWasNotRead)
{
    auto c = chain();
    c->ds.Open();
    // 1/1: a non-blob field changes, then its blob is read (found by the row as fetched).
    ASSERT_TRUE(goTo(c->ds, 1, 1));
    c->ds.Edit();
    c->ds.FieldByName("FC").SetAsInteger(88);
    c->ds.Post();
    EXPECT_EQ(bytes(c->ds, "Sinal"), "s1");
    EXPECT_EQ(c->ds.UpdateStatus(), TUpdateStatus::usModified);
    // 1/2: a non-blob field changes, its blobs never read; another user changes a blob
    // meanwhile, which is neither overwritten nor in the way.
    ASSERT_TRUE(goTo(c->ds, 1, 2));
    c->ds.Edit();
    c->ds.FieldByName("Ganho").SetAsFloat(2.5);
    c->ds.Post();
    change("UPDATE BLOCOS SET MEDIA = 'outro' WHERE AMOSTRA = 2");
    // 1/3: a blob given a new value and another cleared, neither read first.
    ASSERT_TRUE(goTo(c->ds, 1, 3));
    c->ds.Edit();
    c->ds.FieldByName("Sinal").Clear();
    c->ds.FieldByName("Media").SetAsBytes("novo");
    c->ds.Post();
    // 2/1: deleted unread; and a new row.
    ASSERT_TRUE(goTo(c->ds, 2, 1));
    c->ds.Delete();
    c->ds.Append();
    c->ds.FieldByName("Exame").SetAsInteger(2);
    c->ds.FieldByName("Amostra").SetAsInteger(2);
    c->ds.FieldByName("Sinal").SetAsBytes("s5");
    c->ds.Post();
    // Nothing was read for 1/2, 1/3 and 2/1: two blobs each as fetched, two more as now for 1/2.
    EXPECT_EQ(changesOf(c->ds).count(QStringLiteral("<not read>")), 8) << changesOf(c->ds).toStdString();

    ASSERT_EQ(c->ds.ApplyUpdates(0), 0);
    EXPECT_EQ(stored("EXAME = 1 ORDER BY AMOSTRA"), "88|s1|m1; 90|s2|outro; 95|-|novo");
    EXPECT_EQ(rowsOn(db_, "SELECT GANHO FROM BLOCOS WHERE EXAME = 1 AND AMOSTRA = 2"), "2.5");
    EXPECT_EQ(stored("EXAME = 2"), "-|s5|-");
    // After the merge a row not read is found by its values as written.
    ASSERT_TRUE(goTo(c->ds, 1, 2));
    EXPECT_EQ(bytes(c->ds, "Media"), "outro");
}

TEST_F(BlobOnDemand, ARowThatCannotBeReadIsAClearErrorThatChangesNothing)
{
    auto c = chain();
    c->ds.Open();
    ASSERT_TRUE(goTo(c->ds, 1, 2));
    change("DELETE FROM BLOCOS WHERE AMOSTRA = 2");
    try {
        c->ds.FieldByName("Sinal").AsBytes();
        FAIL() << "read a row that is gone";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(messageOf(e), "BLOCOS: the blobs of the row cannot be read: "
                                "the row was not found (deleted or changed by another user)");
    }
    EXPECT_EQ(c->ds.ChangeCount(), 0);
    EXPECT_EQ(c->ds.FieldByName("FC").AsInteger(), 90);

    // A non-blob field changed by another user: the row as fetched is not there either.
    ASSERT_TRUE(goTo(c->ds, 1, 3));
    change("UPDATE BLOCOS SET FC = 96 WHERE AMOSTRA = 3");
    EXPECT_THROW(c->ds.FieldByName("Media").IsNull(), EDatabaseError);
    // ...unless the dataset declares a key that does not change.
    auto keyed = chain(true);
    keyed->ds.Open();
    change("UPDATE BLOCOS SET FC = 97 WHERE AMOSTRA = 1 AND EXAME = 1");
    ASSERT_TRUE(goTo(keyed->ds, 1, 1));
    EXPECT_EQ(keyed->ds.FieldByName("FC").AsInteger(), 80);
    EXPECT_EQ(bytes(keyed->ds, "Sinal"), "s1");

    // A closed connection: an error, and the blobs can be read once it is open again.
    ASSERT_TRUE(goTo(c->ds, 2, 1));
    db_.close();
    try {
        c->ds.FieldByName("Media").AsBytes();
        FAIL() << "read with the connection closed";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(messageOf(e), "BLOCOS: the blobs of the row cannot be read: the connection to the database is closed");
    }
    db_.open(params());
    EXPECT_EQ(bytes(c->ds, "Media"), "m4");

    // A clone that outlives the provider of its rows.
    TClientDataSet clone;
    clone.CloneCursor(c->ds);
    c.reset();
    ASSERT_TRUE(goTo(clone, 1, 1));
    try {
        clone.FieldByName("Sinal").AsBytes();
        FAIL() << "read through a provider that is gone";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(messageOf(e), "BLOCOS: the blobs of the row cannot be read: its provider is gone");
    }
}

TEST_F(BlobOnDemand, OnlyTableModeAndNoBlobValueNotReadEverReachesTheDatabase)
{
    // Fields made from the table's columns: the blobs come last and are read as well.
    Chain made(db_, "BLOCOS");
    made.provider.SetFetchBlobsOnDemand(true);
    made.ds.Open();
    ASSERT_EQ(made.ds.FieldCount(), 6);
    EXPECT_EQ(made.ds.Fields(5).FieldName(), "MEDIA");
    ASSERT_TRUE(made.ds.Locate("AMOSTRA", 2));
    EXPECT_EQ(bytes(made.ds, "SINAL"), "s2");

    // A statement cannot leave its blobs out.
    Chain statement(db_, "BLOCOS");
    statement.query.SetCommandType(TSQLCommandType::ctQuery);
    statement.query.SetCommandText("SELECT * FROM BLOCOS");
    statement.provider.SetFetchBlobsOnDemand(true);
    EXPECT_THROW(statement.ds.Open(), EDatabaseError);
    EXPECT_FALSE(statement.ds.Active());

    // The last guard: a statement refuses the marker as a parameter.
    inTransaction(db_, [](Transaction &t) {
        Statement s(t, "UPDATE BLOCOS SET SINAL = :S");
        EXPECT_THROW(s.setParam("S", NotFetched{}), EDatabaseError);
    });
    EXPECT_EQ(stored("AMOSTRA = 1 AND EXAME = 1"), "80|s1|m1");
}

// Navigation, bookmarks, index order and searches.
#include "DataSetFixture.h"

#include "platform/db/DbError.h"

#include <gtest/gtest.h>

using namespace dstest;

namespace {

class Navigation : public ::testing::Test {
protected:
    TClientDataSet ds{"pClientDataSetPacientes"};
    TableProvider provider;
    void open(std::vector<std::vector<Value>> rows) { openWith(ds, provider, std::move(rows)); }
    QString nome() { return ds.FieldByName("Nome").AsString(); }
};

TEST_F(Navigation, BofEofRecNoAndMoveBy)
{
    open({patient(1, "A"), patient(2, "B"), patient(3, "C"), patient(4, "D")});
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.MoveBy(2), 2);
    EXPECT_EQ(nome(), "C");
    EXPECT_EQ(ds.MoveBy(5), 1);
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(nome(), "D");
    EXPECT_EQ(ds.MoveBy(1), 0);
    ds.Prior();
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.MoveBy(-9), -2);
    EXPECT_TRUE(ds.Bof());
    ds.SetRecNo(3);
    EXPECT_EQ(nome(), "C");
    ds.SetRecNo(99);
    EXPECT_EQ(ds.RecNo(), 4);
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    ds.Prior();
    EXPECT_EQ(nome(), "C");

    ds.Delete(); // the next row becomes current
    EXPECT_EQ(nome(), "D");
    ds.Delete(); // the last one went: its predecessor
    EXPECT_EQ(nome(), "B");
    ds.Delete();
    ds.Delete();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Bof() && ds.Eof());
    EXPECT_EQ(ds.RecNo(), -1);
    EXPECT_THROW(ds.Delete(), EDatabaseError);
    EXPECT_EQ(ds.FieldByName("Nome").AsString(), ""); // an empty dataset reads as null
}

TEST_F(Navigation, TextOrdersAsAPortugueseReaderExpects)
{
    open({patient(1, "Zeca"), patient(2, "Ágata"), patient(3, "bruno"), patient(4, "agata"), patient(5, "Bruno"),
          patient(6, "ágata")});
    ds.SetIndexFieldNames("Nome");
    EXPECT_EQ(column(ds, "Nome"), QStringList({"agata", "ágata", "Ágata", "bruno", "Bruno", "Zeca"}));
}

TEST_F(Navigation, IndexFieldNamesAndNamedIndexes)
{
    open({patient(1, "Bia", QDate(1980, 1, 1)), patient(2, "ana", QDate(1990, 1, 1)), patient(3, "Bia", QDate(1970, 1, 1)),
          patient(4, "Caio", QDate(1960, 1, 1))});
    ds.SetIndexFieldNames("Nome; Nascimento");
    EXPECT_EQ(column(ds, "Numero"), QStringList({"2", "3", "1", "4"}));

    ds.AddIndex("Desc", "Nome;Nascimento", ixDescending);
    ds.SetIndexName("desc");
    EXPECT_EQ(ds.IndexFieldNames(), "");
    EXPECT_EQ(column(ds, "Numero"), QStringList({"4", "1", "3", "2"}));

    EXPECT_THROW(ds.SetIndexName("Nenhum"), EDatabaseError);
    EXPECT_EQ(ds.IndexName(), "desc");
    EXPECT_THROW(ds.SetIndexFieldNames("Nome;Sexo"), EDatabaseError);
    EXPECT_EQ(column(ds, "Numero"), QStringList({"4", "1", "3", "2"}));

    ds.SetIndexFieldNames("");
    EXPECT_EQ(column(ds, "Numero"), QStringList({"1", "2", "3", "4"})); // natural order again

    // Posting moves a row to its place; the cursor follows it.
    ds.SetIndexFieldNames("Nome");
    ASSERT_TRUE(ds.Locate("Numero", std::int32_t(4)));
    ds.Edit();
    ds.FieldByName("Nome").SetAsString("Aaron");
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.FieldByName("Numero").AsInteger(), 4);
}

TEST_F(Navigation, UnderAnIndexTheKeyPlacesAnInsertedRow)
{
    open({patient(1, "Bia"), patient(2, "Ana"), patient(3, "Bia")});
    ds.SetIndexFieldNames("Nome");
    ASSERT_TRUE(ds.Locate("Numero", std::int32_t(1)));
    ds.Insert(); // before the first "Bia" while being typed...
    EXPECT_EQ(ds.ActiveRowIndex(), 1);
    ds.FieldByName("Numero").SetAsInteger(4);
    ds.FieldByName("Nome").SetAsString("Bia");
    ds.Post(); // ...after every "Bia" once posted
    EXPECT_EQ(column(ds, "Numero"), QStringList({"2", "1", "3", "4"}));
    EXPECT_EQ(ds.RecNo(), 4);
}

TEST_F(Navigation, UniqueIndexesWithAndWithoutLetterCase)
{
    ds.AddIndex("Index1", "Nome;Nascimento", ixPrimary | ixUnique);
    ds.AddIndex("NomeCI", "Nome", ixUnique | ixCaseInsensitive);
    open({patient(1, "Ana", QDate(1980, 1, 1))});
    const auto post = [&](const char *nome, QDate nascimento) {
        ds.Append();
        ds.FieldByName("Nome").SetAsString(nome);
        ds.FieldByName("Nascimento").SetAsVariant(nascimento);
        try {
            ds.Post();
            return true;
        } catch (const EDatabaseError &) {
            ds.Cancel();
            return false;
        }
    };
    EXPECT_FALSE(post("Ana", QDate(1980, 1, 1))); // same name and birth date
    EXPECT_FALSE(post("ANA", QDate(1981, 1, 1))); // the same name in other letter case
    EXPECT_TRUE(post("Ána", QDate(1980, 1, 1)));  // an accent makes another name
    EXPECT_EQ(ds.RecordCount(), 2);
    // Adding a unique index over rows that repeat a key is refused.
    EXPECT_THROW(ds.AddIndex("Data", "Nascimento", ixUnique), EDatabaseError);
    EXPECT_THROW(ds.AddIndex("Index1", "Numero"), EDatabaseError);
}

TEST_F(Navigation, BookmarksSurviveIndexChangesButNotDeletes)
{
    open({patient(1, "Caio"), patient(2, "Ana"), patient(3, "Bia")});
    ds.Last();
    const TBookmark bia = ds.GetBookmark();
    ds.SetIndexFieldNames("Nome");
    ds.First();
    ds.GotoBookmark(bia);
    EXPECT_EQ(nome(), "Bia");
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(bia));
    EXPECT_THROW(ds.GotoBookmark(bia), EDatabaseError);
    ds.CancelUpdates();
    EXPECT_TRUE(ds.BookmarkValid(bia));
    EXPECT_FALSE(ds.BookmarkValid(TBookmark{}));
}

struct LocateCase {
    const char *fields;
    std::vector<Value> values;
    TLocateOptions options;
    int found; // Numero, 0 when not found
};

TEST_F(Navigation, LocateWithAndWithoutAnIndex)
{
    open({patient(1, "Bia", QDate(1980, 1, 1)), patient(2, "ana maria", QDate(1990, 1, 1)),
          patient(3, "Beto", QDate(1970, 1, 1)), patient(4, "Ana", QDate(1960, 1, 1)), patient(5, "BIANCA")});
    const LocateCase cases[] = {
        {"Nome", {QString("Bia")}, {}, 1},
        {"Nome", {QString("bia")}, {}, 0},
        {"Nome", {QString("BIA")}, loCaseInsensitive, 1},
        {"Nome", {QString("Ana")}, loPartialKey, 4},
        {"Nome", {QString("ANA M")}, loCaseInsensitive | loPartialKey, 2},
        {"Nome;Nascimento", {QString("Bia"), QDate(1980, 1, 1)}, {}, 1},
        {"nome;NASCIMENTO", {QString("Bia"), QString("01/01/1980")}, {}, 1},
        {"Nome;Nascimento", {QString("Bia"), QDate(1970, 1, 1)}, {}, 0},
        {"Numero", {QString("5")}, {}, 5},
        {"Nascimento", {Value()}, {}, 0},
    };
    for (const char *index : {"", "Nome;Nascimento", "Numero"}) {
        ds.SetIndexFieldNames(index);
        for (const LocateCase &c : cases) {
            ds.First();
            ds.MoveBy(1);
            const int before = ds.FieldByName("Numero").AsInteger();
            const bool found = ds.Locate(c.fields, c.values, c.options);
            EXPECT_EQ(found, c.found != 0) << index << " " << c.fields;
            EXPECT_EQ(ds.FieldByName("Numero").AsInteger(), found ? c.found : before) << index << " " << c.fields;
        }
    }
    EXPECT_THROW(ds.Locate("Nome;Numero", std::vector<Value>{QString("Bia")}), EDatabaseError);
}

TEST_F(Navigation, KeySearchesOnTheCurrentIndex)
{
    open({patient(1, "Bia", QDate(1980, 1, 1)), patient(2, "Ana", QDate(1990, 1, 1)), patient(3, "Bia", QDate(1970, 1, 1)),
          patient(4, "Caio", QDate(1960, 1, 1))});
    EXPECT_THROW(ds.FindKey({QString("Bia")}), EDatabaseError); // no index
    ds.SetIndexFieldNames("Nome;Nascimento");

    EXPECT_TRUE(ds.FindKey({QString("Bia")}));
    EXPECT_EQ(ds.FieldByName("Numero").AsInteger(), 3);
    EXPECT_TRUE(ds.FindKey({QString("Bia"), QDate(1980, 1, 1)}));
    EXPECT_EQ(ds.FieldByName("Numero").AsInteger(), 1);
    EXPECT_FALSE(ds.FindKey({QString("Bi")}));
    EXPECT_EQ(ds.FieldByName("Numero").AsInteger(), 1);
    EXPECT_THROW(ds.FindKey({QString("Bia"), QDate(), 1}), EDatabaseError);

    ds.FindNearest({QString("Bi")});
    EXPECT_EQ(ds.FieldByName("Numero").AsInteger(), 3);
    ds.FindNearest({QString("Zé")});
    EXPECT_EQ(ds.FieldByName("Numero").AsInteger(), 4);
    EXPECT_TRUE(ds.Eof());

    ds.SetKey();
    EXPECT_EQ(ds.State(), TDataSetState::dsSetKey);
    ds.FieldByName("Nome").SetAsString("Bia");
    ds.FieldByName("Nascimento").SetAsString("01/01/1980");
    EXPECT_TRUE(ds.GotoKey());
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds.FieldByName("Numero").AsInteger(), 1);
    EXPECT_EQ(ds.FieldByName("Nome").AsString(), "Bia"); // the row, not the key, is read again

    ds.SetKey();
    ds.FieldByName("Nome").SetAsString("B");
    ds.GotoNearest();
    EXPECT_EQ(ds.FieldByName("Numero").AsInteger(), 3);
}

} // namespace

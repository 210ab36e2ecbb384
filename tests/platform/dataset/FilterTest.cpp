// The filter grammar: texts that select rows and texts that are refused.
#include "DataSetFixture.h"

#include "platform/db/DbError.h"

#include <gtest/gtest.h>

using namespace dstest;

namespace {

class Filter : public ::testing::Test {
protected:
    TClientDataSet ds{"pClientDataSetFrases"};
    TableProvider provider;
    void SetUp() override
    {
        openWith(ds, provider,
                 {patient(1, "Ana", QDate(1970, 1, 1), 70.5), patient(2, "Bia", QDate(1980, 5, 6), 60),
                  patient(3, "Bia", QDate(1990, 1, 1), 55), patient(4, "D'Avila", QDate(1970, 1, 1), 80),
                  {std::int32_t(5), Value(), Value(), Value()}});
    }
};

TEST_F(Filter, GoodTextsSelectTheirRows)
{
    const struct {
        const char *text;
        const char *rows;
    } cases[] = {
        {"", "1 2 3 4 5"},
        {"Nome = 'Bia'", "2 3"},
        {"nome='Bia'", "2 3"},
        {"Nome = 'bia'", ""},
        {"Nome = 'D''Avila'", "4"},
        {"Nome <> 'Bia'", "1 4 5"},
        {"Numero = 2", "2"},
        {"NUMERO=2 or Numero = 3", "2 3"},
        {"Nome = 'Bia' AND Numero = 3", "3"},
        {"(Nome = 'Ana' OR Nome = 'Bia') AND Numero <> 2", "1 3"},
        {"Nome = 'Ana' OR Nome = 'Bia' AND Numero = 3", "1 3"},
        {"Peso = 70.5", "1"},
        {"Peso = -1", ""},
        {"Nascimento = '01/01/1970'", "1 4"},
        {"Numero = '4'", "4"},
        {"  ( ( Numero = 5 ) )  ", "5"},
    };
    ds.SetFiltered(true);
    for (const auto &c : cases) {
        ds.SetFilter(c.text);
        EXPECT_EQ(column(ds, "Numero").join(' '), c.rows) << c.text;
        EXPECT_EQ(ds.RecordCount(), c.rows[0] ? int(QString(c.rows).split(' ').size()) : 0) << c.text;
    }
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 5);
}

TEST_F(Filter, BadTextsAreRefusedAndTheOldFilterStays)
{
    const char *bad[] = {
        "Nome = 'Bia",               // no closing quote
        "Sexo = 'M'",                // no such field
        "Nome == 'Bia'",             // doubled operator
        "Nome 'Bia'",                // no operator
        "(Nome = 'Bia'",             // no closing parenthesis
        "Nome = 'Bia' AND",          // nothing after AND
        "Nome = 3",                  // a number for a text field
        "Nascimento = '31/02/2020'", // no such date
        "Nome = 'A' XOR Numero = 1", // unknown word
        "Numero = 1.2.3",            // not a number
        "= 'Bia'",                   // no field
        "Nome = Bia",                // text without quotes
    };
    ds.SetFilter("Nome = 'Bia'");
    ds.SetFiltered(true);
    for (const char *text : bad) {
        try {
            ds.SetFilter(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(message(e).contains(QString(text).trimmed())) << e.what();
        }
        EXPECT_EQ(ds.Filter(), "Nome = 'Bia'");
        EXPECT_EQ(ds.RecordCount(), 2) << text;
    }
}

TEST_F(Filter, CheckedWhenSwitchedOnOrOpened)
{
    ds.SetFiltered(false);
    ds.SetFilter("Nome = "); // not checked while filtering is off
    EXPECT_THROW(ds.SetFiltered(true), EDatabaseError);
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(ds.RecordCount(), 5);

    ds.Close();
    ds.SetFiltered(true);
    EXPECT_THROW(ds.Open(), EDatabaseError);
    EXPECT_FALSE(ds.Active());
    ds.SetFilter("Numero = 1");
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST_F(Filter, ARowThatNoLongerMatchesLeavesTheView)
{
    ds.SetFilter("Nome = 'Bia'");
    ds.SetFiltered(true);
    ds.Edit();
    ds.FieldByName("Nome").SetAsString("Bela");
    ds.Post();
    EXPECT_EQ(column(ds, "Numero").join(' '), "3");
    EXPECT_EQ(ds.FieldByName("Numero").AsInteger(), 3);
    ds.Append();
    ds.FieldByName("Nome").SetAsString("Bia");
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 6);
}

} // namespace

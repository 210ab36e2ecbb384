// Fields: conversions on assignment and reading, names, formats, blobs and old values.
#include "DataSetFixture.h"

#include "platform/db/DbError.h"
#include "platform/text/Errors.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace dstest;
using platform::EConvertError;

namespace {

// A one-field dataset in Insert state.
struct OneField {
    TClientDataSet ds{"pClientDataSetTeste"};
    TField &field;
    explicit OneField(FieldType type, int size = 0) : field(ds.AddField({"Valor", type, size}))
    {
        ds.Open();
        ds.Append();
    }
};

enum class Outcome { Stored, ConvertError, DataSetError };

struct AssignCase {
    const char *name;
    FieldType type;
    int size;
    Value input;
    Outcome outcome;
    Value stored;
};

class FieldAssign : public ::testing::TestWithParam<AssignCase> {};

TEST_P(FieldAssign, StoresWhatTheDatabaseWillHoldOrRefusesLeavingTheOldValue)
{
    const AssignCase &c = GetParam();
    OneField f(c.type, c.size);
    const bool fromText = std::holds_alternative<QString>(c.input);
    const auto assign = [&] {
        if (fromText)
            f.field.SetAsString(std::get<QString>(c.input));
        else
            f.field.SetAsVariant(c.input);
    };
    switch (c.outcome) {
    case Outcome::Stored:
        assign();
        EXPECT_EQ(f.field.AsVariant(), c.stored);
        break;
    case Outcome::ConvertError:
        EXPECT_THROW(assign(), EConvertError);
        EXPECT_TRUE(f.field.IsNull());
        break;
    case Outcome::DataSetError:
        EXPECT_THROW(assign(), EDatabaseError);
        EXPECT_TRUE(f.field.IsNull());
        break;
    }
}

const Value kNull;

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldAssign,
    ::testing::Values(
        AssignCase{"LongTextIsCutToTheSize", FieldType::String, 5, QString("abcdefg"), Outcome::Stored, QString("abcde")},
        AssignCase{"AccentsSurvive", FieldType::String, 10, QString("Ação Ü"), Outcome::Stored, QString("Ação Ü")},
        AssignCase{"TextOutsideCp1252BecomesQuestionMarks", FieldType::String, 10, QString("日本€"), Outcome::Stored, QString("??€")},
        AssignCase{"TrailingBlanksKept", FieldType::String, 10, QString(" a  "), Outcome::Stored, QString(" a  ")},
        AssignCase{"EmptyTextIsNull", FieldType::String, 10, QString(""), Outcome::Stored, kNull},
        AssignCase{"IntegerText", FieldType::Integer, 0, QString(" 42 "), Outcome::Stored, std::int32_t(42)},
        AssignCase{"DecimalTextIntoInteger", FieldType::Integer, 0, QString("4,2"), Outcome::ConvertError, kNull},
        AssignCase{"LettersIntoInteger", FieldType::Integer, 0, QString("abc"), Outcome::ConvertError, kNull},
        AssignCase{"FloatRoundsHalfToEven", FieldType::Integer, 0, Value(2.5), Outcome::Stored, std::int32_t(2)},
        AssignCase{"SmallIntOutOfRange", FieldType::SmallInt, 0, QString("40000"), Outcome::ConvertError, kNull},
        AssignCase{"SmallIntFromInteger", FieldType::SmallInt, 0, Value(std::int32_t(-7)), Outcome::Stored, std::int16_t(-7)},
        AssignCase{"FloatWithComma", FieldType::Float, 0, QString("3,25"), Outcome::Stored, 3.25},
        AssignCase{"FloatWithPointRefused", FieldType::Float, 0, QString("3.25"), Outcome::ConvertError, kNull},
        AssignCase{"DateText", FieldType::Date, 0, QString("25/12/2024"), Outcome::Stored, QDate(2024, 12, 25)},
        AssignCase{"ImpossibleDate", FieldType::Date, 0, QString("31/02/2024"), Outcome::ConvertError, kNull},
        AssignCase{"TimeText", FieldType::Time, 0, QString("07:30:15"), Outcome::Stored, QTime(7, 30, 15)},
        AssignCase{"DateTimeText", FieldType::DateTime, 0, QString("25/12/2024 07:30:00"), Outcome::Stored,
                   QDateTime(QDate(2024, 12, 25), QTime(7, 30), Qt::UTC)},
        AssignCase{"EmptyBlobIsNull", FieldType::Blob, 0, Value(QByteArray()), Outcome::Stored, kNull},
        AssignCase{"NumberIntoDate", FieldType::Date, 0, Value(std::int32_t(3)), Outcome::DataSetError, kNull}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Field, ReadsConvertThroughTheRegionalSettings)
{
    OneField f(FieldType::Float);
    f.field.SetAsFloat(2.5);
    EXPECT_EQ(f.field.AsString(), "2,5");
    EXPECT_EQ(f.field.AsInteger(), 2);
    EXPECT_THROW(f.field.AsDateTime(), EDatabaseError);

    OneField t(FieldType::Time);
    t.field.SetAsDateTime(QDateTime(QDate(2024, 5, 1), QTime(0, 12, 30)));
    EXPECT_EQ(t.field.AsVariant(), Value(QTime(0, 12, 30)));
    EXPECT_EQ(t.field.AsDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 12, 30), Qt::UTC));

    OneField i(FieldType::SmallInt);
    i.field.SetAsBoolean(true);
    EXPECT_EQ(i.field.AsInteger(), 1);
    EXPECT_TRUE(i.field.AsBoolean());

    OneField n(FieldType::Integer);
    EXPECT_TRUE(n.field.IsNull());
    EXPECT_EQ(n.field.AsString(), "");
    EXPECT_EQ(n.field.AsInteger(), 0);
    EXPECT_FALSE(n.field.AsBoolean());
}

TEST(Field, FieldByNameIgnoresCaseAndNamesFieldAndDataSetWhenMissing)
{
    TClientDataSet ds("pClientDataSetPacientes");
    for (const TFieldDef &c : patientColumns())
        ds.AddField(c);
    EXPECT_EQ(ds.FieldByName("NOME").Index(), 1);
    EXPECT_EQ(ds.FieldByName("nascimento").FieldName(), "Nascimento");
    EXPECT_EQ(ds.FindField("Sexo"), nullptr);
    try {
        ds.FieldByName("Sexo");
        FAIL() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(message(e).contains("Sexo"));
        EXPECT_TRUE(message(e).contains("pClientDataSetPacientes"));
    }
    EXPECT_THROW(ds.AddField({"nome", FieldType::String, 5}), EDatabaseError);
}

TEST(Field, WritingNeedsEditOrInsert)
{
    TClientDataSet ds;
    TableProvider p;
    EXPECT_THROW(ds.FieldByName("Nome"), EDatabaseError); // no fields before the first fetch
    openWith(ds, p, {patient(1, "Ana")});
    EXPECT_THROW(ds.FieldByName("Nome").SetAsString("Bia"), EDatabaseError);
    ds.Close();
    EXPECT_THROW(ds.FieldByName("Nome"), EDatabaseError); // fields made from columns go at Close
}

TEST(Field, RequiredFieldRefusesThePostNamingTheField)
{
    TClientDataSet ds;
    TableProvider p;
    openWith(ds, p, {});
    ds.Append();
    ds.FieldByName("Numero").SetAsInteger(1);
    ds.FieldByName("Nome").SetAsString("");
    try {
        ds.Post();
        FAIL() << "posted";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(message(e), "Field 'Nome' must have a value");
    }
    EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.FieldByName("Nome").SetAsString(" "); // a blank is a value
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(Field, BlobsLoadFromAndSaveToStreamsWithoutCopies)
{
    OneField f(FieldType::Blob);
    QByteArray megabyte(1 << 20, 'x');
    megabyte[12345] = '\0';
    QBuffer in(&megabyte);
    in.open(QIODevice::ReadOnly);
    in.seek(10);
    f.field.LoadFromStream(in); // the rest of the stream
    EXPECT_EQ(f.field.BlobSize(), megabyte.size() - 10);

    f.field.SetAsBytes(megabyte);
    EXPECT_EQ(f.field.AsBytes().constData(), megabyte.constData()); // shared, not copied
    f.ds.Post();
    EXPECT_EQ(f.field.AsBytes().constData(), megabyte.constData());

    QByteArray out("head");
    QBuffer sink(&out);
    sink.open(QIODevice::ReadWrite);
    sink.seek(4);
    f.field.SaveToStream(sink); // appended at the stream's position
    EXPECT_EQ(out.size(), 4 + megabyte.size());
    EXPECT_EQ(out.mid(4), megabyte);
}

TEST(Field, DisplayAndEditFormats)
{
    struct Case {
        FieldType type;
        Value value;
        const char *display;
        const char *edit;
        const char *shown;
        const char *edited;
    };
    const Case cases[] = {
        {FieldType::Float, 1.26, "0.#", "", "1,3", "1,3"},
        {FieldType::Float, 1234.5, "#,##0.0", "0.##", "1.234,5", "1234,5"},
        {FieldType::Float, 0.456, "0.00", "", "0,46", "0,46"},
        {FieldType::Integer, std::int32_t(7), "00", "", "07", "07"},
        {FieldType::Time, QTime(0, 3, 5), "nn:ss", "", "03:05", "00:03:05"},
        {FieldType::Time, QTime(13, 3, 5), "hh:nn:ss", "", "13:03:05", "13:03:05"},
        {FieldType::DateTime, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC), "dd/mm/yyyy hh:nn:ss", "",
         "02/01/2024 03:04:05", "02/01/2024 03:04:05"},
        {FieldType::Date, QDate(2024, 1, 2), "", "", "02/01/2024", "02/01/2024"},
    };
    for (const Case &c : cases) {
        OneField f(c.type);
        f.field.SetDisplayFormat(c.display);
        f.field.SetEditFormat(c.edit);
        f.field.SetAsVariant(c.value);
        EXPECT_EQ(f.field.DisplayText(), c.shown) << c.display;
        EXPECT_EQ(f.field.Text(), c.edited) << c.display;
        f.field.Clear();
        EXPECT_EQ(f.field.DisplayText(), "") << c.display;
    }
}

TEST(Field, OldValueIsTheValueAsFetched)
{
    TClientDataSet ds;
    TableProvider p;
    openWith(ds, p, {patient(1, "Ana")});
    TField &nome = ds.FieldByName("Nome");
    ds.Edit();
    nome.SetAsString("Bia");
    EXPECT_EQ(nome.OldValue(), Value(QString("Ana")));
    ds.Post();
    ds.Edit();
    nome.SetAsString("Carla");
    ds.Post();
    EXPECT_EQ(nome.OldValue(), Value(QString("Ana")));
    ds.Append();
    EXPECT_TRUE(isNull(nome.OldValue()));
    ds.Cancel();
    ds.MergeChangeLog();
    EXPECT_EQ(nome.OldValue(), Value(QString("Carla")));
}

} // namespace

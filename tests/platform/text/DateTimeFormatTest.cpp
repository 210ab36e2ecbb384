#include "platform/text/Errors.h"
#include "platform/text/RegionalSettings.h"
#include "tests/support/PrintQString.h"

#include <functional>
#include <gtest/gtest.h>

using namespace platform::text;

namespace {

const QDate kDay(2024, 3, 5);
const QTime kTime(14, 7, 9, 45);

RegionalSettings otherSeparators()
{
    RegionalSettings rs;
    rs.dateSeparator = u'-';
    rs.timeSeparator = u'.';
    return rs;
}

} // namespace

TEST(DateTimeFormat, Patterns)
{
    const struct {
        const char *pattern;
        const char *text;
        bool otherSeparators = false;
    } cases[] = {
        {"dd/mm/yyyy", "05/03/2024"},
        {"d/m/yy", "5/3/24"},
        {"hh:nn", "14:07"},
        {"hh:mm", "14:07"},               // mm right after an hour token is minutes
        {"hh:nn:ss", "14:07:09"},
        {"dd/mm/yyyy hh:mm:ss", "05/03/2024 14:07:09"},
        {"yyyymmdd_hhnnss", "20240305_140709"},
        {"hh:nn:ss.zzz", "14:07:09.045"},
        {"h'h'n", "14h7"},
        {"\"Dia\" dd", "Dia 05"},
        {"DD/MM/YYYY", "05/03/2024"},
        {"dd/mm/yyyy hh:nn", "05-03-2024 14.07", true},
    };
    for (const auto &c : cases) {
        const RegionalSettings rs = c.otherSeparators ? otherSeparators() : RegionalSettings();
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), QDateTime(kDay, kTime), rs),
                  QString::fromUtf8(c.text))
            << c.pattern;
    }
}

TEST(DateTimeFormat, DefaultForms)
{
    EXPECT_EQ(DateToStr(kDay), QStringLiteral("05/03/2024"));
    EXPECT_EQ(TimeToStr(kTime), QStringLiteral("14:07:09"));
    EXPECT_EQ(DateTimeToStr(QDateTime(kDay, kTime)), QStringLiteral("05/03/2024 14:07:09"));
    EXPECT_EQ(DateTimeToStr(QDateTime(kDay, QTime(0, 0))), QStringLiteral("05/03/2024"));
    // The class library's zero date-time stands for a missing date or time.
    EXPECT_EQ(DateToStr(QDate()), QStringLiteral("30/12/1899"));
    EXPECT_EQ(TimeToStr(QTime()), QStringLiteral("00:00:00"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh:mm:ss"), QTime(0, 23, 45)), QStringLiteral("00:23:45"));
    EXPECT_EQ(DateToStr(kDay, otherSeparators()), QStringLiteral("05-03-2024"));
}

TEST(DateTimeFormat, TextToDateAndTime)
{
    const int thisYear = QDate::currentDate().year();
    const struct {
        char kind; // d date, t time, x date and time
        const char *text;
        QDateTime expected; // invalid: the text is refused
    } cases[] = {
        {'d', "05/03/2024", QDateTime(kDay, QTime(0, 0))},
        {'d', " 5 / 3 / 2024 ", QDateTime(kDay, QTime(0, 0))},
        {'d', "29/02/2024", QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {'d', "05/03/24", QDateTime(kDay, QTime(0, 0))},
        {'d', "05/03", QDateTime(QDate(thisYear, 3, 5), QTime(0, 0))},
        {'d', "29/02/2023", {}},
        {'d', "32/01/2024", {}},
        {'d', "05/13/2024", {}},
        {'d', "2024-03-05", {}},
        {'d', "05/03/2024 14:07", {}},
        {'d', "05", {}},
        {'d', "", {}},
        {'t', "14:07", QDateTime(QDate(1899, 12, 30), QTime(14, 7))},
        {'t', "14:07:09", QDateTime(QDate(1899, 12, 30), QTime(14, 7, 9))},
        {'t', "14:07:09,045", QDateTime(QDate(1899, 12, 30), kTime)},
        {'t', "0:5", QDateTime(QDate(1899, 12, 30), QTime(0, 5))},
        {'t', "24:00", {}},
        {'t', "14:60", {}},
        {'t', "14:07:60", {}},
        {'t', "14", {}},
        {'t', "14:07:", {}},
        {'t', "14h07", {}},
        {'x', "05/03/2024 14:07:09", QDateTime(kDay, QTime(14, 7, 9))},
        {'x', "05/03/2024", QDateTime(kDay, QTime(0, 0))},
        {'x', "14:07", QDateTime(QDate(1899, 12, 30), QTime(14, 7))},
        {'x', "05/03/2024 25:00", {}},
        {'x', "05/03/2024 x", {}},
        {'x', "amanhã", {}},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(std::string(1, c.kind) + " \"" + c.text + "\"");
        if (!c.expected.isValid()) {
            switch (c.kind) {
            case 'd': EXPECT_THROW(StrToDate(text), platform::EConvertError); break;
            case 't': EXPECT_THROW(StrToTime(text), platform::EConvertError); break;
            default: EXPECT_THROW(StrToDateTime(text), platform::EConvertError); break;
            }
            continue;
        }
        switch (c.kind) {
        case 'd': EXPECT_EQ(StrToDate(text), c.expected.date()); break;
        case 't': EXPECT_EQ(StrToTime(text), c.expected.time()); break;
        default: {
            const QDateTime got = StrToDateTime(text);
            EXPECT_EQ(got.date(), c.expected.date());
            EXPECT_EQ(got.time(), c.expected.time());
        }
        }
    }
}

TEST(DateTimeFormat, TwoDigitYearsFallNearThisYear)
{
    const int y = QDate::currentDate().year();
    // 49 years ahead and 50 back are the ends of the window.
    EXPECT_EQ(StrToDate(QStringLiteral("01/01/%1").arg((y + 49) % 100, 2, 10, QLatin1Char('0'))).year(), y + 49);
    EXPECT_EQ(StrToDate(QStringLiteral("01/01/%1").arg((y + 50) % 100, 2, 10, QLatin1Char('0'))).year(), y - 50);
}

TEST(DateTimeFormat, WrittenTextReadsBackWithTheSameSettings)
{
    for (const RegionalSettings &rs : {RegionalSettings(), otherSeparators()}) {
        const QDateTime value(kDay, QTime(14, 7, 9));
        const QDateTime back = StrToDateTime(DateTimeToStr(value, rs), rs);
        EXPECT_EQ(back.date(), value.date());
        EXPECT_EQ(back.time(), value.time());
    }
}

TEST(DateTimeFormat, ErrorsCarryTheClassLibraryMessage)
{
    const struct {
        std::function<void()> call;
        const char *message;
    } cases[] = {
        {[] { StrToDate(QStringLiteral("32/01/2024")); }, "'32/01/2024' is not a valid date"},
        {[] { StrToTime(QStringLiteral("25:00")); }, "'25:00' is not a valid time"},
        {[] { StrToDateTime(QStringLiteral("amanhã")); }, "'amanh\xE3' is not a valid date and time"},
    };
    for (const auto &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const platform::EConvertError &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

#include "platform/text/Cp1252.h"
#include "platform/text/Errors.h"
#include "platform/text/RegionalSettings.h"
#include "tests/support/PrintQString.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace platform::text;

namespace {

RegionalSettings pointSettings()
{
    RegionalSettings rs;
    rs.decimalSeparator = u'.';
    rs.thousandSeparator = u',';
    return rs;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(NumberFormat, FormatFloatPatterns)
{
    const struct {
        const char *pattern;
        double value;
        const char *text;
        QChar separator = u',';
    } cases[] = {
        {"##0.0", 12.34, "12,3"},
        {"##0.0", 0.05, "0,1"},
        {"##0.0", -0.04, "0,0"},            // rounds to zero: no sign
        {"##0.0", 1234.56, "1234,6"},       // integer part in full, no grouping
        {"0.00", 0.125, "0,13"},            // half away from zero
        {"0.00", -0.125, "-0,13"},
        {"0.00", 2.675, "2,68"},            // as written, not as stored in binary
        {"0.00", 1.005, "1,01"},
        {"0.00", 1e20, "100000000000000000000,00"},
        {"#0.00", 3, "3,00"},
        {"#0.00", 0.999, "1,00"},
        {"#0.0", 9.95, "10,0"},
        {"#0.0", 99.96, "100,0"},
        {"##0.000", 4.13, "4,130"},
        {"##0.000", 4.13, "4.130", u'.'},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.4, "0"},
        {"###0", 1234.5, "1235"},
        {"00000", 42, "00042"},
        {"0.#", 1.0, "1"},                  // no decimal left: no separator
        {"0.#", 1.25, "1,3"},
        {"0.0%", 12.345, "12,3%"},
        {"#", 0, ""},
        {"##.##", 0.5, ",5"},               // '#' digits dropped when zero
        {"##.##", 24.6913, "24,69"},
        {"##.##", 24.6, "24,6"},
        {"##.##", 0.004, ""},
        {"### mmHg", 120, "120 mmHg"},
        {"### mmHg", 0, " mmHg"},           // only the text remains
        {"##.# %", -3.25, "-3,3 %"},
        {"###.## ml O2 100g VE/min", 7.5, "7,5 ml O2 100g VE/min"}, // text copied as it stands
        {"### mmHg\u2022bpm", 21000, "21000 mmHg\u2022bpm"},
        {"", 4.13, "4,13"},
        {"0.00", kNaN, "NAN"},
        {"0.0 km/h", -kInf, "-INF km/h"},
    };
    for (const auto &c : cases) {
        RegionalSettings rs;
        rs.decimalSeparator = c.separator;
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value, rs), QString::fromUtf8(c.text))
            << "pattern \"" << c.pattern << "\" value " << c.value;
    }
}

TEST(NumberFormat, FloatToStrAndFloatToStrF)
{
    const struct {
        double value;
        TFloatFormat format;
        int precision;
        int digits;
        const char *text;
    } cases[] = {
        // FloatToStr: general format, 15 significant digits.
        {4.13, ffGeneral, 15, 0, "4,13"},
        {0.1, ffGeneral, 15, 0, "0,1"},
        {0.1 + 0.2, ffGeneral, 15, 0, "0,3"},
        {1.0 / 3, ffGeneral, 15, 0, "0,333333333333333"},
        {2.0 / 3, ffGeneral, 15, 0, "0,666666666666667"},
        {-2, ffGeneral, 15, 0, "-2"},
        {0, ffGeneral, 15, 0, "0"},
        {123456789012345.0, ffGeneral, 15, 0, "123456789012345"},
        {1e15, ffGeneral, 15, 0, "1E15"},
        {0.0001, ffGeneral, 15, 0, "0,0001"},
        {0.00001, ffGeneral, 15, 0, "1E-5"},
        {-1.5e-6, ffGeneral, 15, 0, "-1,5E-6"},
        {1.25e20, ffGeneral, 15, 2, "1,25E20"},
        {kInf, ffGeneral, 15, 0, "INF"},
        // Fixed: first to `precision` significant digits, then `digits` decimals.
        {1.2, ffFixed, 4, 2, "1,20"},
        {-0.15, ffFixed, 4, 2, "-0,15"},
        {123.456, ffFixed, 4, 2, "123,50"},
        {0.125, ffFixed, 15, 2, "0,13"},
        {-0.001, ffFixed, 15, 2, "0,00"},
        {5, ffFixed, 15, 0, "5"},
        {1234567890.5, ffFixed, 9, 2, "1,23456789E9"},   // more integer digits than precision
        {1234567.891, ffNumber, 15, 2, "1.234.567,89"},
        {-999.5, ffNumber, 15, 0, "-1.000"},
        {1.5, ffExponent, 4, 2, "1,500E+00"},
        {-0.000123, ffExponent, 3, 3, "-1,23E-004"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), QString::fromUtf8(c.text))
            << "value " << c.value << " format " << c.format << " " << c.precision << " " << c.digits;
        if (c.format == ffGeneral && c.precision == 15 && c.digits == 0) {
            EXPECT_EQ(FloatToStr(c.value), QString::fromUtf8(c.text));
        }
    }
    EXPECT_EQ(FloatToStr(4.13, pointSettings()), QStringLiteral("4.13"));
}

TEST(NumberFormat, TextToNumber)
{
    const auto S = DecimalMark::System;
    const auto E = DecimalMark::CommaOrPoint;
    const struct {
        const char *text;
        DecimalMark mark;
        bool ok;
        double value;
    } cases[] = {
        {"4,13", S, true, 4.13},
        {" -1,5 ", S, true, -1.5},
        {"+2", S, true, 2},
        {"1,5E3", S, true, 1500},
        {"1e-2", S, true, 0.01},
        {",5", S, true, 0.5},
        {"5,", S, true, 5},
        {"4.13", S, false, 0},              // the point is not the system separator
        {"4.13", E, true, 4.13},
        {"4,13", E, true, 4.13},
        {"1.234,5", E, false, 0},           // two marks
        {"1,2,3", S, false, 0},
        {"1.234", S, false, 0},             // no thousands separators
        {"", S, false, 0},
        {"   ", S, false, 0},
        {",", E, false, 0},
        {"abc", S, false, 0},
        {"12abc", S, false, 0},
        {"1 2", S, false, 0},
        {"--1", S, false, 0},
        {"1E", S, false, 0},
        {"1E+", S, false, 0},
        {"1e400", S, false, 0},             // out of range
        {"\xEF\xBC\x91", S, false, 0},      // a full-width digit
        {"\t1", S, false, 0},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        double value = -7;
        EXPECT_EQ(TryStrToFloat(text, value, c.mark), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << '"' << c.text << '"';
            EXPECT_DOUBLE_EQ(StrToFloat(text, c.mark), c.value);
        } else {
            EXPECT_EQ(value, -7) << "a failed conversion leaves the value alone";
            EXPECT_THROW(StrToFloat(text, c.mark), platform::EConvertError) << '"' << c.text << '"';
        }
    }
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("4.13"), S, pointSettings()), 4.13);
    EXPECT_THROW(StrToFloat(QStringLiteral("4,13"), S, pointSettings()), platform::EConvertError);
}

TEST(NumberFormat, FormattedNumbersReadBack)
{
    // What FloatToStr writes (an exchange file, a setting) reads back to 15 significant digits.
    for (double v : {0.0, 4.13, -1234.5678, 1.0 / 3, 1e-7, 6.02214076e23})
        EXPECT_NEAR(StrToFloat(FloatToStr(v)), v, std::fabs(v) * 1e-14) << v;
}

TEST(NumberFormat, TextToInteger)
{
    const struct {
        const char *text;
        bool ok;
        int value;
    } cases[] = {
        {"42", true, 42},
        {"  -7", true, -7},
        {"+0", true, 0},
        {"$1F", true, 31},
        {"0x10", true, 16},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"99999999999", false, 0},
        {"12 ", false, 0},
        {"1.0", false, 0},
        {"1,0", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0xG", false, 0},
        {"abc", false, 0},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        int value = -7;
        EXPECT_EQ(TryStrToInt(text, value), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(StrToInt(text), c.value) << '"' << c.text << '"';
        } else {
            EXPECT_THROW(StrToInt(text), platform::EConvertError) << '"' << c.text << '"';
        }
    }
    EXPECT_EQ(IntToStr(-12), QStringLiteral("-12"));
    EXPECT_EQ(IntToStr(3000000000LL), QStringLiteral("3000000000"));
}

TEST(NumberFormat, ConversionErrorsCarryTheClassLibraryMessageIn8Bit)
{
    try {
        StrToFloat(QStringLiteral("ação"));
        FAIL() << "no exception";
    } catch (const platform::EConvertError &e) {
        EXPECT_EQ(std::string(e.what()), "'a\xE7\xE3o' is not a valid floating point value");
    }
    try {
        StrToInt(QStringLiteral("12a"));
        FAIL() << "no exception";
    } catch (const platform::EConvertError &e) {
        EXPECT_EQ(std::string(e.what()), "'12a' is not a valid integer value");
    }
}

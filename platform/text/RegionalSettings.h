#pragma once
// The workstation's regional settings and the class library's conversions between numbers,
// dates, times and text that the system relies on. The settings are the program's own
// (Brazilian Portuguese by default) and never follow the machine's locale.
//
// Threads: every conversion may be called from any thread and returns a value owned by the
// caller. setRegionalSettings is for start-up (before other threads run) and tests only.
// Conversion failures throw platform::EConvertError with the class library's message, in
// Windows-1252, such as "'abc' is not a valid floating point value".

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace platform::text {

struct RegionalSettings {
    QChar decimalSeparator = u',';
    QChar thousandSeparator = u'.';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    // Date-time patterns (see FormatDateTime); "/" and ":" stand for the separators above.
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
};

// The settings every conversion uses unless it is given others.
const RegionalSettings &regionalSettings();
void setRegionalSettings(const RegionalSettings &settings);

// ---- Numbers ----

// A number pattern followed by a text: the pattern is the leading run of "#", "0" and one ".";
// everything after it is copied unchanged ("### mmHg", "0.0%"). Before the point, "0" is a
// digit always printed and "#" one printed only when significant; the integer part is printed
// in full, without thousands separators. After the point there are at most as many decimals
// as placeholders, at least as many as up to the last "0"; the value is rounded half away from
// zero on its 15 significant digits (2.675 gives "2,68"). The separator is dropped when no
// decimal follows, and a value that rounds to zero has no sign. An empty format is FloatToStr.
QString FormatFloat(const QString &format, double value,
                    const RegionalSettings &rs = regionalSettings());

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };

// ffGeneral: the shortest of fixed and scientific notation with `precision` significant
//   digits; scientific when the integer part has more than `precision` digits or the value is
//   below 0.0001; `digits` is the least number of exponent digits ("1E20", "1,5E-6").
// ffExponent: d,ddd...E+dddd with `precision` digits and at least `digits` exponent digits.
// ffFixed: `digits` decimals, the value first rounded to `precision` significant digits;
//   scientific (as ffGeneral) when the integer part has more than `precision` digits.
// ffNumber: ffFixed with thousands separators.
// Precision is at most 15 for a double; NaN and infinities give "NAN", "INF", "-INF".
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const RegionalSettings &rs = regionalSettings());

// FloatToStrF(value, ffGeneral, 15, 0): "4,13", "0,1", "1E-5", "-2".
QString FloatToStr(double value, const RegionalSettings &rs = regionalSettings());

// Which decimal marks a text may use.
enum class DecimalMark {
    System,      // only the system decimal separator
    CommaOrPoint // "," or "." (a text with both, or two marks, is not a number)
};

// Blanks around the number are allowed; then a sign, digits with at most one decimal mark and
// an optional exponent ("1,5E3"). No thousands separators.
double StrToFloat(const QString &text, DecimalMark mark = DecimalMark::System,
                  const RegionalSettings &rs = regionalSettings());
bool TryStrToFloat(const QString &text, double &value, DecimalMark mark = DecimalMark::System,
                   const RegionalSettings &rs = regionalSettings());

// A 32-bit integer: leading blanks, a sign, decimal digits, or hexadecimal after "$" or "0x".
int StrToInt(const QString &text);
bool TryStrToInt(const QString &text, int &value);
QString IntToStr(qint64 value);

// ---- Dates and times ----
// A null QDate stands for the class library's date-time 0, 30/12/1899; a null QTime for 00:00.
// Parsed date-times carry Qt::UTC only to keep their wall-clock fields exactly as written
// (the class library's date-time has no time zone): read them through date() and time().

// Patterns: d, dd (day), m, mm (month, or minutes right after an hour token), yy, yyyy (year),
// h, hh (hour 0-23), n, nn (minutes), s, ss (seconds), z, zzz (milliseconds), "/" and ":"
// (the date and time separators), text in single or double quotes copied as it stands; any
// other character is copied.
QString FormatDateTime(const QString &format, const QDateTime &value,
                       const RegionalSettings &rs = regionalSettings());
QString FormatDateTime(const QString &format, const QDate &value,
                       const RegionalSettings &rs = regionalSettings());
QString FormatDateTime(const QString &format, const QTime &value,
                       const RegionalSettings &rs = regionalSettings());

// The short date form, the long time form, and the date followed by the time unless the time
// is midnight ("15/03/2024", "14:25:01", "15/03/2024 14:25:01").
QString DateToStr(const QDate &value, const RegionalSettings &rs = regionalSettings());
QString TimeToStr(const QTime &value, const RegionalSettings &rs = regionalSettings());
QString DateTimeToStr(const QDateTime &value, const RegionalSettings &rs = regionalSettings());

// Day, month and year in the short date form's order with the date separator; a missing year
// is the current one, a two-digit year falls within 50 years before and 49 after this year.
QDate StrToDate(const QString &text, const RegionalSettings &rs = regionalSettings());
// Hours and minutes, optionally seconds, then milliseconds after the decimal separator
// ("14:25", "14:25:01", "14:25:01,250").
QTime StrToTime(const QString &text, const RegionalSettings &rs = regionalSettings());
// A date, optionally followed by a time; or a time alone (on 30/12/1899).
QDateTime StrToDateTime(const QString &text, const RegionalSettings &rs = regionalSettings());

} // namespace platform::text

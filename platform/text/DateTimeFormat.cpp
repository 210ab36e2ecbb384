// Date and time conversions of RegionalSettings.h.
#include "platform/text/RegionalSettings.h"

#include "platform/text/Cp1252.h"
#include "platform/text/Errors.h"

#include <optional>

namespace platform::text {
namespace {

// The class library's date-time 0.
const QDate kZeroDate(1899, 12, 30);

QString padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

int runLength(const QString &s, qsizetype i)
{
    const QChar c = s[i].toLower();
    qsizetype j = i;
    while (j < s.size() && s[j].toLower() == c)
        ++j;
    return int(j - i);
}

// Reads the text a little at a time, blanks allowed between the parts as the class library does.
struct Scanner {
    const QString &text;
    qsizetype pos = 0;

    void skipBlanks()
    {
        while (pos < text.size() && text[pos] == u' ')
            ++pos;
    }
    bool atEnd()
    {
        skipBlanks();
        return pos == text.size();
    }
    bool take(QChar c)
    {
        skipBlanks();
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    // Up to maxDigits decimal digits; their count in *digits.
    std::optional<int> number(int maxDigits, int *digits = nullptr)
    {
        skipBlanks();
        int value = 0, n = 0;
        while (pos < text.size() && n < maxDigits && text[pos] >= u'0' && text[pos] <= u'9') {
            value = value * 10 + (text[pos].unicode() - u'0');
            ++pos;
            ++n;
        }
        if (digits)
            *digits = n;
        return n ? std::optional<int>(value) : std::nullopt;
    }
};

// The order of day, month and year in the short date form: "dmy", "mdy" or "ymd".
QString dateOrder(const RegionalSettings &rs)
{
    QString order;
    for (QChar c : rs.shortDateFormat) {
        const QChar l = c.toLower();
        if ((l == u'd' || l == u'm' || l == u'y') && !order.contains(l))
            order += l;
    }
    return order.size() == 3 ? order : QStringLiteral("dmy");
}

std::optional<QDate> scanDate(Scanner &s, const RegionalSettings &rs)
{
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    const qsizetype start = s.pos;
    for (; count < 3; ++count) {
        if (count > 0) {
            const qsizetype before = s.pos;
            if (!s.take(rs.dateSeparator)) {
                s.pos = before;
                break;
            }
        }
        const auto n = s.number(4, &digits[count]);
        if (!n) {
            s.pos = start;
            return std::nullopt;
        }
        parts[count] = *n;
    }
    if (count < 2) {
        s.pos = start;
        return std::nullopt;
    }
    const QString order = dateOrder(rs);
    const int today = QDate::currentDate().year();
    int day = 0, month = 0, year = today, yearDigits = 4;
    if (count == 3) {
        for (int i = 0; i < 3; ++i) {
            if (order[i] == u'd')
                day = parts[i];
            else if (order[i] == u'm')
                month = parts[i];
            else {
                year = parts[i];
                yearDigits = digits[i];
            }
        }
    } else {
        // Without the year: the other two in their order.
        const QString dm = QString(order).remove(u'y');
        day = dm[0] == u'd' ? parts[0] : parts[1];
        month = dm[0] == u'd' ? parts[1] : parts[0];
    }
    if (yearDigits <= 2) {
        const int base = today - 50;
        year += base / 100 * 100;
        if (year < base)
            year += 100;
    }
    const QDate date(year, month, day);
    if (year < 1 || !date.isValid()) {
        s.pos = start;
        return std::nullopt;
    }
    return date;
}

std::optional<QTime> scanTime(Scanner &s, const RegionalSettings &rs)
{
    const qsizetype start = s.pos;
    const auto fail = [&]() -> std::optional<QTime> {
        s.pos = start;
        return std::nullopt;
    };
    const auto hour = s.number(2);
    if (!hour || !s.take(rs.timeSeparator))
        return fail();
    const auto minute = s.number(2);
    if (!minute)
        return fail();
    int second = 0, msec = 0;
    if (s.take(rs.timeSeparator)) {
        const auto sec = s.number(2);
        if (!sec)
            return fail();
        second = *sec;
        if (s.take(rs.decimalSeparator)) {
            int digits = 0;
            const auto ms = s.number(3, &digits);
            if (!ms)
                return fail();
            msec = *ms * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
        }
    }
    if (!QTime::isValid(*hour, *minute, second, msec))
        return fail();
    return QTime(*hour, *minute, second, msec);
}

[[noreturn]] void convertError(const char *what, const QString &text)
{
    throw EConvertError(toCp1252(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what))));
}

} // namespace

QString FormatDateTime(const QString &format, const QDateTime &value, const RegionalSettings &rs)
{
    const QDate date = value.date().isValid() ? value.date() : kZeroDate;
    const QTime time = value.time().isValid() ? value.time() : QTime(0, 0);
    QString out;
    QChar lastToken;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'' || c == u'"') {
            qsizetype close = format.indexOf(c, i + 1);
            if (close < 0)
                close = format.size();
            out += format.mid(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        if (c == u'/') {
            out += rs.dateSeparator;
            ++i;
            continue;
        }
        if (c == u':') {
            out += rs.timeSeparator;
            ++i;
            continue;
        }
        QChar token = c.toLower();
        const int run = runLength(format, i);
        int used = 1;
        switch (token.unicode()) {
        case u'd':
            used = std::min(run, 2);
            out += used == 2 ? padded(date.day(), 2) : QString::number(date.day());
            break;
        case u'm':
            used = std::min(run, 2);
            if (lastToken == u'h') {
                token = u'n';
                out += used == 2 ? padded(time.minute(), 2) : QString::number(time.minute());
            } else {
                out += used == 2 ? padded(date.month(), 2) : QString::number(date.month());
            }
            break;
        case u'y':
            used = run;
            out += run <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case u'h':
            used = std::min(run, 2);
            out += used == 2 ? padded(time.hour(), 2) : QString::number(time.hour());
            break;
        case u'n':
            used = std::min(run, 2);
            out += used == 2 ? padded(time.minute(), 2) : QString::number(time.minute());
            break;
        case u's':
            used = std::min(run, 2);
            out += used == 2 ? padded(time.second(), 2) : QString::number(time.second());
            break;
        case u'z':
            used = run >= 3 ? 3 : 1;
            out += used == 3 ? padded(time.msec(), 3) : QString::number(time.msec());
            break;
        default:
            out += c;
            break;
        }
        if (c.isLetter())
            lastToken = token;
        i += used;
    }
    return out;
}

QString FormatDateTime(const QString &format, const QDate &value, const RegionalSettings &rs)
{
    return FormatDateTime(format, QDateTime(value.isValid() ? value : kZeroDate, QTime(0, 0), Qt::UTC), rs);
}

QString FormatDateTime(const QString &format, const QTime &value, const RegionalSettings &rs)
{
    return FormatDateTime(format, QDateTime(kZeroDate, value.isValid() ? value : QTime(0, 0), Qt::UTC), rs);
}

QString DateToStr(const QDate &value, const RegionalSettings &rs)
{
    return FormatDateTime(rs.shortDateFormat, value, rs);
}

QString TimeToStr(const QTime &value, const RegionalSettings &rs)
{
    return FormatDateTime(rs.longTimeFormat, value, rs);
}

QString DateTimeToStr(const QDateTime &value, const RegionalSettings &rs)
{
    QString text = DateToStr(value.date(), rs);
    const QTime time = value.time();
    if (time.isValid() && time != QTime(0, 0))
        text += u' ' + TimeToStr(time, rs);
    return text;
}

QDate StrToDate(const QString &text, const RegionalSettings &rs)
{
    Scanner s{text};
    const auto date = scanDate(s, rs);
    if (!date || !s.atEnd())
        convertError("date", text);
    return *date;
}

QTime StrToTime(const QString &text, const RegionalSettings &rs)
{
    Scanner s{text};
    const auto time = scanTime(s, rs);
    if (!time || !s.atEnd())
        convertError("time", text);
    return *time;
}

QDateTime StrToDateTime(const QString &text, const RegionalSettings &rs)
{
    Scanner s{text};
    if (const auto date = scanDate(s, rs)) {
        if (s.atEnd())
            return QDateTime(*date, QTime(0, 0), Qt::UTC);
        if (const auto time = scanTime(s, rs); time && s.atEnd())
            return QDateTime(*date, *time, Qt::UTC);
    } else {
        Scanner t{text};
        if (const auto time = scanTime(t, rs); time && t.atEnd())
            return QDateTime(kZeroDate, *time, Qt::UTC);
    }
    convertError("date and time", text);
}

} // namespace platform::text

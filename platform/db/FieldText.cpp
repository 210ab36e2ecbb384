#include "platform/db/FieldText.h"

#include "platform/text/Errors.h"
#include "platform/text/RegionalSettings.h"

namespace platform::db::fieldtext {

namespace tx = platform::text;

QString fromFloat(double value) { return tx::FloatToStr(value); }
double toFloat(const QString &text) { return tx::StrToFloat(text); }
QString fromDate(const QDate &value) { return tx::DateToStr(value); }
QDate toDate(const QString &text) { return tx::StrToDate(text); }
QString fromTime(const QTime &value) { return tx::TimeToStr(value); }
QTime toTime(const QString &text) { return tx::StrToTime(text); }
QString fromDateTime(const QDateTime &value) { return tx::DateTimeToStr(value); }
QDateTime toDateTime(const QString &text) { return tx::StrToDateTime(text); }

qint64 toInteger(const QString &text)
{
    int v = 0;
    if (tx::TryStrToInt(text, v))
        return v;
    bool ok = false;
    const qint64 wide = text.trimmed().toLongLong(&ok); // beyond 32 bits: plain decimal only
    if (ok)
        return wide;
    return tx::StrToInt(text); // raises the class library's error
}

QString formatFloat(const QString &pattern, double value)
{
    // Thousands separators: a "," among the leading placeholders groups the integer digits.
    qsizetype end = 0;
    bool grouped = false;
    while (end < pattern.size()) {
        const QChar c = pattern.at(end);
        if (c == QLatin1Char(','))
            grouped = true;
        else if (c != QLatin1Char('#') && c != QLatin1Char('0') && c != QLatin1Char('.'))
            break;
        ++end;
    }
    if (!grouped)
        return tx::FormatFloat(pattern, value);
    QString number = pattern.left(end);
    number.remove(QLatin1Char(','));
    QString out = tx::FormatFloat(number + pattern.mid(end), value);
    const qsizetype first = out.startsWith(QLatin1Char('-')) ? 1 : 0;
    qsizetype digits = first;
    while (digits < out.size() && out.at(digits).isDigit())
        ++digits;
    const QChar separator = tx::regionalSettings().thousandSeparator;
    for (qsizetype i = digits - 3; i > first; i -= 3)
        out.insert(i, separator);
    return out;
}

QString formatDateTime(const QString &pattern, const QDateTime &value) { return tx::FormatDateTime(pattern, value); }

} // namespace platform::db::fieldtext

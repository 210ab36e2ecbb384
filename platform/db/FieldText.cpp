#include "platform/db/FieldText.h"

#include "platform/text/Errors.h"
#include "platform/text/Cp1252.h"

#include <cmath>

namespace platform::db::fieldtext {

namespace {

[[noreturn]] void convertError(const QString &message)
{
    throw platform::EConvertError(platform::text::toCp1252(message));
}

QString two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

} // namespace

QString fromFloat(double value)
{
    QString s = QString::number(value, 'g', 15);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

double toFloat(const QString &text)
{
    QString t = text.trimmed();
    bool ok = !t.isEmpty() && !t.contains(QLatin1Char('.'));
    double v = 0;
    if (ok) {
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        v = t.toDouble(&ok);
    }
    if (!ok || !std::isfinite(v))
        convertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

QString fromDate(const QDate &value) { return value.isValid() ? value.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

QDate toDate(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    QDate d;
    if (parts.size() == 3) {
        bool okD = false, okM = false, okY = false;
        int day = parts[0].toInt(&okD), month = parts[1].toInt(&okM), year = parts[2].toInt(&okY);
        if (okD && okM && okY && parts[2].size() <= 2)
            year += year < 50 ? 2000 : 1900;
        if (okD && okM && okY)
            d = QDate(year, month, day);
    }
    if (!d.isValid())
        convertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return d;
}

QString fromTime(const QTime &value) { return value.isValid() ? value.toString(QStringLiteral("HH:mm:ss")) : QString(); }

QTime toTime(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    QTime t;
    if (parts.size() == 2 || parts.size() == 3) {
        bool okH = false, okM = false, okS = true;
        int h = parts[0].toInt(&okH), m = parts[1].toInt(&okM);
        int s = parts.size() == 3 ? parts[2].toInt(&okS) : 0;
        if (okH && okM && okS)
            t = QTime(h, m, s);
    }
    if (!t.isValid())
        convertError(QStringLiteral("'%1' is not a valid time").arg(text));
    return t;
}

QString fromDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    if (value.time() == QTime(0, 0))
        return fromDate(value.date());
    return fromDate(value.date()) + QLatin1Char(' ') + fromTime(value.time());
}

QDateTime toDateTime(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    try {
        if (blank < 0)
            return QDateTime(toDate(t), QTime(0, 0), Qt::UTC);
        return QDateTime(toDate(t.left(blank)), toTime(t.mid(blank + 1)), Qt::UTC);
    } catch (const platform::EConvertError &) {
        convertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    }
}

qint64 toInteger(const QString &text)
{
    bool ok = false;
    qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        convertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

QString formatFloat(const QString &pattern, double value)
{
    QString section = pattern.section(QLatin1Char(';'), 0, 0);
    qsizetype first = -1, last = -1, point = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        QChar c = section.at(i);
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (first < 0)
                first = i;
            last = i;
        } else if (c == QLatin1Char('.') && point < 0) {
            point = i;
        }
    }
    if (first < 0)
        return section;
    if (point >= 0 && point < first)
        first = point;
    if (point > last)
        last = point;
    const QString prefix = section.left(first).remove(QLatin1Char('"'));
    const QString suffix = section.mid(last + 1).remove(QLatin1Char('"'));
    const QString body = section.mid(first, last - first + 1);
    const qsizetype bp = body.indexOf(QLatin1Char('.'));
    const QString intPart = bp < 0 ? body : body.left(bp);
    const QString decPart = bp < 0 ? QString() : body.mid(bp + 1);
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const bool group = intPart.contains(QLatin1Char(','));
    const int minDec = int(decPart.count(QLatin1Char('0')));
    const int maxDec = minDec + int(decPart.count(QLatin1Char('#')));

    QString digits = QString::number(std::fabs(value), 'f', maxDec);
    QString ip = digits.section(QLatin1Char('.'), 0, 0);
    QString dp = digits.section(QLatin1Char('.'), 1, 1);
    while (dp.size() > minDec && dp.endsWith(QLatin1Char('0')))
        dp.chop(1);
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (group)
        for (qsizetype i = ip.size() - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char('.'));
    QString out = ip;
    if (!dp.isEmpty())
        out += QLatin1Char(',') + dp;
    bool nonZero = false;
    for (QChar c : out)
        nonZero = nonZero || (c.isDigit() && c != QLatin1Char('0'));
    if (value < 0 && nonZero)
        out.prepend(QLatin1Char('-'));
    return prefix + out + suffix;
}

QString formatDateTime(const QString &pattern, const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype end = pattern.indexOf(c, i + 1);
            if (end < 0)
                end = pattern.size();
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        qsizetype n = 1;
        while (i + n < pattern.size() && pattern.at(i + n).toLower() == lc)
            ++n;
        if (lc == QLatin1Char('d')) {
            out += n >= 2 ? two(d.day()) : QString::number(d.day());
            afterHour = false;
        } else if (lc == QLatin1Char('m') && afterHour) {
            out += n >= 2 ? two(t.minute()) : QString::number(t.minute());
            afterHour = false;
        } else if (lc == QLatin1Char('m')) {
            out += n >= 2 ? two(d.month()) : QString::number(d.month());
        } else if (lc == QLatin1Char('y')) {
            out += n >= 3 ? QString::number(d.year()).rightJustified(4, QLatin1Char('0')) : two(d.year() % 100);
        } else if (lc == QLatin1Char('h')) {
            out += n >= 2 ? two(t.hour()) : QString::number(t.hour());
            afterHour = true;
            i += n;
            continue;
        } else if (lc == QLatin1Char('n')) {
            out += n >= 2 ? two(t.minute()) : QString::number(t.minute());
        } else if (lc == QLatin1Char('s')) {
            out += n >= 2 ? two(t.second()) : QString::number(t.second());
        } else if (lc == QLatin1Char('z')) {
            out += n >= 3 ? QString::number(t.msec()).rightJustified(3, QLatin1Char('0')) : QString::number(t.msec());
        } else {
            out += pattern.mid(i, n);
            if (c != QLatin1Char(':'))
                afterHour = false;
            i += n;
            continue;
        }
        if (lc != QLatin1Char('h'))
            afterHour = lc == QLatin1Char('h');
        i += n;
    }
    return out;
}

} // namespace platform::db::fieldtext

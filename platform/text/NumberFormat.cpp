// Number conversions of RegionalSettings.h. Every conversion goes through decimal digits made
// with std::to_chars / std::from_chars, which never depend on the C locale.
#include "platform/text/RegionalSettings.h"

#include "platform/text/Cp1252.h"
#include "platform/text/Errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace platform::text {
namespace {

constexpr int kMaxPrecision = 15; // significant digits a double holds for a person

// |value| = 0.d1d2d3... x 10^exponent; no trailing zeros in digits; empty digits for zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Rounds half away from zero to the first `keep` digits (keep may be zero or negative).
void roundTo(Decimal &d, int keep)
{
    if (keep < 0) {
        d.digits.clear();
    } else if (std::size_t(keep) < d.digits.size()) {
        const bool up = d.digits[std::size_t(keep)] >= '5';
        d.digits.resize(std::size_t(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && d.digits[std::size_t(i)] == '9')
                d.digits[std::size_t(i--)] = '0';
            if (i >= 0) {
                ++d.digits[std::size_t(i)];
            } else {
                d.digits.insert(d.digits.begin(), '1');
                ++d.exponent;
            }
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty()) {
        d.negative = false;
        d.exponent = 0;
    }
}

// The value to `precision` significant digits and at most `decimals` decimals. It is first
// taken to 15 significant digits, the digits a person sees of a double, so that 2.675 (stored
// as 2.67499999999999982...) rounds to 2.68 as written.
Decimal toDecimal(double value, int precision, int decimals)
{
    Decimal d;
    if (value == 0)
        return d;
    d.negative = std::signbit(value);
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                   std::chars_format::scientific, 16);
    const std::string text(buf, res.ptr);          // d.dddddddddddddddde+XX
    const auto e = text.find('e');
    d.digits = text.substr(0, 1) + text.substr(2, e - 2);
    d.exponent = std::stoi(text.substr(e + 1)) + 1;
    roundTo(d, kMaxPrecision);
    if (!d.digits.empty())
        roundTo(d, std::min(std::clamp(precision, 1, kMaxPrecision), d.exponent + decimals));
    return d;
}

QString special(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// The digit at position i of the digit string, '0' past its end.
char digitAt(const Decimal &d, int i)
{
    return i >= 0 && std::size_t(i) < d.digits.size() ? d.digits[std::size_t(i)] : '0';
}

// Integer part of d ("" when it is zero) and its fraction digits up to `decimals`.
QString integerDigits(const Decimal &d)
{
    QString s;
    for (int i = 0; i < d.exponent; ++i)
        s += QChar(digitAt(d, i));
    return s;
}

QString fractionDigits(const Decimal &d, int decimals)
{
    QString s;
    for (int i = 0; i < decimals; ++i)
        s += QChar(digitAt(d, d.exponent + i));
    return s;
}

QString exponentText(int exponent, int minDigits, bool plusSign)
{
    QString s = exponent < 0 ? QStringLiteral("-") : (plusSign ? QStringLiteral("+") : QString());
    QString n = QString::number(std::abs(exponent));
    while (n.size() < minDigits)
        n.prepend(u'0');
    return s + n;
}

// d,ddd...E±x with `mantissaDigits` digits (trailing zeros kept) or, with 0, the digits there are.
QString scientific(const Decimal &d, int mantissaDigits, int expDigits, bool plusSign,
                   const RegionalSettings &rs)
{
    QString s = d.negative ? QStringLiteral("-") : QString();
    const int count = mantissaDigits > 0 ? mantissaDigits : std::max<int>(1, int(d.digits.size()));
    s += QChar(digitAt(d, 0));
    if (count > 1) {
        s += rs.decimalSeparator;
        for (int i = 1; i < count; ++i)
            s += QChar(digitAt(d, i));
    }
    const int exponent = d.digits.empty() ? 0 : d.exponent - 1;
    return s + u'E' + exponentText(exponent, expDigits, plusSign);
}

QString groupThousands(const QString &digits, QChar separator)
{
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

[[noreturn]] void convertError(const QString &what, const QString &text)
{
    throw EConvertError(toCp1252(QStringLiteral("'%1' is not a valid %2").arg(text, what)));
}

} // namespace

QString FormatFloat(const QString &format, double value, const RegionalSettings &rs)
{
    if (format.isEmpty())
        return FloatToStr(value, rs);
    // The pattern: the leading run of '#', '0' and at most one '.'.
    int intPlaces = 0, fracPlaces = 0, firstIntZero = -1, minFrac = 0;
    bool point = false;
    qsizetype end = 0;
    for (; end < format.size(); ++end) {
        const QChar c = format[end];
        if (c == u'.' && !point) {
            point = true;
        } else if (c == u'#' || c == u'0') {
            if (point) {
                ++fracPlaces;
                if (c == u'0')
                    minFrac = fracPlaces;
            } else {
                if (c == u'0' && firstIntZero < 0)
                    firstIntZero = intPlaces;
                ++intPlaces;
            }
        } else {
            break;
        }
    }
    // Integer digits are printed from the first '0' placeholder on.
    const int minInt = firstIntZero < 0 ? 0 : intPlaces - firstIntZero;
    const QString tail = format.mid(end);
    if (!std::isfinite(value))
        return special(value) + tail;

    const Decimal d = toDecimal(value, kMaxPrecision, fracPlaces);
    QString integer = integerDigits(d);
    while (integer.size() < minInt)
        integer.prepend(u'0');
    QString fraction = fractionDigits(d, fracPlaces);
    while (fraction.size() > minFrac && fraction.endsWith(u'0'))
        fraction.chop(1);

    QString out = d.negative ? QStringLiteral("-") : QString();
    out += integer;
    if (!fraction.isEmpty())
        out += rs.decimalSeparator + fraction;
    return out + tail;
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const RegionalSettings &rs)
{
    if (!std::isfinite(value))
        return special(value);
    precision = std::clamp(precision, 1, kMaxPrecision);
    digits = std::max(digits, 0);
    switch (format) {
    case ffExponent:
        return scientific(toDecimal(value, precision, 9999), precision, std::min(digits, 4),
                          true, rs);
    case ffFixed:
    case ffNumber: {
        digits = std::min(digits, 18);
        const Decimal d = toDecimal(value, precision, digits);
        if (d.exponent > precision)
            return scientific(toDecimal(value, precision, 9999), 0, 0, false, rs);
        QString integer = integerDigits(d);
        if (integer.isEmpty())
            integer = QStringLiteral("0");
        if (format == ffNumber)
            integer = groupThousands(integer, rs.thousandSeparator);
        QString out = d.negative ? QStringLiteral("-") : QString();
        out += integer;
        if (digits > 0)
            out += rs.decimalSeparator + fractionDigits(d, digits);
        return out;
    }
    case ffGeneral:
    default: {
        const Decimal d = toDecimal(value, precision, 9999);
        if (d.digits.empty())
            return QStringLiteral("0");
        if (d.exponent > precision || d.exponent < -3)
            return scientific(d, 0, std::min(digits, 4), false, rs);
        QString out = d.negative ? QStringLiteral("-") : QString();
        const QString integer = integerDigits(d);
        out += integer.isEmpty() ? QStringLiteral("0") : integer;
        const int decimals = std::max(0, int(d.digits.size()) - d.exponent);
        if (decimals > 0)
            out += rs.decimalSeparator + fractionDigits(d, decimals);
        return out;
    }
    }
}

QString FloatToStr(double value, const RegionalSettings &rs)
{
    return FloatToStrF(value, ffGeneral, kMaxPrecision, 0, rs);
}

bool TryStrToFloat(const QString &text, double &value, DecimalMark mark,
                   const RegionalSettings &rs)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;

    // Rewrite into the form std::from_chars reads: [-]digits[.digits][e[-]digits].
    std::string plain;
    qsizetype i = begin;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            plain.push_back('-');
        ++i;
    }
    int mantissaDigits = 0;
    bool seenMark = false;
    for (; i < end; ++i) {
        const QChar c = text[i];
        const bool isMark = mark == DecimalMark::CommaOrPoint ? (c == u',' || c == u'.')
                                                               : c == rs.decimalSeparator;
        if (c >= u'0' && c <= u'9') {
            plain.push_back(char(c.unicode()));
            ++mantissaDigits;
        } else if (isMark && !seenMark) {
            plain.push_back('.');
            seenMark = true;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        plain.push_back('e');
        ++i;
        if (i < end && (text[i] == u'+' || text[i] == u'-')) {
            if (text[i] == u'-')
                plain.push_back('-');
            ++i;
        }
        int exponentDigits = 0;
        for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i, ++exponentDigits)
            plain.push_back(char(text[i].unicode()));
        if (exponentDigits == 0)
            return false;
    }
    if (i != end)
        return false;

    double result = 0;
    const auto res = std::from_chars(plain.data(), plain.data() + plain.size(), result);
    if (res.ec != std::errc() || res.ptr != plain.data() + plain.size() || !std::isfinite(result))
        return false;
    value = result;
    return true;
}

double StrToFloat(const QString &text, DecimalMark mark, const RegionalSettings &rs)
{
    double value = 0;
    if (!TryStrToFloat(text, value, mark, rs))
        convertError(QStringLiteral("floating point value"), text);
    return value;
}

bool TryStrToInt(const QString &text, int &value)
{
    qsizetype i = 0;
    const qsizetype end = text.size();
    while (i < end && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int base = 10;
    if (i < end && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < end && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == end)
        return false;
    qint64 magnitude = 0;
    for (; i < end; ++i) {
        const char16_t c = text[i].unicode();
        int v = -1;
        if (c >= u'0' && c <= u'9')
            v = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            v = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            v = c - u'A' + 10;
        if (v < 0)
            return false;
        magnitude = magnitude * base + v;
        if (magnitude > qint64(1) << 31)
            return false;
    }
    const qint64 result = negative ? -magnitude : magnitude;
    if (result > 2147483647LL || result < -2147483648LL)
        return false;
    value = int(result);
    return true;
}

int StrToInt(const QString &text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        convertError(QStringLiteral("integer value"), text);
    return value;
}

QString IntToStr(qint64 value)
{
    return QString::number(value);
}

} // namespace platform::text

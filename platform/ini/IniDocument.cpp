#include "platform/ini/IniDocument.h"

#include "platform/text/Cp1252.h"

#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace platform::ini {
namespace {

// The blanks the profile functions strip around names and values.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\v' || u == '\f';
}

} // namespace

QString IniDocument::trimmed(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

namespace {

// Whether the bytes are well-formed UTF-8 (so decoding and encoding again gives them back).
bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError() && text.toUtf8() == bytes;
}

bool hasHighBytes(const QByteArray &bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0x80; });
}

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

QString unquoted(const QString &v)
{
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

} // namespace

IniDocument::Line IniDocument::makeLine(const QString &text, Eol eol)
{
    Line line{text, eol, Kind::Other, {}, {}};
    const QString t = trimmed(text);
    if (t.startsWith(u'[')) {
        const qsizetype close = t.indexOf(u']');
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = trimmed(QStringView(t).mid(1, close - 1));
        }
        return line;
    }
    if (t.startsWith(u';'))
        return line;
    const qsizetype eq = t.indexOf(u'=');
    if (eq > 0) {
        line.name = trimmed(QStringView(t).left(eq));
        if (!line.name.isEmpty()) {
            line.kind = Kind::Key;
            line.value = unquoted(trimmed(QStringView(t).mid(eq + 1)));
        }
    }
    return line;
}

IniDocument IniDocument::fromBytes(const QByteArray &bytes)
{
    IniDocument doc;
    QString text;
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE) {
        doc.utf16_ = true;
        const qsizetype units = (bytes.size() - 2) / 2;
        text.resize(units);
        for (qsizetype i = 0; i < units; ++i) {
            const auto lo = uchar(bytes[2 + 2 * i]);
            const auto hi = uchar(bytes[3 + 2 * i]);
            text[i] = QChar(char16_t(lo | (hi << 8)));
        }
        if ((bytes.size() - 2) % 2)
            doc.oddTail_ = bytes.right(1);
    } else if (bytes.startsWith("\xEF\xBB\xBF") && isUtf8(bytes.mid(3))) {
        // Saved by a text editor as UTF-8 with its signature.
        doc.utf8_ = true;
        doc.utf8Signature_ = true;
        text = QString::fromUtf8(bytes.mid(3));
    } else if (hasHighBytes(bytes) && isUtf8(bytes)) {
        // Saved by a text editor as UTF-8 without a signature: accented text in Windows-1252
        // is almost never well-formed UTF-8.
        doc.utf8_ = true;
        text = QString::fromUtf8(bytes);
    } else {
        text = text::fromCp1252(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    }

    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype nl = text.indexOf(u'\n', start);
        if (nl < 0) {
            doc.lines_.push_back(makeLine(text.mid(start), Eol::None));
            break;
        }
        const bool cr = nl > start && text[nl - 1] == u'\r';
        doc.lines_.push_back(makeLine(text.mid(start, nl - start - (cr ? 1 : 0)), cr ? Eol::CrLf : Eol::Lf));
        start = nl + 1;
    }
    return doc;
}

QByteArray IniDocument::toBytes() const
{
    QString text;
    for (const Line &line : lines_) {
        text += line.text;
        if (line.eol == Eol::CrLf)
            text += u"\r\n";
        else if (line.eol == Eol::Lf)
            text += u'\n';
    }
    QByteArray out;
    if (utf16_) {
        out.reserve(2 + 2 * text.size() + oddTail_.size());
        out.append('\xFF').append('\xFE');
        for (QChar c : std::as_const(text)) {
            out.append(char(c.unicode() & 0xFF));
            out.append(char(c.unicode() >> 8));
        }
        out.append(oddTail_);
    } else if (utf8_) {
        out = (utf8Signature_ ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    } else {
        const std::string bytes = text::toCp1252(text);
        out = QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
    return out;
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    bool inSection = false;
    for (const Line &line : lines_) {
        if (line.kind == Kind::Section)
            inSection = sameName(line.name, section);
        else if (inSection && line.kind == Kind::Key && sameName(line.name, key))
            return line.value;
    }
    return std::nullopt;
}

QStringList IniDocument::keys(const QString &section) const
{
    QStringList out;
    bool inSection = false;
    for (const Line &line : lines_) {
        if (line.kind == Kind::Section)
            inSection = sameName(line.name, section);
        else if (inSection && line.kind == Kind::Key && !out.contains(line.name, Qt::CaseInsensitive))
            out.append(line.name);
    }
    return out;
}

void IniDocument::endLastLine(std::size_t index)
{
    if (lines_[index].eol == Eol::None)
        lines_[index].eol = Eol::CrLf;
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    // A duplicate section counts as part of the first one for look-ups; a new key goes to the
    // end of the first occurrence, after its last key.
    std::optional<std::size_t> insertAfter;
    bool inSection = false, inFirst = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Line &line = lines_[i];
        if (line.kind == Kind::Section) {
            inSection = sameName(line.name, section);
            inFirst = inSection && !insertAfter;
            if (inFirst)
                insertAfter = i;
        } else if (inSection && line.kind == Kind::Key) {
            if (sameName(line.name, key)) {
                line = makeLine(line.name + u'=' + value, Eol::CrLf);
                return;
            }
            if (inFirst)
                insertAfter = i;
        }
    }
    if (insertAfter) {
        endLastLine(*insertAfter);
        lines_.insert(lines_.begin() + std::ptrdiff_t(*insertAfter + 1), makeLine(key + u'=' + value, Eol::CrLf));
        return;
    }
    if (!lines_.empty())
        endLastLine(lines_.size() - 1);
    lines_.push_back(makeLine(u'[' + section + u']', Eol::CrLf));
    lines_.push_back(makeLine(key + u'=' + value, Eol::CrLf));
}

bool IniDocument::removeKey(const QString &section, const QString &key)
{
    bool inSection = false, changed = false;
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    for (Line &line : lines_) {
        if (line.kind == Kind::Section)
            inSection = sameName(line.name, section);
        else if (inSection && line.kind == Kind::Key && sameName(line.name, key)) {
            changed = true;
            continue;
        }
        kept.push_back(std::move(line));
    }
    lines_ = std::move(kept);
    return changed;
}

bool IniDocument::removeSection(const QString &section)
{
    bool inSection = false, changed = false;
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    for (Line &line : lines_) {
        if (line.kind == Kind::Section)
            inSection = sameName(line.name, section);
        if (inSection) {
            changed = true;
            continue;
        }
        kept.push_back(std::move(line));
    }
    lines_ = std::move(kept);
    return changed;
}

} // namespace platform::ini

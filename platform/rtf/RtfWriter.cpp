/*
 * Turns a range of a QTextDocument into one RTF byte string. The walk over the blocks fills body_
 * first and, on the way, gathers the fonts and colours that the text refers to by number. The
 * header is put together last, because RTF wants its tables before the text while their contents
 * are known only after the walk. Tables, body and last character format build up in the Writer, so
 * one Writer serves one call.
 */
#include "platform/rtf/RtfWriter.h"

#include "platform/text/Cp1252.h"

#include <QColor>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <cmath>
#include <vector>

namespace platform::rtf {

namespace {

// A twip is 1/1440 inch, so the factor 15 takes lengths as 1/96 inch: 40 becomes 600. Halves round
// away from zero.
int toTwips(double length) { return int(std::lround(length * 15.0)); }

// Text as RTF: ASCII as it is (with \, { and } escaped), the rest of Windows-1252 as \'xx,
// anything else as \uN followed by its one-character stand-in.
void appendText(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (c == '\t') {
            // The space ends the control word and is swallowed by the reader, so it doesn't show
            // as text.
            out += "\\tab ";
        } else if (c == 0x2028 || c == QChar::LineFeed || c == QChar::CarriageReturn) {
            // U+2028 is Qt's line break inside a block; \line breaks the line without starting a
            // new paragraph.
            out += "\\line ";
        } else if (c >= 0x20 && c < 0x80) {
            out += char(c);
        } else if (const unsigned char b = platform::text::cp1252Byte(c); b >= 0x80) {
            // A byte of 0xE9 gives hex[14] and hex[9], hence \'e9.
            out += "\\'";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else if (c < 0x20) {
            // other control characters carry nothing a reader could show
        } else {
            out += "\\u" + QByteArray::number(int(std::int16_t(c))) + '?';
        }
    }
}

class Writer {
public:
    explicit Writer(const QTextDocument &document) : doc_(document) {}
    QByteArray write(int from, int to);

private:
    int fontIndex(const QString &family);
    int colourIndex(const QColor &colour);
    void charFormat(const QTextCharFormat &format);
    void paragraph(const QTextBlock &block);

    const QTextDocument &doc_;
    QStringList fonts_;
    std::vector<QColor> colours_;
    QByteArray body_;
    // The format words last written to body_; empty forces the next run to write its own.
    QByteArray lastChars_;
};

// The position in fonts_ is the N of \fN, so families are only appended, never moved or removed.
int Writer::fontIndex(const QString &family)
{
    int i = int(fonts_.indexOf(family));
    if (i < 0) {
        fonts_ << family;
        i = int(fonts_.size()) - 1;
    }
    return i;
}

// Numbers start at 1 because entry 0 of the colour table is the automatic colour. rgb() ignores
// alpha, so colours that differ only in transparency share an entry.
int Writer::colourIndex(const QColor &colour)
{
    const QRgb rgb = colour.rgb();
    for (std::size_t i = 0; i < colours_.size(); ++i)
        if (colours_[i].rgb() == rgb)
            return int(i) + 1;
    colours_.push_back(colour);
    return int(colours_.size());
}

void Writer::charFormat(const QTextCharFormat &format)
{
    const QStringList families = format.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? doc_.defaultFont().family() : families.first();
    double points = format.fontPointSize();
    // A run without its own point size takes the default font's; that one is not positive when the
    // font was set in pixels, hence the 12.
    if (points <= 0)
        points = doc_.defaultFont().pointSizeF() > 0 ? doc_.defaultFont().pointSizeF() : 12.0;
    // \plain resets the character format, so the string describes the run completely and can be
    // compared whole with lastChars_. \fs counts half points: 10.5 gives \fs21.
    QByteArray f = "\\plain\\f" + QByteArray::number(fontIndex(family)) + "\\fs"
                   + QByteArray::number(int(std::lround(points * 2)));
    if (format.fontWeight() > QFont::Medium)
        f += "\\b";
    if (format.fontItalic())
        f += "\\i";
    if (format.fontUnderline())
        f += "\\ul";
    if (format.fontStrikeOut())
        f += "\\strike";
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        f += "\\cf" + QByteArray::number(colourIndex(format.foreground().color()));
    if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
        f += "\\highlight" + QByteArray::number(colourIndex(format.background().color()));
    if (f == lastChars_)
        return;
    lastChars_ = f;
    body_ += f + ' ';
}

void Writer::paragraph(const QTextBlock &block)
{
    const QTextBlockFormat bf = block.blockFormat();
    QByteArray p = "\\pard";
    // Left alignment needs no word, as \pard already resets to it.
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        p += "\\qc";
    else if (a & Qt::AlignJustify)
        p += "\\qj";
    else if ((a & Qt::AlignRight) || (a & Qt::AlignTrailing))
        p += "\\qr";
    // Zero lengths are left out for the same reason: \pard has just cleared them.
    const auto length = [&](const char *word, double value) {
        if (const int twips = toTwips(value); twips != 0)
            p += word + QByteArray::number(twips);
    };
    length("\\li", bf.leftMargin());
    length("\\ri", bf.rightMargin());
    length("\\fi", bf.textIndent());
    length("\\sb", bf.topMargin());
    length("\\sa", bf.bottomMargin());
    body_ += p;
    lastChars_.clear(); // \pard leaves the character format alone, but a reader may not
    if (QTextList *list = block.textList()) {
        const QTextListFormat::Style style = list->format().style();
        // Asking for the index also puts the label's font in the font table if it isn't there yet.
        const int font = fontIndex(doc_.defaultFont().family());
        const QByteArray f = "\\f" + QByteArray::number(font);
        body_ += ' '; // ends \pard's words: the groups below begin the paragraph's text
        if (style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
            || style == QTextListFormat::ListSquare) {
            // Readers that know \pn use the second group and drop \pntext; others show \pntext as
            // plain text and skip the group marked \*.
            body_ += "{\\pntext" + f + "\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf" + QByteArray::number(font)
                     + "\\pnindent0{\\pntxtb\\'b7}}";
        } else {
            const char *kind = "\\pndec";
            switch (style) {
            case QTextListFormat::ListLowerAlpha: kind = "\\pnlcltr"; break;
            case QTextListFormat::ListUpperAlpha: kind = "\\pnucltr"; break;
            case QTextListFormat::ListLowerRoman: kind = "\\pnlcrm"; break;
            case QTextListFormat::ListUpperRoman: kind = "\\pnucrm"; break;
            default: break;
            }
            QByteArray label;
            appendText(label, list->itemText(block));
            // The space after the font number keeps a label such as "3." from turning \f0 into
            // \f03.
            body_ += "{\\pntext" + f + ' ' + label + "\\tab}{\\*\\pn\\pnlvlbody\\pnf"
                     + QByteArray::number(font) + "\\pnindent0\\pnstart1" + kind + "{\\pntxta.}}";
        }
        return;
    }
    body_ += ' ';
}

QByteArray Writer::write(int from, int to)
{
    // characterCount includes the closing mark, so an empty document has end 0.
    const int end = doc_.characterCount() - 1; // the last position before the closing mark
    from = std::clamp(from, 0, end);
    // An end before the start gives an empty range at from.
    to = to < 0 ? end : std::clamp(to, from, end);
    fontIndex(doc_.defaultFont().family()); // \f0: the default font

    QTextBlock block = doc_.findBlock(from);
    while (block.isValid()) {
        paragraph(block);
        bool wrote = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the run to the range: a run at 10 of length 8 with range [12, 15) yields
            // mid(2, 3).
            const int start = std::max(fragment.position(), from);
            const int stop = std::min(fragment.position() + fragment.length(), to);
            if (start >= stop)
                continue;
            charFormat(fragment.charFormat());
            appendText(body_, fragment.text().mid(start - fragment.position(), stop - start));
            wrote = true;
        }
        if (!wrote)
            charFormat(block.charFormat()); // an empty paragraph keeps its size
        const int blockEnd = block.position() + block.length() - 1; // position of its mark
        // For "ab" and "cd" in two blocks the first mark is at 2: to = 2 stops here without \par,
        // while to = 3 takes the mark in and goes on to the second block.
        if (blockEnd >= to) {
            if (to == end)
                body_ += "\\par\r\n"; // the document's closing mark
            break;
        }
        body_ += "\\par\r\n";
        block = block.next();
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046{\\fonttbl";
    for (int i = 0; i < fonts_.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
        appendText(out, fonts_[i]);
        out += ";}";
    }
    // The lone semicolon is entry 0, the automatic colour.
    out += "}\r\n{\\colortbl ;";
    for (const QColor &c : colours_)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
               + QByteArray::number(c.blue()) + ';';
    out += "}\r\n\\viewkind4\\uc1";
    out += body_;
    out += "}\r\n";
    return out;
}

} // namespace

QByteArray WriteRtf(const QTextDocument &document, int from, int to)
{
    return Writer(document).write(from, to);
}

} // namespace platform::rtf

#include "platform/rtf/RtfReader.h"

#include "platform/text/Cp1252.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <vector>

namespace platform::rtf {

namespace {

// Twips (1/1440 inch) to the document's length unit, pixels at 96 dots per inch.
double fromTwips(int twips) { return twips / 15.0; }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

enum class Destination { Text, Skip, FontTable, ColorTable, Pn };

// Which kind of list a paragraph belongs to (from \pn); None for a plain paragraph.
enum class ListKind { None, Bullet, Decimal, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman };

struct ParagraphState {
    Qt::Alignment align = Qt::AlignLeft;
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0;
    ListKind list = ListKind::None;
};

struct CharState {
    int font = -1; // -1: the default font (\deff)
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false;
    int colour = 0, highlight = 0; // colour table indexes, 0 = automatic
    bool operator==(const CharState &) const = default;
};

struct GroupState {
    Destination dest = Destination::Text;
    CharState chars;
    ParagraphState para;
    int uc = 1;             // characters that stand for a \uN in readers without Unicode
    int pnOwner = -1;       // for a \pn group: the group whose paragraph it describes
};

struct Run {
    QString text;
    CharState chars;
};

struct Paragraph {
    ParagraphState para;
    std::vector<Run> runs;
    CharState markChars; // the character format at the paragraph mark
    bool ended = false;  // closed by \par
};

class Parser {
public:
    Parser(const QByteArray &data, const RtfLimits &limits) : data_(data), limits_(limits) {}

    void parse();

    std::vector<Paragraph> paragraphs;
    QHash<int, QString> fonts;
    std::vector<QColor> colours;
    int defaultFont = 0;

private:
    GroupState &top() { return stack_.back(); }
    void controlWord(const QByteArray &word, bool hasParam, int param);
    void controlSymbol(char c);
    void character(QChar c);
    void byte(uchar b);
    void flushBytes();
    void appendText(const QString &text);
    void endParagraph();
    void openGroup();
    void closeGroup();
    ParagraphState &paragraphOwner();

    const QByteArray &data_;
    const RtfLimits &limits_;
    qsizetype pos_ = 0;
    std::vector<GroupState> stack_;
    QByteArray pendingBytes_;
    int skipChars_ = 0;    // characters still to drop after a \uN
    bool starPending_ = false;
    bool done_ = false;
    // Font and colour table entries being read.
    int tableFont_ = 0;
    QString tableText_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colourSet_ = false;
};

void Parser::parse()
{
    pos_ = data_.indexOf("{\\rtf");
    if (pos_ < 0)
        throw ERtfError("O texto não é RTF.");
    paragraphs.emplace_back();
    while (pos_ < data_.size() && !done_) {
        const char c = data_.at(pos_);
        if (c == '{') {
            ++pos_;
            openGroup();
        } else if (c == '}') {
            ++pos_;
            closeGroup();
        } else if (c == '\\') {
            ++pos_;
            if (pos_ >= data_.size())
                break;
            const char n = data_.at(pos_);
            if ((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z')) {
                const qsizetype start = pos_;
                while (pos_ < data_.size() && pos_ - start < 32
                       && ((data_.at(pos_) >= 'a' && data_.at(pos_) <= 'z') || (data_.at(pos_) >= 'A' && data_.at(pos_) <= 'Z')))
                    ++pos_;
                const QByteArray word = data_.mid(start, pos_ - start);
                bool hasParam = false;
                bool negative = false;
                long long param = 0;
                if (pos_ < data_.size() && data_.at(pos_) == '-') {
                    negative = true;
                    ++pos_;
                }
                int digits = 0;
                while (pos_ < data_.size() && data_.at(pos_) >= '0' && data_.at(pos_) <= '9') {
                    if (digits < 10)
                        param = param * 10 + (data_.at(pos_) - '0');
                    ++digits;
                    ++pos_;
                }
                hasParam = digits > 0;
                if (negative)
                    param = -param;
                if (param > 0x7fffffffLL)
                    param = 0x7fffffffLL;
                if (param < -0x7fffffffLL)
                    param = -0x7fffffffLL;
                if (pos_ < data_.size() && data_.at(pos_) == ' ')
                    ++pos_;
                controlWord(word, hasParam, int(param));
            } else if (n == '\'') {
                ++pos_;
                const int hi = pos_ + 2 <= data_.size() ? hexDigit(data_.at(pos_)) : -1;
                const int lo = hi >= 0 ? hexDigit(data_.at(pos_ + 1)) : -1;
                if (lo >= 0) {
                    pos_ += 2;
                    byte(uchar(hi * 16 + lo));
                }
            } else {
                ++pos_;
                controlSymbol(n);
            }
        } else {
            ++pos_;
            if (c == '\r' || c == '\n' || c == '\0')
                continue;
            byte(uchar(c));
        }
    }
    flushBytes();
    // The stream's closing paragraph mark is the document's own last mark, not an empty
    // paragraph of its own.
    if (paragraphs.size() > 1 && paragraphs.back().runs.empty() && !paragraphs.back().ended)
        paragraphs.pop_back();
}

void Parser::openGroup()
{
    flushBytes();
    if (int(stack_.size()) >= limits_.maxDepth)
        throw ERtfError("O RTF tem grupos aninhados demais.");
    GroupState state = stack_.empty() ? GroupState{} : top();
    stack_.push_back(state);
    skipChars_ = 0;
}

void Parser::closeGroup()
{
    flushBytes();
    if (stack_.empty()) {
        done_ = true;
        return;
    }
    if (top().dest == Destination::FontTable && !tableText_.trimmed().isEmpty()) {
        fonts.insert(tableFont_, tableText_.trimmed());
        tableText_.clear();
    }
    stack_.pop_back();
    skipChars_ = 0;
    starPending_ = false;
    if (stack_.empty())
        done_ = true;
    else
        paragraphs.back().para = top().para;
}

ParagraphState &Parser::paragraphOwner()
{
    if (top().dest == Destination::Pn && top().pnOwner >= 0 && top().pnOwner < int(stack_.size()))
        return stack_[std::size_t(top().pnOwner)].para;
    return top().para;
}

void Parser::flushBytes()
{
    if (pendingBytes_.isEmpty())
        return;
    const QString text = platform::text::fromCp1252(std::string_view(pendingBytes_.constData(), std::size_t(pendingBytes_.size())));
    pendingBytes_.clear();
    if (stack_.empty())
        return;
    switch (top().dest) {
    case Destination::Text: appendText(text); break;
    case Destination::FontTable:
        for (const QChar ch : text) {
            if (ch == QLatin1Char(';')) {
                fonts.insert(tableFont_, tableText_.trimmed());
                tableText_.clear();
            } else {
                tableText_ += ch;
            }
        }
        break;
    case Destination::ColorTable:
        for (const QChar ch : text) {
            if (ch == QLatin1Char(';')) {
                colours.push_back(colourSet_ ? QColor(red_, green_, blue_) : QColor());
                red_ = green_ = blue_ = 0;
                colourSet_ = false;
            }
        }
        break;
    default: break;
    }
}

// Characters a document cannot hold as text: controls (tab aside) and the markers QTextDocument
// keeps for its own frames and objects.
bool unwanted(QChar c)
{
    const char16_t u = c.unicode();
    return (u < 0x20 && u != '\t') || u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC;
}

void Parser::appendText(const QString &given)
{
    QString text = given;
    text.removeIf(unwanted);
    if (text.isEmpty())
        return;
    auto &runs = paragraphs.back().runs;
    const CharState &cs = top().chars;
    if (!runs.empty() && runs.back().chars == cs)
        runs.back().text += text;
    else
        runs.push_back({text, cs});
    paragraphs.back().para = top().para;
}

void Parser::byte(uchar b)
{
    if (stack_.empty())
        return;
    if (skipChars_ > 0) {
        --skipChars_;
        return;
    }
    pendingBytes_.append(char(b));
}

void Parser::character(QChar c)
{
    if (skipChars_ > 0) {
        --skipChars_;
        return;
    }
    flushBytes();
    if (stack_.empty() || top().dest != Destination::Text)
        return;
    appendText(QString(c));
}

void Parser::endParagraph()
{
    flushBytes();
    if (stack_.empty() || top().dest != Destination::Text)
        return;
    paragraphs.back().para = top().para;
    paragraphs.back().markChars = top().chars;
    paragraphs.back().ended = true;
    paragraphs.emplace_back();
    paragraphs.back().para = top().para;
}

void Parser::controlSymbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
    case '}': byte(uchar(c)); break;
    case '~': character(QChar(0x00A0)); break;
    case '_': character(QChar(0x2011)); break;
    case '-': break; // optional hyphen: nothing shown
    case '*': starPending_ = true; break;
    case '\n':
    case '\r': endParagraph(); break;
    case '\t': character(QLatin1Char('\t')); break;
    default: break;
    }
}

void Parser::controlWord(const QByteArray &word, bool hasParam, int param)
{
    if (word == "bin") {
        flushBytes();
        const qint64 n = hasParam ? param : 0;
        if (n < 0 || n > limits_.maxBinBytes || n > data_.size() - pos_)
            throw ERtfError("O RTF declara dados binários além do permitido.");
        pos_ += n;
        return;
    }
    if (stack_.empty())
        return;
    if (word != "u")
        flushBytes(); // what was read so far belongs to the state before this word
    const bool star = starPending_;
    starPending_ = false;
    GroupState &g = top();

    // Destinations.
    if (word == "pn") {
        flushBytes();
        const int owner = g.dest == Destination::Text ? int(stack_.size()) - 2 : -1;
        if (owner < 0) {
            g.dest = Destination::Skip;
            return;
        }
        g.dest = Destination::Pn;
        g.pnOwner = owner;
        // A \pn group describes the paragraph of the group around it.
        stack_[std::size_t(owner)].para.list = ListKind::Bullet;
        return;
    }
    if (star) {
        flushBytes();
        g.dest = Destination::Skip;
        return;
    }
    if (g.dest == Destination::Skip)
        return;
    if (g.dest == Destination::Pn) {
        ParagraphState &p = paragraphOwner();
        if (word == "pnlvlblt")
            p.list = ListKind::Bullet;
        else if (word == "pnlvlbody" || word == "pndec")
            p.list = ListKind::Decimal;
        else if (word == "pnlcltr")
            p.list = ListKind::LowerAlpha;
        else if (word == "pnucltr")
            p.list = ListKind::UpperAlpha;
        else if (word == "pnlcrm")
            p.list = ListKind::LowerRoman;
        else if (word == "pnucrm")
            p.list = ListKind::UpperRoman;
        else if (word == "pnlvlcont")
            p.list = ListKind::None;
        else if (word == "pntxta" || word == "pntxtb")
            g.dest = Destination::Skip;
        return;
    }
    static const char *const skipped[] = {
        "pntext", "listtext", "stylesheet", "info", "pict", "object", "header", "footer", "headerl",
        "headerr", "headerf", "footerl", "footerr", "footerf", "footnote", "annotation", "fldinst",
        "xe", "tc", "txe", "rxe", "template", "listtable", "listoverridetable", "themedata",
        "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "shppict", "nonshppict",
        "shp", "filetbl", "revtbl", "rsidtbl", "generator", "userprops", "bkmkstart", "bkmkend",
        "objdata", "result", "private", "comment", "author", "title", "subject", "operator"};
    for (const char *s : skipped) {
        if (word == s) {
            flushBytes();
            g.dest = Destination::Skip;
            return;
        }
    }
    if (word == "fonttbl") {
        flushBytes();
        g.dest = Destination::FontTable;
        tableText_.clear();
        return;
    }
    if (word == "colortbl") {
        flushBytes();
        g.dest = Destination::ColorTable;
        red_ = green_ = blue_ = 0;
        colourSet_ = false;
        return;
    }
    if (g.dest == Destination::FontTable) {
        if (word == "f") {
            flushBytes();
            tableFont_ = param;
            tableText_.clear();
        }
        return;
    }
    if (g.dest == Destination::ColorTable) {
        const int v = std::clamp(param, 0, 255);
        if (word == "red") {
            red_ = v;
            colourSet_ = true;
        } else if (word == "green") {
            green_ = v;
            colourSet_ = true;
        } else if (word == "blue") {
            blue_ = v;
            colourSet_ = true;
        }
        return;
    }

    // Text: characters standing for themselves.
    if (word == "par" || word == "sect" || word == "page" || word == "row") {
        endParagraph();
        return;
    }
    if (word == "tab" || word == "cell") {
        character(QLatin1Char('\t'));
        return;
    }
    if (word == "line") {
        character(QChar(0x2028));
        return;
    }
    struct Symbol {
        const char *word;
        char16_t ch;
    };
    static const Symbol symbols[] = {{"emdash", 0x2014}, {"endash", 0x2013}, {"bullet", 0x2022},
                                     {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C},
                                     {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002}};
    for (const Symbol &s : symbols) {
        if (word == s.word) {
            character(QChar(s.ch));
            return;
        }
    }
    if (word == "u") {
        int v = param;
        if (v < 0)
            v += 65536;
        character(QChar(char16_t(v & 0xffff)));
        skipChars_ = g.uc;
        return;
    }

    // Formatting: any change ends the run of bytes read so far.
    flushBytes();
    CharState &cs = g.chars;
    ParagraphState &ps = g.para;
    const bool on = !hasParam || param != 0;
    if (word == "uc")
        g.uc = std::clamp(param, 0, 16);
    else if (word == "deff")
        defaultFont = param;
    else if (word == "plain")
        cs = CharState{};
    else if (word == "b")
        cs.bold = on;
    else if (word == "i")
        cs.italic = on;
    else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "ulth" || word == "uldash")
        cs.underline = on;
    else if (word == "ulnone")
        cs.underline = false;
    else if (word == "strike")
        cs.strike = on;
    else if (word == "f")
        cs.font = param;
    else if (word == "fs")
        cs.halfPoints = hasParam && param > 0 ? std::min(param, 3276) : 24;
    else if (word == "cf")
        cs.colour = std::max(param, 0);
    else if (word == "highlight" || word == "cb" || word == "chcbpat")
        cs.highlight = std::max(param, 0);
    else if (word == "pard")
        ps = ParagraphState{};
    else if (word == "ql")
        ps.align = Qt::AlignLeft;
    else if (word == "qc")
        ps.align = Qt::AlignHCenter;
    else if (word == "qr")
        ps.align = Qt::AlignRight;
    else if (word == "qj")
        ps.align = Qt::AlignJustify;
    else if (word == "li")
        ps.li = param;
    else if (word == "ri")
        ps.ri = param;
    else if (word == "fi")
        ps.fi = param;
    else if (word == "sb")
        ps.sb = param;
    else if (word == "sa")
        ps.sa = param;
    else
        return;
    if (g.dest == Destination::Text)
        paragraphs.back().para = ps;
}

QTextCharFormat charFormat(const Parser &p, const CharState &cs)
{
    QTextCharFormat f;
    const int font = cs.font < 0 ? p.defaultFont : cs.font;
    const QString family = p.fonts.value(font);
    if (!family.isEmpty())
        f.setFontFamilies(QStringList{family});
    f.setFontPointSize(cs.halfPoints / 2.0);
    f.setFontWeight(cs.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(cs.italic);
    f.setFontUnderline(cs.underline);
    f.setFontStrikeOut(cs.strike);
    const auto colour = [&](int index) {
        return index > 0 && index < int(p.colours.size()) ? p.colours[std::size_t(index)] : QColor();
    };
    if (const QColor c = colour(cs.colour); c.isValid())
        f.setForeground(c);
    if (const QColor c = colour(cs.highlight); c.isValid())
        f.setBackground(c);
    return f;
}

QTextBlockFormat blockFormat(const ParagraphState &ps, const QTextBlockFormat &base)
{
    QTextBlockFormat f = base;
    f.setAlignment(ps.align);
    f.setLeftMargin(fromTwips(ps.li));
    f.setRightMargin(fromTwips(ps.ri));
    f.setTextIndent(fromTwips(ps.fi));
    f.setTopMargin(fromTwips(ps.sb));
    f.setBottomMargin(fromTwips(ps.sa));
    f.setIndent(0);
    return f;
}

QTextListFormat::Style listStyle(ListKind kind)
{
    switch (kind) {
    case ListKind::Decimal: return QTextListFormat::ListDecimal;
    case ListKind::LowerAlpha: return QTextListFormat::ListLowerAlpha;
    case ListKind::UpperAlpha: return QTextListFormat::ListUpperAlpha;
    case ListKind::LowerRoman: return QTextListFormat::ListLowerRoman;
    case ListKind::UpperRoman: return QTextListFormat::ListUpperRoman;
    default: return QTextListFormat::ListDisc;
    }
}

// Gives the cursor's block the paragraph's format and list.
void applyParagraph(QTextCursor &cursor, const ParagraphState &ps)
{
    if (QTextList *list = cursor.currentList())
        list->remove(cursor.block());
    cursor.setBlockFormat(blockFormat(ps, cursor.blockFormat()));
    if (ps.list == ListKind::None)
        return;
    const QTextListFormat::Style style = listStyle(ps.list);
    const QTextBlock previous = cursor.block().previous();
    if (previous.isValid() && previous.textList() && previous.textList()->format().style() == style) {
        previous.textList()->add(cursor.block());
        return;
    }
    QTextListFormat lf;
    lf.setStyle(style);
    lf.setIndent(1);
    cursor.createList(lf);
}

} // namespace

bool ContainsRtf(const QByteArray &bytes) { return bytes.contains("{\\rtf"); }

namespace {

void insertParsed(QTextCursor &cursor, const Parser &parser)
{
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    const bool landsInEmpty = cursor.block().length() == 1;
    const QTextBlockFormat original = cursor.blockFormat();
    const QTextCharFormat originalChars = cursor.charFormat();
    const auto &paragraphs = parser.paragraphs;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        const Paragraph &p = paragraphs[i];
        for (const Run &run : p.runs)
            cursor.insertText(run.text, charFormat(parser, run.chars));
        // An empty paragraph keeps its mark's character format (its height, what is typed next).
        if (p.runs.empty() && p.ended && cursor.block().length() == 1)
            cursor.setBlockCharFormat(charFormat(parser, p.markChars));
        const bool last = i + 1 == paragraphs.size();
        if (!last) {
            applyParagraph(cursor, p.para);
            cursor.insertBlock(original, originalChars);
        } else if (landsInEmpty && (p.ended || !p.runs.empty())) {
            // The last paragraph, closed by \par or not; a stream without any text leaves the
            // paragraph as it was.
            applyParagraph(cursor, p.para);
        }
    }
    cursor.endEditBlock();
}

} // namespace

void InsertRtf(QTextCursor &cursor, const QByteArray &rtf, const RtfLimits &limits)
{
    Parser parser(rtf, limits);
    parser.parse();
    insertParsed(cursor, parser);
}

void ReadRtf(QTextDocument &document, const QByteArray &rtf, const RtfLimits &limits)
{
    Parser parser(rtf, limits);
    parser.parse(); // refused before anything is cleared
    document.clear();
    QTextCursor cursor(&document);
    insertParsed(cursor, parser);
}

} // namespace platform::rtf

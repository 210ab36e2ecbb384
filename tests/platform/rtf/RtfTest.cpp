// The RTF layer: what survives a round trip, what the Windows rich edit writes, what is refused
// (leaving the document alone), inserting into text, and a word processor reading our output.
#include "platform/rtf/FormatRange.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QAbstractTextDocumentLayout>
#include <QTextLayout>
#include "tests/support/PrintQString.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

using namespace platform::rtf;

namespace {

// One line per paragraph: alignment, list, then each run as [text|attributes].
QString describe(const QTextDocument &doc)
{
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const Qt::Alignment a = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        QString line = a & Qt::AlignHCenter ? "C" : a & Qt::AlignJustify ? "J" : a & Qt::AlignRight ? "R" : "L";
        if (b.textList())
            line += b.textList()->format().style() == QTextListFormat::ListDisc ? "*" : "#";
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QString attrs;
            if (f.fontWeight() > QFont::Medium)
                attrs += "b";
            if (f.fontItalic())
                attrs += "i";
            if (f.fontUnderline())
                attrs += "u";
            if (f.fontStrikeOut())
                attrs += "s";
            if (f.fontPointSize() > 0)
                attrs += QString::number(f.fontPointSize());
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                attrs += " fg" + f.foreground().color().name();
            if (f.hasProperty(QTextFormat::BackgroundBrush))
                attrs += " bg" + f.background().color().name();
            const QStringList fam = f.fontFamilies().toStringList();
            if (!fam.isEmpty())
                attrs += " " + fam.first();
            line += "[" + it.fragment().text() + "|" + attrs + "]";
        }
        lines << line;
    }
    return lines.join('\n');
}

QTextCharFormat chars(double points, bool bold = false, bool italic = false, bool underline = false,
                      QColor fg = QColor(), QColor bg = QColor(), const QString &family = "Arial")
{
    QTextCharFormat f;
    f.setFontFamilies({family});
    f.setFontPointSize(points);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(italic);
    f.setFontUnderline(underline);
    f.setFontStrikeOut(false);
    if (fg.isValid())
        f.setForeground(fg);
    if (bg.isValid())
        f.setBackground(bg);
    return f;
}

// A report-like document: three paragraphs in three alignments with every character format.
void fillReport(QTextDocument &doc)
{
    QTextCursor c(&doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    c.insertText("Laudo de ergometria", chars(14, true));
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    justified.setLeftMargin(48);
    justified.setTextIndent(24);
    c.insertBlock(justified);
    c.insertText("Paciente ", chars(10));
    c.insertText("Müller", chars(10, true, true, false, Qt::red));
    c.insertText(" sem alterações; ", chars(10, false, false, true));
    c.insertText("ST ↓ 1 mm", chars(10, false, false, false, QColor(0, 0, 128), Qt::yellow, "Times New Roman"));
    c.insertText(QString("\tfim") + QChar(0x2028) + "€ «ok»", chars(9));
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right);
    QTextCharFormat struck = chars(12);
    struck.setFontStrikeOut(true);
    c.insertText("{chaves} \\ e riscado", struck);
}

TEST(RtfRoundTrip, KeepsTextFormatsAndAlignment)
{
    QTextDocument doc;
    fillReport(doc);
    const QByteArray rtf = WriteRtf(doc);
    QTextDocument back;
    ReadRtf(back, rtf);
    EXPECT_EQ(describe(back), describe(doc)) << rtf.constData();
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    // Indents survive in twips, to the pixel.
    const QTextBlockFormat bf = back.begin().next().blockFormat();
    EXPECT_DOUBLE_EQ(bf.leftMargin(), 48);
    EXPECT_DOUBLE_EQ(bf.textIndent(), 24);
    // Windows-1252 characters go as \'xx, others as \u with a stand-in.
    EXPECT_TRUE(rtf.contains("M\\'fcller")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\u8595?")) << rtf.constData();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
}

TEST(RtfRoundTrip, KeepsBulletsAndNumbering)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("Conclusões:", chars(10));
    for (auto style : {QTextListFormat::ListDisc, QTextListFormat::ListDecimal}) {
        c.insertBlock();
        QTextListFormat lf;
        lf.setStyle(style);
        c.createList(lf);
        c.insertText("um", chars(10));
        c.insertBlock();
        c.insertText("dois", chars(10));
    }
    c.insertBlock();
    c.currentList()->remove(c.block());
    c.insertText("fim", chars(10));
    QTextDocument back;
    ReadRtf(back, WriteRtf(doc));
    EXPECT_EQ(describe(back), describe(doc));
    EXPECT_EQ(back.begin().next().textList(), back.begin().next().next().textList());
}

TEST(RtfRoundTrip, EmptyDocumentIsACompleteDocument)
{
    QTextDocument doc;
    const QByteArray rtf = WriteRtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0"));
    EXPECT_TRUE(rtf.contains("{\\colortbl ;}"));
    EXPECT_TRUE(rtf.trimmed().endsWith("\\par\r\n}"));
    EXPECT_EQ(rtf.count('{'), rtf.count('}'));
    QTextDocument back;
    back.setPlainText("old");
    ReadRtf(back, rtf);
    EXPECT_TRUE(back.isEmpty());
    EXPECT_EQ(back.blockCount(), 1);
}

TEST(RtfRoundTrip, ARangeGivesOnlyItsCharacters)
{
    QTextDocument doc;
    fillReport(doc);
    const int start = doc.toPlainText().indexOf("Müller");
    const QByteArray rtf = WriteRtf(doc, start, start + 6);
    QTextDocument back;
    ReadRtf(back, rtf);
    EXPECT_EQ(describe(back), "J[Müller|bi10 fg#ff0000 Arial]"); // its paragraph's format comes along
    // A range across a paragraph mark keeps the mark; the document's own last mark is not doubled.
    ReadRtf(back, WriteRtf(doc, 0, 25));
    EXPECT_EQ(back.blockCount(), 2);
    EXPECT_EQ(back.toPlainText(), doc.toPlainText().left(25));
}

// RTF as the Windows rich edit control writes it, with what a phrase from elsewhere may carry:
// a generator, a picture with binary data, an unknown \* destination, \uN with \uc1, bullets.
const char windowsRtf[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
    "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
    "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\qc\\f0\\fs20 Teste "
    "\\b negrito\\b0  \\cf1 vermelho\\cf0  \\i it\\'e1lico\\i0\\par\r\n"
    "\\pard\\li720\\ul sublinhado\\ulnone  {\\pict\\wmetafile8\\picw10\\pich10 \\bin4 }}}}} "
    "fim\\u8364?\\tab x\\line y{\\*\\unknown {nested} stuff}\\par\r\n"
    "\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}\\fi-720\\li720 "
    "item \\highlight2 marcado\\highlight0\\par\r\n"
    "{\\pntext\\f1\\'B7\\tab}item dois\\par\r\n"
    "\\pard\\par\r\n}\r\n\0";

TEST(RtfReader, ReadsWhatTheWindowsRichEditWrites)
{
    QTextDocument doc;
    ReadRtf(doc, QByteArray(windowsRtf));
    EXPECT_EQ(doc.toPlainText(), "Teste negrito vermelho itálico\nsublinhado  fim€\tx\ny\nitem marcado\nitem dois\n");
    EXPECT_EQ(doc.characterAt(doc.toPlainText().indexOf("x\ny") + 1), QChar(0x2028)); // \line, not \par
    EXPECT_EQ(describe(doc).section('\n', 0, 0),
              "C[Teste |10 Arial][negrito|b10 Arial][ |10 Arial][vermelho|10 fg#ff0000 Arial][ |10 Arial]"
              "[itálico|i10 Arial]");
    const QTextBlock second = doc.begin().next();
    EXPECT_DOUBLE_EQ(second.blockFormat().leftMargin(), 48);
    EXPECT_TRUE(second.begin().fragment().charFormat().fontUnderline());
    const QTextBlock third = second.next();
    ASSERT_NE(third.textList(), nullptr);
    EXPECT_EQ(third.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(third.next().textList(), third.textList());
    EXPECT_EQ(third.next().next().textList(), nullptr); // \pard ends the list
    EXPECT_TRUE(describe(doc).contains("[marcado|10 bg#0000ff Arial]"));
}

TEST(RtfReader, DecodesTheTextEscapes)
{
    const struct {
        const char *rtf;
        const char16_t *text;
    } cases[] = {
        {"{\\rtf1 a\\'e7\\'C3o}", u"açÃo"},                         // code page 1252, either case
        {"{\\rtf1\\uc1 \\u8364?x}", u"€x"},                          // the stand-in is skipped
        {"{\\rtf1\\uc2 \\u8364\\'80\\'80x}", u"€x"},                 // two stand-ins, as \\'xx
        {"{\\rtf1\\uc0 \\u-3913 x}", u"\xf0b7x"},                     // negative: 65536 + N
        {"{\\rtf1 {\\uc3 \\u233 abc}\\u233 ?d}", u"ééd"},            // \\uc is per group
        {"{\\rtf1 \\{x\\} \\\\ y}", u"{x} \\ y"},
        {"{\\rtf1 a\\~b\\emdash c\\lquote d\\rquote\\-e}", u"a\u00a0b\u2014c\u2018d\u2019e"},
        {"{\\rtf1 a{\\*\\bkmkstart x}b{\\field{\\*\\fldinst HYPERLINK}{\\fldrslt c}}d}", u"abcd"},
        {"{\\rtf1 a{\\info{\\title T}}b{\\stylesheet{\\s0 Normal;}}c}", u"abc"},
        {"{\\rtf1 a\\unknownword99 b\\'zz}", u"abzz"},                // unknown words; a bad \\' is text
    };
    for (const auto &c : cases) {
        QTextDocument doc;
        ReadRtf(doc, c.rtf);
        EXPECT_EQ(doc.toRawText(), QString::fromUtf16(c.text)) << c.rtf;
    }
}

TEST(RtfReader, RefusesBadStreamsAndLeavesTheDocumentAlone)
{
    const QByteArray deep = "{\\rtf1 " + QByteArray(200, '{') + "x" + QByteArray(200, '}') + "}";
    const struct {
        const char *name;
        QByteArray rtf;
    } cases[] = {
        {"plain text", "Texto simples sem cabeçalho"},
        {"nesting too deep", deep},
        {"binary past the end", "{\\rtf1 {\\pict\\bin999 abc}}"},
        {"negative binary", "{\\rtf1 {\\pict\\bin-5 abc}}"},
        {"binary over the limit", "{\\rtf1 {\\pict\\bin70000000 abc}}"},
    };
    for (const auto &c : cases) {
        QTextDocument doc;
        doc.setPlainText("intacto");
        EXPECT_THROW(ReadRtf(doc, c.rtf), ERtfError) << c.name;
        EXPECT_EQ(doc.toPlainText(), "intacto") << c.name;
        QTextCursor cursor(&doc);
        cursor.setPosition(3);
        EXPECT_THROW(InsertRtf(cursor, c.rtf), ERtfError) << c.name;
        EXPECT_EQ(doc.toPlainText(), "intacto") << c.name;
    }
    // A stream cut short is read as far as it goes, as the rich edit does.
    QTextDocument doc;
    ReadRtf(doc, "{\\rtf1 {\\b cortado");
    EXPECT_EQ(doc.toPlainText(), "cortado");
    EXPECT_FALSE(ContainsRtf("plain"));
    EXPECT_TRUE(ContainsRtf("xx{\\rtf1}"));
}

TEST(RtfReader, InsertsIntoTextAtTheCursor)
{
    const struct {
        const char *rtf;
        int at, length; // selection replaced
        const char *expected;
    } cases[] = {
        {"{\\rtf1 X\\par}", 2, 0, "abXcd"},                     // the closing mark is not inserted
        {"{\\rtf1 X}", 4, 0, "abcdX"},                           // at the end
        {"{\\rtf1 A\\par B\\par}", 2, 0, "abA\nBcd"},           // inner marks are
        {"{\\rtf1 X\\par}", 1, 2, "aXd"},                        // a selection is replaced
        {"{\\rtf1 {\\*\\ignored x}\\par}", 0, 0, "abcd"},        // nothing to insert
    };
    for (const auto &c : cases) {
        QTextDocument doc;
        doc.setPlainText("abcd");
        QTextCursor cursor(&doc);
        cursor.setPosition(c.at);
        cursor.setPosition(c.at + c.length, QTextCursor::KeepAnchor);
        InsertRtf(cursor, c.rtf);
        EXPECT_EQ(doc.toPlainText(), c.expected) << c.rtf;
    }
}

// The last paragraph of a stream, closed by \par or not, gives its format to the empty paragraph
// it lands in, and to no other.
TEST(RtfReader, LastParagraphFormatsTheEmptyParagraphItLandsIn)
{
    const struct {
        const char *rtf;
        const char *before; // the document, the cursor at its '|'
        const char *expected;
        double leftMargin;  // of the paragraph the text landed in
    } cases[] = {
        {"{\\rtf1\\pard\\qc centred}", "|", "C[centred|12]", 0},
        {"{\\rtf1\\pard\\qj\\li720 texto}", "|", "J[texto|12]", 48},
        {"{\\rtf1\\pard\\qc fim\\par}", "|", "C[fim|12]", 0},
        {"{\\rtf1 a\\par\\pard\\qr b}", "x\n|\ny", "L[x]\nL[a|12]\nR[b|12]\nL[y]", 0},
        {"{\\rtf1\\pard\\qc meio}", "ab|cd", "L[ab][meio|12][cd]", 0},   // not an empty paragraph
        {"{\\rtf1\\pard\\qr{\\*\\x oculto}}", "|", "L", 0},          // no text: left as it was
    };
    for (const auto &c : cases) {
        QTextDocument doc;
        const QString before = QString::fromUtf8(c.before);
        doc.setPlainText(QString(before).remove('|'));
        QTextCursor cursor(&doc);
        cursor.setPosition(int(before.indexOf('|')));
        InsertRtf(cursor, c.rtf);
        QString got = describe(doc);
        got.replace("|]", "]"); // runs typed as plain text have no attributes
        EXPECT_EQ(got, c.expected) << c.rtf;
        EXPECT_DOUBLE_EQ(cursor.blockFormat().leftMargin(), c.leftMargin) << c.rtf;
    }
}

// Lays a long text out page by page: every character lands on exactly one page, each page is
// drawn inside its rectangle only.
TEST(FormatRange, MeasuresAndDrawsPageByPage)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    for (int i = 0; i < 40; ++i) {
        if (i)
            c.insertBlock();
        c.insertText(QString("Parágrafo %1 com texto bastante longo para quebrar em mais de uma linha na página.").arg(i),
                     chars(10, i % 3 == 0));
    }
    QImage page(400, 300, QImage::Format_RGB32);
    page.setDotsPerMeterX(3780); // 96 dpi
    page.setDotsPerMeterY(3780);
    const QRect area(50, 40, 300, 200);
    int at = 0;
    int pages = 0;
    while (at < TextLength(doc)) {
        page.fill(Qt::white);
        QPainter painter(&page);
        const int measured = FormatRange(doc, page, nullptr, area, at);
        const int drawn = FormatRange(doc, page, &painter, area, at);
        painter.end();
        ASSERT_EQ(measured, drawn);
        ASSERT_GT(drawn, at) << "no progress at " << at;
        bool inside = false, outside = false;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128)
                    (area.contains(x, y) ? inside : outside) = true;
        EXPECT_TRUE(inside);
        EXPECT_FALSE(outside);
        if (pages == 0) // for a person to look at
            page.save(testsupport::outputFolder() + "/rtf_format_range_page1.png");
        at = drawn;
        ++pages;
    }
    EXPECT_EQ(at, TextLength(doc));
    EXPECT_GT(pages, 3);
    // Within a range, the range's end bounds the result.
    EXPECT_EQ(FormatRange(doc, page, nullptr, QRect(0, 0, 300, 2000), 10, 20), 20);
}

// Page images at 96 dots per inch, white.
QImage blankPage(int width, int height)
{
    QImage page(width, height, QImage::Format_RGB32);
    page.setDotsPerMeterX(3780);
    page.setDotsPerMeterY(3780);
    page.fill(Qt::white);
    return page;
}

// The leftmost and rightmost columns with ink, or (-1, -1) for a blank image.
std::pair<int, int> inkColumns(const QImage &page)
{
    int left = -1, right = -1;
    for (int x = 0; x < page.width(); ++x)
        for (int y = 0; y < page.height(); ++y)
            if (qGray(page.pixel(x, y)) < 160) {
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
    return {left, right};
}

// A justified, indented paragraph running over several pages: every page after the first
// continues it with its margins and alignment, and every page ends where a line of the paragraph
// laid out whole ends.
TEST(FormatRange, AParagraphContinuesWithItsFormatAndLineBreaks)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("Conclusão", chars(12, true));
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    justified.setLeftMargin(48);
    justified.setRightMargin(30);
    justified.setTextIndent(24);
    justified.setTopMargin(12);
    c.insertBlock(justified);
    QString text;
    for (int i = 0; i < 30; ++i)
        text += QString("frase %1 do laudo com palavras de tamanhos variados, ").arg(i);
    c.insertText(text.trimmed(), chars(10));

    const int width = 300;
    QImage page = blankPage(width + 40, 400);
    // Where the lines of the paragraph end when it is laid out whole at the page's width.
    std::unique_ptr<QTextDocument> whole(doc.clone());
    whole->setDocumentMargin(0);
    whole->documentLayout()->setPaintDevice(&page);
    whole->setTextWidth(width);
    const QTextBlock paragraph = whole->begin().next();
    QList<int> lineEnds;
    for (int i = 0; i < paragraph.layout()->lineCount(); ++i) {
        const QTextLine line = paragraph.layout()->lineAt(i);
        lineEnds << paragraph.position() + line.textStart() + line.textLength();
    }
    ASSERT_GT(lineEnds.size(), 12);
    const int lineHeight = int(paragraph.layout()->lineAt(0).height());

    const QRect area(20, 10, width, lineHeight * 4 + lineHeight / 2); // four lines a page
    int at = 0, pages = 0;
    while (at < TextLength(doc)) {
        const int next = FormatRange(doc, page, nullptr, area, at);
        ASSERT_GT(next, at);
        if (next < TextLength(doc)) {
            EXPECT_TRUE(lineEnds.contains(next)) << "page " << pages << " ends at " << next;
        }
        if (pages >= 1) {
            // A page continuing the paragraph: ink between the margins, justified lines reaching the
            // right one.
            page.fill(Qt::white);
            QPainter painter(&page);
            EXPECT_EQ(FormatRange(doc, page, &painter, area, at), next);
            painter.end();
            const auto [left, right] = inkColumns(page);
            EXPECT_GE(left, area.left() + 48 - 1) << "page " << pages;
            EXPECT_LE(right, area.right() - 30 + 1) << "page " << pages;
            if (next < TextLength(doc)) {
                EXPECT_GE(right, area.right() - 30 - 6) << "page " << pages;
            }
            if (pages == 1)
                page.save(testsupport::outputFolder() + "/rtf_format_range_continued.png");
        }
        at = next;
        ++pages;
    }
    EXPECT_GE(pages, 4);
}

// A list item: a range starting at it draws its bullet; one starting inside it keeps the list's
// indent and draws no bullet again.
TEST(FormatRange, AListItemContinuesIndentedWithoutItsBullet)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextListFormat lf;
    lf.setStyle(QTextListFormat::ListDisc);
    lf.setIndent(1);
    c.createList(lf);
    c.insertText("item com um texto comprido que ocupa algumas linhas da página sem parar tão cedo", chars(10));
    c.insertBlock();
    c.insertText("segundo item", chars(10));
    QImage page = blankPage(300, 200);
    const QRect area(0, 0, 200, 150);
    const int indent = int(doc.indentWidth()); // one level at 96 dpi
    const int inside = int(doc.toPlainText().indexOf("algumas"));
    const int itemEnd = doc.begin().length() - 1; // the second item, bullet and all, stays out
    const struct {
        int first;
        bool bullet;
    } cases[] = {{0, true}, {inside, false}};
    for (const auto &k : cases) {
        page.fill(Qt::white);
        QPainter painter(&page);
        EXPECT_EQ(FormatRange(doc, page, &painter, area, k.first, itemEnd), itemEnd);
        painter.end();
        const int left = inkColumns(page).first;
        if (k.bullet) {
            EXPECT_LT(left, indent) << k.first;
        } else {
            EXPECT_GE(left, indent - 1) << k.first;
        }
    }
}

// A word processor reads what we write: LibreOffice converts it to the same text.
TEST(RtfInterop, LibreOfficeReadsOurRtf)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    QTextDocument doc;
    fillReport(doc);
    QTemporaryDir dir;
    QFile file(dir.filePath("laudo.rtf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WriteRtf(doc));
    file.close();
    QProcess p;
    p.start(soffice, {"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless", "--convert-to",
                      "txt:Text (encoded):UTF8", "--outdir", dir.path(), file.fileName()});
    ASSERT_TRUE(p.waitForFinished(120000)) << "soffice did not finish";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    QFile txt(dir.filePath("laudo.txt"));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly)) << p.readAllStandardOutput().constData();
    QString text = QString::fromUtf8(txt.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace("\r\n", "\n");
    QString expected = doc.toPlainText();
    expected.replace(QChar(0x2028), '\n');
    EXPECT_EQ(text.trimmed(), expected.trimmed());
}

} // namespace

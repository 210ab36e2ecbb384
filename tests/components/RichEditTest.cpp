// The rich edits: RTF out of and into the controls, a phrase carried into the report text with
// its formats and posted to its blob field, the caller-buffer protocol, and what is refused.
#include "components/Funcoesrtf.h"
#include "components/TDBRichEditRyq.h"
#include "components/TRichEditRyq.h"
#include "platform/db/TClientDataSet.h"
#include "platform/rtf/FormatRange.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/Errors.h"
#include "platform/ui/ExceptionBoundary.h"
#include "tests/support/PrintQString.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

using namespace platform::db;

namespace {

class TableProvider : public DataSetProvider {
public:
    std::vector<TFieldDef> columns;
    std::vector<std::vector<Value>> rows;
    void Fetch(TClientDataSet &dataSet) override { dataSet.LoadData(columns, rows); }
};

// A table of one row with an RTF blob: the phrases (Texto) or the exam's report (Laudo).
struct BlobTable {
    TableProvider provider;
    TClientDataSet ds;
    BlobTable(const QString &field, const QByteArray &value)
    {
        provider.columns = {{"Numero", FieldType::Integer, 0, false, true}, {field, FieldType::Blob, 0, false, false}};
        provider.rows = {{std::int32_t(1), value.isEmpty() ? Value() : Value(value)}};
        ds.SetProvider(&provider);
        ds.Open();
    }
};

const QByteArray phraseRtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
                             "{\\colortbl ;\\red255\\green0\\blue0;}\\viewkind4\\uc1\\pard\\f0\\fs20 "
                             "Teste ergom\\'e9trico \\b\\cf1 positivo\\cf0\\b0 .\\par\r\n}";

QTextCharFormat formatAt(const QTextDocument &doc, int position)
{
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    c.setPosition(position + 1); // the format of the character before the cursor
    return c.charFormat();
}

TEST(TDBRichEditRyq, APhraseInsertedIntoTheReportKeepsBoldAndColour)
{
    BlobTable frases("Texto", phraseRtf);
    BlobTable exame("Laudo", "{\\rtf1 Conclus\\'e3o: .\\par}");
    TDBRichEditRyq phrase, report;
    phrase.LigaCampo(&frases.ds, "Texto");
    report.LigaCampo(&exame.ds, "Laudo");
    ASSERT_EQ(phrase.toPlainText(), "Teste ergométrico positivo.");

    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    const qint64 size = phrase.PegaRTF(stream, false);
    EXPECT_EQ(size, stream.size());
    EXPECT_EQ(stream.pos(), 0);
    QTextCursor caret = report.textCursor();
    caret.setPosition(11); // after "Conclusão: "
    report.setTextCursor(caret);
    EXPECT_EQ(report.InsereRTF(stream), size);
    EXPECT_EQ(report.toPlainText(), "Conclusão: Teste ergométrico positivo..");
    EXPECT_EQ(report.textCursor().position(), 11 + 27);
    EXPECT_EQ(exame.ds.State(), TDataSetState::dsEdit);

    const int positivo = report.toPlainText().indexOf("positivo");
    EXPECT_EQ(formatAt(*report.document(), positivo).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(*report.document(), positivo).foreground().color(), QColor(Qt::red));
    EXPECT_NE(formatAt(*report.document(), positivo - 2).fontWeight(), QFont::Bold);

    // The post writes the report back as RTF, and the formats come back from the field.
    exame.ds.Post();
    const QByteArray stored = exame.ds.FieldByName("Laudo").AsBytes();
    QTextDocument back;
    platform::rtf::ReadRtf(back, stored);
    EXPECT_EQ(back.toPlainText(), "Conclusão: Teste ergométrico positivo..");
    EXPECT_EQ(formatAt(back, positivo).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(back, positivo).foreground().color(), QColor(Qt::red));
}

TEST(TDBRichEditRyq, TypingEditsTheRowAndThePostStoresRtf)
{
    BlobTable exame("Laudo", "{\\rtf1 {\\b Laudo}\\par}");
    TDBRichEditRyq report;
    report.LigaCampo(&exame.ds, "Laudo");
    EXPECT_FALSE(report.isReadOnly());
    QTextCursor end = report.textCursor();
    end.movePosition(QTextCursor::End);
    report.setTextCursor(end);
    QTest::keyClicks(&report, " ok");
    EXPECT_EQ(exame.ds.State(), TDataSetState::dsEdit);
    exame.ds.Cancel(); // the stored text comes back
    EXPECT_EQ(report.toPlainText(), "Laudo");
    report.setTextCursor(end);
    QTest::keyClicks(&report, " ok");
    exame.ds.Post();
    QTextDocument back;
    platform::rtf::ReadRtf(back, exame.ds.FieldByName("Laudo").AsBytes());
    EXPECT_EQ(back.toPlainText(), "Laudo ok");
    EXPECT_EQ(formatAt(back, 0).fontWeight(), QFont::Bold);
}

TEST(TDBRichEditRyq, PlainTextStreamIsRefusedAndChangesNothing)
{
    BlobTable exame("Laudo", "{\\rtf1 Laudo\\par}");
    TDBRichEditRyq report;
    report.LigaCampo(&exame.ds, "Laudo");
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    stream.write("Texto simples, sem RTF");
    EXPECT_EQ(report.InsereRTF(stream), -1);
    EXPECT_EQ(report.toPlainText(), "Laudo");
    EXPECT_EQ(stream.buffer(), "Texto simples, sem RTF");
    EXPECT_EQ(stream.pos(), 22);
    EXPECT_EQ(exame.ds.State(), TDataSetState::dsBrowse);
    // A selection is replaced by the inserted document.
    QTextCursor sel = report.textCursor();
    sel.setPosition(1);
    sel.setPosition(4, QTextCursor::KeepAnchor);
    report.setTextCursor(sel);
    stream.buffer() = "{\\rtf1 X}";
    EXPECT_EQ(report.InsereRTF(stream), 9);
    EXPECT_EQ(report.toPlainText(), "LXo");
}

TEST(TDBRichEditRyq, EmptyControlStillGivesACompleteDocument)
{
    BlobTable exame("Laudo", QByteArray());
    TDBRichEditRyq report;
    report.LigaCampo(&exame.ds, "Laudo");
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    stream.write("stale bytes from before, longer than nothing");
    ASSERT_GT(report.PegaRTF(stream, false), 0);
    const QByteArray rtf = stream.buffer();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("{\\fonttbl") && rtf.contains("{\\colortbl"));
    EXPECT_TRUE(rtf.trimmed().endsWith('}'));
    EXPECT_FALSE(rtf.contains("stale"));
    QTextDocument back;
    back.setPlainText("x");
    platform::rtf::ReadRtf(back, rtf);
    EXPECT_TRUE(back.isEmpty());
    EXPECT_EQ(report.TextLength(), 0);
}

TEST(TDBRichEditRyq, StoredValuesThatAreNotRtf)
{
    // Plain text is shown as text; RTF the reader refuses is shown read-only, so it is not
    // saved over.
    BlobTable plain("Texto", "Frase antiga em texto \xe9");
    TDBRichEditRyq a;
    a.LigaCampo(&plain.ds, "Texto");
    EXPECT_EQ(a.toPlainText(), "Frase antiga em texto é");
    EXPECT_FALSE(a.isReadOnly());
    BlobTable refused("Texto", "{\\rtf1 {\\pict\\bin999999 x}}");
    TDBRichEditRyq b;
    b.LigaCampo(&refused.ds, "Texto");
    EXPECT_TRUE(b.isReadOnly());
    // Neither an inserted phrase nor a change made by the program reaches the stored bytes.
    const QString shown = b.toPlainText();
    QBuffer phrase;
    phrase.setData(phraseRtf);
    EXPECT_EQ(b.InsereRTF(phrase), -1);
    EXPECT_EQ(b.toPlainText(), shown);
    EXPECT_EQ(refused.ds.State(), TDataSetState::dsBrowse);
    b.textCursor().insertText("por programa");
    EXPECT_EQ(refused.ds.State(), TDataSetState::dsBrowse);
    refused.ds.Edit();
    refused.ds.Post();
    EXPECT_EQ(refused.ds.FieldByName("Texto").AsBytes(), QByteArray("{\\rtf1 {\\pict\\bin999999 x}}"));
    // A dataset that refuses to edit refuses the insertion too.
    BlobTable locked("Laudo", "{\\rtf1 Laudo\\par}");
    locked.ds.BeforeEdit = [](TClientDataSet &) { platform::Abort(); };
    std::vector<std::exception_ptr> errors;
    const auto previous = platform::ui::SetExceptionHandler([&](QObject *, std::exception_ptr e) { errors.push_back(e); });
    TDBRichEditRyq c;
    c.LigaCampo(&locked.ds, "Laudo");
    QBuffer stream;
    stream.setData("{\\rtf1 X}");
    EXPECT_EQ(c.InsereRTF(stream), -1);
    EXPECT_EQ(c.toPlainText(), "Laudo");
    platform::ui::SetExceptionHandler(previous);
}

// With a line width set, the composer's pages break the text's lines where the edit does,
// whether the page's text box is a little narrower or wider than the line: every page ends at
// the end of one of the edit's lines.
TEST(TDBRichEditRyq, PagesBreakLinesAtTheEditsLineWidth)
{
    TDBRichEditRyq edit;
    edit.DefineLarguraLinha(184);
    EXPECT_EQ(edit.lineWrapColumnOrWidth(), platform::rtf::LayoutWidth(*edit.document(), 184));
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Arial")});
    f.setFontPointSize(10);
    QTextCursor c(edit.document());
    for (int i = 0; i < 6; ++i) {
        if (i)
            c.insertBlock();
        c.insertText(QString::fromUtf8("Parágrafo %1: teste ergométrico em esteira rolante, sem dor torácica, com resposta "
                                       "pressórica e cronotrópica fisiológicas e boa tolerância ao esforço físico proposto.")
                         .arg(i + 1),
                     f);
    }
    QList<int> lineEnds;
    edit.document()->documentLayout()->blockBoundingRect(edit.document()->lastBlock()); // laid out to the end
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
        for (int i = 0; i < b.layout()->lineCount(); ++i) {
            const QTextLine line = b.layout()->lineAt(i);
            // A page that ends with a paragraph takes its mark along.
            lineEnds << b.position() + line.textStart() + line.textLength() + (i + 1 == b.layout()->lineCount() ? 1 : 0);
        }
    ASSERT_GE(lineEnds.size(), 12);
    const double lineHeight = edit.document()->begin().layout()->lineAt(0).height();

    QImage page(1, 1, QImage::Format_RGB32); // 300 dots per inch
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    const double scale = 300.0 / platform::rtf::LayoutDpiY(*edit.document());
    for (const double mm : {180.0, 183.5, 184.5, 190.0}) {
        const QRect area(0, 0, int(mm * 300 / 25.4), int(lineHeight * scale * 3.5)); // three lines a page
        int at = 0, pages = 0;
        while (at < edit.TextLength()) {
            const int next = edit.FormatRange(page, nullptr, area, at);
            ASSERT_GT(next, at) << mm;
            if (next < edit.TextLength()) {
                EXPECT_TRUE(lineEnds.contains(next)) << mm << " mm, page " << pages << " ends at " << next;
            }
            at = next;
            ++pages;
        }
        EXPECT_GE(pages, 4) << mm;
    }
}

TEST(TRichEditRyq, PegaRTFCopiesOnlyIntoABufferLargeEnough)
{
    TRichEditRyq edit;
    edit.setPlainText("Olá");
    const int needed = edit.PegaRTF(nullptr, 0, false);
    ASSERT_GT(needed, 1);
    EXPECT_EQ(edit.TextoColetado().size() + 1, needed);
    std::vector<char> small(std::size_t(needed - 1), '#');
    EXPECT_EQ(edit.PegaRTF(small.data(), int(small.size()), false), needed);
    EXPECT_EQ(std::count(small.begin(), small.end(), '#'), needed - 1); // untouched
    std::vector<char> exact(std::size_t(needed), '#');
    EXPECT_EQ(edit.PegaRTF(exact.data(), needed, false), needed);
    EXPECT_EQ(exact.back(), '\0');
    EXPECT_EQ(QByteArray(exact.data()), edit.TextoColetado());
    EXPECT_TRUE(QByteArray(exact.data()).contains("Ol\\'e1"));
    // The selection alone.
    QTextCursor sel = edit.textCursor();
    sel.setPosition(0);
    sel.setPosition(2, QTextCursor::KeepAnchor);
    edit.setTextCursor(sel);
    edit.PegaRTF(nullptr, 0, true);
    QTextDocument back;
    platform::rtf::ReadRtf(back, edit.TextoColetado());
    EXPECT_EQ(back.toPlainText(), "Ol");
}

TEST(TRichEditRyq, InsereRTFSplicesAtAClampedPosition)
{
    const struct {
        int position;
        int selStart, selEnd; // selection deleted first
        const char *expected;
        int caret;
    } cases[] = {
        {0, 0, 0, "<b>abcdef", 3}, {6, 0, 0, "abcdef<b>", 9}, {99, 0, 0, "abcdef<b>", 9},
        {-5, 0, 0, "<b>abcdef", 3}, {3, 0, 0, "abc<b>def", 6}, {2, 3, 5, "ab<b>cf", 5},
        {6, 1, 3, "adef<b>", 7}, // the position is clamped to the text left after the deletion
    };
    for (const auto &c : cases) {
        TRichEditRyq edit;
        edit.setPlainText("abcdef");
        QTextCursor sel = edit.textCursor();
        sel.setPosition(c.selStart);
        sel.setPosition(c.selEnd, QTextCursor::KeepAnchor);
        edit.setTextCursor(sel);
        const QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red0\\green0\\blue255;}\\cf1 <b>\\par}";
        EXPECT_EQ(edit.InsereRTF(rtf, c.position), rtf.size()) << c.position;
        EXPECT_EQ(edit.toPlainText(), QString(c.expected)) << c.position;
        EXPECT_EQ(edit.textCursor().position(), c.caret) << c.position;
    }
    TRichEditRyq edit;
    edit.setPlainText("abcdef");
    QTextCursor sel = edit.textCursor();
    sel.setPosition(1);
    sel.setPosition(3, QTextCursor::KeepAnchor);
    edit.setTextCursor(sel);
    EXPECT_EQ(edit.InsereRTF("no rtf here", 2), -1);
    EXPECT_EQ(edit.InsereRTF("{\\rtf1 {\\pict\\bin99 x}}", 2), -1);
    EXPECT_EQ(edit.toPlainText(), "abcdef"); // the selection is still there
    EXPECT_EQ(edit.textCursor().selectedText(), "bc");
}

// In a control too short for its text, an insertion scrolls the caret into view when it is
// below it; one where the caret stays in view leaves the view where it was.
TEST(TRichEditRyq, InsereRTFScrollsTheCaretIntoViewWhenTheTextRunsPastTheBottom)
{
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QString("linha %1").arg(i);
    const QByteArray rtf = "{\\rtf1{\\colortbl ;}inserido\\par}";
    const struct {
        const char *why;
        int position; // -1: the end
        bool scrolls;
    } cases[] = {{"at the end, below the view", -1, true}, {"at the top, in view", 0, false}};
    for (const auto &c : cases) {
        TRichEditRyq edit;
        edit.resize(200, 80);
        edit.show();
        edit.setPlainText(lines.join('\n'));
        edit.verticalScrollBar()->setValue(0);
        ASSERT_GT(edit.verticalScrollBar()->maximum(), 0);
        const int position = c.position < 0 ? edit.document()->characterCount() - 1 : c.position;
        ASSERT_EQ(edit.InsereRTF(rtf, position), rtf.size()) << c.why;
        EXPECT_TRUE(edit.viewport()->rect().contains(edit.cursorRect().center())) << c.why;
        EXPECT_EQ(edit.verticalScrollBar()->value() > 0, c.scrolls) << c.why;
    }
}

} // namespace

#include "platform/rtf/FormatRange.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QRect>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextList>

#include <algorithm>
#include <cmath>

// The resolution fonts are measured at when no paint device is given (the primary screen's).
Q_GUI_EXPORT int qt_defaultDpiX();
Q_GUI_EXPORT int qt_defaultDpiY();

namespace platform::rtf {

int TextLength(const QTextDocument &document) { return document.characterCount() - 1; }

double LayoutDpiX(const QTextDocument &document)
{
    const QPaintDevice *device = document.documentLayout()->paintDevice();
    return device ? device->logicalDpiX() : qt_defaultDpiX();
}

double LayoutDpiY(const QTextDocument &document)
{
    const QPaintDevice *device = document.documentLayout()->paintDevice();
    return device ? device->logicalDpiY() : qt_defaultDpiY();
}

int LayoutWidth(const QTextDocument &document, double millimetres)
{
    return int(std::lround(LayoutDpiX(document) * millimetres / 25.4));
}

namespace {

// A copied range carries the formats of the paragraphs it begins, not of the one it starts in,
// so part's first paragraph takes the format and list of source, the paragraph of position
// first. A range that starts inside it continues the paragraph on a new page: its lines keep
// the paragraph's width and indents, so they break where they would with the paragraph laid out
// whole; the space before the paragraph, its first-line indent and its bullet or number were
// on the page before.
void keepFirstParagraph(const QTextBlock &source, int first, int paragraphs, QTextDocument &part)
{
    // A range starting in a list item is copied with an empty paragraph ahead of it.
    if (part.blockCount() > paragraphs && part.begin().length() == 1)
        QTextCursor(&part).deleteChar();
    const bool continues = first > source.position();
    const QTextList *list = source.textList();
    QTextBlockFormat format = source.blockFormat();
    format.clearProperty(QTextFormat::ObjectIndex); // list membership is settled below
    if (continues) {
        format.setTopMargin(0);
        format.setTextIndent(0);
        if (list)
            format.setIndent(format.indent() + list->format().indent()); // the list's indent, no marker
    }
    QTextCursor head(&part);
    head.setBlockFormat(format);
    const QTextBlock block = part.begin();
    if (continues || !list) {
        if (QTextList *copied = block.textList())
            copied->remove(block);
        return;
    }
    if (block.textList())
        return;
    // The next paragraph came along in the copy of the same list: join it; else a list of its own.
    const QTextBlock next = block.next();
    if (next.isValid() && next.textList() && source.next().textList() == list)
        next.textList()->add(block);
    else
        head.createList(list->format());
}

} // namespace

int FormatRange(const QTextDocument &document, QPaintDevice &device, QPainter *painter, const QRect &page,
                int first, int last, double *height, int lineWidth)
{
    if (height)
        *height = 0;
    const int length = TextLength(document);
    first = std::clamp(first, 0, length);
    last = last < 0 ? length : std::clamp(last, first, length);
    if (first == last)
        return last;

    // The range alone, in a document laid out as the source is (the same resolution and metrics,
    // so its lines break where the source's do at the same width) and scaled to the device.
    QPaintDevice *const source = document.documentLayout()->paintDevice();
    const double scaleX = double(device.logicalDpiX()) / LayoutDpiX(document);
    const double scaleY = double(device.logicalDpiY()) / LayoutDpiY(document);
    QTextCursor range(const_cast<QTextDocument *>(&document));
    range.setPosition(first);
    range.setPosition(last, QTextCursor::KeepAnchor);
    QTextDocument part;
    part.setUndoRedoEnabled(false);
    part.setDefaultFont(document.defaultFont());
    part.setUseDesignMetrics(document.useDesignMetrics());
    part.setDocumentMargin(0);
    part.documentLayout()->setPaintDevice(source);
    QTextCursor(&part).insertFragment(range.selection());
    const QTextBlock firstBlock = document.findBlock(first);
    keepFirstParagraph(firstBlock, first, document.findBlock(last).blockNumber() - firstBlock.blockNumber() + 1, part);
    part.setTextWidth(lineWidth > 0 ? lineWidth : page.width() / scaleX);
    const double pageHeight = page.height() / scaleY;

    int fitted = 0;           // position in part after the last line that fits
    double fittedHeight = 0;
    bool full = false;
    for (QTextBlock block = part.begin(); block.isValid() && !full; block = block.next()) {
        const QRectF box = part.documentLayout()->blockBoundingRect(block);
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double bottom = box.top() + line.y() + line.height();
            if (bottom > pageHeight) {
                full = true;
                break;
            }
            fittedHeight = bottom;
            fitted = block.position() + line.textStart() + line.textLength();
        }
        if (!full)
            fitted = block.position() + block.length(); // the paragraph mark goes with it
    }
    fitted = std::min(first + fitted, last);
    if (height)
        *height = fittedHeight * scaleY;

    if (painter && fittedHeight > 0) {
        painter->save();
        painter->translate(page.topLeft());
        painter->scale(scaleX, scaleY);
        // The layout draws every line that touches the clip rectangle, so the line after the last
        // one that fits (whose top is fittedHeight) would go into a PDF page as clipped text that
        // text extraction still finds: the rectangle stops just short of it.
        part.drawContents(painter, QRectF(0, 0, part.textWidth(), fittedHeight - 0.01));
        painter->restore();
    }
    return fitted;
}

} // namespace platform::rtf

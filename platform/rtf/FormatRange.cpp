#include "platform/rtf/FormatRange.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QRect>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <algorithm>

namespace platform::rtf {

int TextLength(const QTextDocument &document) { return document.characterCount() - 1; }

int FormatRange(const QTextDocument &document, QPaintDevice &device, QPainter *painter, const QRect &page,
                int first, int last)
{
    const int length = TextLength(document);
    first = std::clamp(first, 0, length);
    last = last < 0 ? length : std::clamp(last, first, length);
    if (first == last)
        return last;

    // The range alone, in a document laid out for the device at the page's width.
    QTextCursor source(const_cast<QTextDocument *>(&document));
    source.setPosition(first);
    source.setPosition(last, QTextCursor::KeepAnchor);
    QTextDocument part;
    part.setUndoRedoEnabled(false);
    part.setDefaultFont(document.defaultFont());
    part.setDocumentMargin(0);
    part.documentLayout()->setPaintDevice(&device);
    QTextCursor(&part).insertFragment(source.selection());
    part.setTextWidth(page.width());

    int fitted = 0;           // position in part after the last line that fits
    double fittedHeight = 0;
    bool full = false;
    for (QTextBlock block = part.begin(); block.isValid() && !full; block = block.next()) {
        const QRectF box = part.documentLayout()->blockBoundingRect(block);
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double bottom = box.top() + line.y() + line.height();
            if (bottom > page.height()) {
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

    if (painter && fittedHeight > 0) {
        painter->save();
        painter->translate(page.topLeft());
        part.drawContents(painter, QRectF(0, 0, page.width(), fittedHeight));
        painter->restore();
    }
    return fitted;
}

} // namespace platform::rtf

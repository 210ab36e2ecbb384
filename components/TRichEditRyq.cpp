#include "components/TRichEditRyq.h"

#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstring>

TRichEditRyq::TRichEditRyq(QWidget *parent) : QTextEdit(parent) {}

int TRichEditRyq::PegaRTF(char *buffer, int bufferSize, bool selectionOnly)
{
    const QTextCursor cursor = textCursor();
    collected_ = selectionOnly ? platform::rtf::WriteRtf(*document(), cursor.selectionStart(), cursor.selectionEnd())
                               : platform::rtf::WriteRtf(*document());
    const int needed = int(collected_.size()) + 1;
    if (buffer && bufferSize >= needed)
        std::memcpy(buffer, collected_.constData(), std::size_t(needed)); // QByteArray keeps a NUL after its data
    return needed;
}

int TRichEditRyq::InsereRTF(const QByteArray &rtf, int position)
{
    if (!platform::rtf::ContainsRtf(rtf))
        return -1;
    try {
        QTextDocument check; // refused before the selection is touched
        platform::rtf::ReadRtf(check, rtf);
    } catch (const platform::rtf::ERtfError &) {
        return -1;
    }
    const int lengthBefore = document()->characterCount() - 1;
    position = std::clamp(position, 0, lengthBefore);
    const int horizontal = horizontalScrollBar()->value();
    const int vertical = verticalScrollBar()->value();

    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    const int lengthWithout = document()->characterCount() - 1;
    cursor.setPosition(std::min(position, lengthWithout));
    const int at = cursor.position();
    platform::rtf::InsertRtf(cursor, rtf);
    cursor.endEditBlock();

    // The view stays where it was, unless the text now runs down to or past its bottom: then
    // the caret, after the inserted text, is scrolled into view.
    QTextCursor caret(document());
    caret.setPosition(at + (document()->characterCount() - 1 - lengthWithout));
    setTextCursor(caret);
    horizontalScrollBar()->setValue(horizontal);
    verticalScrollBar()->setValue(vertical);
    QTextCursor last(document());
    last.movePosition(QTextCursor::End);
    if (cursorRect(last).top() >= viewport()->height())
        ensureCursorVisible();
    return int(rtf.size());
}

#include "components/Funcoesrtf.h"

#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <QBuffer>
#include <QTextCursor>
#include <QTextEdit>

qint64 PegaRTFStream(QTextEdit &edit, QBuffer &stream, bool selectionOnly)
{
    const QTextCursor cursor = edit.textCursor();
    const QByteArray rtf = selectionOnly ? platform::rtf::WriteRtf(*edit.document(), cursor.selectionStart(),
                                                                    cursor.selectionEnd())
                                         : platform::rtf::WriteRtf(*edit.document());
    if (!stream.isOpen())
        stream.open(QIODevice::ReadWrite);
    stream.buffer() = rtf;
    stream.seek(0);
    return stream.size();
}

qint64 InsereRTFStream(QTextEdit &edit, QBuffer &stream)
{
    const QByteArray &bytes = stream.buffer();
    if (!platform::rtf::ContainsRtf(bytes))
        return -1;
    QTextCursor cursor = edit.textCursor();
    try {
        platform::rtf::InsertRtf(cursor, bytes);
    } catch (const platform::rtf::ERtfError &) {
        return -1;
    }
    edit.setTextCursor(cursor);
    if (stream.isOpen())
        stream.seek(0);
    edit.ensureCursorVisible();
    return stream.size();
}

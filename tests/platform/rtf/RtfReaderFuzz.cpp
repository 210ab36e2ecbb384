// libFuzzer target: the RTF reader against arbitrary streams. Whatever it accepts must insert
// into a document without crashing, and what it read must write out and read back to the same
// text. Built only with clang (-DKINVEX_FUZZ=ON); tools/test.sh runs it for a bounded time.
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv); // fonts for the document layout
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!platform::rtf::ContainsRtf(bytes))
        bytes.prepend("{\\rtf1 ");
    QTextDocument doc;
    doc.setPlainText("ab");
    QTextCursor cursor(&doc);
    cursor.setPosition(1);
    try {
        platform::rtf::InsertRtf(cursor, bytes);
    } catch (const platform::rtf::ERtfError &) {
        if (doc.toPlainText() != QLatin1String("ab"))
            std::abort(); // a refused stream changed the document
        return 0;
    }
    QTextDocument back;
    platform::rtf::ReadRtf(back, platform::rtf::WriteRtf(doc)); // our own output is never refused
    if (back.toPlainText() != doc.toPlainText())
        std::abort();
    return 0;
}

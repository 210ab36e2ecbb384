#pragma once
// TRichEditRyq: a rich edit that hands its text out as RTF into a caller's buffer and splices
// an RTF document into its text at a character position.

#include <QByteArray>
#include <QTextEdit>

class TRichEditRyq : public QTextEdit {
public:
    // Window thread; the parent (may be null) deletes it.
    explicit TRichEditRyq(QWidget *parent = nullptr);

    // Window thread. Streams the whole text (or the selection) out as RTF into the collected
    // text and returns its length + 1 (room for the terminating NUL). The RTF with its NUL is
    // copied into buffer only when buffer is given and bufferSize holds all of it; a caller asks
    // with a null buffer for the size first.
    int PegaRTF(char *buffer, int bufferSize, bool selectionOnly);
    // The RTF collected by the last PegaRTF (empty before the first). Window thread; a copy.
    QByteArray TextoColetado() const { return collected_; }

    // Window thread. Deletes the selection, then inserts the RTF document at position (clamped
    // to the text) with its own fonts and colours and puts the caret after the inserted text; the
    // view stays where it was unless the text runs past its bottom, when the caret is scrolled
    // into view. Returns -1, changing nothing, when rtf lacks "{\rtf" or the
    // reader refuses it; otherwise the length of rtf.
    int InsereRTF(const QByteArray &rtf, int position);

private:
    QByteArray collected_;
};

#pragma once
// The rich edits' RTF streams: the whole text or the selection out as an RTF document into a
// memory stream, and an RTF document from a memory stream in place of the selection.

#include <QtGlobal>

class QBuffer;
class QTextEdit;

// Window thread. Writes the RTF of the edit's whole text (or of its selection only) at the
// start of stream (opened read-write when it is not open), which then holds exactly that
// document; leaves the position at 0 and returns the stream's size.
qint64 PegaRTFStream(QTextEdit &edit, QBuffer &stream, bool selectionOnly);

// Window thread. When the stream's bytes contain "{\rtf", reads them as RTF in place of the
// edit's selection (at the caret when nothing is selected), puts the caret after the inserted
// text, scrolls it into view, leaves the position at 0 and returns the stream's size. Bytes
// without "{\rtf", or RTF the reader refuses, insert nothing, leave the stream untouched and
// give -1.
qint64 InsereRTFStream(QTextEdit &edit, QBuffer &stream);

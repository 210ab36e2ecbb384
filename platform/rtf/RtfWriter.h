#pragma once
// Writing a QTextDocument, or a range of it, as a complete RTF document that the Windows rich
// edit control and word processors read: header with \ansicpg1252, font table, colour table
// (always present, its first entry automatic), then paragraphs with their alignment, indents,
// spacing and \pn bullets, and runs with font, size, bold, italic, underline, strike-out,
// colour and highlight. Characters outside Windows-1252 go as \uN with one '?' for older readers.

#include <QByteArray>

class QTextDocument;

namespace platform::rtf {

// The characters [from, to) of document (to = -1: to its end) as RTF. A range that reaches the
// end of the document ends with the document's closing paragraph mark, as the rich edit writes
// it, so an empty document still gives a complete document with one empty paragraph. Thread of
// the document; the caller owns the bytes.
QByteArray WriteRtf(const QTextDocument &document, int from = 0, int to = -1);

} // namespace platform::rtf

#pragma once
// Reading the RTF that the rich edits store (report text, phrases, phrase packages) into a
// QTextDocument: groups, font and colour tables, \ansicpg1252 text with \'xx, \uN with \ucN,
// character formats (\b \i \ul \strike \fs \cf \highlight \f), paragraphs (\par \pard \ql \qc
// \qr \qj \li \ri \fi \sb \sa), \tab, \line and \pn bullets. Other destinations, pictures and
// objects are skipped. The whole stream is read before anything is inserted, so a stream that is
// refused leaves the document as it was.

#include <QByteArray>

#include <stdexcept>
#include <string>

class QTextCursor;
class QTextDocument;

namespace platform::rtf {

// A stream that is not RTF, nests too deeply or claims more binary data than allowed or present.
// The message is 8-bit, like every message of the system's own exceptions. Any thread.
class ERtfError : public std::runtime_error {
public:
    explicit ERtfError(const std::string &message) : std::runtime_error(message) {}
};

// Bounds on what a stream from another machine may ask of the reader. Any thread; value type.
struct RtfLimits {
    int maxDepth = 128;                      // nested groups
    qint64 maxBinBytes = 64LL * 1024 * 1024; // one \binN run
};

// True when the bytes hold "{\rtf" somewhere: the test the rich edits make before streaming in.
// Any thread.
bool ContainsRtf(const QByteArray &bytes);

// Replaces the cursor's selection (or inserts at its position) with the document in rtf, read
// from its first "{\rtf". The document's closing paragraph mark is not inserted, so a phrase
// flows into the paragraph it lands in; the format of its last paragraph (closed by \par or not)
// still applies when it lands in an empty paragraph, unless the stream holds no text at all.
// The cursor ends after the inserted text. Raises ERtfError, changing nothing, when the bytes
// are refused. Thread of the document.
void InsertRtf(QTextCursor &cursor, const QByteArray &rtf, const RtfLimits &limits = {});

// Replaces the whole content of document with rtf (ERtfError leaves it as it was). Thread of the
// document.
void ReadRtf(QTextDocument &document, const QByteArray &rtf, const RtfLimits &limits = {});

} // namespace platform::rtf

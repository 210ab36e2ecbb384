#pragma once
// TDBRichEditRyq: a rich edit bound to a blob field of a client dataset holding RTF (the report
// text, a phrase). It shows the field of the dataset's active row and follows it; the first
// change puts the dataset in Edit; a post writes the whole text back as an RTF document. A
// stored value that is not RTF is shown as Windows-1252 text; one the reader refuses is shown
// as it is, read-only, and nothing done to the control is ever saved over it. The page composer measures and draws
// character ranges of it into page rectangles.

#include <QTextEdit>

class QBuffer;
class QPainter;
class QPaintDevice;
class QRect;

namespace platform::db {
class TClientDataSet;
}

class TDBRichEditRyq : public QTextEdit {
public:
    // Window thread; the parent (may be null) deletes it. Unbound and read-only until
    // LigaCampo.
    explicit TDBRichEditRyq(QWidget *parent = nullptr);

    // Window thread. Binds the control to the field of dataSet (which it does not own; it
    // forgets a dataset destroyed first); null unbinds it.
    void LigaCampo(platform::db::TClientDataSet *dataSet, const QString &fieldName);

    // Window thread. The whole text (selectionOnly false) or the selection as an RTF document
    // from position 0 of stream; leaves the position at 0; returns the stream's size.
    qint64 PegaRTF(QBuffer &stream, bool selectionOnly);
    // Window thread. When the stream holds "{\rtf", its document replaces the selection (or goes
    // in at the caret), the caret is scrolled into view and the stream's size returned; otherwise
    // (or when the dataset refuses to enter Edit, or the control shows a stored text the reader
    // refused) nothing changes, the dataset is not put in Edit, and the result is -1.
    qint64 InsereRTF(QBuffer &stream);

    // Window thread. Lines break at a width of `milimetros`, in the edit and on paper alike: the
    // text is laid out by the fonts' own metrics, without a margin, wrapped at that width in the
    // layout's units, and FormatRange breaks its lines at the same width.
    void DefineLarguraLinha(int milimetros);

    // Window thread. The page composer's format-range request: lays the characters [first,
    // last) out at page's width for device (at the line width set, if any, whatever page's
    // width) and returns the first that does not fit in page's height; with a painter, draws
    // what fits there; `height` receives the height of the lines that fit. See
    // platform::rtf::FormatRange.
    int FormatRange(QPaintDevice &device, QPainter *painter, const QRect &page, int first, int last = -1,
                    double *height = nullptr) const;
    // Window thread. The number of characters (a paragraph mark counts one).
    int TextLength() const;

private:
    class Binding;
    Binding *binding_ = nullptr;
};

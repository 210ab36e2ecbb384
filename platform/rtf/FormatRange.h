#pragma once
// Laying a range of a rich text out on a page, as the rich edit's format-range request does for
// the page composer: measure how much of the range fits in a rectangle of a page, and draw it.

class QPainter;
class QPaintDevice;
class QRect;
class QTextDocument;

namespace platform::rtf {

// Lays out the characters [first, last) of document (last = -1: to its end) as document itself is
// laid out (at its layout's resolution, with its metrics) at the width of page converted to that
// resolution, so that its lines break after the same words as document's own at that width, and
// finds the lines that fit in page's height. When painter is given (open on device) it draws
// them from page's top-left corner, scaled to device's resolution. Returns the position of the
// first character that did not fit: last (or the document's length) when everything fitted,
// first when not even one line did. Positions count a paragraph mark as one character, as
// TextLength does. `height`, when given, receives the height in device pixels of the lines that
// fit. `lineWidth` (in the units of document's layout), when given, is the width the lines break
// at instead of page's (a line may then end past page's right edge, by as much as page is
// narrower). Window thread (fonts); changes nothing in document.
int FormatRange(const QTextDocument &document, QPaintDevice &device, QPainter *painter, const QRect &page,
                int first, int last = -1, double *height = nullptr, int lineWidth = -1);

// The resolution, in dots per inch, at which document's layout measures fonts and lengths: its
// paint device's, else the screen's default. Window thread.
double LayoutDpiX(const QTextDocument &document);
double LayoutDpiY(const QTextDocument &document);
// The width of `millimetres` in the units of document's layout, in whole units.
int LayoutWidth(const QTextDocument &document, double millimetres);

// The number of characters of the text, each paragraph mark but the last counting one.
// Thread of the document.
int TextLength(const QTextDocument &document);

} // namespace platform::rtf

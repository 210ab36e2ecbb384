#pragma once
// TCanvas: the drawing surface of windows, bitmaps and printed pages, with the old canvas's
// rules, on which every drawing of traces, grids, charts and pages is written:
//  - a current pen position moved by MoveTo and LineTo; a one-pixel line covers its first
//    pixel and leaves out its last (markers and erasable figures rely on it);
//  - pen modes copy, XOR and NOT-XOR on the colour bits, so a figure drawn twice in XOR (or
//    twice in NOT-XOR) leaves the picture exactly as it was; text and FillRect/FrameRect
//    always copy;
//  - rectangles with exclusive right and bottom edges; Rectangle, Ellipse, Pie and Polygon
//    outline with the pen and fill with the brush;
//  - a solid brush paints the background behind text and in the gaps of dashed lines;
//  - colours are Windows colour values (0x00BBGGRR), converted to Qt here and nowhere else.
// Nothing is antialiased except text drawn in copy mode.
//
// Two kinds of target. An image (a bitmap, the back-buffer of a window, a page image) is
// drawn pixel-exact, with every pen mode, pixel access and all copy modes. A painter already
// active on another device (a printer, a PDF page) gets the same calls through Qt's own
// rasteriser: there XOR and NOT-XOR draw as copy, the gaps of dashed lines stay clear, and
// pixels cannot be read.
//
// Threads: a canvas on an image may be used by any one thread at a time (with the image not
// touched elsewhere meanwhile); a canvas on a window or a printer by the window thread only.

#include "platform/canvas/DrawingTools.h"
#include "platform/canvas/Geometry.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

class QPainter;
class QFontMetrics;

namespace platform::canvas {

class TCanvas {
public:
    // Draws into `image`, which must outlive the canvas (the caller owns it). An image that is
    // neither Format_RGB32 nor Format_ARGB32_Premultiplied is converted to Format_RGB32 here.
    // Point sizes of fonts are taken at `pixelsPerInch`.
    explicit TCanvas(QImage *image, int pixelsPerInch = 96);
    // Draws through `painter`, which must be active and outlive the canvas (the caller owns
    // it). Each call leaves the painter's own state as it found it. Point sizes of fonts are
    // taken at the device's vertical resolution.
    explicit TCanvas(QPainter *painter);
    virtual ~TCanvas();
    TCanvas(const TCanvas &) = delete;
    TCanvas &operator=(const TCanvas &) = delete;

    // Read at every drawing call; change them freely between calls.
    TPen Pen;
    TBrush Brush;
    TFont Font;
    TCopyMode CopyMode = cmSrcCopy;

    // Called after every drawing call with the area it may have changed (already limited to
    // the device and the clip). Set by the window that shows the canvas.
    std::function<void(const TRect &)> OnChange;

    // Size of the device in pixels.
    int Width() const;
    int Height() const;
    // Resolution at which font point sizes are turned into pixels.
    int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int pixelsPerInch);
    // The image drawn into, or null on a painter target. Owned by whoever gave it.
    QImage *Image() const { return image_; }

    // --- Lines -----------------------------------------------------------------------------
    void MoveTo(int x, int y);
    // A line from the pen position to (x, y), which becomes the pen position.
    void LineTo(int x, int y);
    TPoint PenPos() const { return penPos_; }
    void SetPenPos(TPoint p) { penPos_ = p; }
    // Segments through the points in order; the pen position is neither used nor changed.
    // Fewer than two points draw nothing.
    void Polyline(const TPoint *points, int count);

    // --- Shapes ----------------------------------------------------------------------------
    // The box is (x1, y1) - (x2, y2), right and bottom exclusive; corners in any order.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect &r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void Ellipse(int x1, int y1, int x2, int y2);
    void Ellipse(const TRect &r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    // The wedge of the ellipse in the box (x1, y1) - (x2, y2) from the radial through
    // (x3, y3) counter-clockwise to the radial through (x4, y4); the same radial twice gives
    // the whole ellipse.
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    // A closed polygon, filled by the alternate (even-odd) rule. Fewer than two points draw
    // nothing.
    void Polygon(const TPoint *points, int count);
    // The rectangle in the brush, without pen, in copy mode; nothing with a clear brush.
    void FillRect(const TRect &r);
    // A one-pixel frame along the inside of the rectangle in the brush colour, in copy mode.
    void FrameRect(const TRect &r);

    // --- Text ------------------------------------------------------------------------------
    // The text in Font at (x, y) placed by TextAlign; the pen position moves to
    // (x + TextWidth(text), y).
    void TextOut(int x, int y, const QString &text);
    // TextOut limited to the rectangle; a solid brush fills the whole rectangle first.
    void TextRect(const TRect &r, int x, int y, const QString &text);
    int TextWidth(const QString &text) const;
    // Height of a line of Font: ascent plus descent, whatever the text.
    int TextHeight(const QString &text) const;
    TSize TextExtent(const QString &text) const;
    // TA_LEFT, TA_RIGHT or TA_CENTER or-ed with TA_TOP, TA_BOTTOM or TA_BASELINE.
    unsigned TextAlign() const { return textAlign_; }
    void SetTextAlign(unsigned flags) { textAlign_ = flags; }

    // --- Clipping --------------------------------------------------------------------------
    // Drawing is limited to the rectangle until RemoveClip.
    void SetClipRect(const TRect &r);
    void RemoveClip();
    bool HasClip() const { return clip_.has_value(); }
    // The rectangle drawing may reach: the clip within the device, or the whole device.
    TRect ClipRect() const;

    // --- Pixels and pictures ---------------------------------------------------------------
    // The colour at (x, y); -1 outside the device or the clip, and always on a painter target.
    TColor Pixel(int x, int y) const;
    // Sets one pixel (copy, whatever the pen mode); nothing outside the device or the clip.
    void SetPixel(int x, int y, TColor color);
    // Puts the picture with its top-left corner at (x, y), combined by CopyMode.
    void Draw(int x, int y, const QImage &picture);
    // Puts the whole picture stretched (nearest pixel) over the rectangle, by CopyMode.
    void StretchDraw(const TRect &r, const QImage &picture);
    // Copies `sourceRect` of an image-backed canvas (this one included) onto `dest`,
    // stretched when the sizes differ, by CopyMode. Nothing when the source has no image.
    void CopyRect(const TRect &dest, const TCanvas &source, const TRect &sourceRect);

private:
    QRect drawArea() const;
    void changed(const QRect &area);
    void strokeThin(const TPoint *points, int count);
    void fillSolid(const QRect &r, TColor color, TPenMode mode);
    template <class DrawFn>
    void paintShape(const QRect &bounds, TPenMode mode, DrawFn &&draw);
    void blit(const QRect &dest, const QImage &picture, const QRect &sourceRect);
    bool thinPen() const;
    QPen qtPen() const;
    QBrush qtBrush() const;
    const QFont &qtFont() const;
    QFontMetrics metrics() const;
    void drawText(const QRect *limit, int x, int y, const QString &text);

    QImage *image_ = nullptr;
    QPainter *painter_ = nullptr;
    int pixelsPerInch_ = 96;
    TPoint penPos_;
    unsigned textAlign_ = TA_LEFT | TA_TOP;
    std::optional<QRect> clip_;

    // The Qt font of the last Font used, rebuilt when Font or the resolution changes.
    mutable std::optional<TFont> fontKey_;
    mutable int fontKeyPpi_ = 0;
    mutable QFont font_;
};

// Keeps a canvas's pen and brush and gives them back when it goes: one drawing call that changes
// them leaves the canvas as it found it. Same thread as the canvas.
class TPenAndBrushSaver {
public:
    explicit TPenAndBrushSaver(TCanvas &canvas) : canvas_(canvas), pen_(canvas.Pen), brush_(canvas.Brush) {}
    ~TPenAndBrushSaver()
    {
        canvas_.Pen = pen_;
        canvas_.Brush = brush_;
    }
    TPenAndBrushSaver(const TPenAndBrushSaver &) = delete;
    TPenAndBrushSaver &operator=(const TPenAndBrushSaver &) = delete;

private:
    TCanvas &canvas_;
    TPen pen_;
    TBrush brush_;
};

} // namespace platform::canvas

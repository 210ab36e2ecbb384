#pragma once
// Points, sizes and rectangles in device pixels, as the drawing code passes them. A rectangle's
// right and bottom edges are exclusive: (0, 0, 10, 5) covers columns 0..9 and rows 0..4.
// Plain values: any thread.

#include <QPoint>
#include <QRect>

namespace platform::canvas {

struct TPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TPoint &, const TPoint &) = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const TSize &, const TSize &) = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    // The same pixels as a Qt rectangle (whose right and bottom are inclusive).
    QRect toQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
    static TRect fromQRect(const QRect &r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    friend bool operator==(const TRect &, const TRect &) = default;
};

} // namespace platform::canvas

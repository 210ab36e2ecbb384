#pragma once
// The pixels of a one-pixel line and the dash patterns of one-pixel pens, as the old canvas
// set them: a line covers its first point and leaves out its last, so a polyline or a figure
// drawn segment by segment touches every pixel once (exclusive-or figures stay erasable), and
// a marker drawn with MoveTo/LineTo stops one pixel short of its end. Pure code: any thread.

#include "platform/canvas/DrawingTools.h"

#include <cstdlib>

namespace platform::canvas::detail {

// Calls plot(x, y) for each pixel from (x0, y0) towards (x1, y1), (x1, y1) left out; a line
// of zero length plots nothing. Bresenham's steps along the longer axis; where the ideal line
// passes exactly halfway between two pixels, the one not yet stepped to is taken.
template <class Plot>
void forEachLinePixel(int x0, int y0, int x1, int y1, Plot &&plot)
{
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    if (dx >= dy) {
        int err = 2 * dy - dx;
        for (int i = 0; i < dx; ++i) {
            plot(x0, y0);
            if (err > 0) {
                y0 += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
            x0 += sx;
        }
    } else {
        int err = 2 * dx - dy;
        for (int i = 0; i < dy; ++i) {
            plot(x0, y0);
            if (err > 0) {
                x0 += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
            y0 += sy;
        }
    }
}

// Walks the on/off runs of a one-pixel pen's style, one pixel per call. Solid (and the styles
// drawn solid) is always on; psClear is never on.
class DashWalker {
public:
    explicit DashWalker(TPenStyle style)
    {
        static constexpr int dash[] = {18, 6};
        static constexpr int dot[] = {3, 3};
        static constexpr int dashDot[] = {9, 6, 3, 6};
        static constexpr int dashDotDot[] = {9, 3, 3, 3, 3, 3};
        static constexpr int alternate[] = {1, 1};
        switch (style) {
        case psDash: set(dash, 2); break;
        case psDot: set(dot, 2); break;
        case psDashDot: set(dashDot, 4); break;
        case psDashDotDot: set(dashDotDot, 6); break;
        case psAlternate: set(alternate, 2); break;
        default: break;
        }
    }

    bool isSolid() const { return runs_ == nullptr; }

    // True when the next pixel is on the pen's stroke, false when it falls in a gap.
    bool next()
    {
        if (!runs_)
            return true;
        if (left_ == 0) {
            index_ = (index_ + 1) % count_;
            left_ = runs_[index_];
        }
        --left_;
        return index_ % 2 == 0;
    }

private:
    void set(const int *runs, int count)
    {
        runs_ = runs;
        count_ = count;
        index_ = 0;
        left_ = runs[0];
    }

    const int *runs_ = nullptr;
    int count_ = 0;
    int index_ = 0;
    int left_ = 0;
};

} // namespace platform::canvas::detail

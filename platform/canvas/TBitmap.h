#pragma once
// TBitmap: a picture in memory with a canvas on it: the off-screen bitmaps of the gauge and the
// calibration figure, grid tiles, and the page images of the report composer (made at the
// printer's resolution, so fonts take their printed size). 32 bits per pixel, opaque.
//
// Any one thread at a time; the canvas follows its bitmap.

#include "platform/canvas/TCanvas.h"

#include <QImage>

namespace platform::canvas {

class TBitmap {
public:
    // A white bitmap of the given size (empty when either is not positive) whose canvas takes
    // font sizes at `pixelsPerInch`.
    explicit TBitmap(int width = 0, int height = 0, int pixelsPerInch = 96);
    TBitmap(const TBitmap &) = delete;
    TBitmap &operator=(const TBitmap &) = delete;

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    // Keeps the picture at the top-left corner; new pixels are white.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, Height()); }
    void SetHeight(int height) { SetSize(Width(), height); }

    // The canvas on this bitmap; owned by it, valid as long as the bitmap lives (across
    // SetSize too).
    TCanvas &Canvas() { return canvas_; }
    // The pixels; owned by the bitmap. Draw it with another canvas's Draw or StretchDraw.
    const QImage &Image() const { return image_; }

private:
    QImage image_;
    TCanvas canvas_;
};

} // namespace platform::canvas

#include "platform/canvas/TBitmap.h"

#include <QPainter>

namespace platform::canvas {

namespace {

QImage whiteImage(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

TBitmap::TBitmap(int width, int height, int pixelsPerInch)
    : image_(whiteImage(width, height)), canvas_(&image_, pixelsPerInch)
{
}

void TBitmap::SetSize(int width, int height)
{
    if (width == Width() && height == Height())
        return;
    QImage resized = whiteImage(width, height);
    if (!resized.isNull() && !image_.isNull()) {
        QPainter p(&resized);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, image_);
    }
    image_ = resized;
}

} // namespace platform::canvas

#include "platform/canvas/TCanvasPanel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

namespace platform::canvas {

TCanvasPanel::TCanvasPanel(QWidget *parent) : QWidget(parent), canvas_(&buffer_)
{
    // Every pixel comes from the back-buffer: Qt need not clear the window first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    canvas_.OnChange = [this](const TRect &r) { areaChanged(r); };
}

TCanvasPanel::~TCanvasPanel() = default;

// Gives the back-buffer the panel's size, cleared to the panel colour, when it has another
// size. True when it was replaced.
bool TCanvasPanel::fitBuffer()
{
    if (buffer_.size() == size() && !buffer_.isNull())
        return false;
    if (width() <= 0 || height() <= 0) {
        buffer_ = QImage();
        return true;
    }
    buffer_ = QImage(size(), QImage::Format_RGB32);
    buffer_.fill(QColor::fromRgb(toQRgb(color_)));
    return true;
}

TCanvas &TCanvasPanel::Canvas()
{
    fitBuffer();
    return canvas_;
}

void TCanvasPanel::SetColor(TColor color)
{
    if (color == color_)
        return;
    color_ = color;
    Invalidate();
}

void TCanvasPanel::redraw()
{
    invalidatePending_ = false;
    fitBuffer();
    if (!buffer_.isNull())
        buffer_.fill(QColor::fromRgb(toQRgb(color_)));
    if (OnPaint)
        OnPaint();
    update();
}

void TCanvasPanel::Invalidate()
{
    if (invalidatePending_)
        return;
    invalidatePending_ = true;
    QMetaObject::invokeMethod(
        this, [this] {
            if (invalidatePending_)
                redraw();
        },
        Qt::QueuedConnection);
}

void TCanvasPanel::Repaint() { redraw(); }

// Drawing calls come in bursts (a trace draws a segment per sample): their areas are gathered
// and handed to Qt once, when control returns to the event loop.
void TCanvasPanel::areaChanged(const TRect &r)
{
    const bool first = pendingUpdate_.isNull();
    pendingUpdate_ |= r.toQRect();
    if (!first)
        return;
    QMetaObject::invokeMethod(
        this, [this] {
            update(pendingUpdate_);
            pendingUpdate_ = QRect();
        },
        Qt::QueuedConnection);
}

void TCanvasPanel::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect area = event->rect();
    if (buffer_.isNull()) {
        p.fillRect(area, QColor::fromRgb(toQRgb(color_)));
        return;
    }
    p.drawImage(area.topLeft(), buffer_, area);
    // Any part of the window beyond the buffer (a size change still on its way) takes the
    // panel colour.
    const QRegion outside = QRegion(area) - QRegion(buffer_.rect());
    for (const QRect &r : outside)
        p.fillRect(r, QColor::fromRgb(toQRgb(color_)));
}

void TCanvasPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (buffer_.size() != size() || buffer_.isNull())
        redraw();
}

} // namespace platform::canvas

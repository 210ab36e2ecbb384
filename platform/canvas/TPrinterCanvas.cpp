#include "platform/canvas/TPrinterCanvas.h"

#include <QPagedPaintDevice>
#include <stdexcept>

namespace platform::canvas {

namespace {

std::unique_ptr<QPainter> startJob(QPagedPaintDevice *device)
{
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device))
        throw std::runtime_error("The print job could not be started");
    return painter;
}

} // namespace

TPrinterCanvas::TPrinterCanvas(QPagedPaintDevice *device) : TPrinterCanvas(device, startJob(device)) {}

TPrinterCanvas::TPrinterCanvas(QPagedPaintDevice *device, std::unique_ptr<QPainter> painter)
    : TCanvas(painter.get()), device_(device), painter_(std::move(painter))
{
}

TPrinterCanvas::~TPrinterCanvas() { End(); }

bool TPrinterCanvas::NewPage() { return painter_->isActive() && device_->newPage(); }

bool TPrinterCanvas::End() { return !painter_->isActive() || painter_->end(); }

} // namespace platform::canvas

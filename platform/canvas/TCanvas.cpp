#include "platform/canvas/TCanvas.h"

#include "platform/canvas/FontFaces.h"
#include "platform/canvas/LineRasterizer.h"
#include "platform/canvas/MulDiv.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace platform::canvas {

namespace {

QPolygon qtPolygon(const TPoint *points, int count)
{
    QPolygon polygon(count);
    for (int i = 0; i < count; ++i)
        polygon.setPoint(i, points[i].x, points[i].y);
    return polygon;
}

// The colour bits of a colour value in Qt's pixel layout (0x00RRGGBB).
inline std::uint32_t rgbBits(TColor color) { return toQRgb(color) & 0x00FFFFFFu; }

// Combines one pixel with a colour (0x00RRGGBB) by the pen mode. Alpha is kept in the
// exclusive-or modes and made opaque by a copy.
inline void combine(std::uint32_t &pixel, std::uint32_t rgb, TPenMode mode)
{
    switch (mode) {
    case pmCopy: pixel = 0xFF000000u | rgb; break;
    case pmXor: pixel ^= rgb; break;
    case pmNotXor: pixel ^= ~rgb & 0x00FFFFFFu; break;
    }
}

inline std::uint32_t *scanLine(QImage &image, int y)
{
    return reinterpret_cast<std::uint32_t *>(image.scanLine(y));
}

// The box of a shape as Qt strokes it: (x1, y1) - (x2, y2) with exclusive right and bottom
// becomes the rectangle whose one-pixel outline runs along columns x1 and x2 - 1.
QRect shapeBox(int x1, int y1, int x2, int y2)
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    return QRect(x1, y1, std::max(0, x2 - x1 - 1), std::max(0, y2 - y1 - 1));
}

// The parametric angle, in sixteenths of a degree counter-clockwise from three o'clock, at
// which the radial from the box's centre through (x, y) meets the ellipse in the box.
int radialAngle16(const QRectF &box, int x, int y)
{
    const double a = std::max(box.width() / 2, 0.5), b = std::max(box.height() / 2, 0.5);
    const double dx = (x - box.center().x()) / a, dy = (box.center().y() - y) / b;
    if (dx == 0 && dy == 0)
        return 0;
    return int(std::lround(std::atan2(dy, dx) * 180.0 / std::numbers::pi * 16.0));
}

} // namespace

TCanvas::TCanvas(QImage *image, int pixelsPerInch) : image_(image), pixelsPerInch_(pixelsPerInch)
{
    if (image_->format() != QImage::Format_RGB32 && image_->format() != QImage::Format_ARGB32_Premultiplied
        && !image_->isNull())
        image_->convertTo(QImage::Format_RGB32);
}

TCanvas::TCanvas(QPainter *painter) : painter_(painter)
{
    pixelsPerInch_ = painter_->device()->logicalDpiY();
}

TCanvas::~TCanvas() = default;

int TCanvas::Width() const { return image_ ? image_->width() : painter_->device()->width(); }

int TCanvas::Height() const { return image_ ? image_->height() : painter_->device()->height(); }

void TCanvas::SetPixelsPerInch(int pixelsPerInch)
{
    if (pixelsPerInch > 0)
        pixelsPerInch_ = pixelsPerInch;
}

QRect TCanvas::drawArea() const
{
    const QRect device(0, 0, Width(), Height());
    return clip_ ? device.intersected(*clip_) : device;
}

void TCanvas::changed(const QRect &area)
{
    if (!OnChange)
        return;
    const QRect r = area.intersected(drawArea());
    if (!r.isEmpty())
        OnChange(TRect::fromQRect(r));
}

bool TCanvas::thinPen() const { return Pen.Width <= 1; }

QPen TCanvas::qtPen() const
{
    if (Pen.Style == psClear)
        return Qt::NoPen;
    QPen pen{QColor::fromRgb(toQRgb(Pen.Color))};
    if (thinPen()) {
        pen.setWidth(1);
        switch (Pen.Style) {
        case psDash: pen.setDashPattern({18, 6}); break;
        case psDot: pen.setDashPattern({3, 3}); break;
        case psDashDot: pen.setDashPattern({9, 6, 3, 6}); break;
        case psDashDotDot: pen.setDashPattern({9, 3, 3, 3, 3, 3}); break;
        case psAlternate: pen.setDashPattern({1, 1}); break;
        default: break;
        }
        pen.setCapStyle(Qt::FlatCap);
    } else {
        pen.setWidth(Pen.Width);
        pen.setCapStyle(Qt::RoundCap);
    }
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QBrush TCanvas::qtBrush() const
{
    const QColor color = QColor::fromRgb(toQRgb(Brush.Color));
    switch (Brush.Style) {
    case bsSolid: return QBrush(color, Qt::SolidPattern);
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return QBrush(color, Qt::HorPattern);
    case bsVertical: return QBrush(color, Qt::VerPattern);
    case bsFDiagonal: return QBrush(color, Qt::FDiagPattern);
    case bsBDiagonal: return QBrush(color, Qt::BDiagPattern);
    case bsCross: return QBrush(color, Qt::CrossPattern);
    case bsDiagCross: return QBrush(color, Qt::DiagCrossPattern);
    }
    return Qt::NoBrush;
}

const QFont &TCanvas::qtFont() const
{
    if (!fontKey_ || !(*fontKey_ == Font) || fontKeyPpi_ != pixelsPerInch_) {
        QFont f(faceFor(Font.Name));
        f.setPixelSize(std::max(1, MulDiv(Font.Size, pixelsPerInch_, 72)));
        f.setBold(Font.Style & fsBold);
        f.setItalic(Font.Style & fsItalic);
        f.setUnderline(Font.Style & fsUnderline);
        f.setStrikeOut(Font.Style & fsStrikeOut);
        font_ = f;
        fontKey_ = Font;
        fontKeyPpi_ = pixelsPerInch_;
    }
    return font_;
}

QFontMetrics TCanvas::metrics() const
{
    if (image_)
        return QFontMetrics(qtFont()); // pixel-sized, so the image's own resolution plays no part
    return QFontMetrics(qtFont(), painter_->device());
}

// Shapes go through Qt. In copy mode, or on a painter target, Qt draws them straight onto the
// device. In the exclusive-or modes the shape is first drawn opaque on a clear scratch image
// (the outline over the fill, so each pixel is taken once) and every pixel it covers is then
// combined with the picture here: the colour bits alone, whatever the image format.
template <class DrawFn>
void TCanvas::paintShape(const QRect &bounds, TPenMode mode, DrawFn &&draw)
{
    if (painter_) {
        painter_->save();
        painter_->setRenderHint(QPainter::Antialiasing, false);
        if (clip_)
            painter_->setClipRect(*clip_);
        draw(*painter_);
        painter_->restore();
        return;
    }
    const QRect area = bounds.intersected(drawArea());
    if (area.isEmpty())
        return;
    if (mode == pmCopy) {
        QPainter p(image_);
        p.setClipRect(area);
        draw(p);
    } else {
        QImage scratch(area.size(), QImage::Format_ARGB32_Premultiplied);
        scratch.fill(Qt::transparent);
        {
            QPainter p(&scratch);
            p.translate(-area.topLeft());
            draw(p);
        }
        for (int y = 0; y < area.height(); ++y) {
            const auto *src = reinterpret_cast<const std::uint32_t *>(scratch.constScanLine(y));
            std::uint32_t *dst = scanLine(*image_, area.top() + y) + area.left();
            for (int x = 0; x < area.width(); ++x)
                if (qAlpha(src[x]) >= 128)
                    combine(dst[x], src[x] & 0x00FFFFFFu, mode);
        }
    }
    changed(area);
}

// One-pixel segments through the points on an image, each leaving out its last pixel; the
// dash pattern runs on from one segment to the next.
void TCanvas::strokeThin(const TPoint *points, int count)
{
    if (Pen.Style == psClear || count < 2)
        return;
    const QRect area = drawArea();
    if (area.isEmpty())
        return;
    uchar *const bits = image_->bits(); // detaches once, before any write
    const qsizetype stride = image_->bytesPerLine();
    auto pixelAt = [bits, stride](int x, int y) -> std::uint32_t & {
        return reinterpret_cast<std::uint32_t *>(bits + y * stride)[x];
    };
    const std::uint32_t pen = rgbBits(Pen.Color);
    const std::uint32_t gap = rgbBits(Brush.Color);
    const bool paintGaps = Brush.Style == bsSolid;
    const TPenMode mode = Pen.Mode;
    detail::DashWalker dash(Pen.Style);
    const bool solidCopy = dash.isSolid() && mode == pmCopy;
    const std::uint32_t penPixel = 0xFF000000u | pen;
    QRect touched;

    for (int i = 0; i + 1 < count; ++i) {
        const TPoint a = points[i], b = points[i + 1];
        const QRect box = QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)),
                                QPoint(std::max(a.x, b.x), std::max(a.y, b.y)));
        if (box.width() == 1 && box.height() == 1)
            continue; // zero length
        touched |= box;
        const bool inside = area.contains(box);
        if (solidCopy && inside) {
            detail::forEachLinePixel(a.x, a.y, b.x, b.y,
                                     [&](int x, int y) { pixelAt(x, y) = penPixel; });
        } else if (dash.isSolid() && !inside && !area.intersects(box)) {
            continue;
        } else {
            detail::forEachLinePixel(a.x, a.y, b.x, b.y, [&](int x, int y) {
                const bool on = dash.next();
                if ((!on && !paintGaps) || (!inside && !area.contains(x, y)))
                    return;
                combine(pixelAt(x, y), on ? pen : gap, mode);
            });
        }
    }
    changed(touched);
}

void TCanvas::fillSolid(const QRect &r, TColor color, TPenMode mode)
{
    const QRect area = r.intersected(drawArea());
    if (area.isEmpty())
        return;
    const std::uint32_t rgb = rgbBits(color);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        std::uint32_t *row = scanLine(*image_, y);
        for (int x = area.left(); x <= area.right(); ++x)
            combine(row[x], rgb, mode);
    }
    changed(area);
}

void TCanvas::MoveTo(int x, int y) { penPos_ = {x, y}; }

void TCanvas::LineTo(int x, int y)
{
    const TPoint ends[2] = {penPos_, {x, y}};
    penPos_ = {x, y};
    Polyline(ends, 2);
}

void TCanvas::Polyline(const TPoint *points, int count)
{
    if (count < 2 || Pen.Style == psClear)
        return;
    if (image_ && thinPen()) {
        strokeThin(points, count);
        return;
    }
    const QPolygon polygon = qtPolygon(points, count);
    const int grow = Pen.Width / 2 + 1;
    paintShape(polygon.boundingRect().adjusted(-grow, -grow, grow, grow), Pen.Mode, [&](QPainter &p) {
        p.setPen(qtPen());
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(polygon);
    });
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    if (x2 - x1 < 1 || y2 - y1 < 1)
        return;
    if (image_ && thinPen() && (Brush.Style == bsSolid || Brush.Style == bsClear)) {
        if (Pen.Style == psClear) {
            // Without an outline the filled box is a pixel narrower and shorter.
            if (Brush.Style == bsSolid)
                fillSolid(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), Brush.Color, Pen.Mode);
            return;
        }
        if (Brush.Style == bsSolid)
            fillSolid(QRect(x1 + 1, y1 + 1, x2 - x1 - 2, y2 - y1 - 2), Brush.Color, Pen.Mode);
        if (x2 - x1 == 1 || y2 - y1 == 1) {
            // A box one pixel thin is a single run of the pen.
            const TPoint run[2] = {{x1, y1}, x2 - x1 == 1 ? TPoint{x1, y2} : TPoint{x2, y1}};
            strokeThin(run, 2);
        } else {
            const TPoint loop[5] = {{x1, y1}, {x2 - 1, y1}, {x2 - 1, y2 - 1}, {x1, y2 - 1}, {x1, y1}};
            strokeThin(loop, 5);
        }
        return;
    }
    const QRect box = shapeBox(x1, y1, x2, y2);
    const int grow = Pen.Width / 2 + 1;
    paintShape(box.adjusted(-grow, -grow, grow, grow), Pen.Mode, [&](QPainter &p) {
        p.setPen(qtPen());
        p.setBrush(qtBrush());
        p.drawRect(box);
    });
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    const QRect box = shapeBox(x1, y1, x2, y2);
    const int grow = Pen.Width / 2 + 1;
    paintShape(box.adjusted(-grow, -grow, grow, grow), Pen.Mode, [&](QPainter &p) {
        p.setPen(qtPen());
        p.setBrush(qtBrush());
        p.drawEllipse(box);
    });
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    const QRect box = shapeBox(x1, y1, x2, y2);
    const QRectF boxF(box);
    const int start = radialAngle16(boxF, x3, y3);
    int span = radialAngle16(boxF, x4, y4) - start;
    while (span <= 0)
        span += 360 * 16;
    const int grow = Pen.Width / 2 + 1;
    paintShape(box.adjusted(-grow, -grow, grow, grow), Pen.Mode, [&](QPainter &p) {
        p.setPen(qtPen());
        p.setBrush(qtBrush());
        p.drawPie(boxF, start, span);
    });
}

void TCanvas::Polygon(const TPoint *points, int count)
{
    if (count < 2)
        return;
    const QPolygon polygon = qtPolygon(points, count);
    const int grow = Pen.Width / 2 + 1;
    paintShape(polygon.boundingRect().adjusted(-grow, -grow, grow, grow), Pen.Mode, [&](QPainter &p) {
        p.setPen(qtPen());
        p.setBrush(qtBrush());
        p.drawPolygon(polygon, Qt::OddEvenFill);
    });
}

void TCanvas::FillRect(const TRect &r)
{
    if (r.IsEmpty() || Brush.Style == bsClear)
        return;
    if (image_ && Brush.Style == bsSolid) {
        fillSolid(r.toQRect(), Brush.Color, pmCopy);
        return;
    }
    paintShape(r.toQRect(), pmCopy, [&](QPainter &p) { p.fillRect(r.toQRect(), qtBrush()); });
}

void TCanvas::FrameRect(const TRect &r)
{
    if (r.IsEmpty())
        return;
    const QRect q = r.toQRect();
    if (image_) {
        fillSolid(QRect(q.left(), q.top(), q.width(), 1), Brush.Color, pmCopy);
        fillSolid(QRect(q.left(), q.bottom(), q.width(), 1), Brush.Color, pmCopy);
        fillSolid(QRect(q.left(), q.top(), 1, q.height()), Brush.Color, pmCopy);
        fillSolid(QRect(q.right(), q.top(), 1, q.height()), Brush.Color, pmCopy);
        return;
    }
    paintShape(q, pmCopy, [&](QPainter &p) {
        const QColor c = QColor::fromRgb(toQRgb(Brush.Color));
        p.fillRect(QRect(q.left(), q.top(), q.width(), 1), c);
        p.fillRect(QRect(q.left(), q.bottom(), q.width(), 1), c);
        p.fillRect(QRect(q.left(), q.top(), 1, q.height()), c);
        p.fillRect(QRect(q.right(), q.top(), 1, q.height()), c);
    });
}

int TCanvas::TextWidth(const QString &text) const { return metrics().horizontalAdvance(text); }

int TCanvas::TextHeight(const QString &) const
{
    const QFontMetrics m = metrics();
    return m.ascent() + m.descent();
}

TSize TCanvas::TextExtent(const QString &text) const { return {TextWidth(text), TextHeight(text)}; }

void TCanvas::drawText(const QRect *limit, int x, int y, const QString &text)
{
    const QFontMetrics m = metrics();
    const int width = m.horizontalAdvance(text), ascent = m.ascent(), height = m.ascent() + m.descent();
    int left = x, top = y;
    switch (textAlign_ & TA_CENTER) {
    case TA_RIGHT: left = x - width; break;
    case TA_CENTER: left = x - width / 2; break;
    default: break;
    }
    switch (textAlign_ & TA_BASELINE) {
    case TA_BOTTOM: top = y - height; break;
    case TA_BASELINE: top = y - ascent; break;
    default: break;
    }
    const QRect cell(left, top, width, height);
    const QRect background = limit ? *limit : cell;
    // Glyphs may reach past their advance (italics, some capitals): they are not cut at the
    // cell, only at the rectangle of TextRect.
    const QRect bounds = limit ? *limit : cell.adjusted(-height, 0, height, 0);
    const bool opaque = Brush.Style == bsSolid;
    paintShape(bounds, pmCopy, [&](QPainter &p) {
        if (limit)
            p.setClipRect(*limit, Qt::IntersectClip);
        if (opaque)
            p.fillRect(background, QColor::fromRgb(toQRgb(Brush.Color)));
        p.setFont(qtFont());
        p.setPen(QColor::fromRgb(toQRgb(Font.Color)));
        p.drawText(left, top + ascent, text);
    });
}

void TCanvas::TextOut(int x, int y, const QString &text)
{
    drawText(nullptr, x, y, text);
    penPos_ = {x + TextWidth(text), y};
}

void TCanvas::TextRect(const TRect &r, int x, int y, const QString &text)
{
    if (r.IsEmpty())
        return;
    const QRect limit = r.toQRect();
    drawText(&limit, x, y, text);
}

void TCanvas::SetClipRect(const TRect &r) { clip_ = r.toQRect(); }

void TCanvas::RemoveClip() { clip_.reset(); }

TRect TCanvas::ClipRect() const { return TRect::fromQRect(drawArea()); }

TColor TCanvas::Pixel(int x, int y) const
{
    if (!image_ || !drawArea().contains(x, y))
        return -1;
    return fromQRgb(image_->pixel(x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    if (!drawArea().contains(x, y))
        return;
    if (image_) {
        scanLine(*image_, y)[x] = toQRgb(color);
        changed(QRect(x, y, 1, 1));
        return;
    }
    paintShape(QRect(x, y, 1, 1), pmCopy,
               [&](QPainter &p) { p.fillRect(QRect(x, y, 1, 1), QColor::fromRgb(toQRgb(color))); });
}

void TCanvas::blit(const QRect &dest, const QImage &picture, const QRect &sourceRect)
{
    if (dest.isEmpty() || picture.isNull() || sourceRect.isEmpty())
        return;
    if (CopyMode == cmBlackness || CopyMode == cmWhiteness) {
        const TColor color = CopyMode == cmBlackness ? clBlack : clWhite;
        if (image_)
            fillSolid(dest, color, pmCopy);
        else
            paintShape(dest, pmCopy, [&](QPainter &p) { p.fillRect(dest, QColor::fromRgb(toQRgb(color))); });
        return;
    }
    if (!image_) {
        paintShape(dest, pmCopy, [&](QPainter &p) { p.drawImage(dest, picture, sourceRect); });
        return;
    }
    QImage source = picture.copy(sourceRect);
    if (source.size() != dest.size())
        source = source.scaled(dest.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32_Premultiplied)
        source.convertTo(QImage::Format_RGB32);
    const QRect area = dest.intersected(drawArea());
    if (area.isEmpty())
        return;
    const TPenMode mode = CopyMode == cmSrcInvert ? pmXor : pmCopy;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *src = reinterpret_cast<const std::uint32_t *>(source.constScanLine(y - dest.top()));
        std::uint32_t *dst = scanLine(*image_, y);
        for (int x = area.left(); x <= area.right(); ++x)
            combine(dst[x], src[x - dest.left()] & 0x00FFFFFFu, mode);
    }
    changed(area);
}

void TCanvas::Draw(int x, int y, const QImage &picture)
{
    blit(QRect(QPoint(x, y), picture.size()), picture, picture.rect());
}

void TCanvas::StretchDraw(const TRect &r, const QImage &picture) { blit(r.toQRect(), picture, picture.rect()); }

void TCanvas::CopyRect(const TRect &dest, const TCanvas &source, const TRect &sourceRect)
{
    if (source.image_) {
        blit(dest.toQRect(), *source.image_, sourceRect.toQRect());
    } else if (CopyMode == cmBlackness || CopyMode == cmWhiteness) {
        // The source is not read; any picture will do.
        blit(dest.toQRect(), QImage(1, 1, QImage::Format_RGB32), QRect(0, 0, 1, 1));
    }
}

} // namespace platform::canvas

#include "components/TNAXCGauge.h"

#include "platform/canvas/TBitmap.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

using namespace platform::canvas;

namespace {

// The part of a size s for percentage p.
int part(int percent, int size) { return int(std::floor(percent * 0.01 * size)); }

std::out_of_range rangeError(long long low, long long high)
{
    return std::out_of_range(QStringLiteral("Value must be between %1 and %2").arg(low).arg(high).toStdString());
}

// A bitmap of the template's size, black all over.
void sizeLike(TBitmap &bitmap, const TBitmap &model)
{
    bitmap.SetSize(model.Width(), model.Height());
    bitmap.Canvas().Brush = {clBlack, bsSolid};
    bitmap.Canvas().FillRect({0, 0, model.Width(), model.Height()});
}

} // namespace

TNAXCGauge::TNAXCGauge(QWidget *parent) : TCanvasPanel(parent)
{
    TCanvasPanel::OnPaint = [this] { Paint(); };
    resize(100, 100);
}

void TNAXCGauge::SetMinValue(int value)
{
    if (value == minValue_)
        return;
    if (value > maxValue_)
        throw rangeError(-2147483647LL, (long long)maxValue_ - 1);
    minValue_ = value;
    if (progress_ < value)
        progress_ = value;
    Repaint();
}

void TNAXCGauge::SetMaxValue(int value)
{
    if (value == 0)
        return;
    if (value < minValue_)
        throw rangeError((long long)minValue_ + 1, 2147483647LL);
    maxValue_ = value;
    if (progress_ > value)
        progress_ = value;
    Repaint();
}

void TNAXCGauge::SetProgress(int value)
{
    value = std::max(value, minValue_);
    if (value == progress_)
        return;
    const int before = GetPercentDone();
    progress_ = value;
    if (GetPercentDone() != before)
        Repaint();
}

void TNAXCGauge::AddProgress(int delta)
{
    const long long sum = (long long)progress_ + delta;
    SetProgress(int(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    Repaint();
}

int TNAXCGauge::GetPercentDone() const
{
    if (maxValue_ == minValue_)
        return 0;
    return int(std::floor((double(progress_) - minValue_) * 100.0 / (double(maxValue_) - minValue_)));
}

void TNAXCGauge::SetKind(TGaugeKind value)
{
    if (value == kind_)
        return;
    kind_ = value;
    Repaint();
}

void TNAXCGauge::SetShowText(bool value)
{
    if (value == showText_)
        return;
    showText_ = value;
    Repaint();
}

void TNAXCGauge::SetBorderStyle(TFormBorderStyle value)
{
    if (value == borderStyle_)
        return;
    borderStyle_ = value;
    Repaint();
}

void TNAXCGauge::SetForeColor(TColor value)
{
    if (value == foreColor_)
        return;
    foreColor_ = value;
    Repaint();
}

void TNAXCGauge::SetBackColor(TColor value)
{
    if (value == backColor_)
        return;
    backColor_ = value;
    Repaint();
}

void TNAXCGauge::Paint()
{
    const int width = this->width(), height = this->height();
    if (width <= 0 || height <= 0)
        return;
    TBitmap image(width, height);
    image.Canvas().Brush = {clBlack, bsSolid};
    image.Canvas().FillRect({0, 0, width, height});

    TRect r{0, 0, width, height};
    if (borderStyle_ == bsSingle)
        r = {1, 1, width - 1, height - 1};
    const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
    const int percent = GetPercentDone();
    const double a = std::numbers::pi * (percent / 50.0 + 0.5);

    TBitmap overlay;
    sizeLike(overlay, image);
    TCanvas &o = overlay.Canvas();
    switch (kind_) {
    case gkText:
        o.Brush = {backColor_, bsSolid};
        o.FillRect(r);
        break;
    case gkHorizontalBar:
    case gkVerticalBar: {
        const int W = R - L + 1, H = B - T + 1;
        o.Brush = {backColor_, bsSolid};
        o.FillRect(r);
        o.Pen = {foreColor_, 1, psSolid, pmCopy};
        o.Brush = {foreColor_, bsSolid};
        if (kind_ == gkHorizontalBar) {
            const int w = std::min(part(percent, W), W);
            if (w > 0)
                o.Rectangle(L, T, w, H);
        } else {
            const int h = std::min(part(percent, H), H - 1);
            o.Rectangle(L, H - h, W, H);
        }
        break;
    }
    case gkPie: {
        const int extra = borderStyle_ == bsSingle ? 1 : 0;
        const int W = R - L + extra, H = B - T + extra;
        o.Brush = {Color(), bsSolid};
        o.FillRect(r);
        o.Brush = {backColor_, bsSolid};
        o.Pen = {foreColor_, 1, psSolid, pmCopy};
        o.Ellipse(L, T, W, H);
        if (percent > 0) {
            o.Brush.Color = foreColor_;
            const int mx = W / 2, my = H / 2;
            o.Pie(L, T, W, H, int(std::floor(mx * (1 - std::cos(a)))), int(std::floor(my * (1 - std::sin(a)))), mx, 0);
        }
        break;
    }
    case gkNeedle: {
        const int extra = borderStyle_ == bsSingle ? 1 : 0;
        const int W = R - L + extra, H = B - T + extra;
        o.Brush = {Color(), bsSolid};
        o.FillRect(r);
        o.Brush = {backColor_, bsSolid};
        o.Pen = {foreColor_, 1, psSolid, pmCopy};
        o.Pie(L, T, W, 2 * H - 1, L + W, B - 1, L, B - 1);
        o.MoveTo(L, B);
        o.LineTo(L + W, B);
        if (percent > 0) {
            const double angle = std::numbers::pi * percent / 100.0;
            const int mx = width / 2;
            o.MoveTo(mx, B - 1);
            o.LineTo(int(std::floor(mx * (1 - std::cos(angle)))), int(std::floor((B - 1) * (1 - std::sin(angle)))));
        }
        break;
    }
    }
    image.Canvas().CopyMode = cmSrcInvert;
    image.Canvas().Draw(0, 0, overlay.Image());
    image.Canvas().CopyMode = cmSrcCopy;

    if (showText_) {
        const QString text = QString::number(percent) + QLatin1Char('%');
        TBitmap textBitmap;
        sizeLike(textBitmap, image);
        TCanvas &t = textBitmap.Canvas();
        t.Brush.Style = bsClear;
        t.Font = Font;
        t.Font.Color = clWhite;
        const TSize size = t.TextExtent(text);
        t.TextRect(r, (R - L + 1 - size.cx) / 2, (B - T + 1 - size.cy) / 2, text);
        image.Canvas().CopyMode = cmSrcInvert;
        image.Canvas().Draw(0, 0, textBitmap.Image());
        image.Canvas().CopyMode = cmSrcCopy;
    }

    TCanvas &c = Canvas();
    c.CopyMode = cmSrcCopy;
    c.Draw(0, 0, image.Image());
}

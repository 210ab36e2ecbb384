#include "components/TGProgress.h"

#include "platform/canvas/MulDiv.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>

using namespace platform::canvas;

TGProgress::TGProgress(QWidget *parent) : TCanvasPanel(parent)
{
    TCanvasPanel::OnPaint = [this] { Paint(); };
    resize(150, 16);
}

void TGProgress::ChangePosition(int value)
{
    value = std::max(std::min(value, max_), min_);
    position_ = value;
    if (value < lastPosition_) {
        Invalidate();
    } else {
        blocksOnly_ = true;
        Repaint();
    }
    lastPosition_ = position_;
}

void TGProgress::ChangeMax(int value)
{
    if (value < 0)
        ShowError();
    else
        max_ = value;
    if (max_ < position_)
        ChangePosition(max_);
    // A new range moves every block: the whole bar is painted again.
    blocksOnly_ = false;
    Repaint();
}

void TGProgress::ChangeMin(int value)
{
    if (value < 0)
        ShowError();
    else
        min_ = value;
    if (position_ < min_)
        ChangePosition(min_);
    blocksOnly_ = false;
    Repaint();
}

void TGProgress::ChangeStep(int value)
{
    if (value < 0)
        ShowError();
    else
        step_ = value;
}

void TGProgress::StepIt()
{
    if ((long long)position_ + step_ > max_) {
        ChangePosition(min_ + step_);
        Invalidate();
    } else {
        ChangePosition(position_ + step_);
    }
}

void TGProgress::SetColor(TColor value)
{
    color_ = value;
    Invalidate();
}

void TGProgress::ChangeColor2(TColor value)
{
    colorEnd_ = value;
    Invalidate();
}

void TGProgress::ChangeGradientBar(bool value)
{
    gradientBar_ = value;
    Invalidate();
}

void TGProgress::ChangeSolid(bool value)
{
    solid_ = value;
    Invalidate();
}

void TGProgress::ChangeTransparent(bool value)
{
    transparent_ = value;
    Invalidate();
}

void TGProgress::ChangeBackgrndColor(TColor value)
{
    backgroundColor_ = value;
    Invalidate();
}

void TGProgress::ChangeFrame1Color(TColor value)
{
    frameColor1_ = value;
    Invalidate();
}

void TGProgress::ChangeFrame2Color(TColor value)
{
    frameColor2_ = value;
    Invalidate();
}

void TGProgress::ShowError()
{
    platform::ui::MessageBox(QStringLiteral("Value must be between 0 and 2147483647"), QStringLiteral("Erro"),
                             platform::ui::MessageIcon::Error, platform::ui::MessageButtons::Ok);
}

// The last block to draw: n div 10 with n = ((Position - Min) x Width - 4) div (Max - Min);
// -1 (none) when Max equals Min.
int TGProgress::lastBlock() const
{
    if (max_ == min_)
        return -1;
    const long long n = ((long long)(position_ - min_) * width() - 4) / ((long long)max_ - min_);
    return int(n / 10);
}

void TGProgress::Repaint()
{
    if (isHidden())
        return;
    if (!blocksOnly_) {
        TCanvasPanel::Repaint();
        return;
    }
    const int last = lastBlock();
    for (int i = 0; i <= last; ++i)
        DrawOne(i);
}

void TGProgress::Paint()
{
    TCanvas &c = Canvas();
    const int W = width(), H = height();
    if (!transparent_) {
        c.Brush = {backgroundColor_, bsSolid};
        c.FillRect({1, 1, W - 1, H - 1});
    }
    const int last = lastBlock();
    for (int i = 0; i <= last; ++i)
        DrawOne(i);
    c.Pen = {frameColor1_, 1, psSolid, pmCopy};
    const TPoint light[3] = {{0, H}, {0, 0}, {W, 0}};
    c.Polyline(light, 3);
    c.Pen.Color = frameColor2_;
    const TPoint dark[3] = {{W - 1, 1}, {W - 1, H - 1}, {0, H - 1}};
    c.Polyline(dark, 3);
    blocksOnly_ = false;
}

TColor TGProgress::GiveColor(int block) const
{
    const int blocks = width() / 10;
    if (block == blocks || blocks - 1 <= 0)
        return colorEnd_;
    TColor result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int s = (color_ >> shift) & 0xFF, e = (colorEnd_ >> shift) & 0xFF;
        result |= ((s + MulDiv(block, e - s, blocks - 1)) & 0xFF) << shift;
    }
    return result;
}

void TGProgress::DrawOne(int block)
{
    if (position_ == min_)
        return;
    TCanvas &c = Canvas();
    c.Brush = {gradientBar_ ? GiveColor(block) : color_, bsSolid};
    const int offset = solid_ ? 0 : 2, blockWidth = solid_ ? 10 : 8;
    const int x = block == 0 ? 2 : 10 * block + offset;
    c.FillRect({x, 2, x + blockWidth, height() - 2});
    c.Pen = {frameColor2_, 1, psSolid, pmCopy};
    c.MoveTo(width() - 1, 1);
    c.LineTo(width() - 1, height() - 1);
}

#pragma once
// TGProgress: a position between Min and Max as a row of 10-pixel blocks inside a sunken
// frame, each block coloured along a gradient from Color to ColorEnd (the flowmeter
// calibration shows its flow signal with one). A rising position only adds blocks at once; a
// falling one repaints the whole control.
//
// Threads: the window thread only, like every widget.

#include "platform/canvas/TCanvasPanel.h"

class TGProgress : public platform::canvas::TCanvasPanel {
public:
    using TColor = platform::canvas::TColor;

    // Window thread. 150 x 16, from 0 to 100 at 0, steps of 10, gradient on.
    explicit TGProgress(QWidget *parent = nullptr);

    int Position() const { return position_; }
    // Kept within [Min, Max]. A lower position than before repaints the whole control when
    // control returns to the event loop; a higher one draws the blocks at once.
    void ChangePosition(int value);
    void SetPosition(int value) { ChangePosition(value); }
    int Max() const { return max_; }
    // A negative value shows the error box and keeps the old one; the position is clamped
    // again and the whole control repainted in both cases.
    void ChangeMax(int value);
    int Min() const { return min_; }
    void ChangeMin(int value);
    int Step() const { return step_; }
    // A negative value shows the error box and keeps the old one.
    void ChangeStep(int value);
    // One step on; past Max the bar starts over at Min + Step.
    void StepIt();

    // The gradient start colour (the control's colour; the panel behind a transparent bar keeps
    // its own colour). These repaint when control returns to the event loop, even unchanged.
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    TColor ColorEnd() const { return colorEnd_; }
    void ChangeColor2(TColor value);
    bool GradientBar() const { return gradientBar_; }
    void ChangeGradientBar(bool value);
    // Blocks 10 pixels wide and touching; otherwise 8 pixels with 2-pixel gaps.
    bool Solid() const { return solid_; }
    void ChangeSolid(bool value);
    // The inside is not filled with BackgroundColor.
    bool Transparent() const { return transparent_; }
    void ChangeTransparent(bool value);
    TColor BackgroundColor() const { return backgroundColor_; }
    void ChangeBackgrndColor(TColor value);
    TColor FrameColor1() const { return frameColor1_; }
    void ChangeFrame1Color(TColor value);
    TColor FrameColor2() const { return frameColor2_; }
    void ChangeFrame2Color(TColor value);

    // Nothing while hidden; after a rising position only the blocks, otherwise Paint.
    void Repaint();
    // Background, blocks and frame.
    void Paint();
    // Colour of block i: even steps from Color to ColorEnd, the block at Width / 10 (and every
    // block of a bar narrower than 20 pixels) exactly ColorEnd.
    TColor GiveColor(int block) const;
    void DrawOne(int block);
    // The modal error box of a negative range value.
    void ShowError();

private:
    int lastBlock() const;

    TColor color_ = platform::canvas::clHighlight;
    TColor colorEnd_ = platform::canvas::clBtnFace;
    int step_ = 10;
    int max_ = 100;
    int min_ = 0;
    int position_ = 0;
    TColor backgroundColor_ = platform::canvas::clBtnFace;
    TColor frameColor1_ = platform::canvas::clBtnShadow;
    TColor frameColor2_ = platform::canvas::clBtnHighlight;
    bool blocksOnly_ = false;
    bool gradientBar_ = true;
    bool solid_ = false;
    bool transparent_ = false;
    int lastPosition_ = 0;
};

#pragma once
// TNAXCGauge: how far a value has come from MinValue to MaxValue, as a percentage text, a
// horizontal or vertical bar, a pie or a needle. Progress may pass MaxValue: the percentage
// then goes above 100 while the bar stays full (the exam monitor shows the heart rate against
// its targets this way). The picture is made off screen and combined by exclusive-or, so the
// percentage text stays readable in the inverse colour over the filled and the empty part.
//
// Threads: the window thread only, like every widget.

#include "platform/canvas/TCanvasPanel.h"

#include <cstdint>

enum TGaugeKind : std::uint8_t { gkText = 0, gkHorizontalBar = 1, gkVerticalBar = 2, gkPie = 3, gkNeedle = 4 };

// bsSingle leaves a one-pixel black frame round the picture.
enum TFormBorderStyle : std::uint8_t { bsNone = 0, bsSingle = 1 };

class TNAXCGauge : public platform::canvas::TCanvasPanel {
public:
    using TColor = platform::canvas::TColor;

    // Window thread. A 100 x 100 horizontal bar from 0 to 100 at 0.
    explicit TNAXCGauge(QWidget *parent = nullptr);

    int MinValue() const { return minValue_; }
    // Throws std::out_of_range ("Value must be between -2147483647 and MaxValue - 1") for a
    // value above MaxValue, changing nothing; raises Progress to the new minimum.
    void SetMinValue(int value);
    int MaxValue() const { return maxValue_; }
    // 0 is ignored. Throws std::out_of_range ("Value must be between MinValue + 1 and
    // 2147483647") for a value below MinValue, changing nothing; lowers Progress to it.
    void SetMaxValue(int value);
    int Progress() const { return progress_; }
    // Never below MinValue; no upper bound. Repaints only when the whole percentage changes.
    void SetProgress(int value);
    // Progress + delta, then a repaint in any case.
    void AddProgress(int delta);
    // floor((Progress - MinValue) x 100 / (MaxValue - MinValue)); 0 when the range is empty.
    int GetPercentDone() const;

    // These repaint at once when they change.
    TGaugeKind Kind() const { return kind_; }
    void SetKind(TGaugeKind value);
    bool ShowText() const { return showText_; }
    void SetShowText(bool value);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle value);
    // The filled part, the pie and the needle.
    TColor ForeColor() const { return foreColor_; }
    void SetForeColor(TColor value);
    // The empty part and the dial.
    TColor BackColor() const { return backColor_; }
    void SetBackColor(TColor value);
    // Font of the percentage text (drawn in the inverse of what lies under it).
    platform::canvas::TFont Font;

    // The whole picture on the control's canvas.
    void Paint();

private:
    int minValue_ = 0;
    int maxValue_ = 100;
    int progress_ = 0;
    TGaugeKind kind_ = gkHorizontalBar;
    bool showText_ = true;
    TFormBorderStyle borderStyle_ = bsSingle;
    TColor foreColor_ = platform::canvas::clBlack;
    TColor backColor_ = platform::canvas::clWhite;
};

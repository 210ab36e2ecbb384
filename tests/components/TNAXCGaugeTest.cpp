// The gauge: percentages past the maximum, range errors, repainting only on a new whole
// percent, and a picture of every kind.
#include "components/TNAXCGauge.h"
#include "platform/canvas/TBitmap.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

using namespace platform::canvas;

namespace {

TColor at(const QImage &image, int x, int y) { return fromQRgb(image.pixel(x, y)); }

// The pixels of an image that pass a test: their bounding box, and the box's content drawn
// as rows of '#' and '.' (readable when a comparison fails).
struct Ink {
    QRect box;
    std::string art;
};
Ink inkWhere(QSize size, const std::function<bool(int, int)> &set)
{
    Ink ink;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (set(x, y))
                ink.box |= QRect(x, y, 1, 1);
    for (int y = ink.box.top(); y <= ink.box.bottom() && !ink.box.isEmpty(); ++y) {
        ink.art += '\n';
        for (int x = ink.box.left(); x <= ink.box.right(); ++x)
            ink.art += set(x, y) ? '#' : '.';
    }
    return ink;
}

// A text written alone in `font`, white on black, as the gauge writes its percentage.
Ink textInk(const TFont &font, const QString &text)
{
    TBitmap b(100, 100);
    TCanvas &c = b.Canvas();
    c.Brush = {clBlack, bsSolid};
    c.FillRect({0, 0, 100, 100});
    c.Brush.Style = bsClear;
    c.Font = font;
    c.Font.Color = clWhite;
    c.TextOut(0, 0, text);
    return inkWhere(b.Image().size(), [&](int x, int y) { return at(b.Image(), x, y) != clBlack; });
}

} // namespace

TEST(TNAXCGauge, ProgressPastTheMaximumShowsMoreThan100PercentWithAFullBar)
{
    TNAXCGauge g;
    g.SetForeColor(clRed);
    g.SetMaxValue(150);
    g.SetProgress(165);
    EXPECT_EQ(g.Progress(), 165);
    EXPECT_EQ(g.GetPercentDone(), 110);
    const QImage &img = g.BackBuffer();
    // Black frame, then red right to the last column of the paint rectangle.
    EXPECT_EQ(at(img, 0, 5), clBlack);
    EXPECT_EQ(at(img, 1, 5), clRed);
    EXPECT_EQ(at(img, 98, 5), clRed);
    EXPECT_EQ(at(img, 99, 5), clBlack);
    EXPECT_EQ(at(img, 98, 98), clRed);
    // The text reads "110%", drawn over the bar by exclusive-or in the middle of the control:
    // the pixels it changed are those of the text written alone in the gauge's font.
    TNAXCGauge plain;
    plain.SetForeColor(clRed);
    plain.SetMaxValue(150);
    plain.SetShowText(false);
    plain.SetProgress(165);
    const Ink shown = inkWhere(img.size(), [&](int x, int y) { return img.pixel(x, y) != plain.BackBuffer().pixel(x, y); });
    const Ink expected = textInk(g.Font, QStringLiteral("110%"));
    ASSERT_FALSE(shown.box.isEmpty()) << "no text over the bar";
    EXPECT_EQ(shown.art, expected.art);
    EXPECT_NE(textInk(g.Font, QStringLiteral("100%")).art, expected.art) << "the comparison tells the digits apart";
    // Where the text was written: its extent centred in the control.
    const QPoint origin = shown.box.topLeft() - expected.box.topLeft();
    TBitmap measure(1, 1);
    measure.Canvas().Font = g.Font;
    const TSize size = measure.Canvas().TextExtent(QStringLiteral("110%"));
    EXPECT_LE(std::abs(2 * origin.x() + size.cx - img.width()), 2) << "centred across";
    EXPECT_LE(std::abs(2 * origin.y() + size.cy - img.height()), 2) << "centred down";

    g.SetProgress(-10);
    EXPECT_EQ(g.Progress(), 0) << "never below MinValue";
    EXPECT_EQ(g.GetPercentDone(), 0);
}

TEST(TNAXCGauge, RangeErrorsAndTheEmptyRange)
{
    TNAXCGauge g;
    g.SetMaxValue(0);
    EXPECT_EQ(g.MaxValue(), 100) << "0 is ignored";
    g.SetMinValue(20);
    try {
        g.SetMaxValue(15);
        FAIL() << "a maximum below the minimum is refused";
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "Value must be between 21 and 2147483647");
    }
    try {
        g.SetMinValue(101);
        FAIL() << "a minimum above the maximum is refused";
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "Value must be between -2147483647 and 99");
    }
    EXPECT_EQ(g.MinValue(), 20);
    EXPECT_EQ(g.MaxValue(), 100);
    EXPECT_EQ(g.Progress(), 20) << "raised with the minimum";
    g.SetProgress(60);
    g.SetMaxValue(40);
    EXPECT_EQ(g.Progress(), 40) << "lowered with the maximum";
    g.SetMinValue(40);
    EXPECT_EQ(g.GetPercentDone(), 0) << "an empty range is 0 %";
}

TEST(TNAXCGauge, RepaintsOnlyWhenTheWholePercentChanges)
{
    TNAXCGauge g;
    g.SetMaxValue(1000);
    g.SetProgress(500);
    const QImage painted = g.BackBuffer().copy();
    // A mark the next repaint would wipe out.
    g.Canvas().SetPixel(50, 90, clLime);
    g.SetProgress(509);
    EXPECT_EQ(at(g.BackBuffer(), 50, 90), clLime) << "50.9 % is still 50 %: no repaint";
    g.SetProgress(510);
    EXPECT_NE(at(g.BackBuffer(), 50, 90), clLime);
    g.Canvas().SetPixel(50, 90, clLime);
    g.AddProgress(0);
    EXPECT_NE(at(g.BackBuffer(), 50, 90), clLime) << "AddProgress repaints in any case";
    EXPECT_NE(g.BackBuffer(), painted);
}

TEST(TNAXCGauge, PictureOfEveryKindAt0And50And110Percent)
{
    const TGaugeKind kinds[] = {gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle};
    const int progress[] = {0, 50, 110};
    TBitmap sheet(5 * 110 + 10, 3 * 110 + 10);
    sheet.Canvas().Brush = {clBtnFace, bsSolid};
    sheet.Canvas().FillRect({0, 0, sheet.Width(), sheet.Height()});
    for (int k = 0; k < 5; ++k)
        for (int p = 0; p < 3; ++p) {
            TNAXCGauge g;
            g.Font.Name = QStringLiteral("Arial");
            g.Font.Size = 10;
            g.SetKind(kinds[k]);
            g.SetForeColor(clNavy);
            g.SetBackColor(clWhite);
            g.SetProgress(progress[p]);
            g.Repaint();
            EXPECT_EQ(g.GetPercentDone(), progress[p]);
            // The frame of bsSingle is black on every kind (the needle's base line lies on
            // its bottom row).
            EXPECT_EQ(at(g.BackBuffer(), 0, 0), clBlack);
            EXPECT_EQ(at(g.BackBuffer(), 99, 0), clBlack);
            EXPECT_EQ(at(g.BackBuffer(), 0, 99), clBlack);
            sheet.Canvas().Draw(10 + k * 110, 10 + p * 110, g.BackBuffer());
        }
    sheet.Image().save(QDir(testsupport::outputFolder()).filePath(QStringLiteral("TNAXCGauge-tipos.png")));

    // Without a frame the picture reaches the edge.
    TNAXCGauge g;
    g.SetBorderStyle(bsNone);
    g.SetForeColor(clRed);
    g.SetProgress(100);
    EXPECT_EQ(at(g.BackBuffer(), 0, 0), clRed);
    EXPECT_EQ(at(g.BackBuffer(), 99, 99), clRed);
}

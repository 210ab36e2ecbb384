// The gradient progress bar: blocks and their colours, rising and falling positions, the
// error box of negative values and the empty range.
#include "components/TGProgress.h"
#include "platform/ui/ModalResult.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

using namespace platform::canvas;

namespace {

TColor at(const QImage &image, int x, int y) { return fromQRgb(image.pixel(x, y)); }

// A shown bar with a clearly visible gradient, painted once.
struct ShownBar {
    TGProgress bar;
    ShownBar()
    {
        bar.SetColor(0x00204080);
        bar.ChangeColor2(0x00E0C010);
        bar.show();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(TGProgress, FullBarRunsFromColorToColorEndExactly)
{
    ShownBar s;
    TGProgress &b = s.bar;
    b.ChangePosition(100);
    const QImage &img = b.BackBuffer();
    EXPECT_EQ(at(img, 2, 8), b.Color());
    EXPECT_EQ(at(img, 9, 8), b.Color());
    EXPECT_EQ(at(img, 142, 8), b.ColorEnd()) << "block 14 of 150 pixels";
    EXPECT_EQ(at(img, 149, 8), b.FrameColor2());
    // The blocks between take even steps of each channel.
    EXPECT_EQ(b.GiveColor(7), TColor(0x00204080 + 0x00000000) + ((0xC0 - 0x40) / 2 << 8) + ((0xE0 - 0x20) / 2 << 16) -
                                   ((0x80 - 0x10) / 2));
    EXPECT_EQ(b.GiveColor(15), b.ColorEnd());
    // Gaps of two pixels between blocks (not solid).
    EXPECT_EQ(at(img, 10, 8), b.BackgroundColor());
    EXPECT_EQ(at(img, 11, 8), b.BackgroundColor());
    EXPECT_EQ(at(img, 12, 8), b.GiveColor(1));

    // A bar narrower than 20 pixels has one block: ColorEnd.
    b.resize(15, 16);
    EXPECT_EQ(b.GiveColor(0), b.ColorEnd());
}

TEST(TGProgress, RisingAddsBlocksAtOnceFallingRepaintsTheWholeBar)
{
    ShownBar s;
    TGProgress &b = s.bar;
    b.ChangePosition(50);
    const QImage &img = b.BackBuffer();
    // n = (50 x 150 - 4) div 100 = 74: blocks 0 to 7.
    EXPECT_EQ(at(img, 2, 8), b.Color());
    EXPECT_NE(at(img, 79, 8), b.BackgroundColor());
    EXPECT_EQ(at(img, 82, 8), b.BackgroundColor());

    b.ChangePosition(20);
    EXPECT_NE(at(b.BackBuffer(), 79, 8), b.BackgroundColor()) << "the full repaint comes from the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(at(b.BackBuffer(), 79, 8), b.BackgroundColor());
    EXPECT_NE(at(b.BackBuffer(), 22, 8), b.BackgroundColor());

    // A wider range shows fewer blocks at once.
    b.ChangeMax(200);
    EXPECT_EQ(at(b.BackBuffer(), 22, 8), b.BackgroundColor());
    EXPECT_NE(at(b.BackBuffer(), 12, 8), b.BackgroundColor());
    b.ChangeMax(100);

    b.ChangePosition(500);
    EXPECT_EQ(b.Position(), 100) << "shown as Max";
    b.ChangePosition(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(at(b.BackBuffer(), 2, 8), b.BackgroundColor()) << "nothing inside the frame at Min";

    b.ChangePosition(95);
    b.StepIt();
    EXPECT_EQ(b.Position(), 10) << "past Max the bar starts over one step in";
}

TEST(TGProgress, NegativeValuesShowTheErrorBoxAndAnEmptyRangeDrawsNoBlocks)
{
    ShownBar s;
    TGProgress &b = s.bar;
    b.ChangePosition(40);
    {
        testsupport::ScriptedMessageBoxes boxes;
        boxes.Expect("Value must be between 0 and 2147483647", platform::ui::mrOk);
        boxes.Expect("Value must be between 0 and 2147483647", platform::ui::mrOk);
        boxes.Expect("Value must be between 0 and 2147483647", platform::ui::mrOk);
        b.ChangeMax(-1);
        b.ChangeMin(-5);
        b.ChangeStep(-10);
    }
    EXPECT_EQ(b.Max(), 100);
    EXPECT_EQ(b.Min(), 0);
    EXPECT_EQ(b.Step(), 10);
    EXPECT_EQ(b.Position(), 40);

    b.ChangeMin(40);
    b.ChangeMax(40);
    EXPECT_EQ(b.Position(), 40);
    b.ChangeSolid(true); // a full paint
    QCoreApplication::processEvents();
    EXPECT_EQ(at(b.BackBuffer(), 2, 8), b.BackgroundColor());
    EXPECT_EQ(at(b.BackBuffer(), 0, 0), b.FrameColor1());
}

// The window that owns a back-buffer: drawing at any time, exposes that only copy, size
// changes and invalidation that clear and call the owner's drawing.
#include "platform/canvas/TCanvasPanel.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

using namespace platform::canvas;

namespace {

QRgb shown(QWidget &w, int x, int y) { return w.grab().toImage().pixel(x, y); }

struct PanelFixture : ::testing::Test {
    void SetUp() override
    {
        panel.resize(60, 40);
        panel.SetColor(clNavy);
        panel.OnPaint = [this] {
            ++paints;
            // The owner's picture: one line along the top row.
            TCanvas &c = panel.Canvas();
            c.Pen.Color = clYellow;
            c.MoveTo(0, 0);
            c.LineTo(panel.width(), 0);
        };
        panel.show();
        QCoreApplication::processEvents();
        paints = 0;
    }

    TCanvasPanel panel;
    int paints = 0;
};

} // namespace

TEST_F(PanelFixture, DrawingOutsideAPaintReachesTheScreenAndExposesOnlyCopy)
{
    TCanvas &canvas = panel.Canvas();
    canvas.Pen.Color = clRed;
    canvas.MoveTo(5, 10);
    canvas.LineTo(50, 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(panel, 20, 10), toQRgb(clRed));
    EXPECT_EQ(shown(panel, 20, 20), toQRgb(clNavy));
    // An expose (here a grab, which paints the window again) neither clears nor redraws.
    panel.update();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(panel, 20, 10), toQRgb(clRed));
    EXPECT_EQ(paints, 0);
}

TEST_F(PanelFixture, AResizeClearsToThePanelColourAndCallsTheOwner)
{
    panel.Canvas().SetPixel(30, 30, clRed);
    panel.resize(80, 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(panel.BackBuffer().size(), QSize(80, 50));
    EXPECT_EQ(panel.Canvas().Pixel(30, 30), clNavy);
    EXPECT_EQ(panel.Canvas().Pixel(79, 0), clYellow) << "the owner drew at the new size";
    EXPECT_EQ(shown(panel, 79, 49), toQRgb(clNavy));
}

TEST_F(PanelFixture, InvalidateRedrawsOnceLaterAndRepaintAtOnce)
{
    panel.Canvas().SetPixel(30, 30, clRed);
    panel.Invalidate();
    panel.Invalidate();
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(panel.Canvas().Pixel(30, 30), clRed);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(panel.Canvas().Pixel(30, 30), clNavy);

    panel.SetColor(clWhite);
    panel.Repaint();
    EXPECT_EQ(paints, 2);
    EXPECT_EQ(panel.Canvas().Pixel(30, 30), clWhite);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 2) << "the colour change's redraw was already done by Repaint";
    testsupport::saveWidgetPng(panel, QStringLiteral("canvas-panel"));
}

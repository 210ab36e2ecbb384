// Pixel tests of the canvas on small bitmaps, plus the printer canvas and the test pattern.
#include "platform/canvas/MulDiv.h"
#include "platform/canvas/TBitmap.h"
#include "platform/canvas/TPrinterCanvas.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <climits>
#include <gtest/gtest.h>
#include <set>
#include <utility>
#include <vector>

using namespace platform::canvas;

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Every pixel of the bitmap that is not white.
Pixels inked(const TBitmap &bitmap)
{
    Pixels out;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if ((bitmap.Image().pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                out.insert({x, y});
    return out;
}

// A picture with a different colour in every pixel, so that any stray write shows.
void paintNoise(TBitmap &bitmap)
{
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            bitmap.Canvas().SetPixel(x, y, TColor((x * 0x1F3 + y * 0x2E9D7 + x * y * 0x101) & 0xFFFFFF));
}

} // namespace

TEST(CanvasColour, WindowsColourValuesBecomeQtPixelsAndComeBack)
{
    struct Case {
        TColor color;
        QRgb pixel;
    } cases[] = {
        {clRed, qRgb(255, 0, 0)},     {clLime, qRgb(0, 255, 0)},       {clBlue, qRgb(0, 0, 255)},
        {0x00CCCCFF, qRgb(255, 204, 204)}, {0x3C5A9C, qRgb(0x9C, 0x5A, 0x3C)}, {clBlack, qRgb(0, 0, 0)},
    };
    TBitmap bitmap(1, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.color);
        bitmap.Canvas().SetPixel(0, 0, c.color);
        EXPECT_EQ(bitmap.Image().pixel(0, 0), c.pixel);
        EXPECT_EQ(bitmap.Canvas().Pixel(0, 0), c.color);
    }
    EXPECT_EQ(toQRgb(0x7F123456), qRgb(0x56, 0x34, 0x12)) << "the high byte is not colour";
}

TEST(CanvasMulDiv, RoundsHalvesAwayFromZeroAndFailsWithMinusOne)
{
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {5, 1, 2, 3},     {-5, 1, 2, -3},  {5, -1, 2, -3},         {5, 1, -2, -3},     {-5, -1, 2, 3},
        {3, 1, 2, 2},     {1, 1, 3, 0},    {2, 1, 3, 1},           {-1, 1, 2, -1},     {9, 96, 72, 12},
        {7, 3, 0, -1},    {INT_MAX, 2, 1, -1}, {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {100, 255, 14, 1821},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

TEST(CanvasLines, LineToLeavesOutItsLastPixelAndMovesThePen)
{
    struct Case {
        TPoint from, to;
        Pixels expected;
    } cases[] = {
        {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {{5, 2}, {1, 2}, {{5, 2}, {4, 2}, {3, 2}, {2, 2}}},
        {{3, 0}, {3, 4}, {{3, 0}, {3, 1}, {3, 2}, {3, 3}}},
        {{0, 0}, {4, 4}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{0, 5}, {3, 2}, {{0, 5}, {1, 4}, {2, 3}}},
        {{0, 0}, {6, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
        {{0, 0}, {1, 3}, {{0, 0}, {0, 1}, {1, 2}}},
        {{2, 2}, {2, 2}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y);
        TBitmap bitmap(8, 8);
        TCanvas &canvas = bitmap.Canvas();
        canvas.MoveTo(c.from.x, c.from.y);
        canvas.LineTo(c.to.x, c.to.y);
        EXPECT_EQ(inked(bitmap), c.expected);
        EXPECT_EQ(canvas.PenPos(), c.to);
    }
}

TEST(CanvasLines, PolylineDrawsEachJointOnceAndKeepsThePen)
{
    // In XOR a joint drawn twice would vanish; and the last point is left out like LineTo's.
    TBitmap bitmap(10, 10);
    TCanvas &canvas = bitmap.Canvas();
    canvas.MoveTo(9, 9);
    canvas.Pen.Mode = pmXor;
    canvas.Pen.Color = clWhite;
    const TPoint path[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
    canvas.Polyline(path, 4);
    Pixels expected;
    for (int i = 1; i < 5; ++i) {
        expected.insert({i, 1});
        expected.insert({5, i});
        expected.insert({6 - i, 5});
    }
    EXPECT_EQ(inked(bitmap), expected);
    EXPECT_EQ(canvas.PenPos(), (TPoint{9, 9}));
}

TEST(CanvasLines, OnePixelDashesRunOnAndWidePensDrawSolid)
{
    TBitmap bitmap(40, 3);
    TCanvas &canvas = bitmap.Canvas();
    canvas.Pen.Style = psDash;
    canvas.Brush.Style = bsClear;
    canvas.MoveTo(0, 0);
    canvas.LineTo(30, 0);
    for (int x = 0; x < 30; ++x)
        EXPECT_EQ(canvas.Pixel(x, 0), (x < 18 || x >= 24) ? clBlack : clWhite) << "x " << x;

    // A solid brush paints the gaps.
    canvas.Brush = {clRed, bsSolid};
    canvas.MoveTo(0, 1);
    canvas.LineTo(30, 1);
    EXPECT_EQ(canvas.Pixel(20, 1), clRed);
    EXPECT_EQ(canvas.Pixel(17, 1), clBlack);

    canvas.Pen.Width = 3;
    canvas.MoveTo(5, 2);
    canvas.LineTo(35, 2);
    for (int x = 5; x <= 35; ++x)
        EXPECT_EQ(canvas.Pixel(x, 2), clBlack) << "x " << x;
}

// Every figure drawn twice in an exclusive-or mode gives the picture back bit for bit; drawn
// once it changes the colour bits and never alpha.
TEST(CanvasPenModes, ExclusiveOrFiguresDrawnTwiceRestoreThePicture)
{
    const TPoint zigzag[] = {{2, 30}, {10, 4}, {18, 30}, {26, 4}, {34, 30}};
    const TPoint triangle[] = {{40, 40}, {60, 44}, {46, 58}};
    auto figures = [&](TCanvas &c) {
        c.MoveTo(0, 0);
        c.LineTo(63, 47);
        c.Polyline(zigzag, 5);
        c.Rectangle(5, 35, 30, 60);
        c.Ellipse(30, 5, 58, 30);
        c.Pie(8, 8, 40, 40, 40, 24, 24, 8);
        c.Polygon(triangle, 3);
        c.Pen.Width = 4;
        c.MoveTo(0, 62);
        c.LineTo(62, 20);
        c.Pen.Width = 1;
    };
    for (TPenMode mode : {pmXor, pmNotXor}) {
        SCOPED_TRACE(int(mode));
        TBitmap bitmap(64, 64);
        paintNoise(bitmap);
        const QImage before = bitmap.Image().copy();
        TCanvas &canvas = bitmap.Canvas();
        canvas.Pen = {0x00FFFF, 1, psSolid, mode};
        canvas.Brush = {0x3C5A9C, bsSolid};

        figures(canvas);
        EXPECT_NE(bitmap.Image(), before);
        const QRgb under = before.pixel(0, 0), over = bitmap.Image().pixel(0, 0);
        const QRgb pen = toQRgb(0x00FFFF) & 0xFFFFFF;
        EXPECT_EQ(over & 0xFFFFFF, mode == pmXor ? (under ^ pen) & 0xFFFFFF : ~(under ^ pen) & 0xFFFFFF);
        for (int y = 0; y < 64; ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(bitmap.Image().constScanLine(y));
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(qAlpha(row[x]), 255) << x << "," << y;
        }

        figures(canvas);
        EXPECT_EQ(bitmap.Image(), before);
    }
}

TEST(CanvasShapes, RectanglesFillsAndFramesStopBeforeRightAndBottom)
{
    TBitmap bitmap(12, 12);
    TCanvas &canvas = bitmap.Canvas();
    canvas.Pen.Color = clRed;
    canvas.Brush.Color = clBlue;
    canvas.Rectangle(2, 3, 7, 9);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inBox = x >= 2 && x <= 6 && y >= 3 && y <= 8;
            const bool border = inBox && (x == 2 || x == 6 || y == 3 || y == 8);
            EXPECT_EQ(canvas.Pixel(x, y), border ? clRed : inBox ? clBlue : clWhite) << x << "," << y;
        }

    struct Case {
        const char *name;
        void (*draw)(TCanvas &);
        TRect filled;     // every pixel of it is inked
        bool hollow;      // only its border is
    } cases[] = {
        {"FillRect", [](TCanvas &c) { c.FillRect({2, 3, 7, 9}); }, {2, 3, 7, 9}, false},
        {"FrameRect", [](TCanvas &c) { c.FrameRect({2, 3, 7, 9}); }, {2, 3, 7, 9}, true},
        {"Rectangle without pen",
         [](TCanvas &c) {
             c.Pen.Style = psClear;
             c.Rectangle(2, 3, 7, 9);
         },
         {2, 3, 6, 8}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap b(12, 12);
        b.Canvas().Brush.Color = clBlue;
        c.draw(b.Canvas());
        Pixels expected;
        for (int y = c.filled.Top; y < c.filled.Bottom; ++y)
            for (int x = c.filled.Left; x < c.filled.Right; ++x)
                if (!c.hollow || x == c.filled.Left || y == c.filled.Top || x == c.filled.Right - 1
                    || y == c.filled.Bottom - 1)
                    expected.insert({x, y});
        EXPECT_EQ(inked(b), expected);
    }

    TBitmap ellipse(12, 12);
    ellipse.Canvas().Ellipse(2, 3, 9, 10);
    const Pixels ink = inked(ellipse);
    ASSERT_FALSE(ink.empty());
    int right = 0, bottom = 0, left = 99, top = 99;
    for (auto [x, y] : ink) {
        right = std::max(right, x), bottom = std::max(bottom, y);
        left = std::min(left, x), top = std::min(top, y);
    }
    EXPECT_EQ(left, 2);
    EXPECT_EQ(top, 3);
    EXPECT_EQ(right, 8);
    EXPECT_EQ(bottom, 9);
}

// Pie takes its wedge counter-clockwise from the radial through the third point to the radial
// through the fourth.
TEST(CanvasShapes, PieFillsCounterClockwiseFromStartToEnd)
{
    struct Case {
        const char *name;
        TPoint start, end;
        bool upperRight, upperLeft, lowerLeft, lowerRight;
    } cases[] = {
        {"three to twelve o'clock", {100, 50}, {50, 0}, true, false, false, false},
        {"twelve to three o'clock", {50, 0}, {100, 50}, false, true, true, true},
        {"nine to three o'clock", {0, 50}, {100, 50}, false, false, true, true},
        {"three to nine o'clock", {100, 50}, {0, 50}, true, true, false, false},
        {"radials beyond the box", {300, 50}, {50, -300}, true, false, false, false},
        {"the same radial twice", {100, 50}, {100, 50}, true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap(101, 101);
        TCanvas &canvas = bitmap.Canvas();
        canvas.Pen.Color = clBlack;
        canvas.Brush.Color = clRed;
        canvas.Pie(0, 0, 101, 101, c.start.x, c.start.y, c.end.x, c.end.y);
        EXPECT_EQ(canvas.Pixel(75, 25) == clRed, c.upperRight);
        EXPECT_EQ(canvas.Pixel(25, 25) == clRed, c.upperLeft);
        EXPECT_EQ(canvas.Pixel(25, 75) == clRed, c.lowerLeft);
        EXPECT_EQ(canvas.Pixel(75, 75) == clRed, c.lowerRight);
        EXPECT_EQ(canvas.Pixel(2, 2), clWhite) << "outside the ellipse";
    }
}

TEST(CanvasClipping, NothingIsDrawnOrReadOutsideTheClip)
{
    TBitmap bitmap(40, 40);
    paintNoise(bitmap);
    const QImage before = bitmap.Image().copy();
    TCanvas &canvas = bitmap.Canvas();
    const TRect clip{10, 12, 30, 25};
    canvas.SetClipRect(clip);
    EXPECT_EQ(canvas.ClipRect(), clip);

    canvas.Pen = {clRed, 1, psSolid, pmCopy};
    canvas.MoveTo(0, 0);
    canvas.LineTo(39, 39);
    canvas.Pen.Width = 5;
    canvas.MoveTo(0, 20);
    canvas.LineTo(39, 20);
    canvas.Pen = {clLime, 1, psSolid, pmXor};
    canvas.Ellipse(0, 0, 40, 40);
    canvas.Brush.Color = clBlue;
    canvas.FillRect({0, 0, 40, 14});
    canvas.Font.Size = 20;
    canvas.TextOut(0, 15, QStringLiteral("WWWWWW"));
    canvas.Draw(25, 20, QImage(20, 20, QImage::Format_RGB32));
    canvas.SetPixel(5, 5, clRed);
    EXPECT_EQ(canvas.Pixel(5, 5), -1);
    EXPECT_NE(canvas.Pixel(15, 15), -1);

    int changedInside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 12 && y < 25;
            if (!inside)
                ASSERT_EQ(bitmap.Image().pixel(x, y), before.pixel(x, y)) << x << "," << y;
            else if (bitmap.Image().pixel(x, y) != before.pixel(x, y))
                ++changedInside;
        }
    EXPECT_GT(changedInside, 100);

    canvas.RemoveClip();
    EXPECT_EQ(canvas.ClipRect(), (TRect{0, 0, 40, 40}));
    canvas.SetPixel(5, 5, clRed);
    EXPECT_EQ(canvas.Pixel(5, 5), clRed);
}

TEST(CanvasPictures, CopyModesStretchAndCopyWithinACanvas)
{
    TBitmap source(2, 2);
    source.Canvas().SetPixel(0, 0, clRed);
    source.Canvas().SetPixel(1, 1, clBlue);

    TBitmap target(8, 8);
    paintNoise(target);
    const QImage before = target.Image().copy();
    TCanvas &canvas = target.Canvas();
    canvas.CopyMode = cmSrcInvert;
    canvas.Draw(3, 3, source.Image());
    canvas.Draw(3, 3, source.Image());
    EXPECT_EQ(target.Image(), before) << "source-invert twice";

    canvas.CopyMode = cmBlackness;
    canvas.CopyRect({0, 0, 8, 8}, source.Canvas(), {0, 0, 2, 2});
    EXPECT_EQ(canvas.Pixel(7, 7), clBlack);

    canvas.CopyMode = cmSrcCopy;
    canvas.StretchDraw({0, 0, 4, 4}, source.Image());
    EXPECT_EQ(canvas.Pixel(0, 0), clRed);
    EXPECT_EQ(canvas.Pixel(1, 1), clRed);
    EXPECT_EQ(canvas.Pixel(2, 0), clWhite);
    EXPECT_EQ(canvas.Pixel(3, 3), clBlue);
    EXPECT_EQ(canvas.Pixel(4, 4), clBlack);

    canvas.CopyRect({4, 4, 8, 8}, canvas, {0, 0, 4, 4});
    EXPECT_EQ(canvas.Pixel(5, 5), clRed);
    EXPECT_EQ(canvas.Pixel(7, 7), clBlue);
}

// Arial must be drawn with a face of Arial's widths, or every text-width rule of the charts and
// pages moves. At 2048 pixels per em the advances are Arial's design units.
TEST(CanvasText, ArialIsMeasuredWithArialsWidths)
{
    TBitmap bitmap(10, 10, 72);
    TCanvas &canvas = bitmap.Canvas();
    canvas.Font.Name = QStringLiteral("Arial");
    canvas.Font.Size = 2048;
    EXPECT_EQ(canvas.TextWidth(QStringLiteral("0123456789")), 11390);
    EXPECT_EQ(canvas.TextWidth(QStringLiteral("W")), 1933);
    EXPECT_NEAR(canvas.TextHeight(QStringLiteral("x")), 1854 + 434, 3);
    canvas.Font.Name = QStringLiteral("Times New Roman");
    EXPECT_EQ(canvas.TextWidth(QStringLiteral("0123456789")), 10240);

    canvas.Font.Name = QStringLiteral("Arial");
    canvas.Font.Size = 9;
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("Liberation Sans"))).family(), QStringLiteral("Liberation Sans"));
    const TSize extent = canvas.TextExtent(QStringLiteral("Título do Eixo"));
    EXPECT_GT(extent.cx, 0);
    EXPECT_EQ(extent.cy, canvas.TextHeight(QString()));
    canvas.Font.Style = fsBold;
    EXPECT_GT(canvas.TextWidth(QStringLiteral("Título do Eixo")), extent.cx);
}

TEST(CanvasText, TextOutIsPlacedByTheAlignmentAndMovesThePen)
{
    struct Case {
        unsigned align;
        int x, y;      // where TextOut is called
        int left, top; // where the text cell must start
    } cases[] = {
        {TA_LEFT | TA_TOP, 10, 5, 10, 5},
        {TA_RIGHT | TA_TOP, 90, 5, -1, 5},
        {TA_CENTER | TA_BOTTOM, 50, 45, -2, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.align);
        TBitmap bitmap(100, 50);
        TCanvas &canvas = bitmap.Canvas();
        canvas.Font = {QStringLiteral("Arial"), 10, clBlack, 0};
        canvas.Brush.Color = clYellow;
        canvas.SetTextAlign(c.align);
        const QString text = QStringLiteral("Ag|");
        const TSize size = canvas.TextExtent(text);
        const int left = c.left == -1 ? c.x - size.cx : c.left == -2 ? c.x - size.cx / 2 : c.left;
        const int top = c.top == -1 ? c.y - size.cy : c.top;
        canvas.TextOut(c.x, c.y, text);
        // The solid brush fills exactly the text cell.
        EXPECT_EQ(canvas.Pixel(left, top), clYellow);
        EXPECT_EQ(canvas.Pixel(left + size.cx - 1, top + size.cy - 1), clYellow);
        EXPECT_EQ(canvas.Pixel(left - 1, top), clWhite);
        EXPECT_EQ(canvas.Pixel(left + size.cx, top + size.cy - 1), clWhite);
        EXPECT_EQ(canvas.Pixel(left, top + size.cy), clWhite);
        bool ink = false;
        for (int y = top; y < top + size.cy; ++y)
            for (int x = left; x < left + size.cx; ++x)
                ink = ink || (canvas.Pixel(x, y) & 0xFF) < 0x80;
        EXPECT_TRUE(ink);
        EXPECT_EQ(canvas.PenPos(), (TPoint{c.x + size.cx, c.y}));
    }

    // A clear brush leaves the background.
    TBitmap bitmap(100, 30);
    bitmap.Canvas().Brush.Style = bsClear;
    bitmap.Canvas().TextOut(0, 0, QStringLiteral("i"));
    EXPECT_EQ(bitmap.Canvas().Pixel(0, 0), clWhite);
}

TEST(CanvasResolution, PointSizesFollowTheCanvasResolution)
{
    TBitmap screen(10, 10, 96), page(10, 10, 300);
    for (TCanvas *c : {&screen.Canvas(), &page.Canvas()})
        c->Font = {QStringLiteral("Arial"), 10, clBlack, 0};
    const double ratio = double(page.Canvas().TextHeight(QStringLiteral("x"))) / screen.Canvas().TextHeight(QStringLiteral("x"));
    EXPECT_NEAR(ratio, 300.0 / 96.0, 0.15);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.pdf"));
    {
        QPdfWriter writer(path);
        writer.setResolution(300);
        TPrinterCanvas printer(&writer);
        EXPECT_EQ(printer.PixelsPerInch(), 300);
        EXPECT_GT(printer.Width(), 2000) << "an A4 page at 300 dots per inch";
        printer.Font = {QStringLiteral("Arial"), 10, clBlack, 0};
        EXPECT_EQ(printer.TextHeight(QStringLiteral("x")), page.Canvas().TextHeight(QStringLiteral("x")));
        printer.Pen.Width = 3;
        printer.MoveTo(100, 100);
        printer.LineTo(1000, 100);
        printer.TextOut(100, 200, QStringLiteral("Página 1"));
        EXPECT_EQ(printer.Pixel(100, 100), -1);
        EXPECT_TRUE(printer.NewPage());
        printer.TextOut(100, 200, QStringLiteral("Página 2"));
        EXPECT_TRUE(printer.End());
    }
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);
}

// A picture for a person to look at: lines that stop short of their ends, dashes, an XOR
// band across everything (its right half drawn twice, so gone), text in three alignments, a
// pie of a quarter, a clipped ellipse.
TEST(CanvasTestPattern, WritesTheTestPatternPng)
{
    TBitmap bitmap(480, 320);
    TCanvas &c = bitmap.Canvas();
    c.Brush.Color = clBtnFace;
    c.FillRect({0, 0, 480, 320});

    c.Pen.Color = clBlack;
    for (int i = 0; i < 12; ++i) {
        c.MoveTo(20, 20 + i * 8);
        c.LineTo(20 + 100, 20 + i * 8 + i * 4);
    }
    const TPenStyle styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot};
    c.Brush.Style = bsClear;
    for (int i = 0; i < 5; ++i) {
        c.Pen.Style = styles[i];
        c.MoveTo(140, 20 + i * 10);
        c.LineTo(300, 20 + i * 10);
    }
    c.Pen.Style = psSolid;
    c.Pen.Width = 3;
    c.Pen.Color = clBlue;
    const TPoint wave[] = {{140, 110}, {170, 80}, {200, 120}, {230, 75}, {260, 115}, {300, 90}};
    c.Polyline(wave, 6);
    c.Pen.Width = 1;

    c.Brush = {clWhite, bsSolid};
    c.Pen.Color = clRed;
    c.Rectangle(320, 20, 460, 120);
    c.Brush.Color = clLime;
    c.Pie(330, 30, 410, 110, 410, 70, 370, 30);
    c.Brush.Color = clYellow;
    c.SetClipRect({420, 30, 455, 110});
    c.Ellipse(400, 40, 470, 100);
    c.RemoveClip();

    c.Font = {QStringLiteral("Arial"), 11, clBlack, 0};
    c.Brush.Style = bsClear;
    c.SetTextAlign(TA_LEFT | TA_TOP);
    c.TextOut(20, 150, QStringLiteral("Resolução (px): 1920 x 1080"));
    c.SetTextAlign(TA_RIGHT | TA_TOP);
    c.Font.Style = fsBold;
    c.TextOut(460, 150, QStringLiteral("Título do Gráfico"));
    c.SetTextAlign(TA_CENTER | TA_TOP);
    c.Font = {QStringLiteral("Times New Roman"), 14, clNavy, fsItalic};
    c.TextOut(240, 180, QStringLiteral("Times New Roman 14 itálico"));
    c.SetTextAlign(TA_LEFT | TA_TOP);

    c.Pen = {clYellow, 1, psSolid, pmXor};
    c.Brush = {clYellow, bsSolid};
    c.Rectangle(10, 220, 470, 250);
    c.Rectangle(240, 220, 470, 250);
    c.Pen = {clBlack, 1, psSolid, pmNotXor};
    c.Brush.Style = bsClear;
    c.Ellipse(200, 140, 280, 300);

    const QString path = QDir(testsupport::outputFolder()).absoluteFilePath(QStringLiteral("canvas-test-pattern.png"));
    ASSERT_TRUE(bitmap.Image().save(path, "PNG")) << path.toStdString();
}

// The chart control: geometry, coordinates, writers, the display list (recording, golden bytes,
// replay, text dump), printing on bitmaps and PDF, dash simulation and the event log on failure.
#include "components/TnaxGraph.h"
#include "platform/canvas/TBitmap.h"
#include "platform/canvas/TPrinterCanvas.h"
#include "platform/eventlog/EventLog.h"
#include "platform/eventlog/MemorySink.h"
#include "tests/support/PrintQString.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMarginsF>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

using namespace platform::canvas;

namespace {

TColor at(const QImage &image, int x, int y) { return fromQRgb(image.pixel(x, y)); }

// A chart painted once, so its geometry is known.
struct PaintedGraph {
    TnaxGraph g;
    PaintedGraph() { g.Repaint(); }
};

// Bytes of a little-endian value.
QByteArray le32(std::int32_t v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char((std::uint32_t(v) >> (8 * i)) & 0xFF);
    return b;
}
QByteArray lef(float f)
{
    std::int32_t v;
    std::memcpy(&v, &f, 4);
    return le32(v);
}

// Installs a memory sink for the event log for one test.
struct EventLogCapture {
    std::shared_ptr<platform::eventlog::MemorySink> sink = std::make_shared<platform::eventlog::MemorySink>();
    platform::eventlog::SinkList old = platform::eventlog::ReplaceSinks({sink});
    ~EventLogCapture() { platform::eventlog::ReplaceSinks(old); }
};

} // namespace

TEST(TnaxGraphGeometry, NewChartIs300SquareUntilItsFirstPaintThenThePlotIs192Square)
{
    TnaxGraph g;
    EXPECT_EQ(g.width(), 300);
    EXPECT_EQ(g.height(), 300);
    g.Repaint();
    EXPECT_EQ(g.Xend() - g.Xorigin(), 192);
    EXPECT_EQ(g.Yorigin() - g.Yend(), 192);
    // The margins are mirrored: the control is the plot plus twice the left and top spaces.
    EXPECT_EQ(g.width(), g.Xend() + g.Xorigin());
    EXPECT_EQ(g.height(), g.Yorigin() + g.Yend());
    EXPECT_GT(g.Xorigin(), 10 + 5 + 2) << "numbers, margin and ticks take room";
    EXPECT_GT(g.Yend(), g.Xorigin() / 2);

    // A custom X annotation gives up the room of its numbers only.
    const int before = g.Yend();
    g.XAxis()->SetUseCustomAnnotation(true);
    g.SetTitle(QString());
    EXPECT_LT(g.Yend(), before);
    EXPECT_EQ(g.Xend() - g.Xorigin(), 192);
}

TEST(TnaxGraphGeometry, PlotBorderIsInsideAndOnePixelBeyondGivesZeroValues)
{
    PaintedGraph p;
    TnaxGraph &g = p.g;
    g.XAxis()->SetOriginValue(5);
    g.YAxis()->SetOriginValue(100);
    struct Case {
        int x, y;
        bool inside;
        float vx, vy;
    } cases[] = {
        {g.Xend(), g.Yend(), true, 35, 130},
        {g.Xorigin(), g.Yorigin(), true, 5, 100},
        {g.Xorigin() + 64, g.Yorigin() - 32, true, 15, 105},
        {g.Xend() + 1, g.Yend(), false, 0, 0},
        {g.Xend(), g.Yend() - 1, false, 0, 0},
        {g.Xorigin() - 1, g.Yorigin(), false, 0, 0},
        {g.Xorigin(), g.Yorigin() + 1, false, 0, 0},
    };
    for (const Case &c : cases) {
        float vx = -1, vy = -1;
        int px, py;
        EXPECT_EQ(g.CursorInPlotArea(c.x, c.y), c.inside) << c.x << "," << c.y;
        g.GetValues(c.x, c.y, vx, vy, px, py);
        EXPECT_FLOAT_EQ(vx, c.vx) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(vy, c.vy) << c.x << "," << c.y;
        EXPECT_EQ(px, c.x - g.Xorigin());
        EXPECT_EQ(py, g.Yorigin() - c.y);
    }
    EXPECT_EQ(g.RealX2Canvas(35), g.Xend());
    EXPECT_EQ(g.RealY2Canvas(130), g.Yend());
}

TEST(TnaxGraphWriters, ZeroAndNegativeValuesFollowTheWriterRules)
{
    TnaxGraph g;
    TAxis &a = *g.YAxis();
    int notices = 0;
    a.OnChange = [&](TAxis *) { ++notices; };

    a.SetScalePerDivision(0);
    EXPECT_EQ(a.ScalePerDivision(), 10.0);
    a.SetDivisionWidth(0);
    EXPECT_EQ(a.DivisionWidth(), 64);
    EXPECT_EQ(notices, 0) << "ignored values notify nothing";

    struct IntCase {
        const char *name;
        void (TAxis::*set)(int);
        int (TAxis::*get)() const;
        int given, stored;
    } ints[] = {
        {"NumberOfDivisions 0", &TAxis::SetNumberOfDivisions, &TAxis::NumberOfDivisions, 0, 1},
        {"NumberOfDivisions -4", &TAxis::SetNumberOfDivisions, &TAxis::NumberOfDivisions, -4, 4},
        {"DivisionWidth -32", &TAxis::SetDivisionWidth, &TAxis::DivisionWidth, -32, 32},
        {"NumberOfDecimals -2", &TAxis::SetNumberOfDecimals, &TAxis::NumberOfDecimals, -2, 2},
        {"TicLength -7", &TAxis::SetTicLength, &TAxis::TicLength, -7, 7},
        {"NumberOffset -3", &TAxis::SetNumberOffset, &TAxis::NumberOffset, -3, 3},
        {"NumberOfFixed -6", &TAxis::SetNumberOfFixed, &TAxis::NumberOfFixed, -6, 6},
        {"AxisLabelOffset -2", &TAxis::SetAxisLabelOffset, &TAxis::AxisLabelOffset, -2, -2},
    };
    for (const IntCase &c : ints) {
        (a.*c.set)(c.given);
        EXPECT_EQ((a.*c.get)(), c.stored) << c.name;
    }
    a.SetScalePerDivision(-2.5);
    EXPECT_EQ(a.ScalePerDivision(), -2.5);
    a.SetOriginValue(-40);
    EXPECT_EQ(a.OriginValue(), -40);

    g.SetPenWidth(-3);
    EXPECT_EQ(g.PenWidth(), 3);
    g.SetMinorXGridDivisions(-4);
    EXPECT_EQ(g.MinorGridDivisions(), 4);
    g.SetMinorYGridDivisions(0);
    EXPECT_EQ(g.MinorYGridDivisions(), 0);
    g.SetTitleOffset(-6);
    EXPECT_EQ(g.TitleOffset(), 6);
    g.SetTBmargin(-12);
    g.SetLRmargin(-1);
    EXPECT_EQ(g.TBmargin(), 12);
    EXPECT_EQ(g.LRmargin(), 1);
    // No minor Y divisions and a negative scale still paint (and convert) without failing.
    g.Repaint();
    EXPECT_EQ(g.Yorigin() - g.Yend(), 4 * 32);
    EXPECT_EQ(g.RealY2Canvas(-45), g.Yorigin() - 64);
}

TEST(TnaxGraphDisplayList, RecordsPackedLittleEndianOperandsInCallOrder)
{
    PaintedGraph p;
    TnaxGraph &g = p.g;
    g.SetPlotColor(clBlue);
    g.SetPenStyle(psDashDot);
    g.SetPenWidth(2);
    g.MoveScaledTo(1.5f, 2.0f);
    g.LineScaledTo(-3.25f, 20.0f);
    g.SetSymbolStyle(Diamond, 7, 2, clGreen, clYellow, bsClear);
    g.DrawSymbolScaled(10.0f, 15.0f);
    g.SetUseSecondYAxis(true);
    g.MoveTo(g.Xend() + 5, g.Yend()); // outside the plot: recorded as (0, 0)

    QByteArray expected;
    expected += char(7) + le32(clBlue);
    expected += char(8) + QByteArray(1, char(psDashDot));
    expected += char(9) + le32(2);
    expected += char(1) + lef(1.5f) + lef(2.0f);
    expected += char(2) + lef(-3.25f) + lef(20.0f);
    expected += char(11) + le32(Diamond) + le32(2) + le32(clGreen) + le32(clYellow) + QByteArray(1, char(bsClear)) + le32(7);
    expected += char(10) + lef(10.0f) + lef(15.0f);
    expected += char(6);
    expected += char(1) + lef(0) + lef(0);
    EXPECT_EQ(g.Comandos().toHex().toStdString(), expected.toHex().toStdString());

    QStringList text;
    g.getComandos(text);
    EXPECT_EQ(text.mid(0, 5), (QStringList{"pCanvas->Pen->Color = 16711680;", "pCanvas->Pen->Style = 3;",
                                           "pCanvas->Pen->Width = 2;", "pCanvas->MoveTo(1,5, 2);",
                                           "pCanvas->LineTo(-3,25, 20);"}));
    EXPECT_EQ(text.mid(5, 6), (QStringList{"SymbolStyle       = 4;", "SymbolPenWidth    = 2;",
                                           "SymbolBorderColor = 32768;", "SymbolFillColor   = 65535;",
                                           "SymbolFillStyle   = 1;", "SymbolHalfHeight  = 7;"}));
    EXPECT_EQ(text.mid(11), (QStringList{"DrawSymbolScaled(10, 15);", "UseSecondYAxis = True;", "pCanvas->MoveTo(0, 0);"}));

    // Atualiza keeps the list as recorded and repaints the whole picture, list included, at
    // the new geometry; Clear empties it and goes back to the first Y axis.
    g.XAxis()->SetDivisionWidth(50);
    g.Canvas().SetPixel(2, 2, clLime); // a mark only a repaint wipes out
    g.Atualiza();
    EXPECT_EQ(g.Comandos(), expected);
    QCoreApplication::processEvents();
    EXPECT_EQ(g.BackBuffer().size(), g.size());
    EXPECT_EQ(at(g.BackBuffer(), 2, 2), g.Color()) << "Atualiza repainted";
    const QImage repainted = g.BackBuffer().copy();
    g.Repaint();
    EXPECT_EQ(g.BackBuffer(), repainted);
    EXPECT_EQ(g.Xend() - g.Xorigin(), 150);
    EXPECT_TRUE(g.UseSecondYAxis());
    g.Clear();
    EXPECT_TRUE(g.Comandos().isEmpty());
    EXPECT_FALSE(g.UseSecondYAxis());
}

TEST(TnaxGraphDisplayList, XorLineDrawsOnceRecordsNothingAndReturnsToCopy)
{
    PaintedGraph p;
    TnaxGraph &g = p.g;
    const QImage before = g.BackBuffer().copy();
    g.MoveScaledTo(0, 0);
    const QByteArray recorded = g.Comandos();

    for (int pass = 0; pass < 2; ++pass) {
        g.SetPenColor(clWhite);
        g.SetPenMode(pmXor);
        const QByteArray withColour = g.Comandos();
        g.MoveTo(g.Xorigin() + 10, g.Yend());
        g.SetPenMode(pmXor);
        const qsizetype size = g.Comandos().size();
        g.LineTo(g.Xorigin() + 10, g.Yorigin());
        EXPECT_EQ(g.PenMode(), pmCopy);
        EXPECT_EQ(g.Comandos().size(), size) << "the XOR line is not recorded";
        EXPECT_EQ(g.Comandos().size(), withColour.size()) << "nor the move made in XOR";
        if (pass == 0) {
            EXPECT_NE(at(g.BackBuffer(), g.Xorigin() + 10, g.Yend() + 50), at(before, g.Xorigin() + 10, g.Yend() + 50));
        }
    }
    EXPECT_EQ(g.BackBuffer(), before) << "the same XOR line twice leaves the picture as it was";
    EXPECT_TRUE(g.Comandos().startsWith(recorded));
}

TEST(TnaxGraphDisplayList, ReplayReproducesTheImmediateDrawing)
{
    PaintedGraph p;
    TnaxGraph &g = p.g;
    g.SetSecondYaxis(true);
    g.YAxis2()->SetScalePerDivision(100);
    g.Repaint();
    g.SetPlotColor(clBlue);
    g.SetPenWidth(2);
    g.MoveScaledTo(0, 5);
    for (int i = 1; i <= 30; ++i)
        g.LineScaledTo(float(i), float(15 + 10 * std::sin(i / 4.0)));
    g.SetUseSecondYAxis(true);
    g.SetPlotColor(clGreen);
    g.SetPenStyle(psDash);
    g.SetPenWidth(1);
    g.MoveScaledTo(0, 250);
    g.LineScaledTo(30, 50);
    g.LineScaledTo(40, 400); // beyond the plot: clipped
    g.SetSymbolStyle(TriangleUp, 4, 1, clBlack, clRed, bsSolid);
    g.DrawSymbolScaled(10, 150);
    g.SetSymbolStyle(Star, 3, 1, clMaroon, clWhite, bsSolid);
    g.DrawSymbolScaled(20, 200);
    const QImage drawn = g.BackBuffer().copy();

    g.SetPlotColor(clRed); // the replay restores the pen values it found
    const QByteArray list = g.Comandos();
    g.Repaint();
    EXPECT_EQ(g.BackBuffer(), drawn);
    EXPECT_EQ(g.PenColor(), clRed);
    EXPECT_TRUE(g.UseSecondYAxis()) << "the last replayed axis command stays in force";
    // and the next replay starts again on the first axis, as the list does.
    g.Repaint();
    EXPECT_EQ(g.BackBuffer(), drawn);
    EXPECT_EQ(g.Comandos(), list) << "replaying records nothing";
    testsupport::saveWidgetPng(g, "TnaxGraph-replay");
}

TEST(TnaxGraphPrinting, HalfOfA4800PixelPagePrints2400PixelsWithThePlotCentred)
{
    PaintedGraph p;
    TnaxGraph &g = p.g;
    TBitmap page(4800, 600, 300);
    page.Canvas().Brush = {clBlack, bsSolid};
    page.Canvas().FillRect({0, 0, 4800, 600});
    g.PrinterCanvas = &page.Canvas();
    g.Imprime(0.25f, 0.0f, 0.5f, 1.0f, 4800, 600);
    const QImage &img = page.Image();

    const int row = 3; // above the title and the plot
    EXPECT_EQ(at(img, 1199, row), clBlack);
    EXPECT_EQ(at(img, 1200, row), g.HighlightColor());
    EXPECT_EQ(at(img, 1201, row), g.Color());
    EXPECT_EQ(at(img, 3599, row), g.Color());
    EXPECT_EQ(at(img, 3600, row), g.ShadowColor());
    EXPECT_EQ(at(img, 3601, row), clBlack);

    // The plot keeps its share of the control and sits in the middle of the printed width.
    const int plotWidth = int(192.0 * 2400 / g.width() + 0.5);
    const int plotLeft = (2400 - plotWidth) / 2 + 1200;
    const int plotHeight = int(192.0 * 600 / g.height() + 0.5);
    const int plotMiddle = (600 - plotHeight) / 2 + plotHeight / 2 + 7;
    // Major lines are 3 pixels wide, centred on the plot's edges.
    EXPECT_EQ(at(img, plotLeft - 2, plotMiddle), g.Color());
    EXPECT_EQ(at(img, plotLeft - 1, plotMiddle), g.MajorGridColor());
    EXPECT_EQ(at(img, plotLeft + 1, plotMiddle), g.MajorGridColor());
    EXPECT_EQ(at(img, plotLeft + 2, plotMiddle), g.PlotAreaColor());
    EXPECT_EQ(at(img, plotLeft + plotWidth - 2, plotMiddle), g.PlotAreaColor());
    EXPECT_EQ(at(img, plotLeft + plotWidth + 1, plotMiddle), g.MajorGridColor());
    EXPECT_EQ(at(img, plotLeft + plotWidth + 2, plotMiddle), g.Color());
    EXPECT_TRUE(g.ScreenEnabled);
    EXPECT_FALSE(g.PrintFlag());
}

TEST(TnaxGraphPrinting, PrintGridsPlacesTheFrameInInchesAtTheScreenSize)
{
    PaintedGraph p;
    TnaxGraph &g = p.g;
    TBitmap page(2400, 1600, 300);
    page.Canvas().Brush = {clBlack, bsSolid};
    page.Canvas().FillRect({0, 0, 2400, 1600});
    g.PrinterCanvas = &page.Canvas();
    g.PrintGrids(1.0f, 0.5f, 0); // one inch in, half an inch down, as large as on a 96 dpi screen
    const int width = int(g.width() / 96.0 * 300), height = int(g.height() / 96.0 * 300);
    const QImage &img = page.Image();
    EXPECT_EQ(at(img, 299, 152), clBlack);
    EXPECT_EQ(at(img, 300, 152), g.HighlightColor());
    EXPECT_EQ(at(img, 300 + width, 152), g.ShadowColor());
    EXPECT_EQ(at(img, 301 + width, 152), clBlack);
    EXPECT_EQ(at(img, 302, 150 + height), g.ShadowColor());
    EXPECT_EQ(at(img, 302, 151 + height), clBlack);
}

TEST(TnaxGraphPrinting, DashedPrinterLinesEndExactlyAtTheirTargets)
{
    TnaxGraph g;
    // On a 96 dpi preview canvas the dash is 16 mm = 60 px, the gap 12 mm = 45 px.
    struct Case {
        TPoint from, to;
        TPoint ink, gap;
    } cases[] = {
        {{10, 100}, {210, 100}, {40, 100}, {90, 100}},
        {{210, 120}, {10, 120}, {180, 120}, {130, 120}},
        {{300, 10}, {300, 210}, {300, 40}, {300, 90}},
        {{320, 210}, {320, 10}, {320, 180}, {320, 130}},
    };
    for (const Case &c : cases) {
        TBitmap b(400, 260);
        TCanvas &canvas = b.Canvas();
        canvas.Pen = {clBlack, 3, psDash, pmCopy};
        g.SimularDashDot(canvas, c.from, c.to);
        EXPECT_EQ(canvas.PenPos(), c.to);
        EXPECT_EQ(canvas.Pen.Style, psDash) << "the pen style comes back";
        EXPECT_EQ(canvas.Pixel(c.ink.x, c.ink.y), clBlack);
        EXPECT_EQ(canvas.Pixel(c.gap.x, c.gap.y), clWhite);
        EXPECT_EQ(canvas.Pixel(c.to.x, c.to.y), clBlack) << "the last piece reaches the target";
        const int sx = (c.to.x > c.from.x) - (c.to.x < c.from.x), sy = (c.to.y > c.from.y) - (c.to.y < c.from.y);
        EXPECT_EQ(canvas.Pixel(c.to.x + 3 * sx, c.to.y + 3 * sy), clWhite) << "and stops there";
    }

    // A diagonal runs along the real slope: every inked pixel lies on the line.
    TBitmap b(400, 400);
    b.Canvas().Pen = {clBlack, 1, psDashDot, pmCopy};
    g.SimularDashDot(b.Canvas(), {0, 0}, {300, 100});
    int inked = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            if (b.Canvas().Pixel(x, y) == clBlack) {
                ++inked;
                EXPECT_LE(std::abs(3 * y - x), 3) << x << "," << y;
            }
    EXPECT_GT(inked, 150);
    EXPECT_LT(inked, 290);
    EXPECT_EQ(b.Canvas().PenPos(), (TPoint{300, 100}));
}

namespace {

// Printed pixels in one run down a column: the first and last row.
struct Rows {
    int first, last;
};
std::ostream &operator<<(std::ostream &out, const Rows &r) { return out << "[" << r.first << ", " << r.last << "]"; }

// The runs of pixels down column x, from row `top` to `bottom`, whose colour passes `ink`.
std::vector<Rows> runsDown(const QImage &page, int x, int top, int bottom, const std::function<bool(QColor)> &ink)
{
    std::vector<Rows> runs;
    for (int y = top; y <= bottom; ++y) {
        if (!ink(page.pixelColor(x, y)))
            continue;
        if (!runs.empty() && runs.back().last == y - 1)
            runs.back().last = y;
        else
            runs.push_back({y, y});
    }
    return runs;
}

// The inked pieces of a printed dash pattern (pixel lengths, inked first) drawn upwards from
// row `from` to row `to`, top first: a piece, inked or not, that reaches `to` is drawn to it.
std::vector<Rows> dashesUp(int from, int to, const std::vector<int> &pattern)
{
    std::vector<Rows> pieces;
    int row = from;
    for (std::size_t i = 0;; i = (i + 1) % pattern.size()) {
        const bool inked = i % 2 == 0;
        const int next = row - pattern[i];
        if (next <= to) {
            if (!inked && !pieces.empty() && pieces.back().first == row)
                pieces.back().first = to;
            else
                pieces.push_back({to, row});
            std::reverse(pieces.begin(), pieces.end()); // top first, as a page is read
            return pieces;
        }
        if (inked)
            pieces.push_back({next, row});
        row = next;
    }
}

// A PDF page rendered by pdftoppm at `dpi`, without anti-aliasing when `sharp`.
QImage renderPdf(const QString &pdf, int dpi, bool sharp)
{
    const QString stem = pdf + QStringLiteral("-pagina");
    QStringList args{"-r", QString::number(dpi), "-png", "-singlefile"};
    if (sharp)
        args << QStringList{"-aa", "no", "-aaVector", "no"};
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), args << pdf << stem);
    if (!render.waitForFinished(60000) || render.exitCode() != 0) {
        ADD_FAILURE() << "pdftoppm: " << render.readAllStandardError().toStdString();
        return {};
    }
    return QImage(stem + QStringLiteral(".png"));
}

} // namespace

// The ventilometry charts print their thresholds as dashed lines, one of them on the second Y
// axis: printed pen width 3, so the dashes are drawn piece by piece in millimetres of paper.
TEST(TnaxGraphPrinting, DashedThresholdsPrintInMillimetresAndEndAtTheirValuesOnEitherYAxis)
{
    TnaxGraph g;
    g.SetSecondYaxis(true);
    g.YAxis2()->SetScalePerDivision(100); // 0 to 300 beside the first axis' 0 to 30
    g.Repaint();
    g.SetPrinterPenWidth(3);
    g.SetUseSecondYAxis(true);
    g.SetPlotColor(clRed);
    g.SetPenStyle(psDash);
    g.MoveScaledTo(13, 50);
    g.LineScaledTo(13, 250);
    g.SetUseSecondYAxis(false);
    g.SetPlotColor(clBlue);
    g.SetPenStyle(psDashDotDot);
    g.MoveScaledTo(17, 0);
    g.LineScaledTo(17, 30); // the whole height, as a threshold is drawn

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("limiares.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setResolution(300);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        TPrinterCanvas printer(&writer);
        g.PrinterCanvas = &printer;
        g.Imprime(0, 0, 1, 1, 2000, 2000);
        g.PrinterCanvas = nullptr;
        ASSERT_TRUE(printer.End());
    }
    const QImage page = renderPdf(pdf, 300, true);
    ASSERT_FALSE(page.isNull());
    page.copy(0, 0, 2000, 2000).save(QDir(testsupport::outputFolder()).filePath(QStringLiteral("TnaxGraph-limiares.png")));

    // The printed plot keeps its share of the control, centred on the 2000-pixel square.
    const int plotWidth = int(192.0 * 2000 / g.width() + 0.5), plotHeight = int(192.0 * 2000 / g.height() + 0.5);
    const int left = (2000 - plotWidth) / 2, top = (2000 - plotHeight) / 2, bottom = top + plotHeight;
    auto column = [&](double x) { return left + int(x / 30 * plotWidth + 0.5); };
    auto red = [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
    auto blue = [](QColor c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; };
    // At 300 dpi: dash 4 mm = 47 px, dot 0.5 mm = 6 px, gap 3 mm = 35 px (1.8 mm = 21 px
    // between dashes and dots).
    struct Line {
        const char *name;
        int x, from, to;
        std::function<bool(QColor)> ink;
        std::vector<int> pattern;
    } lines[] = {
        {"dashes 50 to 250 on the second axis", column(13), bottom - int(50.0 / 300 * plotHeight + 0.5),
         bottom - int(250.0 / 300 * plotHeight + 0.5), red, {47, 35}},
        {"dash-dot-dot 0 to 30 on the first axis", column(17), bottom, top, blue, {47, 21, 6, 21, 6, 21}},
    };
    for (const Line &l : lines) {
        SCOPED_TRACE(l.name);
        const std::vector<Rows> expected = dashesUp(l.from, l.to, l.pattern);
        const std::vector<Rows> printed = runsDown(page, l.x, 0, 1999, l.ink);
        ASSERT_EQ(printed.size(), expected.size()) << ::testing::PrintToString(printed);
        // Every piece is inked where the pattern puts it, the last one up to the line's end;
        // the round ends of the 3-pixel pen reach at most 2 pixels further.
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_LE(printed[i].first, expected[i].first) << "piece " << i;
            EXPECT_GE(printed[i].first, expected[i].first - 2) << "piece " << i;
            EXPECT_GE(printed[i].last, expected[i].last) << "piece " << i;
            EXPECT_LE(printed[i].last, expected[i].last + 2) << "piece " << i;
        }
    }
    // The full-height line stops at the plot's top edge: its round end is clipped there.
    EXPECT_EQ(runsDown(page, column(17), 0, 1999, blue).front().first, top);
}

TEST(TnaxGraphPrinting, AFailedPrintIsLoggedAndLeavesTheFlagsAsTheyWere)
{
    EventLogCapture log;
    PaintedGraph p;
    TnaxGraph &g = p.g;
    g.SetTitle(QStringLiteral("FC (bpm)"));
    g.MoveScaledTo(0, 0);
    g.LineScaledTo(10, 10);
    g.Imprime(0, 0, 1, 1, 1000, 1000);
    g.PrintGrids(0, 0, 0);
    const auto entries = log.sink->Entries();
    ASSERT_EQ(entries.size(), 2u);
    for (const auto &e : entries) {
        EXPECT_EQ(e.type, platform::eventlog::EntryType::Error);
        EXPECT_TRUE(e.message.contains(QStringLiteral("FC (bpm)"))) << e.message.toStdString();
    }
    EXPECT_TRUE(g.ScreenEnabled);
    EXPECT_FALSE(g.PrintFlag());
    // The graph keeps recording after the failure.
    g.LineScaledTo(20, 20);
    EXPECT_EQ(g.Comandos().size(), 27);
}

namespace {

// A heart-rate trend as the report prints it: one sample every 15 s, the first segment flat.
void desenhaTendenciaFC(TnaxGraph &g)
{
    g.SetTitle(QStringLiteral("FC (bpm)"));
    g.XAxis()->SetAxisLabel(QStringLiteral("Tempo (min)"));
    g.XAxis()->SetScalePerDivision(5);
    g.XAxis()->SetNumberOfDecimals(0);
    g.YAxis()->SetAxisLabel(QString());
    g.YAxis()->SetOriginValue(60);
    g.YAxis()->SetScalePerDivision(40);
    g.YAxis()->SetNumberOfDecimals(0);
    g.SetMinorXGridDivisions(5);
    g.Refresh();
    g.Repaint();
    g.SetPlotColor(clRed);
    g.SetPenWidth(2);
    g.SetPrinterPenWidth(3);
    float previous = 72;
    g.MoveScaledTo(0, previous);
    for (int k = 0; k < 48; ++k) {
        const float fc = k < 36 ? 72 + 2.6f * k + 3 * std::sin(k * 0.9f) : 165 - 4.5f * (k - 36);
        g.LineScaledTo((k + 1) * 0.25f, fc);
        previous = fc;
    }
    g.SetSymbolStyle(Circle, 3, 1, clBlack, clYellow, bsSolid);
    g.DrawSymbolScaled(9.0f, 165);
}

} // namespace

TEST(TnaxGraphPictures, HeartRateTrendOnScreen)
{
    TnaxGraph g;
    desenhaTendenciaFC(g);
    g.Repaint();
    const QImage &img = g.BackBuffer();
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (at(img, x, y) == clRed) {
                ++red;
                EXPECT_TRUE(g.CursorInPlotArea(x, y)) << x << "," << y;
            }
    EXPECT_GT(red, 150);
    testsupport::saveWidgetPng(g, "TnaxGraph-tendencia-FC");
}

TEST(TnaxGraphPictures, PrintedToPdfAndRenderedByPdftoppm)
{
    TnaxGraph g;
    desenhaTendenciaFC(g);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("grafico.pdf"));
    int pageWidth = 0, pageHeight = 0;
    {
        QPdfWriter writer(pdf);
        writer.setResolution(300);
        TPrinterCanvas printer(&writer);
        pageWidth = printer.Width();
        pageHeight = printer.Height();
        g.PrinterCanvas = &printer;
        g.Imprime(0.1f, 0.1f, 0.8f, 0.4f, pageWidth, pageHeight);
        g.PrinterCanvas = nullptr;
        ASSERT_TRUE(printer.End());
    }
    const QImage page = renderPdf(pdf, 100, false);
    ASSERT_FALSE(page.isNull());
    page.save(QDir(testsupport::outputFolder()).filePath(QStringLiteral("TnaxGraph-impresso.png")));

    // The red trend lies inside the printed place, spread over most of its width.
    const double scale = page.width() / double(pageWidth);
    int minX = page.width(), maxX = -1, minY = page.height(), maxY = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    ASSERT_GE(maxX, 0) << "no red trend on the page";
    EXPECT_GE(minX, 0.1 * pageWidth * scale);
    EXPECT_LE(maxX, 0.9 * pageWidth * scale);
    EXPECT_GE(minY, 0.1 * pageHeight * scale);
    EXPECT_LE(maxY, 0.5 * pageHeight * scale);
    EXPECT_GT(maxX - minX, 0.4 * pageWidth * scale);
}

TEST(TnaxGraphEvents, MouseEventsGiveControlPixelsAndDesignModeShowsTheZigzag)
{
    PaintedGraph p;
    TnaxGraph &g = p.g;
    g.show();
    float vx = 0, vy = 0;
    int clicks = 0;
    g.OnMouseDown = [&](TnaxGraph *sender, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
        EXPECT_EQ(sender, &g);
        EXPECT_EQ(button, Qt::LeftButton);
        int px, py;
        sender->GetValues(x, y, vx, vy, px, py);
    };
    g.OnClick = [&](TnaxGraph *) { ++clicks; };
    QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(g.Xorigin() + 64, g.Yorigin() - 128));
    EXPECT_FLOAT_EQ(vx, 10);
    EXPECT_FLOAT_EQ(vy, 20);
    EXPECT_EQ(clicks, 1);

    TnaxGraph design(nullptr, true);
    design.Repaint();
    EXPECT_EQ(at(design.BackBuffer(), design.Xorigin() + 1, design.Yorigin() - 1), design.PenColor());
    design.SetUseSecondYAxis(true);
    EXPECT_TRUE(design.Comandos().isEmpty()) << "the axis switch records nothing in design mode";
}

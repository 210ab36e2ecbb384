// Replaying a chart's display list of 10,000 points: on the screen canvas at every paint, and
// into a 300 dpi page image when a report prints the chart. Each is reported against plain
// QPainter drawing the same polyline on the same kind of image (counter *_over_qpainter, above
// 1: the chart is slower by that factor).
#include "components/TnaxGraph.h"
#include "platform/canvas/TBitmap.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace platform::canvas;

namespace {

constexpr int kPoints = 10000;

// A trend of kPoints samples over 30 minutes, drawn into the chart's list.
void fill(TnaxGraph &g)
{
    g.XAxis()->SetScalePerDivision(10);
    g.YAxis()->SetOriginValue(60);
    g.YAxis()->SetScalePerDivision(50);
    g.Refresh();
    g.AtualizarControles = false;
    g.SetPlotColor(clRed);
    for (int i = 0; i < kPoints; ++i) {
        const float x = 30.0f * i / kPoints, y = float(110 + 40 * std::sin(i * 0.01) + 5 * std::sin(i * 0.7));
        if (i == 0)
            g.MoveScaledTo(x, y);
        else
            g.LineScaledTo(x, y);
    }
    g.AtualizarControles = true;
}

QPolygon polygonOf(int left, int bottom, double sx, double sy)
{
    QPolygon p(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const double x = 30.0 * i / kPoints, y = 110 + 40 * std::sin(i * 0.01) + 5 * std::sin(i * 0.7);
        p.setPoint(i, left + int(x * sx + 0.5), bottom - int((y - 60) * sy + 0.5));
    }
    return p;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_ReplayOnScreen(benchmark::State &state)
{
    TnaxGraph g;
    fill(g);
    g.Repaint();
    const QPolygon plain = polygonOf(g.Xorigin(), g.Yorigin(), 64.0 / 10, 64.0 / 50);
    QImage image(g.width(), g.height(), QImage::Format_RGB32);
    double chart = 0, baseline = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        g.DesenhaGrafico(g.Canvas());
        const auto t1 = std::chrono::steady_clock::now();
        {
            QPainter p(&image);
            p.setClipRect(QRect(g.Xorigin(), g.Yend(), g.Xend() - g.Xorigin() + 1, g.Yorigin() - g.Yend() + 1));
            p.setPen(QPen(Qt::red, 1));
            p.drawPolyline(plain);
        }
        const auto t2 = std::chrono::steady_clock::now();
        chart += seconds(t1 - t0);
        baseline += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["points_per_second"] = benchmark::Counter(double(kPoints) * state.iterations() / chart);
    state.counters["screen_over_qpainter"] = chart / baseline;
}
BENCHMARK(BM_ReplayOnScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PrintAt300Dpi(benchmark::State &state)
{
    TnaxGraph g;
    fill(g);
    g.Repaint();
    g.SetPrinterPenWidth(3);
    // An A4 page image at 300 dpi; the chart takes 80 % of its width and 40 % of its height.
    TBitmap page(2480, 3508, 300);
    g.PrinterCanvas = &page.Canvas();
    QImage image(2480, 3508, QImage::Format_RGB32);
    g.Imprime(0.1f, 0.1f, 0.8f, 0.4f, 2480, 3508);
    const double plotWidth = 192.0 * int(2480 * 0.8 + 0.5) / g.width();
    const double plotHeight = 192.0 * int(3508 * 0.4 + 0.5) / g.height();
    const QPolygon plain = polygonOf(400, 1400, plotWidth / 30, plotHeight / 150);
    double chart = 0, baseline = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        g.Imprime(0.1f, 0.1f, 0.8f, 0.4f, 2480, 3508);
        const auto t1 = std::chrono::steady_clock::now();
        {
            QPainter p(&image);
            p.setPen(QPen(Qt::red, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawPolyline(plain);
        }
        const auto t2 = std::chrono::steady_clock::now();
        chart += seconds(t1 - t0);
        baseline += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    state.counters["print_over_qpainter"] = chart / baseline;
}
BENCHMARK(BM_PrintAt300Dpi)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace


// Frames per second of trace drawing: 13 polylines of 400 points per frame (the thirteen leads
// of a strip, one point per column) through the canvas, against plain QPainter drawing the
// same polylines on the same kind of image with a one-pixel pen. Reported as counters:
// canvas_fps, qpainter_fps and canvas_over_qpainter (above 1: the canvas is faster).
#include "platform/canvas/TBitmap.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

using platform::canvas::TBitmap;
using platform::canvas::TPoint;

namespace {

constexpr int kLeads = 13, kPoints = 400, kWidth = 820, kHeight = 1000, kFrames = 8;

// kFrames frames of kLeads ECG-like polylines: a slow wave with a sharp spike every 100
// columns, each frame shifted, leads laid out in two columns of bands 140 pixels high.
std::vector<std::vector<TPoint>> makeFrames()
{
    std::vector<std::vector<TPoint>> frames;
    for (int f = 0; f < kFrames; ++f)
        for (int lead = 0; lead < kLeads; ++lead) {
            std::vector<TPoint> line(kPoints);
            const int left = (lead % 2) * 410 + 5, base = (lead / 2) * 140 + 70;
            for (int j = 0; j < kPoints; ++j) {
                const int phase = (j + f * 37 + lead * 11) % 100;
                const double spike = phase < 6 ? (phase < 3 ? -20.0 * phase : -20.0 * (6 - phase)) : 0.0;
                const double wave = 12.0 * std::sin((j + f * 5) * 0.063);
                line[j] = {left + j, base + int(spike + wave)};
            }
            frames.push_back(std::move(line));
        }
    return frames;
}

void BM_CanvasPolylinesAgainstQPainter(benchmark::State &state)
{
    const auto lines = makeFrames();
    std::vector<QPolygon> polygons;
    for (const auto &line : lines) {
        QPolygon p(kPoints);
        for (int j = 0; j < kPoints; ++j)
            p.setPoint(j, line[j].x, line[j].y);
        polygons.push_back(p);
    }

    TBitmap bitmap(kWidth, kHeight);
    QImage plain(kWidth, kHeight, QImage::Format_RGB32);
    plain.fill(Qt::white);
    const platform::canvas::TColor colours[2] = {platform::canvas::clBlack, platform::canvas::clRed};

    using Clock = std::chrono::steady_clock;
    double canvasSeconds = 0, plainSeconds = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const int f = int(frames % kFrames);
        const auto t0 = Clock::now();
        platform::canvas::TCanvas &c = bitmap.Canvas();
        c.Pen.Color = colours[frames % 2];
        for (int lead = 0; lead < kLeads; ++lead)
            c.Polyline(lines[std::size_t(f * kLeads + lead)].data(), kPoints);
        const auto t1 = Clock::now();
        {
            QPainter p(&plain);
            p.setPen(QPen(QColor::fromRgb(platform::canvas::toQRgb(colours[frames % 2])), 1));
            for (int lead = 0; lead < kLeads; ++lead)
                p.drawPolyline(polygons[std::size_t(f * kLeads + lead)]);
        }
        const auto t2 = Clock::now();
        const double canvas = std::chrono::duration<double>(t1 - t0).count();
        canvasSeconds += canvas;
        plainSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(canvas);
        ++frames;
    }
    benchmark::DoNotOptimize(bitmap.Image().constBits());
    benchmark::DoNotOptimize(plain.constBits());
    const double canvasFps = double(frames) / canvasSeconds, plainFps = double(frames) / plainSeconds;
    state.counters["canvas_fps"] = canvasFps;
    state.counters["qpainter_fps"] = plainFps;
    state.counters["canvas_over_qpainter"] = canvasFps / plainFps;
}

} // namespace

BENCHMARK(BM_CanvasPolylinesAgainstQPainter)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

/*
 * Draws a chart with a grid, up to two Y axes, lines and symbols, on the screen and on a printer
 * canvas. Drawing calls go to the canvases in force and are also appended to list_, a byte list of
 * opcodes whose points are stored in axis units, not pixels. Paint and Imprime draw the background
 * and grid and then replay that list through the same scaled drawing calls, each with its own
 * scale. CalculaDimensoes derives the screen geometry from axes, fonts and margins and must have
 * run before coordinates are converted; ensureGeometry sees to that. The flags calculating_,
 * painting_ and replaying_ keep these steps from re-entering or recording themselves.
 */
#include "components/TnaxGraph.h"

#include "platform/canvas/TPrinterCanvas.h"
#include "platform/eventlog/EventLog.h"
#include "platform/text/RegionalSettings.h"

#include <QMouseEvent>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

using namespace platform::canvas;

namespace {

// Runs a function when the scope ends, also on an exception.
template <class F>
struct AtExit {
    // Captured references must outlive this object, so it is declared after the variables its
    // function restores.
    F f;
    ~AtExit() { f(); }
};
// Lets a declaration such as AtExit done{...} deduce the type of the lambda, which has no name
// that could be written out.
template <class F>
AtExit(F) -> AtExit<F>;

// trunc cuts toward zero, as every rounding of this control does.
int trunc0(double v) { return static_cast<int>(v); }

// Printers get real millimetre sizes; any other canvas is a preview.
bool isPrinter(const TCanvas &canvas) { return dynamic_cast<const TPrinterCanvas *>(&canvas) != nullptr; }

// Little-endian operands of the display list.
void putInt32(QByteArray &out, std::int32_t v)
{
    // The list has a fixed byte order whatever the machine's own is, and ListReader converts back.
    const std::int32_t le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), 4);
}
void putFloat(QByteArray &out, float v)
{
    // The bit pattern is copied, not converted, so the float comes back from the list exactly as
    // it was stored.
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putInt32(out, std::int32_t(bits));
}

// A reader over the display list that refuses to read past its end.
class ListReader {
public:
    // Keeps a bare pointer into the list, so the list must neither be changed nor destroyed while
    // a reader is in use.
    explicit ListReader(const QByteArray &list) : data_(list.constData()), size_(list.size()) {}
    bool atEnd() const { return pos_ >= size_; }
    // The read methods do not check the end themselves; callers ask this with operandSize before
    // they take any operand.
    bool has(qsizetype n) const { return size_ - pos_ >= n; }
    std::uint8_t byte() { return std::uint8_t(data_[pos_++]); }
    std::int32_t int32()
    {
        std::int32_t v;
        // Operands follow one-byte opcodes and so may lie at unaligned addresses; memcpy reads
        // them correctly there.
        std::memcpy(&v, data_ + pos_, 4);
        pos_ += 4;
        return qFromLittleEndian(v);
    }
    float float32()
    {
        const std::uint32_t bits = std::uint32_t(int32());
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }

private:
    const char *data_;
    qsizetype size_;
    qsizetype pos_ = 0;
};

// Operand bytes of each opcode; 0 for bytes that are no opcode (skipped alone).
int operandSize(std::uint8_t op)
{
    // These sizes must match what the record functions write and what replay and getComandos read.
    // Opcode 11 takes 21 bytes: five 32-bit integers and one byte for the fill style. Points take
    // two floats, 8 bytes.
    switch (op) {
    case 1: case 2: case 10: return 8;
    case 5: case 6: return 0;
    case 7: case 9: return 4;
    case 8: return 1;
    case 11: return 21;
    default: return 0;
    }
}

// Event number of the chart's entries in the event log.
constexpr int eventoGrafico = 0;

} // namespace

TnaxGraph::TnaxGraph(QWidget *parent, bool designMode)
    : TCanvasPanel(parent),
      xAxis_(std::make_unique<TAxis>()),
      yAxis_(std::make_unique<TAxis>()),
      yAxis2_(std::make_unique<TAxis>()),
      title_(QStringLiteral("Título do Gráfico")),
      titleFont_{QStringLiteral("Arial"), 10, clBlack, fsBold},
      color_(clBtnFace),
      highlightColor_(clBtnHighlight),
      shadowColor_(clBtnShadow),
      majorGridColor_(clBlack),
      minorGridColor_(clSilver),
      plotAreaColor_(clWhite),
      penColor_(clRed),
      penStyle_(psSolid),
      penMode_(pmCopy),
      symbolBorderColor_(clBlack),
      symbolFillColor_(clWhite),
      symbolFillStyle_(bsSolid),
      designMode_(designMode)
{
    // The kinds are set before OnChange is connected, so the constructor triggers no geometry
    // calculation through them. desenhaEixo later chooses the layout of the numbers by this kind.
    xAxis_->SetAxisKind(TAxis::XAxisKind);
    yAxis_->SetAxisKind(TAxis::YAxisKind);
    yAxis2_->SetAxisKind(TAxis::SecondYAxisKind);
    for (TAxis *axis : {xAxis_.get(), yAxis_.get(), yAxis2_.get()})
        axis->OnChange = [this](TAxis *) { Invalida(); };
    // This is the base panel's hook, which leads into Paint; the chart's own OnPaint is a separate
    // hook that Paint raises at its end.
    TCanvasPanel::OnPaint = [this] { Paint(); };
    // Without tracking, Qt delivers move events only while a button is held, and OnMouseMove would
    // miss plain hovering.
    setMouseTracking(true);
    resize(300, 300);
}

TnaxGraph::~TnaxGraph() = default;

// ---- Mouse --------------------------------------------------------------------------------

void TnaxGraph::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // Remembered so that the release can tell a click that began on this control from a button
    // merely let go over it.
    if (event->button() == Qt::LeftButton)
        leftPressed_ = true;
    if (OnMouseDown)
        OnMouseDown(this, event->button(), event->modifiers(), p.x(), p.y());
}

void TnaxGraph::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (OnMouseMove)
        OnMouseMove(this, Qt::NoButton, event->modifiers(), p.x(), p.y());
}

void TnaxGraph::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // A click needs the left button pressed here and released inside the control. It is decided
    // before the handlers run, so an OnMouseUp handler that resizes the chart does not alter the
    // outcome.
    const bool click = event->button() == Qt::LeftButton && leftPressed_ && rect().contains(p);
    if (event->button() == Qt::LeftButton)
        leftPressed_ = false;
    if (OnMouseUp)
        OnMouseUp(this, event->button(), event->modifiers(), p.x(), p.y());
    // OnClick comes after OnMouseUp for the same release.
    if (click && OnClick)
        OnClick(this);
}

void TnaxGraph::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the second press of a double click here instead of to mousePressEvent, so
    // leftPressed_ stays false and the release that follows raises OnMouseUp but no second
    // OnClick.
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick(this);
}

// ---- Properties ---------------------------------------------------------------------------

namespace {

// Tells the setters whether the value really changed, so that setting an equal value costs no new
// geometry and no repaint.
template <class T>
bool store(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

void TnaxGraph::SetTitle(const QString &value)
{
    if (store(title_, value))
        Invalida();
}

void TnaxGraph::SetTitleFont(const TFont &value)
{
    if (store(titleFont_, value))
        Invalida();
}

void TnaxGraph::SetTitleOffset(int value)
{
    // The sign is dropped before the comparison: -5 over a stored 5 counts as no change.
    if (store(titleOffset_, std::abs(value)))
        Invalida();
}

void TnaxGraph::SetBorder(bool value)
{
    if (store(border_, value))
        Invalida();
}

void TnaxGraph::SetColor(TColor value)
{
    if (store(color_, value))
        Invalida();
}

void TnaxGraph::SetHighlightColor(TColor value)
{
    if (store(highlightColor_, value))
        Invalida();
}

void TnaxGraph::SetShadowColor(TColor value)
{
    if (store(shadowColor_, value))
        Invalida();
}

void TnaxGraph::SetMajorGrid(bool value)
{
    if (store(majorGrid_, value))
        Invalida();
}

void TnaxGraph::SetMajorGridColor(TColor value)
{
    if (store(majorGridColor_, value))
        Invalida();
}

void TnaxGraph::SetMinorGrid(bool value)
{
    if (store(minorGrid_, value))
        Invalida();
}

void TnaxGraph::SetMinorGridColor(TColor value)
{
    if (store(minorGridColor_, value))
        Invalida();
}

void TnaxGraph::SetMinorXGridDivisions(int value)
{
    // The absolute value keeps the count of grid steps from going negative; 0 leaves out the minor
    // lines of this direction in drawGrid.
    if (store(minorXGridDivisions_, std::abs(value)))
        Invalida();
}

void TnaxGraph::SetMinorYGridDivisions(int value)
{
    if (store(minorYGridDivisions_, std::abs(value)))
        Invalida();
}

void TnaxGraph::SetPlotAreaColor(TColor value)
{
    if (store(plotAreaColor_, value))
        Invalida();
}

void TnaxGraph::SetSecondYaxis(bool value)
{
    if (store(secondYaxis_, value))
        Invalida();
}

void TnaxGraph::SetTBmargin(int value)
{
    // Asks for a repaint in run mode too, unlike the setters that go through Invalida. The new
    // margin enters the geometry at the next CalculaDimensoes, which Paint runs before it draws.
    if (store(tbMargin_, std::abs(value)))
        Invalidate();
}

void TnaxGraph::SetLRmargin(int value)
{
    if (store(lrMargin_, std::abs(value)))
        Invalidate();
}

void TnaxGraph::SetPenColor(TColor value)
{
    // There is no test for an equal value here: each call is recorded, so the replay meets the
    // colour change at the same place between the lines.
    penColor_ = value;
    if (printing_ && PrinterCanvas)
        PrinterCanvas->Pen.Color = value;
    if (ScreenEnabled)
        recordValue(7, value);
}

void TnaxGraph::SetPenWidth(int value)
{
    // This width is for the screen; printer lines take printerPenWidth_ instead.
    penWidth_ = std::abs(value);
    if (ScreenEnabled)
        recordValue(9, penWidth_);
}

void TnaxGraph::SetPenStyle(TPenStyle value)
{
    penStyle_ = value;
    if (ScreenEnabled) {
        // The style is recorded as a single byte, the operand size that opcode 8 has in
        // operandSize.
        const std::uint8_t style = value;
        record(8, &style, 1);
    }
}

void TnaxGraph::SetUseSecondYAxis(bool value)
{
    if (value == useSecondYAxis_)
        return;
    useSecondYAxis_ = value;
    // In design mode only the choice is stored; scale and list stay as they are.
    if (designMode_)
        return;
    const TAxis &a = yAxisInUse();
    // Pixels per axis unit. A division 30 pixels wide that stands for 5 units gives 6. The width
    // comes from the first axis, since both Y axes share their divisions, and only the units per
    // division differ.
    yScale_ = float(yAxis_->DivisionWidth() / a.ScalePerDivision());
    printerYScale_ = float(double(printedPlotHeight_) / yAxis_->NumberOfDivisions() / a.ScalePerDivision());
    // The switch goes into the list because the points recorded after it are in units of the newly
    // chosen axis.
    if (!replaying_)
        record(value ? 6 : 5);
}

void TnaxGraph::SetPlotDestination(TPlotDestination value)
{
    plotDestination_ = value;
    // ScreenEnabled also governs the recording of points and pen changes, so what is plotted with
    // PrinterOnly does not appear in a later replay.
    ScreenEnabled = value != PrinterOnly;
    printing_ = value != ScreenOnly;
}

void TnaxGraph::SetPrinterPenWidth(int value)
{
    if (!store(printerPenWidth_, value))
        return;
    // Passed on at once, for code that draws on the printer canvas directly; printerLine sets the
    // width again for each line.
    if (PrinterCanvas)
        PrinterCanvas->Pen.Width = value;
}

// ---- Geometry -----------------------------------------------------------------------------

void TnaxGraph::Invalida()
{
    // CalculaDimensoes changes the second Y axis, whose OnChange leads back here; the flag stops
    // that circle.
    if (calculating_)
        return;
    CalculaDimensoes();
    // Outside design mode a property change updates the geometry but asks for no repaint itself;
    // several properties can be set and then shown together with Atualiza.
    if (designMode_)
        Invalidate();
}

// The conversions and drawing calls start here, so they work even before the first Paint. After
// the first calculation this is only a test of the flag.
void TnaxGraph::ensureGeometry()
{
    if (geometryStale_)
        CalculaDimensoes();
}

void TnaxGraph::CalculaDimensoes()
{
    if (calculating_)
        return;
    // Stays set until the block ends, also on an exception. The resize after the block runs with
    // the flag already cleared and the new geometry complete.
    calculating_ = true;
    {
        AtExit done{[this] { calculating_ = false; }};
        // The second Y axis shares the divisions of the first.
        if (secondYaxis_) {
            yAxis2_->SetNumberOfDivisions(yAxis_->NumberOfDivisions());
            yAxis2_->SetDivisionWidth(yAxis_->DivisionWidth());
        }
        // Ten divisions of 30 pixels make a plot 300 pixels wide. The control takes its size from
        // the plot, not the plot from the control.
        plotWidth_ = xAxis_->NumberOfDivisions() * xAxis_->DivisionWidth();
        plotHeight_ = yAxis_->NumberOfDivisions() * yAxis_->DivisionWidth();
        xScale_ = float(xAxis_->DivisionWidth() / xAxis_->ScalePerDivision());
        // Uses the Y axis in force, so recalculating the geometry does not undo a switch to the
        // second axis.
        yScale_ = float(yAxis_->DivisionWidth() / yAxisInUse().ScalePerDivision());

        TCanvas &c = Canvas();
        // Measuring texts needs the axis and title fonts on the canvas; the caller's font is put
        // back afterwards.
        const TFont saved = c.Font;
        // Widest and tallest of an axis's numbers; 0 for a custom annotation.
        auto numbers = [&c](const TAxis &axis, int &widest, int &tallest) {
            widest = tallest = 0;
            if (axis.UseCustomAnnotation())
                return;
            c.Font = axis.Font();
            // n divisions have n + 1 numbers, both ends included.
            for (int i = 0; i <= axis.NumberOfDivisions(); ++i) {
                const TSize size = c.TextExtent(axis.NumberText(i));
                widest = std::max(widest, size.cx);
                tallest = std::max(tallest, size.cy);
            }
        };
        auto offset = [](const TAxis &axis) { return axis.UseCustomAnnotation() ? 0 : axis.NumberOffset(); };

        // Space above the plot: margin, title and the gap between them.
        int top = tbMargin_;
        if (!title_.isEmpty()) {
            c.Font = titleFont_;
            top += c.TextHeight(title_) + titleOffset_;
        }
        int w, h;
        numbers(*xAxis_, w, h);
        // Space below the plot: tics, gap and numbers, and then the axis label if there is one.
        int bottom = h + offset(*xAxis_) + tbMargin_ + xAxis_->TicLength();
        if (!xAxis_->AxisLabel().isEmpty()) {
            c.Font = xAxis_->LabelFont();
            bottom += c.TextHeight(xAxis_->AxisLabel()) + xAxis_->AxisLabelOffset();
        }
        numbers(*yAxis_, w, h);
        int left = w + offset(*yAxis_) + lrMargin_ + yAxis_->TicLength();
        int right = 0;
        if (secondYaxis_) {
            // w and h are reused: the first axis's width has already gone into left.
            numbers(*yAxis2_, w, h);
            right = w + offset(*yAxis2_) + lrMargin_ + yAxis2_->TicLength();
        }
        c.Font = saved;
        // Opposite sides get the same space, so the plot sits in the middle and the control's size
        // is xEnd_ + xOrigin_ by yEnd_ + yOrigin_. With top 40 and bottom 55 both become 55; yEnd_
        // is then 57 and, for a plot 300 high, yOrigin_ is 357 and the height 414.
        top = std::max(top, bottom);
        left = std::max(left, right);

        xOrigin_ = left + 2;
        yEnd_ = top + 2;
        xEnd_ = xOrigin_ + plotWidth_;
        // yOrigin_ is the lower edge and yEnd_ the upper one, since pixel rows grow downwards
        // while axis values grow upwards.
        yOrigin_ = yEnd_ + plotHeight_;
        geometryStale_ = false;
    }
    // A visible control repaints for a new size (Paint keeps such a nested call out).
    if (width() != xEnd_ + xOrigin_ || height() != yEnd_ + yOrigin_)
        resize(xEnd_ + xOrigin_, yEnd_ + yOrigin_);
}

int TnaxGraph::RealX2Canvas(float x)
{
    ensureGeometry();
    // The 0.5 rounds to the nearest pixel. With xOrigin_ 50, axis origin 0 and 3 pixels per unit,
    // x = 7 gives 50 + trunc(21.5) = 71.
    return xOrigin_ + trunc0((double(x) - xAxis_->OriginValue()) * xScale_ + 0.5);
}

int TnaxGraph::RealY2Canvas(float y)
{
    ensureGeometry();
    // Subtracted from yOrigin_, because larger values lie higher on the screen.
    return yOrigin_ - trunc0((double(y) - yAxisInUse().OriginValue()) * yScale_ + 0.5);
}

void TnaxGraph::GetValues(int x, int y, float &valueX, float &valueY, int &pixelX, int &pixelY) const
{
    // The pixel distances from the origin are filled in even when the point lies outside the plot;
    // the axis values are then both 0.
    pixelX = x - xOrigin_;
    pixelY = yOrigin_ - y;
    if (!CursorInPlotArea(x, y)) {
        valueX = valueY = 0;
        return;
    }
    // The second axis counts only when it is both shown and selected.
    const TAxis &a = secondYaxis_ && useSecondYAxis_ ? *yAxis2_ : *yAxis_;
    // Position in divisions, then in units: 45 pixels at 30 per division are 1.5 divisions, which
    // at 10 units each and origin 0 make 15.
    const float qx = float(x - xOrigin_) / float(xAxis_->DivisionWidth());
    const float qy = float(yOrigin_ - y) / float(yAxis_->DivisionWidth());
    valueX = float(qx * xAxis_->ScalePerDivision() + xAxis_->OriginValue());
    valueY = float(qy * a.ScalePerDivision() + a.OriginValue());
}

bool TnaxGraph::CursorInPlotArea(int x, int y) const
{
    // All four edges belong to the plot, so a point exactly on an axis still has values.
    return x >= xOrigin_ && x <= xEnd_ && y >= yEnd_ && y <= yOrigin_;
}

// ---- Recording ----------------------------------------------------------------------------

bool TnaxGraph::canRecord() const { return penMode_ == pmCopy && !replaying_; }

void TnaxGraph::record(std::uint8_t opcode, const void *operands, int size)
{
    // operands are appended as they are, so the caller supplies exactly the bytes that operandSize
    // gives for the opcode.
    list_.append(char(opcode));
    if (size > 0)
        list_.append(static_cast<const char *>(operands), size);
}

void TnaxGraph::recordPoint(std::uint8_t opcode, float x, float y)
{
    // x and y are axis values; that is what lets one list serve screen and printer at different
    // scales.
    list_.append(char(opcode));
    putFloat(list_, x);
    putFloat(list_, y);
}

void TnaxGraph::recordValue(std::uint8_t opcode, std::int32_t value)
{
    list_.append(char(opcode));
    putInt32(list_, value);
}

// ---- Drawing ------------------------------------------------------------------------------

TCanvas &TnaxGraph::screenCanvas() { return replayCanvas_ ? *replayCanvas_ : Canvas(); }

void TnaxGraph::screenLine(int x, int y)
{
    TCanvas &c = screenCanvas();
    // During a replay a clip is already set, so the earlier state is put back instead of simply
    // removing the clip.
    const bool hadClip = c.HasClip();
    const TRect oldClip = c.ClipRect();
    // The extra pixel takes in lines that run along the right and lower edges, which
    // CursorInPlotArea also counts as plot.
    c.SetClipRect({xOrigin_, yEnd_, xEnd_ + 1, yOrigin_ + 1});
    // The whole pen is set for each line, so whatever the grid, a symbol or a handler left on the
    // canvas has no effect here. penMode_ is included, which makes XOR cursors possible.
    c.Pen = {penColor_, penWidth_, penStyle_, penMode_};
    c.LineTo(x, y);
    if (hadClip)
        c.SetClipRect(oldClip);
    else
        c.RemoveClip();
}

void TnaxGraph::printerLine(int x, int y)
{
    TCanvas &p = *PrinterCanvas;
    // Printer lines are drawn in copy mode even when the screen line is an XOR cursor.
    p.Pen = {penColor_, printerPenWidth_, penStyle_, pmCopy};
    // Wide lines with a broken style are put together from solid pieces; a width of 1 or a solid
    // style is left to the canvas. PenPos supplies the start, so a move or line must come before.
    if (printerPenWidth_ != 1 && penStyle_ != psSolid)
        SimularDashDot(p, p.PenPos(), {x, y});
    else
        p.LineTo(x, y);
}

int TnaxGraph::printerX(float x) const
{
    // The counterpart of RealX2Canvas with the printed plot's edge and scale; printedPlot must
    // have set both.
    return plotLeft_ + trunc0((double(x) - xAxis_->OriginValue()) * printerXScale_ + 0.5);
}

int TnaxGraph::printerY(float y) const
{
    // printerYScale_ has to belong to the axis that yAxisInUse returns, which is why each switch
    // of axis recomputes it.
    return plotBottom_ - trunc0((double(y) - yAxisInUse().OriginValue()) * printerYScale_ + 0.5);
}

// Screen, list and printer are served independently: the same axis values are converted once for
// each canvas and recorded unconverted.
void TnaxGraph::MoveScaledTo(float x, float y)
{
    ensureGeometry();
    if (ScreenEnabled) {
        if (immediate())
            screenCanvas().MoveTo(RealX2Canvas(x), RealY2Canvas(y));
        if (canRecord())
            recordPoint(1, x, y);
    }
    if (printing_ && PrinterCanvas)
        PrinterCanvas->MoveTo(printerX(x), printerY(y));
}

void TnaxGraph::LineScaledTo(float x, float y)
{
    ensureGeometry();
    if (ScreenEnabled) {
        if (immediate())
            screenLine(RealX2Canvas(x), RealY2Canvas(y));
        // A replay must not append to the list it is reading: ListReader holds a pointer into it,
        // and growth could move the data.
        if (penMode_ != pmCopy || replaying_) {
            // An XOR cursor lasts for one line and never enters the list.
            penMode_ = pmCopy;
            screenCanvas().Pen.Mode = pmCopy;
        } else {
            recordPoint(2, x, y);
        }
    }
    // Outside the screen block, so a printer line is drawn even when ScreenEnabled is false, as it
    // is during Imprime.
    if (printing_ && PrinterCanvas)
        printerLine(printerX(x), printerY(y));
}

void TnaxGraph::DrawSymbolScaled(float x, float y)
{
    ensureGeometry();
    if (ScreenEnabled) {
        if (immediate())
            SymbolOut(RealX2Canvas(x), RealY2Canvas(y), screenCanvas());
        if (canRecord())
            recordPoint(10, x, y);
    }
    if (printing_ && PrinterCanvas) {
        // Set before SymbolOut saves the pen, so this width is also the one in force after the
        // symbol.
        PrinterCanvas->Pen.Width = printerPenWidth_;
        SymbolOut(printerX(x), printerY(y), *PrinterCanvas);
    }
}

// Takes pixels, unlike MoveScaledTo. The screen uses them directly, the printer canvas takes the
// same numbers as its own coordinates, and the list gets axis values worked out by GetValues.
void TnaxGraph::MoveTo(int x, int y)
{
    ensureGeometry();
    if (ScreenEnabled) {
        if (immediate())
            screenCanvas().MoveTo(x, y);
        if (canRecord()) {
            float vx, vy;
            int px, py;
            GetValues(x, y, vx, vy, px, py);
            recordPoint(1, vx, vy);
        }
    }
    if (printing_ && PrinterCanvas)
        PrinterCanvas->MoveTo(x, y);
}

void TnaxGraph::LineTo(int x, int y)
{
    ensureGeometry();
    if (ScreenEnabled) {
        if (immediate())
            screenLine(x, y);
        // As in LineScaledTo, a line in another pen mode returns the pen to copy mode and is not
        // recorded.
        if (penMode_ != pmCopy || replaying_) {
            penMode_ = pmCopy;
            screenCanvas().Pen.Mode = pmCopy;
        } else {
            float vx, vy;
            int px, py;
            GetValues(x, y, vx, vy, px, py);
            recordPoint(2, vx, vy);
        }
    }
    if (printing_ && PrinterCanvas)
        printerLine(x, y);
}

void TnaxGraph::DrawSymbol(int x, int y)
{
    ensureGeometry();
    if (ScreenEnabled) {
        if (canRecord()) {
            float vx, vy;
            int px, py;
            // Turned back into axis values, so the symbol keeps its place on the chart when the
            // list is replayed at another scale.
            GetValues(x, y, vx, vy, px, py);
            recordPoint(10, vx, vy);
        }
        if (immediate())
            SymbolOut(x, y, screenCanvas());
    }
    if (printing_ && PrinterCanvas) {
        PrinterCanvas->Pen.Width = printerPenWidth_;
        SymbolOut(x, y, *PrinterCanvas);
    }
}

void TnaxGraph::PolyLine(const TPoint *points, int count)
{
    // Checked before points[0] is read, so an empty array may be passed. A single point only moves
    // the pen.
    if (count < 1)
        return;
    MoveTo(points[0].x, points[0].y);
    for (int i = 1; i < count; ++i)
        LineTo(points[i].x, points[i].y);
}

void TnaxGraph::PolyLineScaled(const TPoint *points, int count)
{
    if (count < 1)
        return;
    // The integer points are axis values here, not pixels.
    MoveScaledTo(float(points[0].x), float(points[0].y));
    for (int i = 1; i < count; ++i)
        LineScaledTo(float(points[i].x), float(points[i].y));
}

void TnaxGraph::PolySymbol(const TPoint *points, int count, bool connect)
{
    // The line goes first, so the filled symbols lie on top of it.
    if (connect)
        PolyLine(points, count);
    for (int i = 0; i < count; ++i)
        DrawSymbol(points[i].x, points[i].y);
}

void TnaxGraph::PolySymbolScaled(const TPoint *points, int count, bool connect)
{
    if (connect)
        PolyLineScaled(points, count);
    for (int i = 0; i < count; ++i)
        DrawSymbolScaled(float(points[i].x), float(points[i].y));
}

void TnaxGraph::SetSymbolStyle(TSymbolStyle style, int halfHeight, int penWidth, TColor borderColor,
                               TColor fillColor, TBrushStyle fillStyle)
{
    // The fields serve symbols drawn from now on, and the record makes a replay change style at
    // the same point.
    symbolStyle_ = style;
    symbolHalfHeight_ = halfHeight;
    symbolPenWidth_ = penWidth;
    symbolBorderColor_ = borderColor;
    symbolFillColor_ = fillColor;
    symbolFillStyle_ = fillStyle;
    // The half height goes last, after the fill style.
    list_.append(char(11));
    putInt32(list_, style);
    putInt32(list_, penWidth);
    putInt32(list_, borderColor);
    putInt32(list_, fillColor);
    // One byte, where the other operands take four; replay and getComandos read them in this same
    // order.
    list_.append(char(fillStyle));
    putInt32(list_, halfHeight);
}

void TnaxGraph::SymbolOut(int x, int y, TCanvas &canvas)
{
    const TPen savedPen = canvas.Pen;
    const TBrush savedBrush = canvas.Brush;
    const bool printer = isPrinter(canvas);
    // The outline is solid and keeps the pen mode of the canvas. Only the width depends on whether
    // the canvas is a printer.
    canvas.Pen = {symbolBorderColor_, printer ? printerPenWidth_ : symbolPenWidth_, psSolid, savedPen.Mode};
    canvas.Brush = {symbolFillColor_, symbolFillStyle_};
    const int h = symbolHalfHeight_;
    // Printed symbols are six times larger in pixels, to suit the finer resolution. The triangles
    // put one third of their height on the base side of the point and the rest towards the tip:
    // half height 4 gives lower 2 and upper 6 on the screen, 16 and 32 on a printer.
    const int a = printer ? 6 * h : h;
    const int lower = printer ? 12 * h / 3 : 2 * h / 3;
    const int upper = (printer ? 12 * h : 2 * h) - lower;
    auto line = [&canvas](int x1, int y1, int x2, int y2) {
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    auto plus = [&] {
        line(x, y - a, x, y + a + 1);
        line(x - a, y, x + a, y);
    };
    auto cross = [&] {
        line(x - a, y - a, x + a + 1, y + a + 1);
        line(x - a, y + a, x + a + 1, y - a - 1);
    };
    switch (symbolStyle_) {
    case Circle:
        canvas.Ellipse(x - a, y - a, x + a + 1, y + a + 1);
        break;
    case Square:
        canvas.Rectangle(x - a, y - a, x + a + 1, y + a + 1);
        break;
    case TriangleUp: {
        const TPoint p[3] = {{x, y - upper}, {x - a, y + lower}, {x + a, y + lower}};
        canvas.Polygon(p, 3);
        break;
    }
    case TriangleDown: {
        const TPoint p[3] = {{x, y + upper}, {x - a, y - lower}, {x + a, y - lower}};
        canvas.Polygon(p, 3);
        break;
    }
    case Diamond: {
        const TPoint p[4] = {{x, y - a}, {x - a, y}, {x, y + a}, {x + a, y}};
        canvas.Polygon(p, 4);
        break;
    }
    case Plus:
        plus();
        break;
    case Cross:
        cross();
        break;
    case Star:
        plus();
        cross();
        break;
    }
    canvas.Pen = savedPen;
    canvas.Brush = savedBrush;
    // Drawing the shape moved the pen; it returns to the centre so that a following line starts at
    // the point itself.
    canvas.MoveTo(x, y);
}

// ---- Paint and grid -----------------------------------------------------------------------

void TnaxGraph::Clear()
{
    // The flag, the scale and the list are reset together, since an empty list starts on the first
    // Y axis. Pen and symbol settings are kept.
    useSecondYAxis_ = false;
    yScale_ = float(yAxis_->DivisionWidth() / yAxis_->ScalePerDivision());
    list_.clear();
    Invalidate();
}

void TnaxGraph::Atualiza()
{
    // Brings the geometry up to date and then asks for the repaint that Invalida leaves out in run
    // mode.
    CalculaDimensoes();
    Invalidate();
}

void TnaxGraph::Paint()
{
    // CalculaDimensoes below may resize the control, and that can ask for painting again; the
    // nested call returns at once and the outer one finishes the picture.
    if (painting_)
        return;
    painting_ = true;
    AtExit done{[this] { painting_ = false; }};
    CalculaDimensoes();

    TCanvas &c = Canvas();
    // Read after CalculaDimensoes, because that call may have changed the size.
    const int W = width(), H = height();
    c.RemoveClip();
    c.SetTextAlign(TA_LEFT | TA_TOP);
    // Pen and brush share the colour, so the background rectangle shows no outline.
    c.Pen = {color_, 1, psSolid, pmCopy};
    c.Brush = {color_, bsSolid};
    c.Rectangle(0, 0, W, H);
    if (border_) {
        c.Pen.Color = highlightColor_;
        // Left and top edges in the highlight colour, right and bottom in the shadow colour, which
        // gives a raised look.
        c.MoveTo(0, H - 1);
        c.LineTo(0, 0);
        c.LineTo(W - 1, 0);
        c.Pen.Color = shadowColor_;
        c.LineTo(W - 1, H - 1);
        c.LineTo(0, H - 1);
    }
    if (!title_.isEmpty()) {
        c.Font = titleFont_;
        const TSize size = c.TextExtent(title_);
        // Centred over the whole control, with titleOffset_ pixels between the text and the top of
        // the plot.
        c.TextOut((W - size.cx) / 2, yEnd_ - size.cy - titleOffset_, title_);
    }
    DesenhaGrid(c, xOrigin_, yEnd_, plotWidth_, plotHeight_);

    // Design mode shows a sample curve in the current pen and stops there: neither the list nor
    // OnPaint takes part.
    if (designMode_) {
        const int w = plotWidth_, h = plotHeight_;
        c.Pen = {penColor_, penWidth_, penStyle_, pmCopy};
        c.MoveTo(xOrigin_ + 1, yOrigin_ - 1);
        c.LineTo(xOrigin_ + 1 + w / 3, yEnd_ + 1);
        c.LineTo(xOrigin_ + 1 + w / 2, yEnd_ + 1 + 2 * h / 3);
        c.LineTo(xOrigin_ + 1 + 2 * w / 3, yEnd_ + 1);
        c.LineTo(xEnd_ - 1, yOrigin_ - 1);
        c.Pen.Width = 1;
        return;
    }
    if (!list_.isEmpty())
        DesenhaGrafico(c);
    // Raised last, so whatever the handler draws lies on top of the grid and the replayed chart.
    if (OnPaint)
        OnPaint(this);
}

void TnaxGraph::DesenhaGrid(TCanvas &canvas, int left, int top, int width, int height)
{
    drawGrid(canvas, left, top, width, height, false);
}

void TnaxGraph::ImprimeGrid(TCanvas &canvas, int left, int top, int width, int height)
{
    drawGrid(canvas, left, top, width, height, true);
}

void TnaxGraph::drawGrid(TCanvas &canvas, int left, int top, int width, int height, bool printer)
{
    const int right = left + width, bottom = top + height;
    // Fills the plot area first; everything else is drawn over it.
    canvas.Pen = {plotAreaColor_, 1, psSolid, pmCopy};
    canvas.Brush = {plotAreaColor_, bsSolid};
    canvas.Rectangle(left, top, right, bottom);
    canvas.Brush = {color_, bsSolid};

    auto line = [&canvas](int x1, int y1, int x2, int y2) {
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    if (minorGrid_) {
        canvas.Pen = {minorGridColor_, printer ? PrinterMinorGridWidth : 1, psSolid, pmCopy};
        // With 2 minor steps in each of 10 divisions there are 20 steps and 19 lines; the outer
        // edges are left to the major lines.
        const int ny = minorYGridDivisions_ * yAxis_->NumberOfDivisions();
        if (ny > 0) {
            // The position advances in fractions and only the drawn row is rounded, so errors do
            // not pile up. A height of 100 in 8 steps from 0 gives rows 13, 25, 38, 50 and so on.
            const float step = float(height) / float(ny);
            float y = float(top);
            for (int i = 1; i < ny; ++i) {
                y += step;
                const int row = trunc0(y + 0.5);
                line(left + 1, row, right, row);
            }
        }
        const int nx = minorXGridDivisions_ * xAxis_->NumberOfDivisions();
        if (nx > 0) {
            const float step = float(width) / float(nx);
            float x = float(left);
            for (int i = 1; i < nx; ++i) {
                x += step;
                const int column = trunc0(x + 0.5);
                line(column, bottom - 1, column, top);
            }
        }
    }

    // Major lines follow the minor ones and so cover them where they coincide.
    canvas.Pen = {majorGridColor_, printer ? PrinterMajorGridWidth : 1, psSolid, pmCopy};
    const int xDivisions = xAxis_->NumberOfDivisions(), yDivisions = yAxis_->NumberOfDivisions();
    const float ystep = float(height) / float(yDivisions);
    const float xstep = float(width) / float(xDivisions);
    // ty2 is 0 without a second axis, so the horizontal lines then end at the right edge of the
    // plot.
    int tx = xAxis_->TicLength(), ty = yAxis_->TicLength(), ty2 = secondYaxis_ ? yAxis2_->TicLength() : 0;
    // Tic lengths are kept in screen pixels and are enlarged with the printed plot; printedPlot
    // must have set the ratios.
    if (printer) {
        tx = trunc0(tx * ratioX_);
        ty = trunc0(ty * ratioY_);
        ty2 = trunc0(ty2 * ratioY_);
    }
    if (majorGrid_) {
        float y = float(top);
        // Each line runs past the plot by the tic length, so one stroke draws both the grid line
        // and its tics.
        for (int i = 0; i <= yDivisions; ++i, y += ystep) {
            const int row = trunc0(y + 0.5);
            line(left - ty, row, right + ty2, row);
        }
        float x = float(left);
        for (int i = 0; i <= xDivisions; ++i, x += xstep) {
            const int column = trunc0(x + 0.5);
            line(column, bottom + tx, column, top);
        }
    } else {
        float y = float(top);
        // Without the major grid only the tics are drawn here, on both sides when there is a
        // second axis; the two axis lines follow.
        for (int i = 0; i <= yDivisions; ++i, y += ystep) {
            const int row = trunc0(y + 0.5);
            line(left - ty, row, left, row);
            if (secondYaxis_)
                line(right, row, right + ty2, row);
        }
        line(left - ty, bottom, right + ty2, bottom);
        line(left, bottom + tx, left, top);
        float x = float(left);
        for (int i = 0; i <= xDivisions; ++i, x += xstep) {
            const int column = trunc0(x + 0.5);
            line(column, bottom + tx, column, bottom);
        }
    }

    desenhaEixo(*xAxis_, canvas, left, bottom + 1, right, bottom);
    desenhaEixo(*yAxis_, canvas, left, bottom, left, top);
    if (secondYaxis_) {
        // Repeats the sharing done in CalculaDimensoes, because desenhaEixo spaces the numbers by
        // the axis's own division count and width.
        yAxis2_->SetNumberOfDivisions(yAxis_->NumberOfDivisions());
        yAxis2_->SetDivisionWidth(yAxis_->DivisionWidth());
        desenhaEixo(*yAxis2_, canvas, right, bottom, right, top);
    }
}

void TnaxGraph::desenhaEixo(TAxis &axis, TCanvas &canvas, int x1, int y1, int x2, int y2)
{
    // With custom annotation the chart writes neither numbers nor label; CalculaDimensoes reserves
    // no room for the numbers either.
    if (axis.UseCustomAnnotation())
        return;
    canvas.Font = axis.Font();
    const int n = axis.NumberOfDivisions();
    const int s = axis.TicLength() + axis.NumberOffset();
    QStringList texts;
    int tallest = 0;
    // All texts are prepared first, because the tallest one is needed to place the label and the
    // rows.
    for (int i = 0; i <= n; ++i) {
        texts << axis.NumberText(i);
        tallest = std::max(tallest, canvas.TextHeight(texts.back()));
    }
    const QString &label = axis.AxisLabel();

    if (axis.AxisKind() == TAxis::XAxisKind) {
        const int step = trunc0(double(x2 - x1) / n + 0.5);
        // Ratio of the division on this canvas to the one on screen; it enlarges the distances for
        // printing. A 30 pixel division printed 120 wide gives 4, so a gap of 5 becomes 20.
        const float r = float(step) / float(axis.DivisionWidth());
        // One row for all numbers, below the axis by the tic and the number offset.
        const int y = trunc0(y1 + s * r);
        for (int i = 0; i <= n; ++i)
            canvas.TextOut(x1 + i * step - canvas.TextWidth(texts[i]) / 2, y, texts[i]);
        if (!label.isEmpty()) {
            const int lx = (x1 + x2 - canvas.TextWidth(label)) / 2;
            const int ly = trunc0(y + tallest + axis.AxisLabelOffset() * r);
            canvas.Font = axis.LabelFont();
            canvas.TextOut(lx, ly, label);
        }
        return;
    }

    const int step = trunc0(double(y1 - y2) / n + 0.5);
    const float r = float(step) / float(axis.DivisionWidth());
    const bool second = axis.AxisKind() == TAxis::SecondYAxisKind;
    // Numbers stand to the right of the second axis and to the left of the first.
    const int x = second ? trunc0(x1 + s * r) : trunc0(x1 - s * r);
    // Moves up by half the text height, so each number is centred on its tic.
    const int firstRow = y1 - tallest / 2;
    // Numbers of the first axis are right-aligned, so they all end at the same distance from it
    // whatever their length.
    canvas.SetTextAlign((second ? TA_LEFT : TA_RIGHT) | TA_TOP);
    for (int i = 0; i <= n; ++i)
        canvas.TextOut(x, firstRow - i * step, texts[i]);
    if (!label.isEmpty()) {
        const int ly = trunc0(firstRow - n * step - canvas.TextHeight(label) / 2 - axis.AxisLabelOffset() * r);
        canvas.Font = axis.LabelFont();
        // The label above the axis uses the opposite alignment, so it extends towards the middle
        // of the chart and not out over the edge.
        canvas.SetTextAlign((second ? TA_RIGHT : TA_LEFT) | TA_TOP);
        canvas.TextOut(x, ly, label);
    }
    // The X axis and the titles count on left and top alignment, so it is set back here.
    canvas.SetTextAlign(TA_LEFT | TA_TOP);
}

// ---- Replay -------------------------------------------------------------------------------

void TnaxGraph::DesenhaGrafico(TCanvas &canvas) { replay(canvas, false); }

void TnaxGraph::ImprimeGrafico(TCanvas &canvas) { replay(canvas, true); }

void TnaxGraph::replay(TCanvas &canvas, bool printer)
{
    // The list changes the pen fields as it runs; these copies bring back the caller's pen
    // afterwards.
    const int keptWidth = penWidth_, keptPrinterWidth = printerPenWidth_;
    const TColor keptColor = penColor_;
    const TPenStyle keptStyle = penStyle_;
    TCanvas *const keptPrinterCanvas = PrinterCanvas;
    replaying_ = true;
    // Runs on an exception too; otherwise replaying_ would stay set and later drawing would no
    // longer be recorded.
    AtExit restore{[&] {
        canvas.RemoveClip();
        replaying_ = false;
        replayCanvas_ = nullptr;
        PrinterCanvas = keptPrinterCanvas;
        penWidth_ = keptWidth;
        penColor_ = keptColor;
        penStyle_ = keptStyle;
        printerPenWidth_ = keptPrinterWidth;
    }};
    // Every list starts on the first Y axis (Clear goes back to it), whatever the last replay
    // or recording left in force.
    useSecondYAxis_ = false;
    if (printer) {
        // The drawing calls write to PrinterCanvas, so the given canvas takes its place for the
        // length of the replay.
        PrinterCanvas = &canvas;
        // Printer pixels per unit of the first Y axis: a plot 1000 high with 10 divisions of 5
        // units gives 20.
        printerYScale_ = float(double(printedPlotHeight_) / yAxis_->NumberOfDivisions() / yAxis_->ScalePerDivision());
        canvas.SetClipRect({plotLeft_, plotTop_, plotRight_ + 1, plotBottom_ + 1});
        canvas.Pen.Width = printerPenWidth_;
    } else {
        // Makes screenCanvas return the given canvas instead of the control's own.
        replayCanvas_ = &canvas;
        yScale_ = float(yAxis_->DivisionWidth() / yAxis_->ScalePerDivision());
        canvas.SetClipRect({xOrigin_, yEnd_, xEnd_ + 1, yOrigin_ + 1});
        canvas.Pen.Width = penWidth_;
    }
    canvas.Pen.Style = penStyle_;
    canvas.Pen.Mode = pmCopy;

    ListReader in(list_);
    while (!in.atEnd()) {
        const std::uint8_t op = in.byte();
        if (!in.has(operandSize(op)))
            break; // a cut record ends the list
        switch (op) {
        case 1: {
            // Two declarators in one declaration are evaluated from left to right, so x is read
            // before y, as they were written.
            const float x = in.float32(), y = in.float32();
            // Goes through the normal drawing call, which converts with the scale now in force;
            // replaying_ keeps it from being recorded again.
            MoveScaledTo(x, y);
            break;
        }
        case 2: {
            const float x = in.float32(), y = in.float32();
            LineScaledTo(x, y);
            break;
        }
        case 10: {
            const float x = in.float32(), y = in.float32();
            DrawSymbolScaled(x, y);
            break;
        }
        case 5:
        case 6: {
            const bool second = op == 6;
            // Flag and scale change together, because the conversions use both: the flag for the
            // axis origin and the scale for the distance.
            useSecondYAxis_ = second;
            const TAxis &a = second ? *yAxis2_ : *yAxis_;
            if (printer)
                printerYScale_ = float(double(printedPlotHeight_) / yAxis_->NumberOfDivisions() / a.ScalePerDivision());
            else
                yScale_ = float(a.DivisionWidth() / a.ScalePerDivision());
            break;
        }
        case 7:
            // Written straight to the field: SetPenColor would append to the list that is being
            // read. The same holds for style and width.
            penColor_ = in.int32();
            break;
        case 8:
            penStyle_ = TPenStyle(in.byte());
            break;
        case 9:
            penWidth_ = in.int32();
            break;
        case 11:
            // The symbol fields are not put back after the replay. SetSymbolStyle records each
            // change, so the last record read holds the settings already in force.
            symbolStyle_ = TSymbolStyle(in.int32());
            symbolPenWidth_ = in.int32();
            symbolBorderColor_ = in.int32();
            symbolFillColor_ = in.int32();
            symbolFillStyle_ = TBrushStyle(in.byte());
            symbolHalfHeight_ = in.int32();
            break;
        default:
            break;
        }
    }
}

// Writes the recorded list as lines of program text, one for each call or assignment, without
// drawing anything. It walks the list like replay, so a new opcode has to be added to both and to
// operandSize.
void TnaxGraph::getComandos(QStringList &list) const
{
    using platform::text::FloatToStr;
    ListReader in(list_);
    auto point = [&](const char *call) {
        // Read into variables first: the evaluation order of function arguments is not fixed, and
        // x must be taken before y.
        const float x = in.float32(), y = in.float32();
        list << QStringLiteral("%1(%2, %3);").arg(QLatin1String(call), FloatToStr(x), FloatToStr(y));
    };
    auto value = [&](const char *name, qint64 v) {
        list << QStringLiteral("%1 = %2;").arg(QLatin1String(name)).arg(v);
    };
    while (!in.atEnd()) {
        const std::uint8_t op = in.byte();
        // Stops at an incomplete record, as replay does.
        if (!in.has(operandSize(op)))
            break;
        switch (op) {
        case 1: point("pCanvas->MoveTo"); break;
        case 2: point("pCanvas->LineTo"); break;
        case 10: point("DrawSymbolScaled"); break;
        case 5: list << QStringLiteral("UseSecondYAxis = False;"); break;
        case 6: list << QStringLiteral("UseSecondYAxis = True;"); break;
        case 7: value("pCanvas->Pen->Color", in.int32()); break;
        case 8: value("pCanvas->Pen->Style", in.byte()); break;
        case 9: value("pCanvas->Pen->Width", in.int32()); break;
        case 11:
            // Six lines from one record, read in the order in which SetSymbolStyle wrote them.
            value("SymbolStyle      ", in.int32());
            value("SymbolPenWidth   ", in.int32());
            value("SymbolBorderColor", in.int32());
            value("SymbolFillColor  ", in.int32());
            value("SymbolFillStyle  ", in.byte());
            value("SymbolHalfHeight ", in.int32());
            break;
        default: break;
        }
    }
}

// ---- Printing -----------------------------------------------------------------------------

// The printed plot: its share of the printed rectangle as on screen, centred in it; the
// printer X scale and the ratios of printed to screen plot size.
void TnaxGraph::printedPlot(int printedWidth, int printedHeight)
{
    printedWidth_ = printedWidth;
    printedHeight_ = printedHeight;
    // A plot of 300 in a control 400 wide, printed 800 wide, becomes 600 wide.
    printedPlotWidth_ = trunc0(double(plotWidth_) * printedWidth / width() + 0.5);
    printedPlotHeight_ = trunc0(double(plotHeight_) * printedHeight / height() + 0.5);
    // Half of the remaining space goes on each side: (800 - 600) / 2 = 100, plus the left edge of
    // the printed rectangle. printedLeft_ and printedTop_ must therefore be set before this call.
    plotLeft_ = (printedWidth - printedPlotWidth_) / 2 + printedLeft_;
    plotTop_ = (printedHeight - printedPlotHeight_) / 2 + printedTop_;
    plotRight_ = plotLeft_ + printedPlotWidth_;
    plotBottom_ = plotTop_ + printedPlotHeight_;
    // Printer pixels per X unit. The Y scale is left to the callers, which differ in the axis they
    // take it from.
    printerXScale_ = float(double(printedPlotWidth_) / xAxis_->NumberOfDivisions() / xAxis_->ScalePerDivision());
    ratioX_ = float(printedPlotWidth_) / float(plotWidth_);
    ratioY_ = float(printedPlotHeight_) / float(plotHeight_);
}

void TnaxGraph::printFrame(TCanvas &canvas)
{
    // Uses the rectangle that printedPlot stored, so it has to run after it.
    const int l = printedLeft_, t = printedTop_, r = printedLeft_ + printedWidth_, b = printedTop_ + printedHeight_;
    canvas.Pen = {color_, 1, psSolid, pmCopy};
    canvas.Brush = {color_, bsSolid};
    canvas.Rectangle(l, t, r, b);
    if (border_) {
        canvas.Pen.Color = highlightColor_;
        canvas.MoveTo(l, b);
        canvas.LineTo(l, t);
        canvas.LineTo(r, t);
        canvas.Pen.Color = shadowColor_;
        canvas.LineTo(r, b);
        canvas.LineTo(l, b);
    }
}

void TnaxGraph::logPrintFailure(const char *what, const QString &reason) const
{
    // The printing methods return nothing, so this log entry is how a failure becomes known.
    platform::eventlog::Write(platform::eventlog::EntryType::Error, eventoGrafico,
                              QStringLiteral("%1 do gráfico \"%2\" falhou: %3").arg(QLatin1String(what), title_, reason));
}

void TnaxGraph::Imprime(float left, float top, float width, float height, int pageWidth, int pageHeight)
{
    const bool keptPrinting = printing_, keptScreen = ScreenEnabled;
    // Keeps the replay off the screen, while printing_ is turned on whatever the plot destination
    // is; both return to their earlier state at the end.
    ScreenEnabled = false;
    printing_ = true;
    AtExit restore{[&] {
        printing_ = keptPrinting;
        ScreenEnabled = keptScreen;
    }};
    try {
        // Thrown to reach the handler below, which logs it; no exception leaves this method.
        if (!PrinterCanvas)
            throw std::runtime_error("no printing canvas was given");
        ensureGeometry();
        TCanvas &p = *PrinterCanvas;
        pageWidth_ = pageWidth;
        pageHeight_ = pageHeight;
        // Position and size are fractions of the page: on a page 5000 pixels wide, left 0.1 and
        // width 0.8 give 500 and 4000.
        printedLeft_ = trunc0(double(pageWidth) * left + 0.5);
        printedTop_ = trunc0(double(pageHeight) * top + 0.5);
        printedPlot(trunc0(double(pageWidth) * width + 0.5), trunc0(double(pageHeight) * height + 0.5));
        printerYScale_ = float(double(printedPlotHeight_) / yAxis_->NumberOfDivisions() / yAxis_->ScalePerDivision());

        printFrame(p);
        if (!title_.isEmpty()) {
            p.Font = titleFont_;
            p.SetTextAlign(TA_LEFT | TA_TOP);
            const TSize size = p.TextExtent(title_);
            // Centred in the printed rectangle, with the title gap enlarged like the plot's
            // height.
            p.TextOut((printedWidth_ - size.cx) / 2 + printedLeft_, trunc0(plotTop_ - size.cy - titleOffset_ * ratioY_),
                      title_);
        }
        ImprimeGrid(p, plotLeft_, plotTop_, printedPlotWidth_, printedPlotHeight_);
        // The grid left its own pen width on the canvas.
        p.Pen.Width = printerPenWidth_;
        ImprimeGrafico(p);
    } catch (const std::exception &e) {
        logPrintFailure("A impressão", QString::fromLocal8Bit(e.what()));
    } catch (...) {
        logPrintFailure("A impressão", QStringLiteral("erro desconhecido"));
    }
}

// Prints only the frame and the grid, without title or recorded chart. The scales stay set, so
// scaled drawing calls can plot onto the grid afterwards.
void TnaxGraph::PrintGrids(float left, float top, float width)
{
    try {
        if (!PrinterCanvas)
            throw std::runtime_error("no printing canvas was given");
        ensureGeometry();
        TCanvas &p = *PrinterCanvas;
        // left, top and width are in inches, as they are multiplied by pixels per inch; 300 stands
        // in when the canvas reports no resolution.
        const int resolution = p.PixelsPerInch() > 0 ? p.PixelsPerInch() : 300;
        int printedWidth, printedHeight;
        // Width 0 means the same physical size as on screen: 480 pixels at 96 per inch are 5
        // inches, or 3000 pixels on a printer of 600 per inch.
        if (width == 0) {
            const double screen = Canvas().PixelsPerInch();
            printedWidth = trunc0(this->width() / screen * resolution);
            printedHeight = trunc0(this->height() / screen * resolution);
        } else {
            printedWidth = trunc0(double(resolution) * width + 0.5);
            // The height follows from the width, so the proportions of the control are kept.
            printedHeight = trunc0(double(this->height()) * printedWidth / this->width() + 0.5);
        }
        printedLeft_ = trunc0(double(resolution) * left + 0.5);
        printedTop_ = trunc0(double(resolution) * top + 0.5);
        printedPlot(printedWidth, printedHeight);
        // Taken from the Y axis in force, because the plotting that follows converts through
        // printerY with that same axis.
        printerYScale_ = float(double(printedPlotHeight_) / yAxis_->NumberOfDivisions() / yAxisInUse().ScalePerDivision());
        printFrame(p);
        ImprimeGrid(p, plotLeft_, plotTop_, printedPlotWidth_, printedPlotHeight_);
    } catch (const std::exception &e) {
        logPrintFailure("A impressão da grade", QString::fromLocal8Bit(e.what()));
    } catch (...) {
        logPrintFailure("A impressão da grade", QStringLiteral("erro desconhecido"));
    }
}

// ---- Dashes on printers -------------------------------------------------------------------

void TnaxGraph::SimularDashDot(TCanvas &canvas, TPoint from, TPoint to)
{
    // Remembered because the pen is solid while the pieces are drawn and gets its style back at
    // the end.
    const TPenStyle style = canvas.Pen.Style;
    const bool dashed = style == psDash || style == psDot || style == psDashDot || style == psDashDotDot;
    if (!dashed) {
        canvas.MoveTo(from.x, from.y);
        canvas.LineTo(to.x, to.y);
        return;
    }
    // Besides having nothing to draw, equal points would lead to a division by zero in the slope
    // below.
    if (from == to)
        return;

    // Millimetres; a preview canvas shows them four times longer.
    double dashMm = 4.0, dotMm = 0.5, gapMm = style == psDashDot || style == psDashDotDot ? 1.8 : 3.0;
    if (!isPrinter(canvas)) {
        dashMm *= 4;
        dotMm *= 4;
        gapMm *= 4;
    }
    // 25.4 millimetres to the inch. At 600 pixels per inch a dash of 4 mm is 94 pixels, a dot of
    // 0.5 mm is 12 and a gap of 3 mm is 71.
    const double perMm = canvas.PixelsPerInch() / 25.4;
    const int dash = trunc0(perMm * dashMm + 0.5), dot = trunc0(perMm * dotMm + 0.5), gap = trunc0(perMm * gapMm + 0.5);
    struct Piece {
        int length;
        bool ink;
    };
    std::vector<Piece> pattern;
    switch (style) {
    case psDash: pattern = {{dash, true}, {gap, false}}; break;
    case psDot: pattern = {{dot, true}, {gap, false}}; break;
    case psDashDot: pattern = {{dash, true}, {gap, false}, {dot, true}, {gap, false}}; break;
    default: pattern = {{dash, true}, {gap, false}, {dot, true}, {gap, false}, {dot, true}, {gap, false}}; break;
    }
    // A pattern of zero length (a canvas of almost no resolution) would never reach the end.
    bool advances = false;
    for (const Piece &piece : pattern)
        advances = advances || piece.length > 0;
    if (!advances) {
        canvas.MoveTo(from.x, from.y);
        canvas.LineTo(to.x, to.y);
        return;
    }

    const int dx = to.x - from.x, dy = to.y - from.y;
    // Direction on each axis as -1, 0 or 1.
    const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    long double kx, ky;
    // The longer axis advances one pixel per unit of length and the other in proportion. For dx
    // 100 and dy 50 a dash of 94 moves 94 across and 47 down. Lengths are thus measured along the
    // longer axis, and slanted pieces come out somewhat longer.
    if (std::abs(dx) > std::abs(dy)) {
        kx = 1;
        ky = (long double)std::abs(dy) / std::abs(dx);
    } else {
        ky = 1;
        kx = (long double)std::abs(dx) / std::abs(dy);
    }
    // A broken pen style would cut the pieces up a second time.
    canvas.Pen.Style = psSolid;
    long double px = from.x, py = from.y;
    canvas.MoveTo(from.x, from.y);
    for (std::size_t i = 0;; i = (i + 1) % pattern.size()) {
        const Piece &piece = pattern[i];
        px += kx * piece.length * sx;
        py += ky * piece.length * sy;
        // Reaching the end on either axis finishes the line. An axis without movement has sign 0
        // and takes no part in the test.
        const bool last = (sx > 0 && px >= to.x) || (sx < 0 && px <= to.x) || (sy > 0 && py >= to.y) ||
                          (sy < 0 && py <= to.y);
        if (last) {
            // The last piece is cut at the exact end point and drawn even when it falls on a gap,
            // so the pen stands where the next line has to start.
            canvas.LineTo(to.x, to.y);
            break;
        }
        // Only the drawn position is rounded; px and py keep their fractions, so a long line does
        // not drift off its course.
        const int ix = trunc0(double(px + 0.5L)), iy = trunc0(double(py + 0.5L));
        if (piece.ink)
            canvas.LineTo(ix, iy);
        else
            canvas.MoveTo(ix, iy);
    }
    canvas.Pen.Style = style;
}

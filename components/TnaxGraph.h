#pragma once
// TnaxGraph: the chart control of trend graphs, printed graphs and colour previews. An XY plot
// with a title, a framed plot area of exactly NumberOfDivisions x DivisionWidth pixels per
// axis, major and minor grids, numbered X, Y and optional second Y axes, and curves, lines and
// symbols drawn in axis units. The control sizes itself around the plot area from its fonts and
// texts; the geometry is recomputed when a property changes (and at a paint that finds it
// stale), never inside Qt's paint event.
//
// Every drawing call is also recorded, in axis units, in a display list of packed
// little-endian records (one opcode byte and its operands):
//   1 move (x, y: float32)          2 line (x, y: float32)
//   5 first Y axis                  6 second Y axis
//   7 pen colour (int32)            8 pen style (uint8)          9 pen width (int32)
//   10 symbol (x, y: float32)
//   11 symbol style (style, pen width, border colour, fill colour: int32; fill style: uint8;
//      half height: int32)
// Other bytes are never written and a reader skips them one byte at a time. The list is
// replayed at every paint (so a graph survives being covered) and onto a printing canvas by
// Imprime, at any size and resolution. Clear (or Refresh) empties it; nothing else rewrites it.
//
// The control draws on its own back-buffer canvas (control pixels are canvas pixels).
// Threads: the window thread only, like every widget.

#include "components/TAxis.h"
#include "platform/canvas/TCanvasPanel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <cstdint>
#include <memory>

enum TSymbolStyle : int {
    Circle = 0,
    Square = 1,
    TriangleUp = 2,
    TriangleDown = 3,
    Diamond = 4,
    Plus = 5,
    Cross = 6,
    Star = 7,
};

enum TPlotDestination { ScreenOnly = 0, PrinterOnly = 1, Both = 2 };

class TnaxGraph : public platform::canvas::TCanvasPanel {
public:
    using TCanvas = platform::canvas::TCanvas;
    using TColor = platform::canvas::TColor;
    using TFont = platform::canvas::TFont;
    using TPenMode = platform::canvas::TPenMode;
    using TPenStyle = platform::canvas::TPenStyle;
    using TBrushStyle = platform::canvas::TBrushStyle;
    using TPoint = platform::canvas::TPoint;
    using TRect = platform::canvas::TRect;

    // Window thread. A 300 x 300 chart with three axes, the default fonts and an empty list.
    // In design mode (`designMode`, fixed for the control's life) a paint draws a
    // demonstration zigzag instead of the list, property changes repaint at once and the
    // second-axis switch records nothing.
    explicit TnaxGraph(QWidget *parent = nullptr, bool designMode = false);
    ~TnaxGraph() override;

    // ---- Axes and title ------------------------------------------------------------------
    // The axes; owned by the chart.
    TAxis *XAxis() const { return xAxis_.get(); }
    TAxis *YAxis() const { return yAxis_.get(); }
    TAxis *YAxis2() const { return yAxis2_.get(); }
    const QString &Title() const { return title_; }
    void SetTitle(const QString &value);
    const TFont &TitleFont() const { return titleFont_; }
    void SetTitleFont(const TFont &value);
    // Pixels between the title and the plot top. Absolute value.
    int TitleOffset() const { return titleOffset_; }
    void SetTitleOffset(int value);

    // ---- Appearance (each change recomputes the geometry; a caller repaints with Refresh) --
    bool Border() const { return border_; }
    void SetBorder(bool value);
    // Background of the control and of the annotation texts.
    TColor Color() const { return color_; }
    void SetColor(TColor value);
    TColor HighlightColor() const { return highlightColor_; }
    void SetHighlightColor(TColor value);
    TColor ShadowColor() const { return shadowColor_; }
    void SetShadowColor(TColor value);
    bool MajorGrid() const { return majorGrid_; }
    void SetMajorGrid(bool value);
    TColor MajorGridColor() const { return majorGridColor_; }
    void SetMajorGridColor(TColor value);
    bool MinorGrid() const { return minorGrid_; }
    void SetMinorGrid(bool value);
    TColor MinorGridColor() const { return minorGridColor_; }
    void SetMinorGridColor(TColor value);
    // Minor divisions per major division. Absolute value. MinorGridDivisions is the X one.
    int MinorXGridDivisions() const { return minorXGridDivisions_; }
    void SetMinorXGridDivisions(int value);
    int MinorGridDivisions() const { return minorXGridDivisions_; }
    void SetMinorGridDivisions(int value) { SetMinorXGridDivisions(value); }
    int MinorYGridDivisions() const { return minorYGridDivisions_; }
    void SetMinorYGridDivisions(int value);
    // Fill of the plot area.
    TColor PlotAreaColor() const { return plotAreaColor_; }
    void SetPlotAreaColor(TColor value);
    void SetPlotBackGroundColor(TColor value) { SetPlotAreaColor(value); }
    // Shows the second Y axis on the right.
    bool SecondYaxis() const { return secondYaxis_; }
    void SetSecondYaxis(bool value);
    // Margins round the annotation. Absolute values; these repaint at once.
    int TBmargin() const { return tbMargin_; }
    void SetTBmargin(int value);
    int LRmargin() const { return lrMargin_; }
    void SetLRmargin(int value);

    // ---- Pen (recorded) ------------------------------------------------------------------
    TColor PenColor() const { return penColor_; }
    void SetPenColor(TColor value);
    void SetPlotColor(TColor value) { SetPenColor(value); }
    // Absolute value.
    int PenWidth() const { return penWidth_; }
    void SetPenWidth(int value);
    TPenStyle PenStyle() const { return penStyle_; }
    void SetPenStyle(TPenStyle value);
    // Not recorded. A mode other than pmCopy (an XOR cursor) lasts for one line and is never
    // recorded.
    TPenMode PenMode() const { return penMode_; }
    void SetPenMode(TPenMode value) { penMode_ = value; }
    // Y values are taken on the second Y axis from now on (recorded).
    bool UseSecondYAxis() const { return useSecondYAxis_; }
    void SetUseSecondYAxis(bool value);

    // ---- Where drawing goes --------------------------------------------------------------
    // Drawing calls also draw at once on the screen.
    bool AtualizarControles = true;
    // Drawing calls draw on the screen and record.
    bool ScreenEnabled = true;
    TPlotDestination PlotDestination() const { return plotDestination_; }
    void SetPlotDestination(TPlotDestination value);
    // Sets the printing flag alone.
    void SetPrintFlag(bool value) { printing_ = value; }
    bool PrintFlag() const { return printing_; }

    // ---- Printing ------------------------------------------------------------------------
    // The canvas printing draws on; set by the caller before Imprime or PrintGrids (it keeps
    // ownership). A printer canvas (TPrinterCanvas) gets symbols six times larger and real
    // millimetre dashes; any other canvas is taken as a preview.
    TCanvas *PrinterCanvas = nullptr;
    int PrinterMajorGridWidth = 3;
    int PrinterMinorGridWidth = 1;
    // Width of printed curves and symbols; also set on PrinterCanvas at once.
    int PrinterPenWidth() const { return printerPenWidth_; }
    void SetPrinterPenWidth(int value);

    // ---- Geometry and coordinates --------------------------------------------------------
    int Xorigin() const { return xOrigin_; }
    int Yorigin() const { return yOrigin_; }
    int Xend() const { return xEnd_; }
    int Yend() const { return yEnd_; }
    // (Xorigin, Yend, Xend, Yorigin).
    TRect PlotArea() const { return {xOrigin_, yEnd_, xEnd_, yOrigin_}; }
    // Recomputes the plot area, the margins and the control's size.
    void CalculaDimensoes();
    // Column and row of an axis value (the geometry is computed first when stale).
    int RealX2Canvas(float x);
    int RealY2Canvas(float y);
    // Control pixel to axis values; pixelX/pixelY are the offsets from the plot origin. Values
    // are 0, 0 outside the plot area (its border lines are inside).
    void GetValues(int x, int y, float &valueX, float &valueY, int &pixelX, int &pixelY) const;
    bool CursorInPlotArea(int x, int y) const;

    // ---- Drawing (recorded in axis units) ------------------------------------------------
    void MoveScaledTo(float x, float y);
    void LineScaledTo(float x, float y);
    void DrawSymbolScaled(float x, float y);
    // Pixel positions; recorded as the axis values GetValues gives (0, 0 outside the plot).
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void DrawSymbol(int x, int y);
    // At least one point. The scaled forms take each point as axis units.
    void PolyLine(const TPoint *points, int count);
    void PolyLineScaled(const TPoint *points, int count);
    void PolySymbol(const TPoint *points, int count, bool connect);
    void PolySymbolScaled(const TPoint *points, int count, bool connect);
    // Recorded always.
    void SetSymbolStyle(TSymbolStyle style, int halfHeight, int penWidth, TColor borderColor, TColor fillColor,
                        TBrushStyle fillStyle);
    TSymbolStyle SymbolStyle() const { return symbolStyle_; }
    int SymbolHalfHeight() const { return symbolHalfHeight_; }
    // Draws the current symbol centred on (x, y) of `canvas` and leaves the pen there.
    void SymbolOut(int x, int y, TCanvas &canvas);

    // ---- Display list, repaint and printing ----------------------------------------------
    // Empties the list, takes Y values on the first axis again and repaints when control
    // returns to the event loop. Refresh is the same.
    void Clear();
    void Refresh() { Clear(); }
    // Recomputes the geometry and repaints; the list is kept as it is.
    void Atualiza();
    // Recomputes the geometry; repaints only in design mode.
    void Invalida();
    // The whole picture on the control's canvas: background, border, title, grid, the list.
    void Paint();
    // Called at the end of every run-time paint.
    std::function<void(TnaxGraph *)> OnPaint;
    // The mouse over the control, in control pixels (moves are reported without a button too).
    using MouseEvent = std::function<void(TnaxGraph *, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)>;
    MouseEvent OnMouseDown, OnMouseMove, OnMouseUp;
    // A left-button press and release on the control; a double click.
    std::function<void(TnaxGraph *)> OnClick, OnDblClick;
    void DesenhaGrid(TCanvas &canvas, int left, int top, int width, int height);
    void ImprimeGrid(TCanvas &canvas, int left, int top, int width, int height);
    // Replays the list on the screen canvas / on the printing canvas.
    void DesenhaGrafico(TCanvas &canvas);
    void ImprimeGrafico(TCanvas &canvas);
    // Prints the graph on PrinterCanvas: left, top, width and height are fractions of the page
    // whose size in printer pixels is pageWidth x pageHeight (a caller that passes the
    // resolution as page size places the graph in inches). Never throws: a failure is written
    // to the event log and the graph is left out.
    void Imprime(float left, float top, float width, float height, int pageWidth, int pageHeight);
    // Prints frame, border and grid with its annotation at (left, top) inches, `width` inches
    // wide (0: the screen size), on PrinterCanvas. Never throws, like Imprime.
    void PrintGrids(float left, float top, float width);
    // A line from `from` to `to` in the canvas pen's dash style made of solid pieces.
    void SimularDashDot(TCanvas &canvas, TPoint from, TPoint to);
    // Appends one text line per recorded command.
    void getComandos(QStringList &list) const;
    // The display list as recorded (a copy).
    QByteArray Comandos() const { return list_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void ensureGeometry();
    TAxis &yAxisInUse() const { return useSecondYAxis_ ? *yAxis2_ : *yAxis_; }
    bool canRecord() const;
    bool immediate() const { return AtualizarControles || replaying_; }
    void record(std::uint8_t opcode, const void *operands = nullptr, int size = 0);
    void recordPoint(std::uint8_t opcode, float x, float y);
    void recordValue(std::uint8_t opcode, std::int32_t value);
    TCanvas &screenCanvas();
    void screenLine(int x, int y);
    void printerLine(int x, int y);
    int printerX(float x) const;
    int printerY(float y) const;
    void drawGrid(TCanvas &canvas, int left, int top, int width, int height, bool printer);
    void desenhaEixo(TAxis &axis, TCanvas &canvas, int x1, int y1, int x2, int y2);
    void replay(TCanvas &canvas, bool printer);
    void printedPlot(int printedWidth, int printedHeight);
    void printFrame(TCanvas &canvas);
    void logPrintFailure(const char *what, const QString &reason) const;

    std::unique_ptr<TAxis> xAxis_, yAxis_, yAxis2_;
    QString title_;
    TFont titleFont_;
    int titleOffset_ = 5;

    bool border_ = true;
    TColor color_;
    TColor highlightColor_;
    TColor shadowColor_;
    bool majorGrid_ = true;
    TColor majorGridColor_;
    bool minorGrid_ = true;
    TColor minorGridColor_;
    int minorXGridDivisions_ = 5;
    int minorYGridDivisions_ = 5;
    TColor plotAreaColor_;
    bool secondYaxis_ = false;
    int tbMargin_ = 10;
    int lrMargin_ = 10;

    TColor penColor_;
    int penWidth_ = 1;
    TPenStyle penStyle_;
    TPenMode penMode_;
    bool useSecondYAxis_ = false;
    TPlotDestination plotDestination_ = ScreenOnly;
    int printerPenWidth_ = 1;

    TSymbolStyle symbolStyle_ = Square;
    int symbolPenWidth_ = 1;
    TColor symbolBorderColor_;
    TColor symbolFillColor_;
    TBrushStyle symbolFillStyle_;
    int symbolHalfHeight_ = 5;

    const bool designMode_;
    bool replaying_ = false;
    bool printing_ = false;
    bool geometryStale_ = true;
    bool calculating_ = false;
    bool painting_ = false;
    bool leftPressed_ = false;
    // The canvas a screen replay draws on (the control's own unless a caller gave another).
    TCanvas *replayCanvas_ = nullptr;

    int plotWidth_ = 0, plotHeight_ = 0;
    int xOrigin_ = 0, yOrigin_ = 0, xEnd_ = 0, yEnd_ = 0;
    float xScale_ = 0, yScale_ = 0;

    // Printing geometry, in printer pixels.
    int pageWidth_ = 0, pageHeight_ = 0;
    int printedLeft_ = 0, printedTop_ = 0, printedWidth_ = 0, printedHeight_ = 0;
    int plotLeft_ = 0, plotTop_ = 0, plotRight_ = 0, plotBottom_ = 0, printedPlotWidth_ = 0, printedPlotHeight_ = 0;
    float printerXScale_ = 1.0f, printerYScale_ = 1.0f;
    float ratioX_ = 1.0f, ratioY_ = 1.0f;

    QByteArray list_;
};

#pragma once
// The pen, brush and font of a canvas and the modes that go with them. The canvas reads them
// at every drawing call, so changing a field takes effect at the next call, and a copy saved
// before a drawing and assigned back afterwards restores them. Plain values: any thread.

#include "platform/canvas/Colors.h"

#include <QString>
#include <cstdint>

namespace platform::canvas {

// Ordinals as the chart's display list stores them.
enum TPenStyle : std::uint8_t {
    psSolid = 0,
    psDash = 1,
    psDot = 2,
    psDashDot = 3,
    psDashDotDot = 4,
    psClear = 5,
    psInsideFrame = 6,
    psUserStyle = 7,
    psAlternate = 8,
};

// How the pen (and the brush of the shapes it outlines) combines with the picture. Exclusive-or
// works on the colour bits (0x00BBGGRR): drawing the same figure twice in pmXor or in pmNotXor
// gives back the picture exactly.
enum TPenMode : std::uint8_t {
    pmCopy,
    pmXor,    // picture XOR pen
    pmNotXor, // NOT (picture XOR pen)
};

// Ordinals as the chart's display list stores them.
enum TBrushStyle : std::uint8_t {
    bsSolid = 0,
    bsClear = 1,
    bsHorizontal = 2,
    bsVertical = 3,
    bsFDiagonal = 4,
    bsBDiagonal = 5,
    bsCross = 6,
    bsDiagCross = 7,
};

enum TFontStyle : std::uint8_t {
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8,
};
// A set of TFontStyle bits.
using TFontStyles = std::uint8_t;

// How Draw, StretchDraw and CopyRect combine the source picture with the canvas.
enum TCopyMode : std::uint32_t {
    cmBlackness = 0x00000042, // black, the source is not read
    cmSrcCopy = 0x00CC0020,   // the source
    cmSrcInvert = 0x00660046, // source XOR picture
    cmWhiteness = 0x00FF0062, // white, the source is not read
};

// Text alignment of TextOut: one horizontal and one vertical flag, or-ed.
inline constexpr unsigned TA_LEFT = 0;     // x is the left edge of the text
inline constexpr unsigned TA_RIGHT = 2;    // x is the right edge
inline constexpr unsigned TA_CENTER = 6;   // x is the middle
inline constexpr unsigned TA_TOP = 0;      // y is the top of the text cell
inline constexpr unsigned TA_BOTTOM = 8;   // y is the bottom of the text cell
inline constexpr unsigned TA_BASELINE = 24; // y is the baseline

// Width 0 draws like 1. A width above 1 draws every style except psClear solid: dashes exist
// only for one-pixel pens (wide dashed lines are simulated by the callers).
struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
    friend bool operator==(const TPen &, const TPen &) = default;
};

// A solid brush also paints the background of text and the gaps of dashed lines; any other
// style leaves them as they are.
struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    friend bool operator==(const TBrush &, const TBrush &) = default;
};

// Size is in points on the canvas's own resolution (PixelsPerInch): the same font is 12 pixels
// high at 96 dots per inch and 37 at 300. The Windows faces Arial, Times New Roman and
// Courier New (and the old dialog faces) are drawn with their metric-compatible Liberation
// faces, so text widths match.
struct TFont {
    QString Name = QStringLiteral("MS Sans Serif");
    int Size = 8;
    TColor Color = clBlack;
    TFontStyles Style = 0;
    friend bool operator==(const TFont &, const TFont &) = default;
};

} // namespace platform::canvas

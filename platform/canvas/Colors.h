#pragma once
// Colours as the system stores them: Windows colour values 0x00BBGGRR (red in the low byte),
// the named colours the drawing code uses, and the conversion to Qt's 0xAARRGGBB at the edge.
// Plain values and pure functions: any thread.

#include <QRgb>
#include <cstdint>

namespace platform::canvas {

// A colour value 0x00BBGGRR. The high byte is not part of the colour and is ignored.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

// The desktop's element colours, fixed to the usual light theme: the controls that default to
// them look the same on every machine.
inline constexpr TColor clBtnFace = 0xF0F0F0;
inline constexpr TColor clBtnShadow = 0xA0A0A0;
inline constexpr TColor clBtnHighlight = 0xFFFFFF;
inline constexpr TColor clHighlight = 0xD77800;
inline constexpr TColor clWindowFrame = 0x646464;

// The opaque Qt colour of a colour value.
constexpr QRgb toQRgb(TColor color)
{
    const auto c = static_cast<std::uint32_t>(color);
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// The colour value of a Qt colour; alpha is dropped.
constexpr TColor fromQRgb(QRgb rgb)
{
    return static_cast<TColor>(((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu));
}

} // namespace platform::canvas

#pragma once
// Pictures of report pages as the user saves them: the page reduced to 8 bits per pixel with its
// palette, written as a GIF (giflib; Qt has no GIF writer) or as a BMP (Qt). A picture is written
// whole or not at all: it goes into a temporary file beside the target that replaces the target
// only once complete, so a failed save leaves no file and an earlier one as it was. No widgets.
//
// Any thread (one picture per call).

#include <QImage>
#include <QString>

namespace platform::image {

// The image with 8 bits per pixel and a palette: its own colours when it has 256 or fewer,
// otherwise the nearest of a 6 x 6 x 6 colour cube, without dithering.
QImage Imagem8Bits(const QImage &imagem);

// Writes the image (reduced to 8 bits first when it has more) as a GIF at `arquivo`. Raises
// EImagemError naming the file and the reason.
void SalvaGif(const QImage &imagem, const QString &arquivo);

// Writes the image as a BMP at `arquivo` (8 bits with its palette for an 8-bit image), with the
// image's dots per metre. Raises EImagemError naming the file and the reason.
void SalvaBmp(const QImage &imagem, const QString &arquivo);

} // namespace platform::image

#pragma once
// The face Qt draws for a face name the system asks for. Pure function: any thread.

#include <QString>

namespace platform::canvas {

// Arial and the old dialog faces give "Liberation Sans", Times New Roman "Liberation Serif",
// Courier New "Liberation Mono" (the same advance widths as the faces they stand for); any
// other name is kept and left to the font configuration.
QString faceFor(const QString &name);

} // namespace platform::canvas

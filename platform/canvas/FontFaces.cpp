#include "platform/canvas/FontFaces.h"

namespace platform::canvas {

QString faceFor(const QString &name)
{
    static const struct {
        const char *windows;
        const char *liberation;
    } faces[] = {
        {"Arial", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Microsoft Sans Serif", "Liberation Sans"},
        {"Tahoma", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
    };
    const QString trimmed = name.trimmed();
    for (const auto &f : faces)
        if (trimmed.compare(QLatin1String(f.windows), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(f.liberation);
    return trimmed;
}

} // namespace platform::canvas

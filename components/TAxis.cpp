#include "components/TAxis.h"

#include "platform/text/RegionalSettings.h"

#include <cstdlib>

using namespace platform::canvas;

TAxis::TAxis()
    : font_{QStringLiteral("Arial"), 9, clBlack, fsBold},
      axisLabel_(QStringLiteral("Título do Eixo")),
      labelFont_{QStringLiteral("Arial"), 9, clBlack, 0}
{
}

void TAxis::changed()
{
    if (OnChange)
        OnChange(this);
}

void TAxis::SetUseCustomAnnotation(bool value)
{
    if (value == useCustomAnnotation_)
        return;
    useCustomAnnotation_ = value;
    changed();
}

void TAxis::SetFont(const TFont &value)
{
    if (value == font_)
        return;
    font_ = value;
    changed();
}

void TAxis::SetAxisLabel(const QString &value)
{
    if (value == axisLabel_)
        return;
    axisLabel_ = value;
    changed();
}

void TAxis::SetLabelFont(const TFont &value)
{
    if (value == labelFont_)
        return;
    labelFont_ = value;
    changed();
}

void TAxis::SetAxisLabelOffset(int value)
{
    if (value == axisLabelOffset_)
        return;
    axisLabelOffset_ = value;
    changed();
}

void TAxis::SetOriginValue(double value)
{
    if (value == originValue_)
        return;
    originValue_ = value;
    changed();
}

void TAxis::SetScalePerDivision(double value)
{
    if (value == 0.0 || value == scalePerDivision_)
        return;
    scalePerDivision_ = value;
    changed();
}

void TAxis::SetNumberOfDivisions(int value)
{
    value = value == 0 ? 1 : std::abs(value);
    if (value == numberOfDivisions_)
        return;
    numberOfDivisions_ = value;
    changed();
}

void TAxis::SetDivisionWidth(int value)
{
    value = std::abs(value);
    if (value == 0 || value == divisionWidth_)
        return;
    divisionWidth_ = value;
    changed();
}

namespace {

// Stores |value| in `field` when it differs; true when it changed.
bool storeAbsolute(int &field, int value)
{
    value = std::abs(value);
    if (value == field)
        return false;
    field = value;
    return true;
}

} // namespace

void TAxis::SetNumberOfFixed(int value)
{
    if (storeAbsolute(numberOfFixed_, value))
        changed();
}

void TAxis::SetNumberOfDecimals(int value)
{
    if (storeAbsolute(numberOfDecimals_, value))
        changed();
}

void TAxis::SetTicLength(int value)
{
    if (storeAbsolute(ticLength_, value))
        changed();
}

void TAxis::SetNumberOffset(int value)
{
    if (storeAbsolute(numberOffset_, value))
        changed();
}

QString TAxis::NumberText(int i) const
{
    long double v = originValue_;
    for (int k = 0; k < i; ++k)
        v += scalePerDivision_;
    return platform::text::FloatToStrF(double(v), platform::text::ffFixed, 9, numberOfDecimals_);
}

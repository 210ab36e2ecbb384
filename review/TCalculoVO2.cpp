#include "review/TCalculoVO2.h"

TCalculoVO2 *pCalculoVO2 = nullptr;

float TCalculoVO2::CalculaVO2(float, float, float) const
{
    return 0.0f;
}

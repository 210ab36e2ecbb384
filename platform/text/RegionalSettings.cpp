#include "platform/text/RegionalSettings.h"

namespace platform::text {
namespace {

RegionalSettings &current()
{
    static RegionalSettings settings;
    return settings;
}

} // namespace

const RegionalSettings &regionalSettings()
{
    return current();
}

void setRegionalSettings(const RegionalSettings &settings)
{
    current() = settings;
}

} // namespace platform::text

#include "platform/timer/LocalTime.h"

#include <utility>

namespace platform::timer {

namespace {
LocalTimeSource &Source()
{
    static LocalTimeSource source;
    return source;
}
} // namespace

QDateTime LocalNow()
{
    const LocalTimeSource &source = Source();
    return source ? source() : QDateTime::currentDateTime();
}

LocalTimeSource SetLocalTimeSource(LocalTimeSource source) { return std::exchange(Source(), std::move(source)); }

} // namespace platform::timer

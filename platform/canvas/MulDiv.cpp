#include "platform/canvas/MulDiv.h"

#include <cstdint>
#include <limits>

namespace platform::canvas {

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const std::int64_t product = std::int64_t(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const std::uint64_t n = product < 0 ? std::uint64_t(-product) : std::uint64_t(product);
    const std::uint64_t d = c < 0 ? std::uint64_t(-std::int64_t(c)) : std::uint64_t(c);
    std::uint64_t q = n / d;
    if (2 * (n % d) >= d)
        ++q;
    const std::int64_t result = negative ? -std::int64_t(q) : std::int64_t(q);
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return int(result);
}

} // namespace platform::canvas

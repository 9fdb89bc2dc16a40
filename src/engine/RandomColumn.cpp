#include "engine/RandomColumn.h"

#include <cmath>

namespace quorvel {

std::int64_t RandomBetween(std::int64_t low, std::int64_t high, float u)
{
    const double value =
        static_cast<double>(u) * static_cast<double>(high - low + 1) + static_cast<double>(low);
    const double lower = std::floor(value);
    const double fraction = value - lower;
    auto result = static_cast<std::int64_t>(lower);
    if (fraction > 0.5 || (fraction == 0.5 && result % 2 != 0))
        ++result;
    return result;
}

std::size_t RandomColumnDrawer::RandomColumn(std::size_t n)
{
    for (;;) {
        // 24 random bits fill a float's mantissa exactly, so u stays below 1.
        const float u = static_cast<float>(m_engine() >> 40) * (1.0f / 16777216.0f);
        const std::int64_t r = RandomBetween(1, static_cast<std::int64_t>(n), u);
        if (r <= static_cast<std::int64_t>(n))
            return static_cast<std::size_t>(r);
    }
}

} // namespace quorvel

#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

namespace quorvel {

// The drawing rule of the random shuffle: u * (high - low + 1) + low rounded half to even,
// for a single-precision u in [0, 1). The result lies in low..high + 1.
std::int64_t RandomBetween(std::int64_t low, std::int64_t high, float u);

// Draws column numbers with RandomBetween on one generator, seeded once.
class RandomColumnDrawer final
{
public:
    explicit RandomColumnDrawer(std::uint64_t seed) : m_engine(seed) {}

    // A column in 1..n: draws again while RandomBetween(1, n) gives n + 1.
    std::size_t RandomColumn(std::size_t n);

private:
    std::mt19937_64 m_engine;
};

} // namespace quorvel

#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel {

// The drawing rule of the random shuffle: u * (high - low + 1) + low rounded half to even,
// for a single-precision u in [0, 1). The result lies in low..high + 1.
std::int64_t RandomBetween(std::int64_t low, std::int64_t high, float u);

// The rule for RandomBetween(1, n, u) with u made of the top 24 bits of value, as the drawer
// makes it, in integers: exact, and equal to the floating-point reading whenever u * n fits a
// double's mantissa, which needs n below 2^29 (callers use RandomBetween above). Static, so that
// every instruction-set build keeps a copy of its own.
static inline std::uint64_t columnFromBits(std::uint64_t value, std::uint64_t n)
{
    // u = m / 2^24, so u * n + 1 = (m * n) / 2^24 + 1. Rounding it half to even is rounding
    // q = (m * n) / 2^24 half to odd, done without a branch (half the draws would miss one):
    // adding just under a half, or a half when q's whole part is even, carries into the whole
    // part exactly when the rule rounds up.
    const std::uint64_t scaled = (value >> 40) * n;
    constexpr std::uint64_t Half = 0x800000;
    return ((scaled + Half - ((scaled >> 24) & 1)) >> 24) + 1;
}

// The largest column count for which columnFromBits() holds.
inline constexpr std::uint64_t ColumnBitsLimit = std::uint64_t(1) << 29;

// The 64-bit Mersenne Twister's next Batch (312) outputs into values, from its state, as the
// standard library's mt19937_64 makes them. Static, so that every instruction-set build keeps a
// copy of its own, vectorised for it.
static inline void mersenneBatch(std::uint64_t *state, std::uint64_t *values)
{
    constexpr std::size_t Size = 312;
    constexpr std::size_t Shift = 156;
    constexpr std::uint64_t Matrix = 0xB5026F5AA96619E9ull;
    constexpr std::uint64_t Upper = 0xFFFFFFFF80000000ull;
    constexpr std::uint64_t Lower = 0x7FFFFFFFull;
    // Without a branch: the low bit is random, so a branch would miss half the time.
    auto twisted = [](std::uint64_t high, std::uint64_t low, std::uint64_t far) {
        const std::uint64_t y = (high & Upper) | (low & Lower);
        return far ^ (y >> 1) ^ (-(y & 1) & Matrix);
    };
    std::size_t i = 0;
    for (; i < Size - Shift; ++i)
        state[i] = twisted(state[i], state[i + 1], state[i + Shift]);
    for (; i < Size - 1; ++i)
        state[i] = twisted(state[i], state[i + 1], state[i + Shift - Size]);
    state[Size - 1] = twisted(state[Size - 1], state[0], state[Shift - 1]);
    for (std::size_t k = 0; k < Size; ++k) {
        std::uint64_t y = state[k];
        y ^= (y >> 29) & 0x5555555555555555ull;
        y ^= (y << 17) & 0x71D67FFFEDA60000ull;
        y ^= (y << 37) & 0xFFF7EEE000000000ull;
        y ^= y >> 43;
        values[k] = y;
    }
}

// Draws column numbers with RandomBetween on one generator, seeded once: the 64-bit Mersenne
// Twister of the standard library (the same numbers for the same seed), made a batch at a time so
// that a draw is a load and a few integer steps.
class RandomColumnDrawer final
{
public:
    static constexpr std::size_t Batch = 312;

    explicit RandomColumnDrawer(std::uint64_t seed);

    // A column in 1..n: draws again while RandomBetween(1, n) gives n + 1.
    std::size_t RandomColumn(std::size_t n);

    // The generator's next output. The fast line scan reads values and next itself and, when
    // next reaches Batch, makes the next batch with its own mersenneBatch(state, values).
    std::uint64_t nextBits()
    {
        if (next == Batch)
            refill();
        return values[next++];
    }
    void refill();

    std::uint64_t values[Batch];
    std::size_t next = Batch;
    std::uint64_t state[Batch];
};

} // namespace quorvel

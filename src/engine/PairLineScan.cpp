#include "engine/PairLineScan.h"

#include <algorithm>
#include <atomic>

#if QUORVEL_PAIR_SCAN
#include "engine/PairLineScanLoop.h"

#include <emmintrin.h>
#endif

namespace quorvel {

namespace {

PairScanLevel detectLevel()
{
#if QUORVEL_PAIR_SCAN
#if QUORVEL_PAIR_SCAN_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("pclmul")) {
#if QUORVEL_PAIR_SCAN_AVX512
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2"))
            return PairScanLevel::Avx512;
#endif
        return PairScanLevel::Avx2;
    }
#endif
    return PairScanLevel::Sse2;
#else
    return PairScanLevel::Off;
#endif
}

std::atomic<PairScanLevel> &chosenLevel()
{
    static std::atomic<PairScanLevel> level{bestPairScanLevel()};
    return level;
}

} // namespace

PairScanContext::~PairScanContext() = default;

PairScanLevel bestPairScanLevel()
{
    static const PairScanLevel best = detectLevel();
    return best;
}

PairScanLevel pairScanLevel()
{
    return chosenLevel().load(std::memory_order_relaxed);
}

void setPairScanLevel(PairScanLevel level)
{
    chosenLevel().store(std::min(level, bestPairScanLevel()), std::memory_order_relaxed);
}

#if QUORVEL_PAIR_SCAN

std::size_t scanPairLinesAvx2(char *data, std::size_t size, PairScanContext &context);
std::size_t scanPairLinesAvx512(char *data, std::size_t size, PairScanContext &context);

namespace {

struct Sse2
{
    static __m128i pattern(char byte) { return _mm_set1_epi8(byte); }

    static std::uint32_t mask16(const char *p, __m128i pattern)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, pattern)));
    }

    static std::uint32_t mask32(const char *p, __m128i pattern)
    {
        return mask16(p, pattern) | mask16(p + 16, pattern) << 16;
    }

    static void copy32(char *to, const char *from) { std::memcpy(to, from, 32); }
};

} // namespace

std::size_t scanPairLines(char *data, std::size_t size, PairScanContext &context)
{
#if QUORVEL_PAIR_SCAN_AVX512
    if (pairScanLevel() == PairScanLevel::Avx512)
        return scanPairLinesAvx512(data, size, context);
#endif
#if QUORVEL_PAIR_SCAN_AVX2
    if (pairScanLevel() == PairScanLevel::Avx2)
        return scanPairLinesAvx2(data, size, context);
#endif
    return scanPairLinesWith<Sse2>(data, size, context);
}

#else

std::size_t scanPairLines(char *, std::size_t, PairScanContext &)
{
    return 0;
}

#endif

} // namespace quorvel

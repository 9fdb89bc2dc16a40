// Built with AVX2 and BMI enabled; called only on processors that have them.

#include "engine/PairLineScan.h"

#if QUORVEL_PAIR_SCAN && defined(__AVX2__)

#include "engine/PairLineScanLoop.h"

#include <immintrin.h>

namespace quorvel {

namespace {

struct Avx2
{
    static __m256i pattern(char byte) { return _mm256_set1_epi8(byte); }

    static std::uint32_t mask32(const char *p, __m256i pattern)
    {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, pattern)));
    }

    static void copy32(char *to, const char *from)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(to),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from)));
    }
};

} // namespace

std::size_t scanPairLinesAvx2(char *data, std::size_t size, PairScanContext &context)
{
    return scanPairLinesWith<Avx2>(data, size, context);
}

} // namespace quorvel

#endif

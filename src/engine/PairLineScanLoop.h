#pragma once

// The loop of scanPairLines, compiled once for each vector instruction set. Everything here has
// internal linkage so that no copy built for a newer processor can stand in for another.

#include "engine/PairLineScan.h"

#include <cstring>

namespace quorvel {
namespace {

// Copies size bytes 32 at a time; reads and writes up to 31 bytes past either end.
template <class Simd> inline char *copyWild(char *to, const char *from, std::size_t size)
{
    char *const end = to + size;
    do {
        Simd::copy32(to, from);
        to += 32;
        from += 32;
    } while (to < end);
    return end;
}

// copyWild for text that is mostly at most span bytes long (32 or 64): no loop then.
template <class Simd, std::size_t span>
inline char *copyShort(char *to, const char *from, std::size_t size)
{
    Simd::copy32(to, from);
    if constexpr (span > 32)
        Simd::copy32(to + 32, from + 32);
    if (size > span) [[unlikely]]
        copyWild<Simd>(to + span, from + span, size - span);
    return to + size;
}

// Simd gives pattern(byte), mask64(p, pattern) and mask32(p, pattern) (a bit for each byte
// equal to the pattern's among the 64 or 32 at p) and copy32(to, from).
template <class Simd>
std::size_t scanPairLinesWith(const char *data, std::size_t size, PairScanContext &context)
{
    const std::size_t needed = context.needed;
    std::ptrdiff_t *const marks = context.marks;
    const char delimiter = context.delimiter;
    const std::uint32_t *order = context.order;
    std::size_t moved = context.moved;
    const std::uint32_t *orderEnd = order ? order + moved : nullptr;
    char *to = context.to;
    char *limit = context.limit;
    std::size_t lineEndSize = context.lineEndSize;
    std::ptrdiff_t lineStart = 0;
    const auto lfs = Simd::pattern('\n');
    const auto delimiters = Simd::pattern(delimiter);

    for (std::size_t offset = 0; offset < size; offset += 64) {
        std::uint64_t lfMask = Simd::mask64(data + offset, lfs);
        if (size - offset < 64)
            lfMask &= (std::uint64_t(1) << (size - offset)) - 1;
        for (; lfMask != 0; lfMask &= lfMask - 1) {
            const std::ptrdiff_t lineEnd =
                static_cast<std::ptrdiff_t>(offset) + __builtin_ctzll(lfMask);
            const std::size_t lineSize = static_cast<std::size_t>(lineEnd - lineStart);
            if (static_cast<std::size_t>(limit - to) < lineSize + 2 + kScanPadding) {
                to = context.makeRoom(to, lineSize + 2 + kScanPadding);
                limit = context.limit;
            }
            to[0] = '\r';
            to[1] = '\n';
            to += lineEndSize;
            lineEndSize = 2;
            const std::ptrdiff_t lineBegin = lineStart;
            lineStart = lineEnd + 1;
            if (lineSize == 0)
                continue;

            // The delimiters the pairs need, from the start of the line.
            marks[0] = lineBegin - 1;
            std::size_t found = 0;
            std::ptrdiff_t from = lineBegin;
            do {
                std::uint32_t hits = Simd::mask32(data + from, delimiters);
                const std::ptrdiff_t left = lineEnd - from;
                if (left < 32)
                    hits &= (std::uint32_t(1) << left) - 1;
                for (; hits != 0; hits &= hits - 1) {
                    marks[++found] = from + __builtin_ctz(hits);
                    if (found == needed)
                        break;
                }
                from += 32;
            } while (found < needed && from < lineEnd);
            // A line whose last column is the last one the pairs name: the line end ends it.
            if (found + 1 == needed)
                marks[++found] = lineEnd;

            if (found < needed) {
                to = context.shortLine(to, data, found, lineEnd);
                limit = context.limit;
                continue;
            }
            if (!order) {
                context.resolveOrder();
                order = context.order;
                moved = context.moved;
                orderEnd = order + moved;
            }
            for (const std::uint32_t *source = order; source != orderEnd; ++source) {
                const std::ptrdiff_t columnBegin = marks[*source] + 1;
                to =
                    copyShort<Simd, 32>(to, data + columnBegin,
                                        static_cast<std::size_t>(marks[*source + 1] - columnBegin));
                *to++ = delimiter;
            }
            // The rest begins with the delimiter after the last column moved, or is empty.
            std::ptrdiff_t rest = lineBegin;
            if (order != orderEnd) {
                rest = marks[moved];
                --to;
            }
            to = copyShort<Simd, 64>(to, data + rest, static_cast<std::size_t>(lineEnd - rest));
        }
    }
    context.to = to;
    context.lineEndSize = lineEndSize;
    return static_cast<std::size_t>(lineStart);
}

} // namespace
} // namespace quorvel

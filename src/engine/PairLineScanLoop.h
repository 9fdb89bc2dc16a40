#pragma once

// The loop of scanPairLines, compiled once for each vector instruction set. Everything here has
// internal linkage so that no copy built for a newer processor can stand in for another.

#include "engine/PairLineScan.h"

#include <cstring>

namespace quorvel {
namespace {

// A bit for each byte equal to the pattern's among the 64 at p.
template <class Simd, class Pattern> inline std::uint64_t mask64(const char *p, Pattern pattern)
{
    return Simd::mask32(p, pattern) | std::uint64_t(Simd::mask32(p + 32, pattern)) << 32;
}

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

// copyWild for text that is mostly at most Span bytes long (32 or 64): no loop then.
template <class Simd, std::size_t Span>
inline char *copyShort(char *to, const char *from, std::size_t size)
{
    Simd::copy32(to, from);
    if constexpr (Span > 32)
        Simd::copy32(to + 32, from + 32);
    if (size > Span) [[unlikely]]
        copyWild<Simd>(to + Span, from + Span, size - Span);
    return to + size;
}

// Copies column source of a line with all the delimiters the pairs need, and the delimiter
// after it, when both lie within 32 bytes of the line start.
template <class Simd>
inline char *moveColumn(char *to, const char *data, const std::ptrdiff_t *marks,
                        std::uint32_t source)
{
    const std::ptrdiff_t begin = marks[source] + 1;
    const std::ptrdiff_t size = marks[source + 1] + 1 - begin;
    // Most columns are short: one 16-byte move, half the stores of a 32-byte one.
    std::memcpy(to, data + begin, 16);
    if (size > 16)
        std::memcpy(to + 16, data + begin + 16, 16);
    return to + size;
}

// The first four sources of an order, for unrolled moves.
struct ShortOrder
{
    std::uint32_t source[4] = {};
    std::size_t moved = 0;
    // The slot that the last column moved (column moved - 1) goes to, when among the first four.
    std::size_t highestSlot = 4;

    void load(const std::uint32_t *order, std::size_t count)
    {
        moved = count;
        for (std::size_t k = 0; k < 4 && k < count; ++k) {
            source[k] = order[k];
            if (order[k] + 1 == count)
                highestSlot = k;
        }
    }
};

// Simd gives pattern(byte), mask32(p, pattern) (a bit for each byte equal to the pattern's
// among the 32 at p) and copy32(to, from). Fixed is the number of delimiters the pairs need
// when it is known here (1 to 4), else 0; Full says that the order, already known, moves all
// Fixed columns.
template <class Simd, int Fixed, bool Full>
std::size_t scanLines(const char *data, std::size_t size, PairScanContext &context)
{
    const std::size_t needed = Fixed > 0 ? Fixed : context.needed;
    std::ptrdiff_t *const marks = context.marks;
    const char delimiter = context.delimiter;
    const std::uint32_t *order = context.order;
    std::size_t moved = context.moved;
    const std::uint32_t *orderEnd = order ? order + moved : nullptr;
    ShortOrder shortOrder;
    if (order)
        shortOrder.load(order, moved);
    char *to = context.to;
    char *limit = context.limit;
    std::ptrdiff_t lineStart = 0;
    const auto lfs = Simd::pattern('\n');
    const auto delimiters = Simd::pattern(delimiter);

    for (std::size_t offset = 0; offset < size; offset += 64) {
        // The padding after the data holds no LF, so a last short chunk needs no mask.
        std::uint64_t lfMask = mask64<Simd>(data + offset, lfs);
        for (; lfMask != 0; lfMask &= lfMask - 1) {
            const std::ptrdiff_t lineEnd =
                static_cast<std::ptrdiff_t>(offset) + __builtin_ctzll(lfMask);
            const std::size_t lineSize = static_cast<std::size_t>(lineEnd - lineStart);
            if (static_cast<std::size_t>(limit - to) < lineSize + 2 + ScanPadding) {
                to = context.makeRoom(to, lineSize + 2 + ScanPadding);
                limit = context.limit;
            }
            const std::ptrdiff_t lineBegin = lineStart;
            lineStart = lineEnd + 1;
            if (lineSize > 0) {
                // The delimiters the pairs need, from the start of the line.
                marks[0] = lineBegin - 1;
                std::size_t found = 0;
                std::ptrdiff_t from = lineBegin;
                // Whether every column the pairs name ends with a delimiter within the first
                // 32 bytes of the line.
                bool quick = false;
                // Whether the line has just the columns named, all in its first 31 bytes.
                bool shortExact = false;
                if constexpr (Fixed > 0) {
                    // Most lines have them all in their first 32 bytes: no loops then.
                    std::uint32_t hits = Simd::mask32(data + lineBegin, delimiters);
                    if (lineSize < 32)
                        hits &= (std::uint32_t(1) << lineSize) - 1;
                    const int count = __builtin_popcount(hits);
                    if (count >= Fixed || (count == Fixed - 1 && lineSize <= 32)) {
                        for (int k = 1; k < Fixed; ++k) {
                            marks[k] = lineBegin + __builtin_ctz(hits);
                            hits &= hits - 1;
                        }
                        quick = hits != 0;
                        shortExact = !quick && lineSize < 32;
                        marks[Fixed] = quick ? lineBegin + __builtin_ctz(hits) : lineEnd;
                        found = Fixed;
                        from = lineEnd;
                    }
                }
                while (found < needed && from < lineEnd) {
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
                }
                // A line whose last column is the last one the pairs name: the line end ends
                // it.
                if (found + 1 == needed)
                    marks[++found] = lineEnd;

                if (found < needed) {
                    to = context.shortLine(to, data, found, lineEnd);
                    limit = context.limit;
                } else {
                    if (!order) {
                        context.resolveOrder();
                        order = context.order;
                        moved = context.moved;
                        orderEnd = order + moved;
                        shortOrder.load(order, moved);
                    }
                    if (quick) {
                        // Every column moves with the delimiter after it; the rest comes after
                        // the delimiter that followed the last column moved.
                        const std::size_t count = Full ? Fixed : shortOrder.moved;
                        if (count > 0)
                            to = moveColumn<Simd>(to, data, marks, shortOrder.source[0]);
                        if (Fixed > 1 && count > 1)
                            to = moveColumn<Simd>(to, data, marks, shortOrder.source[1]);
                        if (Fixed > 2 && count > 2)
                            to = moveColumn<Simd>(to, data, marks, shortOrder.source[2]);
                        if (Fixed > 3 && count > 3)
                            to = moveColumn<Simd>(to, data, marks, shortOrder.source[3]);
                        const std::ptrdiff_t rest = count > 0 ? marks[count] + 1 : lineBegin;
                        to = copyShort<Simd, 64>(to, data + rest,
                                                 static_cast<std::size_t>(lineEnd - rest));
                    } else if (Full && shortExact) {
                        // As above, but the last column takes the LF after it along: that byte
                        // becomes a delimiter, and the byte after the last column goes.
                        char *highest = to;
                        to = moveColumn<Simd>(to, data, marks, shortOrder.source[0]);
                        if (shortOrder.highestSlot == 0)
                            highest = to - 1;
                        if constexpr (Fixed > 1) {
                            to = moveColumn<Simd>(to, data, marks, shortOrder.source[1]);
                            if (shortOrder.highestSlot == 1)
                                highest = to - 1;
                        }
                        if constexpr (Fixed > 2) {
                            to = moveColumn<Simd>(to, data, marks, shortOrder.source[2]);
                            if (shortOrder.highestSlot == 2)
                                highest = to - 1;
                        }
                        if constexpr (Fixed > 3) {
                            to = moveColumn<Simd>(to, data, marks, shortOrder.source[3]);
                            if (shortOrder.highestSlot == 3)
                                highest = to - 1;
                        }
                        *highest = delimiter;
                        --to;
                    } else {
                        for (const std::uint32_t *source = order; source != orderEnd; ++source) {
                            const std::ptrdiff_t columnBegin = marks[*source] + 1;
                            to = copyShort<Simd, 32>(
                                to, data + columnBegin,
                                static_cast<std::size_t>(marks[*source + 1] - columnBegin));
                            *to++ = delimiter;
                        }
                        // The rest begins with the delimiter after the last column moved, or
                        // is empty.
                        std::ptrdiff_t rest = lineBegin;
                        if (order != orderEnd) {
                            rest = marks[moved];
                            --to;
                        }
                        to = copyShort<Simd, 64>(to, data + rest,
                                                 static_cast<std::size_t>(lineEnd - rest));
                    }
                }
            }
            to[0] = '\r';
            to[1] = '\n';
            to += 2;
        }
    }
    context.to = to;
    return static_cast<std::size_t>(lineStart);
}

template <class Simd, int Fixed>
std::size_t scanLinesNaming(const char *data, std::size_t size, PairScanContext &context)
{
    if (context.order && context.moved == Fixed)
        return scanLines<Simd, Fixed, true>(data, size, context);
    return scanLines<Simd, Fixed, false>(data, size, context);
}

template <class Simd>
std::size_t scanPairLinesWith(const char *data, std::size_t size, PairScanContext &context)
{
    switch (context.needed) {
    case 1:
        return scanLinesNaming<Simd, 1>(data, size, context);
    case 2:
        return scanLinesNaming<Simd, 2>(data, size, context);
    case 3:
        return scanLinesNaming<Simd, 3>(data, size, context);
    case 4:
        return scanLinesNaming<Simd, 4>(data, size, context);
    default:
        return scanLines<Simd, 0, false>(data, size, context);
    }
}

} // namespace
} // namespace quorvel

#pragma once

// The loop of scanPairLines, compiled once for each vector instruction set. Everything here has
// internal linkage so that no copy built for a newer processor can stand in for another.
//
// Memory safety. The loop loads and stores whole vectors without checking each against the end
// of a line, so it relies on room the caller keeps on both sides:
//
// Input. The caller keeps ScanPadding readable bytes after data + size, none of them an LF.
// Every load starts at a byte of the data: at an offset below size for the LF search, and at or
// before the LF that ends the current line for everything else (the delimiter search, the
// column moves, the rest of the line). No load is wider than WidestMove bytes, and copyWild's
// further 32-byte loads start before the end of what it copies, which is at or before the LF.
// So no load reaches more than WidestMove - 1 bytes past a line's LF or past the data, which
// ScanPadding covers. No load starts before the data: a line's first column starts at the byte
// after marks[0], the line's first byte.
//
// Output. A line's output is exactly as long as the line plus CR LF: the columns only change
// places. Every store starts at or before the place of the line's CR LF (a move may run into it
// and step back) and is at most WidestMove bytes wide, so none reaches more than WidestMove bytes
// past that place. The loop therefore asks for lineSize + 2 + ScanPadding bytes of room before
// each line; the caller keeps at least 2 bytes of room after a line it writes itself
// (shortLine), for the CR LF.
//
// Marks. The caller keeps markCount >= min(needed, size) + 1 entries at marks. The highest mark
// written is at most needed, and at most the line's delimiters plus one for its end, which is
// no more than the data's size.
//
// Debug builds (assert) check the padding, the room before each line, the length of each line
// moved here, the room left after shortLine, and the room for every mark written.

#include "engine/PairLineScan.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace quorvel {
namespace {

// The widest load or store from a position in a line: a 64-byte mask or copyShort<Simd, 64>.
constexpr std::size_t WidestMove = 64;
static_assert(ScanPadding >= WidestMove, "the scan loads and stores whole vectors past a line");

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

// copyWild for text that is mostly at most Span bytes long (32 or 64): no loop then. Reads and
// writes up to Span - 1 bytes past either end.
template <class Simd, std::size_t Span>
inline char *copyShort(char *to, const char *from, std::size_t size)
{
    static_assert(Span == 32 || Span == 64);
    static_assert(Span <= WidestMove);
    Simd::copy32(to, from);
    if constexpr (Span > 32)
        Simd::copy32(to + 32, from + 32);
    if (size > Span) [[unlikely]]
        copyWild<Simd>(to + Span, from + Span, size - Span);
    return to + size;
}

// Copies column source of a line with all the delimiters the pairs need, and the delimiter
// after it, when both lie within 32 bytes of the line start. Reads and writes up to 31 bytes
// past that delimiter.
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

// The three moves of a line with all the columns named are always inlined: a call per line
// costs more than most lines' move.

// The quick unrolled move, for a line whose columns named all end with a delimiter within its
// first 32 bytes: every column moves with the delimiter after it, then the rest of the line
// comes after the delimiter that followed the last column moved.
template <class Simd, int Fixed, bool Full>
[[gnu::always_inline]] inline char *moveQuick(char *to, const char *data,
                                              const std::ptrdiff_t *marks, const ShortOrder &order,
                                              std::ptrdiff_t lineBegin, std::ptrdiff_t lineEnd)
{
    const std::size_t count = Full ? Fixed : order.moved;
    if (count > 0)
        to = moveColumn<Simd>(to, data, marks, order.source[0]);
    if (Fixed > 1 && count > 1)
        to = moveColumn<Simd>(to, data, marks, order.source[1]);
    if (Fixed > 2 && count > 2)
        to = moveColumn<Simd>(to, data, marks, order.source[2]);
    if (Fixed > 3 && count > 3)
        to = moveColumn<Simd>(to, data, marks, order.source[3]);
    const std::ptrdiff_t rest = count > 0 ? marks[count] + 1 : lineBegin;
    return copyShort<Simd, 64>(to, data + rest, static_cast<std::size_t>(lineEnd - rest));
}

// The short-exact move, for a line under 32 bytes with just the columns named, all of which
// move: as the quick move, but the last column takes the LF after it along. That byte becomes
// a delimiter, and the byte after the last column moved goes.
template <class Simd, int Fixed>
[[gnu::always_inline]] inline char *moveShortExact(char *to, const char *data,
                                                   const std::ptrdiff_t *marks,
                                                   const ShortOrder &order, char delimiter)
{
    char *highest = to;
    to = moveColumn<Simd>(to, data, marks, order.source[0]);
    if (order.highestSlot == 0)
        highest = to - 1;
    if constexpr (Fixed > 1) {
        to = moveColumn<Simd>(to, data, marks, order.source[1]);
        if (order.highestSlot == 1)
            highest = to - 1;
    }
    if constexpr (Fixed > 2) {
        to = moveColumn<Simd>(to, data, marks, order.source[2]);
        if (order.highestSlot == 2)
            highest = to - 1;
    }
    if constexpr (Fixed > 3) {
        to = moveColumn<Simd>(to, data, marks, order.source[3]);
        if (order.highestSlot == 3)
            highest = to - 1;
    }
    *highest = delimiter;
    return to - 1;
}

// The general loop, for any line with all the columns named: each column moved, then a
// delimiter; the rest of the line begins with the delimiter after the last column moved (which
// replaces the one written last), or is the whole line when nothing moves.
template <class Simd>
[[gnu::always_inline]] inline char *
moveGeneral(char *to, const char *data, const std::ptrdiff_t *marks, const std::uint32_t *order,
            const std::uint32_t *orderEnd, std::size_t moved, char delimiter,
            std::ptrdiff_t lineBegin, std::ptrdiff_t lineEnd)
{
    for (const std::uint32_t *source = order; source != orderEnd; ++source) {
        const std::ptrdiff_t columnBegin = marks[*source] + 1;
        to = copyShort<Simd, 32>(to, data + columnBegin,
                                 static_cast<std::size_t>(marks[*source + 1] - columnBegin));
        *to++ = delimiter;
    }
    std::ptrdiff_t rest = lineBegin;
    if (order != orderEnd) {
        rest = marks[moved];
        --to;
    }
    return copyShort<Simd, 64>(to, data + rest, static_cast<std::size_t>(lineEnd - rest));
}

// Simd gives pattern(byte), mask32(p, pattern) (a bit for each byte equal to the pattern's
// among the 32 at p) and copy32(to, from). Fixed is the number of delimiters the pairs need
// when it is known here (1 to 4), else 0; Full says that the order, already known, moves all
// Fixed columns.
template <class Simd, int Fixed, bool Full>
std::size_t scanLines(const char *data, std::size_t size, PairScanContext &context)
{
    assert(std::memchr(data + size, '\n', ScanPadding) == nullptr);
    const std::size_t needed = Fixed > 0 ? Fixed : context.needed;
    std::ptrdiff_t *const marks = context.marks;
    [[maybe_unused]] const std::size_t markCount = context.markCount;
    assert(markCount >= std::min(needed, size) + 1);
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
            assert(static_cast<std::size_t>(limit - to) >= lineSize + 2 + ScanPadding);
            [[maybe_unused]] const char *const lineOutput = to;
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
                        assert(std::size_t(Fixed) < markCount);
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
                        assert(found + 1 < markCount);
                        marks[++found] = from + __builtin_ctz(hits);
                        if (found == needed)
                            break;
                    }
                    from += 32;
                }
                // A line whose last column is the last one the pairs name: the line end ends
                // it.
                if (found + 1 == needed) {
                    assert(found + 1 < markCount);
                    marks[++found] = lineEnd;
                }

                if (found < needed) {
                    to = context.shortLine(to, data, found, lineEnd);
                    limit = context.limit;
                    assert(limit - to >= 2);
                } else {
                    if (!order) {
                        context.resolveOrder();
                        order = context.order;
                        moved = context.moved;
                        orderEnd = order + moved;
                        shortOrder.load(order, moved);
                    }
                    if (quick)
                        to = moveQuick<Simd, Fixed, Full>(to, data, marks, shortOrder, lineBegin,
                                                          lineEnd);
                    else if (Full && shortExact)
                        to = moveShortExact<Simd, Fixed>(to, data, marks, shortOrder, delimiter);
                    else
                        to = moveGeneral<Simd>(to, data, marks, order, orderEnd, moved, delimiter,
                                               lineBegin, lineEnd);
                    assert(to == lineOutput + lineSize);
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

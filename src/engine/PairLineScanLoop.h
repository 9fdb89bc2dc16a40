#pragma once

// The loop of scanPairLines, compiled once for each vector instruction set. Everything here has
// internal linkage so that no copy built for a newer processor can stand in for another; it calls
// no inline function of another header but the static columnFromBits() and mersenneBatch().
//
// Memory safety. The loop loads and stores whole vectors without checking each against the end
// of a line, so it relies on room the caller keeps on both sides:
//
// Input. The caller keeps ScanPadding readable bytes after data + size, none of them an LF or a
// CR, and one readable byte before data that is not a CR. The line-end search loads 64 bytes at
// offsets below size, rounded down to 64, and the byte after each such block (at most at
// size + 63). The test for a CR before an LF reads the byte before a line's LF, which is the
// byte before data at most. Every other load starts at a byte of the data at or before the LF
// that ends the current line: the delimiter search loads at most ScanDelimiterLimit - 1 + 32
// bytes from a position before the LF, the column moves and the rest of the line load at most
// WidestMove bytes from a position at or before it, and copyWild's further 32-byte loads start
// before the end of what it copies, which is at or before the LF. So no load reaches more than
// WidestMove - 1 bytes past a line's LF or past the data, which ScanPadding covers. No load
// starts before the data: a line's first column starts at marks[0] + delimiterSize, the line's
// first byte.
//
// Output. A line's output is exactly as long as the line plus CR LF: the columns only change
// places. Every store starts at or before the place of the line's CR LF (a move may run into it
// and step back) and is at most WidestMove bytes wide, so none reaches more than WidestMove bytes
// past that place. The loop therefore asks for lineSize + 2 + ScanPadding bytes of room before
// each line it writes itself; the caller keeps at least 2 bytes of room after a line it writes
// (shortLine), for the CR LF, and plainLine writes the CR LF itself.
//
// Marks. The caller keeps markCount entries at marks: in pair mode at least min(needed, size) + 1.
// The highest mark written is at most needed, and at most the line's delimiters plus one for its
// end, which is no more than the data's size. In random mode at most ScanShuffleLimit + 1 marks
// are written: a line with more delimiters goes the plain way.
//
// Places. scanIndexed loads as the line-end search does and writes at most 64 entries (16 when
// fewer bytes of a block are places) after the last place it keeps, only when at least 64
// entries are left at context.positions. A line's marks are a run of those entries.
//
// Quoted fields. QuotedLoop loads as the line-end search does, and QuotedDelimiter takes its
// marks from a ring whose index is taken modulo its size.
//
// Builds with assertions check the padding, the room before each line, the length of each line
// moved here, the room left after shortLine, the room for every mark written, and that a line's
// run of places starts after the LF before it and ends at its own.

#include "engine/PairLineScan.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <type_traits>

#ifdef __PCLMUL__
#include <immintrin.h>
#endif

namespace quorvel {
namespace {

// The widest load or store from a position in a line: a 64-byte mask or copyShort<Simd, 64>.
constexpr std::size_t WidestMove = 64;
static_assert(ScanPadding >= WidestMove, "the scan loads and stores whole vectors past a line");
static_assert(ScanDelimiterLimit - 1 + 32 <= WidestMove, "delimiter loads stay within reach");

// A bit for each byte equal to the pattern's among the 64 at p.
template <class Simd, class Pattern> inline std::uint64_t mask64(const char *p, Pattern pattern)
{
    return Simd::mask32(p, pattern) | std::uint64_t(Simd::mask32(p + 32, pattern)) << 32;
}

// mask64() in one compare where the build has one. The loop that writes places and the tests for
// any CR take it; where the masks are used a line at a time it measured slower.
template <class Simd, class Pattern>
inline std::uint64_t wideMask64(const char *p, const Pattern &pattern)
{
    if constexpr (requires { Simd::mask64(p, pattern); })
        return Simd::mask64(p, pattern);
    else
        return mask64<Simd>(p, pattern);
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

// copyWild for text that is mostly at most Span bytes long (32, 64 or 96): no loop then. Reads
// and writes up to 63 bytes past either end (31 for a Span of 32).
template <class Simd, std::size_t Span>
inline char *copyShort(char *to, const char *from, std::size_t size)
{
    static_assert(Span == 32 || Span == 64 || Span == 96);
    static_assert(WidestMove >= 64);
    Simd::copy32(to, from);
    if constexpr (Span > 32)
        Simd::copy32(to + 32, from + 32);
    if constexpr (Span > 64) {
        // Past 64 bytes a move that ends with the text and overlaps the one before, instead of
        // a branch that goes either way from line to line where sizes vary around 64.
        const std::size_t tail = size > 64 ? size - 32 : 32;
        Simd::copy32(to + tail, from + tail);
        if (size > 96) [[unlikely]]
            copyWild<Simd>(to + 64, from + 64, size - 64);
    } else {
        if (size > Span) [[unlikely]]
            copyWild<Simd>(to + Span, from + Span, size - Span);
    }
    return to + size;
}

// Finds the delimiter. Size is its length when known here (1 or 2), else 0: then a candidate is a
// match of its first two bytes, confirmed against the rest.
template <class Simd, std::size_t SizeKnown> class Delimiter
{
public:
    static constexpr std::size_t Size = SizeKnown;

    explicit Delimiter(const PairScanContext &context)
        : m_byte(context.delimiter[0]), m_first(Simd::pattern(context.delimiter[0])),
          m_second(Simd::pattern(context.delimiter[Size == 1 ? 0 : 1])), m_text(context.delimiter),
          m_size(Size != 0 ? Size : context.delimiterSize), m_overlaps(context.overlaps)
    {}

    std::size_t size() const { return m_size; }
    bool overlaps() const { return Size != 1 && m_overlaps; }
    // Whether a bit of candidates() is an occurrence without confirm().
    static constexpr bool exact = Size != 0;

    // A bit for each of the 32 positions from p where an occurrence may start.
    std::uint32_t candidates(const char *p) const
    {
        if constexpr (Size == 1)
            return Simd::mask32(p, m_first);
        else
            return Simd::mask32(p, m_first) & Simd::mask32(p + 1, m_second);
    }

    // Whether the candidate at p is an occurrence; p + size() is within the line.
    bool confirm(const char *p) const
    {
        return exact || std::memcmp(p + 2, m_text + 2, m_size - 2) == 0;
    }

    // Writes the delimiter at to; writes up to ScanDelimiterLimit bytes.
    char *put(char *to) const
    {
        if constexpr (Size == 1) {
            *to = m_byte;
            return to + 1;
        } else {
            std::memcpy(to, m_text, ScanDelimiterLimit);
            return to + m_size;
        }
    }

private:
    char m_byte;
    decltype(Simd::pattern(0)) m_first;
    decltype(Simd::pattern(0)) m_second;
    const char *m_text;
    std::size_t m_size;
    bool m_overlaps;
};

// A one-byte delimiter with quoted fields: a candidate only outside the quoted parts, which
// QuotedLoop marks in context.quoteRing, a bit for each byte from context.quoteBase.
template <class Simd> class QuotedDelimiter
{
public:
    static constexpr std::size_t Size = 1;
    static constexpr bool exact = true;

    explicit QuotedDelimiter(const PairScanContext &context)
        : m_byte(context.delimiter[0]), m_first(Simd::pattern(context.delimiter[0])),
          m_base(context.quoteBase), m_ring(context.quoteRing), m_firstWord(context.quoteWord),
          m_wordMask(context.quoteRingWords - 1)
    {}

    std::size_t size() const { return 1; }
    bool overlaps() const { return false; }

    std::uint32_t candidates(const char *p) const
    {
        return Simd::mask32(p, m_first) & ~quotedBits(p);
    }

    bool confirm(const char *) const { return true; }

    char *put(char *to) const
    {
        *to = m_byte;
        return to + 1;
    }

private:
    // The quoted-part bits of the 32 bytes from p, a byte of a line the loop has reached the end
    // of; bits for bytes past the 64 that the loop marked last are left over from before.
    std::uint32_t quotedBits(const char *p) const
    {
        const auto bit = static_cast<std::size_t>(p - m_base);
        const std::size_t word = (m_firstWord + (bit >> 6)) & m_wordMask;
        const unsigned shift = static_cast<unsigned>(bit & 63);
        const std::uint64_t low = m_ring[word] >> shift;
        const std::uint64_t high = (m_ring[(word + 1) & m_wordMask] << 1) << (63 - shift);
        return static_cast<std::uint32_t>(low | high);
    }

    char m_byte;
    decltype(Simd::pattern(0)) m_first;
    const char *m_base;
    const std::uint64_t *m_ring;
    std::size_t m_firstWord;
    std::size_t m_wordMask;
};

// The candidates of 32 positions from p that start within the line: before lineEnd less the
// delimiter's size.
template <class D>
inline std::uint32_t candidatesBefore(const D &delimiter, const char *data, std::ptrdiff_t from,
                                      std::ptrdiff_t lineEnd)
{
    std::uint32_t hits = delimiter.candidates(data + from);
    const std::ptrdiff_t starts =
        lineEnd - from - static_cast<std::ptrdiff_t>(delimiter.size()) + 1;
    if (starts < 32)
        hits &= starts > 0 ? (std::uint32_t(1) << starts) - 1 : 0;
    return hits;
}

// Records the delimiters of data[from, lineEnd) after marks[found], left to right, each after the
// end of the last, until there are wanted; returns how many there are then.
template <class D>
inline std::size_t findDelimiters(const D &delimiter, const char *data, std::ptrdiff_t from,
                                  std::ptrdiff_t lineEnd, std::ptrdiff_t *marks, std::size_t found,
                                  std::size_t wanted, [[maybe_unused]] std::size_t markCount)
{
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(delimiter.size());
    std::ptrdiff_t next = marks[found] + size;
    while (found < wanted && from < lineEnd) {
        std::uint32_t hits = candidatesBefore(delimiter, data, from, lineEnd);
        for (; hits != 0; hits &= hits - 1) {
            const std::ptrdiff_t at = from + __builtin_ctz(hits);
            if (delimiter.overlaps() && at < next)
                continue;
            if (!D::exact && !delimiter.confirm(data + at))
                continue;
            assert(found + 1 < markCount);
            marks[++found] = at;
            next = at + size;
            if (found == wanted)
                break;
        }
        from += 32;
    }
    return found;
}

// Copies column source of a line, and the delimiter after it, when both lie within 32 bytes of
// the line start. Reads and writes up to 47 bytes from to and from the column's start. Within,
// when not 0, bounds the two together (a one-byte delimiter): at most 32 bytes, so one 32-byte
// move does, or at most 64 (they lie within 64 bytes of the line start), up to two.
template <class Simd, std::size_t Size, std::size_t Within = 0>
inline char *moveColumn(char *to, const char *data, const std::ptrdiff_t *marks, std::size_t source)
{
    static_assert(Within == 0 || Within == 32 || Within == 64);
    const std::ptrdiff_t begin = marks[source] + (Size != 0 ? Size : 1);
    const std::ptrdiff_t size = marks[source + 1] - marks[source];
    if constexpr (Within == 32) {
        // One more store than a 16-byte move, but no branch on the size.
        Simd::copy32(to, data + begin);
        return to + size;
    }
    if constexpr (Within == 64) {
        Simd::copy32(to, data + begin);
        if (size > 32)
            Simd::copy32(to + 32, data + begin + 32);
        return to + size;
    }
    // Most columns are short: one 16-byte move, half the stores of a 32-byte one.
    std::memcpy(to, data + begin, 16);
    if (size > 16)
        Simd::copy32(to + 16, data + begin + 16);
    return to + size;
}

// Copies column source of a line with the byte after it, for a one-byte delimiter: the
// delimiter, or for the line's last column the first byte of its end, which the caller replaces.
// One store for most columns instead of one for the column and one for the delimiter. Reads and
// writes up to 31 bytes past the byte after the column. (Sources are taken as size_t: with a
// 32-bit source + 1 could wrap, so the two marks would need two address computations.)
template <class Simd>
inline char *moveColumnAndByte(char *to, const char *data, const std::ptrdiff_t *marks,
                               std::size_t source)
{
    const std::ptrdiff_t begin = marks[source] + 1;
    const auto size = static_cast<std::size_t>(marks[source + 1] - marks[source]);
    std::memcpy(to, data + begin, 16);
    if (size > 16) [[unlikely]]
        copyWild<Simd>(to + 16, data + begin + 16, size - 16);
    return to + size;
}

// moveColumnAndByte for a run of columns. A run is mostly longer than 16 bytes: a first move of
// 32 keeps the longer way for the few over 32.
template <class Simd>
inline char *moveRunAndByte(char *to, const char *data, const std::ptrdiff_t *marks,
                            const PairScanContext::Run &run)
{
    const PairScanContext::Run bounds = run;
    const std::ptrdiff_t begin = marks[bounds.source()] + 1;
    return copyShort<Simd, 32>(to, data + begin,
                               static_cast<std::size_t>(marks[bounds.end()] - begin + 1));
}

// The first four sources of an order, for unrolled moves.
struct ShortOrder
{
    std::uint32_t source[4] = {};
    std::size_t moved = 0;
    // The slot that the last column moved (column moved - 1) goes to, when among the first four.
    std::size_t highestSlot = 4;

    // The order whose first sources are the base-4 digits of code, lowest first (count of them).
    static constexpr ShortOrder fromCode(int code, std::size_t count)
    {
        ShortOrder order;
        order.moved = count;
        for (std::size_t k = 0; k < count; ++k, code >>= 2) {
            order.source[k] = static_cast<std::uint32_t>(code & 3);
            if (order.source[k] + 1 == count)
                order.highestSlot = k;
        }
        return order;
    }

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
// first Window bytes (32, or 64 with a one-byte delimiter): every column moves with the delimiter
// after it, then the rest of the line comes after the delimiter that followed the last column
// moved.
template <class Simd, std::size_t Size, int Fixed, bool Full, std::size_t Window = 32>
[[gnu::always_inline]] inline char *moveQuick(char *to, const char *data,
                                              const std::ptrdiff_t *marks, const ShortOrder &order,
                                              std::ptrdiff_t lineBegin, std::ptrdiff_t lineEnd)
{
    const std::size_t count = Full ? Fixed : order.moved;
    // Each column ends within the first Window bytes; with its one-byte delimiter it is at most
    // that long.
    static_assert(Window == 32 || Size == 1);
    constexpr std::size_t Within = Size == 1 ? Window : 0;
    if (count > 0)
        to = moveColumn<Simd, Size, Within>(to, data, marks, order.source[0]);
    if (Fixed > 1 && count > 1)
        to = moveColumn<Simd, Size, Within>(to, data, marks, order.source[1]);
    if (Fixed > 2 && count > 2)
        to = moveColumn<Simd, Size, Within>(to, data, marks, order.source[2]);
    if (Fixed > 3 && count > 3)
        to = moveColumn<Simd, Size, Within>(to, data, marks, order.source[3]);
    const std::ptrdiff_t rest = count > 0 ? marks[count] + std::ptrdiff_t(Size) : lineBegin;
    return copyShort<Simd, 64>(to, data + rest, static_cast<std::size_t>(lineEnd - rest));
}

// The short-exact move, for a line under 32 bytes with just the columns named, all of which
// move, and a one-byte delimiter: as the quick move, but the last column takes the LF (or CR)
// after it along. That byte becomes a delimiter, and the byte after the last column moved goes.
template <class Simd, int Fixed>
[[gnu::always_inline]] inline char *moveShortExact(char *to, const char *data,
                                                   const std::ptrdiff_t *marks,
                                                   const ShortOrder &order, char delimiter)
{
    char *highest = to;
    to = moveColumn<Simd, 1, 32>(to, data, marks, order.source[0]);
    if (order.highestSlot == 0)
        highest = to - 1;
    if constexpr (Fixed > 1) {
        to = moveColumn<Simd, 1, 32>(to, data, marks, order.source[1]);
        if (order.highestSlot == 1)
            highest = to - 1;
    }
    if constexpr (Fixed > 2) {
        to = moveColumn<Simd, 1, 32>(to, data, marks, order.source[2]);
        if (order.highestSlot == 2)
            highest = to - 1;
    }
    if constexpr (Fixed > 3) {
        to = moveColumn<Simd, 1, 32>(to, data, marks, order.source[3]);
        if (order.highestSlot == 3)
            highest = to - 1;
    }
    *highest = delimiter;
    return to - 1;
}

// The general move, for any line with all the columns named, when few of its columns move: the
// text between the columns that move is copied as it stands, and each column that moves in its
// place.
template <class Simd>
[[gnu::always_inline]] inline char *
moveSparse(char *to, const char *data, const std::ptrdiff_t *marks, const PairPlan::Move *moves,
           std::size_t moveCount, std::ptrdiff_t delimiterSize, std::ptrdiff_t lineBegin,
           std::ptrdiff_t lineEnd)
{
    std::ptrdiff_t kept = lineBegin;
    for (const PairPlan::Move *move = moves; move != moves + moveCount; ++move) {
        const std::ptrdiff_t slotBegin = marks[move->slot] + delimiterSize;
        to = copyShort<Simd, 64>(to, data + kept, static_cast<std::size_t>(slotBegin - kept));
        const std::ptrdiff_t sourceBegin = marks[move->source] + delimiterSize;
        to = copyShort<Simd, 32>(to, data + sourceBegin,
                                 static_cast<std::size_t>(marks[move->source + 1] - sourceBegin));
        kept = marks[move->slot + 1];
    }
    return copyShort<Simd, 64>(to, data + kept, static_cast<std::size_t>(lineEnd - kept));
}

// The text of a line from rest, the delimiter after the last column moved, to its end: none for
// a line that ends with that column, which the dense moves see on every line of some files.
template <class Simd>
inline char *moveRest(char *to, const char *data, std::ptrdiff_t rest, std::ptrdiff_t lineEnd)
{
    if (rest == lineEnd)
        return to;
    return copyShort<Simd, 64>(to, data + rest, static_cast<std::size_t>(lineEnd - rest));
}

// The general move when most columns from the first that moves on move: the columns before
// firstSlot are copied as they stand, with the delimiter after them; then each column up to the
// last that moves is copied from its source, then a delimiter; the rest of the line begins with
// the delimiter after the last column moved (which replaces the one written last). Column
// moved - 1 goes to slot lastSlot.
template <class Simd, class Delimiter>
[[gnu::always_inline]] inline char *
moveDense(char *to, const char *data, const std::ptrdiff_t *marks, const std::uint32_t *order,
          std::size_t firstSlot, std::size_t moved, std::size_t lastSlot,
          const Delimiter &delimiter, std::ptrdiff_t lineBegin, std::ptrdiff_t lineEnd)
{
    const auto delimiterSize = static_cast<std::ptrdiff_t>(delimiter.size());
    if (firstSlot > 0) {
        const std::ptrdiff_t kept = marks[firstSlot] + delimiterSize;
        to = copyShort<Simd, 96>(to, data + lineBegin, static_cast<std::size_t>(kept - lineBegin));
    }
    if constexpr (Delimiter::Size == 1) {
        assert(firstSlot <= lastSlot && lastSlot < moved && order[lastSlot] + 1 == moved);
        const std::uint32_t *source = order + firstSlot;
        for (; source != order + lastSlot; ++source)
            to = moveColumnAndByte<Simd>(to, data, marks, *source);
        to = moveColumnAndByte<Simd>(to, data, marks, *source++);
        // The column that may end the line put the byte after it here.
        char *const highest = to - 1;
        for (; source != order + moved; ++source)
            to = moveColumnAndByte<Simd>(to, data, marks, *source);
        delimiter.put(highest);
        to -= 1;
        return moveRest<Simd>(to, data, marks[moved], lineEnd);
    }
    for (const std::uint32_t *source = order + firstSlot; source != order + moved; ++source) {
        const std::ptrdiff_t columnBegin = marks[*source] + delimiterSize;
        to = copyShort<Simd, 32>(to, data + columnBegin,
                                 static_cast<std::size_t>(marks[*source + 1] - columnBegin));
        to = delimiter.put(to);
    }
    to -= delimiterSize;
    const std::ptrdiff_t rest = marks[moved];
    return copyShort<Simd, 64>(to, data + rest, static_cast<std::size_t>(lineEnd - rest));
}

// moveDense for a one-byte delimiter, when columns that stay next to each other move
// together: a run of them is one copy.
template <class Simd>
[[gnu::always_inline]] inline char *
moveRuns(char *to, const char *data, const std::ptrdiff_t *marks, const PairScanContext &plan,
         char delimiter, std::ptrdiff_t lineBegin, std::ptrdiff_t lineEnd)
{
    if (plan.firstSlot > 0) {
        const std::ptrdiff_t kept = marks[plan.firstSlot] + 1;
        to = copyShort<Simd, 96>(to, data + lineBegin, static_cast<std::size_t>(kept - lineBegin));
    }
    // Read once: the moves' stores could write the plan, as far as the compiler knows.
    const PairScanContext::Run *run = plan.runs;
    const PairScanContext::Run *const last = run + plan.lastRun;
    const PairScanContext::Run *const end = run + plan.runCount;
    const std::ptrdiff_t rest = marks[plan.moved];
    for (; run != last; ++run)
        to = moveRunAndByte<Simd>(to, data, marks, *run);
    to = moveRunAndByte<Simd>(to, data, marks, *run);
    ++run;
    // The run that may end the line put the byte after it here.
    char *const highest = to - 1;
    for (; run != end; ++run)
        to = moveRunAndByte<Simd>(to, data, marks, *run);
    *highest = delimiter;
    to -= 1;
    return moveRest<Simd>(to, data, rest, lineEnd);
}

// Sets marks[0] to where the line's first column starts less the delimiter, and marks[1 .. Count]
// to the places of the lowest Count candidates in hits, which hold that many; returns the rest.
template <int Count, class Hits>
[[gnu::always_inline]] inline Hits takeMarks(std::ptrdiff_t *marks, Hits hits,
                                             std::ptrdiff_t lineBegin, std::ptrdiff_t step)
{
    marks[0] = lineBegin - step;
    for (int k = 1; k <= Count; ++k) {
        if constexpr (sizeof hits > 4)
            marks[k] = lineBegin + __builtin_ctzll(hits);
        else
            marks[k] = lineBegin + __builtin_ctz(hits);
        hits &= hits - 1;
    }
    return hits;
}

// The per-line work of pair mode. Fixed is the number of delimiters the pairs need when it is
// known here (1 to 4), else 0; Full says that the order, already known, moves all Fixed columns;
// Code, when not -1, is that order (ShortOrder::fromCode), known when compiled.
template <class Simd, class D, int Fixed, bool Full, int Code = -1> class PairLines
{
    static constexpr std::size_t Size = D::Size;
    static constexpr bool Known = Code >= 0;
    static constexpr ShortOrder KnownOrder = ShortOrder::fromCode(Known ? Code : 0, Fixed);

public:
    explicit PairLines(PairScanContext &context)
        : m_context(context), m_delimiter(context), m_needed(Fixed > 0 ? Fixed : context.needed),
          m_marks(context.marks), m_delimiterByte(context.delimiter[0])
    {
        if (context.order)
            load();
    }

    static constexpr bool MayDecline = false;
    // Whether the loop should find the delimiters of whole blocks and call marked(): the quick
    // ways of a few columns find theirs faster from the line.
    static constexpr bool Indexed = Fixed == 0 && Size == 1;

    // Writes the non-empty line data[lineBegin, lineEnd) without its line end; returns where
    // it ends, and sets limit when the room changed. (Random lines may return nullptr instead:
    // the line goes the plain way.)
    [[gnu::always_inline]] char *line(char *to, char *&limit, const char *data,
                                      std::ptrdiff_t lineBegin, std::ptrdiff_t lineEnd)
    {
        if constexpr (Fixed > 0) {
            // Most lines have all the columns named in their first 32 bytes: no loops then.
            // Delimiters that are known here cannot overlap, so every candidate is one.
            constexpr std::ptrdiff_t Step = Size;
            const std::size_t lineSize = static_cast<std::size_t>(lineEnd - lineBegin);
            std::ptrdiff_t local[Fixed + 1];
            std::ptrdiff_t *const marks = Known ? local : m_marks;
            const ShortOrder &order = Known ? KnownOrder : m_order;
            std::uint32_t hits = m_delimiter.candidates(data + lineBegin);
            // Where a delimiter may start: the line is not empty, so for one byte at least one.
            const std::ptrdiff_t starts = lineEnd - lineBegin - Step + 1;
            if (starts < 32) {
                if constexpr (Size == 1)
                    hits &= (std::uint32_t(1) << starts) - 1;
                else
                    hits &= starts > 0 ? (std::uint32_t(1) << starts) - 1 : 0;
            }
            const int count = std::popcount(hits);
            const bool resolved = Full || m_way != Way::Unresolved;
            assert(std::size_t(Fixed) < m_context.markCount);
            [[maybe_unused]] const char *const lineOutput = to;
            if constexpr (Size == 1) {
                // Every column the pairs name ends with a delimiter within the first 32 bytes
                // of the line.
                if (count >= Fixed && resolved) [[likely]] {
                    takeMarks<Fixed>(marks, hits, lineBegin, Step);
                    to = moveQuick<Simd, Size, Fixed, Full>(to, data, marks, order, lineBegin,
                                                            lineEnd);
                    assert(to == lineOutput + lineSize);
                    return to;
                }
                // The line may have just the columns named, its last ending the line.
                if (count == Fixed - 1 && lineSize <= 32 && resolved) {
                    takeMarks<Fixed - 1>(marks, hits, lineBegin, Step);
                    marks[Fixed] = lineEnd;
                    // All in its first 31 bytes. Before the order is known (a file's first
                    // block, and the whole of a small file) this loop runs too: every line of a
                    // file of just the columns named comes here.
                    if ((Full || order.moved == std::size_t(Fixed)) && lineSize < 32) {
                        to = moveShortExact<Simd, Fixed>(to, data, marks, order, m_delimiterByte);
                        assert(to == lineOutput + lineSize);
                        return to;
                    }
                    // Marks kept in registers are found again there: this is rare.
                    return lineGeneral(to, limit, data, lineBegin, lineEnd, Known ? 0 : Fixed, 0);
                }
                if constexpr (!Known) {
                    // A column named ends past the first 32 bytes: two records in five of the
                    // bench's quoted file. Nearly all of them end within 64, a second window.
                    if (count < Fixed) {
                        std::uint64_t found = hits;
                        std::ptrdiff_t searched = 32;
                        if (resolved) {
                            found |= std::uint64_t(candidatesBefore(m_delimiter, data,
                                                                    lineBegin + 32, lineEnd))
                                     << 32;
                            if (std::popcount(found) >= Fixed) {
                                takeMarks<Fixed>(marks, found, lineBegin, Step);
                                to = moveQuick<Simd, Size, Fixed, Full, 64>(to, data, marks, order,
                                                                            lineBegin, lineEnd);
                                assert(to == lineOutput + lineSize);
                                return to;
                            }
                            searched = 64;
                        }
                        // Those found stay found.
                        const int foundCount = std::popcount(found);
                        for (int k = 1; k <= foundCount; ++k, found &= found - 1)
                            marks[k] = lineBegin + __builtin_ctzll(found);
                        return lineGeneral(to, limit, data, lineBegin, lineEnd,
                                           static_cast<std::size_t>(foundCount), searched);
                    }
                }
            } else if ((count >= Fixed || (count == Fixed - 1 && lineSize <= 32)) && resolved)
                [[likely]] {
                // With longer delimiters one test serves both ways: apart, they measured slower.
                hits = takeMarks<Fixed - 1>(marks, hits, lineBegin, Step);
                // Whether every column the pairs name ends within the first 32 bytes.
                const bool quick = hits != 0;
                marks[Fixed] = quick ? lineBegin + __builtin_ctz(hits) : lineEnd;
                if (quick) {
                    to = moveQuick<Simd, Size, Fixed, Full>(to, data, marks, order, lineBegin,
                                                            lineEnd);
                    assert(to == lineOutput + lineSize);
                    return to;
                }
                return lineGeneral(to, limit, data, lineBegin, lineEnd, Known ? 0 : Fixed, 0);
            }
        }
        return lineGeneral(to, limit, data, lineBegin, lineEnd, 0, 0);
    }

    // line() for a line whose delimiters the loop found: marks[0] is lineBegin - 1, marks[1 ..
    // delimiters] are all its delimiters and marks[delimiters + 1] is lineEnd.
    [[gnu::always_inline]] char *marked(char *to, char *&limit, const char *data,
                                        std::ptrdiff_t lineBegin, std::ptrdiff_t lineEnd,
                                        const std::ptrdiff_t *marks, std::size_t delimiters)
    {
        if (delimiters + 1 < m_needed) [[unlikely]] {
            assert(delimiters + 1 <= m_context.markCount);
            std::copy(marks, marks + delimiters + 1, m_marks);
            to = m_context.shortLine(to, data, delimiters, lineEnd);
            limit = m_context.limit;
            assert(limit - to >= 2);
            return to;
        }
        if (m_way == Way::Unresolved) [[unlikely]] {
            m_context.resolveOrder();
            load();
        }
        [[maybe_unused]] const char *const lineOutput = to;
        to = moveGeneral(to, data, marks, lineBegin, lineEnd);
        assert(to == lineOutput + (lineEnd - lineBegin));
        return to;
    }

private:
    // The rest of the lines: the delimiters found up to needed (marks[1..found] already are, and
    // the first searched bytes of the line hold no others), short lines handed back, the plan
    // resolved on the first full line. Out of line when the quick ways exist, so that they keep
    // their registers.
    template <bool Inline = Fixed == 0>
    [[gnu::noinline]] char *lineGeneral(char *to, char *&limit, const char *data,
                                        std::ptrdiff_t lineBegin, std::ptrdiff_t lineEnd,
                                        std::size_t found,
                                        std::ptrdiff_t searched) requires(!Inline)
    {
        return lineGeneralInline(to, limit, data, lineBegin, lineEnd, found, searched);
    }

    template <bool Inline = Fixed == 0>
    [[gnu::always_inline]] char *
    lineGeneral(char *to, char *&limit, const char *data, std::ptrdiff_t lineBegin,
                std::ptrdiff_t lineEnd, std::size_t found, std::ptrdiff_t searched) requires(Inline)
    {
        return lineGeneralInline(to, limit, data, lineBegin, lineEnd, found, searched);
    }

    [[gnu::always_inline]] char *lineGeneralInline(char *to, char *&limit, const char *data,
                                                   std::ptrdiff_t lineBegin, std::ptrdiff_t lineEnd,
                                                   std::size_t found, std::ptrdiff_t searched)
    {
        const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(m_delimiter.size());
        std::ptrdiff_t *const marks = m_marks;
        marks[0] = lineBegin - size;
        // Known here when Fixed is.
        const std::size_t needed = Fixed > 0 ? std::size_t(Fixed) : m_needed;
        if (found < needed)
            found = findDelimiters(m_delimiter, data,
                                   std::max(marks[found] + size, lineBegin + searched), lineEnd,
                                   marks, found, needed, m_context.markCount);
        // A line whose last column is the last one the pairs name: the line end ends it.
        if (found + 1 == needed) {
            assert(found + 1 < m_context.markCount);
            marks[++found] = lineEnd;
        }
        if (found < needed) {
            to = m_context.shortLine(to, data, found, lineEnd);
            limit = m_context.limit;
            assert(limit - to >= 2);
            return to;
        }
        if (m_way == Way::Unresolved) [[unlikely]] {
            m_context.resolveOrder();
            load();
        }
        [[maybe_unused]] const char *const lineOutput = to;
        to = moveGeneral(to, data, marks, lineBegin, lineEnd);
        assert(to == lineOutput + (lineEnd - lineBegin));
        return to;
    }

    void load()
    {
        m_order.load(m_context.order, m_context.moved);
        // Dense when most columns from the first to the last that moves do move; by runs when
        // some of them move next to each other as well (a one-byte delimiter only).
        const std::size_t span = m_context.moved - m_context.firstSlot;
        if (m_context.moveCount * 2 <= span)
            m_way = Way::Sparse;
        else if (Size == 1 && m_context.runCount < span)
            m_way = Way::Runs;
        else
            m_way = Way::Dense;
    }

    [[gnu::always_inline]] char *moveGeneral(char *to, const char *data,
                                             const std::ptrdiff_t *marks, std::ptrdiff_t lineBegin,
                                             std::ptrdiff_t lineEnd)
    {
        // One load of the way per line, not one per flag.
        const Way way = m_way;
        if (way == Way::Runs)
            return moveRuns<Simd>(to, data, marks, m_context, m_delimiterByte, lineBegin, lineEnd);
        if (way == Way::Dense)
            return moveDense<Simd>(to, data, marks, m_context.order, m_context.firstSlot,
                                   m_context.moved, m_context.lastSlot, m_delimiter, lineBegin,
                                   lineEnd);
        return moveSparse<Simd>(to, data, marks, m_context.moves, m_context.moveCount,
                                static_cast<std::ptrdiff_t>(m_delimiter.size()), lineBegin,
                                lineEnd);
    }

    PairScanContext &m_context;
    D m_delimiter;
    std::size_t m_needed;
    std::ptrdiff_t *m_marks;
    char m_delimiterByte;
    // How a full line moves its columns, known once the order is.
    enum class Way : unsigned char { Unresolved, Sparse, Dense, Runs };
    Way m_way = Way::Unresolved;
    ShortOrder m_order;
};

// The per-line work of random mode: every column is found, n random exchanges reorder them
// (the same draws as the plain way), and the columns are written in their new order.
template <class Simd, class D> class RandomLines
{
public:
    explicit RandomLines(PairScanContext &context)
        : m_context(context), m_delimiter(context), m_marks(context.marks),
          m_order(context.shuffle), m_drawer(*context.drawer)
    {}

    static constexpr bool MayDecline = true;
    static constexpr bool Indexed = D::Size == 1;

    [[gnu::always_inline]] char *line(char *to, char *&, const char *data, std::ptrdiff_t lineBegin,
                                      std::ptrdiff_t lineEnd)
    {
        const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(m_delimiter.size());
        std::ptrdiff_t *const marks = m_marks;
        marks[0] = lineBegin - size;
        const std::size_t found = findDelimiters(m_delimiter, data, lineBegin, lineEnd, marks, 0,
                                                 ScanShuffleLimit, m_context.markCount);
        // Perhaps more columns than the table holds: the plain way.
        if (found == ScanShuffleLimit) [[unlikely]]
            return nullptr;
        marks[found + 1] = lineEnd;
        return shuffle(to, data, marks, found + 1);
    }

    // line() for a line whose delimiters the loop found, as PairLines::marked() has them.
    [[gnu::always_inline]] char *marked(char *to, char *&, const char *data, std::ptrdiff_t,
                                        std::ptrdiff_t, const std::ptrdiff_t *marks,
                                        std::size_t delimiters)
    {
        if (delimiters >= ScanShuffleLimit) [[unlikely]]
            return nullptr;
        return shuffle(to, data, marks, delimiters + 1);
    }

private:
    // Writes the n columns of the line that marks[0, n] delimit in a random order.
    [[gnu::always_inline]] char *shuffle(char *to, const char *data, const std::ptrdiff_t *marks,
                                         std::size_t n)
    {
        const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(m_delimiter.size());
        std::uint16_t *const order = m_order;
        bool ordered = false;
        if constexpr (requires { typename Simd::PickRow; }) {
            // The exchanges composed in registers: one after another in memory, each waits for
            // the stores of the one before.
            if (2 * n <= Simd::PickRowSize) {
                Simd::storeExchanged(order, drawRow(2 * n, n));
                ordered = true;
            }
        }
        if (!ordered) {
            std::uint16_t *const picks = m_order + ScanShuffleLimit;
            draw(picks, 2 * n, n);
            for (std::size_t k = 0; k < n; ++k)
                order[k] = static_cast<std::uint16_t>(k);
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint16_t a = picks[2 * k];
                const std::uint16_t b = picks[2 * k + 1];
                const std::uint16_t held = order[a];
                order[a] = order[b];
                order[b] = held;
            }
        }
        if constexpr (D::Size == 1) {
            // The last column took the line end's first byte along; the byte after the last
            // column written is past the line.
            char *highest = to;
            for (std::size_t k = 0; k < n; ++k) {
                to = moveColumnAndByte<Simd>(to, data, marks, order[k]);
                highest = std::size_t(order[k]) + 1 == n ? to - 1 : highest;
            }
            m_delimiter.put(highest);
            return to - 1;
        }
        for (std::size_t k = 0; k < n; ++k) {
            if (k > 0)
                to = m_delimiter.put(to);
            const std::ptrdiff_t begin = marks[order[k]] + size;
            to = copyShort<Simd, 32>(to, data + begin,
                                     static_cast<std::size_t>(marks[order[k] + 1] - begin));
        }
        return to;
    }

    // draw() into one row, for count up to Simd::PickRowSize: eight values at a time, the picks
    // gathered in a register. Entries from count on are 0.
    template <class S = Simd> typename S::PickRow drawRow(std::size_t count, std::size_t n)
    {
        const std::uint64_t *const values = m_drawer.values;
        std::size_t next = m_drawer.next;
        typename S::PickRow row{};
        for (std::size_t k = 0; k < count;) {
            if (next == RandomColumnDrawer::Batch) {
                refill();
                next = 0;
            }
            std::size_t got;
            next += S::addPicks(row, values + next, RandomColumnDrawer::Batch - next, n, k,
                                count - k, got);
            k += got;
        }
        m_drawer.next = next;
        return row;
    }

    // Draws count columns of 1..n by the drawer's rule into picks, each less one; n is far below
    // ColumnBitsLimit here. No branch per draw: every value is written, and only a column in
    // 1..n moves on to the next pick (a value for n + 1 is drawn again).
    void draw(std::uint16_t *picks, std::size_t count, std::size_t n)
    {
        const std::uint64_t *const values = m_drawer.values;
        std::size_t next = m_drawer.next;
        std::size_t k = 0;
        while (k < count) {
            if (next == RandomColumnDrawer::Batch) {
                refill();
                next = 0;
            }
            // Each value gives at most one pick, so these never overshoot count.
            const std::size_t left = count - k;
            const std::size_t take =
                left < RandomColumnDrawer::Batch - next ? left : RandomColumnDrawer::Batch - next;
            for (std::size_t i = 0; i < take; ++i) {
                const std::uint64_t r = columnFromBits(values[next + i], n);
                picks[k] = static_cast<std::uint16_t>(r - 1);
                k += r <= n;
            }
            next += take;
        }
        m_drawer.next = next;
    }

    // Once in Batch values: out of line, so that the draws do not set up its constants.
    [[gnu::noinline]] void refill() { mersenneBatch(m_drawer.state, m_drawer.values); }

    PairScanContext &m_context;
    D m_delimiter;
    std::ptrdiff_t *m_marks;
    std::uint16_t *m_order;
    RandomColumnDrawer &m_drawer;
};

// Whether the room from to to limit holds fewer than need bytes. Compared as addresses: one
// add and a compare with limit where it stays in memory, against a subtraction more.
inline bool roomShort(const char *to, const char *limit, std::size_t need)
{
    return reinterpret_cast<std::uintptr_t>(to) + need > reinterpret_cast<std::uintptr_t>(limit);
}

// Simd gives pattern(byte), mask32(p, pattern) (a bit for each byte equal to the pattern's
// among the 32 at p) and copy32(to, from). Lines does the work of one non-empty line. Without Cr
// the data holds no CR; with it, a CR right before an LF ends the line with it, and any other
// sends its line the plain way. With StopAtCr (and without Cr) the loop stops before the first
// 64 bytes that hold a CR and returns the start of the line they are in.
template <class Simd, class Lines, bool Cr, bool CountLineFeeds = false, bool StopAtCr = false>
std::size_t scanLines(char *data, std::size_t size, PairScanContext &context)
{
    assert(std::memchr(data + size, '\n', ScanPadding) == nullptr);
    assert(std::memchr(data + size, '\r', ScanPadding) == nullptr);
    assert(data[-1] != '\r');
    Lines lines(context);
    char *to = context.to;
    char *limit = context.limit;
    const std::size_t roomLimit = context.roomLimit;
    std::ptrdiff_t lineStart = 0;
    // A CR not before an LF sends the line that holds it the plain way.
    std::ptrdiff_t lastStray = -1;
    const auto lfs = Simd::pattern('\n');
    const auto crs = Simd::pattern('\r');
    std::uint64_t lineFeeds = 0;
    for (std::size_t offset = 0; offset < size; offset += 64) {
        // The padding after the data holds no LF and no CR, so a last short block needs no mask.
        std::uint64_t lfMask = mask64<Simd>(data + offset, lfs);
        if constexpr (Cr) {
            const std::uint64_t crMask = mask64<Simd>(data + offset, crs);
            const std::uint64_t nextLf = data[offset + 64] == '\n';
            const std::uint64_t stray = crMask & ~((lfMask >> 1) | (nextLf << 63));
            if (stray != 0) [[unlikely]]
                lastStray = static_cast<std::ptrdiff_t>(offset + 63) - __builtin_clzll(stray);
        } else if constexpr (StopAtCr) {
            if (wideMask64<Simd>(data + offset, crs) != 0) [[unlikely]]
                break;
        }
        for (; lfMask != 0; lfMask &= lfMask - 1) {
            const std::ptrdiff_t lineFeed =
                static_cast<std::ptrdiff_t>(offset) + __builtin_ctzll(lfMask);
            const std::ptrdiff_t lineBegin = lineStart;
            lineStart = lineFeed + 1;
            if constexpr (CountLineFeeds)
                ++lineFeeds;
            std::ptrdiff_t lineEnd = lineFeed;
            if constexpr (Cr) {
                lineEnd -= (data[lineFeed - 1] == '\r') & (lineFeed > lineBegin);
                if (lastStray >= lineBegin &&
                    std::memchr(data + lineBegin, '\r',
                                static_cast<std::size_t>(lineEnd - lineBegin))) [[unlikely]] {
                    to = context.plainLine(to, data, lineBegin, lineFeed);
                    limit = context.limit;
                    continue;
                }
            }
            const std::size_t lineSize = static_cast<std::size_t>(lineEnd - lineBegin);
            const std::size_t need = lineSize + 2 + ScanPadding;
            if (roomShort(to, limit, need)) [[unlikely]] {
                if (need > roomLimit) {
                    // Longer than the output block: the plain way writes it in pieces.
                    to = context.plainLine(to, data, lineBegin, lineFeed);
                    limit = context.limit;
                    continue;
                }
                to = context.makeRoom(to, need);
                limit = context.limit;
            }
            assert(static_cast<std::size_t>(limit - to) >= need);
            if (lineSize > 0) {
                char *const written = lines.line(to, limit, data, lineBegin, lineEnd);
                if constexpr (Lines::MayDecline) {
                    if (!written) [[unlikely]] {
                        to = context.plainLine(to, data, lineBegin, lineFeed);
                        limit = context.limit;
                        continue;
                    }
                }
                to = written;
            }
            to[0] = '\r';
            to[1] = '\n';
            to += 2;
        }
    }
    context.to = to;
    if constexpr (CountLineFeeds)
        context.lineFeeds += lineFeeds;
    return static_cast<std::size_t>(lineStart);
}

// The place of the lowest set bit of bits, or any value when none is set. TZCNT, which older
// processors run as BSF; written out so that the compiler cannot branch on bits being zero.
inline std::ptrdiff_t lowestPlace(std::uint64_t bits)
{
    std::uint64_t place;
    asm("rep bsf %1, %0" : "=r"(place) : "r"(bits) : "cc");
    return static_cast<std::ptrdiff_t>(place);
}

// Writes base plus the place of each set bit of bits, lowest first, at out; returns the end of
// what it wrote. Writes 16 entries (whatever their values past the bits) when there are fewer
// bits, so that most blocks take no branch that depends on their count; at most 64.
inline std::ptrdiff_t *placesOf(std::ptrdiff_t *out, std::uint64_t bits, std::ptrdiff_t base)
{
    const int count = std::popcount(bits);
    std::ptrdiff_t *const end = out + count;
    for (int k = 0; k < 8; ++k) {
        out[k] = base + lowestPlace(bits);
        bits &= bits - 1;
    }
    if (count > 8) {
        for (int k = 8; k < 16; ++k) {
            out[k] = base + lowestPlace(bits);
            bits &= bits - 1;
        }
        for (out += 16; bits != 0; bits &= bits - 1)
            *out++ = base + std::countr_zero(bits);
    }
    return end;
}

// What blockPlaces() finds among 64 bytes.
struct BlockMasks
{
    std::uint64_t lineFeeds = 0;
    std::uint64_t places = 0;
    std::uint64_t crs = 0;
};

// Sets masks to the LFs, the LFs and delimiters together, and (WithCrs) the CRs among the 64
// bytes at p, and writes the places of masks.places at out as placesOf() does; returns the end of
// what it wrote. Where the build compares 64 bytes at once: one load for the three, and the
// places go to the compress without a round trip through a general register.
template <class Simd, bool WithCrs, class Pattern>
inline std::ptrdiff_t *blockPlaces(std::ptrdiff_t *out, const char *p, std::ptrdiff_t base,
                                   const Pattern &lineFeeds, const Pattern &delimiters,
                                   const Pattern &crs, BlockMasks &masks)
{
    if constexpr (requires {
                      Simd::template blockPlaces<WithCrs>(out, p, base, lineFeeds, delimiters, crs,
                                                          masks);
                  }) {
        return Simd::template blockPlaces<WithCrs>(out, p, base, lineFeeds, delimiters, crs, masks);
    } else {
        masks.lineFeeds = wideMask64<Simd>(p, lineFeeds);
        masks.places = masks.lineFeeds | wideMask64<Simd>(p, delimiters);
        if constexpr (WithCrs)
            masks.crs = wideMask64<Simd>(p, crs);
        return placesOf(out, masks.places, base);
    }
}

// scanLines for a one-byte delimiter whose lines need most of their delimiters: the places of
// every delimiter and LF of each 64 bytes are written to context.positions at once, so that a
// line's marks are a run of them (its first is the LF before it) and no line searches its own.
// A line with more delimiters than positions holds is lost from the positions and goes to
// Lines::line() as in scanLines. StopAtCr as for scanLines.
template <class Simd, class Lines, bool Cr, bool StopAtCr = false>
std::size_t scanIndexed(char *data, std::size_t size, PairScanContext &context)
{
    assert(std::memchr(data + size, '\n', ScanPadding) == nullptr);
    assert(std::memchr(data + size, '\r', ScanPadding) == nullptr);
    assert(data[-1] != '\r');
    assert(context.delimiterSize == 1 && context.positionCount >= ScanPositionsMin);
    Lines lines(context);
    char *to = context.to;
    char *limit = context.limit;
    const std::size_t roomLimit = context.roomLimit;
    std::ptrdiff_t *const positions = context.positions;
    const std::size_t positionCount = context.positionCount;
    // positions[first - 1] is the LF before the current line (-1 before the data), positions
    // [first, written) what came after it.
    positions[0] = -1;
    std::size_t first = 1;
    std::size_t written = 1;
    bool lost = false;
    std::ptrdiff_t lineStart = 0;
    std::ptrdiff_t lastStray = -1;
    const auto lfs = Simd::pattern('\n');
    const auto crs = Simd::pattern('\r');
    const auto delimiters = Simd::pattern(context.delimiter[0]);
    // The places of each 64 bytes are written while the lines of the 64 before are done, so that
    // a line's marks are stored well before it loads them.
    // The CRs come with the rest, from the same load.
    constexpr bool WithCrs = Cr || StopAtCr;
    BlockMasks ahead;
    std::size_t aheadBase = written;
    written = static_cast<std::size_t>(
        blockPlaces<Simd, WithCrs>(positions + written, data, 0, lfs, delimiters, crs, ahead) -
        positions);
    for (std::size_t offset = 0; offset < size; offset += 64) {
        std::uint64_t lfMask = ahead.lineFeeds;
        const std::uint64_t places = ahead.places;
        std::size_t blockBase = aheadBase;
        if constexpr (Cr) {
            const std::uint64_t crMask = ahead.crs;
            const std::uint64_t nextLf = data[offset + 64] == '\n';
            const std::uint64_t stray = crMask & ~((lfMask >> 1) | (nextLf << 63));
            if (stray != 0) [[unlikely]]
                lastStray = static_cast<std::ptrdiff_t>(offset + 63) - __builtin_clzll(stray);
        } else if constexpr (StopAtCr) {
            if (ahead.crs != 0) [[unlikely]]
                break;
        }
        const std::size_t next = offset + 64;
        if (next < size) {
            // Room for the 64 places the next bytes may add.
            if (written + 64 > positionCount) [[unlikely]] {
                const std::size_t kept = written - (first - 1);
                if (kept + 64 > positionCount) {
                    // The current line loses the places before these 64 bytes.
                    positions[0] = positions[first - 1];
                    std::memmove(positions + 1, positions + blockBase,
                                 (written - blockBase) * sizeof *positions);
                    written = 1 + written - blockBase;
                    blockBase = 1;
                    lost = true;
                } else {
                    std::memmove(positions, positions + (first - 1), kept * sizeof *positions);
                    written = kept;
                    blockBase -= first - 1;
                }
                first = 1;
            }
            aheadBase = written;
            written = static_cast<std::size_t>(
                blockPlaces<Simd, WithCrs>(positions + written, data + next,
                                           static_cast<std::ptrdiff_t>(next), lfs, delimiters, crs,
                                           ahead) -
                positions);
        }
        for (; lfMask != 0; lfMask &= lfMask - 1) {
            const int bit = __builtin_ctzll(lfMask);
            const std::ptrdiff_t lineFeed = static_cast<std::ptrdiff_t>(offset) + bit;
            const std::ptrdiff_t lineBegin = lineStart;
            lineStart = lineFeed + 1;
            // The LF's place, and the line's delimiters before it.
            const std::size_t at =
                blockBase +
                static_cast<std::size_t>(std::popcount(places & ((std::uint64_t(2) << bit) - 1))) -
                1;
            const std::size_t lineFirst = first;
            first = at + 1;
            const bool whole = !lost;
            lost = false;
            std::ptrdiff_t lineEnd = lineFeed;
            if constexpr (Cr) {
                lineEnd -= (data[lineFeed - 1] == '\r') & (lineFeed > lineBegin);
                if (lastStray >= lineBegin &&
                    std::memchr(data + lineBegin, '\r',
                                static_cast<std::size_t>(lineEnd - lineBegin))) [[unlikely]] {
                    to = context.plainLine(to, data, lineBegin, lineFeed);
                    limit = context.limit;
                    continue;
                }
            }
            const std::size_t lineSize = static_cast<std::size_t>(lineEnd - lineBegin);
            const std::size_t need = lineSize + 2 + ScanPadding;
            if (roomShort(to, limit, need)) [[unlikely]] {
                if (need > roomLimit) {
                    to = context.plainLine(to, data, lineBegin, lineFeed);
                    limit = context.limit;
                    continue;
                }
                to = context.makeRoom(to, need);
                limit = context.limit;
            }
            assert(static_cast<std::size_t>(limit - to) >= need);
            if (lineSize > 0) {
                char *output = nullptr;
                if (whole) [[likely]] {
                    assert(positions[lineFirst - 1] == lineBegin - 1 && positions[at] == lineFeed);
                    // The line's last column ends before its CR.
                    if constexpr (Cr)
                        positions[at] = lineEnd;
                    output = lines.marked(to, limit, data, lineBegin, lineEnd,
                                          positions + (lineFirst - 1), at - lineFirst);
                    if constexpr (Cr)
                        positions[at] = lineFeed;
                } else {
                    output = lines.line(to, limit, data, lineBegin, lineEnd);
                }
                if constexpr (Lines::MayDecline) {
                    if (!output) [[unlikely]] {
                        to = context.plainLine(to, data, lineBegin, lineFeed);
                        limit = context.limit;
                        continue;
                    }
                }
                to = output;
            }
            to[0] = '\r';
            to[1] = '\n';
            to += 2;
        }
    }
    context.to = to;
    return static_cast<std::size_t>(lineStart);
}

// scanIndexed for the lines that take it, else scanLines.
template <class Simd, class Lines, bool Cr, bool StopAtCr = false>
std::size_t scanPlainLines(char *data, std::size_t size, PairScanContext &context)
{
    if constexpr (Lines::Indexed)
        return scanIndexed<Simd, Lines, Cr, StopAtCr>(data, size, context);
    else
        return scanLines<Simd, Lines, Cr, false, StopAtCr>(data, size, context);
}

// The loop without CR work looks for CRs as it goes, which costs less than a search of the data
// first, and leaves the rest, from the line that holds the first, to the loop with CR work.
template <class Simd, class Lines>
std::size_t scanLinesOf(char *data, std::size_t size, PairScanContext &context)
{
    const std::size_t done = scanPlainLines<Simd, Lines, false, true>(data, size, context);
    if (!std::memchr(data + done, '\r', size - done))
        return done;
    return done + scanPlainLines<Simd, Lines, true>(data + done, size - done, context);
}

// The loop of lines without quoted fields, in the shape of QuotedLoop.
template <class Simd, class Lines> struct PlainLoop
{
    static std::size_t run(char *data, std::size_t size, PairScanContext &context)
    {
        return scanLinesOf<Simd, Lines>(data, size, context);
    }
};

// Quoted fields on data without a quote or a CR: records are lines, as without quoted fields, so
// the loop of plain lines does the work, without QuotedLoop's marking of every 64 bytes, and
// counts the LFs as QuotedLoop does. One search of the data costs far less than the marking.
template <class Simd, class Lines> struct UnquotedLoop
{
    static std::size_t run(char *data, std::size_t size, PairScanContext &context)
    {
        context.quoteStop = false;
        return scanLines<Simd, Lines, false, true>(data, size, context);
    }
};

// A bit for each byte after an odd number of the quotes marked in quotes, the byte of the quote
// itself included.
inline std::uint64_t prefixParity(std::uint64_t quotes)
{
#ifdef __PCLMUL__
    // A carry-less product with all ones is the running XOR: one multiply for six shifts and XORs.
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_clmulepi64_si128(
        _mm_cvtsi64_si128(static_cast<long long>(quotes)), _mm_set1_epi8(-1), 0)));
#else
    quotes ^= quotes << 1;
    quotes ^= quotes << 2;
    quotes ^= quotes << 4;
    quotes ^= quotes << 8;
    quotes ^= quotes << 16;
    quotes ^= quotes << 32;
    return quotes;
#endif
}

// The loop with quoted fields (a one-byte delimiter that is not a quote). The quoted parts are
// where the count of quotes so far is odd: a doubled quote reads as one that closes and one that
// opens again. That reading is the plain way's as long as every quote that opens follows a
// delimiter, an LF or a closing quote, or starts the data. Quotes that close need no check: what
// follows one is text outside the quotes in both readings, up to the next quote, which follows
// that text and so fails the check unless the text ended the field. At the first quote that fails
// (a quote in plain text, a quote after text after a closing quote, a quote after a CR) the loop
// stops after the records that end before it and sets quoteStop, for the plain way to take the
// record that holds it. LFs and delimiters inside quoted parts are text; a CR outside them that
// does not come before an LF sends its record the plain way. The quoted parts are marked in
// quoteRing for QuotedDelimiter: a record the loop gives to Lines is under roomLimit bytes, so
// the ring still holds the word of its first byte. Adds the LFs of the records done to lineFeeds.
template <class Simd, class Lines> struct QuotedLoop
{
    static std::size_t run(char *data, std::size_t size, PairScanContext &context)
    {
        assert(std::memchr(data + size, '\n', ScanPadding) == nullptr);
        assert(std::memchr(data + size, '\r', ScanPadding) == nullptr);
        assert(data[-1] != '\r');
        assert(std::has_single_bit(context.quoteRingWords));
        assert(context.roomLimit / 64 + 2 <= context.quoteRingWords);
        context.quoteBase = data;
        context.quoteStop = false;
        Lines lines(context);
        std::uint64_t *const ring = context.quoteRing;
        const std::size_t ringWords = context.quoteRingWords;
        const std::size_t firstWord = context.quoteWord;
        char *to = context.to;
        char *limit = context.limit;
        const std::size_t roomLimit = context.roomLimit;
        const char delimiter = context.delimiter[0];
        std::ptrdiff_t lineStart = 0;
        const auto lfs = Simd::pattern('\n');
        const auto crs = Simd::pattern('\r');
        const auto quotes = Simd::pattern('"');
        const auto delimiters = Simd::pattern(delimiter);
        // Whether the byte before these 64 lets a quote open: the data starts a record.
        std::uint64_t separatorBefore = 1;
        // All ones while inside a quoted part.
        std::uint64_t inside = 0;
        // Whether a stray CR came after the last record's end in the blocks before.
        bool strayPending = false;
        // The LFs of the blocks before this one, and those up to the last record done.
        std::uint64_t feedsBefore = 0;
        std::uint64_t feedsDone = 0;
        for (std::size_t offset = 0; offset < size; offset += 64) {
            const char *const block = data + offset;
            const std::uint64_t lf = mask64<Simd>(block, lfs);
            const std::uint64_t cr = mask64<Simd>(block, crs);
            const std::uint64_t quote = mask64<Simd>(block, quotes);
            const std::uint64_t nextLf = block[64] == '\n';
            const std::uint64_t beforeLf = (lf >> 1) | (nextLf << 63);
            std::uint64_t quoted = 0;
            // The first quote that fails the check, as its bit, or 0.
            std::uint64_t broken = 0;
            if ((quote | inside) != 0) {
                const std::uint64_t delim = mask64<Simd>(block, delimiters);
                quoted = prefixParity(quote) ^ inside;
                inside = 0 - (quoted >> 63);
                const std::uint64_t opens = quote & quoted;
                const std::uint64_t closes = quote & ~quoted;
                const std::uint64_t separators = ((delim | lf) & ~quoted) | closes;
                const std::uint64_t mayOpen = (separators << 1) | separatorBefore;
                separatorBefore = separators >> 63;
                broken = opens & ~mayOpen;
                broken &= 0 - broken;
            } else {
                separatorBefore = block[63] == delimiter || block[63] == '\n';
            }
            ring[(firstWord + (offset >> 6)) & (ringWords - 1)] = quoted;
            const std::uint64_t stray = cr & ~quoted & ~beforeLf;
            std::uint64_t lfMask = lf & ~quoted;
            if (broken != 0) [[unlikely]] {
                // Only the records that end before the break are read rightly.
                lfMask &= broken - 1;
                context.quoteStop = true;
            }
            for (; lfMask != 0; lfMask &= lfMask - 1) {
                const int bit = __builtin_ctzll(lfMask);
                const std::ptrdiff_t lineFeed = static_cast<std::ptrdiff_t>(offset) + bit;
                const std::ptrdiff_t lineBegin = lineStart;
                lineStart = lineFeed + 1;
                const std::uint64_t upTo = (std::uint64_t(2) << bit) - 1;
                feedsDone = feedsBefore + static_cast<std::uint64_t>(std::popcount(lf & upTo));
                const std::ptrdiff_t fromBit =
                    lineBegin > std::ptrdiff_t(offset) ? lineBegin - std::ptrdiff_t(offset) : 0;
                const bool strayInLine = strayPending || ((stray & upTo) >> fromBit) != 0;
                strayPending = false;
                const std::ptrdiff_t lineEnd =
                    lineFeed - ((data[lineFeed - 1] == '\r') & (lineFeed > lineBegin));
                const std::size_t lineSize = static_cast<std::size_t>(lineEnd - lineBegin);
                const std::size_t need = lineSize + 2 + ScanPadding;
                if (strayInLine || need > roomLimit) [[unlikely]] {
                    to = context.plainLine(to, data, lineBegin, lineFeed);
                    limit = context.limit;
                    continue;
                }
                if (roomShort(to, limit, need)) [[unlikely]] {
                    to = context.makeRoom(to, need);
                    limit = context.limit;
                }
                assert(static_cast<std::size_t>(limit - to) >= need);
                if (lineSize > 0) {
                    char *const written = lines.line(to, limit, data, lineBegin, lineEnd);
                    if constexpr (Lines::MayDecline) {
                        if (!written) [[unlikely]] {
                            to = context.plainLine(to, data, lineBegin, lineFeed);
                            limit = context.limit;
                            continue;
                        }
                    }
                    to = written;
                }
                to[0] = '\r';
                to[1] = '\n';
                to += 2;
            }
            if (context.quoteStop) [[unlikely]]
                break;
            const std::ptrdiff_t fromBit =
                lineStart > std::ptrdiff_t(offset) ? lineStart - std::ptrdiff_t(offset) : 0;
            if (fromBit < 64 && (stray >> fromBit) != 0)
                strayPending = true;
            feedsBefore += static_cast<std::uint64_t>(std::popcount(lf));
        }
        context.to = to;
        context.lineFeeds += feedsDone;
        context.quoteWord = (firstWord + size / 64 + 1) & (ringWords - 1);
        return static_cast<std::size_t>(lineStart);
    }
};

// Whether data[0, size) holds a double quote or a CR.
template <class Simd> bool holdsQuoteOrCr(const char *data, std::size_t size)
{
    const auto quotes = Simd::pattern('"');
    const auto crs = Simd::pattern('\r');
    std::size_t offset = 0;
    for (; offset + 64 <= size; offset += 64) {
        if ((mask64<Simd>(data + offset, quotes) | mask64<Simd>(data + offset, crs)) != 0)
            return true;
    }
    for (; offset < size; ++offset) {
        if (data[offset] == '"' || data[offset] == '\r')
            return true;
    }
    return false;
}

template <template <class, class> class Loop> constexpr bool IsPlainLoop = false;
template <> constexpr bool IsPlainLoop<PlainLoop> = true;

// The code of ShortOrder::fromCode for the sources of the first count slots.
constexpr int orderCode(const std::uint32_t *sources, std::size_t count)
{
    int code = 0;
    for (std::size_t k = 0; k < count; ++k)
        code |= static_cast<int>(sources[k]) << (2 * k);
    return code;
}

template <std::size_t Count> constexpr int orderCode(const std::uint32_t (&sources)[Count])
{
    return orderCode(sources, Count);
}

// The orders that move every one of the first two or three columns, the swaps people ask for
// most, each have a loop with the moves compiled in: the marks then stay in registers, and a
// short line costs a fifth fewer instructions. Others take the loop that reads the order.
template <class Simd, class D, int Fixed, template <class, class> class Loop, int Code,
          int... Codes>
std::size_t scanKnownOrder(char *data, std::size_t size, PairScanContext &context, int code)
{
    if (code == Code)
        return Loop<Simd, PairLines<Simd, D, Fixed, true, Code>>::run(data, size, context);
    if constexpr (sizeof...(Codes) > 0)
        return scanKnownOrder<Simd, D, Fixed, Loop, Codes...>(data, size, context, code);
    else
        return Loop<Simd, PairLines<Simd, D, Fixed, true>>::run(data, size, context);
}

// Loop is PlainLoop, UnquotedLoop or QuotedLoop, with the line work as its template argument.
template <class Simd, class D, int Fixed, template <class, class> class Loop>
std::size_t scanPairsNaming(char *data, std::size_t size, PairScanContext &context)
{
    if (context.order && context.moved == Fixed) {
        constexpr bool known = IsPlainLoop<Loop> && (std::is_same_v<D, Delimiter<Simd, 1>> ||
                                                     std::is_same_v<D, Delimiter<Simd, 2>>);
        const int code = orderCode(context.order, Fixed);
        if constexpr (known && Fixed == 2)
            return scanKnownOrder<Simd, D, Fixed, Loop, orderCode({1, 0})>(data, size, context,
                                                                           code);
        if constexpr (known && Fixed == 3)
            return scanKnownOrder<Simd, D, Fixed, Loop, orderCode({2, 1, 0}), orderCode({0, 2, 1}),
                                  orderCode({1, 2, 0}), orderCode({2, 0, 1})>(data, size, context,
                                                                              code);
        return Loop<Simd, PairLines<Simd, D, Fixed, true>>::run(data, size, context);
    }
    return Loop<Simd, PairLines<Simd, D, Fixed, false>>::run(data, size, context);
}

template <class Simd, class D, template <class, class> class Loop>
std::size_t scanPairs(char *data, std::size_t size, PairScanContext &context)
{
    if (D::Size != 0 && !(D::Size == 2 && context.overlaps)) {
        switch (context.needed) {
        case 1:
            return scanPairsNaming<Simd, D, 1, Loop>(data, size, context);
        case 2:
            return scanPairsNaming<Simd, D, 2, Loop>(data, size, context);
        case 3:
            return scanPairsNaming<Simd, D, 3, Loop>(data, size, context);
        case 4:
            return scanPairsNaming<Simd, D, 4, Loop>(data, size, context);
        default:
            break;
        }
    }
    return Loop<Simd, PairLines<Simd, D, 0, false>>::run(data, size, context);
}

template <class Simd>
std::size_t scanPairLinesWith(char *data, std::size_t size, PairScanContext &context)
{
    const std::size_t delimiterSize = context.delimiterSize;
    if (context.quotedFields) {
        if (!holdsQuoteOrCr<Simd>(data, size)) {
            if (context.randomMode)
                return UnquotedLoop<Simd, RandomLines<Simd, Delimiter<Simd, 1>>>::run(data, size,
                                                                                      context);
            return scanPairs<Simd, Delimiter<Simd, 1>, UnquotedLoop>(data, size, context);
        }
        if (context.randomMode)
            return QuotedLoop<Simd, RandomLines<Simd, QuotedDelimiter<Simd>>>::run(data, size,
                                                                                   context);
        return scanPairs<Simd, QuotedDelimiter<Simd>, QuotedLoop>(data, size, context);
    }
    if (context.randomMode) {
        if (delimiterSize == 1)
            return PlainLoop<Simd, RandomLines<Simd, Delimiter<Simd, 1>>>::run(data, size, context);
        if (delimiterSize == 2)
            return PlainLoop<Simd, RandomLines<Simd, Delimiter<Simd, 2>>>::run(data, size, context);
        return PlainLoop<Simd, RandomLines<Simd, Delimiter<Simd, 0>>>::run(data, size, context);
    }
    if (delimiterSize == 1)
        return scanPairs<Simd, Delimiter<Simd, 1>, PlainLoop>(data, size, context);
    if (delimiterSize == 2)
        return scanPairs<Simd, Delimiter<Simd, 2>, PlainLoop>(data, size, context);
    return scanPairs<Simd, Delimiter<Simd, 0>, PlainLoop>(data, size, context);
}

} // namespace
} // namespace quorvel

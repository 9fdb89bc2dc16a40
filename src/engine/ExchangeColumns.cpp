#include "engine/ExchangeColumns.h"

#include "engine/AtomicOutputFile.h"
#include "engine/InputFile.h"
#include "engine/OutputBuffer.h"
#include "engine/PairLineScan.h"
#include "engine/PairPlan.h"
#include "engine/RandomColumn.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <random>
#include <string_view>

namespace quorvel {

namespace {

// Reads and writes of 1 MiB keep the system calls rare while the blocks still sit in cache. The
// sanitizer and fuzz builds choose small blocks: more block ends, and far less memory to track.
#ifndef QUORVEL_STREAM_BLOCK_SIZE
#define QUORVEL_STREAM_BLOCK_SIZE (std::size_t(1) << 20)
#endif
constexpr std::size_t BlockSize = QUORVEL_STREAM_BLOCK_SIZE;

// Finds the delimiter left to right without overlap, as a split at every occurrence does.
class DelimiterFinder final
{
public:
    explicit DelimiterFinder(std::string_view delimiter) : m_delimiter(delimiter) {}

    std::size_t size() const { return m_delimiter.size(); }

    // Position of the next occurrence at or after from, or nullptr.
    const char *find(const char *from, const char *end) const
    {
        const std::size_t length = m_delimiter.size();
        if (length == 1) {
            // Columns are mostly short: a plain loop beats the set-up of a library search.
            const char wanted = m_delimiter[0];
            const char *stop = end - from > 32 ? from + 32 : end;
            for (; from < stop; ++from) {
                if (*from == wanted)
                    return from;
            }
            if (from == end)
                return nullptr;
            return static_cast<const char *>(std::memchr(from, wanted, end - from));
        }
        const char first = m_delimiter[0];
        while (static_cast<std::size_t>(end - from) >= length) {
            const char *hit =
                static_cast<const char *>(std::memchr(from, first, end - from - length + 1));
            if (!hit)
                return nullptr;
            if (std::memcmp(hit + 1, m_delimiter.data() + 1, length - 1) == 0)
                return hit;
            from = hit + 1;
        }
        return nullptr;
    }

private:
    std::string_view m_delimiter;
};

struct Column
{
    const char *begin;
    const char *end;
};

std::uint64_t freshSeed()
{
    std::random_device device;
    return (std::uint64_t(device()) << 32) ^ device();
}

// Turns the input's lines into output lines; fed whole lines without their LF.
class LineSwapper final
{
public:
    LineSwapper(const SwapOptions &options, OutputBuffer &out)
        : m_options(options), m_out(out), m_finder(options.delimiter), m_plan(options.pairs),
          m_drawer(options.seed ? *options.seed : freshSeed())
    {
        m_passThrough = options.mode == SwapMode::Unchanged || options.delimiter.empty() ||
                        (options.mode == SwapMode::Pairs && m_plan.identityEverywhere());
        m_needed = m_plan.columnsNeeded();
        m_columns.reserve(std::clamp<std::size_t>(m_needed, 16, 4096));
    }

    // The one-byte delimiter of pair mode, for callers that find delimiters themselves.
    std::optional<char> pairDelimiterByte() const
    {
        if (m_passThrough || m_options.mode != SwapMode::Pairs || m_options.delimiter.size() != 1)
            return std::nullopt;
        return m_options.delimiter[0];
    }

    // How many delimiter positions pairLineAt() needs at most.
    std::size_t delimitersNeeded() const { return m_needed; }

    // The permutation of every line with at least delimitersNeeded() delimiters. Throws
    // SwapError like the first such line would.
    const std::vector<std::uint32_t> &fullPermutation() { return m_plan.permutationFor(m_needed); }

    // Emits a non-empty pair-mode line without its line end. marks[0] + 1 is where the line
    // starts in data, marks[1..count] are its first delimiters, up to delimitersNeeded().
    void pairLineAt(const char *data, const std::ptrdiff_t *marks, std::size_t count,
                    std::ptrdiff_t lineEnd)
    {
        const std::size_t columnCount = count < m_needed ? count + 1 : count;
        const std::vector<std::uint32_t> &permutation = m_plan.permutationFor(columnCount);
        char *to = m_out.reserve(static_cast<std::size_t>(lineEnd - marks[0]));
        auto copy = [&](std::ptrdiff_t from, std::ptrdiff_t until) {
            std::memcpy(to, data + from, static_cast<std::size_t>(until - from));
            to += until - from;
        };
        // Column k, from 0, ends at marks[k + 1], or at the line end when it is the last.
        auto columnEnd = [&](std::size_t k) { return k < count ? marks[k + 1] : lineEnd; };
        const std::size_t moved = permutation.size();
        for (std::size_t k = 0; k < moved; ++k) {
            if (k > 0)
                *to++ = m_options.delimiter[0];
            const std::uint32_t source = permutation[k];
            copy(marks[source] + 1, columnEnd(source));
        }
        copy(moved > 0 ? columnEnd(moved - 1) : marks[0] + 1, lineEnd);
        m_out.commit(to);
    }

    // Emits one line (CRs already removed), followed by CR LF when it ended with an LF.
    void line(const char *begin, const char *end, bool ended)
    {
        const std::size_t size = static_cast<std::size_t>(end - begin);
        // Every mode only reorders the columns, so the output line is as long as the input one.
        char *to = m_out.reserve(size + 2);
        if (size > 0 && m_passThrough) {
            // A single column is only split and joined again; pairs that can never convert
            // still fail on the first non-empty line.
            if (m_options.mode == SwapMode::Pairs)
                m_plan.permutationFor(1);
            std::memcpy(to, begin, size);
            to += size;
        } else if (size > 0) {
            if (m_options.mode == SwapMode::Pairs)
                to = pairLine(begin, end, to);
            else
                to = randomLine(begin, end, to);
        }
        if (ended) {
            to[0] = '\r';
            to[1] = '\n';
            to += 2;
        }
        m_out.commit(to);
    }

private:
    // Splits into m_columns, at most limit columns; the last one found may run on.
    void split(const char *begin, const char *end, std::size_t limit)
    {
        m_columns.clear();
        const std::size_t delimiterSize = m_finder.size();
        const char *from = begin;
        while (m_columns.size() < limit) {
            const char *hit = m_finder.find(from, end);
            if (!hit) {
                m_columns.push_back({from, end});
                return;
            }
            m_columns.push_back({from, hit});
            from = hit + delimiterSize;
        }
    }

    char *join(const std::vector<std::uint32_t> *order, std::size_t count, char *to) const
    {
        const std::string &delimiter = m_options.delimiter;
        for (std::size_t k = 0; k < count; ++k) {
            if (k > 0) {
                if (delimiter.size() == 1) {
                    *to++ = delimiter[0];
                } else {
                    std::memcpy(to, delimiter.data(), delimiter.size());
                    to += delimiter.size();
                }
            }
            const Column &column = m_columns[order ? (*order)[k] : k];
            const std::size_t size = static_cast<std::size_t>(column.end - column.begin);
            std::memcpy(to, column.begin, size);
            to += size;
        }
        return to;
    }

    char *pairLine(const char *begin, const char *end, char *to)
    {
        // Split only as far as the largest column a pair names; the rest is copied whole.
        split(begin, end, m_needed);
        return joinPairs(begin, end, to);
    }

    char *joinPairs(const char *begin, const char *end, char *to)
    {
        const std::vector<std::uint32_t> &permutation = m_plan.permutationFor(m_columns.size());
        const char *rest = begin;
        if (!permutation.empty()) {
            to = join(&permutation, permutation.size(), to);
            rest = m_columns[permutation.size() - 1].end;
        }
        std::memcpy(to, rest, static_cast<std::size_t>(end - rest));
        return to + (end - rest);
    }

    char *randomLine(const char *begin, const char *end, char *to)
    {
        split(begin, end, static_cast<std::size_t>(-1));
        const std::size_t n = m_columns.size();
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t a = m_drawer.RandomColumn(n);
            const std::size_t b = m_drawer.RandomColumn(n);
            std::swap(m_columns[a - 1], m_columns[b - 1]);
        }
        return join(nullptr, n, to);
    }

    const SwapOptions &m_options;
    OutputBuffer &m_out;
    DelimiterFinder m_finder;
    PairPlan m_plan;
    RandomColumnDrawer m_drawer;
    bool m_passThrough = false;
    std::size_t m_needed = 1;
    std::vector<Column> m_columns;
};

void checkCancel(const SwapHooks &hooks)
{
    if (hooks.cancel && hooks.cancel->load(std::memory_order_relaxed))
        throw SwapError(SwapError::Kind::Cancelled, "The run was stopped");
}

#if QUORVEL_PAIR_SCAN
// Lets the fast scan write into the output buffer and hands its rare lines to the swapper.
class PairScan final : public PairScanContext
{
public:
    PairScan(LineSwapper &swapper, OutputBuffer &out, char delimiter)
        : m_swapper(swapper), m_out(out)
    {
        this->delimiter = delimiter;
        needed = swapper.delimitersNeeded();
    }

    // Feeds data as LineFeeder::feed does.
    std::size_t feed(const char *data, std::size_t size)
    {
        // A line cannot hold more delimiters than bytes: a pair naming column two billion
        // needs no more room than the data.
        const std::size_t room = std::min(needed, size) + 1;
        if (m_marks.size() < room) {
            m_marks.resize(room);
            marks = m_marks.data();
            markCount = m_marks.size();
        }
        to = m_out.reserve(ScanPadding);
        limit = m_out.limit();
        const std::size_t used = scanPairLines(data, size, *this);
        m_out.commit(to);
        return used;
    }

    char *makeRoom(char *at, std::size_t size) override
    {
        m_out.commit(at);
        char *room = m_out.reserve(size);
        limit = m_out.limit();
        return room;
    }

    void resolveOrder() override
    {
        const std::vector<std::uint32_t> &permutation = m_swapper.fullPermutation();
        order = permutation.data();
        moved = permutation.size();
    }

    char *shortLine(char *at, const char *data, std::size_t found, std::ptrdiff_t lineEnd) override
    {
        m_out.commit(at);
        m_swapper.pairLineAt(data, marks, found, lineEnd);
        char *room = m_out.reserve(ScanPadding);
        limit = m_out.limit();
        return room;
    }

private:
    LineSwapper &m_swapper;
    OutputBuffer &m_out;
    std::vector<std::ptrdiff_t> m_marks;
};
#endif

// Feeds the lines of contiguous input to the swapper.
class LineFeeder final
{
public:
    LineFeeder(LineSwapper &swapper, [[maybe_unused]] OutputBuffer &out) : m_swapper(swapper)
    {
#if QUORVEL_PAIR_SCAN
        const std::optional<char> delimiter = swapper.pairDelimiterByte();
        if (delimiter && pairScanLevel() != PairScanLevel::Off)
            m_pairScan = std::make_unique<PairScan>(swapper, out, *delimiter);
#endif
    }

    // Emits every line of data that ends with an LF; returns the bytes used up. The caller
    // keeps ScanPadding bytes after data + size, none of them an LF.
    std::size_t feed(const char *data, std::size_t size)
    {
        const char *end = data + size;
        // Most files hold no CR or only one before each LF; one search tells for the block.
        const bool mayHoldCr = std::memchr(data, '\r', size) != nullptr;
#if QUORVEL_PAIR_SCAN
        if (!mayHoldCr && m_pairScan)
            return m_pairScan->feed(data, size);
#endif
        const char *begin = data;
        for (;;) {
            const char *lf = static_cast<const char *>(std::memchr(begin, '\n', end - begin));
            if (!lf)
                break;
            emit(begin, lf, mayHoldCr, true);
            begin = lf + 1;
        }
        return static_cast<std::size_t>(begin - data);
    }

    // Emits the text after the last LF as the last line, without a line end: lines are joined
    // with CR LF, so an input ending with a line end gives an output ending with one.
    void finish(const char *data, std::size_t size)
    {
        emit(data, data + size, true, false);
    }

private:
    void emit(const char *begin, const char *end, bool mayHoldCr, bool ended)
    {
        if (mayHoldCr) {
            if (end > begin && end[-1] == '\r')
                --end;
            const char *cr = static_cast<const char *>(std::memchr(begin, '\r', end - begin));
            if (cr) {
                m_scratch.assign(begin, cr);
                for (const char *p = cr + 1; p < end; ++p) {
                    if (*p != '\r')
                        m_scratch.push_back(*p);
                }
                begin = m_scratch.data();
                end = begin + m_scratch.size();
            }
        }
        m_swapper.line(begin, end, ended);
    }

    LineSwapper &m_swapper;
    std::string m_scratch;
#if QUORVEL_PAIR_SCAN
    std::unique_ptr<PairScan> m_pairScan;
#endif
};

// How many bytes of a leading UTF-8 mark to pass through unchanged; the mark is not part of the
// first column. A UTF-16 file read byte by byte could only come out garbled, so it is refused.
std::size_t leadingMark(const char *data, std::size_t size)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    if (size >= 2 &&
        ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
        throw SwapError(SwapError::Kind::Unsupported,
                        "UTF-16 text is not supported; save it as UTF-8 or ANSI text");
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return 3;
    return 0;
}

// Reads until size bytes are in or the source ends, so the mark test sees the first bytes
// even from a pipe.
std::size_t readFully(ByteSource &source, char *data, std::size_t size)
{
    std::size_t total = 0;
    while (total < size) {
        const std::size_t got = source.read(data + total, size - total);
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

} // namespace

void ExchangeColumnsStream(ByteSource &source, ByteSink &sink, const SwapOptions &options,
                           const SwapHooks &hooks, std::uint64_t totalBytes)
{
    OutputBuffer out(sink, BlockSize);
    LineSwapper swapper(options, out);
    LineFeeder feeder(swapper, out);

    std::size_t capacity = BlockSize;
    // Readable bytes follow the data, so searches may load whole vectors.
    std::unique_ptr<char[]> buffer(new char[capacity + ScanPadding]);
    std::size_t filled = readFully(source, buffer.get(), 4);
    std::uint64_t consumed = filled;
    std::size_t start = leadingMark(buffer.get(), filled);
    out.append(buffer.get(), start);

    for (bool atEnd = false; !atEnd;) {
        checkCancel(hooks);
        if (capacity - filled < capacity / 4) {
            if (start > 0) {
                std::memmove(buffer.get(), buffer.get() + start, filled - start);
                filled -= start;
                start = 0;
            }
            if (capacity - filled < capacity / 4) {
                // One line fills most of the buffer: make room for the rest of it.
                std::unique_ptr<char[]> larger(new char[capacity * 2 + ScanPadding]);
                std::memcpy(larger.get(), buffer.get(), filled);
                buffer = std::move(larger);
                capacity *= 2;
            }
        }
        const std::size_t got = source.read(buffer.get() + filled, capacity - filled);
        atEnd = got == 0;
        filled += got;
        // The line scan may look past the data, where it must find no LF.
        std::memset(buffer.get() + filled, 0, ScanPadding);
        consumed += got;
        start += feeder.feed(buffer.get() + start, filled - start);
        if (hooks.progress)
            hooks.progress(consumed, totalBytes);
    }
    feeder.finish(buffer.get() + start, filled - start);
    out.flush();
}

void ExchangeColumns(const std::string &inputPath, const std::string &outputPath,
                     const SwapOptions &options, const SwapHooks &hooks)
{
    // An empty path would put a hidden temporary file into the working folder and then fail.
    if (outputPath.empty())
        throw SwapError(SwapError::Kind::FileAccess,
                        "No output file was given for \"" + inputPath + "\"");
    const OpenedInput input = OpenInputFile(inputPath);
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(input.fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif

    AtomicOutputFile output(outputPath);
    FdSource source(input.fd.get(), inputPath, hooks.cancel);
    // The output is as long as the input but for one more byte a line (CR LF for LF).
    output.reserve(input.size + input.size / 8);
    ExchangeColumnsStream(source, output, options, hooks, input.size);
    checkCancel(hooks);
    output.commit();
}

} // namespace quorvel

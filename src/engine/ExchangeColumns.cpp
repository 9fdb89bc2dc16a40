#include "engine/ExchangeColumns.h"

#include "engine/NumberConversion.h"
#include "engine/RandomColumn.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Reads and writes below about 1 MiB cost more than the swap itself; 4 MiB keeps both cheap.
constexpr std::size_t kBlockSize = std::size_t(4) << 20;

std::string quoted(const std::string &text)
{
    return '"' + text + '"';
}

std::string systemReason(int error)
{
    return std::strerror(error);
}

// Collects output bytes and hands them to the sink in large blocks.
class OutputBuffer final
{
public:
    explicit OutputBuffer(ByteSink &sink) : m_sink(sink), m_data(new char[kBlockSize]) {}

    void append(const char *data, std::size_t size)
    {
        if (size > kBlockSize - m_used) {
            flush();
            if (size > kBlockSize) {
                m_sink.write(data, size);
                return;
            }
        }
        std::memcpy(m_data.get() + m_used, data, size);
        m_used += size;
    }

    void append(std::string_view text) { append(text.data(), text.size()); }

    void flush()
    {
        if (m_used > 0) {
            m_sink.write(m_data.get(), m_used);
            m_used = 0;
        }
    }

private:
    ByteSink &m_sink;
    std::unique_ptr<char[]> m_data;
    std::size_t m_used = 0;
};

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
        if (length == 1)
            return static_cast<const char *>(std::memchr(from, m_delimiter[0], end - from));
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

// The pair list, converted once, and the column permutation it gives for each column count.
// A pair applies to a line only when both of its columns exist, so the permutation depends on
// the count only up to the largest column a pair names; the distinct thresholds max(X, Y) split
// all counts into a few classes, one permutation each, built when a class first appears.
class PairPlan final
{
public:
    explicit PairPlan(const std::vector<SwapPair> &pairs) : m_pairs(pairs)
    {
        m_numbers.reserve(pairs.size());
        for (const SwapPair &pair : pairs) {
            Converted converted{ToColumnNumber(pair.x), ToColumnNumber(pair.y)};
            if (converted.ok()) {
                const std::int64_t threshold =
                    std::max<std::int64_t>({converted.x.value, converted.y.value, 1});
                m_thresholds.push_back(threshold);
            }
            m_numbers.push_back(converted);
        }
        std::sort(m_thresholds.begin(), m_thresholds.end());
        m_thresholds.erase(std::unique(m_thresholds.begin(), m_thresholds.end()),
                           m_thresholds.end());
        m_permutations.resize(m_thresholds.size() + 1);
        m_built.resize(m_thresholds.size() + 1, false);
        m_hasConversionFailure = std::any_of(m_numbers.begin(), m_numbers.end(),
                                             [](const Converted &c) { return !c.ok(); });
    }

    // Columns a line needs split to decide its permutation: the largest threshold.
    std::size_t columnsNeeded() const
    {
        return m_thresholds.empty() ? 1 : static_cast<std::size_t>(m_thresholds.back());
    }

    // The permutation for a line with this many columns (counts at or above columnsNeeded()
    // share one). Entry k is the 0-based source column of output column k; columns past its
    // size stay where they are. Throws SwapError for a pair that cannot be used on such a line.
    const std::vector<std::uint32_t> &permutationFor(std::size_t columnCount)
    {
        const std::size_t cls =
            static_cast<std::size_t>(std::upper_bound(m_thresholds.begin(), m_thresholds.end(),
                                                      static_cast<std::int64_t>(columnCount)) -
                                     m_thresholds.begin());
        if (!m_built[cls]) {
            build(cls);
            m_built[cls] = true;
        }
        return m_permutations[cls];
    }

    bool identityEverywhere() const { return m_thresholds.empty() && !m_hasConversionFailure; }

private:
    struct Converted
    {
        ColumnNumber x;
        ColumnNumber y;
        bool ok() const
        {
            return x.status == ConversionStatus::Ok && y.status == ConversionStatus::Ok;
        }
    };

    void build(std::size_t cls)
    {
        const std::int64_t count = cls == 0 ? 0 : m_thresholds[cls - 1];
        std::vector<std::uint32_t> permutation(static_cast<std::size_t>(count));
        for (std::size_t k = 0; k < permutation.size(); ++k)
            permutation[k] = static_cast<std::uint32_t>(k);
        for (std::size_t i = 0; i < m_numbers.size(); ++i) {
            const Converted &c = m_numbers[i];
            checkConverted(i, m_pairs[i].x, c.x);
            checkConverted(i, m_pairs[i].y, c.y);
            if (c.x.value > count || c.y.value > count)
                continue;
            if (c.x.value < 1 || c.y.value < 1) {
                const std::int32_t bad = c.x.value < 1 ? c.x.value : c.y.value;
                throw SwapError(SwapError::Kind::Subscript,
                                "Swap pair " + std::to_string(i + 1) + ": column " +
                                    std::to_string(bad) +
                                    " does not exist (columns are numbered from 1)");
            }
            std::swap(permutation[c.x.value - 1], permutation[c.y.value - 1]);
        }
        // Trailing fixed points add nothing but copying work.
        while (!permutation.empty() && permutation.back() == permutation.size() - 1)
            permutation.pop_back();
        m_permutations[cls] = std::move(permutation);
    }

    static void checkConverted(std::size_t index, const std::string &text,
                               const ColumnNumber &number)
    {
        const std::string prefix = "Swap pair " + std::to_string(index + 1) + ": ";
        if (number.status == ConversionStatus::NotANumber)
            throw SwapError(SwapError::Kind::Conversion,
                            prefix + quoted(text) + " is not a column number");
        if (number.status == ConversionStatus::OutOfRange)
            throw SwapError(SwapError::Kind::Conversion,
                            prefix + quoted(text) + " is too large for a column number");
    }

    const std::vector<SwapPair> &m_pairs;
    std::vector<Converted> m_numbers;
    std::vector<std::int64_t> m_thresholds;
    std::vector<std::vector<std::uint32_t>> m_permutations;
    std::vector<bool> m_built;
    bool m_hasConversionFailure = false;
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
        m_columns.reserve(std::max<std::size_t>(m_needed, 16));
    }

    // Emits one line (CRs already removed).
    void line(const char *begin, const char *end)
    {
        if (begin == end)
            return;
        if (m_passThrough) {
            // A single column is only split and joined again; pairs that can never convert
            // still fail on the first non-empty line.
            if (m_options.mode == SwapMode::Pairs)
                m_plan.permutationFor(1);
            m_out.append(begin, end - begin);
            return;
        }
        if (m_options.mode == SwapMode::Pairs)
            pairLine(begin, end);
        else
            randomLine(begin, end);
    }

private:
    void pairLine(const char *begin, const char *end)
    {
        // Split only as far as the largest column a pair names; the rest is copied whole.
        m_columns.clear();
        const std::size_t delimiterSize = m_finder.size();
        const char *from = begin;
        while (m_columns.size() < m_needed) {
            const char *hit = m_finder.find(from, end);
            if (!hit) {
                m_columns.push_back({from, end});
                break;
            }
            m_columns.push_back({from, hit});
            from = hit + delimiterSize;
        }
        const std::vector<std::uint32_t> &permutation = m_plan.permutationFor(m_columns.size());
        if (permutation.empty()) {
            m_out.append(begin, end - begin);
            return;
        }
        const std::string_view delimiter = m_options.delimiter;
        for (std::size_t k = 0; k < permutation.size(); ++k) {
            if (k > 0)
                m_out.append(delimiter);
            const Column &column = m_columns[permutation[k]];
            m_out.append(column.begin, column.end - column.begin);
        }
        const char *rest = m_columns[permutation.size() - 1].end;
        m_out.append(rest, end - rest);
    }

    void randomLine(const char *begin, const char *end)
    {
        m_columns.clear();
        const std::size_t delimiterSize = m_finder.size();
        const char *from = begin;
        for (;;) {
            const char *hit = m_finder.find(from, end);
            if (!hit) {
                m_columns.push_back({from, end});
                break;
            }
            m_columns.push_back({from, hit});
            from = hit + delimiterSize;
        }
        const std::size_t n = m_columns.size();
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t a = m_drawer.RandomColumn(n);
            const std::size_t b = m_drawer.RandomColumn(n);
            std::swap(m_columns[a - 1], m_columns[b - 1]);
        }
        const std::string_view delimiter = m_options.delimiter;
        for (std::size_t k = 0; k < n; ++k) {
            if (k > 0)
                m_out.append(delimiter);
            m_out.append(m_columns[k].begin, m_columns[k].end - m_columns[k].begin);
        }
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

// Reads until size bytes are in or the source ends, so the byte-order mark test sees
// the file's first bytes even from a pipe.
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

mode_t plainFileMode()
{
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

class FdCloser final
{
public:
    explicit FdCloser(int fd) : m_fd(fd) {}
    ~FdCloser()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FdCloser(const FdCloser &) = delete;
    FdCloser &operator=(const FdCloser &) = delete;
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

} // namespace

std::size_t FdSource::read(char *data, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(m_fd, data, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno == EINTR)
            continue;
        throw SwapError(SwapError::Kind::FileAccess,
                        "Cannot read " + quoted(m_name) + ": " + systemReason(errno));
    }
}

void FdSink::write(const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t done = ::write(m_fd, data, size);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            throw SwapError(SwapError::Kind::FileAccess,
                            "Cannot write " + quoted(m_name) + ": " + systemReason(errno));
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
}

void ExchangeColumnsStream(ByteSource &source, ByteSink &sink, const SwapOptions &options,
                           const SwapHooks &hooks, std::uint64_t totalBytes)
{
    OutputBuffer out(sink);
    LineSwapper swapper(options, out);

    std::size_t capacity = kBlockSize;
    std::unique_ptr<char[]> buffer(new char[capacity]);
    std::string scratch; // a line with stray CRs, without them
    std::size_t filled = readFully(source, buffer.get(), std::min<std::size_t>(capacity, 4));
    std::uint64_t consumed = filled;
    std::size_t start = 0;

    // A UTF-16 file read byte by byte could only come out garbled.
    if (filled >= 2 && ((static_cast<unsigned char>(buffer[0]) == 0xFF &&
                         static_cast<unsigned char>(buffer[1]) == 0xFE) ||
                        (static_cast<unsigned char>(buffer[0]) == 0xFE &&
                         static_cast<unsigned char>(buffer[1]) == 0xFF)))
        throw SwapError(SwapError::Kind::Unsupported,
                        "UTF-16 text is not supported; save it as UTF-8 or ANSI text");
    // The UTF-8 mark stays in front and is not part of the first column.
    if (filled >= 3 && std::memcmp(buffer.get(), "\xEF\xBB\xBF", 3) == 0) {
        out.append(buffer.get(), 3);
        start = 3;
    }

    bool firstLine = true;
    auto emitLine = [&](const char *begin, const char *end) {
        if (!firstLine)
            out.append("\r\n", 2);
        firstLine = false;
        if (end > begin && end[-1] == '\r')
            --end;
        const char *cr = static_cast<const char *>(std::memchr(begin, '\r', end - begin));
        if (!cr) {
            swapper.line(begin, end);
            return;
        }
        scratch.assign(begin, cr);
        for (const char *p = cr + 1; p < end; ++p) {
            if (*p != '\r')
                scratch.push_back(*p);
        }
        swapper.line(scratch.data(), scratch.data() + scratch.size());
    };

    bool atEnd = false;
    while (!atEnd) {
        checkCancel(hooks);
        if (capacity - filled < capacity / 4) {
            if (start > 0) {
                std::memmove(buffer.get(), buffer.get() + start, filled - start);
                filled -= start;
                start = 0;
            }
            if (capacity - filled < capacity / 4) {
                // One line fills most of the buffer: make room for the rest of it.
                std::unique_ptr<char[]> larger(new char[capacity * 2]);
                std::memcpy(larger.get(), buffer.get(), filled);
                buffer = std::move(larger);
                capacity *= 2;
            }
        }
        const std::size_t got = source.read(buffer.get() + filled, capacity - filled);
        if (got == 0)
            atEnd = true;
        filled += got;
        consumed += got;

        const char *data = buffer.get();
        const char *end = data + filled;
        const char *lineBegin = data + start;
        for (;;) {
            const char *lf =
                static_cast<const char *>(std::memchr(lineBegin, '\n', end - lineBegin));
            if (!lf)
                break;
            emitLine(lineBegin, lf);
            lineBegin = lf + 1;
        }
        start = static_cast<std::size_t>(lineBegin - data);
        if (hooks.progress)
            hooks.progress(consumed, totalBytes);
    }
    // The text after the last LF is the last line, even when empty: an input that ends with a
    // line end gives an output that ends with one. An empty input gives no line at all.
    const char *data = buffer.get();
    if (!(firstLine && start == filled))
        emitLine(data + start, data + filled);
    out.flush();
}

void ExchangeColumns(const std::string &inputPath, const std::string &outputPath,
                     const SwapOptions &options, const SwapHooks &hooks)
{
    const int inFd = ::open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (inFd < 0)
        throw SwapError(SwapError::Kind::FileAccess,
                        "Cannot open " + quoted(inputPath) + ": " + systemReason(errno));
    FdCloser inCloser(inFd);
    struct stat inInfo
    {
    };
    if (::fstat(inFd, &inInfo) != 0)
        throw SwapError(SwapError::Kind::FileAccess,
                        "Cannot read " + quoted(inputPath) + ": " + systemReason(errno));
    if (S_ISDIR(inInfo.st_mode))
        throw SwapError(SwapError::Kind::FileAccess,
                        "Cannot read " + quoted(inputPath) + ": it is a folder");
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(inFd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif

    const std::size_t slash = outputPath.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : outputPath.substr(0, slash + 1);
    // Keep the temporary name within the file-name length limit.
    const std::string name =
        (slash == std::string::npos ? outputPath : outputPath.substr(slash + 1)).substr(0, 200);
    std::string temporary =
        (slash == std::string::npos ? std::string() : folder) + "." + name + ".quorvel-XXXXXX";
    const int outFd = ::mkstemp(temporary.data());
    if (outFd < 0)
        throw SwapError(SwapError::Kind::FileAccess, "Cannot create the output file in " +
                                                         quoted(folder) + ": " +
                                                         systemReason(errno));
    FdCloser outCloser(outFd);
    try {
        FdSource source(inFd, inputPath);
        FdSink sink(outFd, outputPath);
        ExchangeColumnsStream(source, sink, options, hooks,
                              S_ISREG(inInfo.st_mode) ? std::uint64_t(inInfo.st_size) : 0);
        checkCancel(hooks);
        if (::fchmod(outFd, plainFileMode()) != 0 || ::close(outCloser.release()) != 0)
            throw SwapError(SwapError::Kind::FileAccess,
                            "Cannot write " + quoted(outputPath) + ": " + systemReason(errno));
        if (::rename(temporary.c_str(), outputPath.c_str()) != 0)
            throw SwapError(SwapError::Kind::FileAccess,
                            "Cannot write " + quoted(outputPath) + ": " + systemReason(errno));
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

} // namespace quorvel

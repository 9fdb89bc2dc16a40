#include "engine/SwapLines.h"

#include "engine/SwapError.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <utility>

namespace quorvel {

// A line that does not give two numbers (one number, or no digit at all) is skipped and counted.
// Turning it into a pair with an empty text would make every later swap run fail on that pair,
// so the loader keeps only what can work. A line that begins with a non-digit still gives its
// first two numbers.

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

class FileCloser
{
public:
    explicit FileCloser(int fd) : m_fd(fd) {}
    ~FileCloser() { ::close(m_fd); }
    FileCloser(const FileCloser &) = delete;
    FileCloser &operator=(const FileCloser &) = delete;

private:
    int m_fd;
};

[[noreturn]] void throwFileAccess(const char *what, const std::string &path, int error)
{
    throw SwapError(SwapError::Kind::FileAccess,
                    std::string(what) + " the pair file \"" + path +
                        "\": " + std::generic_category().message(error) + ".");
}

} // namespace

std::string NormalizeSwapLine(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    bool inGap = false;
    for (char c : line) {
        if (isDigit(c)) {
            out.push_back(c);
            inGap = false;
        } else if (!inGap) {
            out.append(" with ");
            inGap = true;
        }
    }
    return out;
}

std::optional<SwapPair> ParseSwapLine(std::string_view line)
{
    std::string_view numbers[2];
    std::size_t pos = 0;
    for (std::string_view &number : numbers) {
        while (pos < line.size() && !isDigit(line[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < line.size() && isDigit(line[pos]))
            ++pos;
        if (pos == start)
            return std::nullopt;
        number = line.substr(start, pos - start);
    }
    return SwapPair{std::string(numbers[0]), std::string(numbers[1])};
}

SwapPairReader::SwapPairReader(std::function<void(const SwapPair &)> onPair)
    : m_onPair(std::move(onPair))
{}

void SwapPairReader::feed(std::string_view bytes)
{
    for (const char c : bytes) {
        if (c == '\n' && m_afterCr) {
            m_afterCr = false;
            continue;
        }
        m_afterCr = c == '\r';
        if (c == '\r' || c == '\n') {
            endLine();
        } else if (isDigit(c)) {
            if (!m_inNumber && m_numbers < 3)
                ++m_numbers;
            m_inNumber = true;
            m_notBlank = true;
            if (m_numbers == 1)
                m_x.push_back(c);
            else if (m_numbers == 2)
                m_y.push_back(c);
        } else {
            m_inNumber = false;
            if (!isBlank(c))
                m_notBlank = true;
        }
    }
}

SwapPairFileResult SwapPairReader::takeResult()
{
    return std::exchange(m_result, {});
}

void SwapPairReader::finish()
{
    endLine();
    m_afterCr = false;
}

void SwapPairReader::endLine()
{
    if (m_numbers >= 2) {
        m_result.pairs.push_back({std::move(m_x), std::move(m_y)});
        if (m_onPair)
            m_onPair(m_result.pairs.back());
    } else if (m_notBlank) {
        ++m_result.skippedLines;
    }
    m_x.clear();
    m_y.clear();
    m_numbers = 0;
    m_inNumber = false;
    m_notBlank = false;
}

SwapPairFileResult LoadSwapPairs(const std::string &path,
                                 const std::function<void(const SwapPair &)> &onPair)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        throwFileAccess("Cannot open", path, ENOENT);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throwFileAccess("Cannot open", path, errno);
    const FileCloser closer(fd);

    SwapPairReader reader(onPair);
    const auto block = std::make_unique<char[]>(SwapPairFileBlockSize);
    for (;;) {
        const ssize_t got = ::read(fd, block.get(), SwapPairFileBlockSize);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwFileAccess("Cannot read", path, errno);
        }
        if (got == 0)
            break;
        reader.feed(std::string_view(block.get(), static_cast<std::size_t>(got)));
    }
    reader.finish();
    return reader.takeResult();
}

} // namespace quorvel

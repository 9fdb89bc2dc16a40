#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel {

enum class SwapMode {
    Unchanged, // lines are split and joined again, nothing moves
    Pairs,     // the pair list, in order
    Random,    // n random exchanges per line
};

// One row of the pair list: both texts exactly as typed or loaded.
struct SwapPair
{
    std::string x;
    std::string y;
};

struct SwapOptions
{
    std::string delimiter = " "; // exact bytes; empty means one column per line
    SwapMode mode = SwapMode::Random;
    std::vector<SwapPair> pairs;
    std::optional<std::uint64_t> seed; // random mode: repeatable when set, else from a random source
};

// A failure of one file, with a description a user can act on.
class SwapError : public std::runtime_error
{
public:
    enum class Kind { FileAccess, Conversion, Subscript, Unsupported, Cancelled };
    SwapError(Kind kind, const std::string &description)
        : std::runtime_error(description), m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

struct SwapHooks
{
    // Bytes of input consumed so far and the input's size (0 when unknown); called once per block.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    // When it becomes true the swap stops with a Cancelled error and leaves no output behind.
    const std::atomic<bool> *cancel = nullptr;
};

// Where the swap reads its bytes from.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Reads up to size bytes; returns 0 at the end. Throws SwapError on failure.
    virtual std::size_t read(char *data, std::size_t size) = 0;
};

// Where the swap writes its bytes to.
class ByteSink
{
public:
    virtual ~ByteSink() = default;
    // Writes all size bytes. Throws SwapError on failure.
    virtual void write(const char *data, std::size_t size) = 0;
};

// Reads from an open descriptor (not closed here).
class FdSource final : public ByteSource
{
public:
    explicit FdSource(int fd, std::string name = {}) : m_fd(fd), m_name(std::move(name)) {}
    std::size_t read(char *data, std::size_t size) override;

private:
    int m_fd;
    std::string m_name;
};

// Writes to an open descriptor (not closed here).
class FdSink final : public ByteSink
{
public:
    explicit FdSink(int fd, std::string name = {}) : m_fd(fd), m_name(std::move(name)) {}
    void write(const char *data, std::size_t size) override;

private:
    int m_fd;
    std::string m_name;
};

// Swaps the columns of every non-empty line read from source and writes the result to sink:
// CRs dropped, lines cut at LF and joined with CR LF, no line end after the last line.
// totalBytes is only used for progress (0 when unknown).
void ExchangeColumnsStream(ByteSource &source, ByteSink &sink, const SwapOptions &options,
                           const SwapHooks &hooks = {}, std::uint64_t totalBytes = 0);

// Swaps the columns of the file at inputPath into outputPath. The output is written to a
// temporary file beside it and renamed into place only when complete; the input is never
// changed. Throws SwapError.
void ExchangeColumns(const std::string &inputPath, const std::string &outputPath,
                     const SwapOptions &options, const SwapHooks &hooks = {});

} // namespace quorvel

#pragma once

#include "engine/SwapOptions.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Every maximal run of non-digits becomes " with " (the six characters), digits are kept:
// "12, 3; 40" -> "12 with 3 with 40"; "1 with 4" -> "1 with 4"; " x1" -> " with 1".
std::string NormalizeSwapLine(std::string_view line);

// The pair given by a line: its first and second maximal runs of decimal digits, as text (leading
// zeros kept), or nullopt when the line holds fewer than two numbers.
std::optional<SwapPair> ParseSwapLine(std::string_view line);

struct SwapPairFileResult
{
    std::vector<SwapPair> pairs;
    std::size_t skippedLines = 0; // not blank, yet fewer than two numbers
};

// The size of the blocks in which LoadSwapPairs reads a file.
inline constexpr std::size_t SwapPairFileBlockSize = std::size_t(1) << 20;

// Takes pairs from bytes that arrive in pieces of any size, cut anywhere (the core of
// LoadSwapPairs). Holds only the first two numbers of the current line.
class SwapPairReader
{
public:
    // onPair, when given, receives each pair as soon as its line ends.
    explicit SwapPairReader(std::function<void(const SwapPair &)> onPair = {});

    // Reads the next piece of the text.
    void feed(std::string_view bytes);

    // Ends the text: a last line without a line end still counts.
    void finish();

    // The pairs and the skipped-line count so far.
    const SwapPairFileResult &result() const { return m_result; }

    // Hands over the pairs and the count so far, and starts a new count.
    SwapPairFileResult takeResult();

private:
    void endLine();

    std::function<void(const SwapPair &)> m_onPair;
    SwapPairFileResult m_result;
    std::string m_x;
    std::string m_y;
    int m_numbers = 0; // numbers begun on this line, counted up to 3
    bool m_inNumber = false;
    bool m_notBlank = false;
    bool m_afterCr = false; // an LF right after a CR belongs to the same line end
};

// Reads a pair file: lines cut at CR LF, lone CR and lone LF; one pair per line that gives two
// numbers; other lines that are not blank are counted in skippedLines. Throws
// SwapError(FileAccess) when the file cannot be opened or read; onPair, when given, receives each
// pair as it is read, so that pairs read before a failure are kept by the caller.
SwapPairFileResult LoadSwapPairs(const std::string &path,
                                 const std::function<void(const SwapPair &)> &onPair = {});

} // namespace quorvel

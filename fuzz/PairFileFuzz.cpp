// The pair-file reader: the pairs and the skipped count do not depend on where the text is cut
// into blocks, and every pair holds two runs of digits.
#include "engine/SwapLines.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

quorvel::SwapPairFileResult readInPieces(std::string_view text, std::size_t piece)
{
    quorvel::SwapPairReader reader;
    quorvel::SwapPairFileResult whole;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        reader.feed(text.substr(at, piece));
        quorvel::SwapPairFileResult part = reader.takeResult();
        whole.pairs.insert(whole.pairs.end(), part.pairs.begin(), part.pairs.end());
        whole.skippedLines += part.skippedLines;
    }
    reader.finish();
    quorvel::SwapPairFileResult last = reader.takeResult();
    whole.pairs.insert(whole.pairs.end(), last.pairs.begin(), last.pairs.end());
    whole.skippedLines += last.skippedLines;
    return whole;
}

bool allDigits(const std::string &text)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the size of the pieces; the rest is the file.
    const std::size_t piece = 1 + data[0] % 7;
    const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);
    const quorvel::SwapPairFileResult whole = readInPieces(text, text.size() + 1);
    const quorvel::SwapPairFileResult cut = readInPieces(text, piece);
    if (whole.skippedLines != cut.skippedLines || whole.pairs.size() != cut.pairs.size())
        std::abort();
    for (std::size_t i = 0; i < whole.pairs.size(); ++i) {
        if (whole.pairs[i].x != cut.pairs[i].x || whole.pairs[i].y != cut.pairs[i].y)
            std::abort();
        if (!allDigits(whole.pairs[i].x) || !allDigits(whole.pairs[i].y))
            std::abort();
    }
    return 0;
}

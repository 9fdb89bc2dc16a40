// The swap itself: the plain path and every build of the line scan this processor runs give the
// same bytes, or the same failure, for any text, delimiter, pairs or random seed, with quoted
// fields or without, whatever the read sizes.
#include "engine/ExchangeColumns.h"
#include "engine/PairLineScan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

class PieceSource final : public quorvel::ByteSource
{
public:
    PieceSource(std::string_view text, std::size_t piece) : m_text(text), m_piece(piece) {}
    std::size_t read(char *data, std::size_t size) override
    {
        const std::size_t n = std::min({size, m_piece, m_text.size() - m_at});
        std::memcpy(data, m_text.data() + m_at, n);
        m_at += n;
        return n;
    }

private:
    std::string_view m_text;
    std::size_t m_piece;
    std::size_t m_at = 0;
};

class TextSink final : public quorvel::ByteSink
{
public:
    void write(const char *data, std::size_t size) override { text.append(data, size); }
    std::string text;
};

// The output, or the failure's description after a marker no output holds.
std::string swap(std::string_view text, const quorvel::SwapOptions &options, std::size_t piece)
{
    PieceSource source(text, piece);
    TextSink sink;
    try {
        quorvel::ExchangeColumnsStream(source, sink, options);
    } catch (const quorvel::SwapError &error) {
        return std::string("\x01") + "failed: " + error.what();
    }
    return sink.text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace quorvel;
    if (size < 4)
        return 0;
    // Byte 0: delimiter and read size; byte 1: pair count, quoted fields, random mode; bytes
    // 2..: the pairs (column 0 to 9, 0 being a pair that fails); then the text.
    static const char *const Delimiters[] = {" ", ",", "\t", ", ", "::", ";"};
    SwapOptions options((data[1] & 8) != 0 ? SwapMode::Random : SwapMode::Pairs);
    options.seed = data[1];
    options.quotedFields = (data[1] & 4) != 0;
    options.delimiter = Delimiters[data[0] % 6];
    const std::size_t piece = 1 + (data[0] / 6) % 40;
    const std::size_t pairCount = std::min<std::size_t>(data[1] % 4, (size - 2) / 2);
    std::size_t at = 2;
    for (std::size_t i = 0; i < pairCount; ++i, at += 2)
        options.pairs.push_back({std::to_string(data[at] % 10), std::to_string(data[at + 1] % 10)});
    const std::string_view text(reinterpret_cast<const char *>(data) + at, size - at);

    const PairScanLevel best = bestPairScanLevel();
    setPairScanLevel(PairScanLevel::Off);
    const std::string plain = swap(text, options, piece);
    for (const PairScanLevel level :
         {PairScanLevel::Sse2, PairScanLevel::Avx2, PairScanLevel::Avx512}) {
        if (level > best)
            continue;
        setPairScanLevel(level);
        if (swap(text, options, piece) != plain || swap(text, options, 1 << 20) != plain)
            std::abort();
    }
    setPairScanLevel(best);
    return 0;
}

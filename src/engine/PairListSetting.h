#pragma once

#include "engine/SwapOptions.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Stands between X and Y of one stored pair.
inline constexpr std::string_view PairFieldSeparator = "||MySeparator12||";
// Ends every stored pair, the last one included.
inline constexpr std::string_view PairRowSeparator = "||MySeparator23||";

// One row of a stored pair list. y is empty when the row held no field separator.
struct StoredPairRow
{
    std::string x;
    std::optional<std::string> y;
};

// Splits text at every occurrence of separator (exact match); empty pieces are kept, so a
// trailing separator yields a last, empty piece. An empty text gives one empty piece.
std::vector<std::string_view> SplitAtSeparator(std::string_view text, std::string_view separator);

// The stored form of a pair list: X, field separator, Y, row separator for each pair, in order,
// joined with nothing between; an empty list gives the empty text.
std::string SerialisePairList(const std::vector<SwapPair> &pairs);

// The rows of a stored pair list in order. Empty row pieces are skipped, a last row without its
// row separator still counts, and pieces after the second of a row are ignored.
std::vector<StoredPairRow> ParsePairList(std::string_view text);

} // namespace quorvel

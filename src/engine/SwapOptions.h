#pragma once

#include <cstdint>
#include <optional>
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

} // namespace quorvel

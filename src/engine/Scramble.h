#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// The longest text the scrambling functions take, in characters (bytes).
inline constexpr std::size_t ScrambleTextLimit = 32767;

// Adds to each byte of text the code of the next key character (the key cycling from its first
// character), wrapping above 255 to 1-255. Throws std::length_error for a text longer than
// ScrambleTextLimit and std::invalid_argument for an empty key or one holding code 0.
std::string ScrambleText(std::string_view text, std::string_view key);

// Undoes ScrambleText with the same key: codes 1-255 come back as they were, code 0 as 255.
// Throws as ScrambleText does.
std::string UnscrambleText(std::string_view text, std::string_view key);

} // namespace quorvel

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The delimiters that have a name, in the order the window offers them; any other delimiter is
// text taken as typed.
enum class NamedDelimiter { Space, CommaSpace, Comma, Tab };

// The bytes that divide the columns: " ", ", ", "," or a TAB.
std::string DelimiterBytes(NamedDelimiter delimiter);

// The delimiter the command line calls name ("space", "comma-space", "comma", "tab"; exact
// match), or nullopt.
std::optional<NamedDelimiter> NamedDelimiterFromName(std::string_view name);

} // namespace quorvel

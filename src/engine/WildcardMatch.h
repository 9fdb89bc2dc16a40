#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// True when name matches the desktop wildcard pattern: "*" any run of characters, "?" exactly
// one character, letters A-Z equal to a-z, and a final ".*" also matching a name without that dot
// (so "*.*" matches every name). Characters are UTF-8 sequences; other bytes compare exactly.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

// The listing pattern for an extension as the user typed it: "*." followed by the text, so "*"
// gives "*.*" (every file) and "txt" gives "*.txt".
std::string ExtensionPattern(std::string_view extension);

} // namespace quorvel

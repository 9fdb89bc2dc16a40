#include "engine/WildcardMatch.h"

#include <cstddef>

namespace quorvel {

namespace {

unsigned char foldAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Length of the UTF-8 sequence at text[at], continuation bytes included; a stray byte counts as
// one character, so "?" still consumes something for a name that is not valid UTF-8.
std::size_t characterLength(std::string_view text, std::size_t at)
{
    std::size_t n = 1;
    while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80 &&
           n < 4)
        ++n;
    return n;
}

} // namespace

bool MatchesWildcard(std::string_view name, std::string_view pattern)
{
    // The desktop lists a name without an extension for "x.*"; drop the ".*" and let a second try
    // match the rest without it.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return MatchesWildcard(name, pattern.substr(0, pattern.size() - 2));

    // Greedy match with one backtrack point: the last "*" seen and where in name it stood.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += characterLength(name, n);
        } else if (p < pattern.size() && foldAscii(static_cast<unsigned char>(pattern[p])) ==
                                             foldAscii(static_cast<unsigned char>(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // Let the last "*" take one more character and try again after it.
            starN += characterLength(name, starN);
            n = starN;
            p = starP + 1;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string ExtensionPattern(std::string_view extension)
{
    std::string pattern = "*.";
    pattern += extension;
    return pattern;
}

} // namespace quorvel

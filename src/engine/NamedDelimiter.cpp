#include "engine/NamedDelimiter.h"

namespace quorvel {

namespace {

struct Entry
{
    NamedDelimiter delimiter;
    std::string_view name;
    std::string_view bytes;
};

constexpr Entry Entries[] = {
    {NamedDelimiter::Space, "space", " "},
    {NamedDelimiter::CommaSpace, "comma-space", ", "},
    {NamedDelimiter::Comma, "comma", ","},
    {NamedDelimiter::Tab, "tab", "\t"},
};

} // namespace

std::string DelimiterBytes(NamedDelimiter delimiter)
{
    // Built from the view, not assigned from a literal: GCC 12 warns falsely (-Wrestrict) about
    // one-character literal assignments to a std::string.
    for (const Entry &entry : Entries) {
        if (entry.delimiter == delimiter)
            return std::string(entry.bytes);
    }
    return {};
}

std::optional<NamedDelimiter> NamedDelimiterFromName(std::string_view name)
{
    for (const Entry &entry : Entries) {
        if (entry.name == name)
            return entry.delimiter;
    }
    return std::nullopt;
}

} // namespace quorvel

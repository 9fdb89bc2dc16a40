#pragma once

#include <stdexcept>
#include <string>

namespace quorvel {

// A failure of one file, with a description a user can act on.
class SwapError : public std::runtime_error
{
public:
    enum class Kind { FileAccess, Conversion, Subscript, Unsupported, Cancelled };
    SwapError(Kind kind, const std::string &description)
        : std::runtime_error(description), m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

} // namespace quorvel

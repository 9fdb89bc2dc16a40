#pragma once

#include <stdexcept>
#include <string>

namespace quorvel {

// A failure of one file, with a description a user can act on.
class SwapError : public std::runtime_error
{
public:
    enum class Kind { FileAccess, Conversion, Subscript, Unsupported, Cancelled, Memory, Format };
    SwapError(Kind kind, const std::string &description)
        : std::runtime_error(description), m_kind(kind)
    {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The system's description of the errno value error ("No such file or directory").
std::string SystemReason(int error);

// A FileAccess error that reads: what "name": the system's description of error.
SwapError FileAccessError(const std::string &what, const std::string &name, int error);

} // namespace quorvel

#include "engine/SwapError.h"

#include <system_error>

namespace quorvel {

std::string SystemReason(int error)
{
    // Unlike strerror, safe while other threads report their own failures.
    return std::generic_category().message(error);
}

SwapError FileAccessError(const std::string &what, const std::string &name, int error)
{
    return SwapError(SwapError::Kind::FileAccess,
                     what + " \"" + name + "\": " + SystemReason(error));
}

} // namespace quorvel

#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace quorvel {

// A failure of a window-side step, carrying the description that the error report quotes.
class Failure : public std::runtime_error
{
public:
    // Makes a failure whose description is description.
    explicit Failure(const QString &description);
};

// The description of failure as the error report shows it.
QString describeFailure(const std::exception_ptr &failure);

} // namespace quorvel

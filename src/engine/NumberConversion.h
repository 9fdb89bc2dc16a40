#pragma once

#include <cstdint>
#include <string_view>

namespace quorvel {

// True when text as a whole is a number: optional blanks around, optional sign, decimal digits
// with an optional decimal point and fraction, optional exponent (E or e, optional sign, digits).
// Blanks are spaces and tabs. Locale-independent.
bool IsNumber(std::string_view text);

enum class ConversionStatus { Ok, NotANumber, OutOfRange };

struct ColumnNumber
{
    ConversionStatus status = ConversionStatus::NotANumber;
    std::int32_t value = 0;
};

// Converts a pair text as the swap does: the IsNumber forms, rounded half to even, 32-bit signed
// range.
ColumnNumber ToColumnNumber(std::string_view text);

} // namespace quorvel

// The column-number conversion of the pair texts: never crashes, and agrees with IsNumber.
#include "engine/NumberConversion.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const quorvel::ColumnNumber number = quorvel::ToColumnNumber(text);
    const bool numeric = quorvel::IsNumber(text);
    // A text that is no number never converts; one that is never reads as no number.
    if (numeric != (number.status != quorvel::ConversionStatus::NotANumber))
        std::abort();
    if (number.status != quorvel::ConversionStatus::Ok && number.value != 0)
        std::abort();
    return 0;
}

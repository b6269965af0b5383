#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace shared::text {

// Reads a whole text as a 32-bit integer: optional leading blanks, an optional sign,
// then decimal digits, or hexadecimal digits after "0x" (any case) or "$". Up to
// eight hexadecimal digits are taken as the 32-bit pattern (so "0xFFFFFFFF" is -1);
// a decimal value outside the 32-bit range, trailing characters or no digits at all
// give nothing.
std::optional<std::int32_t> ParseInteger(std::string_view text);

}  // namespace shared::text

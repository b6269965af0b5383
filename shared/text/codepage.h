#pragma once

// Conversions between the system text (code page 1251, one byte a character),
// UTF-8 (Qt, terminal, file names on Linux) and DOS code page 866 (dBase tables).
// A character the target cannot hold becomes "?".

#include <string>
#include <string_view>

namespace shared::text {

char32_t Cp1251ToUnicode(unsigned char byte);
char32_t Cp866ToUnicode(unsigned char byte);

std::string Cp1251ToUtf8(std::string_view text);
// Malformed UTF-8 sequences become "?" as well, one per bad byte.
std::string Utf8ToCp1251(std::string_view text);

std::string Cp1251ToCp866(std::string_view text);
std::string Cp866ToCp1251(std::string_view text);

// Converts a UTF-8 literal of the sources to the system text once.
inline std::string Ru(std::string_view utf8) { return Utf8ToCp1251(utf8); }

}  // namespace shared::text

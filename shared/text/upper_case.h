#pragma once

// Upper-casing and case-blind comparison of the system text (code page 1251).

#include <string>
#include <string_view>

namespace shared::text {

// The console's comparison rule: Latin a..z and the bytes 224..255 (а..я) are raised
// by 32; "ё" and every other character stay as they are.
std::string UpperCaseConsole(std::string_view text);

// Only Latin a..z are raised.
std::string UpperCaseLatin(std::string_view text);

// Case folding as the operating system compares names: every Latin and Cyrillic
// letter of code page 1251 (ё, і, ї, ў, є, ґ and the Serbian and Macedonian
// letters included) maps to its capital.
unsigned char FoldCase(unsigned char byte);
std::string FoldCase(std::string_view text);
bool EqualNoCase(std::string_view a, std::string_view b);
// Finds `needle` in `haystack` without regard to case; npos when absent.
size_t FindNoCase(std::string_view haystack, std::string_view needle);

}  // namespace shared::text

#pragma once

// How a file's remembered change is keyed in garvel.ini. The key is the file's name
// and the value the change key, and both come from another computer: a name holding
// "=" would be read back cut at it, one with a line break as two lines, one starting
// with ";" as a comment and one starting with "[" as a section, blanks at its ends
// are trimmed on reading. Any of these would never be found again, so every check
// would report the file and append one more line.
//
// A text the profile functions read back unchanged is stored as it stands, so the
// garvel.ini of earlier checks keeps its memory. Any other text is stored as "%"
// followed by the text with each byte that could be misread (control bytes, blanks,
// "=", ";", "[", "]", quotes and "%" itself) written as "%" and two hexadecimal digits.
// A plain text that starts with "%" is stored in that form too, so a stored "%" text
// is always an encoded one.

#include <string>
#include <string_view>

namespace watchdog::core {

// The form of `text` (a file name or a change key) that garvel.ini keeps; the profile
// functions read it back byte for byte.
std::string RememberedKey(std::string_view text);
// The text a stored form stands for (the inverse of RememberedKey).
std::string NameOfRememberedKey(std::string_view stored);

}  // namespace watchdog::core

#pragma once

// Text from outside (file names, computer names, MAC addresses, lines of another
// computer's file) as a protocol, a log, a tree node or a report may show it. Each of
// those is one line of a line-oriented file or terminal, the watchdog's saved tree
// takes a tab for a level and C strings end at a NUL: a control character inside a
// name would split the line, shift the level or cut the rest away. Such a byte is
// shown as "\x" and two upper-case hexadecimal digits instead, so the administrator
// still sees which name it was.

#include <string>
#include <string_view>

namespace shared::text {

// The system text (code page 1251) with every control byte (0 to 31, 127, and 0x98,
// which the code page leaves unassigned and which Unicode holds as a control) shown
// as "\xNN". Anything else stays; applying it twice changes nothing more.
std::string Printable(std::string_view text);

// A name as the operating system keeps it (UTF-8 on Linux) in system text for showing
// only: characters with a code-page form are converted, characters without one become
// "\u" and at least four hexadecimal digits, bytes that are not part of a well-formed
// UTF-8 sequence "\xNN", control characters as Printable shows them. The result names
// the file for a person; it is never a path to open.
std::string PrintableNative(std::string_view native);

}  // namespace shared::text

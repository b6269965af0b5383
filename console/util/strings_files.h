#pragma once

// Small string and file functions of the console (system text, code page 1251).

#include <string>
#include <string_view>
#include <vector>

#include "shared/util/result.h"

namespace console::util {

using Lines = std::vector<std::string>;

// Replaces every occurrence of `find` scanning left to right; replaced text is not
// searched again. An empty `find` leaves the text as it is.
std::string ReplaceAll(std::string_view s, std::string_view find, std::string_view repl);
std::string RemoveChar(std::string_view s, char c);
// Text before the first `c`, or all of `s` when there is none.
std::string TextBefore(std::string_view s, char c);
// Text after the first `c`, or empty when there is none.
std::string TextAfter(std::string_view s, char c);
// Words are runs of characters not in `delims`. 1-based start of the n-th word, 0
// when there are fewer words.
int NthWordStart(int n, std::string_view s, std::string_view delims);
// The n-th word, empty when there are fewer words.
std::string NthWord(int n, std::string_view s, std::string_view delims);
// Sets "name=value" in a list: replaces the first entry with that name (compared
// without regard to case) or appends one.
void SetNameValue(Lines& list, std::string_view name, std::string_view value);

// Takes the next line from `data` starting at `pos` and moves `pos` past it. A line
// ends at CR, CR LF or LF; a last line without an end counts. False at the end.
bool ReadTextLine(std::string_view data, size_t& pos, std::string& line);
// Appends the line and CR LF.
void WriteTextLine(std::string& out, std::string_view s);

// Appends the path separator to a non-empty path that does not end with one.
std::string IncludeBackslash(std::string_view path);
// Creates every missing folder of the path, parents first; a trailing separator is
// ignored, and so is a drive name (a letter and ":").
shared::Status ForceFolders(std::string_view path);
// A path with a drive ("X:"), a network share ("\\server") or otherwise absolute on
// this platform is returned as it is; any other loses its leading "\" and "/" and
// gets IncludeBackslash(base) in front.
std::string MakeAbsolutePath(std::string_view path, std::string_view base);

}  // namespace console::util

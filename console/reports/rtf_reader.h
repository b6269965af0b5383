#pragma once

// Reads RTF as rich-edit controls, Word, WordPad and LibreOffice Writer save it into a
// RichText. Text in \'xx escapes and 8-bit bytes is decoded by the code page of the
// font's \fcharset, or of the document's \ansicpg (1251, 1252 and 866 are known; others
// are read as 1252); \uN keeps its code point and skips its \ucN fallback. Bullets come
// from \pn and \ls, and the bullet text a reader without lists would show (\pntext,
// \listtext) is skipped. Destinations it does not know, headers, footers, footnotes,
// the style sheet and the document information are skipped.
// Hostile input cannot make it crash, loop or grow without bound: groups deeper than
// kMaxGroupDepth are refused, \bin takes no more bytes than the input has, and the
// reading is one pass with an explicit stack.

#include <string_view>

#include "console/reports/rich_text.h"
#include "shared/util/result.h"

namespace console::reports {

inline constexpr size_t kMaxGroupDepth = 1000;

shared::Result<RichText> ReadRtf(std::string_view rtf);

}  // namespace console::reports

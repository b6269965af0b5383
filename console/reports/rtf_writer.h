#pragma once

// Writes a RichText as RTF that rich-edit controls, Word and LibreOffice read:
// \rtf1\ansi\ansicpg1251\deff0, a font table whose text fonts are \fcharset204, a colour
// table, one \pard paragraph after another with every run in a group of its own, \uN
// for characters outside code page 1251, tables as \trowd rows with their definitions
// as read, pictures with their words and data as read. ReadRtf gives the same RichText
// back (an open last paragraph comes back closed).

#include <string>

#include "console/reports/rich_text.h"

namespace console::reports {

std::string WriteRtf(const RichText& text);

}  // namespace console::reports

#pragma once

// The console windows' edge to the system text: captions come translated through the
// message numbers, system text (code page 1251) is converted for the widgets and back.

#include <QString>
#include <string>

namespace console::ui {

// The translated text of `number`, the UTF-8 literal `utf8_default` when no language
// file gives one.
QString Tr(int number, const char* utf8_default);
// A UTF-8 literal of the sources, for the few texts without a number.
QString Ru(const char* utf8);
// System text for a widget and back.
QString FromSystem(const std::string& cp1251);
std::string ToSystem(const QString& text);

}  // namespace console::ui

#pragma once

// The Qt programs' edge between the system text (code page 1251 in std::string) and
// QString.

#include <QString>
#include <string>

namespace shared::qt {

QString FromCp1251(const std::string& text);
std::string ToCp1251(const QString& text);
// A UTF-8 literal of the sources.
QString Rus(const char* utf8);

}  // namespace shared::qt

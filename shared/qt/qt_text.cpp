/*
 * Carries text between QString and code page 1251 by way of UTF-8; characters 1251 lacks come out
 * as '?'.
 */
#include "shared/qt/qt_text.h"

#include "shared/text/codepage.h"

namespace shared::qt {

QString FromCp1251(const std::string& text) { return QString::fromStdString(shared::text::Cp1251ToUtf8(text)); }

std::string ToCp1251(const QString& text) { return shared::text::Utf8ToCp1251(text.toStdString()); }

QString Rus(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace shared::qt

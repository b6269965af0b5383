/*
 * Converts between widget strings and code page 1251 text.
 */
#include "console/ui/common/ui_text.h"

#include "console/util/translator.h"
#include "shared/qt/qt_text.h"
#include "shared/text/codepage.h"

namespace console::ui {

// Translate works on code page 1251, so the UTF-8 default is converted before the call and the
// result after it.
QString Tr(int number, const char* utf8_default) {
  return shared::qt::FromCp1251(console::util::Translate(number, shared::text::Ru(utf8_default)));
}

QString Ru(const char* utf8) { return shared::qt::Rus(utf8); }

QString FromSystem(const std::string& cp1251) { return shared::qt::FromCp1251(cp1251); }

std::string ToSystem(const QString& text) { return shared::qt::ToCp1251(text); }

}  // namespace console::ui

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/archive/run_state.h"
#include "console/util/translator.h"
#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace console::archive {
namespace {

using shared::text::Ru;
using test_support::TempDir;
using test_support::WriteBytes;

RunState FailedMultiUserRun() {
  RunState state;
  state.failure = true;
  state.multi_user = true;
  return state;
}

// Each core text before and after a language replaces the numbers it is built from;
// 1003 stands for only the first half of its message, 1048 and 252 for the two halves
// of the protection label.
TEST(TranslatedMessages, CoreTextsTakeTheSelectedLanguageAndKeepTheirBuiltInTextsWithoutIt) {
  struct Case {
    const char* name;
    std::function<std::string()> text;
    std::string built_in;
    std::string translated;
  };
  const std::string wait_tail = Ru("\r\nПодождите, пожалуйста...") + "\r\nv " + std::string(kVersion);
  const std::vector<Case> cases = {
      {"MigrationErrorMessage", [] { return MigrationErrorMessage(); }, Ru("Ошибка смены версии !"),
       "Version change failed !"},
      {"NewVersionMessage", [] { return NewVersionMessage(); }, Ru("Новая версия программы ") + wait_tail,
       "New version" + wait_tail},
      {"ProtectData", [] { return ProtectData(FailedMultiUserRun()).label; }, Ru("СБОЙ! Многопользовательский доступ"),
       "FAILURE!" + Ru("Совместная работа")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text(), c.built_in);
  }

  TempDir dir;
  // As the administrator's editor saves a language file: code page 1251, CR LF.
  WriteBytes(dir.File("english.lng"),
             "[Strings]\r\nLanguageName=English\r\n1002=Version change failed !\r\n"
             "1003=New version\r\n1048=FAILURE!\r\n252=" +
                 Ru("Совместная работа") + "\r\n");
  auto translator = console::util::TuxTranslator::Create(dir.path().string());
  ASSERT_TRUE(translator.ok()) << translator.error().Text();
  (*translator)->SetLanguageByName("English");
  ASSERT_EQ((*translator)->Language(), "English");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text(), c.translated);
  }

  translator->reset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text(), c.built_in);
  }
}

}  // namespace
}  // namespace console::archive

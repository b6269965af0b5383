#include "watchdog/core/remembered_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"

namespace watchdog::core {
namespace {

using shared::ini::ProfileFile;
using shared::text::Ru;

// Names an agent's folder may hold: each must come back from garvel.ini as it went in.
std::vector<std::string> HostileNames() {
  return {
      "a=b",
      "=leading",
      ";comment",
      "[section]",
      "[open",
      "close]",
      "line\r\nbreak",
      "lf\nonly",
      "cr\ronly",
      " leading blank",
      "trailing blank ",
      "\ttab",
      std::string("nul\0inside", 10),
      "%41",
      "100%",
      "\"quoted\"",
      "'single'",
      Ru("Кириллица=да"),
      "\x98\xFF\x80 high bytes",
      std::string(255, '='),
  };
}

TEST(RememberedKey, EveryNameComesBackFromTheFileAsItWas) {
  for (const std::string& name : HostileNames()) {
    SCOPED_TRACE(name);
    const std::string key = RememberedKey(name);
    EXPECT_EQ(NameOfRememberedKey(key), name);
    // Through the file: as key and as value, among other entries of the section.
    ProfileFile ini = ProfileFile::FromText("[cfg]\r\nother=1\r\n");
    ini.WriteString("cfg", key, key);
    ini.WriteString("cfg", "after", "2");
    const ProfileFile read = ProfileFile::FromText(ini.Text());
    EXPECT_EQ(read.ReadKeys("cfg"), (std::vector<std::string>{"other", key, "after"})) << ini.Text();
    EXPECT_EQ(read.ReadString("cfg", key, "?"), key);
    EXPECT_EQ(read.ReadString("cfg", "after", "?"), "2");
  }
}

TEST(RememberedKey, NamesThatReadBackAsTheyStandStayPlainKeys) {
  // So garvel.ini files of earlier checks keep their memory.
  const std::vector<std::string> plain = {"00A0C9123456",        Ru("Бухгалтерия"), "pc 01.ini", "a;b[c]",
                                          "05.03.2004 09:07:03", "x'y\"z",          "\x98\xFF"};
  for (const std::string& name : plain) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RememberedKey(name), name);
    EXPECT_EQ(NameOfRememberedKey(name), name);
  }
  EXPECT_EQ(RememberedKey("a=b"), "%a%3Db");
  EXPECT_EQ(RememberedKey("x\r\n"), "%x%0D%0A");
}

}  // namespace
}  // namespace watchdog::core

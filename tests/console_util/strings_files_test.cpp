/*
 * Exercises the helpers that replace, split and edit text, the line reader and writer, and the
 * path functions. Most cases compare plain strings in memory; the folder test works on real
 * directories below a TempDir. Words are numbered from 1 and their positions counted from 1, which
 * leaves 0 free to mean "not found".
 */
#include "console/util/strings_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace console::util {
namespace {

TEST(StringsFiles, ReplaceAllDoesNotSearchReplacedText) {
  struct Case {
    const char* s;
    const char* find;
    const char* repl;
    const char* expected;
  };
  // The search goes on behind the inserted text, so "a" to "aa" ends at six letters instead of
  // running on. "aaaa" shrinks to "aa" and not to "a", as the result is not searched again.
  const std::vector<Case> cases = {
      {"a-b-c", "-", "--", "a--b--c"},
      {"aaa", "a", "aa", "aaaaaa"},
      {"aaaa", "aa", "a", "aa"},
      {"abc", "", "x", "abc"},
      {"abc", "d", "x", "abc"},
      {"", "a", "b", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(ReplaceAll(c.s, c.find, c.repl), c.expected);
  }
  EXPECT_EQ(RemoveChar("a\"b\"c", '"'), "abc");
}

TEST(StringsFiles, TextBeforeAndAfterTheFirstCharacter) {
  EXPECT_EQ(TextBefore("name=value=x", '='), "name");
  EXPECT_EQ(TextBefore("no sign", '='), "no sign");
  EXPECT_EQ(TextAfter("name=value=x", '='), "value=x");
  // Without the character TextBefore gives the whole text and TextAfter nothing.
  EXPECT_EQ(TextAfter("no sign", '='), "");
}

TEST(StringsFiles, NthWordCountsRunsBetweenDelimiters) {
  const std::string s = "  one,,two three ";
  struct Case {
    int n;
    int start;
    const char* word;
  };
  // The two commas form one gap, so "two" is word 2 and starts at character 8.
  const std::vector<Case> cases = {{1, 3, "one"}, {2, 8, "two"}, {3, 12, "three"}, {4, 0, ""}, {0, 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(NthWordStart(c.n, s, " ,"), c.start);
    EXPECT_EQ(NthWord(c.n, s, " ,"), c.word);
  }
  EXPECT_EQ(NthWord(1, "", " "), "");
}

TEST(StringsFiles, SetNameValueReplacesTheFirstEntryOfThatName) {
  Lines list{"a=1", "B=2", "b=3"};
  // Names are matched without regard to case: "B=2" becomes "b=x", the later "b=3" stays, and an
  // unknown name is appended.
  SetNameValue(list, "b", "x");
  SetNameValue(list, "c", "y");
  EXPECT_EQ(list, (Lines{"a=1", "b=x", "b=3", "c=y"}));
}

TEST(StringsFiles, ReadTextLineAcceptsEveryLineEnd) {
  // CR LF counts as one line end, so the doubled pair gives a single empty line. The last line is
  // returned although nothing ends it.
  const std::string data = "one\r\ntwo\nthree\rfour\r\n\r\nlast";
  std::vector<std::string> lines;
  size_t pos = 0;
  std::string line;
  while (ReadTextLine(data, pos, line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", "last"}));
  std::string out;
  WriteTextLine(out, "x");
  EXPECT_EQ(out, "x\r\n");
}

TEST(StringsFiles, PathsAreCompletedAndMadeAbsolute) {
  EXPECT_EQ(IncludeBackslash(""), "");
  EXPECT_EQ(IncludeBackslash("base"), "base/");
  EXPECT_EQ(IncludeBackslash("base/"), "base/");
  EXPECT_EQ(IncludeBackslash("C:\\base\\"), "C:\\base\\");
  struct Case {
    const char* path;
    const char* expected;
  };
  // A leading backslash without a drive is still relative to the base: it is dropped, while the
  // inner one stays.
  const std::vector<Case> cases = {
      {"C:\\Ordla\\lang.lng", "C:\\Ordla\\lang.lng"},  // has a drive
      {"\\\\server\\share\\f", "\\\\server\\share\\f"},  // network share
      {"/etc/ordla", "/etc/ordla"},                   // absolute here
      {"\\lang\\ru.lng", "/base/lang\\ru.lng"},
      {"lang.lng", "/base/lang.lng"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(MakeAbsolutePath(c.path, "/base"), c.expected);
  }
}

TEST(StringsFiles, ForceFoldersCreatesParentsFirst) {
  test_support::TempDir dir;
  const std::string deep = dir.File("a/b/c") + "/";
  ASSERT_TRUE(ForceFolders(deep).ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "a/b/c"));
  EXPECT_TRUE(ForceFolders(deep).ok());
  EXPECT_TRUE(ForceFolders("C:").ok());  // a drive is never created
  // A plain file in the place of a parent folder must be reported as an error.
  test_support::WriteBytes(dir.File("file"), "x");
  EXPECT_FALSE(ForceFolders(dir.File("file/sub")).ok());
}

}  // namespace
}  // namespace console::util

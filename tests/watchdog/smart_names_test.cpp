/*
 * Tests how numbers of SMART attributes in change lines are replaced by names from a code file.
 * LoadSmartNames turns the file into a list indexed by attribute number, DecodeSmartLine applies
 * such a list to one line, and SmartNames joins the two, loading at the first line and keeping the
 * list until Free.
 */
#include "watchdog/core/smart_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace watchdog::core {
namespace {

using test_support::TempDir;
using test_support::WriteBytes;

TEST(LoadSmartNames, BuildsAllLinesFromTheNamedSection) {
  TempDir dir;
  WriteBytes(dir.File("Smart"), "[Main]\r\nParamName=RUS\r\n[ENG]\r\n5=Reallocated\r\n[RUS]\r\n5=Remapped\r\nunknown=?\r\n");
  const std::vector<std::string> names = LoadSmartNames(dir.File("Smart"));
  // Numbers 0 to 256 each get an entry; those the section lacks take its unknown text, here a
  // question mark.
  ASSERT_EQ(names.size(), 257u);
  EXPECT_EQ(names[0], "[0] ?");
  EXPECT_EQ(names[5], "[5] Remapped");
  EXPECT_EQ(names[256], "[256] ?");
  EXPECT_TRUE(LoadSmartNames(dir.File("missing")).empty());
}

TEST(LoadSmartNames, DefaultsToTheEnglishSectionAndTheUnknownName) {
  TempDir dir;
  WriteBytes(dir.File("Smart"), "[ENG]\r\n194=Temperature\r\n");
  const std::vector<std::string> names = LoadSmartNames(dir.File("Smart"));
  ASSERT_EQ(names.size(), 257u);
  EXPECT_EQ(names[194], "[194] Temperature");
  EXPECT_EQ(names[1], "[1] unknown");
}

TEST(DecodeSmartLine, ReplacesTheNumberOnlyInSmartLines) {
  std::vector<std::string> names;
  for (int n = 0; n < kSmartAttributeCount; ++n) names.push_back("[" + std::to_string(n) + "] Name" + std::to_string(n));
  // A line changes only if it mentions SMART, in either case, and holds a closed bracket with a
  // listed number; 999 is beyond the list and stays.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ATTENTION! SMART attribute <5> has changed", "ATTENTION! SMART attribute [5] Name5 has changed"},
      {"x smart attribute <194> y", "x smart attribute [194] Name194 y"},
      {"ATTENTION! SMART attribute <> x", "ATTENTION! SMART attribute <> x"},
      {"ATTENTION! SMART attribute <999> x", "ATTENTION! SMART attribute <999> x"},
      {"ATTENTION! SMART attribute <5 x", "ATTENTION! SMART attribute <5 x"},
      {"ADDED in Windows_Soft : <5>", "ADDED in Windows_Soft : <5>"},
      // "[1" also begins "[10] ": the blank after the bracket keeps them apart.
      {"SMART <1>", "SMART [1] Name1"},
  };
  for (const auto& [line, decoded] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(DecodeSmartLine(line, names), decoded);
    // An empty list, as a missing file gives, leaves lines untouched.
    EXPECT_EQ(DecodeSmartLine(line, {}), line);
  }
}

TEST(SmartNames, LoadsAtFirstLineAndForgetsOnFree) {
  TempDir dir;
  WriteBytes(dir.File("Smart"), "[ENG]\r\n5=Old\r\n");
  SmartNames smart(dir.File("Smart"));
  EXPECT_FALSE(smart.loaded());
  EXPECT_EQ(smart.DecodeSMART("SMART <5>"), "SMART [5] Old");
  EXPECT_TRUE(smart.loaded());
  WriteBytes(dir.File("Smart"), "[ENG]\r\n5=New\r\n");
  // The edited file has no effect yet, because the list is already loaded.
  EXPECT_EQ(smart.DecodeSMART("SMART <5>"), "SMART [5] Old");
  smart.Free();
  EXPECT_FALSE(smart.loaded());
  EXPECT_EQ(smart.DecodeSMART("SMART <5>"), "SMART [5] New");
}

}  // namespace
}  // namespace watchdog::core

/*
 * Checks lists stored as numbered keys of one section, such as Win_Soft_0 and Win_Soft_1. Writing
 * a list, reading it and clearing it all rely on unbroken numbering, so a gap ends the list.
 */
#include "shared/ini/numbered_keys.h"

#include <gtest/gtest.h>

namespace shared::ini {
namespace {

TEST(NumberedKeys, ShrinkingListLeavesNoStaleKeys) {
  ProfileFile file = ProfileFile::FromText("");
  WriteNumberedList(file, "Windows_Soft", "Win_Soft_", {"a", "b", "c", "d", "e"});
  // Three values replace five, so keys 3 and 4 must be deleted; left behind, they would read as
  // part of the new list.
  WriteNumberedList(file, "Windows_Soft", "Win_Soft_", {"x", "y", "z"});
  EXPECT_EQ(file.Text(), "[Windows_Soft]\r\nWin_Soft_0=x\r\nWin_Soft_1=y\r\nWin_Soft_2=z\r\n");
  EXPECT_EQ(ReadNumberedList(file, "Windows_Soft", "Win_Soft_"), (std::vector<std::string>{"x", "y", "z"}));
}

TEST(NumberedKeys, CountEndsAtTheFirstGapAndNumberingCanStartAtOne) {
  const ProfileFile file = ProfileFile::FromText("[Info]\r\nParam_1=a\r\nParam_2=\r\nParam_4=d\r\n");
  // Param_2 exists with an empty value and is counted; Param_3 is missing, so Param_4 is not
  // reached.
  EXPECT_EQ(ReadNumberedList(file, "Info", "Param_", 1), (std::vector<std::string>{"a", ""}));
  // Without a start number the count begins at 0, and Param_0 does not exist.
  EXPECT_TRUE(ReadNumberedList(file, "Info", "Param_").empty());
}

TEST(NumberedKeys, ClearParamStopsAtAValueOfQuestionMark) {
  ProfileFile file = ProfileFile::FromText("[S]\r\nP1=a\r\nP2=\r\nP3=?\r\nP4=d\r\n");
  ClearParam(file, "S", 1, "P");
  // An empty value is deleted like any other; a literal "?" reads like a missing key.
  EXPECT_EQ(file.Text(), "[S]\r\nP3=?\r\nP4=d\r\n");
}

}  // namespace
}  // namespace shared::ini

/*
 * Feeds BIOS texts to the motherboard lookup and compares the names that come back. BiosCodes
 * built from paths reads five code lists and notes a log line for a missing one; Motherboard then
 * works by the look of the text: Award, AMI, a Compaq or ASUS word, Intel, or a match of the whole
 * text. MotherboardIdentifier puts off the loading until the first question and keeps what it
 * loaded. An empty name means that no rule gave an answer.
 */
#include "console/update/motherboard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace console::update {
namespace {

const std::string kCodes = std::string(TEST_DATA_DIR) + "/bios_codes";

const BiosCodes& TestCodes() {
  // Loaded at the first call, when kCodes is already initialized, and shared by the tests. It is
  // const, so a test that needs other lists changes a copy.
  static const BiosCodes codes(BiosCodePaths::InFolder(kCodes));
  return codes;
}

struct Case {
  std::string bios;
  std::string expected;
};

void ExpectAll(const BiosCodes& codes, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bios);
    EXPECT_EQ(codes.Motherboard(c.bios), c.expected);
  }
}

TEST(BiosCodes, LoadsEveryTestFileWithoutLogLines) {
  EXPECT_TRUE(TestCodes().log_lines().empty());
  EXPECT_EQ(TestCodes().award_makers.front(), "A0 ASUSTeK Computer");
  EXPECT_EQ(TestCodes().chipsets.size(), 4u);
  EXPECT_EQ(TestCodes().ami_keywords.front(), "#AMI# Identifying chipsets by keyword");
}

TEST(SortedCodeLines, SortsWithoutCaseAndKeepsTheFirstOfEqualLines) {
  // Of "b x" and "B X" the first in the input stays; with true as second argument both stay, in
  // input order.
  EXPECT_EQ(SortedCodeLines({"b x", "", "B X", "a y", "A Y", "c"}), (CodeLines{"a y", "b x", "c"}));
  EXPECT_EQ(SortedCodeLines({"b x", "B X", "a"}, true), (CodeLines{"a", "b x", "B X"}));
}

TEST(BiosCodes, SplitsChipsetsAtTheLastMark) {
  BiosCodes codes;
  // The last mark is the fourth line. The three lines before it become chipsets, sorted, with the
  // earlier mark treated as an ordinary line; the mark itself and what follows become
  // ami_keywords.
  codes.SetChipSetLines({"2A69K Intel 440BX", "#AMI# Identifying one", "XYZ12 after first", "#AMI# Identifying two",
                         "I845 Intel 845"});
  EXPECT_EQ(codes.chipsets, (CodeLines{"#AMI# Identifying one", "2A69K Intel 440BX", "XYZ12 after first"}));
  EXPECT_EQ(codes.ami_keywords, (CodeLines{"#AMI# Identifying two", "I845 Intel 845"}));

  // Without a mark the whole input goes to ami_keywords, and the lists of the first call are
  // replaced.
  codes.SetChipSetLines({"2A69K Intel 440BX", "I845 Intel 845"});
  EXPECT_TRUE(codes.chipsets.empty());
  EXPECT_EQ(codes.ami_keywords, (CodeLines{"2A69K Intel 440BX", "I845 Intel 845"}));
}

TEST(Motherboard, AwardRuleFindsMakerAndChipset) {
  // In a field such as 2A69KA0AC the first five characters are the chipset code and the next two
  // the maker code: 2A69K gives Intel 440BX and A0 gives ASUSTeK Computer. The second field, here
  // i440BX, is put in capitals and added when either is not found. In a text without such a code
  // field it may have 11 characters; with 12 the answer is empty.
  ExpectAll(TestCodes(), {
      // The maker code D4 has no line: "Unknown" and the second field.
      {"Award Modular BIOS v4.51PG-i440BX-W977-2A69KD4HC-00", "Unknown I440BX"},
      {"  award modular bios v4.51pg-i440bx-w977-2a69kd4hc-00  ", "Unknown I440BX"},
      // Maker and chipset found: nothing else is appended.
      {"Award Modular BIOS v4.51PG-i440BX-W977-2A69KA0AC-00", "ASUSTeK Computer Intel 440BX"},
      {"Phoenix-AwardBIOS v6.00PG-W977-2A69KA0AC-00", "ASUSTeK Computer Intel 440BX"},
      // Maker found, chipset not: the code and the second field.
      {"Award Modular BIOS v4.51PG-i440BX-W977-2A6XXA0AC-00", "ASUSTeK Computer 2A6XX I440BX"},
      // An 8-character field counts as well.
      {"Award BIOS-i440BX-2A69KA0A-00", "ASUSTeK Computer Intel 440BX"},
      // Maker lines in case-blind order; the code compares with regard to case.
      {"Award BIOS-i440BX-2A69KB1XX-00", "alpha boards Intel 440BX"},
      {"Award BIOS-i440BX-2A69KC2XX-00", "Unknown I440BX"},
      // No 8- or 9-character field: "Unknown" or, with "<", "ASUS".
      {"Award BIOS-i440LX-W83-00", "Unknown I440LX"},
      {"Award <P2L97> BIOS-i440LX-W83-00", "ASUS I440LX"},
      {"Award BIOS-ABCDEFGHIJK-W83-00", "Unknown ABCDEFGHIJK"},
      {"Award BIOS-ABCDEFGHIJKL-W83-00", ""},
      // The last field is never taken.
      {"Award BIOS-XX-2A69KA0AC", "Unknown XX"},
      {"Award BIOS v4.51PG", ""},
      {"Award-", ""},
      // Not an Award text.
      {"AwardBIOS-i440LX-W83-00", ""},
  });
}

TEST(Motherboard, AwardRuleAppendsTheCodeWhenChipsetPartIsEmpty) {
  BiosCodes codes = TestCodes();
  codes.chipsets.clear();
  // With A0 known and no line for 2A69K, the bare code stands between the maker and the second
  // field.
  EXPECT_EQ(codes.Motherboard("Award BIOS-i440BX-W977-2A69KA0AC-00"), "ASUSTeK Computer 2A69K I440BX");
}

TEST(Motherboard, AmiRuleFindsBoardRemarkAndKeyword) {
  const std::string long_name(79, 'L');
  // The third field, 001583, selects the board. In "AMIBIOS (C)2001 AMERICAN MEGATRENDS P4S333
  // 51-" the third blank follows AMERICAN and the remark ends right before 51, so it keeps its
  // closing blank; a keyword brings one more, hence two blanks before Intel. If the third blank
  // comes after the dash, there is no remark.
  ExpectAll(TestCodes(), {
      {"AMIBIOS 51-0102-001583-00111111", "Example AMI board"},
      {"amibios 51-0102-001583-00111111", "Example AMI board"},
      {"AMIBIOS 51-0102-777777-00", long_name + "X"},
      {"AMIBIOS 51-0102-999999-00111111", ""},
      {"AMIBIOS 51-0102-abcdef-00", ""},
      // Keywords alone, upper-cased before the search.
      {"AMIBIOS 51-0102-999999-I845-F", "Intel 845 chipset"},
      {"AMIBIOS 51-0102-999999-I440BX-F", "Intel 440BX (AMI)"},
      {"AMIBIOS 51-0102I845", "Intel 845 chipset"},
      {"AMIBIOS 51-0102-001583-I845-F", "Example AMI board Intel 845 chipset"},
      // The character three before the first dash must be a blank.
      {"AMIBIOS X51-0102-001583-00", ""},
      {"AMIBIOS51-0102-001583-00", ""},
      // Past position 30 the words between the third blank and the dash are a remark.
      {"AMIBIOS (C)2001 AMERICAN MEGATRENDS P4S333 51-0102-001583-00111111",
       "Example AMI board MEGATRENDS P4S333 "},
      {"AMIBIOS (C)2001 AMERICAN MEGATRENDS P4S333 51-0102-001583-I845-F",
       "Example AMI board MEGATRENDS P4S333  Intel 845 chipset"},
      {"AMIBIOS AAAAAAAAAAAAAAAAAAAAAAAA 51-0102-001583-00 X", "Example AMI board"},
      {"AMIBIOS (C)2001 AAAAAAAAAAAAAAAA 51-0102-001583-00", "Example AMI board "},
      // No AMIBIOS word or no dash.
      {"AMI BIOS 51-0102-001583-00", ""},
      {"AMIBIOS 510102001583", ""},
  });
}

TEST(Motherboard, CompaqOrAsusWordTakesTheTextFromThatWord) {
  // The text from the word onwards replaces the name that the Award or AMI rule would give. In
  // "COMPAQ X ASUS Y" the words stand at positions 1 and 10, and the sum, 11, is the letter after
  // the A, so the result is "SUS Y".
  ExpectAll(TestCodes(), {
      {"Award Modular BIOS v4.51PG-i440BX-W977-2A69KA0AC-00 ASUS P2B ACPI BIOS Revision 1014",
       "ASUS P2B ACPI BIOS REVISION 1014"},
      {"AMIBIOS 51-0102-001583-00 ASUS P4S333 ACPI BIOS", "ASUS P4S333 ACPI BIOS"},
      {"Compaq Deskpro 03/02/99", "COMPAQ DESKPRO 03/02/99"},
      {"ASUS $IBIOSI$CA81010A.86A.0038", "ASUS $IBIOSI$CA81010A.86A.0038"},
      // The positions of both words add up.
      {"COMPAQ X ASUS Y", "SUS Y"},
      {"Something ASUS", ""},
  });
}

TEST(Motherboard, IntelRulePrefersTheTwelveCharacterLine) {
  // The twelve characters after $IBIOSI$, such as CA81010A.86A, are looked up first. CA81010A.87A
  // has no line of its own, so one that shares the beginning CA81010A is offered as compatible.
  // Failing both, the rest of the text is kept in capitals, even when it is empty.
  ExpectAll(TestCodes(), {
      {"Intel $IBIOSI$CA81010A.86A.0038 05/05/01", "CA81010A.86A Intel D815EEA"},
      {"$IBIOSI$CA81010A.87A.0038", "CA81010A.87A Compatible with CA81010A.86A Intel D815EEA"},
      {"$IBIOSI$ZZ1234567.86A", "Unknown Intel Motherboard ZZ1234567.86A"},
      {"$ibiosi$md82010a.86a", "Unknown Intel Motherboard MD82010A.86A"},
      {"$IBIOSI$", "Unknown Intel Motherboard "},
  });
}

TEST(Motherboard, BoardNamesMatchTheWholeText) {
  // Outer blanks and letter case do not count, but the length does: "PHOENIX BIOS 4.0 RELEASE"
  // lies between two known texts and matches neither.
  ExpectAll(TestCodes(), {
      {"  phoenix bios 4.0 release 6.0 ", "Example Phoenix board"},
      {"PHOENIX BIOS 4.0", "Phoenix 4.0 board"},
      {"PHOENIX BIOS 4.0 RELEASE 6.0 EXTRA", ""},
      {"PHOENIX BIOS 4.0 RELEASE", ""},
      {"HP BIOS", "Alpha"},
      {"", ""},
  });
}

TEST(BiosCodes, MissingFilesLogOnceEachAndSkipTheirRules) {
  test_support::TempDir dir;
  const BiosCodePaths paths = BiosCodePaths::InFolder(dir.path().string());
  const BiosCodes codes(paths);
  EXPECT_EQ(codes.log_lines(), (std::vector<std::string>{"File not found " + paths.award, "File not found " + paths.ami,
                                                         "File not found " + paths.chipsets,
                                                         "File not found " + paths.intel, "File not found " + paths.win}));
  // Two answers survive without lists, the one for the Compaq word and the one for the Intel
  // prefix. The Award text would give "Unknown I440BX" if the lists were there.
  ExpectAll(codes, {
      {"Award BIOS-i440BX-W977-2A69KD4HC-00", ""},
      {"AMIBIOS 51-0102-999999-I845-F", ""},
      {"Compaq Deskpro 03/02/99", "COMPAQ DESKPRO 03/02/99"},
      {"$IBIOSI$CA81010A.86A.0038", "Unknown Intel Motherboard CA81010A.86A.0038"},
      {"PHOENIX BIOS 4.0", ""},
  });
}

TEST(MotherboardIdentifier, LoadsAtTheFirstCallAndKeepsTheFiles) {
  test_support::TempDir dir;
  MotherboardIdentifier identifier(BiosCodePaths::InFolder(dir.path().string()));
  EXPECT_FALSE(identifier.loaded());
  EXPECT_TRUE(identifier.TakeLogLines().empty());

  EXPECT_EQ(identifier.Motherboard("PHOENIX BIOS 4.0"), "");
  EXPECT_EQ(identifier.TakeLogLines().size(), 5u);
  // The lists arrive after the first call has found none. The same identifier still gives an empty
  // name and logs nothing new, so it did not read again; the fresh one below shows that the copied
  // files do hold the answer.
  for (const auto& entry : std::filesystem::directory_iterator(kCodes)) {
    std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
  }
  EXPECT_EQ(identifier.Motherboard("PHOENIX BIOS 4.0"), "");
  EXPECT_TRUE(identifier.TakeLogLines().empty());

  MotherboardIdentifier fresh(BiosCodePaths::InFolder(dir.path().string()));
  EXPECT_EQ(fresh.Motherboard("PHOENIX BIOS 4.0"), "Phoenix 4.0 board");
  EXPECT_TRUE(fresh.TakeLogLines().empty());
}

TEST(BiosCodes, ShippedExamplesLoadAndName) {
  // These are the lists in the program's own data folder, so editing the examples there can call
  // for new expected names here.
  const BiosCodes codes(BiosCodePaths::InFolder(std::string(TEST_DATA_DIR) + "/../../console/update/data"));
  EXPECT_TRUE(codes.log_lines().empty());
  ExpectAll(codes, {
      {"Award Modular BIOS v4.51PG-i440BX-W977TF-2A69KA0AC-00", "ASUSTeK Computer Intel 440BX"},
      {"AMIBIOS 51-0102-999999-I845-F", "Intel 845 chipset"},
      {"$IBIOSI$CA81010A.86A.0038", "CA81010A.86A Example Intel board (replace with your boards)"},
      {"Example BIOS text 1.0", "Example board (replace with your boards)"},
  });
}

}  // namespace
}  // namespace console::update

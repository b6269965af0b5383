/*
 * Checks MakeSignature on profile texts parsed in memory. The signature is a fixed-width text of
 * eight groups computed from sections, keys and values as ProfileFile reads them, so differences
 * that reading drops must not change it. One test pins the exact result for a known text; the
 * others compare signatures with each other or check their form.
 */
#include "shared/signature/make_signature.h"

#include <gtest/gtest.h>

#include <random>

namespace shared::signature {
namespace {

using ini::ProfileFile;

std::string Sign(const std::string& text) { return MakeSignature(ProfileFile::FromText(text)); }

// The text ends inside [Computer], so an entry appended to it by a test belongs to that section.
const std::string kBase = "[Info]\r\nMAC_Addr=00A0C9123456\r\nComputer_Name=PC1\r\n[Computer]\r\nCPU=Intel\r\n";

TEST(MakeSignature, EmptyOrSignatureOnlyFileGivesTheStartCharacter) {
  const std::string start = "MMMM-MMMM-MMMM-MMMM-MMMM-MMMM-MMMM-MMMM";
  EXPECT_EQ(Sign(""), start);
  // The [Signature] section adds nothing, so a file holding just that gives the same result as an
  // empty one.
  EXPECT_EQ(Sign("[Signature]\r\n0=ABCD-0123\r\n1=C:\\x 1.01.2004 10:00:00\r\n"), start);
}

TEST(MakeSignature, StoredFormIsStable) {
  // Signatures already stored in configuration files must keep matching.
  EXPECT_EQ(Sign(kBase), "NQV3-PC3F-YM6S-3OXC-2VWX-YMMM-MMMM-MMMM");
}

TEST(MakeSignature, ByteOrderMarkHidesNoSection) {
  EXPECT_EQ(Sign("\xEF\xBB\xBF" + kBase), Sign(kBase));
}

TEST(MakeSignature, EveryCharacterIsADigitOrCapitalLetterInEightGroups) {
  // A fixed seed gives the same 200 texts on every run, so a failure can be repeated.
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    std::string text = "[S]\r\n";
    for (int line = 0; line < 5; ++line) {
      text += "k" + std::to_string(line) + "=";
      // The values run from 32 to 255. CR and LF are left out, so each value stays on its line,
      // while quotes, "=" and bytes above 127 occur.
      for (int i = 0; i < 70; ++i) text += static_cast<char>(32 + random() % 224);
      text += "\r\n";
    }
    const std::string signature = Sign(text);
    // Eight groups of four characters and seven dashes make 39.
    ASSERT_EQ(signature.size(), 39u);
    for (size_t i = 0; i < signature.size(); ++i) {
      const char c = signature[i];
      // The dashes stand at 4, 9 and so on up to 34.
      if (i % 5 == 4) {
        ASSERT_EQ(c, '-');
      } else {
        ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) << signature;
      }
    }
  }
}

TEST(MakeSignature, ChangesWithWhatItProtectsOnly) {
  const std::string base = Sign(kBase);
  struct Case {
    const char* name;
    std::string text;
    bool changes;
  };
  // Entries that cannot be read have no effect: one with an empty value, or a repeated key hidden
  // behind the first. A section is left out when its name contains "Signature" in just these
  // capitals, so [signature] does count, although section lookup ignores case.
  const std::vector<Case> cases = {
      {"value changed", "[Info]\r\nMAC_Addr=00A0C9123457\r\nComputer_Name=PC1\r\n[Computer]\r\nCPU=Intel\r\n", true},
      {"entry added", kBase + "Memory_in_Mb=512\r\n", true},
      {"entry removed", "[Info]\r\nMAC_Addr=00A0C9123456\r\n[Computer]\r\nCPU=Intel\r\n", true},
      {"key case changed", "[Info]\r\nmac_addr=00A0C9123456\r\nComputer_Name=PC1\r\n[Computer]\r\nCPU=Intel\r\n", true},
      {"characters swapped", "[Info]\r\nMAC_Addr=00A0C9123456\r\nComputer_Name=P1C\r\n[Computer]\r\nCPU=Intel\r\n", true},
      {"entry with empty value added", kBase + "Memory_in_Mb=\r\n", false},
      {"repeated key added", kBase + "CPU=AMD\r\n", false},
      {"signature section added", kBase + "[Signature]\r\n0=X\r\n", false},
      {"section containing the word", kBase + "[Old Signature copy]\r\nk=v\r\n", false},
      {"the word in other capitals counts", kBase + "[signature]\r\nk=v\r\n", true},
      {"blanks and quotes as the reader drops them", "[Info]\r\nMAC_Addr = \"00A0C9123456\"\r\nComputer_Name=PC1\r\n"
                                                     "[Computer]\r\nCPU=Intel\r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Sign(c.text) != base, c.changes);
  }
}

}  // namespace
}  // namespace shared::signature

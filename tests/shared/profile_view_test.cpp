/*
 * Holds ProfileView to the behaviour of ProfileFile by reading the same text through both and
 * demanding equal results. ExpectSameReading does the comparing: it takes the sections and keys
 * that ProfileFile reports, adds some that are absent or padded with blanks, and puts each
 * question to both readers. It then checks the signature of both against ReferenceSignature, a
 * plain calculation kept here. The tests differ mainly in where the text comes from: a table of
 * awkward cases, random pieces, or a generated fleet. The last test covers opening from disk,
 * which the comparison leaves out.
 */
#include "shared/ini/profile_view.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "shared/ini/profile_file.h"
#include "shared/signature/make_signature.h"
#include "tests/support/fleet/fleet_generator.h"

namespace shared::ini {
namespace {

// The signature as the routine was first written: the name, "=" and the value of every
// listed entry summed into 16-bit accumulators, each folded by repeated subtraction.
std::string ReferenceSignature(const ProfileFile& file) {
  std::array<unsigned, 32> a;
  a.fill(signature::kStartValue);
  for (const std::string& section : file.ReadSections()) {
    // A case-sensitive search inside the name, so a longer name that merely contains the word is
    // left out as well.
    if (section.find(signature::kSignatureSection) != std::string::npos) continue;
    for (const std::string& line : file.ReadEntries(section)) {
      for (size_t p = 0; p < line.size(); ++p) {
        // The position restarts at 0 with each line, so characters 0, 32 and 64 of a line share
        // accumulator 0. The cast makes bytes above 127 add as 128 to 255; a signed char would
        // subtract instead.
        a[p % 32] = (a[p % 32] + static_cast<unsigned char>(line[p])) & 0xFFFF;
        while (a[p % 32] > signature::kFoldingBound) a[p % 32] -= signature::kFoldingStep;
      }
    }
  }
  std::string out;
  for (size_t k = 0; k < 32; ++k) {
    unsigned code = a[k];
    // Codes 58 to 64 lie between the digits and the capitals and are moved down, the rest stay.
    if (code > '9' && code < 'A') code -= signature::kGapRemap;
    out += static_cast<char>(code);
    // A dash follows each group of four but the last: 32 characters and 7 dashes, 39 in all.
    if (k % 4 == 3 && k != 31) out += '-';
  }
  return out;
}

std::vector<std::string> Entries(const ProfileView& view, const std::string& section) {
  std::vector<std::string> out;
  // Joins key and value with "=" again, so that the result can be compared directly with the lines
  // of ReadEntries.
  view.ForEachEntry(section, [&](std::string_view key, std::string_view value) {
    out.push_back(std::string(key) + "=" + std::string(value));
  });
  return out;
}

// Every read the check makes, through the view and through ProfileFile, on one text.
void ExpectSameReading(const std::string& text) {
  const ProfileFile file = ProfileFile::FromText(text);
  const ProfileView view = ProfileView::FromText(text);
  std::vector<std::string> sections = file.ReadSections();
  // A section that is not in the text must give the same answers too.
  sections.push_back("absent");
  for (const std::string& section : sections) {
    SCOPED_TRACE("[" + section + "]");
    EXPECT_EQ(Entries(view, section), file.ReadEntries(section));
    // The small sizes compare how a listing is cut when the buffer is too short, down to no room
    // at all.
    for (const size_t buffer : {size_t{0}, size_t{3}, size_t{9}, size_t{20}, kListingBufferBytes}) {
      const std::vector<std::string_view> cut = view.ReadKeys(section, buffer);
      EXPECT_EQ(std::vector<std::string>(cut.begin(), cut.end()), file.ReadKeys(section, buffer)) << buffer;
    }
    const std::vector<std::string> keys = file.ReadKeys(section);
    // KeyListingBytes must report a fit exactly when reading with that buffer loses no key.
    const bool fits = view.KeyListingBytes(section) <= kListingBufferBytes;
    EXPECT_EQ(fits, file.ReadKeys(section, kListingBufferBytes) == keys);
    std::vector<std::string> probes = keys;
    probes.insert(probes.end(), {"", "absent", " 0 "});
    // Each key is asked for again with a blank before and a tab after it, so both readers must
    // treat padding alike.
    for (const std::string& key : keys) probes.push_back(" " + key + "\t");
    for (const std::string& key : probes) {
      EXPECT_EQ(view.ReadString(section, key, "(default)"), file.ReadString(section, key, "(default)")) << key;
      EXPECT_EQ(view.ReadString(" " + section + " ", key, "-"), file.ReadString(" " + section + " ", key, "-"));
      // The default has blanks of its own: whatever is done to them must be the same on both
      // sides.
      EXPECT_EQ(view.ReadString(section, key, " default  "), file.ReadString(section, key, " default  "));
    }
  }
  const std::string reference = ReferenceSignature(file);
  // Each overload is compared with the reference and not just with the other, since a mistake
  // common to both would otherwise pass.
  EXPECT_EQ(signature::MakeSignature(view), reference);
  EXPECT_EQ(signature::MakeSignature(file), reference);
}

TEST(ProfileView, ReadsAsProfileFileDoes) {
  // With "long=" the entry has 1505 characters, so it goes round the 32 accumulators 47 times and
  // one character further.
  const std::string long_value(1500, 'v');
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"keys before any header", "a=1\r\n[S]\r\nb=2\r\n"},
      {"case of sections and keys, Cyrillic included",
       "[Info]\r\nKey=1\r\n[INFO]\r\nkey=2\r\n[\xD1\xE5\xEA\xF6\xE8\xFF]\r\n\xC8\xEC\xFF=\xE7\r\n"
       "[\xF1\xE5\xEA\xF6\xE8\xFF]\r\n\xE8\xEC\xFF=\xE8\r\n"},
      {"repeated key with an empty first value", "[S]\r\nk=\r\nK=later\r\nx=1\r\nX=2\r\n"},
      {"blanks, tabs and quotes", "[ S ]\r\n\t k \t= \"quoted\" \r\nq='x'\r\nhalf=\"x\r\none=\"\r\nboth=\"\"\r\n"},
      {"comments, blank keys and lines without =", "[S]\r\n;c=1\r\n=v\r\n \r\nplain\r\n k = v \r\n"},
      {"names alone on their lines", "[S]\r\nk\r\nK=hidden\r\nn=7\r\n n \r\n[T\r\nx=1\r\n[U]\r\nu\r\n"},
      {"headers with text after them and odd brackets",
       "[S] tail\r\na=1\r\n[]\r\nb=2\r\n[x]y]\r\nc=3\r\n[open\r\nd=4\r\n]\r\n"},
      {"line breaks of every kind", "[S]\ra=1\nb=2\r\n\r\nc=3\n\rd=4\r\r\ne=5"},
      {"byte-order mark", "\xEF\xBB\xBF[S]\r\na=1\r\n"},
      {"byte-order mark with UTF-8, a character 1251 has not and a 1251 line",
       "\xEF\xBB\xBF[\xD0\xA1]\r\n\xD0\x9A=\xD0\xB4\xD0\xB0\r\nc=\xE4\xB8\xAD\r\nr=\xE4\xE0\r\n[\xD1\x81]\r\nx=1"},
      {"long value", "[S]\r\nlong=" + long_value + "\r\n"},
      {"signature sections left out",
       "[S]\r\na=1\r\n[Signature]\r\n0=X\r\n[My Signature 2]\r\nb=2\r\n[signature]\r\nc=3\r\n"},
      {"a section named twice is read from its first place",
       "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\nx=4\r\n"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    ExpectSameReading(text);
  }
}

TEST(ProfileView, ReadsRandomTextAsProfileFileDoes) {
  // "\r" and "\n" also stand alone, so chance can join them in any order. \xFF and \xDF are a
  // small and a capital letter of code page 1251.
  const std::vector<std::string> pieces = {"[", "]", "=", ";", "\r", "\n", "\r\n", " ", "\t", "\"", "'", "a",
                                           "A", "b", "\xFF", "\xDF", "S", "Signature", "k1", "K1", "\xEF\xBB\xBF"};
  // The fixed seed and the plain remainders below give the same texts on every run and with every
  // standard library; a distribution class would not promise that.
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 120);
    for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
    SCOPED_TRACE(testing::PrintToString(text));
    ExpectSameReading(text);
    // EXPECT failures do not end the loop, so it stops here, leaving one failing text in the
    // output.
    if (HasFailure()) return;
  }
}

TEST(ProfileView, ReadsGeneratedConfigurationFilesAsProfileFileDoes) {
  test_support::fleet::FleetOptions options;
  options.computers = 12;
  options.broken_every = 4;
  options.target_size = 15000;
  for (const auto& file : test_support::fleet::MakeFleet(options)) {
    SCOPED_TRACE(file.name);
    ExpectSameReading(file.content);
  }
}

TEST(ProfileView, MissingFileIsEmptyAndAFolderIsAnError) {
  const auto missing = ProfileView::Open("/nonexistent/folder/file");
  // ASSERT, because the next line dereferences the result and must not run without a value.
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing->ReadString("S", "k", "d"), "d");
  EXPECT_FALSE(ProfileView::Open("/").ok());
}

}  // namespace
}  // namespace shared::ini

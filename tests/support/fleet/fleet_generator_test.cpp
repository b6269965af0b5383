/*
 * Checks the generated fleet by reading it back with the same parser, signature and code page
 * helpers the programs share, so the generator is never its own judge of a sound file. Each test
 * sets a FleetOptions, calls MakeFleet and inspects the returned names, contents and flags in
 * memory. Only the last test goes to disk, through WriteFleet. The tests share no state, so they
 * may run in any order.
 */
#include "tests/support/fleet/fleet_generator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "shared/ini/profile_file.h"
#include "shared/signature/make_signature.h"
#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace test_support::fleet {
namespace {

using shared::ini::ProfileFile;

// Works on CP1251 bytes: 0xC0 to 0xFF are the letters А to я, while Ё (0xA8) and ё (0xB8) lie
// outside that run. The loop variable has to be unsigned, as a signed char would make these bytes
// negative. One such byte is enough.
bool IsCyrillic(const std::string& text) {
  for (unsigned char c : text) {
    if (c >= 0xC0 || c == 0xA8 || c == 0xB8) return true;
  }
  return false;
}

TEST(FleetGenerator, SameSeedGivesSameBytesAndOtherSeedOthers) {
  FleetOptions options;
  options.computers = 12;
  // With damage switched on, the broken contents have to repeat from run to run too.
  options.broken_every = 4;
  const auto first = MakeFleet(options);
  const auto again = MakeFleet(options);
  ASSERT_EQ(first.size(), 12u);
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].name, again[i].name);
    EXPECT_EQ(first[i].content, again[i].content);
  }
  options.seed = 2;
  EXPECT_NE(MakeFleet(options)[0].content, first[0].content);
}

TEST(FleetGenerator, FilesReachTheRequestedSize) {
  for (int size : {8000, 30000, 120000}) {
    SCOPED_TRACE(size);
    FleetOptions options;
    options.computers = 4;
    options.target_size = size;
    for (const FleetFile& file : MakeFleet(options)) {
      // The cast comes first, so the limits are computed in size_t; a target of 8000 allows 6400
      // to 9600 bytes.
      EXPECT_GE(file.content.size(), static_cast<size_t>(size) * 8 / 10) << file.name;
      EXPECT_LE(file.content.size(), static_cast<size_t>(size) * 12 / 10) << file.name;
    }
  }
}

TEST(FleetGenerator, SoundFilesReadBackAsTheAgentWroteThem) {
  FleetOptions options;
  options.computers = 30;
  options.adapters_max = 3;
  std::set<std::string> macs;
  bool several_adapters = false;
  int attention_lines = 0;
  int one_character_values = 0;
  for (const FleetFile& file : MakeFleet(options)) {
    SCOPED_TRACE(file.name);
    ASSERT_FALSE(file.broken);
    const ProfileFile ini = ProfileFile::FromText(file.content);
    EXPECT_EQ(ini.Text(), file.content);  // CR LF throughout, nothing the reader would rewrite
    const std::string mac = ini.ReadString("Info", "MAC_Addr", "");
    EXPECT_EQ(mac, file.mac);
    EXPECT_EQ(file.name, mac);
    ASSERT_EQ(mac.size(), 12u);
    EXPECT_EQ(mac.substr(0, 2), "00");
    EXPECT_EQ(mac.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    macs.insert(mac);
    several_adapters |= ini.HasKey("Info", "MAC_Addr1");
    EXPECT_TRUE(ini.ReadString("Info", "Param_0", "").ends_with("\\mevrix.exe v.1.33"));
    for (const char* key : {"Param_1", "Param_2", "Param_3", "Param_4"}) {
      const std::string value = ini.ReadString("Info", key, "");
      EXPECT_TRUE(IsCyrillic(value)) << key;
      // IsCyrillic is satisfied by a single letter; the round trip covers every byte of the value.
      EXPECT_EQ(shared::text::Utf8ToCp1251(shared::text::Cp1251ToUtf8(value)), value) << key;
    }
    EXPECT_EQ(ini.ReadString("Signature", "0", ""), shared::signature::MakeSignature(ini));
    EXPECT_TRUE(ini.HasKey("Computer", "Memory_in_Mb"));
    EXPECT_FALSE(ini.ReadKeys("Windows_Soft").empty());
    for (const std::string& entry : ini.ReadEntries("Config_changes")) {
      attention_lines += entry.find("=ATTENTION! ") != std::string::npos;
      // In an entry such as "k=5" the '=' is the last byte but one. The index needs entries of at
      // least two bytes.
      one_character_values += entry[entry.size() - 2] == '=';
    }
    // The watchdog dates a file by its newest change; that must be the run the log records.
    EXPECT_TRUE(ini.ReadKeys("Config_changes").back().starts_with(ini.ReadKeys("Mevrix_Log").back() + " "));
  }
  // These totals are taken over the fleet because a single file need not show every variety;
  // without them the loop could pass on files that never contain the cases.
  EXPECT_GT(attention_lines, 0);
  EXPECT_GT(one_character_values, 0);
  EXPECT_EQ(macs.size(), 30u);
  EXPECT_TRUE(several_adapters);
}

TEST(FleetGenerator, BrokenFilesComeAtTheRequestedRateAndFailAReader) {
  FleetOptions options;
  options.computers = 40;
  options.broken_every = 5;
  int broken = 0;
  for (const FleetFile& file : MakeFleet(options)) {
    SCOPED_TRACE(file.name);
    const ProfileFile ini = ProfileFile::FromText(file.content);
    const bool readable = ini.ReadString("Info", "MAC_Addr", "").size() == 12 &&
                          ini.ReadString("Signature", "0", "") == shared::signature::MakeSignature(ini);
    // Compared both ways: a file marked broken that still reads fails the test, and so does a
    // sound one that does not.
    EXPECT_EQ(file.broken, !readable);
    broken += file.broken;
  }
  // 40 computers with every fifth broken give 40 / 5 = 8.
  EXPECT_EQ(broken, 8);
}

TEST(FleetGenerator, UnsignedFilesCarryNoSignature) {
  FleetOptions options;
  options.computers = 3;
  options.signed_files = false;
  for (const FleetFile& file : MakeFleet(options)) EXPECT_FALSE(ProfileFile::FromText(file.content).HasSection("Signature"));
}

TEST(FleetGenerator, WriteFleetCreatesTheFolderWithOneFilePerComputer) {
  TempDir dir;
  FleetOptions options;
  options.computers = 5;
  const auto fleet = MakeFleet(options);
  // TempDir makes only its own folder, so both levels of this path are left for WriteFleet to
  // create.
  const std::string folder = dir.File("nested/DATE");
  WriteFleet(folder, fleet);
  ASSERT_EQ(FolderEntries(folder).size(), 5u);
  for (const FleetFile& file : fleet) EXPECT_EQ(ReadBytes(folder + "/" + file.name), file.content);
}

}  // namespace
}  // namespace test_support::fleet

/*
 * Tests for reading SMART data and reporting what changed since the last run. Helpers build
 * 512-byte identify, attribute and threshold pages, and SmartMachine stores them as files from
 * which a fixture device answers. The text helpers are tested first on bare pages, then
 * GetSmartInfo with old lines passed in by hand, and finally WriteSmartSection, which takes the
 * old lines from an ini section and replaces that section.
 */
#include "agent/smart/smart_monitor.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fixture/fixture_hardware.h"
#include "tests/support/temp_dir.h"

namespace agent::smart {
namespace {

using shared::ini::ProfileFile;
using Lines = std::vector<std::string>;

// Identify fields as a drive stores them: blank-padded, two characters a word with the
// first one in the high byte.
void PutWords(std::string& page, size_t first_word, size_t words, const std::string& text) {
  std::string field = text;
  // Pads short text and cuts text longer than the field. The length is always even, so reading
  // field[i + 1] below stays in bounds.
  field.resize(2 * words, ' ');
  for (size_t i = 0; i < field.size(); i += 2) {
    // Words are little-endian, so the high byte lies at the odd offset: the model "ST..." starting
    // at word 27 puts T at byte 54 and S at byte 55.
    page[2 * first_word + i] = field[i + 1];
    page[2 * first_word + i + 1] = field[i];
  }
}

// Fields are counted in words of two characters: 20 characters of serial from word 10, 8 of
// firmware from word 23 and 40 of model from word 27.
std::string IdentifyPage(const std::string& model, const std::string& firmware, const std::string& serial) {
  std::string page(512, '\0');
  PutWords(page, 10, 10, serial);
  PutWords(page, 23, 4, firmware);
  PutWords(page, 27, 20, model);
  return page;
}

// One slot of an attribute page. Number 0 stands for an unused slot, and only the low six bytes of
// raw reach the page.
struct Attribute {
  int number;
  int current;
  int worst;
  std::uint64_t raw;
};

// Slots of 12 bytes follow a 2-byte header, so slot 1 starts at byte 14. At most 42 attributes
// fit; one more would write past the 512 bytes.
std::string AttributePage(const std::vector<Attribute>& attributes) {
  std::string page(512, '\0');
  page[0] = 0x10;
  for (size_t i = 0; i < attributes.size(); ++i) {
    const size_t at = 2 + 12 * i;
    page[at] = static_cast<char>(attributes[i].number);
    page[at + 1] = 0x33;
    page[at + 3] = static_cast<char>(attributes[i].current);
    page[at + 4] = static_cast<char>(attributes[i].worst);
    // The raw value goes in low byte first: 0x0100000000 sets only the fifth of the six bytes.
    for (size_t r = 0; r < 6; ++r) page[at + 5 + r] = static_cast<char>(attributes[i].raw >> (8 * r));
  }
  return page;
}

// Uses the same 2-byte header and 12-byte slots as AttributePage, but each slot carries its own
// number, so the two pages may list attributes in different orders.
std::string ThresholdPage(const std::vector<std::pair<int, int>>& thresholds) {
  std::string page(512, '\0');
  page[0] = 0x10;
  for (size_t i = 0; i < thresholds.size(); ++i) {
    page[2 + 12 * i] = static_cast<char>(thresholds[i].first);
    page[2 + 12 * i + 1] = static_cast<char>(thresholds[i].second);
  }
  return page;
}

// A fixture machine folder holding only the SMART driver's answers.
class SmartMachine {
 public:
  SmartMachine() { std::filesystem::create_directories(dir_.path() / "smart"); }
  void Put(const std::string& name, const std::string& bytes) { test_support::WriteBytes(File(name), bytes); }
  void Map(const std::string& hex) { Put("map", hex); }
  // An empty identify writes no identify file, which is how a test makes the identify command
  // fail. The other two pages are written even when empty.
  void Drive(int d, const std::string& identify, const std::string& attributes, const std::string& thresholds) {
    const std::string base = "drive" + std::to_string(d);
    if (!identify.empty()) Put(base + ".identify", identify);
    Put(base + ".attributes", attributes);
    Put(base + ".thresholds", thresholds);
  }
  std::unique_ptr<platform::SmartDevice> Device() const { return platform::CreateFixtureSmartDevice(dir_.File("")); }
  std::string File(const std::string& name) const { return (dir_.path() / "smart" / name).string(); }
  const test_support::TempDir& dir() const { return dir_; }

 private:
  test_support::TempDir dir_;
};

// Starts from an empty list, so the result holds just the lines of this run, while the messages go
// to the caller's change list.
Lines Collect(const SmartMachine& machine, const Lines& old_lines, changes::ChangeList& changes) {
  Lines lines;
  const auto device = machine.Device();
  GetSmartInfo(*device, lines, old_lines, changes);
  return lines;
}

// These three pages describe one healthy drive and are shared by many tests. They are built by the
// helpers above during static initialization, in the order written.
const std::string kSeagate = IdentifyPage("ST380011A", "3.06", "5JVHAQ0B");
const std::string kSeagateAttributes = AttributePage({{1, 117, 99, 12345678}, {9, 98, 98, 1000}, {194, 40, 52, 40}});
const std::string kSeagateThresholds = ThresholdPage({{1, 6}, {9, 0}, {194, 0}});

TEST(IdentifyText, SwapsEveryWordBackAndTrimsTheFields) {
  std::string hand_laid(512, '\0');
  // Laid out without PutWords, so that a swap mistake shared by the helper and the code under test
  // cannot cancel out. Word 27 starts at byte 54 and word 23 at byte 46.
  hand_laid.replace(54, 4, "TS83");  // words 27 and 28 of "ST38"
  hand_laid.replace(46, 2, "1.");    // word 23 of ".1"
  struct Case {
    const char* name;
    std::string page;
    const char* text;
  };
  // Trimming covers both the fields and the whole line: an empty model leaves no leading blank and
  // an empty serial no trailing one, while the v. and S/N marks stay. The hand-laid firmware is
  // ".1", hence the two dots in "v..1".
  const std::vector<Case> cases = {
      {"blank padded", kSeagate, "ST380011A v.3.06 S/N 5JVHAQ0B"},
      {"serial padded on the left", IdentifyPage("WDC WD400BB-00DEA0", "05.03E05", "     WD-WMAD1E186425"),
       "WDC WD400BB-00DEA0 v.05.03E05 S/N WD-WMAD1E186425"},
      {"odd lengths", IdentifyPage("ABC", "X", "S"), "ABC v.X S/N S"},
      {"hand laid bytes, zero ends a field", hand_laid, "ST38 v..1 S/N"},
      {"empty page", std::string(512, '\0'), "v. S/N"},
      {"short page", std::string(), "v. S/N"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IdentifyText(c.page), c.text);
  }
}

TEST(RawValueText, DecimalUpTo27BitsElseTwelveHexDigits) {
  struct Case {
    RawValue raw;
    const char* text;
  };
  // Bytes are listed low first. 0x07FFFFFF = 134217727 is the largest value shown in decimal; the
  // next one, 0x08000000, already switches to twelve hex digits with an h.
  const std::vector<Case> cases = {
      {{0, 0, 0, 0, 0, 0}, "0"},
      {{0xE8, 0x03, 0, 0, 0, 0}, "1000"},
      {{0xFF, 0xFF, 0xFF, 0x07, 0, 0}, "134217727"},
      {{0, 0, 0, 0x08, 0, 0}, "000008000000h"},
      {{0, 0, 0, 0, 0x01, 0}, "000100000000h"},
      {{0x01, 0, 0, 0, 0, 0xAB}, "AB0000000001h"},
      {{0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB}, "CBA987654321h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RawValueText(c.raw), c.text);
  }
}

TEST(AttributeLines, OneLinePerUsedSlotWithTheThresholdOfItsNumber) {
  // The second slot has number 0 and must give no line, without ending the list: attributes 5 and
  // 7 after it are still expected.
  const std::string attributes =
      AttributePage({{1, 100, 100, 0}, {0, 0, 0, 0}, {5, 100, 99, 0x0100000000ull}, {7, 1, 2, 3}});
  // Lists 7 before 5, so pairing thresholds by slot position would give attribute 5 the threshold
  // 30 instead of 36.
  const std::string thresholds = ThresholdPage({{1, 51}, {0, 0}, {7, 30}, {5, 36}});
  EXPECT_EQ(AttributeLines(2, attributes, thresholds),
            (Lines{"HDD2_1=<V>100 <W>100 <T>51 <R>0", "HDD2_5=<V>100 <W>99 <T>36 <R>000100000000h",
                   "HDD2_7=<V>1 <W>2 <T>30 <R>3"}));
  // Without a threshold page the lines still appear, with threshold 0.
  EXPECT_EQ(AttributeLines(0, attributes, std::string()),
            (Lines{"HDD0_1=<V>100 <W>100 <T>0 <R>0", "HDD0_5=<V>100 <W>99 <T>0 <R>000100000000h",
                   "HDD0_7=<V>1 <W>2 <T>0 <R>3"}));
  // The thirtieth slot is the last one read.
  std::vector<Attribute> full(31, Attribute{3, 1, 1, 0});
  // All 31 slots carry the number 3, so the count also shows that repeated numbers are not merged.
  EXPECT_EQ(AttributeLines(0, AttributePage(full), std::string()).size(), 30u);
}

TEST(CurrentValueOf, TextBetweenCurrentAndWorstMarks) {
  // The <W> mark is required and its absence gives "?", but a missing <V> is accepted. Blanks
  // around the number are dropped.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<V>100 <W>99 <T>6 <R>1000", "100"}, {"<V>  97   <W>", "97"}, {" 97 <W>1", "97"}, {"<V>100", "?"}, {"", "?"},
  };
  for (const auto& [value, current] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(CurrentValueOf(value), current);
  }
}

TEST(GetSmartInfo, ListsInfoOfAllFourDrivesThenTheAttributesOfEachSmartDrive) {
  SmartMachine machine;
  machine.Map("09");  // drives 0 and 3
  machine.Drive(0, kSeagate, kSeagateAttributes, kSeagateThresholds);
  machine.Drive(3, IdentifyPage("Maxtor 6Y080L0", "YAR41BW0", "Y2K0KJ4E"), AttributePage({{12, 100, 100, 597}}),
                ThresholdPage({{12, 0}}));
  changes::ChangeList changes;
  // The four Info lines come first, with an empty value for drives not in the map, and the
  // attribute lines follow, grouped by drive.
  EXPECT_EQ(Collect(machine, {}, changes),
            (Lines{"HDD0_Info=ST380011A v.3.06 S/N 5JVHAQ0B",
                   "HDD1_Info=", "HDD2_Info=", "HDD3_Info=Maxtor 6Y080L0 v.YAR41BW0 S/N Y2K0KJ4E",
                   "HDD0_1=<V>117 <W>99 <T>6 <R>12345678", "HDD0_9=<V>98 <W>98 <T>0 <R>1000",
                   "HDD0_194=<V>40 <W>52 <T>0 <R>40", "HDD3_12=<V>100 <W>100 <T>0 <R>597"}));
  EXPECT_TRUE(changes.empty());
}

TEST(GetSmartInfo, ReplacedDiskGivesOneInfoMessageAndComparesSharedAttributesByNumber) {
  SmartMachine machine;
  machine.Map("1");
  // The order differs from the old lines, so values must be paired by number. Attribute 5 is new
  // and 1 is gone, and neither gives a message.
  machine.Drive(0, IdentifyPage("WDC WD800JB-00JJC0", "05.01C05", "WD-WCAM9C146232"),
                AttributePage({{194, 40, 60, 33}, {9, 97, 97, 2000}, {5, 200, 200, 0}}),
                ThresholdPage({{194, 0}, {9, 0}, {5, 140}}));
  // Only the current value is compared: 194 stays at 40 and is silent although its worst and raw
  // values differ, while 9 falls from 98 to 97 and is reported.
  const Lines old_lines = {"HDD0_Info=ST380011A v.3.06 S/N 5JVHAQ0B", "HDD0_1=<V>117 <W>99 <T>6 <R>12345678",
                           "HDD0_9=<V>98 <W>98 <T>0 <R>1000", "HDD0_194=<V>40 <W>52 <T>0 <R>40"};
  changes::ChangeList changes;
  Collect(machine, old_lines, changes);
  EXPECT_EQ(changes, (changes::ChangeList{"ATTENTION! SMART HDD0_Info has changed FROM ST380011A v.3.06 S/N 5JVHAQ0B "
                                          "TO WDC WD800JB-00JJC0 v.05.01C05 S/N WD-WCAM9C146232",
                                          "ATTENTION! SMART attribute <9> has changed value FROM 98 TO 97"}));
}

TEST(GetSmartInfo, NoMessageForADriveOrAttributeWithoutAnOldLine) {
  SmartMachine machine;
  machine.Map("3");
  machine.Drive(0, kSeagate, kSeagateAttributes, kSeagateThresholds);
  machine.Drive(1, kSeagate, AttributePage({{9, 50, 50, 1}}), kSeagateThresholds);
  changes::ChangeList changes;
  // Drive 1 has no old lines at all. The old line for attribute 9 of drive 0 has the same current
  // value 98 and differs only in worst and raw, so it gives no message even when it is matched.
  Collect(machine, {"HDD0_Info=ST380011A v.3.06 S/N 5JVHAQ0B", "hdd0_9=<V>98 <W>90 <T>0 <R>999"}, changes);
  EXPECT_TRUE(changes.empty());
}

TEST(GetSmartInfo, DriveThatRefusesSmartEnableGetsNoAttributeLines) {
  SmartMachine machine;
  machine.Map("1");
  machine.Drive(0, kSeagate, kSeagateAttributes, kSeagateThresholds);
  // The file is empty; its presence alone makes the drive refuse.
  machine.Put("drive0.nosmart", "");
  changes::ChangeList changes;
  // The old value 99 differs from the 98 in the stored page, so a message would appear if the
  // attributes were read in spite of the refusal.
  EXPECT_EQ(Collect(machine, {"HDD0_9=<V>99 <W>99 <T>0 <R>1"}, changes),
            (Lines{"HDD0_Info=ST380011A v.3.06 S/N 5JVHAQ0B", "HDD1_Info=", "HDD2_Info=", "HDD3_Info="}));
  EXPECT_TRUE(changes.empty());
}

TEST(GetSmartInfo, AtapiDriveIsIdentifiedAsPacketDeviceWithoutSmart) {
  SmartMachine machine;
  machine.Map("22");  // drive 1, ATAPI
  // Valid attribute and threshold pages are supplied on purpose, so the missing lines come from
  // the drive type and not from missing data. The empty serial leaves a bare S/N.
  machine.Drive(1, IdentifyPage("_NEC DVD_RW ND-3520A", "1.04", ""), kSeagateAttributes, kSeagateThresholds);
  changes::ChangeList changes;
  EXPECT_EQ(Collect(machine, {}, changes),
            (Lines{"HDD0_Info=", "HDD1_Info=_NEC DVD_RW ND-3520A v.1.04 S/N", "HDD2_Info=", "HDD3_Info="}));
}

TEST(GetSmartInfo, DriveThatFailsIdentifyKeepsItsInfoLineWithTheFailureText) {
  SmartMachine machine;
  machine.Map("0C");
  // A failed identify does not stop the attributes from being read, so drive 2 still gets its line
  // for attribute 9. Drive 3 has no used slots and gives none.
  machine.Drive(2, "", AttributePage({{9, 98, 98, 1000}}), kSeagateThresholds);
  machine.Drive(3, "", AttributePage({}), ThresholdPage({}));
  changes::ChangeList changes;
  EXPECT_EQ(Collect(machine, {"HDD2_Info=ST380011A v.3.06 S/N 5JVHAQ0B"}, changes),
            (Lines{"HDD0_Info=", "HDD1_Info=", "HDD2_Info=Identify Command Failed on Drive: 2",
                   "HDD3_Info=Identify Command Failed on Drive: 3", "HDD2_9=<V>98 <W>98 <T>0 <R>1000"}));
  // The failure text is compared like any identity, so it counts as a change for drive 2. Drive 3
  // failed as well but has no old Info line, so it stays silent.
  EXPECT_EQ(changes, (changes::ChangeList{"ATTENTION! SMART HDD2_Info has changed FROM ST380011A v.3.06 S/N "
                                          "5JVHAQ0B TO Identify Command Failed on Drive: 2"}));
}

TEST(WriteSmartSection, ComparesWithTheSectionAndRewritesItAtTheEnd) {
  SmartMachine machine;
  machine.Map("3");
  machine.Drive(0, kSeagate, kSeagateAttributes, kSeagateThresholds);
  machine.Drive(1, kSeagate, AttributePage({{9, 50, 50, 1}}), ThresholdPage({{9, 0}}));
  // HDD1_Info is present but empty, and drive 1 now reports an identity without a message: an
  // empty old value counts as nothing to compare with. HDD0_200 is no longer reported by the drive
  // and vanishes silently.
  ProfileFile file = ProfileFile::FromText(
      "[S.M.A.R.T.]\r\nHDD0_Info=ST380011A v.3.06 S/N 5JVHAQ0B\r\nHDD1_Info=\r\nHDD0_9=<V>99 <W>98 <T>0 <R>900\r\n"
      "HDD0_200=<V>100 <W>100 <T>0 <R>0\r\n[Computer]\r\nCPU=x\r\n");
  changes::ChangeList changes;
  WriteSmartSection(file, *machine.Device(), changes);
  EXPECT_EQ(changes, (changes::ChangeList{"ATTENTION! SMART attribute <9> has changed value FROM 99 TO 98"}));
  // The section moves from the front of the file to the end, behind [Computer], and holds only
  // lines from this run. Its old values have to be read before it is erased, or the change from 99
  // to 98 could not be found.
  EXPECT_EQ(file.Text(),
            "[Computer]\r\nCPU=x\r\n[S.M.A.R.T.]\r\nHDD0_Info=ST380011A v.3.06 S/N 5JVHAQ0B\r\n"
            "HDD1_Info=ST380011A v.3.06 S/N 5JVHAQ0B\r\nHDD2_Info=\r\nHDD3_Info=\r\n"
            "HDD0_1=<V>117 <W>99 <T>6 <R>12345678\r\nHDD0_9=<V>98 <W>98 <T>0 <R>1000\r\n"
            "HDD0_194=<V>40 <W>52 <T>0 <R>40\r\nHDD1_9=<V>50 <W>50 <T>0 <R>1\r\n");
}

TEST(WriteSmartSection, LeavesTheSectionErasedWithoutADriver) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*prepare)(SmartMachine&);
  };
  // The second case stores a drive's pages but no map, so the pages alone do not make the driver
  // count as present.
  const std::vector<Case> cases = {
      {"no smart folder", [](SmartMachine& m) { std::filesystem::remove_all(m.dir().path() / "smart"); }},
      {"no version answer", [](SmartMachine& m) { m.Drive(0, kSeagate, kSeagateAttributes, kSeagateThresholds); }},
      {"unreadable device map", [](SmartMachine& m) { m.Map("zz"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new machine for each case, because prepare changes or even deletes its folder.
    SmartMachine machine;
    c.prepare(machine);
    ProfileFile file =
        ProfileFile::FromText("[S.M.A.R.T.]\r\nHDD0_Info=ST380011A v.3.06 S/N 5JVHAQ0B\r\n[Info]\r\nA=1\r\n");
    changes::ChangeList changes;
    WriteSmartSection(file, *machine.Device(), changes);
    // The old values are dropped although nothing replaces them, while the neighbouring section
    // stays intact.
    EXPECT_EQ(file.Text(), "[Info]\r\nA=1\r\n");
    // A missing driver is not reported as a change, even though an old Info line was there.
    EXPECT_TRUE(changes.empty());
  }
}

}  // namespace
}  // namespace agent::smart

/*
 * Compares freshly collected values with remembered ones, kept either as INI text or in the
 * registry, and checks the two dated logs written into the INI file. Most tests build a
 * ProfileFile from text, run the change functions on it and then look at both the reported
 * messages and the keys left behind. The functions append to the ChangeList they are given, so a
 * test that reuses one clears it before checking later messages alone. Messages are compared
 * literally, down to double blanks and the blank before a colon.
 */
#include "agent/changes/change_detection.h"

#include <gtest/gtest.h>

#include "agent/changes/registry_memory.h"
#include "agent/changes/run_logs.h"
#include "platform/common/memory_registry.h"

namespace agent::changes {
namespace {

using shared::ini::ProfileFile;

// The same call is made twice: with 0 before the new value is written and with 1 after it. By the
// second call the file holds just the new value, so the checker itself must have kept the old one.
TEST(CheckAlarm, ReportsOnlyARealChangeOfAnExistingValue) {
  struct Case {
    const char* old_value;  // nullptr: the key is missing
    const char* new_value;
    const char* message;    // nullptr: no change
  };
  const std::vector<Case> cases = {
      {nullptr, "512", nullptr},
      {"", "512", nullptr},
      {"512", "512", nullptr},
      {"Intel", "INTEL", "Computer\\CPU  has changed FROM :Intel TO :INTEL"},
      {"256", "512", "Computer\\CPU  has changed FROM :256 TO :512"},
      {"256", "", "Computer\\CPU  has changed FROM :256 TO :"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.new_value);
    // A nullptr gives an empty file with no section at all, while "" gives a key with an empty
    // value. Both count as no old value, so "512" is not reported for either; the reverse, "256"
    // to "", is.
    ProfileFile file = ProfileFile::FromText(c.old_value ? std::string("[Computer]\r\nCPU=") + c.old_value : "");
    ChangeList changes;
    AlarmChecker alarm;
    EXPECT_TRUE(alarm.CheckAlarm(changes, file, 0, "CPU", "Computer"));
    file.WriteString("Computer", "CPU", c.new_value);
    // The return value is true when nothing was reported, the opposite of what "alarm" suggests.
    EXPECT_EQ(alarm.CheckAlarm(changes, file, 1, "CPU", "Computer"), c.message == nullptr);
    EXPECT_EQ(changes, c.message ? ChangeList{c.message} : ChangeList{});
  }
}

TEST(CheckWindows, ListsWhatWentAndCameIgnoringCaseAndQuotes) {
  ChangeList changes;
  // The current list comes first and the previous one last. Outer blanks, quotes and letter case
  // are ignored, so "  zeta  ", "\"Quoted name\"" and "ALPHA" all find their partners. Removed
  // entries are reported in sorted order: "gone a" precedes "gone b" although it was given second.
  CheckWindows("Windows_Soft", changes, {"  zeta  ", "\"Quoted name\"", "ALPHA", "new one"},
               {"alpha", "Quoted name", "zeta", "gone b", "gone a"});
  EXPECT_EQ(changes, (ChangeList{"REMOVED from Windows_Soft : gone a", "REMOVED from Windows_Soft : gone b",
                                 "ADDED in Windows_Soft : new one"}));
}

TEST(WriteListSection, ComparesOnlyWhenActiveAndThereWasAList) {
  struct Case {
    const char* name;
    bool active;
    std::string before;
    ChangeList expected;
  };
  const std::string three = "[Windows_Soft]\r\nWin_Soft_0=a\r\nWin_Soft_1=b\r\nWin_Soft_2=c\r\n";
  // In the active case a, b, c becomes a, d: the counter goes from 3 to 2, b and c are removed and
  // d is added. With no earlier list, even an active comparison reports nothing, not even a
  // counter change from 0.
  const std::vector<Case> cases = {
      {"active", true, three,
       {"Windows_Soft counter has changed FROM :3 TO :2", "REMOVED from Windows_Soft : b",
        "REMOVED from Windows_Soft : c", "ADDED in Windows_Soft : d"}},
      {"inactive after a system change", false, three, {}},
      {"empty before", true, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileFile file = ProfileFile::FromText(c.before);
    ChangeList changes;
    // The old list has to be read before WriteListSection, which replaces the section.
    const PreviousList previous = ReadPreviousList(file, "Windows_Soft", c.active);
    WriteListSection(file, changes, c.active, previous, "Windows_Soft", "Win_Soft_", {"a", "d"});
    EXPECT_EQ(changes, c.expected);
    // Holds for inactive cases too: the section is rewritten whether or not it is compared, and
    // Win_Soft_2 of the longer old list must not survive.
    EXPECT_EQ(file.ReadKeys("Windows_Soft"), (std::vector<std::string>{"Win_Soft_0", "Win_Soft_1"}));
  }
}

// Unlike the software list above, these two report a change from 0 when there was no section
// before. Accounts report the counter alone, while shares are also listed one by one.
TEST(WriteListSection, AccountsAndSharesReportTheirCountFromZero) {
  ProfileFile file = ProfileFile::FromText("");
  ChangeList changes;
  WritePostAccounts(file, changes, {"POP3 mail.example.org user"});
  WriteSharing(file, changes, {"DOCS=C:\\Docs remark", "C$=C:\\"});
  EXPECT_EQ(changes, (ChangeList{"Post_Accounts counter has changed FROM :0 TO :1",
                                 "Sharing counter has changed FROM :0 TO :2", "ADDED in Sharing : C$=C:\\",
                                 "ADDED in Sharing : DOCS=C:\\Docs remark"}));
  changes.clear();
  // The whole entry is compared, not just the share name, so losing the remark shows DOCS as both
  // removed and added.
  WriteSharing(file, changes, {"DOCS=C:\\Docs"});
  EXPECT_EQ(changes, (ChangeList{"Sharing counter has changed FROM :2 TO :1", "REMOVED from Sharing : C$=C:\\",
                                 "REMOVED from Sharing : DOCS=C:\\Docs remark", "ADDED in Sharing : DOCS=C:\\Docs"}));
  // Accounts get numbered keys, whereas a share uses its own name as the key.
  EXPECT_EQ(file.Text(), "[Post_Accounts]\r\nAccount_0=POP3 mail.example.org user\r\n[Sharing]\r\nDOCS=C:\\Docs\r\n");
}

class RegistryMemoryTest : public ::testing::Test {
 protected:
  platform::MemoryRegistry registry_;
  shared::FixedClock clock_{{2004, 3, 5, 9, 7, 3, 0}};
  // Built from registry_ and clock_, so it must stay declared after both; members are constructed
  // in declaration order.
  RegistryMemory memory_{registry_, false, "mevrix.exe", clock_, {}};
  ChangeList changes_;
};

// The first write reports the first start instead of a change, and repeating the value is silent.
// A difference in letter case alone does count here, unlike in CheckWindows. "Last scan" is
// replaced without a message or a history entry.
TEST_F(RegistryMemoryTest, FirstStartThenChangesWithHistory) {
  memory_.CheckRegValue(changes_, "MAC_Addr", "00A0C9123456", true);
  memory_.CheckRegValue(changes_, "MAC_Addr", "00A0C9123456", true);
  memory_.CheckRegValue(changes_, "MAC_Addr", "00a0c9123456", true);
  memory_.WriteRegValue(changes_, "Last scan", "5.03.2004 09:07:03", false, false);
  memory_.WriteRegValue(changes_, "Last scan", "6.03.2004 09:07:03", false, false);
  EXPECT_EQ(changes_, (ChangeList{"First start of mevrix.exe for current User",
                                  "ATTENTION! MAC_Addr has changed FROM :00A0C9123456 TO :00a0c9123456"}));
  EXPECT_EQ(memory_.History(), (std::vector<std::pair<std::string, std::string>>{
                                   {"05.03.2004 09:07:03", "MAC_Addr 00A0C9123456 -> 00a0c9123456"}}));
  EXPECT_EQ(registry_.ReadValue(platform::RegRoot::kCurrentUser, kMemoryKey, "Last scan")->data,
            "6.03.2004 09:07:03");
}

TEST_F(RegistryMemoryTest, ClockDriftWithinFivePercentKeepsTheReference) {
  memory_.CheckCPUclock(changes_, 2000);  // no memory key yet: nothing happens
  EXPECT_FALSE(registry_.ReadValue(platform::RegRoot::kCurrentUser, kMemoryKey, "CPUclock_in_MHz"));
  // This write creates the memory key that the clock check needs; its first-start message is then
  // cleared away.
  memory_.CheckRegValue(changes_, "File_Name", "PC1", false);
  changes_.clear();
  memory_.CheckCPUclock(changes_, 2000);
  // The reference stays 2000 after this call. Had it moved to 2100, the message below would say
  // FROM :2100.
  memory_.CheckCPUclock(changes_, 2100);  // 5 % of 2100 is 105
  EXPECT_TRUE(changes_.empty());
  memory_.CheckCPUclock(changes_, 1900);  // 100 > 95
  memory_.CheckCPUclock(changes_, 1950);  // compared with the new reference 1900
  EXPECT_EQ(changes_, (ChangeList{"ATTENTION! CPUclock_in_MHz has changed FROM :2000 TO :1900"}));
}

// A fall of exactly the limit, 5000 to 4900, is silent but still moves the reference: the next
// fall is reported as 4900 - 4799 = 101, not 201. A rise is not reported.
TEST_F(RegistryMemoryTest, FreeSpaceFallBeyondTheLimitIsReported) {
  memory_.CheckRegValue(changes_, "File_Name", "PC1", false);
  changes_.clear();
  memory_.CheckTotalFree(changes_, 5000, 100);
  memory_.CheckTotalFree(changes_, 4900, 100);
  memory_.CheckTotalFree(changes_, 4799, 100);
  memory_.CheckTotalFree(changes_, 9000, 100);
  EXPECT_EQ(changes_, (ChangeList{"Common HDD free space has decreased ON 101Mb ( to 4799Mb )"}));
}

TEST(RunLogs, MevrixLogDropsTodaysEntriesWhenOverFull) {
  ProfileFile file = ProfileFile::FromText(
      "[Mevrix_Log]\r\n01.03.2004 10:00:00=A\r\n05.03.2004 08:00:00=B\r\n02.03.2004 10:00:00=C\r\n");
  // The log already holds three entries and the limit is 3, so B, the one dated today, goes and
  // the older A and C stay.
  WriteMevrixLog(file, "05.03.2004 09:00:00", "05.03.2004", "IVANOV", {"/SMART", "x"}, 3);
  EXPECT_EQ(file.ReadKeys("Mevrix_Log"),
            (std::vector<std::string>{"01.03.2004 10:00:00", "02.03.2004 10:00:00", "05.03.2004 09:00:00"}));
  EXPECT_EQ(file.ReadString("Mevrix_Log", "05.03.2004 09:00:00", ""), "IVANOV, Run param.: /SMART x");  // the reader drops the closing blank
  // With a limit of 2 the older entries fill the log, and neither entry of 05.03.2004 is left in
  // it.
  WriteMevrixLog(file, "05.03.2004 10:00:00", "05.03.2004", "IVANOV", {}, 2);
  EXPECT_EQ(file.ReadKeys("Mevrix_Log"), (std::vector<std::string>{"01.03.2004 10:00:00", "02.03.2004 10:00:00"}));
  // A limit of 0 trims nothing: two entries plus the new one make three.
  WriteMevrixLog(file, "05.03.2004 11:00:00", "05.03.2004", "IVANOV", {}, 0);
  EXPECT_EQ(file.ReadKeys("Mevrix_Log").size(), 3u);
}

TEST(RunLogs, ConfigChangesDropAttentionEntriesOnly) {
  ProfileFile file = ProfileFile::FromText("");
  WriteConfigChanges(file, "05.03.2004 09:00:00", {"ATTENTION! a", "plain b", "ATTENTION! c"}, 12);
  // Entries a and c make room, while the new "ATTENTION! e" stays. Keys are the time plus the
  // position in that call's list, and "plain b" keeps its number 1 after its neighbours are gone.
  WriteConfigChanges(file, "06.03.2004 09:00:00", {"plain d", "ATTENTION! e"}, 3);
  EXPECT_EQ(file.ReadEntries("Config_changes"),
            (std::vector<std::string>{"05.03.2004 09:00:00 1=plain b", "06.03.2004 09:00:00 0=plain d",
                                      "06.03.2004 09:00:00 1=ATTENTION! e"}));
  // Three entries and two new ones make five; e is the one that can go, which leaves four, above
  // the limit of 3.
  WriteConfigChanges(file, "07.03.2004 09:00:00", {"plain f", "plain g"}, 3);
  EXPECT_EQ(file.ReadKeys("Config_changes").size(), 4u);  // only "ATTENTION" lines are ever trimmed
  WriteConfigChanges(file, "08.03.2004 09:00:00", {"ATTENTION! h"}, 0);
  EXPECT_EQ(file.ReadKeys("Config_changes").size(), 5u);
}

}  // namespace
}  // namespace agent::changes

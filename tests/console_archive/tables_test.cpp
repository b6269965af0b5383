/*
 * Runs the archive's table layer against real table files in a temporary folder, from creating
 * them to packing them. The fixture writes an empty pair of tables before each test, and each
 * ArchiveTables object made over them acts as one console. Two such objects over the same paths
 * therefore stand for two consoles at work. Tests change the files either through the tables or as
 * raw bytes, then compare rows, record numbers, file bytes and the collected log lines. A table
 * has to be opened before rows are appended or read, and record numbers count from 0 in append
 * order.
 */
#include "console/archive/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/text/codepage.h"
#include "tests/support/fake_questions.h"
#include "tests/support/temp_dir.h"

namespace console::archive {
namespace {

using shared::text::DateTime;
using shared::text::Ru;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

using test_support::FakeQuestions;

// Gives each test its own folder, clock and log. The constructor only works out the paths; the
// table files exist once SetUp has run, so a member initialiser must not read them.
class ArchiveTablesTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs against tables that
  // could not be created.
  void SetUp() override { ASSERT_TRUE(CreateEmptyTables(dir_.path().string(), DateTime{2024, 1, 2})); }

  // Each call makes a new console over the same two files, the same clock and the same log. The
  // log callback captures the fixture, so the result must not outlive the test.
  ArchiveTables MakeTables() {
    return ArchiveTables(device_path_, other_path_, clock_, [this](const std::string& line) { log_.push_back(line); });
  }

  // Has to be declared before the two paths, because their initialisers call it and members are
  // built in the order of declaration.
  TempDir dir_;
  std::string device_path_ = dir_.File(kDeviceTableFile);
  std::string other_path_ = dir_.File(kOtherTableFile);
  // Tests may move this clock while tables exist. The seconds do not show up in journal names:
  // 14:07:09 is written as "14:07".
  shared::FixedClock clock_{DateTime{2024, 3, 5, 14, 7, 9}};
  // Collects the log lines of each ArchiveTables made by MakeTables, so a test with several
  // consoles sees them mixed in the order of writing.
  std::vector<std::string> log_;
};

// Pins the layout of the new files, which the other tests rely on: the key is 12 wide, as a MAC or
// UNO is, and the name is 16 wide, which is why longer names are cut.
TEST_F(ArchiveTablesTest, EmptyTablesHaveTheFieldsOfTheArchive) {
  struct Case {
    std::string path;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {{device_path_, {"MAC_ADR", "GROUP", "NAME", "TEXT"}},
                                   {other_path_, {"UNO", "GROUP", "NAME", "TEXT"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto table = dbf::DbfTable::Open(c.path);
    ASSERT_TRUE(table) << table.error().Text();
    EXPECT_EQ(table->RecordCount(), 0u);
    std::vector<std::string> names;
    for (const dbf::Field& f : table->fields()) names.push_back(f.name);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(table->fields()[0].width, 12);
    EXPECT_EQ(table->fields()[2].width, 16);
    EXPECT_EQ(table->fields()[3].width, 254);
    // Only a lower bound is fixed for the group field; the other three widths must match exactly.
    EXPECT_GE(table->fields()[1].width, 24);
    EXPECT_EQ(table->header().language_driver, 0x65);
    EXPECT_EQ(table->header().production_index, 0);
  }
}

// The header flag says that an index file belongs to the table. Both tables get the flag, but only
// one gets an MDX beside it, so the outcome depends on that file alone.
TEST_F(ArchiveTablesTest, RebuildMissingIndexClearsTheFlagOnlyWithoutMdx) {
  std::string with_flag = ReadBytes(device_path_);
  with_flag[dbf::kProductionIndexOffset] = 1;
  WriteBytes(device_path_, with_flag);
  // The lambda runs to its end before WriteBytes is entered, so the old content is read in full
  // before the same file is written.
  WriteBytes(other_path_, [&] {
    std::string other = ReadBytes(other_path_);
    other[dbf::kProductionIndexOffset] = 1;
    return other;
  }());
  const std::string mdx = dir_.File("other.MDX");
  WriteBytes(mdx, "index bytes of another program");
  // Taken after the flag was set, so the later comparison proves that the flag and the remaining
  // bytes of this table were left alone.
  const std::string other_before = ReadBytes(other_path_);

  ArchiveTables tables = MakeTables();
  ASSERT_TRUE(tables.RebuildMissingIndex(tables.device()));
  ASSERT_TRUE(tables.RebuildMissingIndex(tables.other()));
  EXPECT_EQ(ReadBytes(device_path_)[dbf::kProductionIndexOffset], 0);
  EXPECT_EQ(ReadBytes(other_path_), other_before);
  EXPECT_EQ(ReadBytes(mdx), "index bytes of another program");
}

// The rows of the first computer get record numbers 0 and 2, with another computer's row 1 between
// them. Rows must skip that one and keep the order of appending.
TEST_F(ArchiveTablesTest, RowsOfAComputerComeTogetherInAppendOrder) {
  ArchiveTables tables = MakeTables();
  ASSERT_TRUE(tables.OpenTable(tables.device()));
  ArchiveTable& device = tables.device();
  ASSERT_TRUE(device.AppendRow("00A0C9123456", "Info", "Current_User_Name", Ru("Иванов")));
  ASSERT_TRUE(device.AppendRow("000000000001", "Info", "MAC_Addr", "000000000001"));
  ASSERT_TRUE(device.AppendRow("00A0C9123456", "Computer", "CPU", "Pentium"));
  const std::vector<TableRow> rows = device.Rows("00A0C9123456");
  ASSERT_EQ(rows.size(), 2u);
  // "Current_User_Name" has 17 characters and the field holds 16, so the last "e" is lost. Code
  // that looks for a row by name has to compare with the result of CutName.
  EXPECT_EQ(rows[0], (TableRow{0, "00A0C9123456", "Info", "Current_User_Nam", Ru("Иванов")}));
  EXPECT_EQ(rows[1], (TableRow{2, "00A0C9123456", "Computer", "CPU", "Pentium"}));
  EXPECT_TRUE(device.Rows("FFFFFFFFFFFF").empty());
  EXPECT_EQ(CutName("Current_User_Name"), "Current_User_Nam");
}

TEST_F(ArchiveTablesTest, SeveralComputersAndTheWholeTableComeKeyByKey) {
  ArchiveTables tables = MakeTables();
  ASSERT_TRUE(tables.OpenTable(tables.device()));
  ArchiveTable& device = tables.device();
  ASSERT_TRUE(device.AppendRow("00000000000B", "Info", "Computer_Name", "B1"));
  ASSERT_TRUE(device.AppendRow("00000000000A", "Info", "Computer_Name", Ru("Бухгалтерия")));
  ASSERT_TRUE(device.AppendRow("00000000000B", "Computer", "CPU", "B2"));
  ASSERT_TRUE(device.AppendRow("00000000000C", "Info", "Computer_Name", "C1"));
  // Record 3 is the fourth row appended, the only one of computer C. With it deleted, C must come
  // back like a key that has no rows.
  ASSERT_TRUE(device.DeleteRow(3));
  // Another console's row appended since the open is seen as well.
  {
    ArchiveTables other = MakeTables();
    ASSERT_TRUE(other.OpenTable(other.device()));
    ASSERT_TRUE(other.device().AppendRow("00000000000A", "Computer", "CPU", "A2"));
  }
  // The keys are out of index order and include an unknown one. The result has one entry for each
  // key in the order asked, so a caller can pair the two lists by position.
  const std::vector<std::string> keys = {"00000000000B", "FFFFFFFFFFFF", "00000000000A", "00000000000C"};
  const std::vector<std::vector<TableRow>> rows = device.RowsOfKeys(keys);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], device.Rows("00000000000B"));
  EXPECT_EQ(rows[0].size(), 2u);
  EXPECT_TRUE(rows[1].empty());
  // Computer A has record 1 from this console and record 4 from the other, which was appended
  // after this console built its view of the table.
  EXPECT_EQ(rows[2], device.Rows("00000000000A"));
  ASSERT_EQ(rows[2].size(), 2u);
  EXPECT_EQ(rows[2][0].text, Ru("Бухгалтерия"));
  EXPECT_EQ(rows[2][1].text, "A2");
  EXPECT_TRUE(rows[3].empty());

  std::vector<std::string> walked;
  // The walk goes in key order, not append order: A comes before B although B was appended first.
  // C has no live row and is not visited, so front() has a row to refer to.
  ASSERT_TRUE(device.ForEachKey([&](std::vector<TableRow>& key_rows) {
    std::string line = key_rows.front().key + ":";
    for (const TableRow& row : key_rows) line += row.text + ",";
    walked.push_back(line);
  }));
  EXPECT_EQ(walked, (std::vector<std::string>{"00000000000A:" + Ru("Бухгалтерия") + ",A2,", "00000000000B:B1,B2,"}));
}

TEST_F(ArchiveTablesTest, RowsOfGroupGivesAllRecordNumbersAndTheRowsOfTheGroupInFull) {
  ArchiveTables tables = MakeTables();
  ASSERT_TRUE(tables.OpenTable(tables.device()));
  ArchiveTable& device = tables.device();
  ASSERT_TRUE(device.AppendRow("00A0C9123456", "Info", "MAC_Addr", "00A0C9123456"));
  ASSERT_TRUE(device.AppendRow("00A0C9123456", kConfigLogGroup, "01.02.24 10:00", Ru("Загружено")));
  ASSERT_TRUE(device.AppendRow("000000000001", kConfigLogGroup, "01.02.24 11:00", "other"));
  ASSERT_TRUE(device.AppendRow("00A0C9123456", "Computer", "CPU", "Pentium"));
  ASSERT_TRUE(device.AppendRow("00A0C9123456", kConfigLogGroup, "02.02.24 10:00", Ru("Перемещен")));
  // One call gives what a rewrite of a computer needs: the record numbers of its rows in any
  // group, and the full rows of one group. Record 2 belongs to another computer and is in neither
  // list.
  const ArchiveTable::KeyRows rows = device.RowsOfGroup("00A0C9123456", kConfigLogGroup);
  EXPECT_EQ(rows.recnos, (std::vector<std::uint32_t>{0, 1, 3, 4}));
  ASSERT_EQ(rows.group_rows.size(), 2u);
  EXPECT_EQ(rows.group_rows[0], (TableRow{1, "00A0C9123456", kConfigLogGroup, "01.02.24 10:00", Ru("Загружено")}));
  EXPECT_EQ(rows.group_rows[1], (TableRow{4, "00A0C9123456", kConfigLogGroup, "02.02.24 10:00", Ru("Перемещен")}));
  EXPECT_TRUE(device.RowsOfGroup("FFFFFFFFFFFF", kConfigLogGroup).recnos.empty());
}

// Rows of one computer as a reload and AddToLog leave them: "I" a row of the sections
// read before the file name, "F" the "File_Name" row, "A" a row after it, "j:T" a
// journal entry T, "o" a row of another computer, "*" before a row marks it deleted.
TEST_F(ArchiveTablesTest, RowsOfComputerFindsWhatAnInterruptedReloadLeftOfTheOlderGeneration) {
  // The numbers in stale are positions in rows, counted from 0; journal lists the entry texts
  // expected to remain, in order.
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::vector<std::uint32_t> stale;
    std::vector<std::string> journal;
  };
  // A journal entry between two generations is stale up to the last entry that the newer one
  // carries. In the trim case "b" at 6 is carried, so "a" at 4 before it goes too; "late" at 4
  // follows the carried "L1" and stays.
  const std::vector<Case> cases = {
      {"one generation and an entry written after it", {"I", "F", "A", "j:L1", "o", "j:x"}, {}, {"L1", "x"}},
      {"two generations back to back",
       {"I", "F", "A", "j:a", "j:L1", "I", "F", "A", "j:a", "j:L1", "j:L2"},
       {0, 1, 2, 3, 4},
       {"a", "L1", "L2"}},
      {"an entry between them that the newer one carries",
       {"I", "F", "j:L1", "o", "j:x", "o", "I", "F", "j:L1", "j:x", "j:L2"},
       {0, 1, 2, 4},
       {"L1", "x", "L2"}},
      {"the marks of the older one written up to the entry",
       {"*I", "*F", "*j:L1", "o", "j:x", "o", "I", "F", "j:L1", "j:x", "j:L2"},
       {4},
       {"L1", "x", "L2"}},
      {"an entry written after the reload read the journal stays",
       {"I", "F", "j:L1", "o", "j:late", "o", "I", "F", "j:L1", "j:L2"},
       {0, 1, 2},
       {"late", "L1", "L2"}},
      {"entries dropped by the trim go with the older generation",
       {"I", "F", "j:L1", "o", "j:a", "o", "j:b", "o", "I", "F", "j:b", "j:L2"},
       {0, 1, 2, 4, 6},
       {"b", "L2"}},
      {"the older generation all marked", {"*I", "*F", "*j:L1", "I", "F", "j:L1", "j:L2"}, {}, {"L1", "L2"}},
      {"journal entries and no load", {"j:a", "o", "j:b"}, {}, {"a", "b"}},
  };
  const std::string mac = "00A0C9123456";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New tables for each case make record numbers start at 0 again, so that they equal the
    // positions in the list of rows.
    ASSERT_TRUE(CreateEmptyTables(dir_.path().string(), DateTime{2024, 1, 2}));
    ArchiveTables tables = MakeTables();
    ASSERT_TRUE(tables.OpenTable(tables.device()));
    ArchiveTable& device = tables.device();
    // Rows are marked after the appending is done. A marked row keeps its place, so the numbers of
    // later rows do not shift.
    std::vector<std::uint32_t> deleted;
    for (std::uint32_t recno = 0; recno < c.rows.size(); ++recno) {
      std::string row = c.rows[recno];
      if (row[0] == '*') {
        deleted.push_back(recno);
        row.erase(0, 1);
      }
      if (row == "o") {
        ASSERT_TRUE(device.AppendRow("000000000001", "Info", "MAC_Addr", "000000000001"));
      } else if (row == "I") {
        ASSERT_TRUE(device.AppendRow(mac, "Info", "MAC_Addr", mac));
      } else if (row == "F") {
        // This row closes the part read before the file name; it carries the MAC as its text and
        // an empty name.
        ASSERT_TRUE(device.AppendRow(mac, kFileNameGroup, "", mac));
      } else if (row == "A") {
        ASSERT_TRUE(device.AppendRow(mac, "Windows_Soft", "Soft_0", "Office"));
      } else {
        // Cuts off the "j:" so that "j:L1" is stored as "L1". The entries share one name, so they
        // can be told apart by text alone.
        ASSERT_TRUE(device.AppendRow(mac, kConfigLogGroup, "05.03.2024 14:07", row.substr(2)));
      }
    }
    for (std::uint32_t recno : deleted) ASSERT_TRUE(device.DeleteRow(recno));
    const ArchiveTable::ComputerRows rows = device.RowsOfComputer(mac);
    EXPECT_EQ(rows.stale, c.stale);
    std::vector<std::string> journal;
    for (const TableRow& row : rows.journal) journal.push_back(row.text);
    EXPECT_EQ(journal, c.journal);
    // The count takes in the stale rows, since they are still live in the file. In the case with
    // three marks, 11 rows less 3 deleted and 2 of another computer leave 6.
    EXPECT_EQ(rows.recnos.size(),
              c.rows.size() - deleted.size() - static_cast<size_t>(std::count(c.rows.begin(), c.rows.end(), "o")));

    // The next open finds the computer while it builds the index and resolves it; an
    // open of a file it may not write leaves the file as it is and hides the rows.
    const size_t live_before = device.Rows(mac).size();
    device.Close();
    log_.clear();
    // Root may write to a file whatever its permission bits say, so the read-only part would prove
    // nothing when run as root.
    if (::geteuid() != 0) {
      const std::string bytes = ReadBytes(device_path_);
      std::filesystem::permissions(device_path_, std::filesystem::perms::owner_read);
      ArchiveTables read_only = MakeTables();
      ASSERT_TRUE(read_only.OpenTable(read_only.device()));
      EXPECT_TRUE(read_only.device().read_only());
      EXPECT_EQ(read_only.device().Rows(mac).size(), live_before - c.stale.size());
      read_only.device().Close();
      // Write permission has to return before the normal open below, which marks the stale rows in
      // the file.
      std::filesystem::permissions(device_path_,
                                   std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
      EXPECT_EQ(ReadBytes(device_path_), bytes);
      EXPECT_TRUE(log_.empty());
    }
    ArchiveTables reopened = MakeTables();
    ASSERT_TRUE(reopened.OpenTable(reopened.device()));
    EXPECT_EQ(reopened.device().Rows(mac).size(), live_before - c.stale.size());
    EXPECT_TRUE(reopened.device().RowsOfComputer(mac).stale.empty());
    // One log line for the computer, whatever the number of rows removed, and none when nothing
    // was stale.
    EXPECT_EQ(log_.size(), c.stale.empty() ? 0u : 1u);
    if (!c.stale.empty()) {
      EXPECT_EQ(log_.front(), Ru("Прерванная загрузка компьютера ") + mac + Ru(": удалено записей прежней загрузки: ") +
                                  std::to_string(c.stale.size()));
    }
  }
}

TEST_F(ArchiveTablesTest, AddToLogWritesAJournalRowAndTheWorkLog) {
  ArchiveTables tables = MakeTables();
  ASSERT_TRUE(tables.OpenTable(tables.device()));
  ASSERT_TRUE(tables.AddToLog("00A0C9123456", Ru("Замена диска")));
  // The same tables object must use the new time for the next entry, so the time is read at each
  // call and not kept from the start.
  clock_.Set(DateTime{2024, 3, 6, 9, 0, 0});
  ASSERT_TRUE(tables.AddToLog("00A0C9123456", Ru("Установка памяти")));
  ASSERT_TRUE(tables.device().AppendRow("00A0C9123456", "Info", "CPU", "x"));
  // The "Info" row appended last has the same key but another group, so it must not appear among
  // the journal rows.
  const std::vector<TableRow> journal = tables.JournalRows("00A0C9123456");
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].group, "_Config_log_");
  EXPECT_EQ(journal[0].name, "05.03.2024 14:07");
  EXPECT_EQ(journal[0].text, Ru("Замена диска"));
  EXPECT_EQ(journal[1].name, "06.03.2024 09:00");
  EXPECT_EQ(log_, (std::vector<std::string>{Ru("Замена диска 00A0C9123456"), Ru("Установка памяти 00A0C9123456")}));
}

TEST_F(ArchiveTablesTest, TableThatDoesNotOpenStaysReadOnlyForTheRun) {
  const std::string good = ReadBytes(device_path_);
  WriteBytes(device_path_, "garbage, not a table");
  ArchiveTables tables = MakeTables();
  EXPECT_FALSE(tables.OpenTable(tables.device()));
  const std::vector<std::string> messages = tables.TakeMessages();
  ASSERT_EQ(messages.size(), 1u);
  // Only the start and the end of the message are fixed; the text of the open error between them
  // may vary.
  EXPECT_EQ(messages[0].rfind(Ru("ВНИМАНИЕ! Ошибка открытия базы ") + device_path_ + "\r\n\r\n", 0), 0u);
  EXPECT_TRUE(messages[0].ends_with("\r\n\r\n" + Ru("Нормальное выполнение программы невозможно!")));
  EXPECT_TRUE(tables.device().read_only());

  WriteBytes(device_path_, good);
  // Opening succeeds once the file is good again, but read_only stays set. One failed open bars
  // writing until a new ArchiveTables is made.
  EXPECT_TRUE(tables.OpenTable(tables.device()));
  EXPECT_TRUE(tables.device().read_only());
  EXPECT_FALSE(tables.AddToLog("00A0C9123456", "x"));
  EXPECT_EQ(ReadBytes(device_path_), good);
}

TEST_F(ArchiveTablesTest, SecondConsoleFallsBackToSharedInMultiUserMode) {
  ArchiveTables first = MakeTables();
  ASSERT_TRUE(first.OpenTable(first.device()));
  // Checked before the second console opens: the first has the table to itself until then.
  EXPECT_FALSE(first.multi_user());
  ArchiveTables second = MakeTables();
  ASSERT_TRUE(second.OpenTable(second.device()));
  EXPECT_TRUE(second.multi_user());
  ASSERT_TRUE(second.AddToLog("00A0C9123456", "from second"));
  // The first console can still write after the second has joined, and its journal shows the
  // second one's earlier row ahead of its own.
  ASSERT_TRUE(first.AddToLog("00A0C9123456", "from first"));
  const std::vector<TableRow> journal = first.JournalRows("00A0C9123456");
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].text, "from second");
  EXPECT_EQ(journal[1].text, "from first");
}

TEST_F(ArchiveTablesTest, ReindexAsksFirstAndRemovesTheMdx) {
  const std::string mdx = dir_.File("device.MDX");
  WriteBytes(mdx, "stale");
  {
    ArchiveTables tables = MakeTables();
    FakeQuestions no(false);
    const ReindexOutcome outcome = tables.Reindex(tables.device(), no);
    EXPECT_FALSE(outcome.confirmed);
    // The question names the full path of the table. After a "no" neither the log nor the index
    // file may have changed.
    EXPECT_EQ(no.asked, (std::vector<std::string>{Ru("Переиндексировать базу данных ") + device_path_ + " ?"}));
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(ReadBytes(mdx), "stale");
  }
  ArchiveTables tables = MakeTables();
  FakeQuestions yes(true);
  // Called without opening the table first: Reindex leaves it open by itself, as the outcome
  // shows.
  const ReindexOutcome outcome = tables.Reindex(tables.device(), yes);
  EXPECT_TRUE(outcome.open);
  EXPECT_TRUE(outcome.fatal_message.empty());
  EXPECT_FALSE(std::filesystem::exists(mdx));
  EXPECT_EQ(log_, (std::vector<std::string>{Ru("Переиндексация базы данных ") + device_path_}));
}

TEST_F(ArchiveTablesTest, StartEndsTheProgramWhenAReindexDoesNotHelp) {
  WriteBytes(device_path_, "garbage");
  ArchiveTables tables = MakeTables();
  // Even with "yes" to each question the garbage cannot be opened, so the start has to end in the
  // fatal message that points to the ".bak" copy.
  FakeQuestions yes(true);
  const StartOutcome outcome = tables.OpenAtStart(yes);
  EXPECT_FALSE(outcome.device_open);
  EXPECT_EQ(outcome.fatal_message, Ru("Ошибка открытия базы данных ") + device_path_ + "\r\n" +
                                       Ru("Воспользуйтесь резервной копией ") + device_path_ + ".bak\r\n" +
                                       Ru("Работа программы будет завершена !"));
  EXPECT_EQ(log_.back(), Ru("Ошибка открытия базы данных ") + device_path_);
  EXPECT_TRUE(tables.device_read_only());
}

TEST_F(ArchiveTablesTest, StartOpensBothTablesWritable) {
  ArchiveTables tables = MakeTables();
  // The answer would be "no", but a good start must not ask at all.
  FakeQuestions no(false);
  const StartOutcome outcome = tables.OpenAtStart(no);
  EXPECT_TRUE(outcome.device_open && outcome.other_open);
  EXPECT_TRUE(outcome.fatal_message.empty());
  EXPECT_FALSE(tables.device_read_only());
  EXPECT_TRUE(no.asked.empty());
}

// Records 1 and 2 have an empty text and go, the second of them being the only row of its key.
// Records 0 and 3 stay in their order.
TEST_F(ArchiveTablesTest, PurgeAndPackRemovesRowsWithoutValue) {
  ArchiveTables tables = MakeTables();
  ASSERT_TRUE(tables.OpenTable(tables.other()));
  ArchiveTable& other = tables.other();
  ASSERT_TRUE(other.AppendRow("050324140709", "Main", "aModel", "HP"));
  ASSERT_TRUE(other.AppendRow("050324140709", "Main", "aZavNum", ""));
  ASSERT_TRUE(other.AppendRow("010101000000", "Main", "aFIO", ""));
  ASSERT_TRUE(other.AppendRow("050324140709", "Main", "aRoom", "12"));
  ASSERT_TRUE(tables.PurgeAndPack());
  // The table is open again after packing, and the reference taken earlier still reaches it.
  ASSERT_TRUE(other.IsOpen());
  EXPECT_EQ(other.table()->RecordCount(), 2u);
  const std::vector<TableRow> rows = other.Rows("050324140709");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "aModel");
  EXPECT_EQ(rows[1].name, "aRoom");
  EXPECT_TRUE(log_.empty());
}

TEST_F(ArchiveTablesTest, PurgeAndPackWaitForTheLastConsoleWhileAnotherHasTheTable) {
  ArchiveTables tables = MakeTables();
  ASSERT_TRUE(tables.OpenTable(tables.other()));
  ASSERT_TRUE(tables.other().AppendRow("050324140709", "Main", "aModel", ""));
  // A plain second handle on the file is enough to stand for another program; it stays open until
  // the test ends.
  auto another = dbf::DbfTable::Open(other_path_);
  ASSERT_TRUE(another);
  // Putting the packing off counts as success. What tells the two outcomes apart is the log line
  // and the multi-user flag.
  EXPECT_TRUE(tables.PurgeAndPack());
  EXPECT_EQ(log_, (std::vector<std::string>{Ru("Упаковка отложена: база открыта другой программой ") + other_path_}));
  EXPECT_TRUE(tables.multi_user());
  ASSERT_TRUE(tables.other().IsOpen());
  // The other console may be about to fill that field: the row stays.
  EXPECT_EQ(tables.other().Rows("050324140709").size(), 1u);
}

}  // namespace
}  // namespace console::archive

/*
 * Exercises a dBase table file from both sides: through the table's own calls and through the raw
 * bytes they leave on disk. Most cases start from an empty two-field table made by the fixture,
 * open it with a key field, change rows and then compare file offsets, key order or the outcome of
 * another open. Rows are numbered from 0 in file order, while stepping with First, FindKey and
 * Next goes by key and skips deleted rows. Access modes set the order of work: Pack needs an
 * exclusive open, which in turn needs other opens closed first, hence the inner scopes.
 */
#include "console/archive/dbf/dbf_table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace console::archive::dbf {
namespace {

using shared::text::DateTime;
using shared::text::Ru;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

const std::vector<Field> kFields = {{"MAC_ADR", 12}, {"NAME", 16}};
// The main header, one 32-byte descriptor for each field and the terminator byte. Row n starts at
// kHeaderLength + n * kRecordLength, the formula behind the offsets used below.
constexpr size_t kHeaderLength = 32 + 2 * 32 + 1;  // 97
constexpr size_t kRecordLength = 1 + 12 + 16;      // 29

// Takes ints so that values above 127 can be listed without narrowing errors, and builds the
// string byte by byte so that zeros inside it are kept.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Stores the address of the clock, so the clock has to outlive the options; the fixture's clock_
// outlives the tables its tests open. The key field is what makes FindKey and key-ordered stepping
// available.
OpenOptions Keyed(const shared::Clock& clock, Access access = Access::kShared) {
  OpenOptions options;
  options.access = access;
  options.key_field = "MAC_ADR";
  options.clock = &clock;
  return options;
}

// Finds the first row of the key and steps on until the key changes or the rows end, which works
// because equal keys are neighbours in key order. It moves the table's cursor, unlike
// DbfTable::RowsOfKey.
std::vector<std::uint32_t> RowsOfKey(DbfTable& table, const std::string& key) {
  std::vector<std::uint32_t> rows;
  for (bool ok = table.FindKey(key); ok && table.Value("MAC_ADR") == key; ok = table.Next()) rows.push_back(table.RecNo());
  return rows;
}

class DbfTableFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateTable(path_, kFields, DateTime{2024, 3, 5})); }
  TempDir dir_;
  std::string path_ = dir_.File("device.dbf");
  shared::FixedClock clock_{DateTime{2025, 11, 30, 10, 0, 0}};
};

TEST_F(DbfTableFile, HeaderBytesFollowDbase3WhenCreated) {
  const std::string file = ReadBytes(path_);
  ASSERT_EQ(file.size(), kHeaderLength + 1);
  // The year is stored less 1900, so 2024 becomes 124. The record count takes four bytes, and the
  // header length 97 and record length 29 take two each, low byte first.
  std::string expected_header = Bytes({0x03, 124, 3, 5, 0, 0, 0, 0, 97, 0, 29, 0});
  expected_header += std::string(16, '\0');
  expected_header += Bytes({0x00, 0x65, 0, 0});
  EXPECT_EQ(file.substr(0, 32), expected_header);
  // A descriptor holds the name padded with zeros to 11 bytes, the type C, four zeros, the width
  // and zeros up to 32 bytes. The explicit length 16 is needed because the literal contains zeros,
  // at which a plain conversion would stop.
  EXPECT_EQ(file.substr(32, 32), std::string("MAC_ADR\0\0\0\0C\0\0\0\0", 16) + Bytes({12, 0}) + std::string(14, '\0'));
  EXPECT_EQ(file.substr(64, 32), std::string("NAME\0\0\0\0\0\0\0C\0\0\0\0", 16) + Bytes({16, 0}) + std::string(14, '\0'));
  EXPECT_EQ(file[96], '\x0D');
  EXPECT_EQ(file[97], '\x1A');
}

TEST_F(DbfTableFile, AppendWritesRecordCountDateAndEndMark) {
  auto table = DbfTable::Open(path_, Keyed(clock_));
  ASSERT_TRUE(table) << table.error().Text();
  ASSERT_TRUE(table->Append({"00A0C9123456", "Current_User_Name"}));
  const std::string file = ReadBytes(path_);
  ASSERT_EQ(file.size(), kHeaderLength + kRecordLength + 1);
  // The date comes from the clock given at open, 2025-11-30, and replaces the creation date; the
  // four bytes after it are the count, now 1.
  EXPECT_EQ(file.substr(1, 7), Bytes({125, 11, 30, 1, 0, 0, 0}));
  // The leading space is the flag of a live row. The name has 17 characters and the field 16, so
  // its last letter is lost.
  EXPECT_EQ(file.substr(kHeaderLength, kRecordLength), " 00A0C9123456Current_User_Nam");
  EXPECT_EQ(file.back(), '\x1A');
}

TEST_F(DbfTableFile, CyrillicIsStoredIn866AndReadBackIn1251) {
  // Ё, ё and № lie outside the main runs of Cyrillic letters in both code pages, so a conversion
  // that merely shifts the alphabet would fail on them.
  const std::vector<std::string> texts = {Ru("Привет"), Ru("ёЁ Щука"), Ru("№ 5")};
  auto table = DbfTable::Open(path_, Keyed(clock_));
  ASSERT_TRUE(table);
  for (const std::string& text : texts) ASSERT_TRUE(table->Append({"K", text}));
  const std::string file = ReadBytes(path_);
  // The name field starts 13 bytes into the row, after the flag and the 12-byte key.
  EXPECT_EQ(file.substr(kHeaderLength + 13, 6), shared::text::Cp1251ToCp866(Ru("Привет")));
  EXPECT_EQ(static_cast<unsigned char>(file[kHeaderLength + 13]), 0x8F);  // "П" in code page 866
  auto reopened = DbfTable::Open(path_, Keyed(clock_, Access::kReadOnly));
  ASSERT_TRUE(reopened);
  for (std::uint32_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    auto record = reopened->Read(i);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->values[1], texts[i]);
  }
}

TEST_F(DbfTableFile, ValuesAreCutToTheFieldWidth) {
  auto table = DbfTable::Open(path_, Keyed(clock_));
  ASSERT_TRUE(table);
  ASSERT_TRUE(table->Append({"00A0C9123456FFFF", std::string(40, 'x')}));
  auto record = table->Read(0);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->values[0], "00A0C9123456");
  EXPECT_EQ(record->values[1], std::string(16, 'x'));
  // The searched key is cut to the field width as well. Otherwise a 16-character key could not
  // match the 12 characters stored for it.
  EXPECT_TRUE(table->FindKey("00A0C9123456FFFF"));
}

TEST_F(DbfTableFile, DeletedRowIsFlaggedSkippedAndRemovedByPack) {
  {
    auto table = DbfTable::Open(path_, Keyed(clock_));
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->AppendMany({{"A", "one"}, {"A", "two"}, {"A", "three"}}));
    ASSERT_TRUE(table->Delete(1));
    // Row 1 starts at 97 + 29 = 126, and its first byte is the flag. Deleting leaves the row in
    // place, so row 2 keeps its number until a pack.
    EXPECT_EQ(ReadBytes(path_)[kHeaderLength + kRecordLength], '*');
    EXPECT_EQ(RowsOfKey(*table, "A"), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_FALSE(table->Pack()) << "a shared open must not pack";
  }
  auto table = DbfTable::Open(path_, Keyed(clock_, Access::kExclusive));
  ASSERT_TRUE(table);
  ASSERT_TRUE(table->Pack());
  EXPECT_EQ(table->RecordCount(), 2u);
  const std::string file = ReadBytes(path_);
  // Two rows remain: 97 + 2 * 29 + 1 = 156 bytes. The pack closes the gap, so the old row 2
  // becomes row 1, and the walk below relies on the key order being right after that move.
  EXPECT_EQ(file.size(), kHeaderLength + 2 * kRecordLength + 1);
  EXPECT_EQ(file.substr(4, 4), Bytes({2, 0, 0, 0}));
  std::vector<std::string> names;
  for (bool ok = table->First(); ok; ok = table->Next()) names.push_back(table->Value("NAME"));
  EXPECT_EQ(names, (std::vector<std::string>{"one", "three"}));
}

TEST_F(DbfTableFile, RecalledRowIsLiveAgainInItsKeyAndSurvivesPack) {
  {
    auto table = DbfTable::Open(path_, Keyed(clock_));
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->AppendMany({{"A", "one"}, {"A", "two"}, {"B", "three"}}));
    ASSERT_TRUE(table->Delete(0));
    ASSERT_TRUE(table->Delete(1));
    ASSERT_TRUE(table->Recall(1));
    EXPECT_EQ(ReadBytes(path_)[kHeaderLength + kRecordLength], ' ');
    EXPECT_EQ(RowsOfKey(*table, "A"), (std::vector<std::uint32_t>{1}));
    // Three rows are numbered 0 to 2, so 3 is the first number out of range.
    EXPECT_FALSE(table->Recall(3)) << "no such row";
  }
  auto table = DbfTable::Open(path_, Keyed(clock_, Access::kExclusive));
  ASSERT_TRUE(table);
  ASSERT_TRUE(table->Pack());
  EXPECT_EQ(table->RecordCount(), 2u);
}

TEST_F(DbfTableFile, RowsOfOneKeyComeInAppendOrderAndKeysInOrder) {
  auto table = DbfTable::Open(path_, Keyed(clock_));
  ASSERT_TRUE(table);
  const std::vector<std::string> keys = {"BB", "AA", "BB", "CC", "AA", "BB"};
  for (const std::string& key : keys) ASSERT_TRUE(table->Append({key, "x"}));
  EXPECT_EQ(RowsOfKey(*table, "BB"), (std::vector<std::uint32_t>{0, 2, 5}));
  EXPECT_EQ(RowsOfKey(*table, "AA"), (std::vector<std::uint32_t>{1, 4}));
  EXPECT_FALSE(table->FindKey("DD"));
  std::vector<std::uint32_t> all;
  for (bool ok = table->First(); ok; ok = table->Next()) all.push_back(table->RecNo());
  // The keys sort as AA, BB, CC, and rows with equal keys follow by number: 1 and 4, then 0, 2 and
  // 5, then 3.
  EXPECT_EQ(all, (std::vector<std::uint32_t>{1, 4, 0, 2, 5, 3}));
  // Reopening rebuilds the same order.
  auto reopened = DbfTable::Open(path_, Keyed(clock_, Access::kReadOnly));
  ASSERT_TRUE(reopened);
  EXPECT_EQ(RowsOfKey(*reopened, "BB"), (std::vector<std::uint32_t>{0, 2, 5}));
}

TEST_F(DbfTableFile, ReplacedKeyMovesTheRowToItsNewKey) {
  auto table = DbfTable::Open(path_, Keyed(clock_));
  ASSERT_TRUE(table);
  ASSERT_TRUE(table->AppendMany({{"AA", "1"}, {"BB", "2"}, {"AA", "3"}}));
  // The arguments are row, field index and new value. Row 0 joins BB last and still comes before
  // row 1, because rows of one key are ordered by number and not by when they got the key.
  ASSERT_TRUE(table->Replace(0, 0, "BB"));
  EXPECT_EQ(RowsOfKey(*table, "AA"), (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(RowsOfKey(*table, "BB"), (std::vector<std::uint32_t>{0, 1}));
}

TEST_F(DbfTableFile, DeleteManyMarksOnlyTheFlagsAndRecallManyUndoesIt) {
  auto table = DbfTable::Open(path_, Keyed(clock_));
  ASSERT_TRUE(table);
  ASSERT_TRUE(table->AppendMany({{"A", "0"}, {"A", "1"}, {"B", "2"}, {"A", "3"}, {"A", "4"}, {"A", "5"}}));
  const std::string before = ReadBytes(path_);
  // One number out of range refuses the whole call: row 1 exists, yet it keeps its flag, as the
  // unchanged file shows.
  EXPECT_FALSE(table->DeleteMany({1, 6})) << "no row 7";
  EXPECT_EQ(ReadBytes(path_), before);
  // The numbers may come unsorted and may repeat; row 1 is listed twice and ends up marked just as
  // the others.
  ASSERT_TRUE(table->DeleteMany({4, 0, 1, 3, 1}));
  std::string expected = before;
  for (size_t recno : {0, 1, 3, 4}) expected[kHeaderLength + recno * kRecordLength] = '*';
  EXPECT_EQ(ReadBytes(path_).substr(kHeaderLength), expected.substr(kHeaderLength));
  EXPECT_EQ(RowsOfKey(*table, "A"), (std::vector<std::uint32_t>{5}));
  EXPECT_EQ(RowsOfKey(*table, "B"), (std::vector<std::uint32_t>{2}));
  ASSERT_TRUE(table->RecallMany({0, 1, 3, 4}));
  EXPECT_EQ(ReadBytes(path_).substr(kHeaderLength), before.substr(kHeaderLength));
  EXPECT_EQ(RowsOfKey(*table, "A"), (std::vector<std::uint32_t>{0, 1, 3, 4, 5}));
}

TEST_F(DbfTableFile, RowsOfKeyReadsTheLiveRowsOfOneKeyWithoutMovingTheCursor) {
  auto table = DbfTable::Open(path_, Keyed(clock_));
  ASSERT_TRUE(table);
  // Each name equals its row number, so the loop can check that the record number returned belongs
  // to the values returned with it.
  ASSERT_TRUE(table->AppendMany({{"A", "0"}, {"B", "1"}, {"A", "2"}, {"A", "3"}, {"A", "4"}}));
  ASSERT_TRUE(table->Delete(3));
  ASSERT_TRUE(table->Replace(4, 0, "C"));
  ASSERT_TRUE(table->First());
  struct Case {
    std::string key;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {{"A", {"0", "2"}}, {"B", {"1"}}, {"C", {"4"}}, {"D", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto rows = table->RowsOfKey(c.key);
    ASSERT_TRUE(rows);
    std::vector<std::string> names;
    for (const Record& r : *rows) {
      EXPECT_EQ(r.values[0], c.key);
      EXPECT_EQ(r.values[1], std::to_string(r.recno));
      names.push_back(r.values[1]);
    }
    EXPECT_EQ(names, c.names);
  }
  // First() stood on row 0, and the lookups in between, including one for a key without rows, must
  // not have moved it.
  EXPECT_EQ(table->RecNo(), 0u);
}

TEST_F(DbfTableFile, RowsOfKeyMatchingDecodesOnlyTheRowsHoldingThePart) {
  auto table = DbfTable::Open(path_, Keyed(clock_));
  ASSERT_TRUE(table);
  // Row 3 holds the part in the middle of its text, row 5 has too little of it to match, and row 1
  // holds it under another key.
  ASSERT_TRUE(table->AppendMany(
      {{"A", "_log_1"}, {"B", "_log_x"}, {"A", "plain"}, {"A", Ru("Ж_log_2")}, {"A", "_log_3"}, {"A", "_lo"}}));
  ASSERT_TRUE(table->Delete(4));
  struct Case {
    std::string key, part;
    std::vector<std::uint32_t> recnos;
    std::vector<std::string> names;
  };
  // recnos lists the live rows of the key whether or not they match, while matching carries the
  // decoded rows that contain the part. For A and _log_ that is 0, 2, 3, 5 against two names, row
  // 4 being deleted.
  const std::vector<Case> cases = {
      {"A", "_log_", {0, 2, 3, 5}, {"_log_1", Ru("Ж_log_2")}},
      {"A", "plain", {0, 2, 3, 5}, {"plain"}},
      {"B", "_log_", {1}, {"_log_x"}},
      {"D", "_log_", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + c.part);
    auto rows = table->RowsOfKeyMatching(c.key, 1, c.part);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->recnos, c.recnos);
    std::vector<std::string> names;
    for (const Record& r : rows->matching) {
      EXPECT_EQ(r.values[0], c.key);
      names.push_back(r.values[1]);
    }
    EXPECT_EQ(names, c.names);
  }
}

TEST_F(DbfTableFile, AppendOfValueViewsEncodesCyrillicAtEveryPositionAndCutsToTheWidth) {
  auto table = DbfTable::Open(path_, Keyed(clock_));
  ASSERT_TRUE(table);
  // Cyrillic stands at the first position, at index 8, 7 and 2, with a pure ASCII text too long
  // for the field and an empty one beside them.
  const std::vector<std::string> names = {Ru("Жабвгдеёжзийклмн"), Ru("abcdefghЖ"), Ru("abcdefgЖ"),
                                          "abcdefghijklmnopqrst", Ru("abЯ"),       ""};
  std::vector<std::string_view> values;
  // The views point into names, which therefore must stay unchanged until the append is done.
  // Values lie flat, and the 2 passed to AppendMany splits them into rows: six names give twelve
  // values and six rows.
  for (const std::string& name : names) values.insert(values.end(), {"K", name});
  ASSERT_TRUE(table->AppendMany(values, 2));
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    auto record = table->Read(static_cast<std::uint32_t>(i));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->values[1], names[i].substr(0, 16));
  }
  EXPECT_EQ(ReadBytes(path_).substr(kHeaderLength + 1 + 12, 2), Bytes({0x86, 0xA0}));  // "Жа" in code page 866
  EXPECT_EQ(RowsOfKey(*table, "K").size(), names.size());
}

TEST_F(DbfTableFile, PackLeavesATableWithoutDeletedRowsUntouched) {
  {
    auto table = DbfTable::Open(path_, Keyed(clock_));
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->AppendMany({{"A", "0"}, {"B", "1"}}));
  }
  std::string good = ReadBytes(path_);
  good[1] = 100;  // a date of long ago, so that a rewrite shows
  // A missing end mark or bytes past the count are put right by the open already,
  // in place: the pack then has nothing to do either.
  struct Case {
    const char* what;
    std::string bytes;
    bool repaired_at_open;
  };
  const std::vector<Case> cases = {
      {"clean", good, false},
      {"end mark missing", good.substr(0, good.size() - 1), true},
      {"half a row beyond the count", good + " A", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(path_, c.bytes);
    auto table = DbfTable::Open(path_, Keyed(clock_, Access::kExclusive));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->tail_repair().has_value(), c.repaired_at_open);
    ASSERT_TRUE(table->Pack());
    const std::string packed = ReadBytes(path_);
    // Rows, field descriptors and end mark must be as before. Version, date and count are left out
    // here; the date is checked on its own below, and it stays at 100 even where the open mended
    // the tail.
    EXPECT_EQ(packed.substr(8), good.substr(8));
    EXPECT_EQ(packed[1], 100) << "no rewrite: the pack writes the date of today";
    EXPECT_EQ(RowsOfKey(*table, "B"), (std::vector<std::uint32_t>{1}));
  }
}

TEST_F(DbfTableFile, OpensWhatIsThereAfterACrash) {
  {
    auto table = DbfTable::Open(path_, Keyed(clock_));
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->AppendMany({{"A", "1"}, {"A", "2"}, {"A", "3"}}));
  }
  const std::string good = ReadBytes(path_);
  struct Case {
    const char* what;
    std::string bytes;
    std::uint32_t rows;
  };
  // Three whole rows, eight bytes of a fourth and a count of 10. The rows really present decide,
  // so the table opens with three.
  std::string overcounted = good.substr(0, kHeaderLength + 3 * kRecordLength) + " A  half";
  overcounted[4] = 10;
  const std::vector<Case> cases = {
      {"end mark missing", good.substr(0, kHeaderLength + 3 * kRecordLength), 3},
      {"count above the rows, a half row at the end", overcounted, 3},
      {"the last row cut short", good.substr(0, kHeaderLength + 2 * kRecordLength + 5), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(path_, c.bytes);
    auto table = DbfTable::Open(path_, Keyed(clock_));
    ASSERT_TRUE(table) << table.error().Text();
    EXPECT_EQ(table->RecordCount(), c.rows);
    EXPECT_EQ(RowsOfKey(*table, "A").size(), c.rows);
    auto appended = table->Append({"A", "new"});
    ASSERT_TRUE(appended);
    // The new row goes straight after the last whole one. With the last row cut short, two are
    // left, the append returns 2 and the file has 97 + 3 * 29 + 1 = 185 bytes, so the torn bytes
    // are not in between.
    EXPECT_EQ(*appended, c.rows);
    const std::string file = ReadBytes(path_);
    EXPECT_EQ(file.size(), kHeaderLength + (c.rows + 1) * kRecordLength + 1);
    EXPECT_EQ(static_cast<std::uint32_t>(file[4]), c.rows + 1);
    EXPECT_EQ(file.back(), '\x1A');
  }
}

TEST_F(DbfTableFile, BrokenFilesDoNotOpen) {
  const std::string good = ReadBytes(path_);
  std::string bad_version = good;
  bad_version[0] = 'x';
  std::string bad_length = good;
  // Byte 10 is the low byte of the record length. The fields add up to 29, so a header claiming 99
  // contradicts itself.
  bad_length[10] = 99;
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""}, {"ten bytes", good.substr(0, 10)}, {"not dBase", bad_version}, {"record length", bad_length}};
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    WriteBytes(path_, bytes);
    EXPECT_FALSE(DbfTable::Open(path_, Keyed(clock_)));
  }
  EXPECT_FALSE(DbfTable::Open(dir_.File("missing.dbf"), Keyed(clock_)));
}

TEST_F(DbfTableFile, ExclusiveOpenExcludesEveryOtherOpen) {
  {
    // The opens are all made in one process, so the exclusion has to hold between opens and not
    // merely between processes.
    auto shared_open = DbfTable::Open(path_, Keyed(clock_));
    ASSERT_TRUE(shared_open);
    EXPECT_TRUE(DbfTable::Open(path_, Keyed(clock_)));
    EXPECT_FALSE(DbfTable::Open(path_, Keyed(clock_, Access::kExclusive)));
  }
  auto exclusive = DbfTable::Open(path_, Keyed(clock_, Access::kExclusive));
  ASSERT_TRUE(exclusive);
  EXPECT_FALSE(DbfTable::Open(path_, Keyed(clock_)));
  EXPECT_FALSE(DbfTable::Open(path_, Keyed(clock_, Access::kReadOnly)));
}

TEST_F(DbfTableFile, SeesRowsAnotherOpenAppended) {
  auto reader = DbfTable::Open(path_, Keyed(clock_));
  auto writer = DbfTable::Open(path_, Keyed(clock_));
  ASSERT_TRUE(reader && writer);
  ASSERT_TRUE(writer->Append({"A", "1"}));
  // The reader opened an empty table, yet its row has to land behind the writer's as row 1. The
  // writer then deletes that row, which it did not append itself, so each side has to pick up the
  // other's changes.
  ASSERT_TRUE(reader->Append({"A", "2"}));
  ASSERT_TRUE(writer->Delete(1));
  EXPECT_EQ(RowsOfKey(*reader, "A"), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(RowsOfKey(*writer, "A"), (std::vector<std::uint32_t>{0}));
}

TEST_F(DbfTableFile, TwoProcessesAppendingAndDeletingKeepEveryRow) {
  constexpr int kRows = 150;
  auto run = [&](const std::string& key, bool delete_odd) {
    // Opened after the fork, so that each child has an open of its own and no file position or
    // lock is shared with the other. The exit codes 2, 3 and 4 tell a failed open, append and
    // delete apart.
    auto table = DbfTable::Open(path_, Keyed(clock_));
    if (!table) ::_exit(2);
    for (int i = 0; i < kRows; ++i) {
      auto recno = table->Append({key, std::to_string(i)});
      if (!recno) ::_exit(3);
      // The number returned by Append is used because the rows of the two processes interleave, so
      // i says nothing about where a row went.
      if (delete_odd && i % 2 == 1 && !table->Delete(*recno)) ::_exit(4);
    }
    ::_exit(0);
  };
  std::vector<pid_t> children;
  for (const auto& [key, delete_odd] : std::vector<std::pair<std::string, bool>>{{"A", true}, {"B", false}}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) run(key, delete_odd);
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  auto table = DbfTable::Open(path_, Keyed(clock_, Access::kReadOnly));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->RecordCount(), 2u * kRows);
  for (const auto& [key, step] : std::vector<std::pair<std::string, int>>{{"A", 2}, {"B", 1}}) {
    SCOPED_TRACE(key);
    std::vector<std::string> values;
    for (bool ok = table->FindKey(key); ok && table->Value("MAC_ADR") == key; ok = table->Next()) {
      values.push_back(table->Value("NAME"));
    }
    std::vector<std::string> expected;
    // A lost its odd rows and keeps 0, 2 up to 148, while B keeps all 150. The values come in
    // counting order because rows of one key follow the order of appending, however the processes
    // mixed.
    for (int i = 0; i < kRows; i += step) expected.push_back(std::to_string(i));
    EXPECT_EQ(values, expected);
  }
}

TEST_F(DbfTableFile, ClearProductionIndexFlagTouchesOnlyByte28) {
  std::string file = ReadBytes(path_);
  file[kProductionIndexOffset] = 1;
  WriteBytes(path_, file);
  ASSERT_TRUE(ClearProductionIndexFlag(path_));
  std::string expected = file;
  expected[kProductionIndexOffset] = 0;
  // The whole file is compared, so a newly written date would fail here as well.
  EXPECT_EQ(ReadBytes(path_), expected);
}

TEST(DbfMdxPath, ReplacesTheExtensionOfTheTable) {
  EXPECT_EQ(MdxPathOf("/base/device.dbf"), "/base/device.MDX");
  // A dot in a directory name is not an extension: the suffix is added to the file name and the
  // directory stays as it is.
  EXPECT_EQ(MdxPathOf("/base.d/device"), "/base.d/device.MDX");
}

TEST(RowList, GivesEveryRowOnceInOrderWhateverOrderTheyCameIn) {
  struct Case {
    std::string name;
    std::vector<std::uint32_t> added;
    size_t runs;
  };
  // A run is a stretch of consecutive numbers. Adding 1, 2, 4, 5 makes two runs, and the late 3
  // has to merge them into one; 1, 2, 9, 3 lengthens the first run and leaves 9 apart, which makes
  // two.
  const std::vector<Case> cases = {
      {"one load", {5, 6, 7, 8}, 1},
      {"loads with journal rows between", {1, 2, 3, 10, 20, 21}, 3},
      {"a gap filled joins two runs", {1, 2, 4, 5, 3}, 1},
      {"before the first, joining it", {7, 8, 6, 5}, 1},
      {"before the first, apart", {7, 8, 2}, 2},
      {"inside a gap, apart from both", {1, 9, 5}, 3},
      {"just after a run, before another", {1, 2, 9, 3}, 2},
      {"the same rows twice", {4, 5, 6, 5, 4, 6}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RowList list;
    for (std::uint32_t recno : c.added) list.Add(recno);
    std::vector<std::uint32_t> expected = c.added;
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(list.All(), expected);
    ASSERT_EQ(list.size(), expected.size());
    // Indexing counts through the runs in ascending order, so it has to agree with All() across
    // the gaps.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(list[i], expected[i]);
    EXPECT_EQ(list.runs().size(), c.runs);
  }
}

}  // namespace
}  // namespace console::archive::dbf

// The tables must open in other dBase readers: an independent one (the Python
// package dbfread) reads what we write, Cyrillic included.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/archive/dbf/dbf_table.h"
#include "console/archive/tables.h"
#include "shared/text/codepage.h"
#include "shared/util/clock.h"
#include "tests/support/temp_dir.h"

namespace console::archive {
namespace {

using shared::text::Ru;

// Reads the command's output in blocks of up to 512 bytes until fread gives 0. A pipe that cannot
// be opened yields an empty string, and the exit status is dropped, so callers append 2>&1: a
// Python error then turns up in the compared text.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

TEST(DbfReader, IndependentReaderSeesOurRowsAndCyrillicTexts) {
  if (std::system("/usr/bin/python3 -c 'import dbfread' > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3-dbfread is not installed";
  }
  test_support::TempDir dir;
  ASSERT_TRUE(CreateEmptyTables(dir.path().string(), {2024, 3, 5, 14, 7, 0, 0}).ok());
  const std::string path = dir.File(kDeviceTableFile);
  auto table = dbf::DbfTable::Open(path, {dbf::Access::kExclusive, "MAC_ADR", nullptr});
  ASSERT_TRUE(table.ok());
  ASSERT_TRUE(table->Append({"00A0C9123456", "Info", "Computer_Name", Ru("Бухгалтерия, ПК №3")}).ok());
  ASSERT_TRUE(table->Append({"00A0C9123457", "Computer", "CPU", "Intel Pentium 4"}).ok());
  ASSERT_TRUE(table->Append({"00A0C9123458", "Info", "Deleted", "x"}).ok());
  // Row numbers start at 0, so this marks the third row. The reader has to leave it out, which is
  // why the expected output lists two rows for three appends.
  ASSERT_TRUE(table->Delete(2).ok());

  const std::string script =
      "import dbfread, sys\n"
      "t = dbfread.DBF(sys.argv[1], encoding='cp866')\n"
      "for r in t:\n"
      "    print('|'.join(str(r[f]) for f in t.field_names))\n"
      "print('fields=' + ','.join(t.field_names))\n";
  const std::string script_path = dir.File("read.py");
  test_support::WriteBytes(script_path, script);
  const std::string out = Output("/usr/bin/python3 '" + script_path + "' '" + path + "' 2>&1");
  // The texts went into the table through Ru(), but the script decodes code page 866 itself, so
  // its output is compared with the plain UTF-8 literal of this source.
  EXPECT_EQ(out,
            "00A0C9123456|Info|Computer_Name|Бухгалтерия, ПК №3\n"
            "00A0C9123457|Computer|CPU|Intel Pentium 4\n"
            "fields=MAC_ADR,GROUP,NAME,TEXT\n");
}

bool HaveDbfread() { return std::system("/usr/bin/python3 -c 'import dbfread' > /dev/null 2>&1") == 0; }

// "rows=R count=C": the rows the independent reader yields and the header's record count.
std::string ReaderCounts(const test_support::TempDir& dir, const std::string& path) {
  // The two numbers have different sources: the rows are counted by walking the table, the count
  // is read from the header. A tail that a reader mistakes for rows therefore shows up as a
  // mismatch. Undecodable bytes are replaced, so that garbage text cannot stop the count.
  const std::string script_path = dir.File("counts.py");
  test_support::WriteBytes(script_path,
                           "import dbfread, sys\n"
                           "t = dbfread.DBF(sys.argv[1], encoding='cp866', char_decode_errors='replace')\n"
                           "print('rows=%d count=%d' % (len(list(t)), t.header.numrecords))\n");
  return Output("/usr/bin/python3 '" + script_path + "' '" + path + "' 2>&1");
}

// Keeps the bytes of a sound three-row table in good_. Tests overwrite path_ with damaged variants
// of them, open the table and compare the result with good_ again.
class TableTail : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateEmptyTables(dir_.path().string(), {2024, 3, 5, 14, 7, 0, 0}));
    auto table = dbf::DbfTable::Open(path_, {dbf::Access::kShared, "MAC_ADR", &clock_});
    ASSERT_TRUE(table);
    ASSERT_TRUE(table->AppendMany({{"00A0C9000001", "Info", "A", "1"},
                                   {"00A0C9000001", "Info", "B", "2"},
                                   {"00A0C9000002", "Info", "C", Ru("три")}}));
    good_ = test_support::ReadBytes(path_);
    // Steps back over the one-byte end mark and then over one whole row.
    record_ = good_.substr(good_.size() - 1 - kRecord, kRecord);
  }
  // Opens the table as the console does at start; the lines it logged.
  std::vector<std::string> OpenAsConsole() {
    // Declared before the tables because their callback holds a reference to it. The checks below
    // run on each call, so any repair has to leave three rows, two of them under the first MAC
    // address.
    std::vector<std::string> log;
    ArchiveTables tables(path_, dir_.File(kOtherTableFile), clock_,
                         [&](const std::string& line) { log.push_back(line); });
    EXPECT_TRUE(tables.OpenTable(tables.device()));
    EXPECT_EQ(tables.device().table()->RecordCount(), 3u);
    EXPECT_EQ(tables.device().Rows("00A0C9000001").size(), 2u);
    return log;
  }

  // The deletion flag and the four field widths, 315 bytes together. The byte counts in the
  // expected log lines follow from it: two surplus rows are 630, one row and 100 bytes are 415.
  static constexpr size_t kRecord = 1 + 12 + 32 + 16 + 254;
  // dir_ has to stay ahead of path_, whose initializer asks it for the file name.
  test_support::TempDir dir_;
  std::string path_ = dir_.File(kDeviceTableFile);
  shared::FixedClock clock_{shared::text::DateTime{2024, 3, 6, 9, 0, 0}};
  std::string good_;
  std::string record_;  // the last row as stored
};

TEST_F(TableTail, WritableOpenCutsWhatLiesPastTheCountAndNoReaderSeesItAgain) {
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  const std::string rows = good_.substr(0, good_.size() - 1);  // header and rows, no end mark
  std::string overcounted = rows + record_.substr(0, 40);
  // Byte 4 is the low byte of the header's record count: it now claims five rows where three are
  // stored.
  overcounted[4] = 5;
  struct Case {
    const char* what;
    std::string bytes;
    const char* logged;  // UTF-8
  };
  // Each log line gives the rows kept, the bytes cut and what else was mended. Surplus after an
  // end mark needs cutting alone, because the mark already sits right behind the third row; a
  // missing mark with no surplus is reported with 0 bytes cut.
  const std::vector<Case> cases = {
      {"two whole rows past the count, no end mark", rows + record_ + record_,
       "3 записей: отрезано байт 630, восстановлена метка конца файла"},
      {"a row and a half past the count", rows + record_ + record_.substr(0, 100),
       "3 записей: отрезано байт 415, восстановлена метка конца файла"},
      {"rows past the count after an end mark", good_ + record_, "3 записей: отрезано байт 315"},
      {"the end mark missing", rows, "3 записей: отрезано байт 0, восстановлена метка конца файла"},
      {"a count above the rows, half a row at the end", overcounted,
       "3 записей: отрезано байт 40, восстановлена метка конца файла, исправлено число записей"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::WriteBytes(path_, c.bytes);
    {
      // A read-only open neither writes nor shows the tail.
      auto read_only = dbf::DbfTable::Open(path_, {dbf::Access::kReadOnly, "MAC_ADR", &clock_});
      ASSERT_TRUE(read_only);
      EXPECT_FALSE(read_only->tail_repair());
      EXPECT_EQ(read_only->RecordCount(), 3u);
      EXPECT_EQ(test_support::ReadBytes(path_), c.bytes);
    }
    const std::vector<std::string> log = OpenAsConsole();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], Ru("Восстановлен конец таблицы ") + path_ + Ru(" после ") + Ru(c.logged))
        << shared::text::Cp1251ToUtf8(log[0]);
    const std::string repaired = test_support::ReadBytes(path_);
    // Compared from the record count on, which leaves the version byte and the date out.
    EXPECT_EQ(repaired.substr(4), good_.substr(4));
    EXPECT_EQ(ReaderCounts(dir_, path_), "rows=3 count=3\n");
    EXPECT_TRUE(OpenAsConsole().empty()) << "a sound table is left alone";
  }
}

// A writer that hits the file-size limit in the middle of its rows: with SIGXFSZ ignored
// the write fails and the append cuts its rows off again at once; at the default the
// signal kills it half way, and the next writable open cuts them.
TEST_F(TableTail, WriterStoppedByTheFileSizeLimitLeavesOnlyTheCountedRows) {
  if (!HaveDbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  for (const bool ignored : {true, false}) {
    SCOPED_TRACE(ignored ? "SIGXFSZ ignored" : "SIGXFSZ at its default");
    // Both rounds start from the same sound bytes, whatever the round before left in the file.
    test_support::WriteBytes(path_, good_);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGXFSZ, ignored ? SIG_IGN : SIG_DFL);
      // Leaves room for 2 * 315 + 50 = 680 more bytes while five rows need 1575, so the write
      // stops inside the third new row. The limit is set in the child and does not touch the test
      // process.
      const rlimit limit{good_.size() + 2 * kRecord + 50, good_.size() + 2 * kRecord + 50};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      auto table = dbf::DbfTable::Open(path_, {dbf::Access::kShared, "MAC_ADR", &clock_});
      // The child reports through its exit code: 3 when the table does not open, 1 when the append
      // wrongly succeeds, 0 when it fails as expected. _exit skips destructors and exit handlers,
      // so the child does not clean up the directory its parent still uses.
      if (!table) ::_exit(3);
      const std::vector<std::vector<std::string>> rows(5, {"00A0C9000003", "Info", "D", "4"});
      ::_exit(table->AppendMany(rows).ok() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (ignored) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << "the append reports the failed write";
      EXPECT_EQ(test_support::ReadBytes(path_), good_);
      EXPECT_EQ(ReaderCounts(dir_, path_), "rows=3 count=3\n");
    } else {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
      // Proves that the signal left part of the new rows behind; without that the repair below
      // would have nothing to cut.
      EXPECT_GT(test_support::ReadBytes(path_).size(), good_.size());
      EXPECT_EQ(OpenAsConsole().size(), 1u);
      EXPECT_EQ(test_support::ReadBytes(path_).substr(4), good_.substr(4));
      EXPECT_EQ(ReaderCounts(dir_, path_), "rows=3 count=3\n");
    }
  }
}

}  // namespace
}  // namespace console::archive

// The tables must open in other dBase readers: an independent one (the Python
// package dbfread) reads what we write, Cyrillic included.

#include <gtest/gtest.h>

#include <cstdio>

#include "console/archive/dbf/dbf_table.h"
#include "console/archive/tables.h"
#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace console::archive {
namespace {

using shared::text::Ru;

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
  EXPECT_EQ(out,
            "00A0C9123456|Info|Computer_Name|Бухгалтерия, ПК №3\n"
            "00A0C9123457|Computer|CPU|Intel Pentium 4\n"
            "fields=MAC_ADR,GROUP,NAME,TEXT\n");
}

}  // namespace
}  // namespace console::archive

/*
 * Checks how the rows of a device table become the three admin exports and how an export is saved
 * as text. Each test builds its own world in a temporary folder: empty tables are created, the
 * device table is opened, rows are appended, and ForAdmins reads them back. One set of rows feeds
 * all three kinds, so the expected lists differ only by the rules of each kind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/archive/tables.h"
#include "console/view/admin_exports.h"
#include "shared/util/clock.h"
#include "tests/support/temp_dir.h"

namespace console::view {
namespace {

constexpr shared::text::DateTime kNow{2024, 3, 5, 14, 7, 0, 0};

struct Row {
  std::string mac, group, name, text;
};

// Rows appended in this order to a fresh device table; every kind of export of it.
struct ExportWorld {
  // The members below are already built when this body runs, so the table object has its paths
  // before the files exist. Creating comes first, then opening, then appending.
  explicit ExportWorld(const std::vector<Row>& rows) {
    EXPECT_TRUE(archive::CreateEmptyTables(dir.path().string(), kNow).ok());
    EXPECT_TRUE(tables.OpenTable(tables.device()));
    for (const Row& row : rows) EXPECT_TRUE(tables.device().AppendRow(row.mac, row.group, row.name, row.text).ok());
  }
  // A failed export is recorded as a test failure and gives an empty list, so no caller reads the
  // value of an error.
  std::vector<std::string> Lines(ExportKind kind) {
    auto lines = ForAdmins(tables.device(), kind);
    EXPECT_TRUE(lines.ok());
    return lines ? *lines : std::vector<std::string>{};
  }

  // Order matters: tables takes its paths from dir and is given clock, so both stand above it; on
  // destruction the tables go before the folder.
  test_support::TempDir dir;
  shared::FixedClock clock{kNow};
  archive::ArchiveTables tables{dir.File("device.dbf"), dir.File("other.dbf"), clock, [](const std::string&) {}};
};

TEST(ForAdmins, ListsEveryComputerOnceSortedUnderItsHeader) {
  ExportWorld world({
      // The IP row first: the first row of a computer counts too. The host stays whole.
      {"00000000000A", "Info", "IP_Addr", "192.168.0.10 Host: accounting-server-main"},
      {"00000000000A", "Info", "Computer_Name", "ACC-01"},
      {"00000000000A", "Windows_Devices", "Win_Device_4", "Net [1]IPAddress 192.168.0.99"},
      // No "Host": the first address configured on a card, with the computer name.
      {"00000000000B", "File_Name", "", "00000000000B"},
      {"00000000000B", "Info", "Computer_Name", "SALES-02"},
      {"00000000000B", "Info", "IP_Addr", "192.168.0.20"},
      {"00000000000B", "Windows_Devices", "Win_Device_5", "Net [1]DhcpIPAddress 192.168.0.77"},
      {"00000000000B", "Windows_Devices", "Win_Device_6", "Net [2]IPAddress 10.0.0.5"},
      {"00000000000B", "Windows_Devices", "Win_Device_7", "Net [3]IPAddress 10.0.0.6"},
      // Two computers with one IP and host give one line.
      {"00000000000C", "Info", "IP_Addr", "192.168.0.30 Host: twin"},
      {"00000000000D", "Info", "IP_Addr", "192.168.0.30 Host: TWIN"},
      // Only a leased address: no static one to list.
      {"00000000000E", "Info", "Computer_Name", "LAPTOP"},
      {"00000000000E", "Windows_Devices", "Win_Device_1", "Net [1]DhcpIPAddress 192.168.0.55"},
      // A computer whose rows give nothing.
      {"00000000000F", "Info", "Computer_Name", "BARE"},
  });
  EXPECT_EQ(world.Lines(ExportKind::kHosts), (std::vector<std::string>{
                                                 "# Local hosts",
                                                 "10.0.0.5\tSALES-02",
                                                 "192.168.0.10\taccounting-server-main",
                                                 "192.168.0.30\ttwin",
                                             }));
  // The MAC makes the lines of the twins differ, so here both stay.
  EXPECT_EQ(world.Lines(ExportKind::kMacIp), (std::vector<std::string>{
                                                 "# MAC IP Host",
                                                 "00000000000A\t192.168.0.10\taccounting-server-main",
                                                 "00000000000B\t10.0.0.5\tSALES-02",
                                                 "00000000000C\t192.168.0.30\ttwin",
                                                 "00000000000D\t192.168.0.30\tTWIN",
                                             }));
  EXPECT_EQ(world.Lines(ExportKind::kStaticIp), (std::vector<std::string>{
                                                    "# Static IP-address",
                                                    "10.0.0.5\tSALES-02\t00000000000B",
                                                    "192.168.0.99\tACC-01\t00000000000A",
                                                }));
}

TEST(ForAdmins, SavesCrLfLinesAndReportsAClosedTable) {
  ExportWorld world({{"00000000000A", "Info", "IP_Addr", "192.168.0.10 Host: pc"}});
  const std::string path = world.dir.File("hosts.");
  ASSERT_TRUE(SaveExport(path, world.Lines(ExportKind::kHosts)).ok());
  EXPECT_EQ(test_support::ReadBytes(path), "# Local hosts\r\n192.168.0.10\tpc\r\n");
  EXPECT_FALSE(SaveExport(world.dir.File("missing/hosts."), {"x"}).ok());
  // Closed last, since the exports above need the table open; ForAdmins must then return an error,
  // not a bare header.
  world.tables.device().Close();
  EXPECT_FALSE(ForAdmins(world.tables.device(), ExportKind::kHosts).ok());
}

}  // namespace
}  // namespace console::view

// Opening the device table of a large archive and seeking computers in it.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "console/archive/dbf/dbf_table.h"
#include "console/archive/tables.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace dbf = console::archive::dbf;

// Together these give 5000 * 100 = 500,000 rows, written by 5000 appends.
constexpr int kComputers = 5000;
constexpr int kRowsPerComputer = 100;
constexpr int kSeeks = 1000;

// Spreads computer numbers over the address range so that keys do not arrive in sorted order: 1
// gives 00A0C9001EEF, while 2119 wraps past the modulus to 00A0C9000C4A. 7919 shares no factor
// with 0xFFFFFF, so the kComputers numbers get distinct keys, and the product stays within an int
// up to n = 271,181.
std::string Mac(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "00A0C9%06X", static_cast<unsigned>(n * 7919 % 0xFFFFFF));
  return buffer;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("dbf_bench-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "device.dbf").string();
  // Stays 1 until the seeks have been counted, so a break on the way reports failure and still
  // reaches the cleanup below the loop.
  int rc = 1;
  do {
    if (!dbf::CreateTable(path, console::archive::DeviceTableFields(), {2024, 3, 5})) break;
    {
      // The exclusive open lives only in this block; it has to end before the shared open below.
      auto table = dbf::DbfTable::Open(path, {dbf::Access::kExclusive, "MAC_ADR", nullptr});
      if (!table) break;
      const auto start = Clock::now();
      bool ok = true;
      for (int c = 0; c < kComputers && ok; ++c) {
        std::vector<std::vector<std::string>> rows;
        for (int r = 0; r < kRowsPerComputer; ++r) {
          rows.push_back({Mac(c), "Windows_Devices", "Device_" + std::to_string(r),
                          "PCI\\VEN_8086&DEV_" + std::to_string(1000 + r) + " Intel(R) controller"});
        }
        ok = static_cast<bool>(table->AppendMany(rows));
      }
      if (!ok) break;
      // Printed while the table is still open, so the time covers building the rows and appending
      // them, but not closing.
      std::printf("dbf: wrote %d rows in %.0f ms (%d appends of %d rows)\n", kComputers * kRowsPerComputer,
                  Ms(Clock::now() - start), kComputers, kRowsPerComputer);
    }
    const auto open_start = Clock::now();
    auto table = dbf::DbfTable::Open(path, {dbf::Access::kShared, "MAC_ADR", nullptr});
    if (!table) break;
    const auto opened = Clock::now();
    std::printf("dbf: open of %u rows (%.0f MB) with the index built: %.1f ms\n", table->RecordCount(),
                static_cast<double>(std::filesystem::file_size(path)) / 1e6, Ms(opened - open_start));

    {
      // The console's own open: the same index, and every row looked at for the
      // generations an interrupted reload may have left.
      shared::FixedClock clock{{2024, 3, 5}};
      console::archive::ArchiveTables tables(path, (folder / "other.dbf").string(), clock, [](const std::string&) {});
      const auto archive_start = Clock::now();
      if (!tables.OpenTable(tables.device())) break;
      std::printf("dbf: the console's open of the same table (index and generation check): %.1f ms\n",
                  Ms(Clock::now() - archive_start));
    }

    // A fixed seed repeats the same keys in each run; numbers stay below kComputers, so each key
    // sought was written, though some may repeat.
    std::mt19937 random(42);
    std::vector<std::string> keys;
    for (int i = 0; i < kSeeks; ++i) keys.push_back(Mac(static_cast<int>(random() % kComputers)));
    auto seek_start = Clock::now();
    int found = 0;
    for (const std::string& key : keys) found += table->FindKey(key) ? 1 : 0;
    // Milliseconds to microseconds, then per seek: 5 ms in total gives 5 us.
    const double seek_us = Ms(Clock::now() - seek_start) * 1000 / kSeeks;
    seek_start = Clock::now();
    long rows = 0;
    for (const std::string& key : keys) {
      // Counts on Next following key order, where a computer's rows are adjacent; the first other
      // key or the table's end stops the walk.
      for (bool ok = table->FindKey(key); ok && table->Value("MAC_ADR") == key; ok = table->Next()) ++rows;
    }
    const double walk_us = Ms(Clock::now() - seek_start) * 1000 / kSeeks;
    std::printf("dbf: seek of %d keys (%d found): %.1f us a seek; seek and read all %ld rows: %.1f us a computer\n",
                kSeeks, found, seek_us, rows, walk_us);
    rc = found == kSeeks ? 0 : 1;
  } while (false);
  // The tables are closed by now, and a failed removal neither throws nor changes the exit code.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (rc != 0) std::fprintf(stderr, "dbf_bench failed\n");
  return rc;
}

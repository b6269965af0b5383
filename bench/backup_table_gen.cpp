// Fills a device table with the rows of many computers until the file reaches a size,
// through the console's own dBase layer, so that the backup benchmark gets an archive
// of a large office in seconds instead of an update of thousands of files.
//
// usage: backup_table_gen TABLE MEBIBYTES

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/archive/dbf/dbf_table.h"
#include "platform/api/file_system.h"

namespace {

constexpr int kRowsPerComputer = 460;  // what one computer's file gives, about
constexpr int kRowsPerAppend = 20000;

const char* const kGroups[] = {"Info", "Computer", "Current_Config", "Windows_Devices", "Windows_Soft",
                               "Windows_Updates", "Windows_StartUp", "_Config_log_"};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: backup_table_gen TABLE MEBIBYTES\n");
    return 2;
  }
  const std::string path = argv[1];
  const std::uint64_t wanted = std::strtoull(argv[2], nullptr, 10) * 1024 * 1024;
  auto table = console::archive::dbf::DbfTable::Open(path);
  if (!table.ok()) {
    std::fprintf(stderr, "backup_table_gen: %s\n", table.error().Text().c_str());
    return 1;
  }
  std::vector<std::string> values;
  std::vector<std::string_view> views;
  std::uint64_t rows = table->RecordCount();
  while (platform::FileSize(path).value_or(0) < wanted) {
    values.clear();
    for (int i = 0; i < kRowsPerAppend; ++i, ++rows) {
      char mac[16];
      std::snprintf(mac, sizeof mac, "00A0C9%06X", static_cast<unsigned>((rows / kRowsPerComputer) & 0xFFFFFF));
      const unsigned long long line = rows % kRowsPerComputer;
      values.emplace_back(mac);
      values.emplace_back(kGroups[line % (sizeof kGroups / sizeof kGroups[0])]);
      values.emplace_back("Key" + std::to_string(line));
      values.emplace_back("Value " + std::to_string(line) + " of a computer's configuration file line, as the agent " +
                          "writes it: a device, a program with its version, an update or a journal entry");
    }
    views.assign(values.begin(), values.end());
    if (const shared::Status appended = table->AppendMany(views, 4); !appended) {
      std::fprintf(stderr, "backup_table_gen: %s\n", appended.error().Text().c_str());
      return 1;
    }
  }
  std::printf("%llu rows, %llu computers, %llu bytes\n", static_cast<unsigned long long>(rows),
              static_cast<unsigned long long>((rows + kRowsPerComputer - 1) / kRowsPerComputer),
              static_cast<unsigned long long>(platform::FileSize(path).value_or(0)));
  return 0;
}

#pragma once

// A table of the archive as python3-dbfread reads it: an independent dBase reader,
// which reads the rows to the end of the file whatever the header's count says, so a
// test sees what another program would see.

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/run_command.h"

namespace test_support {

using DbfreadRow = std::tuple<std::string, std::string, std::string>;  // GROUP, NAME, TEXT (UTF-8)

struct DbfreadView {
  std::map<std::string, std::vector<DbfreadRow>> rows;  // first field (MAC_ADR, UNO) -> live rows in file order
  int yielded = 0;                                      // live rows the reader yielded
  int deleted = 0;                                      // rows marked deleted it found
  int count = -1;                                       // the header's record count; -1 when it could not read
};

inline bool HaveDbfread() { return std::system("/usr/bin/python3 -c 'import dbfread' > /dev/null 2>&1") == 0; }

inline DbfreadView ReadWithDbfread(const std::string& table) {
  static const char kScript[] =
      "import dbfread, sys\n"
      "t = dbfread.DBF(sys.argv[1], encoding=\"cp866\", char_decode_errors=\"replace\")\n"
      "n = 0\n"
      "for r in t:\n"
      "    n += 1\n"
      "    print(chr(31).join(str(r[f]) for f in t.field_names))\n"
      "print(\"count=%d rows=%d deleted=%d\" % (t.header.numrecords, n, len(list(t.deleted))))\n";
  DbfreadView view;
  const RunResult run = RunCommand("/usr/bin/python3 -c '" + std::string(kScript) + "' '" + table + "'");
  size_t at = 0;
  while (at < run.output.size()) {
    size_t end = run.output.find('\n', at);
    if (end == std::string::npos) end = run.output.size();
    const std::string line = run.output.substr(at, end - at);
    at = end + 1;
    if (line.starts_with("count=")) {
      std::sscanf(line.c_str(), "count=%d rows=%d deleted=%d", &view.count, &view.yielded, &view.deleted);
      continue;
    }
    std::vector<std::string> values;
    for (size_t from = 0;;) {
      const size_t sep = line.find('\x1f', from);
      values.push_back(line.substr(from, sep == std::string::npos ? std::string::npos : sep - from));
      if (sep == std::string::npos) break;
      from = sep + 1;
    }
    if (values.size() == 4) view.rows[values[0]].emplace_back(values[1], values[2], values[3]);
  }
  return view;
}

}  // namespace test_support

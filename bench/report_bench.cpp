// The reports over the office archive (1,000 computers loaded by the real update, a tree
// of 10,000 nodes): the enterprise summary and a user report for the whole enterprise
// with markers of every kind, built in the process; then the enterprise summary as an
// administrator makes it, by the whole `ordla --batch report` process. Target: under one
// second each.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/office_archive.h"
#include "console/reports/builtin_reports.h"
#include "console/reports/report_engine.h"
#include "console/reports/rtf_reader.h"
#include "console/reports/template_setup.h"
#include "shared/text/codepage.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Report(const char* what, double seconds, const std::string& detail) {
  std::printf("%-34s %6.3f s (%s) %s\n", what, seconds, seconds < 1.0 ? "target met" : "ABOVE TARGET", detail.c_str());
}

}  // namespace

int main() {
  bench::OfficeArchive archive("report_bench");
  if (!archive.ok()) return 1;
  console::archive::ConsoleCore& core = archive.core();
  const std::string today = "05.03.2024";

  console::reports::BuiltinSources sources;
  sources.model = &core.model();
  sources.device_rows = [&core](const std::string& mac) { return core.tables().device().Rows(mac); };
  sources.other_rows = [&core](const std::string& uno) { return core.tables().other().Rows(uno); };
  sources.today = today;
  auto start = std::chrono::steady_clock::now();
  const console::reports::BuiltinReport svod = console::reports::MakeSvod(sources);
  Report("enterprise summary", Seconds(start), std::to_string(svod.text.Length()) + " characters");

  // Every computer of the enterprise with its system, processor, model and date.
  const std::string rtf = shared::text::Ru(
      "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\f0 Перечень компьютеров [GET|CurrDate]\\par "
      "<DETAIL_START><A><2> Do not Delete this string ! ------------------------\\par "
      "[GET|DevName] [GET|DevPath]\\tab [DEVICE|Info|System] [DEVICE|Computer|CPU] [OTHER|Main|aModel]\\par "
      "<DETAIL_END>\\par Конец\\par}");
  auto read = console::reports::ReadRtf(rtf);
  if (!read) return 1;
  console::reports::TReportsSetup setup;
  setup.SetTemplate(std::move(*read));
  console::reports::ExpandOptions options;
  options.selected = core.model().First();
  start = std::chrono::steady_clock::now();
  const console::reports::ExpandResult user =
      console::reports::MakeUserReports(setup, console::reports::SourcesOf(core, today), options);
  Report("user report, whole enterprise", Seconds(start), std::to_string(user.detail_rows) + " detail rows");

  // The whole process, after this console has closed.
  const std::string program = core.program_folder();
  core.Close();
  const std::string command = std::string("'") + ORDLA_BINARY + "' --batch report svod --home '" + program +
                              "' --out '" + program + "svod.rtf' >/dev/null 2>&1 </dev/null";
  start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  Report("ordla --batch report svod", Seconds(start), status == 0 ? "exit 0" : "FAILED");
  return status == 0 ? 0 : 1;
}

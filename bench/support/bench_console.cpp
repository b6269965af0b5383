/*
 * Lays out a program folder on disk and describes a console that runs in it. The folder has to be
 * made before the console starts, because the environment only joins names onto the same prefix
 * and creates nothing.
 */
#include "bench/support/bench_console.h"

#include <cstdio>
#include <filesystem>

#include "console/archive/tables.h"

namespace bench {

bool MakeProgramFolder(const std::string& program, const std::string& extra_ini) {
  const std::string base = program + "BASE/";
  std::error_code error;
  std::filesystem::create_directories(base, error);
  if (error || !console::archive::CreateEmptyTables(base, {2024, 3, 5, 14, 7, 0, 0}).ok()) {
    std::fprintf(stderr, "cannot make the tables in %s\n", base.c_str());
    return false;
  }
  std::FILE* ini = std::fopen((program + "ordla.ini").c_str(), "wb");
  if (!ini) {
    std::fprintf(stderr, "cannot write %sordla.ini\n", program.c_str());
    return false;
  }
  // The extra settings land between [Program] and [Users], so they must be whole sections that end
  // with a line break.
  std::fprintf(ini, "[Program]\r\nMainProgram=%sordla %s\r\n%s[Users]\r\nBENCH=0\r\n", program.c_str(),
               std::string(console::archive::kVersion).c_str(), extra_ini.c_str());
  // A write error may surface only when the buffer is flushed at the close, so the close decides
  // the result.
  return std::fclose(ini) == 0;
}

console::archive::ConsoleEnvironment BenchEnvironment(const std::string& program) {
  console::archive::ConsoleEnvironment environment;
  environment.logon_name = "bench";
  environment.computer_name = "bench-pc";
  environment.lock_folder = program + "lock";
  environment.executable_path = program + "ordla";
  environment.defaults = console::archive::PlatformDefaults{program + "ordla.tmp", program + "DATA"};
  return environment;
}

}  // namespace bench

// Converts a foreign report by conversion rules, both made from the input (the rules
// file, then the report), the way the archive update does before it reads a file, and
// checks what the update relies on: the answer is the report itself or the converted
// file, the converted file reads back as a configuration file with a MAC address of
// at least twelve characters, and converting again gives the same file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/fuzz/fuzz_support.h"
#include "console/update/foreign_format.h"
#include "console/util/tux_ini_file.h"

namespace {

using console::update::ConversionState;
using console::update::ForeignFormatContext;
using console::util::Lines;
using console::util::TuxIniFile;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> parts = fuzz::Parts(input, 2);
  fuzz::ClearScratch();
  fuzz::WriteScratch(console::update::kConversionRulesFile, parts[0]);
  const std::string report = fuzz::WriteScratch("report.ini", parts[1]);
  std::filesystem::create_directory(fuzz::ScratchFolder() / "out");

  ForeignFormatContext ctx;
  ctx.base_folder = fuzz::ScratchFolder().string();
  ctx.root_folder = (fuzz::ScratchFolder() / "out").string();
  const std::string target = ctx.root_folder + "/" + console::update::kConversionTargetFile;

  ConversionState state;
  const std::string result = console::update::CheckIniFormat(report, ctx, state);
  if (result == report) {
    FUZZ_CHECK(!std::filesystem::exists(target));
    return 0;
  }
  FUZZ_CHECK(result == target);
  const std::string converted = ReadAll(target);

  auto file = TuxIniFile::Create(target, true);
  FUZZ_CHECK(file.ok());
  FUZZ_CHECK((*file)->ReadString("Info", "MAC_Addr", "").size() >= 12);
  Lines sections;
  (*file)->ReadSections(sections);
  for (int i = 0; i < (*file)->Sections().Count(); ++i) {
    for (const std::string& line : (*file)->Sections().LinesOf(i)) {
      FUZZ_CHECK(line.find('=') != std::string::npos);
      FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    }
  }

  // A second conversion with a fresh state overwrites the converted file with the same.
  ConversionState fresh;
  FUZZ_CHECK(console::update::CheckIniFormat(report, ctx, fresh) == target);
  FUZZ_CHECK(ReadAll(target) == converted);
  return 0;
}

#pragma once

// Conversion of foreign inventory reports into the configuration-file form before the
// archive update reads them. A report of the format "aida32" (a section name holding
// "AIDA32 ") is rewritten into "ordlatmp.ini" by the rules of section [aida32] of the
// rules file "cfg_conv" in the base folder; every other file is read as it is.
//
// A rule line is target "=" template. The template names source values as
// [Section]<Key> (a key may hold a counter "{N}" that makes the rule repeat with N,
// N+1, ... while some counted key still has a value) joined with literal text; the
// target is [Section]Key or <Section>Key, a missing section meaning the previous
// rule's. Values go under Key alone, or under Key0, Key1, ... by a running index that
// continues over rules into the same section.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/util/tux_ini_file.h"

namespace console::update {

inline constexpr char kConversionRulesFile[] = "cfg_conv";
inline constexpr char kConversionTargetFile[] = "ordlatmp.ini";

struct ForeignFormatContext {
  std::string base_folder;  // holds "cfg_conv"
  bool use_work_dir = false;
  std::string work_dir;
  // Where the converted file goes without the copy option; tests pass a temporary
  // folder instead of the drive root.
  std::string root_folder = "c:\\";
  // The console log; may be empty.
  std::function<void(const std::string&)> log;
};

// The running index and the section of the last rule written. Both outlive a single
// conversion: the caller keeps one object for the life of the program, and only a
// change of target section resets the index.
class ConversionState {
 public:
  // Section used by a rule whose target names none, before any rule named one.
  static constexpr char kNoSection[] = "Error";

  const std::string& Section() const { return section_; }
  std::optional<long long> Index() const { return index_; }

  // Makes `section` the current one; a different section unsets the index.
  void Target(const std::string& section);
  void SetIndex(long long index) { index_ = index; }

 private:
  std::string section_ = kNoSection;
  std::optional<long long> index_;
};

// The path to read for `path`: the converted "ordlatmp.ini" when `path` is an aida32
// report and its conversion succeeded, otherwise `path` itself. Failures go to the log.
std::string CheckIniFormat(const std::string& path, const ForeignFormatContext& ctx, ConversionState& state);
// The same for `source`, the file under `path` the caller has loaded already: the
// update reads every file anyway and need not load it twice.
std::string CheckIniFormat(const std::string& path, console::util::TuxIniFile& source, const ForeignFormatContext& ctx,
                           ConversionState& state);

// The values one rule's template yields from the source, one per pass.
std::vector<std::string> GetStrings(const std::string& rule, console::util::TuxIniFile& source);

// Writes the values into the target named by the rule.
void WriteStrings(const std::string& rule, console::util::TuxIniFile& target, const std::vector<std::string>& values,
                  ConversionState& state);

// Brings [Info] MAC_Addr of a converted file to twelve upper-case characters without
// "-", left-padded with "0"; a file without it gets "00000BAD_MAC", so all such files
// share one archive entry.
void FixMacAddr(console::util::TuxIniFile& target);

}  // namespace console::update

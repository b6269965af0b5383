/*
 * Stores a list by overwriting the numbered keys in place and then clearing from the next number
 * on, so that a shorter list leaves no tail of a longer one. With two entries over keys 0 to 3,
 * keys 0 and 1 are rewritten and 2 and 3 deleted. Clearing and reading both stop at the first gap.
 */
#include "shared/ini/numbered_keys.h"

namespace shared::ini {
namespace {

std::string NumberedKey(std::string_view prefix, int number) { return std::string(prefix) + std::to_string(number); }

}  // namespace

void ClearParam(ProfileFile& file, std::string_view section, int first, std::string_view prefix) {
  for (int n = first;; ++n) {
    const std::string key = NumberedKey(prefix, n);
    // A stored value of "?" looks like a missing key here and also ends the clearing.
    if (file.ReadString(section, key, "?") == "?") return;
    file.DeleteKey(section, key);
  }
}

void WriteNumberedList(ProfileFile& file, std::string_view section, std::string_view prefix,
                       const std::vector<std::string>& entries, int first) {
  int n = first;
  for (const std::string& entry : entries) file.WriteString(section, NumberedKey(prefix, n++), entry);
  ClearParam(file, section, n, prefix);
}

std::vector<std::string> ReadNumberedList(const ProfileFile& file, std::string_view section,
                                          std::string_view prefix, int first) {
  std::vector<std::string> values;
  // HasKey, unlike a comparison with a default, keeps entries whose value is empty.
  for (int n = first; file.HasKey(section, NumberedKey(prefix, n)); ++n) {
    values.push_back(file.ReadString(section, NumberedKey(prefix, n), ""));
  }
  return values;
}

}  // namespace shared::ini

#pragma once

// The ordered sections of a TuxIniFile, each owning its list of lines, with a lookup
// that starts where the last one hit.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/util/strings_files.h"

namespace console::util {

class TSectionList {
 public:
  int Count() const { return static_cast<int>(entries_.size()); }
  const std::string& Name(int index) const { return entries_[index].name; }
  Lines& LinesOf(int index) { return *entries_[index].lines; }
  const Lines& LinesOf(int index) const { return *entries_[index].lines; }

  // Case-blind search (Latin and Cyrillic letters) that starts at the remembered
  // position, runs to the end, wraps to the start and stops just before that
  // position; a hit becomes the remembered position. -1 when not found.
  int IndexOf(std::string_view name);
  // Appends a section (same-named ones are allowed) and returns its index.
  int Add(std::string name);
  // Removes a section with its lines; the remembered position returns to 0.
  void Delete(int index);
  // Keeps the sections whose flag is set, in order; the remembered position returns to 0.
  void Retain(const std::vector<bool>& keep);
  void Clear();

 private:
  struct Entry {
    std::string name;
    std::string folded;
    std::unique_ptr<Lines> lines;
  };
  std::vector<Entry> entries_;
  int position_ = 0;
};

}  // namespace console::util

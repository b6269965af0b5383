#include "console/update/mac_vendor_list.h"

#include "console/util/strings_files.h"
#include "platform/api/file_system.h"

namespace console::update {

void MacVendorList::Load() {
  loaded_ = true;
  // A missing list is not retried: the file is looked for once a program run.
  if (!platform::FileExists(path_)) return;
  auto data = platform::ReadWholeFile(path_);
  if (!data) return;
  size_t pos = 0;
  std::string line;
  while (util::ReadTextLine(*data, pos, line)) lines_.push_back(line);
}

const std::string* MacVendorList::Find(std::string_view prefix) {
  if (!loaded_) Load();
  if (prefix.empty()) return nullptr;
  for (const std::string& line : lines_) {
    if (std::string_view(line).substr(0, prefix.size()) == prefix) return &line;
  }
  return nullptr;
}

}  // namespace console::update

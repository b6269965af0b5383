#pragma once

// The administrator's list of network-card makers: one maker a line, six upper-case
// hexadecimal digits (the first three bytes of an adapter address), then the name.
// Read once, at the first lookup, and kept for the life of the object.

#include <string>
#include <string_view>
#include <vector>

namespace console::update {

class MacVendorList {
 public:
  explicit MacVendorList(std::string path) : path_(std::move(path)) {}

  // The first line, untrimmed, that begins with `prefix` (compared as it stands, the
  // line's case unchanged); nullptr for none or for an empty prefix.
  const std::string* Find(std::string_view prefix);
  bool loaded() const { return loaded_; }

 private:
  void Load();

  std::string path_;
  bool loaded_ = false;
  std::vector<std::string> lines_;
};

}  // namespace console::update

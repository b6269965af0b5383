#pragma once

// What tells one version of a file from another without reading it: which file stands
// under the name, its size and its times. A safe replacement puts a new file under the
// name, so a save by another program changes the identity even within the resolution
// of the modification time.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/api/file_times.h"

namespace platform {

struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;  // the file's number on its volume
  std::uint64_t size = 0;
  FileTime modified;
  FileTime changed;  // the last change of the file or of its entry

  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// Nothing when the file does not exist.
std::optional<FileIdentity> FileIdentityOf(const std::string& path);

}  // namespace platform

#pragma once

// A safe replacement of a file written piece by piece, for content too large to be
// gathered in memory first (the pack of a large table): the pieces go to a temporary
// file beside the old one, and Commit flushes it to disk and renames it over the old
// file, as ReplaceFile does. Until Commit the old file stays untouched; a replacement
// dropped without Commit removes its temporary file. Refused while a HeldFile holds
// the path, and no HeldFile starts on it meanwhile.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "shared/util/result.h"

namespace platform {

class StreamedReplacement {
 public:
  static shared::Result<StreamedReplacement> Begin(const std::string& path);

  StreamedReplacement(StreamedReplacement&& other) noexcept;
  StreamedReplacement& operator=(StreamedReplacement&& other) noexcept;
  StreamedReplacement(const StreamedReplacement&) = delete;
  StreamedReplacement& operator=(const StreamedReplacement&) = delete;
  ~StreamedReplacement();

  // Appends the piece to what is written so far.
  shared::Status Write(std::string_view piece);
  // Appends up to `length` bytes from `offset` of an open file, given by the backend's
  // handle of it, copied inside the system where it can (no pass through our memory);
  // the bytes copied, fewer when the file ends first.
  shared::Result<std::uint64_t> WriteFrom(std::intptr_t source, std::uint64_t offset, std::uint64_t length);
  // Overwrites bytes written before (a header whose counts are known only at the end).
  shared::Status WriteAt(std::uint64_t offset, std::string_view bytes);
  // Flushes the new content and puts it under the path. After a failure the old file
  // stays; either way the replacement is finished.
  shared::Status Commit();

 private:
  StreamedReplacement(std::string path, std::string temp, std::intptr_t handle, std::intptr_t old_lock)
      : path_(std::move(path)), temp_(std::move(temp)), handle_(handle), old_lock_(old_lock) {}
  void Abandon();

  std::string path_;
  std::string temp_;  // native name of the temporary file
  std::intptr_t handle_ = -1;
  std::intptr_t old_lock_ = -1;
};

}  // namespace platform

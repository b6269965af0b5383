#pragma once

// A file that several processes append to at once (the console's work log): every
// line goes to the end of the file in one write, so lines of different writers never
// mix and a reader sees whole lines.

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/util/result.h"

namespace platform {

class AppendFile {
 public:
  // Opens or creates the file for appending; other processes may read and append.
  static shared::Result<AppendFile> Open(const std::string& path);

  AppendFile(AppendFile&& other) noexcept;
  AppendFile& operator=(AppendFile&& other) noexcept;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  const std::string& path() const { return path_; }
  // Appends the bytes in a single write at the current end of the file and flushes
  // them; a short write is reported as a failure.
  shared::Status Append(std::string_view bytes);
  void Close();

 private:
  AppendFile(std::string path, std::intptr_t handle) : path_(std::move(path)), handle_(handle) {}

  std::string path_;
  std::intptr_t handle_ = -1;
};

}  // namespace platform

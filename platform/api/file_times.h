#pragma once

// Modification times of files, as the backups compare and keep them.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include "shared/text/date_time.h"
#include "shared/util/result.h"

namespace platform {

struct FileTime {
  std::int64_t seconds = 0;  // since 1 January 1970, UTC
  std::int32_t nanoseconds = 0;

  friend auto operator<=>(const FileTime&, const FileTime&) = default;
};

// Nothing when the file does not exist.
std::optional<FileTime> FileTimeOf(const std::string& path);
shared::Status SetFileTimeOf(const std::string& path, FileTime time);

// The local calendar time of a file time and back.
shared::text::DateTime LocalDateTime(FileTime time);
FileTime FileTimeFromLocal(const shared::text::DateTime& local);

}  // namespace platform

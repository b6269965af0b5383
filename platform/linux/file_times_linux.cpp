/*
 * Reads and sets a file's modification time and converts between FileTime, which counts seconds
 * and nanoseconds from the Unix epoch, and calendar fields in the local time zone. Calendar fields
 * stop at milliseconds, so a round trip through them drops the finer digits.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/api/file_times.h"
#include "shared/text/codepage.h"

namespace platform {

std::optional<FileTime> FileTimeOf(const std::string& path) {
  struct stat st {};
  if (::stat(shared::text::Cp1251ToUtf8(path).c_str(), &st) != 0) return std::nullopt;
  return FileTime{static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int32_t>(st.st_mtim.tv_nsec)};
}

shared::Status SetFileTimeOf(const std::string& path, FileTime time) {
  timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is; tv_sec is then ignored.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(time.seconds);
  times[1].tv_nsec = time.nanoseconds;
  if (::utimensat(AT_FDCWD, shared::text::Cp1251ToUtf8(path).c_str(), times, 0) != 0)
    return shared::Error{std::string("Cannot set file time (") + std::strerror(errno) + ")", path};
  return shared::Status::Ok();
}

shared::text::DateTime LocalDateTime(FileTime time) {
  const time_t seconds = static_cast<time_t>(time.seconds);
  std::tm tm{};
  ::localtime_r(&seconds, &tm);
  // tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2. Of 123456789
  // nanoseconds, 123 milliseconds remain.
  return {tm.tm_year + 1900,
          tm.tm_mon + 1,
          tm.tm_mday,
          tm.tm_hour,
          tm.tm_min,
          tm.tm_sec,
          static_cast<int>(time.nanoseconds / 1000000)};
}

FileTime FileTimeFromLocal(const shared::text::DateTime& local) {
  std::tm tm{};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  // A negative value makes mktime work out itself whether summer time applies on that date.
  tm.tm_isdst = -1;
  return FileTime{static_cast<std::int64_t>(::mktime(&tm)), local.millisecond * 1000000};
}

}  // namespace platform

/*
 * Creates locked temporary files and removes those that no writer holds any more. The flock
 * connects the two sides: CreateLockedTemporary returns a descriptor that holds it, and
 * RemoveAbandonedTemporaries deletes a file only after getting the same lock without waiting.
 * IsReplacementTemporaryName limits the clean-up to names of the form the creating side makes.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/api/abandoned_temporaries.h"
#include "platform/linux/replacement_temporary.h"
#include "shared/text/codepage.h"

namespace platform {
namespace linux_io {

shared::Result<LockedTemporary> CreateLockedTemporary(const std::string& native, const std::string& path) {
  const size_t slash = native.rfind('/');
  // "/a/b.txt" gives the pattern "/a/.b.txt.XXXXXX"; a bare "b.txt" gives "./.b.txt.XXXXXX".
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
  const std::string base = slash == std::string::npos ? native : native.substr(slash + 1);
  const std::string pattern = folder + "/." + base + ".XXXXXX";
  for (int attempt = 0; attempt < 8; ++attempt) {
    // mkostemp writes over the X characters, so each attempt needs a fresh copy of the pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return shared::Error{std::string("Cannot create temporary file (") + std::strerror(errno) + ")", path};
    // Waits only for a clean-up that took the fresh file for abandoned; such a file
    // has no name any more once the lock comes free, and a new one is made.
    int locked = -1;
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat st {};
    // A link count of 0 means the file was unlinked before the lock was obtained; the next attempt
    // then makes another. The caller must keep the descriptor open, since closing it gives up the
    // lock.
    if (locked == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return LockedTemporary{fd, std::string(name.data())};
    // Saved because close and unlink may change errno.
    const int code = errno;
    ::close(fd);
    if (locked != 0) {
      ::unlink(name.data());
      return shared::Error{std::string("Cannot lock temporary file (") + std::strerror(code) + ")", path};
    }
  }
  return shared::Error{"Cannot create temporary file (removed again and again)", path};
}

}  // namespace linux_io

bool IsReplacementTemporaryName(std::string_view name) {
  constexpr size_t kSuffix = 6;
  // "." + at least one character + "." + six letters or digits.
  if (name.size() < 1 + 1 + 1 + kSuffix || name.front() != '.') return false;
  if (name[name.size() - kSuffix - 1] != '.') return false;
  for (size_t i = name.size() - kSuffix; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // The test for 0x80 keeps the answer independent of the locale, in which isalnum may accept
    // higher bytes.
    if (c >= 0x80 || std::isalnum(c) == 0) return false;
  }
  return true;
}

// With an empty of_file the temporaries of any file are candidates. Otherwise the length must fit
// as well: for "a" the name ".a.b.abcdef" starts with ".a." but has 11 characters instead of 9,
// and belongs to "a.b".
std::vector<AbandonedTemporary> RemoveAbandonedTemporaries(const std::string& folder, std::string_view of_file) {
  std::vector<AbandonedTemporary> removed;
  const std::string prefix = of_file.empty() ? std::string() : "." + shared::text::Cp1251ToUtf8(of_file) + ".";
  const auto wanted = [&prefix](std::string_view name) {
    return IsReplacementTemporaryName(name) &&
           (prefix.empty() || (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix));
  };
  std::string native = shared::text::Cp1251ToUtf8(folder);
  if (native.empty()) native = ".";
  if (native.back() != '/') native += '/';
  DIR* dir = ::opendir(native.c_str());
  if (dir == nullptr) return removed;
  // Names are collected first, so that nothing is deleted while the folder is still being read.
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(dir)) {
    if (wanted(entry->d_name)) candidates.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : candidates) {
    const std::string path = native + name;
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) continue;
    // The entry may have been exchanged since lstat: O_NOFOLLOW refuses a link, and O_NONBLOCK
    // keeps a FIFO from holding up the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {};
    // The writer's lock, if any, stays with its file; only a free one is taken, and
    // the name must still lead to the very file that was locked.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino && S_ISREG(held.st_mode) &&
        ::unlink(path.c_str()) == 0) {
      // Reached with the file unlinked while its lock was still held, so a writer waiting for that
      // lock finds a link count of 0 and starts again.
      removed.push_back({shared::text::Utf8ToCp1251(name), static_cast<std::uint64_t>(held.st_size)});
    }
    ::close(fd);
  }
  return removed;
}

}  // namespace platform

#pragma once

// What the Windows backend's files share: paths of the system text (code page 1251)
// turned into the wide form the W functions take, system errors as the programs
// report them, handles closed on every path out, and the temporary files of the
// safe replacements.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// The A/W macros of these names would rename the platform's own functions.
#undef CopyFile
#undef ReplaceFile

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/util/result.h"

namespace platform::windows_io {

// Code page 1251 to UTF-16, as the programs keep their texts.
std::wstring Wide(std::string_view cp1251);
// UTF-16 to code page 1251; false when a character has no form in the code page.
bool NarrowExact(std::wstring_view wide, std::string* cp1251);
// UTF-16 to code page 1251 with "?" for the characters the code page lacks.
std::string Narrow(std::wstring_view wide);

shared::Error SystemError(const std::string& what, const std::string& path, DWORD code = ::GetLastError());

inline std::intptr_t ToInt(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }
inline HANDLE ToHandle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE Take() {
    HANDLE h = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return h;
  }
  void Close() {
    if (valid()) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// Readers share everything: a file being replaced or deleted under a reader never
// makes the reader or the writer fail.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Whole writes: WriteFile may write less than asked.
bool WriteAll(HANDLE handle, std::string_view data);
bool WriteAllAt(HANDLE handle, std::string_view data, std::uint64_t offset);
// Reads up to `size` bytes at `offset`; false on an error.
bool ReadAt(HANDLE handle, std::uint64_t offset, char* data, size_t size, size_t* done);

struct Temporary {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring name;  // the whole path
};

// Creates "." + base name + "." + six letters or digits beside `path` (a path of
// the system text) and keeps it open: the clean-up of abandoned temporaries opens a
// file exclusively before it deletes it, so a temporary whose writer lives is never
// taken, and one whose writer died is closed by the system and can go.
shared::Result<Temporary> CreateTemporary(const std::string& path);

// Renames the flushed temporary over the file under `path` in one step, written
// through to the disk before it returns.
shared::Status CommitTemporary(const std::wstring& temporary, const std::string& path);

// The byte whose lock is the hold of a HeldFile (and of a file being replaced): far
// beyond any content and beyond the ranges FileLock takes, so that the mandatory
// Windows locks never stand in the way of a read or a table lock.
constexpr std::uint64_t kHoldOffset = std::uint64_t{1} << 62;
// Takes the hold on an open file at once; false when another open holds it.
bool LockHold(HANDLE handle);

// Opens the file under the path for writing while it is being replaced, so that no
// HeldFile starts in between; refuses while a HeldFile holds it. An invalid handle
// when there is no file.
shared::Result<HANDLE> HoldExisting(const std::string& path);

}  // namespace platform::windows_io

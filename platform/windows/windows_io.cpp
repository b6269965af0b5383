/*
 * Turns code page 1251 strings into the UTF-16 that Windows calls take and back again, moves whole
 * buffers through file handles, and replaces files by way of a temporary. A replacement starts
 * with CreateTemporary, which hands out an open handle and a name; once the data is written,
 * CommitTemporary renames that name over the target. HoldExisting opens a file already there and
 * locks one byte of it through LockHold, so a second holder is turned away. Failures leave as
 * error values built by SystemError, or as false with the system's last error left to the caller.
 */
#include "platform/windows/windows_io.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace platform::windows_io {

constexpr UINT kCodePage = 1251;

// The first conversion call only measures and the second fills the string. Empty input returns
// early because the system call treats a zero length as an error.
std::wstring Wide(std::string_view cp1251) {
  if (cp1251.empty()) return {};
  const int size = ::MultiByteToWideChar(kCodePage, 0, cp1251.data(), static_cast<int>(cp1251.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(kCodePage, 0, cp1251.data(), static_cast<int>(cp1251.size()), wide.data(), size);
  return wide;
}

// False means some character has no place in code page 1251; the text is filled in even then, with
// the default character in the gaps. Best-fit mapping is off because a look-alike letter would
// pass as exact and yield the name of a different file.
bool NarrowExact(std::wstring_view wide, std::string* cp1251) {
  cp1251->clear();
  if (wide.empty()) return true;
  BOOL lost = FALSE;
  const int size = ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, &lost);
  cp1251->assign(static_cast<size_t>(size), '\0');
  lost = FALSE;
  ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), cp1251->data(),
                        size, nullptr, &lost);
  return lost == FALSE;
}

std::string Narrow(std::wstring_view wide) {
  std::string text;
  NarrowExact(wide, &text);
  return text;
}

// The system's text ends in a full stop and a line break, which are cut so that it fits inside the
// brackets: code 5 on an English system gives "Cannot open file (Access is denied)". A code
// without a text becomes "error" and its number.
shared::Error SystemError(const std::string& what, const std::string& path, DWORD code) {
  wchar_t* message = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text;
  if (length > 0 && message != nullptr) {
    text = Narrow(std::wstring_view(message, length));
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
      text.pop_back();
  }
  if (message != nullptr) ::LocalFree(message);
  if (text.empty()) text = "error " + std::to_string(code);
  return shared::Error{what + " (" + text + ")", path};
}

bool WriteAll(HANDLE handle, std::string_view data) {
  while (!data.empty()) {
    // WriteFile counts in 32 bits, so a larger buffer goes out in pieces of at most 1 GiB.
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(handle, data.data(), piece, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

// Each piece carries its own offset, split into two 32-bit halves, so the place written does not
// depend on the handle's file pointer.
bool WriteAllAt(HANDLE handle, std::string_view data, std::uint64_t offset) {
  while (!data.empty()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(handle, data.data(), piece, &written, &at) || written == 0) return false;
    data.remove_prefix(written);
    offset += written;
  }
  return true;
}

// True with *done below size means the file ended first. Asking for 100 bytes at offset 950 of a
// 1000-byte file reads 50, meets the end on the next pass and returns true with *done at 50.
bool ReadAt(HANDLE handle, std::uint64_t offset, char* data, size_t size, size_t* done) {
  *done = 0;
  while (*done < size) {
    OVERLAPPED at{};
    const std::uint64_t position = offset + *done;
    at.Offset = static_cast<DWORD>(position);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(size - *done, 1u << 30));
    DWORD read = 0;
    if (!::ReadFile(handle, data + *done, piece, &read, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) return true;
      return false;
    }
    if (read == 0) return true;
    *done += read;
  }
  return true;
}

namespace {

// The counter separates calls within one clock tick, and the process id separates programs.
// IsReplacementTemporaryName and RemoveAbandonedTemporaries expect exactly six ASCII letters or
// digits, so length and alphabet must change together with them.
std::wstring RandomSuffix() {
  static std::atomic<unsigned> counter{0};
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  std::uint64_t seed = static_cast<std::uint64_t>(now.QuadPart) * 6364136223846793005ULL +
                       (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 20) + counter.fetch_add(1) * 1442695040888963407ULL;
  std::wstring suffix;
  for (int i = 0; i < 6; ++i) {
    seed ^= seed >> 29;
    seed *= 0xBF58476D1CE4E5B9ULL;
    suffix += static_cast<wchar_t>(kLetters[(seed >> 33) % 62]);
  }
  return suffix;
}

}  // namespace

shared::Result<Temporary> CreateTemporary(const std::string& path) {
  const std::wstring wide = Wide(path);
  const size_t slash = wide.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : wide.substr(0, slash + 1);
  const std::wstring base = slash == std::wstring::npos ? wide : wide.substr(slash + 1);
  for (int attempt = 0; attempt < 16; ++attempt) {
    // "C:\data\stock.db" gives "C:\data\.stock.db." plus six characters. Staying in the target's
    // folder keeps the later rename on one volume.
    std::wstring name = folder + L"." + base + L"." + RandomSuffix();
    // Shared in every way, and without the DELETE right (the rename asks for it
    // itself): after the rename this handle holds the file, and readers that do not
    // share deletion must still open it. The clean-up's open shares nothing, so it
    // fails for as long as this handle is open.
    HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return Temporary{handle, std::move(name)};
    // Only a name already taken is worth another suffix; other failures would repeat, so they are
    // reported at once.
    if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
      return SystemError("Cannot create temporary file", path);
  }
  return shared::Error{"Cannot create temporary file (every name is taken)", path};
}

shared::Status CommitTemporary(const std::wstring& temporary, const std::string& path) {
  const std::wstring target = Wide(path);
  // A reader that has the file open on a system without rename-over-open-files makes
  // the rename fail for a moment; it is tried again before it is reported.
  for (int attempt = 0;; ++attempt) {
    if (::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return shared::Status::Ok();
    const DWORD code = ::GetLastError();
    // Attempts 0 to 19 each wait 50 ms and attempt 20 reports, so a blocked target holds the
    // calling thread for about a second.
    if (attempt >= 20 || (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION))
      return SystemError("Cannot replace file", path, code);
    ::Sleep(50);
  }
}

shared::Result<HANDLE> HoldExisting(const std::string& path) {
  Handle old(::CreateFileW(Wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr));
  if (!old.valid()) {
    const DWORD code = ::GetLastError();
    // A missing file counts as success with INVALID_HANDLE_VALUE, so callers must test the handle
    // as well as the result.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return INVALID_HANDLE_VALUE;
    if (code == ERROR_SHARING_VIOLATION) return shared::Error{"File is in use by another program", path};
    return SystemError("Cannot open file", path, code);
  }
  if (!LockHold(old.get())) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_LOCK_VIOLATION) return shared::Error{"File is in use by another program", path};
    return SystemError("Cannot lock file", path, code);
  }
  // Take passes the open handle to the caller; the lock lasts until that handle is closed.
  return old.Take();
}

// Fails at once instead of waiting when another handle holds the byte. Windows allows locking a
// range past the end of the file, so the byte need not exist.
bool LockHold(HANDLE handle) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(kHoldOffset);
  at.OffsetHigh = static_cast<DWORD>(kHoldOffset >> 32);
  return ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != FALSE;
}

}  // namespace platform::windows_io

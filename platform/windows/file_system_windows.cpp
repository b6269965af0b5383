// Files on Windows: wide paths from the system text, readers that share everything,
// and the safe replacement of a flushed temporary renamed over the file.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/api/append_file.h"
#include "platform/api/crash_point.h"
#include "platform/api/file_identity.h"
#include "platform/api/file_rename.h"
#include "platform/api/file_system.h"
#include "platform/api/file_times.h"
#include "platform/api/scratch_copy.h"
#include "platform/api/streamed_replace.h"
#include "platform/windows/windows_io.h"

namespace platform {
namespace {

using shared::Error;
using windows_io::Handle;
using windows_io::SystemError;
using windows_io::Wide;

// The most that is read into memory at once, 512 MiB; a file of exactly this size is still
// accepted.
constexpr std::uint64_t kMaxReadSize = 512ULL * 1024 * 1024;
// The copying buffer is at most 1 MiB, and CopyFile reaches its crash point after each such piece.
constexpr std::uint64_t kCopyPiece = 1024 * 1024;
// FILETIME counts 100 ns from 1601; the programs count seconds from 1970.
constexpr std::int64_t kEpochDifference = 116444736000000000LL;

DWORD Attributes(const std::string& path) { return ::GetFileAttributesW(Wide(path).c_str()); }

// The flag tells the cache to expect reading from start to end. On failure the invalid handle goes
// back to the caller, who must test it before another call changes the last error.
HANDLE OpenForReading(const std::string& path) {
  return ::CreateFileW(Wide(path).c_str(), GENERIC_READ, windows_io::kShareAll, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

Result<std::uint64_t> SizeOf(HANDLE handle, const std::string& path) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle, &size)) return SystemError("Cannot read file", path);
  return static_cast<std::uint64_t>(size.QuadPart);
}

Result<std::string> ReadAllFrom(HANDLE handle, const std::string& path) {
  auto size = SizeOf(handle, path);
  if (!size.ok()) return size.error();
  // Checked before the string is allocated, so a huge file costs no memory.
  if (*size > kMaxReadSize) return Error{"File is too large", path};
  std::string content(static_cast<size_t>(*size), '\0');
  size_t done = 0;
  if (!windows_io::ReadAt(handle, 0, content.data(), content.size(), &done)) return SystemError("Cannot read file", path);
  // A file cut shorter between the size query and the read gives fewer bytes, and the zero padding
  // must go. Bytes appended after the size query are not read.
  content.resize(done);
  return content;
}

FileTime FromFiletime(const FILETIME& time) {
  const std::int64_t ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) -
      kEpochDifference;
  std::int64_t seconds = ticks / 10000000;
  std::int64_t rest = ticks % 10000000;
  // Division rounds towards zero, so times before 1970 need a correction to keep the nanoseconds
  // from being negative. For ticks of -1, seconds is 0 and rest is -1, which become -1 and
  // 9999999, that is 999999900 ns.
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  return FileTime{seconds, static_cast<std::int32_t>(rest * 100)};
}

// The reverse of FromFiletime, except that what is finer than 100 ns is cut: 250 ns becomes 2
// ticks and comes back as 200 ns.
FILETIME ToFiletime(FileTime time) {
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(time.seconds * 10000000 + time.nanoseconds / 100 + kEpochDifference);
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Writes the content to a new temporary beside the file, flushes it and renames it
// over the file; the handle returned stays open on what is now the file under the path.
// The hold on the old file is closed (and set invalid) just before the rename; a
// failure before that leaves it to the caller.
Result<HANDLE> WriteTemporary(const std::string& path, std::string_view content, HANDLE& old_hold) {
  auto temp = windows_io::CreateTemporary(path);
  if (!temp.ok()) return temp.error();
  Handle handle(temp->handle);
  // Takes the error code first, because closing and deleting may change it, and closes the handle
  // before the delete.
  auto fail = [&](const char* what) -> Result<HANDLE> {
    const DWORD code = ::GetLastError();
    handle.Close();
    ::DeleteFileW(temp->name.c_str());
    return SystemError(what, path, code);
  };
  // The flush comes before the rename, so that the path never names content that is still only in
  // the cache.
  if (!windows_io::WriteAll(handle.get(), content)) return fail("Cannot write file");
  if (!::FlushFileBuffers(handle.get())) return fail("Cannot flush file");
  // Locked while it still has its temporary name, so the new file is already held at the moment it
  // appears under the path.
  if (!windows_io::LockHold(handle.get())) return fail("Cannot lock file");
  // The old file's hold ends only now: a system that cannot rename over an open file
  // would refuse the rename while it stands.
  if (old_hold != INVALID_HANDLE_VALUE) ::CloseHandle(old_hold);
  // Tells the caller that the hold is gone, so that it is not closed a second time.
  old_hold = INVALID_HANDLE_VALUE;
  if (Status renamed = windows_io::CommitTemporary(temp->name, path); !renamed) {
    handle.Close();
    ::DeleteFileW(temp->name.c_str());
    return renamed.error();
  }
  // The handle leaves the wrapper still open and locked; the caller must close it or keep it as
  // its hold.
  return handle.Take();
}

}  // namespace

char PathSeparator() { return '\\'; }
bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }
// "C:\a" and "C:/a" are absolute, and so is any path that starts with a separator, such as a
// network path. "C:a" is not, since it depends on the drive's current folder.
bool IsAbsolutePath(std::string_view path) {
  if (path.size() >= 3 && path[1] == ':' && IsPathSeparator(path[2])) return true;
  return !path.empty() && IsPathSeparator(path.front());
}

// False for a folder as well as for a missing path or one whose attributes cannot be read.
bool FileExists(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExists(const std::string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

Result<std::string> ReadWholeFile(const std::string& path) {
  // Without this test, opening a folder would fail with a misleading access error.
  if (FolderExists(path)) return Error{"Cannot read file (it is a folder)", path};
  Handle handle(OpenForReading(path));
  if (!handle.valid()) return SystemError("Cannot open file", path);
  return ReadAllFrom(handle.get(), path);
}

// Holds the old file while the new content is written, so a file in use elsewhere is refused
// before anything is created.
Status ReplaceFile(const std::string& path, std::string_view content) {
  auto old = windows_io::HoldExisting(path);
  if (!old.ok()) return old.error();
  HANDLE hold = *old;
  auto written = WriteTemporary(path, content, hold);
  // Still valid only if WriteTemporary failed before it reached the rename; otherwise it has
  // closed the hold itself.
  if (hold != INVALID_HANDLE_VALUE) ::CloseHandle(hold);
  if (!written.ok()) return written.error();
  ::CloseHandle(*written);
  return Status::Ok();
}

// A name that exists already counts as success, so callers need no test beforehand. The parent
// folder must exist.
Status CreateFolder(const std::string& path) {
  if (!::CreateDirectoryW(Wide(path).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
    return SystemError("Cannot create folder", path);
  return Status::Ok();
}

Status RemoveFile(const std::string& path) {
  if (!::DeleteFileW(Wide(path).c_str())) return SystemError("Cannot delete file", path);
  return Status::Ok();
}

// Reads the size from the directory information without opening the file, so another program's
// open does not get in the way. A high half of 1 and a low half of 5 give 4294967301.
std::optional<std::uint64_t> FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Copies through a StreamedReplacement, so the target keeps its old content until Commit, and each
// error return before that deletes the temporary.
Status CopyFile(const std::string& from, const std::string& to, CopyTime time) {
  if (FolderExists(from)) return Error{"Cannot read file (it is a folder)", from};
  Handle in(OpenForReading(from));
  if (!in.valid()) return SystemError("Cannot open file", from);
  auto size = SizeOf(in.get(), from);
  if (!size.ok()) return size.error();
  FILETIME modified{};
  ::GetFileTime(in.get(), nullptr, nullptr, &modified);
  auto target = StreamedReplacement::Begin(to);
  if (!target.ok()) return target.error();
  // The length the file had at the start: a file that another console keeps appending
  // to (the shared work log) is not followed for ever.
  for (std::uint64_t offset = 0; offset < *size;) {
    // A source of 2.5 MiB goes over in pieces of 1, 1 and 0.5 MiB.
    auto n = target->WriteFrom(windows_io::ToInt(in.get()), offset, std::min(*size - offset, kCopyPiece));
    if (!n.ok()) return n.error();
    // The source has become shorter since its size was taken; the copy then ends at what could be
    // read.
    if (*n == 0) break;
    offset += *n;
    CrashPoint("copy.after_piece");
  }
  // The time is set only after this, since Commit closes the written file and the path then names
  // the copy.
  if (Status committed = target->Commit(); !committed) return committed;
  // The time the source had when the copy began, as the backups compare it.
  if (time == CopyTime::kKeep) return SetFileTimeOf(to, FromFiletime(modified));
  return Status::Ok();
}

// Opens the existing file and locks its hold byte. Both a program that does not share the file and
// another holder of the lock are reported as the file being in use.
Result<HeldFile> HeldFile::Acquire(const std::string& path) {
  Handle handle(::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, windows_io::kShareAll, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) {
    if (::GetLastError() == ERROR_SHARING_VIOLATION) return Error{"File is in use by another program", path};
    return SystemError("Cannot open file", path);
  }
  if (!windows_io::LockHold(handle.get())) {
    if (::GetLastError() == ERROR_LOCK_VIOLATION) return Error{"File is in use by another program", path};
    return SystemError("Cannot lock file", path);
  }
  return HeldFile(path, windows_io::ToInt(handle.Take()));
}

// Writes the file, replacing one that exists, and keeps the handle from WriteTemporary, so there
// is no moment between creation and hold in which another program could take it.
Result<HeldFile> HeldFile::Create(const std::string& path, std::string_view content) {
  auto old = windows_io::HoldExisting(path);
  if (!old.ok()) return old.error();
  HANDLE hold = *old;
  auto written = WriteTemporary(path, content, hold);
  if (hold != INVALID_HANDLE_VALUE) ::CloseHandle(hold);
  if (!written.ok()) return written.error();
  return HeldFile(path, windows_io::ToInt(*written));
}

HeldFile::HeldFile(HeldFile&& other) noexcept : path_(std::move(other.path_)), handle_(other.handle_) {
  other.handle_ = -1;
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    // Ends the hold on this object's own file before it takes over the other one.
    Release();
    path_ = std::move(other.path_);
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

HeldFile::~HeldFile() { Release(); }

// The lock ends with the handle, and calling this again does nothing.
void HeldFile::Release() {
  if (handle_ != -1) ::CloseHandle(windows_io::ToHandle(handle_));
  handle_ = -1;
}

Result<std::string> HeldFile::Read() const { return ReadAllFrom(windows_io::ToHandle(handle_), path_); }

// Puts new content under the path while the hold passes from the old file to the new one.
Status HeldFile::Replace(std::string_view content) {
  // A copy that WriteTemporary can set invalid; handle_ is brought into line afterwards.
  HANDLE hold = windows_io::ToHandle(handle_);
  auto written = WriteTemporary(path_, content, hold);
  // A failure before the rename keeps the hold; after it the old file is gone anyway.
  if (hold == INVALID_HANDLE_VALUE) handle_ = -1;
  if (!written.ok()) return written.error();
  // The object now holds the new file, so Read and a further Replace work on the new content.
  handle_ = windows_io::ToInt(*written);
  return Status::Ok();
}

// Safe replacement piece by piece.

shared::Result<StreamedReplacement> StreamedReplacement::Begin(const std::string& path) {
  auto old = windows_io::HoldExisting(path);
  if (!old.ok()) return old.error();
  auto temp = windows_io::CreateTemporary(path);
  if (!temp.ok()) {
    // No object owns the hold yet, so it must be closed by hand on this path.
    if (*old != INVALID_HANDLE_VALUE) ::CloseHandle(*old);
    return temp.error();
  }
  std::string name;
  // The temporary's name is kept as system text in temp_; Commit and Abandon widen it again for
  // the Windows calls.
  windows_io::NarrowExact(temp->name, &name);
  return StreamedReplacement(path, name, windows_io::ToInt(temp->handle),
                             *old == INVALID_HANDLE_VALUE ? -1 : windows_io::ToInt(*old));
}

StreamedReplacement::StreamedReplacement(StreamedReplacement&& other) noexcept
    : path_(std::move(other.path_)),
      temp_(std::move(other.temp_)),
      handle_(std::exchange(other.handle_, -1)),
      old_lock_(std::exchange(other.old_lock_, -1)) {}

StreamedReplacement& StreamedReplacement::operator=(StreamedReplacement&& other) noexcept {
  if (this != &other) {
    // Removes this object's unfinished temporary before its name and handle are overwritten.
    Abandon();
    path_ = std::move(other.path_);
    temp_ = std::move(other.temp_);
    handle_ = std::exchange(other.handle_, -1);
    old_lock_ = std::exchange(other.old_lock_, -1);
  }
  return *this;
}

StreamedReplacement::~StreamedReplacement() { Abandon(); }

// The handle is closed before the delete, because Windows does not remove a file while it is open.
// After Commit or a move both handles are -1 and nothing happens.
void StreamedReplacement::Abandon() {
  if (handle_ != -1) {
    ::CloseHandle(windows_io::ToHandle(handle_));
    ::DeleteFileW(Wide(temp_).c_str());
  }
  if (old_lock_ != -1) ::CloseHandle(windows_io::ToHandle(old_lock_));
  handle_ = -1;
  old_lock_ = -1;
}

Status StreamedReplacement::Write(std::string_view piece) {
  if (handle_ == -1) return Error{"Replacement is finished", path_};
  if (!windows_io::WriteAll(windows_io::ToHandle(handle_), piece)) return SystemError("Cannot write file", path_);
  return Status::Ok();
}

// Copies a range of the source to the temporary's file pointer and returns the bytes copied. The
// source offset is given explicitly for each read.
shared::Result<std::uint64_t> StreamedReplacement::WriteFrom(std::intptr_t source, std::uint64_t offset,
                                                             std::uint64_t length) {
  if (handle_ == -1) return Error{"Replacement is finished", path_};
  // Never larger than the range, so a small copy takes a small buffer; a length of 0 skips the
  // loop and returns 0.
  std::vector<char> buffer(static_cast<size_t>(std::min<std::uint64_t>(length, kCopyPiece)));
  std::uint64_t done = 0;
  while (done < length) {
    const size_t wanted = static_cast<size_t>(std::min<std::uint64_t>(length - done, buffer.size()));
    size_t read = 0;
    if (!windows_io::ReadAt(windows_io::ToHandle(source), offset + done, buffer.data(), wanted, &read))
      return SystemError("Cannot read file", path_);
    if (read == 0) break;
    if (!windows_io::WriteAll(windows_io::ToHandle(handle_), std::string_view(buffer.data(), read)))
      return SystemError("Cannot write file", path_);
    done += read;
    // A read shorter than asked counts as the end of the source and saves one more read.
    if (read < wanted) break;
  }
  return done;
}

Status StreamedReplacement::WriteAt(std::uint64_t offset, std::string_view bytes) {
  if (handle_ == -1) return Error{"Replacement is finished", path_};
  // On a handle without overlapped mode a write at an offset also moves the file pointer, which is
  // why it is set back below.
  if (!windows_io::WriteAllAt(windows_io::ToHandle(handle_), bytes, offset))
    return SystemError("Cannot write file", path_);
  // Later pieces go on at the end, not after the overwritten bytes.
  LARGE_INTEGER zero{};
  ::SetFilePointerEx(windows_io::ToHandle(handle_), zero, nullptr, FILE_END);
  return Status::Ok();
}

Status StreamedReplacement::Commit() {
  if (handle_ == -1) return Error{"Replacement is finished", path_};
  HANDLE handle = windows_io::ToHandle(handle_);
  if (!::FlushFileBuffers(handle)) {
    // Built before Abandon, whose calls may change the last error.
    const Error error = SystemError("Cannot flush file", path_);
    Abandon();
    return error;
  }
  // The old file has to be closed before the rename, as in WriteTemporary. Setting -1 at once
  // keeps a following Abandon from closing it twice.
  if (old_lock_ != -1) ::CloseHandle(windows_io::ToHandle(old_lock_));
  old_lock_ = -1;
  if (Status renamed = windows_io::CommitTemporary(Wide(temp_), path_); !renamed) {
    Abandon();
    return renamed;
  }
  ::CloseHandle(handle);
  // Marks the replacement as finished: the destructor deletes nothing and further writes are
  // refused.
  handle_ = -1;
  return Status::Ok();
}

// FALSE lets the copy overwrite an existing target. It writes straight to the target, without a
// temporary or a rename.
Status CopyScratchFile(const std::string& from, const std::string& to) {
  if (!::CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE)) return SystemError("Cannot copy file", from);
  return Status::Ok();
}

// Write-through makes the call return only when the move is on disk. The flag for copying is not
// given, so a move to another volume fails.
Status RenameReplacing(const std::string& from, const std::string& to) {
  if (!::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return SystemError("Cannot rename file", from + " -> " + to);
  return Status::Ok();
}

// Without the replace flag an existing target makes the call fail and stays untouched.
Status RenameFile(const std::string& from, const std::string& to) {
  if (!::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH))
    return SystemError("Cannot rename file", from);
  return Status::Ok();
}

// Answers for folders too, unlike FileSize.
std::optional<FileTime> FileTimeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return FromFiletime(data.ftLastWriteTime);
}

Status SetFileTimeOf(const std::string& path, FileTime time) {
  // Asks only for the right to change attributes, and the backup flag is what lets a folder be
  // opened as well.
  Handle handle(::CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, windows_io::kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) return SystemError("Cannot set file time", path);
  const FILETIME modified = ToFiletime(time);
  // The two null arguments leave the creation and access times as they are.
  if (!::SetFileTime(handle.get(), nullptr, nullptr, &modified)) return SystemError("Cannot set file time", path);
  return Status::Ok();
}

// Converts by the time zone rules of this machine. The milliseconds come from the nanoseconds:
// 123456700 gives 123.
shared::text::DateTime LocalDateTime(FileTime time) {
  const FILETIME utc = ToFiletime(time);
  SYSTEMTIME universal{}, local{};
  ::FileTimeToSystemTime(&utc, &universal);
  ::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local);
  return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
          static_cast<int>(time.nanoseconds / 1000000)};
}

FileTime FileTimeFromLocal(const shared::text::DateTime& local) {
  SYSTEMTIME given{};
  given.wYear = static_cast<WORD>(local.year);
  given.wMonth = static_cast<WORD>(local.month);
  given.wDay = static_cast<WORD>(local.day);
  given.wHour = static_cast<WORD>(local.hour);
  given.wMinute = static_cast<WORD>(local.minute);
  given.wSecond = static_cast<WORD>(local.second);
  SYSTEMTIME universal{};
  FILETIME utc{};
  // Fields that form no real date, such as month 13, fail here and give an empty FileTime.
  if (!::TzSpecificLocalTimeToSystemTime(nullptr, &given, &universal) || !::SystemTimeToFileTime(&universal, &utc))
    return {};
  FileTime time = FromFiletime(utc);
  // The milliseconds were left out of the conversion, so they are added here: 250 becomes
  // 250000000 ns.
  time.nanoseconds = local.millisecond * 1000000;
  return time;
}

// Collects what tells whether a path still names the same, unchanged file: volume and file index
// say which file it is, size and times say whether it was altered.
std::optional<FileIdentity> FileIdentityOf(const std::string& path) {
  // Asking for attributes only lets this work on files whose content another program keeps locked.
  Handle handle(::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, windows_io::kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
  FileIdentity identity;
  identity.volume = info.dwVolumeSerialNumber;
  identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  identity.modified = FromFiletime(info.ftLastWriteTime);
  FILE_BASIC_INFO basic{};
  // The change time also moves when attributes or the name change, and setting the modification
  // time back does not hide a change from it.
  if (::GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &basic, sizeof basic)) {
    const FILETIME changed{static_cast<DWORD>(basic.ChangeTime.QuadPart),
                           static_cast<DWORD>(static_cast<std::uint64_t>(basic.ChangeTime.QuadPart) >> 32)};
    identity.changed = FromFiletime(changed);
  } else {
    // Where the file system gives no such information, the modification time stands in, so the
    // field is always filled.
    identity.changed = identity.modified;
  }
  return identity;
}

shared::Result<AppendFile> AppendFile::Open(const std::string& path) {
  // Appending data only makes the move to the end and the write one step, which keeps
  // the lines of several consoles whole; written through like the log it stands for.
  HANDLE handle = ::CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE, windows_io::kShareAll, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return SystemError("Cannot open file", path);
  return AppendFile(path, windows_io::ToInt(handle));
}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, -1)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    // Closes the file this object had open before it takes over the other handle.
    Close();
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

AppendFile::~AppendFile() { Close(); }

void AppendFile::Close() {
  if (handle_ != -1) ::CloseHandle(windows_io::ToHandle(handle_));
  handle_ = -1;
}

// Each call is one WriteFile, so a caller must pass a whole line at once to keep it in one piece.
// After a close or a move it returns an error.
shared::Status AppendFile::Append(std::string_view bytes) {
  if (handle_ == -1) return Error{"File is not open", path_};
  DWORD written = 0;
  if (!::WriteFile(windows_io::ToHandle(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
    return SystemError("Cannot write file", path_);
  // A second write would let another writer's line in between; report instead.
  if (written != bytes.size()) return Error{"Cannot write file (short write)", path_};
  return Status::Ok();
}

}  // namespace platform

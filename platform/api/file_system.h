#pragma once

// Files and folders. Paths are system text (code page 1251) as the programs keep
// them; each backend converts them to the operating system's own form.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/util/result.h"

namespace platform {

using shared::Result;
using shared::Status;

// The separator the backend's paths use ("\" on Windows, "/" elsewhere).
char PathSeparator();
bool IsPathSeparator(char c);
// True when the backend would resolve the path without a base folder.
bool IsAbsolutePath(std::string_view path);

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

// The whole content of a file. Files above 512 MiB are refused.
Result<std::string> ReadWholeFile(const std::string& path);

// Replaces (or creates) the file so that it is never seen half written: the content
// goes to a temporary file in the same folder, is flushed to disk and renamed over
// the old file. On failure the old file is untouched and the temporary file removed.
// Fails as well while a HeldFile holds the path.
Status ReplaceFile(const std::string& path, std::string_view content);

Status CreateFolder(const std::string& path);
Status RemoveFile(const std::string& path);
// Size in bytes; nothing when the file does not exist or is a folder.
std::optional<std::uint64_t> FileSize(const std::string& path);
enum class CopyTime {
  kNew,   // the copy is modified now
  kKeep,  // the copy gets the source's modification time (the backups compare them)
};
// Copies a file over whatever stands at `to`, safely as ReplaceFile: the copy appears
// whole under its name or not at all, and a failure leaves the old target. The content
// goes through in pieces, so files of any size are copied in bounded memory.
Status CopyFile(const std::string& from, const std::string& to, CopyTime time = CopyTime::kNew);

// A file held open by its one writer: while it is held, a second HeldFile on the same
// file and ReplaceFile fail; readers are never blocked. The hold moves with the
// content when Replace swaps in a new file.
class HeldFile {
 public:
  // Opens an existing file for reading and writing and takes the hold.
  static Result<HeldFile> Acquire(const std::string& path);
  // Writes a new file with the content (replacing whatever stands there) and holds it.
  static Result<HeldFile> Create(const std::string& path, std::string_view content);

  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile();

  const std::string& path() const { return path_; }
  Result<std::string> Read() const;
  // Safe replacement as ReplaceFile; the hold stays on the file under the path.
  Status Replace(std::string_view content);

 private:
  HeldFile(std::string path, std::intptr_t handle) : path_(std::move(path)), handle_(handle) {}
  void Release();

  std::string path_;
  std::intptr_t handle_ = -1;
};

}  // namespace platform

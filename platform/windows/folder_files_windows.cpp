// Folder listings and the clean-up of abandoned temporaries through FindFirstFileW.
#include <algorithm>
#include <cctype>
#include <functional>

#include "platform/api/abandoned_temporaries.h"
#include "platform/api/folder_files.h"
#include "platform/windows/windows_io.h"
#include "shared/text/printable.h"
#include "shared/text/upper_case.h"

namespace platform {
namespace {

using windows_io::Wide;

std::wstring FolderPrefix(const std::string& folder) {
  std::wstring wide = Wide(folder.empty() ? std::string(".") : folder);
  if (wide.back() != L'\\' && wide.back() != L'/') wide += L'\\';
  return wide;
}

// Calls `each` with every entry of the folder; the error code that ended the search
// early (0 when it ran to its end or the folder is missing).
DWORD ForEachEntry(const std::string& folder, const std::function<void(const WIN32_FIND_DATAW&)>& each) {
  WIN32_FIND_DATAW data{};
  HANDLE search = ::FindFirstFileW((FolderPrefix(folder) + L"*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_DIRECTORY ? 0 : code;
  }
  DWORD code = 0;
  do {
    each(data);
  } while (::FindNextFileW(search, &data));
  if (::GetLastError() != ERROR_NO_MORE_FILES) code = ::GetLastError();
  ::FindClose(search);
  return code;
}

bool IsPlainFile(DWORD attributes) {
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::string Utf8(std::wstring_view wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                         nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
  return text;
}

}  // namespace

FolderListing ListFolder(const std::string& folder) {
  FolderListing listing;
  const DWORD code = ForEachEntry(folder, [&](const WIN32_FIND_DATAW& data) {
    if (!IsPlainFile(data.dwFileAttributes)) return;
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) return;
    std::string name;
    if (windows_io::NarrowExact(data.cFileName, &name))
      listing.files.push_back(std::move(name));
    else
      listing.unnamed.push_back(shared::text::PrintableNative(Utf8(data.cFileName)));
  });
  if (code != 0) listing.error = windows_io::SystemError("Cannot read folder", folder, code);
  std::sort(listing.files.begin(), listing.files.end());
  std::sort(listing.unnamed.begin(), listing.unnamed.end());
  return listing;
}

std::vector<std::string> ListVisibleFiles(const std::string& folder) { return ListFolder(folder).files; }

std::vector<std::string> FindFilesByExtension(const std::string& folder, const std::string& extension) {
  std::vector<std::string> names;
  const std::string wanted = shared::text::FoldCase(extension);
  // Every entry is compared by hand: a wildcard search also matches the short names,
  // so "*.lng" would find "x.lngz" through its 8.3 form.
  ForEachEntry(folder, [&](const WIN32_FIND_DATAW& data) {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
    std::string name;
    if (!windows_io::NarrowExact(data.cFileName, &name) || name.size() < wanted.size()) return;
    if (shared::text::FoldCase(std::string_view(name).substr(name.size() - wanted.size())) != wanted) return;
    names.push_back(std::move(name));
  });
  std::sort(names.begin(), names.end());
  return names;
}

bool IsReplacementTemporaryName(std::string_view name) {
  constexpr size_t kSuffix = 6;
  if (name.size() < 1 + 1 + 1 + kSuffix || name.front() != '.') return false;
  if (name[name.size() - kSuffix - 1] != '.') return false;
  for (size_t i = name.size() - kSuffix; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80 || std::isalnum(c) == 0) return false;
  }
  return true;
}

std::vector<AbandonedTemporary> RemoveAbandonedTemporaries(const std::string& folder, std::string_view of_file) {
  std::vector<AbandonedTemporary> removed;
  const std::string prefix = of_file.empty() ? std::string() : "." + std::string(of_file) + ".";
  std::vector<std::string> candidates;
  ForEachEntry(folder, [&](const WIN32_FIND_DATAW& data) {
    if (!IsPlainFile(data.dwFileAttributes)) return;
    std::string name;
    if (!windows_io::NarrowExact(data.cFileName, &name) || !IsReplacementTemporaryName(name)) return;
    if (!prefix.empty() && (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)) return;
    candidates.push_back(std::move(name));
  });
  const std::wstring base = FolderPrefix(folder);
  for (const std::string& name : candidates) {
    // An open that shares nothing fails while the writer keeps its temporary open; the
    // one that succeeds deletes the file as it closes, so nobody opens it in between.
    HANDLE handle = ::CreateFileW((base + Wide(name)).c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) continue;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info) || !IsPlainFile(info.dwFileAttributes)) {
      // Not a plain file after all: it must stay, so the deletion is called off.
      FILE_DISPOSITION_INFO keep{FALSE};
      ::SetFileInformationByHandle(handle, FileDispositionInfo, &keep, sizeof keep);
      ::CloseHandle(handle);
      continue;
    }
    ::CloseHandle(handle);
    removed.push_back({name, (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow});
  }
  return removed;
}

}  // namespace platform

// The small platform services on Windows: the clock and the locale's patterns, the
// program's folders, the console, the priority of background work, network drives and
// the crash points of test builds.
#include <shlobj.h>
// After shlobj.h, which brings windows.h that shellapi.h needs first.
#include <shellapi.h>
#include <winnetwk.h>

#include <cstdlib>
#include <string>

#include "platform/api/crash_point.h"
#include "platform/api/network_drive.h"
#include "platform/api/process_priority.h"
#include "platform/api/program_folders.h"
#include "platform/api/system_clock.h"
#include "platform/api/terminal.h"
#include "platform/api/user_folders.h"
#include "platform/api/write_errors.h"
#include "platform/windows/windows_io.h"

namespace platform {
namespace {

using windows_io::Narrow;
using windows_io::Wide;

std::string WithBackslash(std::string path) {
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  return path;
}

std::string KnownFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  if (::SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
  return WithBackslash(Narrow(path));
}

std::string TempFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, path);
  return length == 0 ? std::string("C:\\") : WithBackslash(Narrow(std::wstring_view(path, length)));
}

class WindowsClock final : public shared::Clock {
 public:
  shared::text::DateTime Now() const override {
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond, local.wMilliseconds};
  }
};

std::string LocaleText(LCTYPE type) {
  char text[100] = {};
  const int length = ::GetLocaleInfoA(LOCALE_USER_DEFAULT, type, text, sizeof text);
  return length > 1 ? std::string(text, static_cast<size_t>(length - 1)) : std::string();
}

}  // namespace

#ifdef INVENTORY_CRASH_POINTS
void CrashPoint(const char* name) {
  static const std::string target = [] {
    const char* value = std::getenv("INVENTORY_CRASH_AT");
    return std::string(value ? value : "");
  }();
  if (target.empty()) return;
  std::string wanted = target;
  long pass = 1;
  if (const size_t colon = wanted.rfind(':'); colon != std::string::npos) {
    const long n = std::strtol(wanted.c_str() + colon + 1, nullptr, 10);
    if (n > 0) {
      pass = n;
      wanted.resize(colon);
    }
  }
  if (wanted != name) return;
  static long passes = 0;
  if (++passes < pass) return;
  // As a kill would: no destructors, no flush of the C library's buffers.
  ::TerminateProcess(::GetCurrentProcess(), 137);
}
#endif

const shared::Clock& SystemClock() {
  static const WindowsClock clock;
  return clock;
}

shared::text::DateTimeFormats LocaleDateTimeFormats() {
  shared::text::DateTimeFormats formats;
  if (std::string date = LocaleText(LOCALE_SSHORTDATE); !date.empty()) formats.short_date = date;
  if (std::string time = LocaleText(LOCALE_STIMEFORMAT); !time.empty()) {
    // The patterns know no AM/PM marker ("tt" of the English systems): without it the
    // hours are given on the 24-hour clock, which reads the same everywhere.
    std::string kept;
    for (char c : time) {
      if (c != 't') kept += c;
    }
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    if (!kept.empty()) formats.long_time = kept;
  }
  // The separator is read wide: the Russian one is a no-break space, which the code
  // page of a non-Russian system may lack.
  wchar_t separator[8] = {};
  if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) > 1) {
    const std::string narrow = Narrow(std::wstring_view(separator, 1));
    if (narrow.size() == 1 && narrow != "?") formats.thousands_separator = narrow.front();
  }
  return formats;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    // Without the wide line the ANSI arguments are all there is.
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
  }
  for (int i = 1; i < count; ++i) arguments.push_back(windows_io::Narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != FALSE;
}

std::string UserDataFolder() {
  std::string folder = KnownFolder(CSIDL_APPDATA);
  return folder.empty() ? TempFolder() : folder;
}

std::string UserRuntimeFolder() { return TempFolder(); }

std::string ProgramFolder() {
  wchar_t path[32768] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, 32768);
  std::string exe = Narrow(std::wstring_view(path, length));
  const size_t slash = exe.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".\\") : exe.substr(0, slash + 1);
}

bool FolderTakesFiles(const std::string& folder) {
  // Access rights on Windows are lists that only a try answers for sure.
  const std::wstring probe = Wide(WithBackslash(folder)) + L".write-test." + std::to_wstring(::GetCurrentProcessId());
  HANDLE handle = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(handle);
  return true;
}

std::string StartBrowseFolder() {
  std::string folder = KnownFolder(CSIDL_PERSONAL);
  return folder.empty() ? std::string("C:\\") : folder;
}

void ReportFileSizeLimitAsWriteError() {
  // Windows has no file-size signal: a write past a quota already fails as an error.
}

LowestPriority::LowestPriority() {
  saved_nice_ = static_cast<int>(::GetPriorityClass(::GetCurrentProcess()));
  lowered_ = saved_nice_ != 0 && ::SetPriorityClass(::GetCurrentProcess(), IDLE_PRIORITY_CLASS) != FALSE;
}

LowestPriority::~LowestPriority() {
  if (lowered_) ::SetPriorityClass(::GetCurrentProcess(), static_cast<DWORD>(saved_nice_));
}

shared::Status ConnectDrive(const std::string& drive, const std::string& remote) {
  NETRESOURCEA resource{};
  resource.dwType = RESOURCETYPE_DISK;
  std::string local = drive;
  std::string share = remote;
  resource.lpLocalName = local.data();
  resource.lpRemoteName = share.data();
  const DWORD code = ::WNetAddConnection2A(&resource, nullptr, nullptr, 0);
  if (code != NO_ERROR) return windows_io::SystemError("Cannot connect the network drive " + drive, remote, code);
  return shared::Status::Ok();
}

void DisconnectDrive(const std::string& drive) { ::WNetCancelConnection2A(drive.c_str(), 0, TRUE); }

}  // namespace platform

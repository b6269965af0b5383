// The Windows computer the agent runs on.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <nb30.h>
#include <shellapi.h>
#include <winioctl.h>
#include <winnetwk.h>
// The COM headers' keyword macro would rename a field of the platform's interfaces.
#undef interface
// winnt.h names the intrinsic so; the macro would rename the Processor method.
#undef ReadTimeStampCounter

#include <cpuid.h>
#include <x86intrin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <vector>

#include "platform/api/file_system.h"
#include "platform/api/network_drive.h"
#include "platform/api/system_clock.h"
#include "platform/native_machine.h"
#include "platform/windows/windows_io.h"
#include "platform/windows/windows_registry.h"

namespace platform {
namespace {

using windows_io::Narrow;
using windows_io::Wide;

// Adds a backslash unless a slash of either kind already ends the path, so a file name can follow
// directly: "C:\Temp" becomes "C:\Temp\", "C:/Temp/" stays as it is, and an empty path becomes
// "\".
std::string WithBackslash(std::string path) {
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  return path;
}

// The version the system really has: GetVersionEx answers what the program's
// manifest allows it to know.
std::optional<RTL_OSVERSIONINFOEXW> RealVersion() {
  using RtlGetVersionFunction = LONG(WINAPI*)(RTL_OSVERSIONINFOEXW*);
  // ntdll is mapped into every Win32 process, so its handle is just looked up; no reference is
  // taken and there is nothing to free.
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return std::nullopt;
  // The step through void* keeps the compiler from warning about a cast between unrelated function
  // types.
  auto get = reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
  RTL_OSVERSIONINFOEXW info{};
  // The call tells the structure with the service pack fields from the shorter one by this size,
  // so it has to be set first.
  info.dwOSVersionInfoSize = sizeof info;
  // RtlGetVersion returns an NTSTATUS, where 0 is success, and not a BOOL.
  if (get == nullptr || get(&info) != 0) return std::nullopt;
  return info;
}

// Texts are fetched in wide form and narrowed to code page 1251. A failed query gives an empty
// optional, except in ExecutablePath, which answers with a fallback name.
class WindowsIdentity final : public Identity {
 public:
  std::optional<std::string> ComputerName() override {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!::GetComputerNameW(name, &size)) return std::nullopt;
    // Here the size comes back without the terminating zero, unlike in GetUserNameW below.
    return Narrow(std::wstring_view(name, size));
  }
  std::optional<std::string> UserName() override {
    wchar_t name[257] = {};
    DWORD size = 257;
    if (!::GetUserNameW(name, &size) || size == 0) return std::nullopt;
    // The returned size counts the terminating zero: "anna" gives 5 and 4 characters are kept. The
    // test for 0 above keeps the subtraction from wrapping around.
    return Narrow(std::wstring_view(name, size - 1));
  }
  std::optional<std::string> TempPath() override {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, path);
    if (length == 0) return std::nullopt;
    return WithBackslash(Narrow(std::wstring_view(path, length)));
  }
  std::optional<std::string> ShortPath(const std::string& path) override {
    wchar_t shorter[MAX_PATH] = {};
    const DWORD length = ::GetShortPathNameW(Wide(path).c_str(), shorter, MAX_PATH);
    // When the buffer is too small the call returns the size it needs, so a length of MAX_PATH or
    // more means that nothing usable was written. 0 also covers a path that does not exist.
    if (length == 0 || length >= MAX_PATH) return std::nullopt;
    return Narrow(std::wstring_view(shorter, length));
  }
  std::string ExecutablePath() override {
    // 32768 characters hold the longest path Windows supports; MAX_PATH would cut a long one.
    wchar_t path[32768] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, 32768);
    return length == 0 ? std::string("mevrix.exe") : Narrow(std::wstring_view(path, length));
  }
};

// Winsock counts the startups of a process, so each successful WSAStartup needs its own WSACleanup
// and a failed one must have none. The object has to outlive every use of data that Winsock
// returned.
class WinsockStart {
 public:
  WinsockStart() { started_ = ::WSAStartup(MAKEWORD(2, 2), &data_) == 0; }
  ~WinsockStart() {
    if (started_) ::WSACleanup();
  }

 private:
  WSADATA data_{};
  bool started_ = false;
};

// Adapter status of every LAN adapter NetBIOS knows, as the old network stacks answer.
std::vector<AdapterAddress> NetbiosAdapters() {
  // Works in three steps: enumerate the adapter numbers, reset each one, then ask it for its
  // status. A failing enumeration ends with an empty list, while a failing adapter is skipped and
  // the others are still asked.
  std::vector<AdapterAddress> found;
  LANA_ENUM lanas{};
  NCB enumerate{};
  enumerate.ncb_command = NCBENUM;
  enumerate.ncb_buffer = reinterpret_cast<UCHAR*>(&lanas);
  enumerate.ncb_length = sizeof lanas;
  if (::Netbios(&enumerate) != NRC_GOODRET) return found;
  for (UCHAR i = 0; i < lanas.length; ++i) {
    NCB reset{};
    // The NT family refuses other commands on an adapter number until the process has reset it.
    reset.ncb_command = NCBRESET;
    reset.ncb_lana_num = lanas.lana[i];
    if (::Netbios(&reset) != NRC_GOODRET) continue;
    // The system writes the adapter's name table right behind the status, so the buffer needs room
    // for both although just the status is read.
    struct {
      ADAPTER_STATUS status;
      NAME_BUFFER names[30];
    } answer{};
    NCB status{};
    status.ncb_command = NCBASTAT;
    status.ncb_lana_num = lanas.lana[i];
    // NetBIOS names have a fixed width of 16 characters filled with spaces, not ended by a zero.
    // The name "*" asks for the local adapter.
    std::memset(status.ncb_callname, ' ', NCBNAMSZ);
    status.ncb_callname[0] = '*';
    status.ncb_buffer = reinterpret_cast<UCHAR*>(&answer);
    status.ncb_length = sizeof answer;
    if (::Netbios(&status) != NRC_GOODRET) continue;
    // A transport without a card behind it (Wine's, a dial-up one) answers zeros.
    const UCHAR* bytes = answer.status.adapter_address;
    if (std::all_of(bytes, bytes + 6, [](UCHAR b) { return b == 0; })) continue;
    AdapterAddress address;
    std::copy(answer.status.adapter_address, answer.status.adapter_address + 6, address.bytes.begin());
    address.type = answer.status.adapter_type;
    found.push_back(address);
  }
  return found;
}

// Calls `each` for the adapters of the IPv4 query. The reference points into the local buffer, so
// the callback must copy what it wants to keep. When the query fails the callback is not called,
// and the callers return an empty list.
template <typename Each>
void ForEachAdapter(ULONG flags, Each each) {
  ULONG size = 16384;
  std::vector<unsigned char> buffer;
  ULONG code = ERROR_BUFFER_OVERFLOW;
  // On an overflow the call stores the needed size in `size`, and the next round allocates it.
  // There are several rounds because the list can grow between two calls; four of them bound the
  // loop.
  for (int attempt = 0; attempt < 4 && code == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    code = ::GetAdaptersAddresses(AF_INET, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (code != NO_ERROR) return;
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter; adapter = adapter->Next)
    each(*adapter);
}

class WindowsNetwork final : public Network {
 public:
  std::vector<AdapterAddress> AdapterAddresses() override {
    // The NetBIOS answer wins as a whole: the two sources are not merged, so the same card cannot
    // appear twice.
    std::vector<AdapterAddress> found = NetbiosAdapters();
    if (!found.empty()) return found;
    // Systems without NetBIOS over TCP/IP answer no adapter status.
    ForEachAdapter(GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                   [&](const IP_ADAPTER_ADDRESSES& adapter) {
                     // The copy below takes exactly six bytes, so adapters with longer or missing
                     // hardware addresses, such as some tunnels, are left out.
                     if (adapter.PhysicalAddressLength != 6 || adapter.IfType == IF_TYPE_SOFTWARE_LOOPBACK) return;
                     AdapterAddress address;
                     std::copy(adapter.PhysicalAddress, adapter.PhysicalAddress + 6, address.bytes.begin());
                     // Translates the interface type into the codes that the NetBIOS adapter
                     // status uses, so both sources fill the field alike. Other kinds, a wireless
                     // card for example, get 0.
                     address.type = adapter.IfType == IF_TYPE_ETHERNET_CSMACD  ? 0xFE
                                    : adapter.IfType == IF_TYPE_ISO88025_TOKENRING ? 0xFF
                                                                                  : 0;
                     found.push_back(address);
                   });
    return found;
  }
  std::vector<InterfaceAddress> InterfaceAddresses() override {
    std::vector<InterfaceAddress> found;
    ForEachAdapter(GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                   [&](const IP_ADAPTER_ADDRESSES& adapter) {
                     // An adapter can carry several addresses; each becomes an entry of its own
                     // under the same adapter name.
                     for (auto* unicast = adapter.FirstUnicastAddress; unicast; unicast = unicast->Next) {
                       if (unicast->Address.lpSockaddr == nullptr || unicast->Address.lpSockaddr->sa_family != AF_INET)
                         continue;
                       const auto* in = reinterpret_cast<const sockaddr_in*>(unicast->Address.lpSockaddr);
                       const ULONG prefix = unicast->OnLinkPrefixLength;
                       // Builds the mask from the prefix length: for 24, 1 << 8 is 256, less 1 is
                       // 255, and inverted it is 0xFFFFFF00, or 255.255.255.0. Prefix 0 is handled
                       // apart because shifting a 32-bit value by 32 is undefined, and a prefix
                       // above 32 would wrap the shift count.
                       const ULONG mask = prefix == 0 ? 0 : (prefix >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefix)) - 1));
                       // Dotted expects the first octet in the highest byte, so the address is
                       // turned from network order first; the mask is already built that way.
                       found.push_back({Narrow(adapter.FriendlyName ? adapter.FriendlyName : L""),
                                        Dotted(ntohl(in->sin_addr.s_addr)), Dotted(mask)});
                     }
                   });
    return found;
  }
  std::optional<std::string> ResolveHost(const std::string& name) override {
    // gethostbyname fails without a started Winsock. This object stays alive until the address has
    // been copied out.
    const WinsockStart winsock;
    // The result lies in storage that Winsock owns and reuses at the thread's next call, so it is
    // neither freed nor kept. Of several addresses the first is taken.
    const hostent* host = ::gethostbyname(name.c_str());
    if (host == nullptr || host->h_addrtype != AF_INET || host->h_addr_list[0] == nullptr) return std::nullopt;
    in_addr address{};
    // Copied bytewise because the list holds char pointers, which promise no alignment for an
    // in_addr.
    std::memcpy(&address, host->h_addr_list[0], sizeof address);
    return Dotted(ntohl(address.s_addr));
  }
  shared::Status MapDrive(const std::string& letter, const std::string& remote) override {
    return ConnectDrive(letter, remote);
  }
  void CancelDrive(const std::string& letter) override { DisconnectDrive(letter); }

 private:
  static std::string Dotted(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF);
    return text;
  }
};

// The agent runs from the Run key, a logon script or a console: with a console (or
// any standard output) its messages go there, and only a program started without any
// shows a message box, which nobody answers in a service or a script otherwise.
class WindowsDialogs final : public Dialogs {
 public:
  void ShowMessage(const std::string& text) override {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE) {
      // The program's text is in code page 1251, so it goes through UTF-16 to reach UTF-8.
      std::string shown = Utf8(Wide(text));
      // Standard output in text mode writes its own carriage return before each line feed; one
      // kept from the text would be doubled.
      shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
      std::cout << shown << std::endl;
      return;
    }
    ::MessageBoxW(nullptr, Wide(text).c_str(), L"Mevrix", MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
  }
  std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& default_text) override {
    // GetConsoleMode serves as the test for a real console: it fails for a missing handle and also
    // for input redirected from a file or a pipe.
    DWORD mode = 0;
    // Without a console nobody can answer: that is a Cancel, and the run goes on.
    if (!::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode)) return std::nullopt;
    std::cout << Utf8(Wide(caption)) << ": " << Utf8(Wide(prompt)) << " [" << Utf8(Wide(default_text)) << "] "
              << std::flush;
    // The buffer takes 1023 characters and `read` gives how many arrived, with the line ending
    // that Enter adds counted among them.
    wchar_t line[1024] = {};
    DWORD read = 0;
    if (!::ReadConsoleW(::GetStdHandle(STD_INPUT_HANDLE), line, 1023, &read, nullptr)) return std::nullopt;
    std::wstring answer(line, read);
    while (!answer.empty() && (answer.back() == L'\n' || answer.back() == L'\r')) answer.pop_back();
    // Enter alone accepts the default text. An empty optional is kept for the cases where no
    // answer could be read.
    return answer.empty() ? default_text : Narrow(answer);
  }

 private:
  static std::string Utf8(const std::wstring& wide) {
    // The first call measures, the second fills. The length is passed explicitly, so no
    // terminating zero is counted; for an empty text both calls return 0 and the result is empty.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                           nullptr);
    std::string text(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
  }
};

// Reads a text value of processor 0, which stands for the whole machine, and trims the spaces at
// both ends: "  CPU X  " becomes "CPU X". A missing value and one made of spaces both give an
// empty text.
std::string ProcessorKeyText(Registry& registry, const char* name) {
  const auto value = registry.ReadValue(RegRoot::kLocalMachine, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", name);
  if (!value) return {};
  std::string text = value->data;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

// Keeps a reference to the registry it is given, so that registry must live at least as long as
// this object.
class WindowsSystemInfo final : public SystemInfo {
 public:
  explicit WindowsSystemInfo(Registry& registry) : registry_(registry) {}
  std::string OperatingSystemText() override {
    const auto version = RealVersion();
    if (!version) return "Windows";
    // Gives a text such as "Windows 10.0 (build 19045)", with the service pack after it if the
    // system reports one.
    std::string text = "Windows " + std::to_string(version->dwMajorVersion) + "." +
                       std::to_string(version->dwMinorVersion) + " (build " + std::to_string(version->dwBuildNumber) + ")";
    if (version->szCSDVersion[0] != 0) text += " " + Narrow(version->szCSDVersion);
    return text;
  }
  std::uint64_t PhysicalMemoryBytes() override {
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx fails unless the structure carries its own size.
    status.dwLength = sizeof status;
    return ::GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
  }
  int ProcessorCount() override {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
  }
  std::string ProcessorName() override { return ProcessorKeyText(registry_, "ProcessorNameString"); }
  int ProcessorClockMhz() override {
    const auto value = registry_.ReadValue(RegRoot::kLocalMachine, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "~MHz");
    // The type is checked before the value is read as a number; a missing value or another type
    // gives 0, which stands for an unknown clock.
    return value && value->type == RegType::kDword ? static_cast<int>(value->AsDword()) : 0;
  }

 private:
  Registry& registry_;
};

// Apart from the queries, this class holds the state of one priority raise, which RaisePriority
// fills and RestorePriority uses up.
class WindowsProcessor final : public Processor {
 public:
  int ProcessorType() override {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    // 386 and 486 as the system names them; the 586 class and everything newer
    // (the x64 processors report 8664) is 586.
    return info.dwProcessorType == 386 || info.dwProcessorType == 486 ? static_cast<int>(info.dwProcessorType) : 586;
  }
  int ProcessorLevel() override {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.wProcessorLevel;
  }
  int ProcessorCount() override {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
  }
  // Every x64 processor has CPUID.
  bool HasCpuid() override { return true; }
  CpuidRegisters Cpuid(std::uint32_t leaf) override {
    CpuidRegisters r;
    // The leaf goes to the instruction unchecked. A leaf above the highest supported one can
    // return unrelated data, so the caller has to learn the limit from leaf 0 first.
    __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
  }
  // The bare instruction does not serialise, so the processor may move it relative to its
  // neighbours; very short measurements feel this.
  std::uint64_t ReadTimeStampCounter() override { return __rdtsc(); }
  std::uint64_t SteadyMicroseconds() override {
    LARGE_INTEGER now{};
    LARGE_INTEGER frequency{};
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    // Without a performance counter the tick count stands in: still microseconds, but in steps of
    // several milliseconds.
    if (frequency.QuadPart <= 0) return ::GetTickCount64() * 1000u;
    const auto ticks = static_cast<std::uint64_t>(now.QuadPart);
    const auto per_second = static_cast<std::uint64_t>(frequency.QuadPart);
    // Whole seconds and the remainder are converted apart, because ticks * 1,000,000 would
    // overflow 64 bits after about 21 days at 10 MHz. With 25,000,000 ticks at 10,000,000 per
    // second this is 2 * 1,000,000 + 5,000,000 * 1,000,000 / 10,000,000 = 2,500,000.
    return ticks / per_second * 1'000'000u + ticks % per_second * 1'000'000u / per_second;
  }
  bool RaisePriority() override {
    // The old values are saved before anything changes. Pair each call with RestorePriority before
    // raising again: a second raise would save the raised values as the old ones.
    old_class_ = ::GetPriorityClass(::GetCurrentProcess());
    old_thread_ = ::GetThreadPriority(::GetCurrentThread());
    // Without the privilege for the realtime class Windows sets the high class and still reports
    // success, so `raised_` means that the class was changed, not that realtime was reached.
    raised_ = ::SetPriorityClass(::GetCurrentProcess(), REALTIME_PRIORITY_CLASS) != FALSE;
    const bool thread = ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) != FALSE;
    thread_raised_ = thread;
    // One success of the two is enough for true; the separate flags let RestorePriority undo just
    // what was changed.
    return raised_ || thread;
  }
  void RestorePriority() override {
    // Has to run on the thread that raised the priority, since it acts on the current one. With
    // the flags cleared at the end, a second call does nothing.
    if (thread_raised_) ::SetThreadPriority(::GetCurrentThread(), old_thread_);
    if (raised_ && old_class_ != 0) ::SetPriorityClass(::GetCurrentProcess(), old_class_);
    raised_ = thread_raised_ = false;
  }

 private:
  DWORD old_class_ = 0;
  int old_thread_ = THREAD_PRIORITY_NORMAL;
  bool raised_ = false;
  bool thread_raised_ = false;
};

// 'C' becomes "C:\"; the volume functions want the root with its trailing backslash.
std::wstring Root(char letter) { return std::wstring(1, static_cast<wchar_t>(letter)) + L":\\"; }

class WindowsVolumes final : public Volumes {
 public:
  // A bit mask with A: in bit 0, so 0x0C means C: and D:. 0 means that the call failed.
  std::uint32_t LogicalDrives() override { return ::GetLogicalDrives(); }
  DriveType TypeOf(char letter) override {
    switch (::GetDriveTypeW(Root(letter).c_str())) {
      case DRIVE_NO_ROOT_DIR:
        return DriveType::kNoRootDir;
      case DRIVE_REMOVABLE:
        return DriveType::kRemovable;
      case DRIVE_FIXED:
        return DriveType::kFixed;
      case DRIVE_REMOTE:
        return DriveType::kRemote;
      case DRIVE_CDROM:
        return DriveType::kCdrom;
      case DRIVE_RAMDISK:
        return DriveType::kRamDisk;
      default:
        return DriveType::kUnknown;
    }
  }
  std::optional<VolumeInfo> Info(char letter) override {
    // An empty floppy or card reader asks the user to insert a disk otherwise.
    const UINT old_mode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    wchar_t label[MAX_PATH + 1] = {}, file_system[MAX_PATH + 1] = {};
    DWORD serial = 0, longest = 0, flags = 0;
    const BOOL ok = ::GetVolumeInformationW(Root(letter).c_str(), label, MAX_PATH + 1, &serial, &longest, &flags,
                                            file_system, MAX_PATH + 1);
    ::SetErrorMode(old_mode);
    // The error mode belongs to the whole process, so it is put back before this return, on
    // success and failure alike. A drive without a medium or without a known file system ends
    // here.
    if (!ok) return std::nullopt;
    return VolumeInfo{Narrow(label), serial, Narrow(file_system)};
  }
  std::optional<DiskSpace> Space(char letter) override {
    const UINT old_mode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    ULARGE_INTEGER available{}, total{}, free{};
    const BOOL ok = ::GetDiskFreeSpaceExW(Root(letter).c_str(), &available, &total, &free);
    ::SetErrorMode(old_mode);
    if (!ok) return std::nullopt;
    // The second number is what the calling user may still fill; with disk quotas it can be less
    // than the free space of the volume.
    return DiskSpace{total.QuadPart, available.QuadPart};
  }
  std::optional<std::string> RemoteName(char letter) override {
    // The network function wants "X:" without the backslash that Root adds. A local or unused
    // letter gives an empty optional.
    const std::wstring local = std::wstring(1, static_cast<wchar_t>(letter)) + L":";
    wchar_t remote[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH + 1;
    if (::WNetGetConnectionW(local.c_str(), remote, &size) != NO_ERROR) return std::nullopt;
    return Narrow(remote);
  }
};

class WindowsInfoOfSystem final : public WindowsInfo {
 public:
  std::optional<OsVersion> Version() override {
    const auto info = RealVersion();
    if (!info) return std::nullopt;
    OsVersion version;
    version.major = static_cast<int>(info->dwMajorVersion);
    version.minor = static_cast<int>(info->dwMinorVersion);
    version.build = info->dwBuildNumber;
    version.nt = info->dwPlatformId == VER_PLATFORM_WIN32_NT;
    version.service_pack = Narrow(info->szCSDVersion);
    return version;
  }
  std::string DefaultLanguageName() override {
    char name[100] = {};
    const int length = ::GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SENGLANGUAGE, name, sizeof name);
    // The length counts the terminating zero, so "Russian" returns 8 and 7 characters are kept. 0
    // is a failure and 1 an empty name; both give an empty text.
    return length > 1 ? std::string(name, static_cast<size_t>(length - 1)) : std::string();
  }
  std::string WindowsDirectory() override {
    wchar_t path[MAX_PATH + 1] = {};
    const UINT length = ::GetWindowsDirectoryW(path, MAX_PATH + 1);
    std::string folder = Narrow(std::wstring_view(path, length));
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
  }
  std::string SystemRoot() override {
    wchar_t value[MAX_PATH + 1] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"SYSTEMROOT", value, MAX_PATH + 1);
    // A value that fits the 261 characters returns at most MAX_PATH; a larger number is the size
    // needed for one that did not fit.
    return length == 0 || length > MAX_PATH ? std::string() : Narrow(std::wstring_view(value, length));
  }
  // The BIOS area is readable on the 95/98 family only.
  std::optional<std::string> BiosArea() override { return std::nullopt; }
};

// The disk driver's SMART interface: one handle per physical drive, each asked with
// its own drive number as the IOCTLs expect it.
class WindowsSmartDevice final : public SmartDevice {
 public:
  ~WindowsSmartDevice() override { Close(); }
  bool Open() override {
    // Drops the cached handles, and the cached failures with them, so the drives are really tried
    // again. Drive 0 alone decides whether opening succeeded.
    Close();
    return DriveHandle(0) != INVALID_HANDLE_VALUE;
  }
  std::optional<std::uint8_t> GetVersion() override {
    std::uint8_t map = 0;
    bool answered = false;
    // Asks the first four physical drives and sets one bit for each that answers: drives 0 and 2
    // give 0x05. Drives that do not open or know no SMART are passed over.
    for (int drive = 0; drive < 4; ++drive) {
      HANDLE handle = DriveHandle(drive);
      if (handle == INVALID_HANDLE_VALUE) continue;
      GETVERSIONINPARAMS version{};
      DWORD returned = 0;
      if (!::DeviceIoControl(handle, SMART_GET_VERSION, nullptr, 0, &version, sizeof version, &returned, nullptr))
        continue;
      answered = true;
      // Each physical drive answers for its own controller; here it stands as drive
      // `drive`, the number the commands below are sent with.
      map |= static_cast<std::uint8_t>(1u << drive);
    }
    if (!answered) return std::nullopt;
    return map;
  }
  bool SendCommand(int drive, const DriveCommand& command) override {
    // The command returns no data, so the buffer has room for the driver's status header, which is
    // then dropped.
    std::vector<unsigned char> out(sizeof(SENDCMDOUTPARAMS));
    return Send(drive, command, SMART_SEND_DRIVE_COMMAND, &out, 0);
  }
  std::optional<std::string> ReadData(int drive, const DriveCommand& command) override {
    // Room for the header and one sector of 512 bytes.
    std::vector<unsigned char> out(sizeof(SENDCMDOUTPARAMS) + 512);
    if (!Send(drive, command, SMART_RCV_DRIVE_DATA, &out, 512)) return std::nullopt;
    const auto* answer = reinterpret_cast<const SENDCMDOUTPARAMS*>(out.data());
    // The length is given explicitly because the sector is binary and may contain zeros.
    return std::string(reinterpret_cast<const char*>(answer->bBuffer), 512);
  }
  void Close() override {
    for (auto& [drive, handle] : handles_)
      if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    handles_.clear();
  }

 private:
  // Opens a drive at its first use and keeps the result, a failure included, so an absent drive is
  // not opened again until Close clears the map. The handles belong to the map; callers must not
  // close them.
  HANDLE DriveHandle(int drive) {
    if (const auto found = handles_.find(drive); found != handles_.end()) return found->second;
    const std::wstring name = L"\\\\.\\PhysicalDrive" + std::to_wstring(drive);
    // The SMART requests need read and write access to the device, which normally takes
    // administrator rights. Sharing both is necessary because the system itself has the disk in
    // use.
    HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    handles_[drive] = handle;
    return handle;
  }
  bool Send(int drive, const DriveCommand& command, DWORD code, std::vector<unsigned char>* out, DWORD data_size) {
    HANDLE handle = DriveHandle(drive);
    if (handle == INVALID_HANDLE_VALUE) return false;
    SENDCMDINPARAMS in{};
    in.cBufferSize = data_size;
    in.irDriveRegs.bFeaturesReg = command.features;
    in.irDriveRegs.bSectorCountReg = command.sector_count;
    in.irDriveRegs.bSectorNumberReg = command.sector_number;
    in.irDriveRegs.bCylLowReg = command.cylinder_low;
    in.irDriveRegs.bCylHighReg = command.cylinder_high;
    in.irDriveRegs.bDriveHeadReg = command.drive_head;
    in.irDriveRegs.bCommandReg = command.command;
    in.bDriveNumber = static_cast<BYTE>(drive);
    DWORD returned = 0;
    // The input structure ends in a one-byte placeholder for data; no data is sent, so that byte
    // is left out of the size.
    return ::DeviceIoControl(handle, code, &in, sizeof in - 1, out->data(), static_cast<DWORD>(out->size()), &returned,
                             nullptr) != FALSE;
  }

  std::map<int, HANDLE> handles_;
};

class WindowsPrograms final : public Programs {
 public:
  shared::Status StartDetached(const std::string& program, const std::string& parameters,
                               const std::string& working_folder) override {
    const std::wstring file = Wide(program), arguments = Wide(parameters), folder = Wide(working_folder);
    // The shell starts the program and nothing waits for it: Ok means that the start was accepted
    // and says nothing about how the program ends. Empty parameters or an empty folder are passed
    // as null.
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", file.c_str(),
                                                                  arguments.empty() ? nullptr : arguments.c_str(),
                                                                  folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL));
    // Values up to 32 are the errors of the call.
    if (result <= 32) return shared::Error{"Cannot start the program (error " + std::to_string(result) + ")", program};
    return shared::Status::Ok();
  }
  std::string LocalPath(const std::string& path) override { return path; }
  std::optional<std::uint64_t> FileSizeOf(const std::string& path) override { return FileSize(path); }
  std::vector<std::string> ListFiles(const std::string& folder) override {
    std::vector<std::string> names;
    std::wstring pattern = Wide(folder);
    // An empty folder stays empty, so the pattern is "*" and the current directory is listed.
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    WIN32_FIND_DATAW data{};
    HANDLE search = ::FindFirstFileW((pattern + L"*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      // The names come without the folder and in the order the file system gives. The attribute
      // test drops subfolders, and "." and ".." with them. A character outside code page 1251
      // becomes "?", and such a name no longer opens the file.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(Narrow(data.cFileName));
    } while (::FindNextFileW(search, &data));
    ::FindClose(search);
    return names;
  }
};

// Owns one instance of each service and hands out references, which stay valid as long as the
// machine lives. SMART devices and FTP clients are made anew for each request and belong to the
// caller.
class WindowsMachine final : public Machine {
 public:
  WindowsMachine() : registry_(CreateWindowsRegistry()), system_(*registry_) {}
  Identity& identity() override { return identity_; }
  Registry& registry() override { return *registry_; }
  Network& network() override { return network_; }
  Dialogs& dialogs() override { return dialogs_; }
  SystemInfo& system() override { return system_; }
  Processor& processor() override { return processor_; }
  Volumes& volumes() override { return volumes_; }
  WindowsInfo* windows() override { return &windows_; }
  std::unique_ptr<SmartDevice> NewSmartDevice() override { return std::make_unique<WindowsSmartDevice>(); }
  Programs& programs() override { return programs_; }
  // The Linux collectors never run on Windows.
  std::string LinuxRoot() override { return {}; }
  std::string HomeFolder() override {
    wchar_t value[MAX_PATH + 1] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"USERPROFILE", value, MAX_PATH + 1);
    return length == 0 || length > MAX_PATH ? std::string("C:\\") : Narrow(std::wstring_view(value, length));
  }
  const shared::Clock& clock() override { return SystemClock(); }
  shared::text::DateTimeFormats date_time_formats() override { return LocaleDateTimeFormats(); }
  std::unique_ptr<FtpClient> NewFtpClient() override { return CreateFtpClient(); }
  // The leading :: reaches the system function; without it the method would call itself. The time
  // must not be negative: -1 would become INFINITE.
  void Sleep(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }

 private:
  WindowsIdentity identity_;
  // Must stay declared before `system_`: members are built in this order, and `system_` receives a
  // reference to this registry.
  std::unique_ptr<Registry> registry_;
  WindowsNetwork network_;
  WindowsDialogs dialogs_;
  WindowsSystemInfo system_;
  WindowsProcessor processor_;
  WindowsVolumes volumes_;
  WindowsInfoOfSystem windows_;
  WindowsPrograms programs_;
};

}  // namespace

std::unique_ptr<Machine> CreateNativeMachine() { return std::make_unique<WindowsMachine>(); }

}  // namespace platform

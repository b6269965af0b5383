/*
 * Answers questions about the computer from Linux sources: libc calls, environment variables, and
 * files under /proc, /sys and /etc. System text is treated as UTF-8 and converted to code page
 * 1251 on its way to the caller, and back again before it reaches the terminal or the resolver.
 * LinuxMachine owns one object per area and lends references to them, so a reference must not
 * outlive the machine, while FTP clients and SMART devices are made anew for each request. Most
 * lookups report failure as an empty, zero or missing result instead of throwing.
 */
#include "platform/linux/linux_machine.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "platform/api/system_clock.h"
#include "platform/linux/linux_hardware.h"
#include "platform/linux/linux_registry.h"
#include "platform/linux/seat_user.h"
#include "platform/native_machine.h"
#include "shared/text/codepage.h"

namespace platform {
namespace {

using shared::text::Cp1251ToUtf8;
using shared::text::Utf8ToCp1251;

// A file that cannot be opened gives an empty string, because getline leaves the line untouched on
// a failed stream. Callers rely on that to mean "not known".
std::string ReadFirstLine(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The value of "key : value" lines of /proc/cpuinfo, first processor.
std::string CpuInfoValue(const std::string& key) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    // The blank lines between processors have no colon and are passed over.
    if (colon == std::string::npos) continue;
    // Keys are padded with tabs before the colon: "cpu MHz", two tabs and ": 2400.000" must become
    // "cpu MHz" to match, and the value comes back as "2400.000".
    std::string name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    if (name == key) {
      const size_t start = line.find_first_not_of(' ', colon + 1);
      return start == std::string::npos ? std::string() : line.substr(start);
    }
  }
  return {};
}

class LinuxIdentity final : public Identity {
 public:
  std::optional<std::string> ComputerName() override {
    // The buffer is zero-filled and one byte is held back from gethostname, so the name stays
    // terminated even if it is cut short.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return std::nullopt;
    std::string host(name);
    // Drops the domain: "pc7.lan" becomes "pc7". Without a dot, find returns npos and substr keeps
    // the whole name.
    host = host.substr(0, host.find('.'));
    return Utf8ToCp1251(host);
  }
  std::optional<std::string> UserName() override {
    // Started by the system (a timer's service, root's jobs), the run records the person
    // at the seat; its own account only when nobody is logged in there.
    if (IsSystemAccount(::geteuid(), "/")) {
      if (const auto seat = SeatUserName("/")) return Utf8ToCp1251(*seat);
    }
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name) return Utf8ToCp1251(entry->pw_name);
    // Reached when the account database has no entry for the effective user; variables that are
    // set but empty are skipped.
    for (const char* variable : {"USER", "LOGNAME"}) {
      if (const char* value = std::getenv(variable); value && *value) return Utf8ToCp1251(value);
    }
    return std::nullopt;
  }
  std::optional<std::string> TempPath() override {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so the path has at least one character and back() below is
    // valid.
    std::string path = tmp && *tmp ? tmp : "/tmp";
    if (path.back() != '/') path += '/';
    return Utf8ToCp1251(path);
  }
  std::optional<std::string> ShortPath(const std::string&) override { return std::nullopt; }
  std::string ExecutablePath() override {
    std::error_code error;
    // The error_code overload reports failure without throwing. The fallback is then a bare name,
    // so callers cannot count on a folder part.
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("mevrix") : Utf8ToCp1251(path.string());
  }
};

class LinuxNetwork final : public Network {
 public:
  std::vector<AdapterAddress> AdapterAddresses() override {
    // Keeps the interface index beside the address just long enough to sort by it.
    struct Found {
      int index;
      AdapterAddress address;
    };
    std::vector<Found> found;
    std::error_code error;
    // If the folder cannot be opened, the iterator starts at its end and the result is an empty
    // list.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", error)) {
      // Only interfaces backed by a device are network cards; lo, bridges, veth, tun
      // and the like have none.
      if (!std::filesystem::exists(entry.path() / "device")) continue;
      AdapterAddress address;
      unsigned b[6];
      const std::string text = ReadFirstLine(entry.path() / "address");
      // Six hexadecimal fields must parse, or the interface is left out; this also covers an
      // address file that is empty or unreadable. The fields are read as unsigned because %x
      // requires it, then narrowed to bytes.
      if (std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6) continue;
      for (int i = 0; i < 6; ++i) address.bytes[i] = static_cast<std::uint8_t>(b[i]);
      // The kernel reports type 1 for Ethernet; those cards get 0xFE and other kinds get 0.
      address.type = ReadFirstLine(entry.path() / "type") == "1" ? 0xFE : 0;
      found.push_back({std::atoi(ReadFirstLine(entry.path() / "ifindex").c_str()), address});
    }
    // Directory order is unspecified, so sorting by the kernel's index keeps the list in the same
    // order between calls.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.index < b.index; });
    std::vector<AdapterAddress> addresses;
    for (const Found& f : found) addresses.push_back(f.address);
    return addresses;
  }
  std::vector<InterfaceAddress> InterfaceAddresses() override {
    std::vector<InterfaceAddress> found;
    ifaddrs* list = nullptr;
    // On success the list belongs to this method until freeifaddrs below; on failure there is
    // nothing to free.
    if (::getifaddrs(&list) != 0) return found;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
      // An interface may have no address at all, so the pointer is tested before its family is
      // read. Only IPv4 entries pass, which makes the casts to sockaddr_in valid. An interface
      // with two IPv4 addresses appears twice.
      if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name) continue;
      // Both buffers start zeroed, so an entry without a netmask yields an empty mask string.
      char address[INET_ADDRSTRLEN] = {}, mask[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, address, sizeof address);
      if (entry->ifa_netmask) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr, mask, sizeof mask);
      }
      found.push_back({Utf8ToCp1251(entry->ifa_name), address, mask});
    }
    ::freeifaddrs(list);
    return found;
  }
  std::optional<std::string> ResolveHost(const std::string& name) override {
    addrinfo hints{};
    // Restricting the lookup to IPv4 is what allows the result to be read as sockaddr_in. The
    // first address is used when a host has several.
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (::getaddrinfo(Cp1251ToUtf8(name).c_str(), nullptr, &hints, &result) != 0 || !result) return std::nullopt;
    // The address is written into this local buffer before the result list is freed.
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    ::freeaddrinfo(result);
    return std::string(text);
  }
  // Fails for every request and puts the remote name in the error; CancelDrive therefore has
  // nothing to undo.
  shared::Status MapDrive(const std::string&, const std::string& remote) override {
    return shared::Error{"Network drives cannot be connected to drive letters here", remote};
  }
  void CancelDrive(const std::string&) override {}
};

class TerminalDialogs final : public Dialogs {
 public:
  void ShowMessage(const std::string& text) override {
    std::string shown = Cp1251ToUtf8(text);
    // Carriage returns would send the cursor back to the line start, so only the line feeds of
    // CRLF text are kept.
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    std::cout << shown << std::endl;
  }
  std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& default_text) override {
    // Without a terminal nobody can answer: that is a Cancel, and the run goes on.
    if (!::isatty(STDIN_FILENO)) return std::nullopt;
    std::cout << Cp1251ToUtf8(caption) << ": " << Cp1251ToUtf8(prompt) << " [" << Cp1251ToUtf8(default_text)
              << "] " << std::flush;
    std::string line;
    // End of input at the prompt counts as a Cancel, like a missing terminal.
    if (!std::getline(std::cin, line)) return std::nullopt;
    // Plain Enter accepts the default, so an empty answer can come back only when the default
    // itself is empty.
    return line.empty() ? default_text : Utf8ToCp1251(line);
  }
};

class LinuxSystemInfo final : public SystemInfo {
 public:
  std::string OperatingSystemText() override {
    // Stays in use when the file is missing or has no PRETTY_NAME line.
    std::string pretty = "Linux";
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
      // Searching backwards from position 0 tests just the start of the line; the 12 below is the
      // length of "PRETTY_NAME=".
      if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
      pretty = line.substr(12);
      // The size check keeps a lone quote from counting as both ends, which would make size() - 2
      // wrap around.
      if (pretty.size() >= 2 && pretty.front() == '"' && pretty.back() == '"') pretty = pretty.substr(1, pretty.size() - 2);
    }
    utsname names{};
    if (::uname(&names) == 0) pretty += std::string(" (") + names.sysname + " " + names.release + ")";
    return Utf8ToCp1251(pretty);
  }
  std::uint64_t PhysicalMemoryBytes() override {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for an unknown value, which becomes 0 here. Both factors are widened before
    // multiplying: 2,097,152 pages of 4,096 bytes are 8,589,934,592 bytes, too many for 32 bits.
    return pages > 0 && page_size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) : 0;
  }
  int ProcessorCount() override {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    // Falls back to 1, so callers get a positive count.
    return count > 0 ? static_cast<int>(count) : 1;
  }
  std::string ProcessorName() override { return Utf8ToCp1251(CpuInfoValue("model name")); }
  int ProcessorClockMhz() override {
    // The rated clock where the system knows it: the current one wanders with load.
    const std::string max_khz = ReadFirstLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    // The file holds kilohertz: 3600000 gives 3600.
    if (!max_khz.empty()) return std::atoi(max_khz.c_str()) / 1000;
    // Adding 0.5 rounds to the nearest whole number: 2399.998 becomes 2400. A missing "cpu MHz"
    // line reads as 0.0 and gives 0.
    return static_cast<int>(std::atof(CpuInfoValue("cpu MHz").c_str()) + 0.5);
  }
};

class LinuxMachine final : public Machine {
 public:
  LinuxMachine()
      : registry_(LinuxRegistry::FromEnvironment()),
        processor_(CreateLinuxProcessor()),
        volumes_(CreateLinuxVolumes()),
        programs_(CreateLinuxPrograms()) {}
  Identity& identity() override { return identity_; }
  Registry& registry() override { return *registry_; }
  Network& network() override { return network_; }
  Dialogs& dialogs() override { return dialogs_; }
  SystemInfo& system() override { return system_; }
  const shared::Clock& clock() override { return SystemClock(); }
  shared::text::DateTimeFormats date_time_formats() override { return LocaleDateTimeFormats(); }
  std::unique_ptr<FtpClient> NewFtpClient() override { return CreateFtpClient(); }
  void Sleep(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
  Processor& processor() override { return *processor_; }
  Volumes& volumes() override { return *volumes_; }
  // There is no Windows information on this platform, so callers must test the pointer before
  // using it.
  WindowsInfo* windows() override { return nullptr; }
  std::unique_ptr<SmartDevice> NewSmartDevice() override { return CreateLinuxSmartDevice(); }
  Programs& programs() override { return *programs_; }
  std::string LinuxRoot() override { return "/"; }
  std::string HomeFolder() override {
    const char* home = std::getenv("HOME");
    if (home && *home) return Utf8ToCp1251(home);
    const passwd* entry = ::getpwuid(::geteuid());
    // Used when HOME is unset or empty: the effective user's home from the account database, then
    // the root folder.
    return entry && entry->pw_dir ? Utf8ToCp1251(entry->pw_dir) : std::string("/");
  }

 private:
  LinuxIdentity identity_;
  std::unique_ptr<Registry> registry_;
  LinuxNetwork network_;
  TerminalDialogs dialogs_;
  LinuxSystemInfo system_;
  std::unique_ptr<Processor> processor_;
  std::unique_ptr<Volumes> volumes_;
  std::unique_ptr<Programs> programs_;
};

}  // namespace

std::unique_ptr<Machine> CreateLinuxMachine() { return std::make_unique<LinuxMachine>(); }
// Both factories build a separate machine on each call, with its own registry object, and hand
// ownership to the caller.
std::unique_ptr<Machine> CreateNativeMachine() { return CreateLinuxMachine(); }

}  // namespace platform

/*
 * Turns the mount table below a root folder into drive letters and answers questions about each
 * letter. The first question makes Letters() call ReadMounts, which parses mountinfo, drops what
 * is no drive, and looks up labels, UUIDs and removable flags below the same root. The finished
 * map stays in letters_, and later answers are lookups in it through Find. Free space is the
 * exception: it is asked anew on each call through the function handed in.
 */
#include "platform/linux/linux_volumes.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "platform/linux/linux_hardware.h"
#include "shared/text/codepage.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// One future drive. The strings hold the bytes of the system's own files after unescaping;
// conversion to code page 1251 happens only when LinuxVolumes hands them out. The type stays
// kFixed unless ReadMounts finds a reason for another.
struct Mount {
  std::string mount_point;
  std::string file_system;
  std::string source;
  DriveType type = DriveType::kFixed;
  std::string label;
  std::uint32_t serial = 0;
};

// The leading slash has to go first: joining an absolute path with the / operator would throw the
// root away. "/tmp/r" and "/proc/self/mountinfo" give "/tmp/r/proc/self/mountinfo".
fs::path Under(const std::string& root, const std::string& absolute) {
  return fs::path(root) / fs::path(absolute).relative_path();
}

// Reads to the end of the stream instead of asking for a size, because files in /proc report a
// size of 0. A file that cannot be opened reads as empty, so a missing mount table simply means no
// mounts.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  size_t at = 0;
  while (at < line.size()) {
    const size_t end = std::min(line.find(' ', at), line.size());
    // Skipping empty pieces lets several blanks in a row count as one separator.
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return fields;
}

// Mount points and sources escape blanks, tabs, newlines and backslashes as "\ooo".
std::string UnescapeOctal(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() &&
        std::all_of(text.begin() + static_cast<long>(i) + 1, text.begin() + static_cast<long>(i) + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. The skip by 3 together with the loop's own
      // step passes all four characters.
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// udev writes the bytes of a label it cannot keep in a link name as "\xHH".
std::string UnescapeHex(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) && std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      // Both digits were checked above, so stoi cannot throw here; "\x20" becomes a blank.
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Device name -> link name of a /dev/disk folder (by-label, by-uuid).
std::map<std::string, std::string> DiskLinks(const std::string& root, const std::string& folder) {
  std::map<std::string, std::string> links;
  std::error_code error;
  fs::directory_iterator it(Under(root, folder), error);
  // A folder that does not exist sets the error at once, and the map stays empty: the mounts then
  // have no label or no serial, which is not a failure.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code link_error;
    const fs::path target = fs::read_symlink(it->path(), link_error);
    // A link to "../../sda1" is filed under "sda1". When several links lead to one device, emplace
    // keeps the first one read.
    if (!link_error) links.emplace(target.filename().string(), UnescapeHex(it->path().filename().string()));
  }
  return links;
}

bool OneOf(const std::string& text, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(), [&](const char* word) { return text == word; });
}

bool IsNetworkFileSystem(const std::string& type) {
  return OneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs"});
}

// The kernel name of the device a mount source names ("/dev/mapper/vg-root" is a link
// to "../dm-0").
std::string DeviceName(const std::string& root, const std::string& source) {
  std::error_code error;
  // A source that is no link makes read_symlink fail, and its own last part is used: "/dev/sda1"
  // gives "sda1".
  const fs::path target = fs::read_symlink(Under(root, source), error);
  return (error ? fs::path(source) : target).filename().string();
}

// A disk is removable by its own flag; a partition by the flag of its disk.
bool IsRemovable(const std::string& root, const std::string& device) {
  const fs::path block = Under(root, "/sys/block");
  std::error_code error;
  // A whole disk such as "sdb" has its own folder in /sys/block. The flag file ends with a
  // newline, so only its first character is compared.
  if (fs::exists(block / device / "removable", error)) return ReadAll(block / device / "removable").rfind('1', 0) == 0;
  fs::directory_iterator it(block, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code inner;
    // A partition is a folder inside that of its disk: "sdb1" is found as /sys/block/sdb/sdb1, and
    // the flag of sdb decides.
    if (fs::is_directory(it->path() / device, inner)) return ReadAll(it->path() / "removable").rfind('1', 0) == 0;
  }
  return false;
}

std::vector<Mount> ReadMounts(const std::string& root) {
  struct Candidate {
    Mount mount;
    std::string fs_root;
  };
  std::map<std::string, Candidate> by_point;  // a later mount on the same point hides the earlier
  const std::string table = ReadAll(Under(root, "/proc/self/mountinfo"));
  size_t at = 0;
  while (at < table.size()) {
    const size_t end = std::min(table.find('\n', at), table.size());
    const std::vector<std::string> fields = Split(table.substr(at, end - at));
    at = end + 1;
    const auto dash = std::find(fields.begin(), fields.end(), "-");
    // The number of optional fields before the "-" varies, so type and source are counted from the
    // dash and not from the start of the line. In "36 35 8:1 / /data rw - ext4 /dev/sda1 rw",
    // fields 3 and 4 are "/" and "/data", and "ext4" and "/dev/sda1" follow the dash. Lines too
    // short for this are skipped.
    if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 3) continue;
    Candidate candidate;
    candidate.fs_root = UnescapeOctal(fields[3]);
    candidate.mount.mount_point = UnescapeOctal(fields[4]);
    candidate.mount.file_system = *(dash + 1);
    candidate.mount.source = UnescapeOctal(*(dash + 2));
    by_point[candidate.mount.mount_point] = std::move(candidate);
  }

  const auto labels = DiskLinks(root, "/dev/disk/by-label");
  const auto uuids = DiskLinks(root, "/dev/disk/by-uuid");
  std::vector<Mount> mounts;
  std::set<std::string> sources;
  const auto take = [&](Mount mount) {
    // One source gets one drive, the first that is taken. With btrfs subvolumes of /dev/sda2 on
    // "/" and "/home", only "/" becomes a drive. An empty source is not compared.
    if (!mount.source.empty() && !sources.insert(mount.source).second) return;
    const std::string device = DeviceName(root, mount.source);
    if (const auto label = labels.find(device); label != labels.end()) mount.label = label->second;
    if (const auto uuid = uuids.find(device); uuid != uuids.end()) mount.serial = SerialOfUuid(uuid->second);
    // Without a label the mount point is shown in its place; without a UUID the serial stays 0.
    if (mount.label.empty()) mount.label = mount.mount_point;
    mounts.push_back(std::move(mount));
  };
  // The root file system is C: whatever it is: in a container it is an overlay.
  if (const auto system = by_point.find("/"); system != by_point.end()) {
    // Taken before the loop so that the root wins over other mounts of the same source.
    take(system->second.mount);
  }
  // The map is sorted by mount point, and this order decides which letters the mounts get.
  for (auto& [point, candidate] : by_point) {
    if (point == "/") continue;
    Mount& mount = candidate.mount;
    // Checked first because a share's source, such as "server:/export", would fail the /dev/ test
    // below.
    if (IsNetworkFileSystem(mount.file_system)) {
      mount.type = DriveType::kRemote;
    } else {
      // Only file systems on disks: the kernel's own (proc, sysfs, tmpfs, cgroup ...)
      // have no device, snap and image mounts sit on loop devices, and a bind mount of
      // a part of a file system is no drive (btrfs shows its subvolumes that way).
      if (mount.source.rfind("/dev/", 0) != 0 || mount.source.rfind("/dev/loop", 0) == 0) continue;
      if (mount.file_system == "squashfs") continue;
      // fs_root is the folder of the file system that is mounted here, "/" when it is the whole. A
      // bind mount of "/srv/a" is dropped, while the btrfs subvolume "/@home" passes and is left
      // to the check for repeated sources in take.
      if (candidate.fs_root != "/" && mount.file_system != "btrfs") continue;
      const std::string device = DeviceName(root, mount.source);
      if (OneOf(mount.file_system, {"iso9660", "udf"}) || device.rfind("sr", 0) == 0) {
        mount.type = DriveType::kCdrom;
      } else if (IsRemovable(root, device)) {
        mount.type = DriveType::kRemovable;
      }
    }
    take(std::move(mount));
  }
  return mounts;
}

class LinuxVolumes final : public Volumes {
 public:
  LinuxVolumes(std::string root, FolderSpace space) : root_(std::move(root)), space_(std::move(space)) {}

  std::uint32_t LogicalDrives() override {
    std::uint32_t bits = 0;
    // A is bit 0, so C: and D: together give 0x0C.
    for (const auto& [letter, mount] : Letters()) bits |= 1u << (letter - 'A');
    return bits;
  }
  DriveType TypeOf(char letter) override {
    const Mount* mount = Find(letter);
    return mount ? mount->type : DriveType::kNoRootDir;
  }
  std::optional<VolumeInfo> Info(char letter) override {
    const Mount* mount = Find(letter);
    if (!mount) return std::nullopt;
    return VolumeInfo{shared::text::Utf8ToCp1251(mount->label), mount->serial, mount->file_system};
  }
  std::optional<DiskSpace> Space(char letter) override {
    const Mount* mount = Find(letter);
    // An empty function object counts as "cannot be asked"; calling it would throw.
    if (!mount || !space_) return std::nullopt;
    return space_(Under(root_, mount->mount_point).string());
  }
  std::optional<std::string> RemoteName(char letter) override {
    const Mount* mount = Find(letter);
    if (!mount || mount->type != DriveType::kRemote) return std::nullopt;
    return shared::text::Utf8ToCp1251(mount->source);
  }

 private:
  // Letters are given once per run: the mount table is read at the first question.
  const std::map<char, Mount>& Letters() {
    // The optional tells "not read yet" from "read, but no drives", so an empty table is not read
    // again at each question.
    if (!letters_) {
      letters_.emplace();
      char next = 'D';
      for (Mount& mount : ReadMounts(root_)) {
        if (mount.mount_point == "/") {
          letters_->emplace('C', std::move(mount));
        } else if (next <= 'Z') {
          letters_->emplace(next++, std::move(mount));
        }
      }
    }
    return *letters_;
  }
  // Accepts small letters too. The pointer stays valid as long as the object lives, because the
  // map is not changed after it has been filled.
  const Mount* Find(char letter) {
    const auto& letters = Letters();
    const auto found = letters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    return found == letters.end() ? nullptr : &found->second;
  }

  std::string root_;
  FolderSpace space_;
  std::optional<std::map<char, Mount>> letters_;
};

}  // namespace

std::uint32_t SerialOfUuid(const std::string& uuid) {
  std::string digits;
  for (const char c : uuid) {
    if (std::isxdigit(static_cast<unsigned char>(c))) {
      digits += c;
    } else if (c != '-') {
      // Any character other than a hex digit or a dash means this is no UUID, and the answer is 0
      // as for an empty one.
      return 0;
    }
  }
  if (digits.empty()) return 0;
  if (digits.size() <= 16) {
    // "1234-ABCD" gives 0x1234ABCD; the 16 digits "0123456789ABCDEF" give their last eight,
    // 0x89ABCDEF. With at most eight digits stoul cannot overflow.
    const std::string low = digits.substr(digits.size() > 8 ? digits.size() - 8 : 0);
    return static_cast<std::uint32_t>(std::stoul(low, nullptr, 16));
  }
  std::uint32_t folded = 0;
  for (size_t at = 0; at < digits.size(); at += 8) {
    // "11111111-2222-2222-4444-444444444444" is cut into 11111111, 22222222, 44444444 and
    // 44444444, whose XOR is 0x33333333.
    folded ^= static_cast<std::uint32_t>(std::stoul(digits.substr(at, 8), nullptr, 16));
  }
  return folded;
}

std::optional<DiskSpace> StatvfsSpace(const std::string& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
  // f_bavail counts the blocks an ordinary user may still fill, without those reserved for root.
  // Both counts are in units of f_frsize and are widened before multiplying, so that large disks
  // do not overflow.
  return DiskSpace{static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize,
                   static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize};
}

std::unique_ptr<Volumes> CreateLinuxVolumes(const std::string& root, FolderSpace space) {
  return std::make_unique<LinuxVolumes>(root, std::move(space));
}

std::unique_ptr<Volumes> CreateLinuxVolumes() { return CreateLinuxVolumes("/", StatvfsSpace); }

}  // namespace platform

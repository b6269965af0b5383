/*
 * Serves registry calls from three places: desktop entries in the autostart folder, the host name,
 * and in-memory trees backed by files. Methods split the path and let PlaceOf choose the place
 * before doing anything else. Edits to the trees pass through Change, which saves at once and
 * undoes the edit if saving fails, so memory does not run ahead of the disk. Desktop entries are
 * not cached but read again for each query, so changes made by other programs are seen. Paths are
 * kept in code page 1251 and converted to UTF-8 where std::filesystem or access takes them.
 */
#include "platform/linux/linux_registry.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/api/file_system.h"
#include "platform/common/reg_path.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using shared::text::Cp1251ToUtf8;
using shared::text::EqualNoCase;
using shared::text::Utf8ToCp1251;

// The components must stay in order from the root down, because Subkeys uses a path's depth as an
// index into these lists.
const std::vector<std::string_view> kComputerNameKey = {"System", "CurrentControlSet", "Control", "ComputerName",
                                                        "ComputerName"};
constexpr std::string_view kComputerNameValue = "ComputerName";
const std::vector<std::string_view> kRunKey = {"Software", "Microsoft", "Windows", "CurrentVersion", "Run"};
constexpr std::string_view kDesktopGroup = "[Desktop Entry]";
constexpr std::string_view kDesktopSuffix = ".desktop";
// Marks the desktop entries the Run key wrote, for people looking at the folder.
constexpr std::string_view kWrittenByUs = "X-Mevrix-Registry-Run=true";

// Stops at one character so that the root folder "/" is not emptied.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A prefix of equal length is the whole path, so this follows the same comparison rules as
// RegPathStartsWith.
bool SamePath(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  return a.size() == b.size() && RegPathStartsWith(a, b);
}

shared::Status CreateFolders(const std::string& path) {
  // The search starts at 1 to step over the leading slash. For "/a/b" the loop handles "/a", then
  // finds no further slash, handles the full path and returns. The first failure ends it, and
  // folders already made are left in place.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (!FolderExists(folder)) {
      if (auto made = CreateFolder(folder); !made.ok()) return made;
    }
    if (slash == std::string::npos) return shared::Status::Ok();
  }
}

// Whether files could be written in the folder, creating it (and its parents) first
// where needed, judged without creating anything.
bool CanWriteIn(std::string folder) {
  for (;;) {
    const std::string native = Cp1251ToUtf8(folder);
    std::error_code error;
    const auto status = fs::status(native, error);
    // The nearest existing folder decides: if "/var/lib/mevrix" and "/var/lib" are both missing,
    // "/var" is checked. Creating something in a folder takes both write and search permission on
    // it.
    if (fs::is_directory(status)) return ::access(native.c_str(), W_OK | X_OK) == 0;
    // Something other than a folder occupies the path, so no folder can be created there.
    if (fs::exists(status)) return false;
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0) return ::access("/", W_OK) == 0;
    folder.resize(slash);
  }
}

// Keeps the full host name, including any domain part. A failure gives an empty string, which
// ReadValue still returns as a value.
std::string HostName() {
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0) return {};
  return Utf8ToCp1251(name.data());
}

unsigned char LowerCase(unsigned char byte) {
  // The inverse of the system's case folding, so that both agree on every letter.
  static const auto table = [] {
    std::array<unsigned char, 256> lower{};
    // Starting from identity leaves bytes without a lower-case partner unchanged. The second loop
    // then reverses the folding: where 97 folds to 65, entry 65 becomes 97. The table is built
    // once, on first use.
    for (int c = 0; c < 256; ++c) lower[c] = static_cast<unsigned char>(c);
    for (int c = 0; c < 256; ++c) {
      const unsigned char upper = shared::text::FoldCase(static_cast<unsigned char>(c));
      if (upper != c) lower[upper] = static_cast<unsigned char>(c);
    }
    return lower;
  }();
  return table[byte];
}

// Desktop entry strings escape "\", line breaks and tabs; Exec doubles "%" as well,
// since a single one starts a field code.
std::string EscapeDesktop(std::string_view text, bool exec) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        // Without doubling, the backslash and "n" in "C:\new" would be read back as a line break.
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '%':
        // With exec set, "50%" is stored as "50%%"; a name keeps its single percent sign.
        out += exec ? "%%" : "%";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string UnescapeDesktop(std::string_view text, bool exec) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as an ordinary character.
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
      continue;
    }
    switch (text[++i]) {
      case 's':
        plain += ' ';
        break;
      case 'n':
        plain += '\n';
        break;
      case 'r':
        plain += '\r';
        break;
      case 't':
        plain += '\t';
        break;
      case '\\':
        plain += '\\';
        break;
      // An unknown escape keeps both its backslash and its letter, so nothing is lost from entries
      // written by other programs.
      default:
        plain += '\\';
        plain += text[i];
    }
  }
  // Percent signs are handled in a second pass, after the backslash escapes, the layers being
  // separate. "100%%" becomes "100%", while a single percent sign, as in the field code "%U",
  // stays as it is.
  if (!exec) return plain;
  std::string out;
  for (size_t i = 0; i < plain.size(); ++i) {
    out += plain[i];
    if (plain[i] == '%' && i + 1 < plain.size() && plain[i + 1] == '%') ++i;
  }
  return out;
}

struct DesktopEntry {
  // The path as found on disk, kept in its native form so that DeleteValue can remove exactly this
  // file.
  fs::path file;
  std::string name;  // system text
  std::string exec;  // system text
};

// The result is a view into the caller's text and must not outlive it. A carriage return is
// trimmed at the end too, so files with CRLF line ends parse the same way.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Nothing for a hidden entry, which the session does not start.
std::optional<DesktopEntry> ReadDesktopEntry(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string content(std::istreambuf_iterator<char>(in), {});
  // The file name without its suffix stands in until a Name key is found: "player.desktop" is
  // called "player". A file that cannot be read yields that name with an empty command.
  std::string name = file.stem().string();
  std::string exec;
  bool in_group = false;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    const std::string_view line = TrimBlanks(std::string_view(content).substr(start, end - start));
    // For a last line without a line break, end equals the content size, so start moves past it
    // and the loop ends.
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Other groups, such as desktop actions, can have Name and Exec keys of their own; leaving
      // the main group keeps them from replacing the entry's values.
      in_group = line == kDesktopGroup;
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_group || equals == std::string_view::npos) continue;
    const std::string_view key = TrimBlanks(line.substr(0, equals));
    const std::string_view value = TrimBlanks(line.substr(equals + 1));
    // The key must match exactly, so translated names such as "Name[ru]" are ignored. If a key is
    // repeated, its last value counts.
    if (key == "Name") name = UnescapeDesktop(value, false);
    if (key == "Exec") exec = UnescapeDesktop(value, true);
    if (key == "Hidden" && value == "true") return std::nullopt;
  }
  return DesktopEntry{file, Utf8ToCp1251(name), Utf8ToCp1251(exec)};
}

// In file-name order; of two entries with one name the first counts, as a key has
// one value of a name.
std::vector<DesktopEntry> ReadDesktopEntries(const std::string& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  // The error_code forms keep a missing or unreadable folder from throwing; the loop then ends,
  // with whatever was collected so far.
  for (fs::directory_iterator it(Cp1251ToUtf8(folder), error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    const std::string file_name = path.filename().string();
    // The strict size comparison leaves out a file named just ".desktop", which has no stem to
    // serve as a name.
    if (file_name.size() > kDesktopSuffix.size() && file_name.ends_with(kDesktopSuffix) && it->is_regular_file(error)) {
      files.push_back(path);
    }
  }
  // Directory order is unspecified; sorting makes the choice between entries of the same name
  // repeatable.
  std::sort(files.begin(), files.end());
  std::vector<DesktopEntry> entries;
  for (const auto& file : files) {
    auto entry = ReadDesktopEntry(file);
    if (!entry) continue;
    const bool taken =
        std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return EqualNoCase(e.name, entry->name); });
    if (!taken) entries.push_back(std::move(*entry));
  }
  return entries;
}

std::optional<DesktopEntry> FindDesktopEntry(const std::string& folder, std::string_view name) {
  for (auto& entry : ReadDesktopEntries(folder)) {
    // Names match without regard to case. The move takes the entry out of a temporary list that is
    // about to be destroyed.
    if (EqualNoCase(entry.name, name)) return std::move(entry);
  }
  return std::nullopt;
}

std::string DesktopFileName(std::string_view value_name) {
  // A slash or zero byte cannot be part of a file name and becomes an underscore. Lower case makes
  // spellings that differ only in case share one file: "Agent/Start" gives "agent_start.desktop".
  std::string file;
  for (char c : value_name)
    file += c == '/' || c == '\0' ? '_' : static_cast<char>(LowerCase(static_cast<unsigned char>(c)));
  return file + std::string(kDesktopSuffix);
}

}  // namespace

LinuxRegistryFolders LinuxRegistryFolders::FromEnvironment() {
  LinuxRegistryFolders folders;
  // The XDG rules ignore a relative (or empty) XDG_CONFIG_HOME.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Testing the first character covers the empty string too, since that character is then the
  // terminator.
  if (config && config[0] == '/') {
    folders.user_config = Utf8ToCp1251(config);
  } else {
    const char* home = std::getenv("HOME");
    // Without HOME the real user's entry in the account database is used, and "/tmp" when that
    // gives no folder either.
    if (!home || !*home) {
      const passwd* user = ::getpwuid(::getuid());
      home = user && user->pw_dir ? user->pw_dir : "/tmp";
    }
    folders.user_config = Utf8ToCp1251(std::string(home) + "/.config");
  }
  folders.machine = "/var/lib/mevrix";
  return folders;
}

// Members are initialized in the order the class declares them, and the later ones are built from
// folders_, so folders_ must stay declared first and fallback_machine_file_ before machine_. The
// machine file's first location is chosen here from present permissions, creating nothing; Save
// may still move it later.
LinuxRegistry::LinuxRegistry(LinuxRegistryFolders folders)
    : folders_{WithoutTrailingSlash(std::move(folders.user_config)), WithoutTrailingSlash(std::move(folders.machine))},
      fallback_machine_file_(folders_.user_config + "/mevrix/registry-machine.reg"),
      autostart_(folders_.user_config + "/autostart"),
      machine_(CanWriteIn(folders_.machine) ? folders_.machine + "/registry.reg" : fallback_machine_file_),
      user_(folders_.user_config + "/mevrix/registry.reg") {
  // A broken file holds nothing usable; the next change replaces it.
  (void)machine_.Load();
  (void)user_.Load();
}

std::unique_ptr<LinuxRegistry> LinuxRegistry::FromEnvironment() {
  return std::make_unique<LinuxRegistry>(LinuxRegistryFolders::FromEnvironment());
}

LinuxRegistry::Place LinuxRegistry::PlaceOf(RegRoot root, const std::vector<std::string_view>& parts) const {
  // Only the exact ComputerName key is special under the machine root; keys below it are stored
  // normally. Under the Run key, by contrast, deeper paths get a place of their own that refuses
  // everything.
  if (root == RegRoot::kLocalMachine) return SamePath(parts, kComputerNameKey) ? Place::kComputerName : Place::kStored;
  if (!RegPathStartsWith(parts, kRunKey)) return Place::kStored;
  return parts.size() == kRunKey.size() ? Place::kRun : Place::kBelowRun;
}

bool LinuxRegistry::HoldsSpecialKey(RegRoot root, const std::vector<std::string_view>& parts) const {
  // The arguments are in the reverse order from PlaceOf: here the given path has to be a prefix of
  // the special key. "System\CurrentControlSet" therefore counts, so parents of the special key
  // exist even if no file mentions them.
  if (root == RegRoot::kLocalMachine) return RegPathStartsWith(kComputerNameKey, parts);
  // The Run key and its parents are implied only while the autostart folder exists; otherwise the
  // parents exist only if they are stored.
  return RegPathStartsWith(kRunKey, parts) && FolderExists(autostart_);
}

bool LinuxRegistry::Save(RegRoot root) {
  const std::string user_folder = folders_.user_config + "/mevrix";
  // The user's file has no second location, so a failure here is final.
  if (root == RegRoot::kCurrentUser) return CreateFolders(user_folder).ok() && user_.Save().ok();
  // This must be a copy, because set_path below changes the path it came from and the old value
  // may have to be put back.
  const std::string tried = machine_.path();
  if (tried != fallback_machine_file_) {
    if (CreateFolders(folders_.machine).ok() && machine_.Save().ok()) return true;
    // After a successful save here the new path stays in force, and later saves go straight to the
    // fallback file.
    machine_.set_path(fallback_machine_file_);
  }
  if (CreateFolders(user_folder).ok() && machine_.Save().ok()) return true;
  // Nothing could be written at all (a full disk, say): the machine's folder stays
  // the place to try next time.
  machine_.set_path(tried);
  return false;
}

bool LinuxRegistry::Change(RegRoot root, const std::function<bool(MemoryRegistry&)>& change) {
  RegStateFile& store = Store(root);
  // A refused edit ends here without touching the file.
  if (!change(store.tree())) return false;
  if (Save(root)) return true;
  // Returns the tree to its earlier state, so a later read does not show a value that was never
  // saved.
  store.Undo();
  return false;
}

bool LinuxRegistry::KeyExists(RegRoot root, std::string_view path) {
  const auto parts = SplitRegPath(path);
  switch (PlaceOf(root, parts)) {
    case Place::kRun:
      return FolderExists(autostart_);
    case Place::kBelowRun:
      return false;
    default:
      // The ComputerName key also arrives here and is found by HoldsSpecialKey, whether or not it
      // is stored.
      return HoldsSpecialKey(root, parts) || Store(root).tree().KeyExists(root, path);
  }
}

bool LinuxRegistry::CreateKey(RegRoot root, std::string_view path) {
  const auto parts = SplitRegPath(path);
  switch (PlaceOf(root, parts)) {
    case Place::kRun:
      return CreateFolders(autostart_).ok();
    case Place::kBelowRun:
      return false;
    default:
      // An existing key counts as success without a save, including one that is merely implied by
      // a special key.
      if (KeyExists(root, path)) return true;
      return Change(root, [&](MemoryRegistry& tree) { return tree.CreateKey(root, path); });
  }
}

std::vector<std::string> LinuxRegistry::Subkeys(RegRoot root, std::string_view path) {
  const auto parts = SplitRegPath(path);
  if (PlaceOf(root, parts) == Place::kRun || PlaceOf(root, parts) == Place::kBelowRun) return {};
  auto names = Store(root).tree().Subkeys(root, path);
  const auto& special = root == RegRoot::kLocalMachine ? kComputerNameKey : kRunKey;
  // The size check keeps the index below within the list, since the special key itself has no
  // further component.
  if (HoldsSpecialKey(root, parts) && parts.size() < special.size()) {
    // Adds the next step toward the special key: for "Software\Microsoft" the depth is 2, so
    // "Windows" is listed unless the stored tree already has it in some spelling.
    const std::string_view next = special[parts.size()];
    if (std::none_of(names.begin(), names.end(), [&](const auto& n) { return EqualNoCase(n, next); })) {
      names.emplace_back(next);
    }
  }
  return names;
}

std::vector<std::string> LinuxRegistry::ValueNames(RegRoot root, std::string_view path) {
  const auto parts = SplitRegPath(path);
  switch (PlaceOf(root, parts)) {
    case Place::kRun: {
      std::vector<std::string> names;
      for (auto& entry : ReadDesktopEntries(autostart_)) names.push_back(std::move(entry.name));
      return names;
    }
    case Place::kBelowRun:
      return {};
    case Place::kComputerName: {
      // The computed value comes first, and a stored one of the same name is dropped so that the
      // name is not listed twice.
      std::vector<std::string> names = {std::string(kComputerNameValue)};
      for (auto& name : Store(root).tree().ValueNames(root, path)) {
        if (!EqualNoCase(name, kComputerNameValue)) names.push_back(std::move(name));
      }
      return names;
    }
    default:
      return Store(root).tree().ValueNames(root, path);
  }
}

std::optional<RegValue> LinuxRegistry::ReadValue(RegRoot root, std::string_view path, std::string_view name) {
  const auto parts = SplitRegPath(path);
  switch (PlaceOf(root, parts)) {
    case Place::kRun:
      if (auto entry = FindDesktopEntry(autostart_, name)) return RegValue::String(std::move(entry->exec));
      return std::nullopt;
    case Place::kBelowRun:
      return std::nullopt;
    case Place::kComputerName:
      // Other values under this key are ordinary stored ones and fall through to the tree.
      if (EqualNoCase(name, kComputerNameValue)) return RegValue::String(HostName());
      [[fallthrough]];
    default:
      return Store(root).tree().ReadValue(root, path, name);
  }
}

bool LinuxRegistry::WriteValue(RegRoot root, std::string_view path, std::string_view name, const RegValue& value) {
  const auto parts = SplitRegPath(path);
  switch (PlaceOf(root, parts)) {
    case Place::kRun: {
      // The key exists only while the folder does, so the folder is not created here; CreateKey
      // does that. An unnamed value has no name to give an entry.
      if (name.empty() || !FolderExists(autostart_)) return false;
      if (value.type != RegType::kString && value.type != RegType::kExpandString) return false;
      std::string file = autostart_ + "/" + DesktopFileName(name);
      // A value of that name read from another file is the one to replace.
      if (auto entry = FindDesktopEntry(autostart_, name)) {
        const std::string existing = autostart_ + "/" + Utf8ToCp1251(entry->file.filename().string());
        // File names on disk may hold characters that code page 1251 lacks. The existing file is
        // reused only if its name survives the conversion both ways; otherwise the converted path
        // would point at a different file.
        if (Cp1251ToUtf8(existing) == entry->file.string()) file = existing;
      }
      // The entry is composed from scratch, so other keys of a replaced file, such as an icon, are
      // not carried over.
      const std::string content =
          std::string(kDesktopGroup) + "\nType=Application\nName=" + EscapeDesktop(Cp1251ToUtf8(name), false) +
          "\nExec=" + EscapeDesktop(Cp1251ToUtf8(value.data), true) + "\n" + std::string(kWrittenByUs) + "\n";
      return ReplaceFile(file, content).ok();
    }
    case Place::kBelowRun:
      return false;
    case Place::kComputerName:
      // The host name cannot be changed through the registry.
      if (EqualNoCase(name, kComputerNameValue)) return false;
      [[fallthrough]];
    default:
      // Writing a value does not create a missing key; the caller has to create it first.
      if (!KeyExists(root, path)) return false;
      // A key that stands for the machine may not be in the file yet.
      return Change(root, [&](MemoryRegistry& tree) {
        // Both steps run inside one Change, so they are saved together and undone together.
        // CreateKey matters for implied keys, which pass the check above without being in the
        // tree.
        return tree.CreateKey(root, path) && tree.WriteValue(root, path, name, value);
      });
  }
}

bool LinuxRegistry::DeleteValue(RegRoot root, std::string_view path, std::string_view name) {
  const auto parts = SplitRegPath(path);
  switch (PlaceOf(root, parts)) {
    case Place::kRun: {
      const auto entry = FindDesktopEntry(autostart_, name);
      std::error_code error;
      // Without an entry, remove is not called. It also gives false when the file has already gone
      // or cannot be deleted.
      return entry && fs::remove(entry->file, error);
    }
    case Place::kBelowRun:
      return false;
    case Place::kComputerName:
      if (EqualNoCase(name, kComputerNameValue)) return false;
      [[fallthrough]];
    default:
      // If the tree reports that nothing was deleted, Change returns false and writes no file.
      return Change(root, [&](MemoryRegistry& tree) { return tree.DeleteValue(root, path, name); });
  }
}

bool LinuxRegistry::DeleteKey(RegRoot root, std::string_view path) {
  const auto parts = SplitRegPath(path);
  const Place place = PlaceOf(root, parts);
  // The Run key is refused even when its folder is missing, whereas its parents are protected only
  // while the folder exists. Deleting "Software\Microsoft" thus fails as long as there is an
  // autostart folder.
  if (place == Place::kRun || place == Place::kBelowRun || HoldsSpecialKey(root, parts)) return false;
  return Change(root, [&](MemoryRegistry& tree) { return tree.DeleteKey(root, path); });
}

}  // namespace platform

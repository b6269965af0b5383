// The software, start-up, account and sharing lists of the Linux collectors.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "agent/linux/linux_sources.h"
#include "agent/linux/root_files.h"

namespace agent::linux_sources {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxUpdates = 100;

// The package name without its architecture ("libc6:amd64" -> "libc6").
std::string PackageName(const std::string& name) { return name.substr(0, name.find(':')); }

// Numbered log files oldest first, then the current one: "history.log.2",
// "history.log.1", "history.log". Compressed generations are left out.
std::vector<fs::path> LogGenerations(const fs::path& folder, const std::string& name) {
  std::vector<std::pair<long, fs::path>> numbered;
  for (const std::string& entry : ListFolder(folder)) {
    if (entry == name) {
      numbered.emplace_back(0, folder / entry);
      continue;
    }
    if (!StartsWith(entry, name + ".")) continue;
    const std::string number = entry.substr(name.size() + 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
    numbered.emplace_back(std::atol(number.c_str()), folder / entry);
  }
  std::sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<fs::path> files;
  for (auto& [number, path] : numbered) files.push_back(std::move(path));
  return files;
}

// The new version of every package of an "Upgrade:" line of the apt history:
// "name:arch (old, new), name:arch (old, new)".
std::vector<std::pair<std::string, std::string>> UpgradedPackages(std::string_view list) {
  std::vector<std::pair<std::string, std::string>> packages;
  size_t at = 0;
  while (at < list.size()) {
    const size_t open = list.find('(', at);
    const size_t close = list.find(')', open == std::string_view::npos ? at : open);
    if (open == std::string_view::npos || close == std::string_view::npos) break;
    const std::string name = PackageName(Trim(list.substr(at, open - at)));
    const std::string_view versions = list.substr(open + 1, close - open - 1);
    const size_t comma = versions.rfind(',');
    const std::string version = Trim(comma == std::string_view::npos ? versions : versions.substr(comma + 1));
    if (!name.empty() && !version.empty()) packages.emplace_back(name, version);
    at = close + 1;
    while (at < list.size() && (list[at] == ',' || list[at] == ' ')) ++at;
  }
  return packages;
}

// The wanted fields of one record of a dpkg-style file; a field missing from the
// record is empty.
class Record {
 public:
  explicit Record(std::vector<std::string_view> names) : names_(std::move(names)), values_(names_.size()) {}
  const std::string& Field(std::string_view name) const {
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return values_[i].value;
    static const std::string kNone;
    return kNone;
  }

 private:
  friend void ForEachParagraph(const fs::path&, Record&, const std::function<void(const Record&)>&);
  struct Value {
    std::string value;
    bool set = false;
  };
  std::vector<std::string_view> names_;
  std::vector<Value> values_;
};

// The records of a dpkg-style file ("Field: value" lines, blank lines between
// records), read line by line: the package database of a desktop is megabytes, and
// only a few fields of each record are wanted. The first occurrence of a field wins;
// continuation lines are left out, no field we read has any.
void ForEachParagraph(const fs::path& file, Record& record, const std::function<void(const Record&)>& visit) {
  bool any = false;
  auto end_record = [&] {
    if (any) visit(record);
    for (auto& value : record.values_) value = {};
    any = false;
  };
  ForEachLine(file, [&](std::string_view line) {
    if (Trim(line).empty()) {
      end_record();
      return true;
    }
    if (line[0] == ' ' || line[0] == '\t') return true;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return true;
    any = true;
    const std::string_view name = line.substr(0, colon);
    for (size_t i = 0; i < record.names_.size(); ++i) {
      if (record.names_[i] != name || record.values_[i].set) continue;
      record.values_[i] = {Trim(line.substr(colon + 1)), true};
    }
    return true;
  });
  end_record();
}

// A desktop entry as the line of a Run key: "Registry Name (Exec)", marked disabled
// when the entry is hidden or switched off.
std::string AutostartLine(const fs::path& file) {
  const IniSections sections = ParseIni(ReadLines(file));
  const auto entry = sections.find("Desktop Entry");
  if (entry == sections.end()) return {};
  const auto value = [&](const std::string& key) {
    const auto found = entry->second.find(key);
    return found == entry->second.end() ? std::string() : found->second;
  };
  const bool disabled = Lower(value("Hidden")) == "true" || Lower(value("X-GNOME-Autostart-enabled")) == "false";
  std::string name = value("Name");
  if (name.empty()) name = file.stem().string();
  return Clean(std::string(disabled ? "Registry <Disabled> " : "Registry ") + name + " (" + value("Exec") + ")");
}

// The value of a user_pref("key", value) line of a Mozilla prefs.js, unescaped.
bool ParsePref(const std::string& line, std::string& key, std::string& value) {
  const std::string_view start = "user_pref(\"";
  const size_t at = line.find(start);
  if (at == std::string::npos) return false;
  size_t i = at + start.size();
  const size_t key_end = line.find('"', i);
  if (key_end == std::string::npos) return false;
  key = line.substr(i, key_end - i);
  i = line.find(',', key_end);
  if (i == std::string::npos) return false;
  ++i;
  while (i < line.size() && line[i] == ' ') ++i;
  value.clear();
  if (i >= line.size() || line[i] != '"') {
    const size_t end = line.find(')', i);
    value = Trim(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
    return true;
  }
  for (++i; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value += line[i];
  }
  return true;
}

using Prefs = std::map<std::string, std::string>;

std::string Pref(const Prefs& prefs, const std::string& key) {
  const auto found = prefs.find(key);
  return found == prefs.end() ? std::string() : found->second;
}

// Identifiers of the form "<prefix><id>.<suffix>" in their numeric order: server1,
// server2, server10.
std::vector<std::string> PrefIds(const Prefs& prefs, const std::string& prefix, const std::string& suffix) {
  std::vector<std::string> ids;
  for (const auto& [key, value] : prefs) {
    if (!StartsWith(key, prefix) || !EndsWith(key, suffix) || key.size() <= prefix.size() + suffix.size()) continue;
    const std::string id = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
    if (id.find('.') == std::string::npos) ids.push_back(id);
  }
  const auto number = [](const std::string& id) {
    const size_t digits = id.find_first_of("0123456789");
    return digits == std::string::npos ? 0L : std::atol(id.c_str() + digits);
  };
  std::stable_sort(ids.begin(), ids.end(), [&](const std::string& a, const std::string& b) {
    return number(a) != number(b) ? number(a) < number(b) : a < b;
  });
  return ids;
}

// The mail and news accounts of one profile, in the prefix forms of the Windows
// account walk. Passwords live in another file and are never read.
std::vector<std::string> ProfileAccounts(const Prefs& prefs) {
  // The identity (address and full name) of each server's account.
  std::map<std::string, std::string> identity_of_server;
  for (const std::string& account : PrefIds(prefs, "mail.account.", ".server")) {
    const std::string identities = Pref(prefs, "mail.account." + account + ".identities");
    identity_of_server.emplace(Pref(prefs, "mail.account." + account + ".server"),
                               Trim(identities.substr(0, identities.find(','))));
  }
  const auto identity = [&](const std::string& id, const std::string& field) {
    return id.empty() ? std::string() : Pref(prefs, "mail.identity." + id + "." + field);
  };
  std::vector<std::string> lines;
  for (const std::string& server : PrefIds(prefs, "mail.server.", ".type")) {
    const std::string key = "mail.server." + server + ".";
    const std::string type = Pref(prefs, key + "type");
    const std::string host = Pref(prefs, key + "hostname");
    if (host.empty()) continue;
    const auto found = identity_of_server.find(server);
    const std::string id = found == identity_of_server.end() ? std::string() : found->second;
    if (type == "pop3" || type == "imap") {
      lines.push_back("POP3 " + Clean(JoinWords({host, Pref(prefs, key + "userName"), Pref(prefs, key + "name")})));
    } else if (type == "nntp") {
      lines.push_back("NEWS " + Clean(JoinWords({host, identity(id, "useremail"), identity(id, "fullName"),
                                                 Pref(prefs, key + "name")})));
    }
  }
  const std::string default_smtp = Pref(prefs, "mail.smtp.defaultserver");
  for (const std::string& smtp : PrefIds(prefs, "mail.smtpserver.", ".hostname")) {
    const std::string key = "mail.smtpserver." + smtp + ".";
    // The first identity that sends through this server gives its address and name.
    std::string sender;
    for (const std::string& id : PrefIds(prefs, "mail.identity.", ".useremail")) {
      std::string uses = Pref(prefs, "mail.identity." + id + ".smtpServer");
      if (uses.empty()) uses = default_smtp;
      if (uses == smtp) {
        sender = id;
        break;
      }
    }
    lines.push_back("SMTP " + Clean(JoinWords({Pref(prefs, key + "hostname"), identity(sender, "useremail"),
                                               identity(sender, "fullName"), Pref(prefs, key + "description")})));
  }
  return lines;
}

// The lines of a file with "\" continuations joined and comments dropped.
std::vector<std::string> LogicalLines(const std::vector<std::string>& lines, bool semicolon_comments) {
  std::vector<std::string> joined;
  std::string pending;
  for (const std::string& raw : lines) {
    std::string line = Trim(raw);
    if (pending.empty() && (line.empty() || line[0] == '#' || (semicolon_comments && line[0] == ';'))) continue;
    if (!line.empty() && line.back() == '\\') {
      line.pop_back();
      pending += line + " ";
      continue;
    }
    if (std::string whole = Trim(pending + line); !whole.empty()) joined.push_back(std::move(whole));
    pending.clear();
  }
  if (!Trim(pending).empty()) joined.push_back(Trim(pending));
  return joined;
}

}  // namespace

std::vector<std::string> LinuxSources::WindowsUpdates() const {
  struct Upgrade {
    long sequence;
    std::string version;
  };
  std::map<std::string, Upgrade> newest;
  long sequence = 0;
  const auto note = [&](const std::string& name, const std::string& version) {
    newest[name] = {sequence++, version};
  };
  const std::vector<fs::path> history = LogGenerations(Path("/var/log/apt"), "history.log");
  for (const fs::path& file : history) {
    for (const std::string& line : ReadLines(file)) {
      if (!StartsWith(line, "Upgrade: ")) continue;
      for (const auto& [name, version] : UpgradedPackages(std::string_view(line).substr(9))) note(name, version);
    }
  }
  // Without apt the package tool's own log: "date time upgrade name:arch old new".
  if (history.empty()) {
    for (const fs::path& file : LogGenerations(Path("/var/log"), "dpkg.log")) {
      for (const std::string& line : ReadLines(file)) {
        const std::vector<std::string> words = Words(line);
        if (words.size() >= 6 && words[2] == "upgrade") note(PackageName(words[3]), words[5]);
      }
    }
  }
  std::vector<std::pair<std::string, Upgrade>> upgrades(newest.begin(), newest.end());
  // The most recent upgrades only: the history of years would outgrow the file.
  if (upgrades.size() > kMaxUpdates) {
    std::nth_element(upgrades.begin(), upgrades.begin() + kMaxUpdates, upgrades.end(),
                     [](const auto& a, const auto& b) { return a.second.sequence > b.second.sequence; });
    upgrades.resize(kMaxUpdates);
    std::sort(upgrades.begin(), upgrades.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  std::vector<std::string> lines;
  for (const auto& [name, upgrade] : upgrades) lines.push_back(Clean(name + " " + upgrade.version));
  return lines;
}

std::vector<std::string> LinuxSources::WindowsSoft() const {
  // What apt installed only to satisfy another package: "apt-mark showmanual" leaves
  // these out, and so do we, or every library would be listed.
  // Marks are kept per architecture; a package for all architectures is marked under
  // the machine's own, which the files do not name, so any mark of its name counts.
  std::set<std::string> automatic, automatic_names;
  Record mark({"Auto-Installed", "Package", "Architecture"});
  ForEachParagraph(Path("/var/lib/apt/extended_states"), mark, [&](const Record& record) {
    if (record.Field("Auto-Installed") != "1") return;
    const std::string& name = record.Field("Package");
    const std::string& architecture = record.Field("Architecture");
    automatic.insert(architecture.empty() ? name : name + ":" + architecture);
    automatic_names.insert(name);
  });
  std::set<std::string> lines;
  Record package({"Status", "Package", "Architecture", "Version"});
  ForEachParagraph(Path("/var/lib/dpkg/status"), package, [&](const Record& record) {
    const std::vector<std::string> status = Words(record.Field("Status"));
    if (status.size() != 3 || status[2] != "installed") return;
    const std::string& name = record.Field("Package");
    const std::string& architecture = record.Field("Architecture");
    if (name.empty() || automatic.count(name) || automatic.count(name + ":" + architecture) ||
        (architecture == "all" && automatic_names.count(name))) {
      return;
    }
    lines.insert(Clean(name + " " + record.Field("Version")));
  });
  // rpm-based systems keep their database in a binary form: not read yet.
  return {lines.begin(), lines.end()};
}

std::vector<std::string> LinuxSources::WindowsStartUp(bool with_services) const {
  std::vector<std::string> lines;
  // A user's entry replaces the system entry of the same file name.
  const fs::path system_folder = Path("/etc/xdg/autostart");
  const fs::path user_folder = home_.empty() ? fs::path() : home_ / ".config" / "autostart";
  const std::vector<std::string> user_entries = user_folder.empty() ? std::vector<std::string>() : ListFolder(user_folder);
  for (const std::string& name : ListFolder(system_folder)) {
    if (!EndsWith(name, ".desktop") || std::binary_search(user_entries.begin(), user_entries.end(), name)) continue;
    if (std::string line = AutostartLine(system_folder / name); !line.empty()) lines.push_back(std::move(line));
  }
  for (const std::string& name : user_entries) {
    if (!EndsWith(name, ".desktop")) continue;
    if (std::string line = AutostartLine(user_folder / name); !line.empty()) lines.push_back(std::move(line));
  }
  if (with_services) {
    // Units pulled in at boot: the links in the ".wants" folders of the targets.
    std::set<std::string> units;
    const fs::path systemd = Path("/etc/systemd/system");
    for (const std::string& folder : ListFolder(systemd)) {
      if (!EndsWith(folder, ".wants")) continue;
      for (const std::string& unit : ListFolder(systemd / folder)) units.insert(unit);
    }
    for (const std::string& unit : units) lines.push_back("Service " + Clean(unit) + " Auto" + "Startup");
  }
  return lines;
}

std::vector<std::string> LinuxSources::RemoteAccess() const {
  std::set<std::string> names;
  const fs::path folder = Path("/etc/NetworkManager/system-connections");
  for (const std::string& file : ListFolder(folder)) {
    const IniSections sections = ParseIni(ReadLines(folder / file));
    const auto connection = sections.find("connection");
    if (connection == sections.end()) continue;
    const auto type = connection->second.find("type");
    if (type == connection->second.end() || (type->second != "vpn" && type->second != "wireguard")) continue;
    const auto id = connection->second.find("id");
    // Only the name: the keyfile also holds keys and passwords.
    names.insert(Clean(id != connection->second.end() ? id->second : fs::path(file).stem().string()));
  }
  return {names.begin(), names.end()};
}

std::vector<std::string> LinuxSources::PostAccounts() const {
  std::vector<std::string> lines;
  if (home_.empty()) return lines;
  for (const fs::path& base : {home_ / ".thunderbird", home_ / "snap" / "thunderbird" / "common" / ".thunderbird"}) {
    for (const std::string& profile : ListFolder(base)) {
      Prefs prefs;
      for (const std::string& line : ReadLines(base / profile / "prefs.js")) {
        std::string key, value;
        if (ParsePref(line, key, value)) prefs.emplace(key, value);
      }
      for (std::string& line : ProfileAccounts(prefs)) lines.push_back(std::move(line));
    }
  }
  return lines;
}

std::vector<std::string> LinuxSources::Sharing() const {
  std::vector<std::string> lines;
  std::string share, path, comment;
  bool available = true;
  const auto flush = [&] {
    if (!share.empty() && Lower(share) != "global" && available) {
      lines.push_back(Clean(share) + "=" + Clean(JoinWords({path, comment})));
    }
  };
  for (const std::string& line : LogicalLines(ReadLines(Path("/etc/samba/smb.conf")), true)) {
    if (line.front() == '[' && line.back() == ']') {
      flush();
      share = Trim(line.substr(1, line.size() - 2));
      path.clear();
      comment.clear();
      available = true;
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Lower(Trim(line.substr(0, eq)));
    key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
    const std::string value = Trim(line.substr(eq + 1));
    if (key == "path" || key == "directory") path = value;
    if (key == "comment") comment = value;
    if (key == "available") available = Lower(value) != "no" && value != "0" && Lower(value) != "false";
  }
  flush();

  std::vector<fs::path> exports{Path("/etc/exports")};
  for (const std::string& name : ListFolder(Path("/etc/exports.d"))) {
    if (EndsWith(name, ".exports")) exports.push_back(Path("/etc/exports.d") / name);
  }
  for (const fs::path& file : exports) {
    for (const std::string& line : LogicalLines(ReadLines(file), false)) {
      std::string exported;
      std::string clients;
      if (line.front() == '"') {
        const size_t close = line.find('"', 1);
        exported = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        clients = close == std::string::npos ? std::string() : line.substr(close + 1);
      } else {
        const std::vector<std::string> words = Words(line);
        exported = words.front();
        clients = line.substr(line.find(exported) + exported.size());
      }
      lines.push_back(Clean(exported) + "=" + Clean(JoinWords(Words(clients))));
    }
  }
  return lines;
}

}  // namespace agent::linux_sources

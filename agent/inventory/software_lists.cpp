// [Windows_StartUp], [Windows_Soft], [Remote_Access], [Post_Accounts] and [Sharing].

#include <algorithm>
#include <iterator>
#include <utility>

#include "agent/inventory/inventory.h"
#include "agent/inventory/reg_walk.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"

namespace agent::inventory {
namespace {

using platform::RegRoot;
using platform::RegType;
using shared::text::EqualNoCase;

// Used under both roots for the Run keys, and under HKEY_LOCAL_MACHINE for the Uninstall list.
constexpr char kCurrentVersion[] = "\\Software\\Microsoft\\Windows\\CurrentVersion";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

std::string FileNameOf(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Compares the sizes through the registry memory and adds nothing to the list. With the system
// root "C:\WINNT" the NT files are looked up as "C:\WINNT\SYSTEM32\autoexec.nt" and
// "C:\WINNT\SYSTEM32\config.nt"; a root that already ends in a backslash gets no second one.
void StartFileSizes(InventoryContext& context) {
  std::vector<std::string> files = {"c:\\config.sys", "c:\\autoexec.bat"};
  if (context.nt) {
    std::string system32 = context.system_root;
    if (system32.empty() || system32.back() != '\\') system32 += '\\';
    system32 += "SYSTEM32\\";
    files.push_back("c:\\boot.ini");
    files.push_back(system32 + "autoexec.nt");
    files.push_back(system32 + "config.nt");
  }
  for (const std::string& file : files) {
    // A missing file counts as empty, so that its removal shows as a change.
    const auto size = context.programs.FileSizeOf(file);
    // The label holds the bare file name, as in "Size of config.sys". Two files of the same name
    // in different folders would share one label, so names added to the list above must stay
    // distinct.
    context.memory.CheckRegValue(context.changes, "Size of " + FileNameOf(file), std::to_string(size.value_or(0)),
                                 false);
  }
}

void RunKeys(InventoryContext& context, std::vector<std::string>& list) {
  for (const RegRoot root : {RegRoot::kLocalMachine, RegRoot::kCurrentUser}) {
    for (const std::string& subkey : context.registry.Subkeys(root, kCurrentVersion)) {
      // A prefix match, so RunOnce and RunServices are taken along with Run.
      if (!StartsWithNoCase(subkey, "Run")) continue;
      // "Run-" must be tested separately because such keys also pass the "Run" test above. Both
      // prefixes begin with "Registry ", which keeps the lines in one group for the console.
      const char* prefix = StartsWithNoCase(subkey, "Run-") ? "Registry <Disabled> " : "Registry ";
      const std::string key = SubkeyPath(kCurrentVersion, subkey);
      for (const std::string& name : context.registry.ValueNames(root, key)) {
        std::string data = RenderRegValue(context.registry, root, key, name);
        // The agent's own entry keeps only its first switch: its other arguments are
        // the administrator's to change without a change being reported.
        if (StartsWithNoCase(name, "Mevrix")) {
          const size_t smart = data.find("/SMART");
          // Keeps the six characters of "/SMART" and the one after them. The minimum matters when
          // "/SMART" ends the text: a plain resize to smart + 7 would then lengthen it by a zero
          // byte.
          if (smart != std::string::npos) data.resize(std::min(data.size(), smart + 7));
        }
        list.push_back(prefix + name + " (" + data + ")");
      }
    }
  }
}

// One line for each service key, built from the optional dependency, the group, the key name, the
// names in parentheses and the start kind. The caller checks for the NT family and for a scan
// level above 0.
void Services(InventoryContext& context, std::vector<std::string>& list) {
  constexpr char kServices[] = "\\SYSTEM\\CurrentControlSet\\Services";
  auto& registry = context.registry;
  const auto text = [&](const std::string& key, std::string_view name) {
    return RenderRegValue(registry, RegRoot::kLocalMachine, key, name);
  };
  const auto has = [&](const std::string& key, std::string_view name) {
    return HasRegValue(registry, RegRoot::kLocalMachine, key, name);
  };
  for (const std::string& service : registry.Subkeys(RegRoot::kLocalMachine, kServices)) {
    const std::string key = SubkeyPath(kServices, service);
    const auto start = ReadRegInteger(registry, RegRoot::kLocalMachine, key, "Start");
    // From level 2 on only start values 0 to 2 (Boot, Sys., Auto) are listed, and a key without a
    // readable Start is skipped too. At level 1 every key is listed, so a "Man." service shows at
    // level 1 but not at level 2.
    if (context.scan_nt_service >= 2 && !(start && *start < 3)) continue;
    std::string head = text(key, "Group") + ' ' + service;
    if (has(key, "DependOnService")) head = text(key, "DependOnService") + ' ' + head;
    // A missing Group or an empty dependency leaves blanks in front of the service name; trimming
    // keeps exactly one blank after "Service".
    std::string line = "Service " + TrimText(head);
    if (has(key, "DisplayName") || has(key, "ImagePath")) {
      line += " ( " + text(key, "DisplayName") + text(key, "ImagePath") + ")";
    }
    // Start 2 adds " AutoStartup" and start 7 adds " <7>Startup"; without a Start value the line
    // has no ending of this kind.
    if (start) line += ' ' + ServiceStartName(*start) + "Startup";
    list.push_back(std::move(line));
  }
}

void StartupFolders(InventoryContext& context, std::vector<std::string>& list) {
  constexpr char kShellFolders[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  for (const RegRoot root : {RegRoot::kLocalMachine, RegRoot::kCurrentUser}) {
    for (const std::string& name : context.registry.ValueNames(root, kShellFolders)) {
      // The match is case-sensitive and may fall anywhere in the name, so both "Startup" and
      // "Common Startup" qualify. The value name leads each line and so tells the folders apart.
      if (name.find("Startup") == std::string::npos) continue;
      const std::string folder = RenderRegValue(context.registry, root, kShellFolders, name);
      if (folder.empty()) continue;
      for (const std::string& file : context.programs.ListFiles(folder)) list.push_back(name + ' ' + file);
    }
  }
}

// Version numbers are integers in some versions of the client and texts in others.
std::string NumberText(InventoryContext& context, const std::string& key, std::string_view name) {
  const auto value = context.registry.ReadValue(RegRoot::kLocalMachine, key, name);
  // RenderRegValue would show a DWORD as raw characters, turning version 4 into an empty text, so
  // integers are converted to digits here first.
  if (value && value->type == RegType::kDword) return std::to_string(value->AsDword());
  return RenderRegValue(context.registry, RegRoot::kLocalMachine, key, name);
}

// Adds at most one line, and none when neither key exists. The first key found supplies all the
// values; the second is not consulted to fill gaps.
void NovellClient(InventoryContext& context, std::vector<std::string>& list) {
  std::string key;
  for (const char* candidate : {"\\Network\\Novell\\System Config\\Install\\Client Version",
                                "\\SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion"}) {
    if (context.registry.KeyExists(RegRoot::kLocalMachine, candidate)) {
      key = candidate;
      break;
    }
  }
  if (key.empty()) return;
  const auto has = [&](std::string_view name) {
    return HasRegValue(context.registry, RegRoot::kLocalMachine, key, name);
  };
  std::string text = has("Description")
                         ? RenderRegValue(context.registry, RegRoot::kLocalMachine, key, "Description") + ' '
                         : std::string("Novell Client ");
  // The order here is the order in the line, and each part brings its own separator. Without a
  // description, major 4, minor 90, revision 1 and build 123 give "Novell Client 4.90.1. 123".
  // Both spellings of major and minor are tried, and a key holding both would show both.
  static constexpr std::pair<std::string_view, std::string_view> kParts[] = {
      {"MajorVersion", "."},  {"Major Version", "."}, {"MinorVersion", "."},
      {"Minor Version", "."}, {"Revision", "."},      {"Level", ""}};
  for (const auto& [name, separator] : kParts) {
    if (has(name)) text += NumberText(context, key, name) + std::string(separator);
  }
  if (has("BuildNumber")) text += ' ' + NumberText(context, key, "BuildNumber");
  list.push_back(TrimText(text));
}

}  // namespace

std::string ServiceStartName(unsigned start) {
  static constexpr const char* kNames[] = {"Boot", "Sys.", "Auto", "Man.", "Dis."};
  // The bound keeps the index inside the table: 4 gives "Dis.", 5 gives "<5>".
  if (start < std::size(kNames)) return kNames[start];
  return "<" + std::to_string(start) + ">";
}

// The order of the calls is the order of the lines: Run keys, services, Startup folders. The file
// sizes are checked on every call, whatever the service scan level.
std::vector<std::string> StartUpProgramm(InventoryContext& context) {
  std::vector<std::string> list;
  StartFileSizes(context);
  RunKeys(context, list);
  if (context.nt && context.scan_nt_service > 0) Services(context, list);
  StartupFolders(context, list);
  return list;
}

std::vector<std::string> GetWinSoft(InventoryContext& context) {
  std::vector<std::string> list;
  auto& registry = context.registry;
  const auto has = [&](std::string_view key, std::string_view name) {
    return HasRegValue(registry, RegRoot::kLocalMachine, key, name);
  };
  const auto text = [&](std::string_view key, std::string_view name) {
    return RenderRegValue(registry, RegRoot::kLocalMachine, key, name);
  };

  constexpr char kWindows[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  if (has(kWindows, "ProductId")) list.push_back("Microsoft Windows ID " + text(kWindows, "ProductId"));

  constexpr char kOffice[] = "\\SOFTWARE\\Microsoft\\Office";
  for (const std::string& product : registry.Subkeys(RegRoot::kLocalMachine, kOffice)) {
    const std::string registration = SubkeyPath(SubkeyPath(kOffice, product), "Registration");
    // Product keys without a Registration subkey are passed over.
    if (!registry.KeyExists(RegRoot::kLocalMachine, registration)) continue;
    for (const std::string& entry : registry.Subkeys(RegRoot::kLocalMachine, registration)) {
      const std::string key = SubkeyPath(registration, entry);
      std::string id;
      // The identifier is stored in one of two ways: in an entry key that is itself named
      // ProductId, or as a ProductId value inside an entry of another name. An entry that fits
      // neither gives no line.
      if (EqualNoCase(entry, "ProductId") && has(key, "")) {
        id = text(key, "");
      } else if (has(key, "ProductId")) {
        id = text(key, "ProductId");
      } else {
        continue;
      }
      list.push_back("Microsoft Office " + product + " ID " + id);
    }
  }

  constexpr char kExplorer[] = "\\SOFTWARE\\Microsoft\\Internet Explorer";
  // The order matters: W2kVersion is used only when there is no Version value, and the break keeps
  // it to one line. Presence decides, so an empty Version still ends the search.
  for (const char* name : {"Version", "W2kVersion"}) {
    if (!has(kExplorer, name)) continue;
    list.push_back("Microsoft Internet Explorier " + text(kExplorer, name));
    break;
  }

  NovellClient(context, list);

  const RegWalk walk{registry, RegRoot::kLocalMachine, WalkMode::kJoined};
  // DisplayName comes first, so an entry without it gives no line of its own, even if it has a
  // version. "Editor" with version "2.1" becomes "Editor 2.1".
  for (std::string& line :
       WalkLines(walk, SubkeyPath(kCurrentVersion, "Uninstall"), {"DisplayName", "DisplayVersion"})) {
    list.push_back(std::move(line));
  }
  return list;
}

std::vector<std::string> GetRemoteAccess(InventoryContext& context) {
  constexpr char kProfiles[] = "\\RemoteAccess\\Profile";
  std::vector<std::string> list;
  for (const std::string& profile : context.registry.Subkeys(RegRoot::kCurrentUser, kProfiles)) {
    const std::string key = SubkeyPath(kProfiles, profile);
    std::string values;
    for (const std::string& name : context.registry.ValueNames(RegRoot::kCurrentUser, key)) {
      const auto value = context.registry.ReadValue(RegRoot::kCurrentUser, key, name);
      // Only plain texts are shown, read directly so that they stay unchanged; other types are
      // left out. Each pair brings its own leading blank: profile "Office" with Phone "123"
      // becomes "Office ( Phone:123 )", and a profile without texts is listed by its name alone.
      if (value && value->type == RegType::kString) values += ' ' + name + ':' + value->data;
    }
    list.push_back(values.empty() ? profile : profile + " (" + values + " )");
  }
  return list;
}

// Walks the same account tree once per protocol, so the lines come grouped as POP3, SMTP, then
// NEWS. An account with both a POP3 and an SMTP server appears in both groups.
std::vector<std::string> GetPostAccounts(InventoryContext& context) {
  constexpr char kAccounts[] = "\\SOFTWARE\\Microsoft\\Internet Account Manager\\Accounts";
  const RegWalk walk{context.registry, RegRoot::kCurrentUser, WalkMode::kJoined};
  std::vector<std::string> list =
      WalkLines(walk, kAccounts, {"POP3 Server", "POP3 User Name", "Account Name"}, "POP3 ");
  for (const auto& [protocol, prefix] : {std::pair{"SMTP", "SMTP "}, std::pair{"NNTP", "NEWS "}}) {
    // A std::string is needed here, since two plain character pointers cannot be joined with +.
    const std::string word = protocol;
    // The server name leads the list, so it alone decides whether an account belongs to this
    // protocol; the other values are added when present.
    for (std::string& line :
         WalkLines(walk, kAccounts, {word + " Server", word + " Email Address", word + " Display Name", "Account Name"},
                   prefix)) {
      list.push_back(std::move(line));
    }
  }
  return list;
}

std::vector<std::string> GetSharedDirs(InventoryContext& context) {
  std::vector<std::string> list;
  auto& registry = context.registry;
  if (context.nt) {
    constexpr char kShares[] = "\\SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Shares";
    constexpr std::string_view kUnlimited = "MaxUses:4294967295 ";
    for (const std::string& name : registry.ValueNames(RegRoot::kLocalMachine, kShares)) {
      const auto value = registry.ReadValue(RegRoot::kLocalMachine, kShares, name);
      // A share is a list of "setting=value" texts; read raw it shows on one line.
      std::string text = value && value->type == RegType::kMultiString
                             ? RawRegText(value->data)
                             : RenderRegValue(registry, RegRoot::kLocalMachine, kShares, name);
      // The comparison follows RawRegText, which has already made "=" a colon and the closing zero
      // a blank, hence the form of kUnlimited. "MaxUses=4294967295", "Path=C:\Data" becomes
      // "Path:C:\Data"; a real limit such as "MaxUses:10" stays in the line.
      if (text.starts_with(kUnlimited)) text.erase(0, kUnlimited.size());
      list.push_back(name + '=' + text);
    }
    return list;
  }
  constexpr char kLanMan[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Network\\LanMan";
  const int remove = context.remove_shared_dirs;
  for (const std::string& share : registry.Subkeys(RegRoot::kLocalMachine, kLanMan)) {
    const std::string key = SubkeyPath(kLanMan, share);
    const auto text_of = [&](std::string_view name) {
      return RenderRegValue(registry, RegRoot::kLocalMachine, key, name);
    };
    // Only the displayed text is converted from the DOS to the Windows code page. The key path
    // keeps the share name as the registry returned it, because the later reads and the deletion
    // must find the same key.
    const std::string text =
        shared::text::Cp866ToCp1251(share + '=' + TrimText(text_of("Path") + ' ' + text_of("Remark")));
    // The passwords themselves never leave the registry: only whether there are any.
    const auto holds_data = [&](std::string_view name) {
      const auto value = registry.ReadValue(RegRoot::kLocalMachine, key, name);
      return value && !value->data.empty();
    };
    std::string marks;
    // Both values filled give "RdWr"; a value that exists but is empty does not count.
    if (holds_data("Parm1enc")) marks += "Rd";
    if (holds_data("Parm2enc")) marks += "Wr";
    if (marks.empty()) marks = "None";
    // Level 1 removes only shares of type 0 without "$" in the name. Level 2 adds those with "$",
    // still of type 0. Level 3 takes every type but leaves "$" names alone, and from 4 on both
    // conditions are lifted. At 0 or below nothing is deleted.
    if (remove > 0) {
      bool allowed = true;
      if (share.find('$') != std::string::npos) allowed = allowed && (remove == 2 || remove > 3);
      // A missing or unreadable Type counts as 0, so such a share can be removed from level 1 on.
      if (ReadRegInteger(registry, RegRoot::kLocalMachine, key, "Type").value_or(0) != 0)
        allowed = allowed && remove > 2;
      // Deletion has to come last, since path, remark, password marks and type are all read from
      // this key. The mark is added only when DeleteKey reports success, and a removed share still
      // gets its line.
      if (allowed && registry.DeleteKey(RegRoot::kLocalMachine, key)) marks += ", Removed!";
    }
    list.push_back(text + " ,PassWords:" + marks);
  }
  return list;
}

}  // namespace agent::inventory

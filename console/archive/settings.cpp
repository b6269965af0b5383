/*
 * Moves the console's settings between the INI file and one Settings value, and keeps RunState in
 * step with what was read. Read fills a fresh Settings and puts it in place at the end; Write
 * stores it again, unless ProtectData forbids changes. File names are full paths in memory and
 * relative to the base folder in the file, with CheckPath and DelPath converting between the two,
 * so the base must be known before any of them is converted. The key tables drive both directions,
 * which keeps reading and writing on the same keys.
 */
#include "console/archive/settings.h"

#include <utility>

#include "console/util/strings_files.h"
#include "console/util/translator.h"
#include "platform/api/file_system.h"
#include "platform/api/folder_files.h"
#include "platform/api/user_folders.h"
#include "shared/ini/numbered_keys.h"
#include "shared/text/codepage.h"
#include "shared/text/date_time.h"
#include "shared/text/numbers.h"
#include "shared/text/upper_case.h"

namespace console::archive {
namespace {

using console::util::Translate;
using shared::ini::ProfileFile;
using shared::text::Ru;
using shared::text::UpperCaseConsole;

constexpr std::string_view kProgram = "Program";
constexpr std::string_view kSetup = "Setup";
constexpr std::string_view kUpdPatches = "UpdPatches";
constexpr std::string_view kMevrixPatches = "MevrixPatches";
constexpr std::string_view kBookMarks = "BookMarks";
constexpr std::string_view kNewCompDistrib = "NewCompDistrib";
constexpr std::string_view kCPerformance = "C_Performance";
constexpr std::string_view kRepairTree = "RepairTree";
constexpr std::string_view kRepairTreeEdit = "RepairTreeEdit";
constexpr std::string_view kRepairTreeEditDefault = "RepairTreeEditDefault";
constexpr std::string_view kAddIcons = "Add_Icons";
constexpr std::string_view kSpravki = "Spravki";
constexpr std::string_view kReports = "Reports";
constexpr std::string_view kVersionInfo = "Version_info";
constexpr std::string_view kLanguage = "Language";
constexpr std::string_view kAutor = "Ordla console, inventory of office computers";

// The file-type keys of [Setup] with their default names (relative to the base).
struct FileKey {
  std::string_view key;
  std::string_view default_name;
  // The member pointer lets one loop read the key, another write it and a third rebase it, so a
  // new file setting needs just a table row.
  std::string SetupSettings::*field;
};
// The two tables must stay first: CheckTableFiles takes entries 0 and 1 by position.
constexpr FileKey kFileKeys[] = {
    {"DeviceTable", "device.dbf", &SetupSettings::device_table},
    {"OtherTable", "other.dbf", &SetupSettings::other_table},
    {"StructTreeView", "struct", &SetupSettings::struct_tree_view},
    {"ImageTreeView", "image", &SetupSettings::image_tree_view},
    {"AddDataFile", "add_Data", &SetupSettings::add_data_file},
    {"AwardBIOScode", "awrdbios", &SetupSettings::award_bios_code},
    {"AmiBIOScode", "amibios", &SetupSettings::ami_bios_code},
    {"winBIOScode", "winbios", &SetupSettings::win_bios_code},
    {"ChipSetsCode", "chipsets", &SetupSettings::chip_sets_code},
    {"IntelIDCode", "IntelID", &SetupSettings::intel_id_code},
    {"MAClistFile", "maclist", &SetupSettings::mac_list_file},
    {"SmartCode", "smart", &SetupSettings::smart_code},
    {"TPfile", "move.rtf", &SetupSettings::tp_file},
};

// There is no default here because Read takes it from a default-constructed SetupSettings; the
// initial value in that struct is what a missing key yields.
struct BoolKey {
  std::string_view key;
  bool SetupSettings::*field;
};
constexpr BoolKey kBoolKeys[] = {
    {"UseWorkDir", &SetupSettings::use_work_dir},
    {"ShowBackupError", &SetupSettings::show_backup_error},
    {"ExpandRightTree", &SetupSettings::expand_right_tree},
    {"SkipEmptyInReports", &SetupSettings::skip_empty_in_reports},
    {"ReplaceLines", &SetupSettings::replace_lines},
    {"ProtectStructTree", &SetupSettings::protect_struct_tree},
    {"TP_Create", &SetupSettings::tp_create},
    {"RTF_Edit", &SetupSettings::rtf_edit},
    {"MakeBookmarks", &SetupSettings::make_bookmarks},
    {"AutoViewSelect", &SetupSettings::auto_view_select},
};

struct IntKey {
  std::string_view key;
  int SetupSettings::*field;
};
constexpr IntKey kIntKeys[] = {
    {"CreateBackup", &SetupSettings::create_backup},
    {"BackupCount", &SetupSettings::backup_count},
    {"LogOfMovingSize", &SetupSettings::log_of_moving_size},
    {"defUserAccess", &SetupSettings::def_user_access},
};

// A template so that sections kept in different structs can share the same kind of table.
template <class T>
struct NamedInt {
  std::string_view key;
  int T::*field;
};
constexpr NamedInt<NewCompDistrib> kNewCompKeys[] = {
    {"NC1", &NewCompDistrib::nc1},     {"NC2", &NewCompDistrib::nc2}, {"NC3", &NewCompDistrib::nc3},
    {"NC4", &NewCompDistrib::nc4},     {"NC5", &NewCompDistrib::nc5}, {"NCN1", &NewCompDistrib::ncn1},
    {"NCN23", &NewCompDistrib::ncn23},
};
constexpr NamedInt<CPerformance> kPerformanceKeys[] = {
    {"CPU1", &CPerformance::cpu1}, {"CPU2", &CPerformance::cpu2}, {"CPU3", &CPerformance::cpu3},
    {"RAM1", &CPerformance::ram1}, {"RAM2", &CPerformance::ram2}, {"RAM3", &CPerformance::ram3},
    {"HDD1", &CPerformance::hdd1}, {"HDD2", &CPerformance::hdd2}, {"HDD3", &CPerformance::hdd3},
};

std::string Separator() { return std::string(1, platform::PathSeparator()); }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // An empty prefix counts as no match; otherwise an empty base folder would make every path look
  // as if it lay inside it.
  return !prefix.empty() && text.size() >= prefix.size() &&
         UpperCaseConsole(text.substr(0, prefix.size())) == UpperCaseConsole(prefix);
}

// ".\" (or "./") in front means the program folder.
std::string_view RelativeRest(std::string_view value) {
  if (value.size() >= 2 && value[0] == '.' && (value[1] == '\\' || value[1] == '/')) return value.substr(2);
  // Empty also results from ".\" alone, so callers must ask IsRelativeToProgram to tell the two
  // cases apart.
  return {};
}
bool IsRelativeToProgram(std::string_view value) {
  return value.size() >= 2 && value[0] == '.' && (value[1] == '\\' || value[1] == '/');
}

std::vector<IniEntry> ReadEntryList(const ProfileFile& ini, std::string_view section) {
  std::vector<IniEntry> entries;
  for (const std::string& line : ini.ReadEntries(section)) {
    const size_t eq = line.find('=');
    // Only the first "=" splits the line: "a=b=c" gives key "a" and value "b=c". Without one,
    // substr(0, npos) takes the whole line as the key and the value stays empty.
    entries.push_back({line.substr(0, eq), eq == std::string::npos ? std::string() : line.substr(eq + 1)});
  }
  return entries;
}

void WriteEntryList(ProfileFile& ini, std::string_view section, const std::vector<IniEntry>& entries) {
  // Erasing first removes entries that are no longer in the list; writing alone would leave them
  // in the file to be read back.
  ini.EraseSection(section);
  for (const IniEntry& entry : entries) ini.WriteString(section, entry.key, entry.value);
}

void WriteList(ProfileFile& ini, std::string_view section, const std::vector<std::string>& values) {
  // A shorter list would otherwise leave the higher numbers of the longer one behind.
  ini.EraseSection(section);
  shared::ini::WriteNumberedList(ini, section, "", values);
}

// "BMU" + n = UNO ";" index. A UNO never holds ";" (the image file separates it so).
std::string BookmarkUnoKey(int i) { return "BMU" + std::to_string(i + 1); }

BookmarkUno ReadBookmarkUno(const ProfileFile& ini, int i) {
  const std::string value = ini.ReadString(kBookMarks, BookmarkUnoKey(i), "");
  // The last ";" separates the index, so "A1;3" gives UNO "A1" and index 3. A missing key, an
  // empty UNO as in ";3" or an index that is not a number yields an empty BookmarkUno, the same
  // form that WriteBookmarkUno takes as nothing to keep.
  const size_t cut = value.rfind(';');
  if (cut == std::string::npos || cut == 0) return {};
  const auto index = shared::text::ParseInteger(value.substr(cut + 1));
  if (!index) return {};
  return {value.substr(0, cut), static_cast<int>(*index)};
}

void WriteBookmarkUno(ProfileFile& ini, int i, const BookmarkUno& kept) {
  if (kept.uno.empty()) {
    // The key is deleted because an old value left in the file would come back at the next read.
    ini.DeleteKey(kBookMarks, BookmarkUnoKey(i));
  } else {
    ini.WriteString(kBookMarks, BookmarkUnoKey(i), kept.uno + ";" + std::to_string(kept.index));
  }
}

}  // namespace

PlatformDefaults DefaultsForThisPlatform() {
  // The path separator serves as the platform test: a backslash selects the fixed Windows paths,
  // anything else a folder under the user's data folder.
  if (platform::PathSeparator() == '\\') return {std::string(kWindowsWorkDir), std::string(kWindowsIniPath)};
  const std::string folder = platform::UserDataFolder() + "ordla" + Separator();
  return {folder + "ordla.tmp", folder + "DATA"};
}

OrdlaSettings::OrdlaSettings(std::string program_folder, std::string current_user, RunState& state, LogLine log,
                             const shared::Clock& clock, PlatformDefaults defaults)
    : program_folder_(util::IncludeBackslash(program_folder)),
      current_user_(std::move(current_user)),
      state_(state),
      log_(std::move(log)),
      clock_(clock),
      defaults_(std::move(defaults)),
      executable_path_(program_folder_ + "ordla") {
  // Gives the path helpers a base folder to work with even before the first Read, or when that
  // Read fails.
  values_.setup.path = DefaultBase();
}

std::string OrdlaSettings::settings_file() const { return program_folder_ + std::string(kSettingsFileName); }
std::string OrdlaSettings::log_file() const { return program_folder_ + std::string(kLogFileName); }
std::string OrdlaSettings::picture_settings_file() const { return program_folder_ + "ordla.set"; }
std::string OrdlaSettings::DefaultBase() const { return program_folder_ + "BASE" + Separator(); }

std::string OrdlaSettings::PathValue() const {
  const std::string& base = base_folder();
  // With program folder "C:\Ordla\" and base "C:\Ordla\BASE\" this gives ".\BASE\", so the program
  // can be moved together with its base. Read turns the value back into a full path.
  if (StartsWithNoCase(base, program_folder_)) return "." + Separator() + base.substr(program_folder_.size());
  return base;
}

std::string OrdlaSettings::CheckPath(std::string_view value) const {
  const std::string& base = base_folder();
  // An absolute path on this platform counts as a drive letter does on Windows.
  if (UpperCaseConsole(value).find(UpperCaseConsole(base)) != std::string::npos ||
      value.find(':') != std::string_view::npos || (!value.empty() && platform::IsAbsolutePath(value))) {
    return std::string(value);
  }
  return base + std::string(value);
}

std::string OrdlaSettings::DelPath(std::string_view value) const {
  // The reverse of CheckPath for files under the base; a path elsewhere is stored in full. The
  // base folder itself becomes an empty value, which CheckPath turns back into the base.
  if (StartsWithNoCase(value, base_folder())) return std::string(value.substr(base_folder().size()));
  return std::string(value);
}

// Despite the name, false means writing the file.
IniOutcome OrdlaSettings::ReadIni(bool initial) { return initial ? Read() : Write(); }

IniOutcome OrdlaSettings::Read() {
  IniOutcome outcome;
  auto opened = ProfileFile::Open(settings_file(), ProfileFile::Mode::kReadOnly);
  if (!opened) {
    // An unreadable file ends the call before values_ or state_ is touched, so the earlier
    // settings stay in force.
    outcome.status = opened.error();
    return outcome;
  }
  const ProfileFile& ini = *opened;
  // Every list is built afresh, so a repeated read replaces what an earlier one left.
  Settings v;
  // This choice is not stored in the file, so it has to be carried over or the fresh Settings
  // would reset it.
  v.remember_bookmarks = values_.remember_bookmarks;
  v.main_program = ini.ReadString(kProgram, "MainProgram", "");

  SetupSettings& s = v.setup;
  std::string path = ini.ReadString(kSetup, "Path", "");
  // An empty Path means BASE under the program folder, and ".\DATA" means DATA under the program
  // folder; other values are used as they stand.
  if (path.empty()) {
    path = DefaultBase();
  } else if (IsRelativeToProgram(path)) {
    path = program_folder_ + std::string(RelativeRest(path));
  }
  s.path = util::IncludeBackslash(path);
  values_.setup.path = s.path;  // CheckPath works against the new base
  // A base without tables is only reported; reading goes on, so the remaining settings are still
  // available.
  if (platform::FindFilesByExtension(s.path, ".dbf").empty()) {
    outcome.no_tables = true;
    outcome.messages.push_back(Translate(1043));
  }
  for (const FileKey& key : kFileKeys) {
    s.*key.field = CheckPath(ini.ReadString(kSetup, key.key, key.default_name));
  }
  // These two are kept as written: they do not pass through CheckPath, and ChangeBase does not
  // move them with the base.
  s.work_dir = ini.ReadString(kSetup, "WorkDir", defaults_.work_dir);
  s.ini_path = ini.ReadString(kSetup, "INIpath", defaults_.ini_path);
  for (const BoolKey& key : kBoolKeys) s.*key.field = ini.ReadBool(kSetup, key.key, SetupSettings{}.*key.field);
  // This loop must run before the access table and the user's level are read, since both take
  // def_user_access as their fallback.
  for (const IntKey& key : kIntKeys) s.*key.field = ini.ReadInteger(kSetup, key.key, SetupSettings{}.*key.field);

  v.users = ReadAccessTable(ini, s.def_user_access);
  // Lists of this kind are kept per user: for a user "user1" the sections are "Reports_user1" and
  // "Replace_user1".
  const std::string user_suffix = "_" + current_user_;
  v.reports_user = shared::ini::ReadNumberedList(ini, "Reports" + user_suffix, "");
  v.replace_user = ReadEntryList(ini, "Replace" + user_suffix);
  v.upd_patches = shared::ini::ReadNumberedList(ini, kUpdPatches, "");
  v.mevrix_patches = shared::ini::ReadNumberedList(ini, kMevrixPatches, "");
  // A list longer than the limit is not cut; the whole of it is replaced by the UpdPatches list,
  // which therefore has to be read first.
  if (v.mevrix_patches.size() > static_cast<size_t>(kMaxMevrixPatches)) v.mevrix_patches = v.upd_patches;
  for (int i = 0; i < kBookmarkCount; ++i) {
    // Array index 0 is key "BM1" in the file, and -1 marks a bookmark that has no key.
    v.bookmarks[static_cast<size_t>(i)] = ini.ReadInteger(kBookMarks, "BM" + std::to_string(i + 1), -1);
    v.bookmark_unos[static_cast<size_t>(i)] = ReadBookmarkUno(ini, i);
  }

  NewCompDistrib& nc = v.new_comp_distrib;
  for (const auto& key : kNewCompKeys)
    nc.*key.field = ini.ReadInteger(kNewCompDistrib, key.key, NewCompDistrib{}.*key.field);
  nc.ncn_edit = ini.ReadString(kNewCompDistrib, "NCNedit", Ru("Компьютер"));
  for (size_t i = 0; i < nc.values.size(); ++i) {
    nc.values[i] = ini.ReadInteger(kNewCompDistrib, "Value" + std::to_string(i + 1), 0);
  }

  CPerformance& cp = v.c_performance;
  cp.show = ini.ReadBool(kCPerformance, "Show", true);
  for (const auto& key : kPerformanceKeys)
    cp.*key.field = ini.ReadInteger(kCPerformance, key.key, CPerformance{}.*key.field);

  v.repair_tree = ReadEntryList(ini, kRepairTree);
  v.repair_tree_edit = ReadEntryList(ini, kRepairTreeEdit);
  v.repair_tree_edit_default = ReadEntryList(ini, kRepairTreeEditDefault);

  const int icons = ini.ReadInteger(kAddIcons, "Count", 0);
  // Keys are numbered from 1 up to Count; a missing, zero or negative Count gives no icons.
  for (int n = 1; n <= icons; ++n) {
    AddIcon icon;
    icon.path = ini.ReadString(kAddIcons, std::to_string(n) + "Path", "");
    icon.name = ini.ReadString(kAddIcons, std::to_string(n) + "Name", "Device");
    icon.found = !icon.path.empty() && platform::FileExists(icon.path);
    if (!icon.found) {
      outcome.messages.push_back(Translate(1044) + ":" + icon.path + "\r\n" + Translate(1045));
    }
    // An icon whose file is missing is added too, with found false. Write rebuilds the section
    // from this list, so leaving it out would delete the user's entry at the next save.
    v.add_icons.push_back(std::move(icon));
  }

  v.spravki = ReadEntryList(ini, kSpravki);
  v.reports = ReadEntryList(ini, kReports);

  const int today = shared::text::DayNumber(clock_.Now());
  v.version_info.ordla = ini.ReadString(kVersionInfo, "Ordla", kVersion);
  v.version_info.mevrix = ini.ReadString(kVersionInfo, "Mevrix", "?");
  v.version_info.garvel = ini.ReadString(kVersionInfo, "Garvel", "?");
  v.version_info.step = ini.ReadInteger(kVersionInfo, "Step", 14);
  // Step must be read first: without a NextDate key the date is today's day number plus the step,
  // so 14 days ahead when Step is missing too.
  v.version_info.next_date = ini.ReadInteger(kVersionInfo, "NextDate", today + v.version_info.step);

  v.language.lng_file_dir = CheckPath(ini.ReadString(kLanguage, "LngFileDir", ""));
  v.language.language = ini.ReadInteger(kLanguage, "Language", 0);

  // Everything read arrives at once. Until here only setup.path had been changed in values_, for
  // the sake of CheckPath.
  values_ = std::move(v);
  // The two assignments to state_ feed ProtectData, so a new access level or tree protection takes
  // effect the next time it is called.
  state_.access_level = AccessLevelOfValue(ini.ReadString("Users", current_user_, ""), s.def_user_access);
  state_.protect_struct_tree = values_.setup.protect_struct_tree;
  if (IsNewVersion(values_.main_program)) {
    // new_version is still false only at the first detection, so repeated reads do not log the
    // change again.
    if (!state_.new_version) log_(Translate(1003) + std::string(kVersion));
    state_.new_version = true;
  }
  return outcome;
}

IniOutcome OrdlaSettings::Write() {
  IniOutcome outcome;
  auto opened = ProfileFile::Open(settings_file());
  if (!opened) {
    outcome.status = opened.error();
    return outcome;
  }
  ProfileFile& ini = *opened;
  if (!protection_box_checked_) {
    // This comes before the protection test on purpose of order: the key is cleared in the file
    // even when the rest may not be written. state_ keeps the value that was read, so the current
    // run stays protected by it.
    values_.setup.protect_struct_tree = false;
    ini.WriteBool(kSetup, "ProtectStructTree", false);
  }
  if (ProtectData(state_).protected_data) {
    // Only the cleared key above, if there was one, is flushed here; written is not set, which
    // tells the caller that the settings themselves were not saved.
    outcome.status = ini.Flush();
    return outcome;
  }
  log_(Translate(1055) + settings_file());

  // Storing the version here is what makes the next Read stop treating the file as one from
  // another version.
  ini.WriteString(kProgram, "MainProgram", MainProgramValue(executable_path_));
  if (program_site_visible_) ini.WriteString(kProgram, "Autor", kAutor);

  const SetupSettings& s = values_.setup;
  ini.WriteString(kSetup, "Help", Ru("При ошибках открытия файлов просто удалите секцию [SETUP]"));
  ini.WriteString(kSetup, "Path", PathValue());
  // Paths under the base are shortened, so the stored names remain right when the base folder
  // moves.
  for (const FileKey& key : kFileKeys) ini.WriteString(kSetup, key.key, DelPath(s.*key.field));
  ini.WriteString(kSetup, "WorkDir", s.work_dir);
  ini.WriteString(kSetup, "INIpath", s.ini_path);
  for (const BoolKey& key : kBoolKeys) ini.WriteBool(kSetup, key.key, s.*key.field);
  for (const IntKey& key : kIntKeys) ini.WriteInteger(kSetup, key.key, s.*key.field);

  if (auto warning =
          WriteUsers(ini, current_user_, state_.access_level, values_.users, s.def_user_access, clock_.Now())) {
    // A warning from the user table does not stop the save; it is handed to the caller along with
    // the outcome.
    outcome.messages.push_back(std::move(*warning));
  }
  const std::string user_suffix = "_" + current_user_;
  WriteList(ini, "Reports" + user_suffix, values_.reports_user);
  WriteEntryList(ini, "Replace" + user_suffix, values_.replace_user);
  WriteList(ini, kUpdPatches, values_.upd_patches);
  WriteList(ini, kMevrixPatches, values_.mevrix_patches);
  // When bookmarks are not to be remembered, the section is left as it is, so those saved earlier
  // remain in the file.
  if (values_.remember_bookmarks) {
    for (int i = 0; i < kBookmarkCount; ++i) {
      ini.WriteInteger(kBookMarks, "BM" + std::to_string(i + 1), values_.bookmarks[static_cast<size_t>(i)]);
      WriteBookmarkUno(ini, i, values_.bookmark_unos[static_cast<size_t>(i)]);
    }
  }

  const NewCompDistrib& nc = values_.new_comp_distrib;
  for (const auto& key : kNewCompKeys) ini.WriteInteger(kNewCompDistrib, key.key, nc.*key.field);
  ini.WriteString(kNewCompDistrib, "NCNedit", nc.ncn_edit);
  for (size_t i = 0; i < nc.values.size(); ++i)
    ini.WriteInteger(kNewCompDistrib, "Value" + std::to_string(i + 1), nc.values[i]);

  const CPerformance& cp = values_.c_performance;
  ini.WriteBool(kCPerformance, "Show", cp.show);
  for (const auto& key : kPerformanceKeys) ini.WriteInteger(kCPerformance, key.key, cp.*key.field);

  WriteEntryList(ini, kRepairTree, values_.repair_tree);
  WriteEntryList(ini, kRepairTreeEdit, values_.repair_tree_edit);
  WriteEntryList(ini, kRepairTreeEditDefault, values_.repair_tree_edit_default);

  // Without this, going from three icons to two would leave "3Path" and "3Name" behind the new
  // Count.
  ini.EraseSection(kAddIcons);
  ini.WriteInteger(kAddIcons, "Count", static_cast<long long>(values_.add_icons.size()));
  for (size_t i = 0; i < values_.add_icons.size(); ++i) {
    ini.WriteString(kAddIcons, std::to_string(i + 1) + "Path", values_.add_icons[i].path);
    ini.WriteString(kAddIcons, std::to_string(i + 1) + "Name", values_.add_icons[i].name);
  }

  WriteEntryList(ini, kSpravki, values_.spravki);
  WriteEntryList(ini, kReports, values_.reports);

  const VersionInfo& vi = values_.version_info;
  ini.WriteString(kVersionInfo, "Ordla", vi.ordla.empty() ? std::string(kVersion) : vi.ordla);
  ini.WriteString(kVersionInfo, "Mevrix", vi.mevrix);
  ini.WriteString(kVersionInfo, "Garvel", vi.garvel);
  ini.WriteInteger(kVersionInfo, "Step", vi.step);
  ini.WriteInteger(kVersionInfo, "NextDate", vi.next_date);

  // Because Read passes this through CheckPath, a missing folder was turned into the base; DelPath
  // makes it empty again.
  ini.WriteString(kLanguage, "LngFileDir", DelPath(values_.language.lng_file_dir));
  ini.WriteInteger(kLanguage, "Language", values_.language.language);

  outcome.status = ini.Flush();
  outcome.written = outcome.status.ok();
  // Updated only after a successful flush, so memory does not claim a version that the file lacks.
  if (outcome.written) values_.main_program = MainProgramValue(executable_path_);
  return outcome;
}

shared::Status OrdlaSettings::ChangeBase(const std::string& folder) {
  const std::string base = util::IncludeBackslash(folder);
  log_("Patch to bases changed to " + base);
  // The file-type values follow the base they were relative to.
  auto follow = [&](std::string& value) {
    // This compares with the old base, so all values must be rebased before setup.path changes.
    // Going from "C:\A\" to "D:\B\", "C:\A\device.dbf" becomes "D:\B\device.dbf", while a file
    // outside "C:\A\" keeps its path.
    if (StartsWithNoCase(value, base_folder())) value = base + value.substr(base_folder().size());
  };
  for (const FileKey& key : kFileKeys) follow(values_.setup.*key.field);
  follow(values_.language.lng_file_dir);
  values_.setup.path = base;
  auto opened = ProfileFile::Open(settings_file());
  if (!opened) return opened.error();
  // Only Path needs writing: files under the base are stored relative to it and so follow the new
  // one at the next read. If opening or flushing fails, the new base still applies in memory.
  opened->WriteString(kSetup, "Path", PathValue());
  return opened->Flush();
}

std::vector<std::string> OrdlaSettings::DailyBackupFiles() const {
  const SetupSettings& s = values_.setup;
  // Zero or less turns the backup off, and a user whose access level is not 0 makes none.
  if (s.create_backup <= 0 || state_.access_level != 0) return {};
  std::vector<std::string> files;
  // With the value 1 the list holds five files, the two tables among them; a higher value leaves
  // the tables out and gives three.
  if (s.create_backup == 1) files = {s.device_table, s.other_table};
  files.insert(files.end(), {s.struct_tree_view, s.image_tree_view, s.add_data_file});
  return files;
}

std::vector<std::string> OrdlaSettings::CheckTableFiles() {
  std::vector<std::string> messages;
  std::vector<std::string_view> dropped;
  // Covers DeviceTable and OtherTable, the first two rows of kFileKeys. The rows are copied into
  // the list, but the member pointer still leads to the real setting.
  for (const FileKey& key : {kFileKeys[0], kFileKeys[1]}) {
    std::string& file = values_.setup.*key.field;
    if (platform::FileExists(file)) continue;
    // Before giving up, the table is looked for under its default name in the base folder. A hit
    // replaces the setting in memory, reports nothing and does not count as a failure.
    const std::string fallback = base_folder() + std::string(key.default_name);
    if (platform::FileExists(fallback)) {
      file = fallback;
      continue;
    }
    log_(Translate(1042) + file);
    messages.push_back(Translate(1042, Ru("ВНИМАНИЕ ! Проблема :\r\nНе найдена база данных ")) + "\r\n" + file);
    dropped.push_back(key.key);
    // From here on ProtectData treats the data as protected, so a run without its tables cannot
    // overwrite the settings.
    state_.failure = true;
  }
  if (!dropped.empty()) {
    if (auto opened = ProfileFile::Open(settings_file())) {
      // With the key gone, the next Read falls back to the default name instead of failing on the
      // same path again. This is done directly because the failure flag keeps Write from saving.
      // If the file cannot be opened or flushed, the messages are still returned.
      for (std::string_view key : dropped) opened->DeleteKey(kSetup, key);
      (void)opened->Flush();
    }
  }
  return messages;
}

}  // namespace console::archive

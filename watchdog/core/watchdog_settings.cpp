#include "watchdog/core/watchdog_settings.h"

#include <algorithm>

#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "shared/text/numbers.h"

namespace watchdog::core {

namespace {

using shared::ini::ProfileFile;
using shared::text::Ru;

constexpr char kConfig[] = "Config";
constexpr char kStrings[] = "Strings";
constexpr char kCheckDirs[] = "CheckDirs";

bool ReadFlag(const ProfileFile& ini, const char* key, bool fallback) {
  return ini.ReadInteger(kConfig, key, fallback ? 1 : 0) != 0;
}

}  // namespace

int ModeFromText(std::string_view text) {
  for (size_t i = 0; i < kModeTextsUtf8.size(); ++i)
    if (Ru(kModeTextsUtf8[i]).starts_with(text)) return static_cast<int>(i);
  return kIgnore;
}

std::string ModeText(int mode) {
  if (mode < 0 || mode >= static_cast<int>(kModeTextsUtf8.size())) mode = kIgnore;
  return Ru(kModeTextsUtf8[static_cast<size_t>(mode)]);
}

std::string DriveText(int position) {
  if (position < 0 || position > 25) position = 5;
  return std::string(1, static_cast<char>('A' + position)) + ":";
}

Settings DefaultSettings(const std::string& program_folder, const std::string& data_folder) {
  Settings s;
  if (data_folder.empty()) {
    s.work_dir = "C:\\ordla.tmp";
    s.log_file_name = "C:\\garvel.log";
    s.delete_old_copy_path = "C:\\";
    s.smart_file = program_folder + "BASE\\Smart";
  } else {
    s.work_dir = data_folder + "work";
    s.log_file_name = data_folder + "garvel.log";
    s.delete_old_copy_path = data_folder + "removed";
    s.smart_file = program_folder + "BASE/Smart";
  }
  return s;
}

Settings ReadSettings(const std::string& ini_path, const Settings& defaults) {
  Settings s = defaults;
  s.rules.clear();
  s.folders.clear();
  auto opened = ProfileFile::Open(ini_path, ProfileFile::Mode::kReadOnly);
  if (!opened) return s;
  const ProfileFile& ini = *opened;

  s.close_if_all_ok = ReadFlag(ini, "CloseIfAllOk", defaults.close_if_all_ok);
  s.expand_tree = ReadFlag(ini, "ExpandTree", defaults.expand_tree);
  s.low_priority = ReadFlag(ini, "LowPriority", defaults.low_priority);
  s.use_work_dir = ReadFlag(ini, "UseWorkDir", defaults.use_work_dir);
  s.work_dir = ini.ReadString(kConfig, "WorkDir", defaults.work_dir);
  s.map_work_drive = ReadFlag(ini, "MapWorkDrive", defaults.map_work_drive);
  s.work_drive = ini.ReadInteger(kConfig, "WorkDrive", defaults.work_drive);
  if (s.work_drive < 0 || s.work_drive > 25) s.work_drive = 5;
  s.no_signature_check = ReadFlag(ini, "NoSignatureCheck", defaults.no_signature_check);
  s.auto_run = ReadFlag(ini, "AutoRun", defaults.auto_run);
  s.log_file_name = ini.ReadString(kConfig, "LOG_FileName", defaults.log_file_name);
  s.smart_file = ini.ReadString(kConfig, "Smart_File", defaults.smart_file);
  s.delete_old = ReadFlag(ini, "DeleteOld", defaults.delete_old);
  s.delete_old_value =
      std::clamp(ini.ReadInteger(kConfig, "DeleteOldValue", defaults.delete_old_value), kMinDeleteOldDays,
                 kMaxDeleteOldDays);
  s.delete_old_silence = ReadFlag(ini, "DeleteOldSilence", defaults.delete_old_silence);
  s.delete_old_copy = ReadFlag(ini, "DeleteOldCopy", defaults.delete_old_copy);
  s.delete_old_copy_path = ini.ReadString(kConfig, "DeleteOldCopyPath", defaults.delete_old_copy_path);

  for (int n = 0; n < kMaxRules; ++n) {
    const std::string text = ini.ReadString(kStrings, "Text" + std::to_string(n), "");
    if (text.empty()) break;
    int mode = ini.ReadInteger(kStrings, "Mode" + std::to_string(n), kIgnore);
    if (mode < kIgnore || mode > kExpand) mode = kIgnore;
    s.rules.push_back({text.substr(0, kMaxRuleTextLength), mode});
  }
  for (int n = 0;; ++n) {
    const std::string path = ini.ReadString(kCheckDirs, "Path_" + std::to_string(n), "");
    if (path.empty()) break;
    const auto count = shared::text::ParseInteger(ini.ReadString(kCheckDirs, "Count_" + std::to_string(n), "0"));
    s.folders.push_back({path, count ? static_cast<long>(*count) : 0});
  }
  return s;
}

shared::Status WriteSettings(const std::string& ini_path, const Settings& s) {
  auto opened = ProfileFile::Open(ini_path);
  if (!opened) return opened.error();
  ProfileFile& ini = *opened;
  ini.WriteBool(kConfig, "CloseIfAllOk", s.close_if_all_ok);
  ini.WriteBool(kConfig, "ExpandTree", s.expand_tree);
  ini.WriteBool(kConfig, "LowPriority", s.low_priority);
  ini.WriteBool(kConfig, "UseWorkDir", s.use_work_dir);
  ini.WriteString(kConfig, "WorkDir", s.work_dir);
  ini.WriteBool(kConfig, "MapWorkDrive", s.map_work_drive);
  ini.WriteInteger(kConfig, "WorkDrive", s.work_drive);
  ini.WriteBool(kConfig, "NoSignatureCheck", s.no_signature_check);
  ini.WriteBool(kConfig, "AutoRun", s.auto_run);
  ini.WriteString(kConfig, "LOG_FileName", s.log_file_name);
  ini.WriteString(kConfig, "Smart_File", s.smart_file);
  ini.WriteBool(kConfig, "DeleteOld", s.delete_old);
  ini.WriteInteger(kConfig, "DeleteOldValue", s.delete_old_value);
  ini.WriteBool(kConfig, "DeleteOldSilence", s.delete_old_silence);
  ini.WriteBool(kConfig, "DeleteOldCopy", s.delete_old_copy);
  ini.WriteString(kConfig, "DeleteOldCopyPath", s.delete_old_copy_path);

  ini.EraseSection(kStrings);
  for (size_t n = 0; n < s.rules.size(); ++n) {
    ini.WriteString(kStrings, "Text" + std::to_string(n), s.rules[n].text.substr(0, kMaxRuleTextLength));
    ini.WriteInteger(kStrings, "Mode" + std::to_string(n), s.rules[n].mode);
  }
  ini.EraseSection(kCheckDirs);
  for (size_t n = 0; n < s.folders.size(); ++n) {
    ini.WriteString(kCheckDirs, "Path_" + std::to_string(n), s.folders[n].path);
    ini.WriteInteger(kCheckDirs, "Count_" + std::to_string(n), s.folders[n].count);
  }
  return ini.Close();
}

}  // namespace watchdog::core

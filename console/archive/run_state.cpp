/*
 * Works out what a run may do from the flags in RunState, moves an old settings file into place
 * and recognises a change of version. ProtectData changes nothing in the state it is given, so it
 * must be called again after a flag changes. MoveSettingsFromBase has to run before the settings
 * are read from the program folder, or a file still in BASE is missed. MainProgramValue builds the
 * version text in the form that IsNewVersion looks for.
 */
#include "console/archive/run_state.h"

#include <array>
#include <utility>

#include "console/util/translator.h"
#include "platform/api/file_rename.h"
#include "platform/api/file_system.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"

namespace console::archive {

using console::util::Translate;
using shared::text::Ru;

Protection ProtectData(const RunState& s) {
  Protection p;
  const bool tables_writable = s.device_open && s.other_open && !s.device_read_only && !s.other_read_only;
  // One of these conditions is enough to block editing. multi_user is not among them, so a shared
  // run with writable tables can still be edited and merely shows its label.
  p.protected_data =
      s.failure || s.device_read_only_at_start || s.access_level != 0 || s.protect_struct_tree || !tables_writable;
  if (s.multi_user) {
    p.label = Translate(252);
  } else if (p.protected_data) {
    p.label = Translate(1047);
  }
  // A failure also sets protected_data above, so this text is put in front of label 252 or 1047.
  if (s.failure) p.label = Translate(1048) + p.label;
  p.label_visible = p.protected_data || s.move_mode || s.multi_user;
  p.editing_enabled = !p.protected_data;
  // Asked for only while a table is still writable: with one read-only and one writable it is
  // true, and once both are read-only it is false, so the reopening is not asked for again.
  p.reopen_tables_read_only =
      p.protected_data && s.device_open && s.other_open && !(s.device_read_only && s.other_read_only);
  return p;
}

std::string ComputerNameForLog(const std::optional<std::string>& name) {
  if (!name || name->empty()) return "UNKNOWN";
  return shared::text::UpperCaseConsole(*name);
}

std::string StartedWorkLine(const Protection& protection, std::string_view computer) {
  return Translate(1041) + protection.label + ". " + Translate(2032) + " " + std::string(computer);
}

std::string NoRightsLogLine() { return "not have rights for usage this program"; }
std::string NoRightsMessage() { return "Excuse, you do not have rights for usage this program."; }
std::string IncorrectStartLine() { return "WARNING: Program has started incorrectly - the data are not saved !"; }

shared::Result<platform::InstanceLock> ClaimSingleInstance(const std::string& lock_folder) {
  return platform::InstanceLock::Acquire(lock_folder, std::string(kInstanceName));
}

std::string SecondInstanceMessage() { return "Program already works !"; }

SettingsMove MoveSettingsFromBase(const std::string& program_folder) {
  SettingsMove move;
  const std::string target = program_folder + std::string(kSettingsFileName);
  const std::string old_folder = program_folder + "BASE" + platform::PathSeparator();
  const std::string source = old_folder + std::string(kSettingsFileName);
  // A settings file already beside the program wins, and the one in BASE stays where it is. The
  // empty message tells the caller that nothing was done.
  if (platform::FileExists(target) || !platform::FileExists(source)) return move;
  move.message = Translate(1003, Ru("Смена версии программы ")) + Translate(1040) + old_folder +
                 Translate(1008, Ru("\r\n в ")) + program_folder;
  if (platform::RenameReplacing(source, target)) {
    move.moved = true;
    return move;
  }
  // Another file system: copy and remove.
  if (platform::CopyFile(source, target) && platform::RemoveFile(source)) {
    move.moved = true;
    return move;
  }
  move.failure = true;
  move.message += "\r\nERROR! Please, move file " + std::string(kSettingsFileName) + " to " + program_folder;
  return move;
}

bool IsNewVersion(std::string_view main_program) {
  // The space is part of the search, so the version must stand after one, as in "C:\ordla\ordla
  // 2.19.04". An empty value holds no version and counts as new.
  return main_program.find(" " + std::string(kVersion)) == std::string_view::npos;
}

std::string MainProgramValue(std::string_view executable_path) {
  return std::string(executable_path) + " " + std::string(kVersion);
}

std::string NewVersionMessage() {
  return Translate(1003) + Ru("\r\nПодождите, пожалуйста...") + "\r\n" + "v " + std::string(kVersion);
}

std::string MigrationErrorMessage() { return Translate(1002); }

std::optional<std::string> MigratedFieldName(std::string_view old_name) {
  static const std::array<std::pair<const char*, const char*>, 17> kNames = {{
      {"Модель", "aModel"},
      {"ЗавНомер", "aZavNum"},
      {"Пломба", "aPlomba"},
      {"Инвентарный", "aInumber"},
      {"ВыпЗадачи", "aZadachi"},
      {"ДПрихода", "aD1"},
      {"Стоимость", "aPrice"},
      {"МатОтв", "aFIO"},
      {"Поставщик", "aShop"},
      {"Накладная", "aNaklad"},
      {"ДГарантии", "aDend"},
      {"Помещение", "aRoom"},
      {"РабМесто", "aRabM"},
      {"Должность", "aDolgn"},
      {"Телефон", "aPhone"},
      {"Файл_1", "File_1"},
      {"Файл_2", "File_2"},
  }};
  for (const auto& [from, to] : kNames) {
    // The table is UTF-8 while the field names are compared in code page 1251, so each entry is
    // converted first. The match is exact, including case.
    if (Ru(from) == old_name) return std::string(to);
  }
  return std::nullopt;
}

std::string OldJournalGroup() { return Ru("Журнал изменений"); }

}  // namespace console::archive

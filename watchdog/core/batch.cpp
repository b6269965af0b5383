/*
 * Runs one check without a window and turns its outcome into an exit code and a printable tree.
 * RunBatch reads the settings, prepares the work folder, lets a Watchdog fill the tree and then
 * saves the file counts that the check changed in the settings. Every early return leaves the exit
 * code at its initial kBatchBadSettings.
 */
#include "watchdog/core/batch.h"

#include "platform/api/file_system.h"
#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"

namespace watchdog::core {

namespace {

using shared::ini::ProfileFile;
using shared::text::Ru;

// A garvel.ini that is there but cannot be read would otherwise pass for a missing
// one and run with the defaults.
bool IniUnreadable(const std::string& path, std::string& error) {
  // Only a path with neither file nor folder counts as missing; a folder of that name goes on to
  // the open.
  if (!platform::FileExists(path) && !platform::FolderExists(path)) return false;
  auto opened = ProfileFile::Open(path, ProfileFile::Mode::kReadOnly);
  if (opened) return false;
  error = opened.error().Text();
  return true;
}

// The file is opened anew after the check, because the check has meanwhile written its remembered
// keys into the same file.
shared::Status SaveFolderCounts(const std::string& ini_path, const Settings& settings) {
  auto opened = ProfileFile::Open(ini_path);
  if (!opened) return opened.error();
  for (size_t n = 0; n < settings.folders.size(); ++n)
    opened->WriteInteger("CheckDirs", "Count_" + std::to_string(n), settings.folders[n].count);
  return opened->Close();
}

}  // namespace

std::string WindowCaption() {
  return Ru("Проверка изменений конфигураций компьютеров") + " " + kVersionText;
}

BatchRun RunBatch(const BatchRequest& request, const shared::Clock& clock,
                  const shared::text::DateTimeFormats& formats) {
  BatchRun run;
  if (IniUnreadable(request.ini_path, run.error)) return run;
  Settings settings = ReadSettings(request.ini_path, request.defaults);
  if (settings.folders.empty()) {
    run.error = Ru("Для заполнения перечня каталогов нажмите на кнопку \"Добавить\"") + ": " + request.ini_path;
    return run;
  }
  // Created before StartCheck, which would otherwise ask about it, get the No of the confirm hook
  // below and give up.
  if (settings.use_work_dir && !platform::FolderExists(settings.work_dir) &&
      !platform::CreateFolder(settings.work_dir).ok()) {
    run.error = Ru("Ошибочный каталог\r\n") + settings.work_dir;
    return run;
  }

  CheckHooks hooks;
  hooks.confirm = [&](const std::string& question) {
    if (request.said) request.said(question);
    return false;
  };
  hooks.message = [&](const std::string& text) {
    if (request.said) request.said(text);
  };
  Watchdog watchdog(settings, request.ini_path, request.program_path, WindowCaption(), clock, formats);
  run.outcome = watchdog.StartCheck(run.tree, hooks);
  if (!run.outcome.ran) return run;
  run.error = run.outcome.write_error;
  const shared::Status counted = SaveFolderCounts(request.ini_path, settings);
  if (!counted.ok()) run.error = counted.error().Text();
  run.exit_code = run.outcome.violators > 0 ? kBatchViolators : kBatchNoViolators;
  // Comes last so that it overrides the violators: 2 violators with 1 file not checked give 3, not
  // 1.
  if (!run.error.empty() || run.outcome.unreadable_folders > 0 || run.outcome.not_checked > 0)
    run.exit_code = kBatchIncomplete;
  return run;
}

// Only a CR directly before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc".
std::string BatchReport(const ResultTree& tree) {
  std::string text = tree.IndentedText();
  std::string lf;
  lf.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
  return shared::text::Cp1251ToUtf8(lf);
}

}  // namespace watchdog::core

/*
 * Keeps older generations of a file beside it by copying and renaming. Backup copies a changed
 * file to .ba_ through SubBackup, moves the older generations up by renames, and last renames .ba_
 * to .bak. SubBackup chooses between copy and rename from the names alone. A failure does not stop
 * the sequence: Fail logs and collects it until ClearWarnings.
 */
#include "console/archive/backup.h"

#include <optional>
#include <utility>

#include "console/util/translator.h"
#include "platform/api/crash_point.h"
#include "platform/api/file_rename.h"
#include "platform/api/file_system.h"
#include "platform/api/file_times.h"
#include "shared/text/codepage.h"
#include "shared/text/date_time.h"

namespace console::archive {
namespace {

using console::util::Translate;
using shared::text::Ru;

// The index just after the last separator, 0 without one: "dir/a.dbf" gives 4.
size_t NameStart(std::string_view file) {
  for (size_t i = file.size(); i > 0; --i) {
    if (platform::IsPathSeparator(file[i - 1]) || file[i - 1] == '\\' || file[i - 1] == '/') return i;
  }
  return 0;
}

// A missing file counts as time 0.
platform::FileTime TimeOf(const std::string& file) { return platform::FileTimeOf(file).value_or(platform::FileTime{}); }

int DayOf(platform::FileTime time) { return shared::text::DayNumber(platform::LocalDateTime(time)); }

}  // namespace

std::string ChangeFileExt(std::string_view file, std::string_view extension) {
  const size_t name = NameStart(file);
  // A dot before the name belongs to a folder, so "base.d/tree" with ".bak" becomes
  // "base.d/tree.bak" and not "base.bak".
  const size_t dot = file.rfind('.');
  std::string out(dot == std::string_view::npos || dot < name ? file : file.substr(0, dot));
  out += extension;
  return out;
}

ArchiveBackup::ArchiveBackup(const shared::Clock& clock, BackupOptions options, LogLine log)
    : clock_(clock), options_(options), log_(std::move(log)) {}

bool ArchiveBackup::Backup(const std::string& file) {
  // Success is judged by the number of failures, because SubBackup also returns false for a step
  // that was merely not needed.
  const size_t failures_before = failures_.size();
  const std::string bak = ChangeFileExt(file, ".bak");
  const std::string transient = ChangeFileExt(file, ".ba_");
  const platform::FileTime bak_time = TimeOf(bak);
  const platform::FileTime file_time = TimeOf(file);
  // Unequal rather than newer, so a file put back with an older time is copied too. When both are
  // missing both times are 0 and no copy is tried.
  if (bak_time != file_time) SubBackup(file, ".ba_", true);
  platform::CrashPoint("backup.after_copy");
  const int count = options_.backup_count > 9 ? 9 : options_.backup_count;
  // With a count of 3, a .bak from Monday and a file from Wednesday, .ba2 becomes .ba3, .ba1
  // becomes .ba2 and .bak becomes .ba1. A second change on the same day replaces .bak without a
  // shift, and so does a count of 1 or less.
  if (count > 1 && platform::FileExists(transient) && platform::FileExists(bak) && DayOf(bak_time) < DayOf(file_time)) {
    // Runs downwards so that each generation has moved on before the younger one takes its name. A
    // gap is passed over, since SubBackup returns false on a missing source.
    for (int n = count; n >= 2; --n) {
      SubBackup(ChangeFileExt(file, ".ba" + std::to_string(n - 1)), ".ba" + std::to_string(n), false);
      platform::CrashPoint("backup.in_shift");
    }
    SubBackup(bak, ".ba1", false);
  }
  platform::CrashPoint("backup.before_bak");
  // Stands outside the shift, so a .ba_ left by an interrupted run still becomes .bak.
  if (platform::FileExists(transient)) SubBackup(transient, ".bak", false);
  return failures_.size() == failures_before;
}

bool ArchiveBackup::SubBackup(const std::string& source, std::string_view extension, bool daily) {
  if (!platform::FileExists(source)) return false;
  const std::string target = ChangeFileExt(source, extension);
  if (daily) {
    if (const auto target_time = platform::FileTimeOf(target);
        target_time && DayOf(*target_time) == shared::text::DayNumber(clock_.Now())) {
      return false;
    }
  }
  // The existing target is not deleted first: the rename and the copy both replace it
  // in one step, so a crash never leaves the name without a whole file.
  // Only the file name is looked at: a folder such as "my.backups" must not turn the
  // copy of a table into a rename that takes the table away.
  const std::string_view name = std::string_view(source).substr(NameStart(source));
  const bool rename = name.find(".ba", 1) != std::string_view::npos && extension.starts_with(".ba");
  if (rename) {
    if (const shared::Status renamed = platform::RenameReplacing(source, target); !renamed) {
      // Another console starting at the same moment took this step first.
      if (!platform::FileExists(source) && platform::FileExists(target)) return false;
      Fail(Translate(1007) + " " + source + " > " + target, source, target, renamed.error().message);
      return false;
    }
    log_(Translate(1004) + ": " + source + Translate(1005) + target);
    return true;
  }
  if (const shared::Status copied = platform::CopyFile(source, target, platform::CopyTime::kKeep); !copied) {
    Fail(Translate(1007, Ru("Ошибка создания ")) + target, source, target, copied.error().message);
    return false;
  }
  log_(Translate(1004) + source + Translate(1006) + target);
  return true;
}

void ArchiveBackup::Fail(const std::string& log_line, const std::string& source, const std::string& target,
                         const std::string& reason) {
  log_(log_line + ": " + reason);
  const std::string message = "Backup warning :\r\n" + Translate(1007, Ru("Ошибка создания резервной копии")) +
                              Translate(1009) + source + Translate(1008, Ru("\r\nВ ")) + target + "\r\n" + reason;
  failures_.push_back(message);
  if (options_.show_backup_error) warnings_.push_back(message);
}

}  // namespace console::archive

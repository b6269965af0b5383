#pragma once

// The daily backups of the archive files: F.bak holds F as of the last start at which
// F had changed, F.ba1 to F.ba9 are older generations of F.bak (F.ba1 the newest),
// shifted at most once a day; F.ba_ is the transient copy in between. Copies keep the
// modification time, so an unchanged file is never copied again.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/util/clock.h"

namespace console::archive {

// A line for the work log.
using LogLine = std::function<void(const std::string& message)>;

// The file with its extension replaced by `extension` (or appended when it has none).
std::string ChangeFileExt(std::string_view file, std::string_view extension);

struct BackupOptions {
  int backup_count = 2;           // [Setup] BackupCount
  bool show_backup_error = true;  // [Setup] ShowBackupError
};

class ArchiveBackup {
 public:
  ArchiveBackup(const shared::Clock& clock, BackupOptions options, LogLine log);

  // The daily backup of one file; false when one of its copies or renames failed.
  bool Backup(const std::string& file);
  // One backup copy of `source` beside it under `extension`; true when it was made.
  // With `daily`, a target already written today is left alone.
  bool SubBackup(const std::string& source, std::string_view extension, bool daily);

  // Backup warnings for the user, when they are to be shown; the caller shows them.
  const std::vector<std::string>& warnings() const { return warnings_; }
  // Every failure with its reason, whether shown or not: a run without a window
  // reports them and ends with an error.
  const std::vector<std::string>& failures() const { return failures_; }
  void ClearWarnings() {
    warnings_.clear();
    failures_.clear();
  }

 private:
  void Fail(const std::string& log_line, const std::string& source, const std::string& target,
            const std::string& reason);

  const shared::Clock& clock_;
  BackupOptions options_;
  LogLine log_;
  std::vector<std::string> warnings_;
  std::vector<std::string> failures_;
};

}  // namespace console::archive

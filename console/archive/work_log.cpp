/*
 * Appends time-stamped lines to a file opened by the first of them, and backs the file up and
 * removes it once it outgrows its limit. Log adds the user and hands over to WriteLine, which
 * opens the file if needed and calls Append; Append writes at once or, inside a batch, fills
 * pending_ until Flush empties it. The clock is held by reference and must outlive the log,
 * because the destructor still stamps a closing line.
 */
#include "console/archive/work_log.h"

#include <utility>

#include "console/archive/backup.h"
#include "platform/api/file_system.h"
#include "platform/api/file_times.h"
#include "shared/text/date_time.h"
#include "shared/text/upper_case.h"

namespace console::archive {

using shared::Status;

namespace {
// A batch larger than this goes out before it grows further.
constexpr size_t kBatchLimit = 64 * 1024;
}  // namespace

// With the kind name "Printer", "moved" becomes "Printer moved", while "printer moved" stays as it
// is.
std::string WithKindName(const LogNode* node, std::string_view message) {
  if (node == nullptr || node->kind_name.empty()) return std::string(message);
  const std::string upper_message = shared::text::UpperCaseConsole(message);
  if (upper_message.find(shared::text::UpperCaseConsole(node->kind_name)) != std::string::npos) {
    return std::string(message);
  }
  return node->kind_name + " " + std::string(message);
}

WorkLog::WorkLog(std::string path, std::string current_user, std::string computer_name, const shared::Clock& clock)
    : path_(std::move(path)), user_(std::move(current_user)), computer_(std::move(computer_name)), clock_(clock) {}

WorkLog::~WorkLog() { Close(); }

Status WorkLog::Log(const LogNode* node, std::string_view message) {
  return WriteLine(user_ + " " + WithKindName(node, message));
}

Status WorkLog::WriteLine(std::string_view text) {
  if (!enabled() || suspended_) return Status::Ok();
  if (!file_) {
    auto opened = platform::AppendFile::Open(path_);
    if (!opened) return opened.error();
    file_.emplace(std::move(*opened));
    if (Status s = Append("--- LOG File is open for " + computer_); !s) return s;
  }
  return Append(text);
}

Status WorkLog::Append(std::string_view text) {
  const bool batched = batches_ > 0;
  std::string single;
  std::string& line = batched ? pending_ : single;
  line += shared::text::WorkLogStamp(clock_.Now());
  line += ' ';
  line += text;
  line += "\r\n";
  if (!batched) return file_->Append(line);
  if (pending_.size() >= kBatchLimit) return Flush();
  return Status::Ok();
}

Status WorkLog::Flush() {
  if (pending_.empty() || !file_) return Status::Ok();
  const Status written = file_->Append(pending_);
  // Cleared after a failed append too: the caller gets the error, and these lines are not tried
  // again.
  pending_.clear();
  return written;
}

void WorkLog::Close() {
  if (!file_) return;
  (void)Flush();
  // The closing line goes out at once: the file closes right after it.
  const int batches = std::exchange(batches_, 0);
  (void)Append("--- LOG File is closed for " + computer_);
  batches_ = batches;
  file_.reset();
}

bool WorkLog::RotateIfLarger(ArchiveBackup& backup) {
  if (!enabled()) return false;
  (void)Flush();
  // Gathered lines are written before this, or the size would miss them. A limit of 10 rotates
  // from 10485761 bytes on.
  const auto size = platform::FileSize(path_);
  if (!size || *size <= static_cast<std::uint64_t>(limit_mib_) * kMebibyte) return false;
  // Set before the backup runs, whose own lines would otherwise reopen the log. Close calls Append
  // directly, so its closing line still goes out.
  suspended_ = true;
  Close();
  // The log goes only once its backup holds it: a failed or stale backup keeps it,
  // to be rotated at a later start.
  const bool backed_up =
      backup.Backup(path_) && platform::FileTimeOf(ChangeFileExt(path_, ".bak")) == platform::FileTimeOf(path_);
  if (backed_up) (void)platform::RemoveFile(path_);
  suspended_ = false;
  return backed_up;
}

}  // namespace console::archive

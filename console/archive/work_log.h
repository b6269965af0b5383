#pragma once

// The console's work log: "dd.mm.yyyy hh:mm:ss " + text + CR LF per line, code page
// 1251. Several consoles append to one log, so every line goes out whole in a single
// append; outside a Batch nothing is buffered. The file is opened with its first line
// and a log whose size limit is 0 or less is never written at all.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/api/append_file.h"
#include "shared/util/clock.h"
#include "shared/util/result.h"

namespace console::archive {

class ArchiveBackup;

// What the log needs of a tree node: the name of its kind.
struct LogNode {
  int kind = 0;
  std::string text;
  std::string kind_name;
};

inline constexpr std::uint64_t kMebibyte = 1048576;

class WorkLog {
 public:
  WorkLog(std::string path, std::string current_user, std::string computer_name, const shared::Clock& clock);
  ~WorkLog();
  WorkLog(const WorkLog&) = delete;
  WorkLog& operator=(const WorkLog&) = delete;

  const std::string& path() const { return path_; }
  // [Setup] LogOfMovingSize: the rotation limit in mebibytes; 0 or less switches the
  // log off.
  void SetLimit(int log_of_moving_size) { limit_mib_ = log_of_moving_size; }
  bool enabled() const { return limit_mib_ > 0; }
  bool open() const { return file_.has_value(); }

  // The current user, a blank and the message; the node's kind name goes in front
  // of a message that does not name it yet.
  shared::Status Log(const LogNode* node, std::string_view message);
  shared::Status Log(std::string_view message) { return Log(nullptr, message); }
  // A line with only the time in front.
  shared::Status WriteLine(std::string_view text);
  // Writes the closing line when the log is open.
  void Close();

  // While a Batch lives, lines are gathered and go out together (in one append of
  // whole lines, at the latest when the batch ends or grows large): the log is
  // written through to disk, and a run of a thousand files must not wait for a
  // thousand disk writes. Batches nest; the outermost one writes.
  class Batch {
   public:
    explicit Batch(WorkLog& log) : log_(log) { ++log_.batches_; }
    ~Batch() {
      if (--log_.batches_ == 0) (void)log_.Flush();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    WorkLog& log_;
  };
  // Writes the gathered lines now.
  shared::Status Flush();

  // A log larger than the limit is closed, backed up and deleted; the next line
  // starts a new one. Lines logged meanwhile (the backup's own) are dropped. True
  // when it rotated; a log whose backup failed is kept.
  bool RotateIfLarger(ArchiveBackup& backup);

 private:
  shared::Status Append(std::string_view text);

  std::string path_;
  std::string user_;
  std::string computer_;
  const shared::Clock& clock_;
  int limit_mib_ = 10;
  bool suspended_ = false;
  int batches_ = 0;
  std::string pending_;
  std::optional<platform::AppendFile> file_;
};

// The message as Log writes it after the user: the kind name and a blank in front
// unless the message already holds it (console upper-casing, Cyrillic included).
std::string WithKindName(const LogNode* node, std::string_view message);

}  // namespace console::archive

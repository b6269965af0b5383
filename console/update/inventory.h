#pragma once

// Keeping inventory numbers consistent between the structure tree (the node text
// after the sign "№"), the additional data (row Main/aInumber of the node's UNO) and
// the computers' configuration files ([Info] InventoryNumber). The operations return
// the texts to show and the files they wrote; questions go through callbacks.
//
// Configuration file names and MAC texts come from other computers: a name with a
// path separator or ".." (or a MAC with one) is reported in the protocol and
// skipped, so nothing outside the folder being worked on is ever touched.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/archive/tables.h"
#include "console/archive/tree/tree_model.h"
#include "shared/text/date_time.h"
#include "shared/util/clock.h"
#include "shared/util/result.h"

namespace console::update {

inline constexpr char kInventoryLogFile[] = "inventory.log";
inline constexpr char kInventoryErrorLogFile[] = "error.log";
inline constexpr char kInventoryExportProposedName[] = "uno_inventN.txt";
inline constexpr char kInventoryNumberName[] = "aInumber";

// The node text from the first "№" on, at most 200 characters; empty without sign.
std::string TreeNumberWithSign(const std::string& text);
// The text after the first "№", trimmed, at most 255 characters; empty without sign
// (a lone sign gives an empty number as well).
std::string TreeNumberAfterSign(const std::string& text);
// The trimmed TEXT of the first Main/aInumber row of the UNO; empty when none.
std::string AddDataNumber(archive::ArchiveTable& other, const std::string& uno);
// Blanks and control characters cut from both ends.
std::string TrimText(const std::string& text);
// A file name that stays inside its folder: not empty, no path separator, not "..".
bool IsPlainFileName(const std::string& name);

// Ordinary files of a folder (see platform::ListVisibleFiles).
using FileLister = std::function<std::vector<std::string>(const std::string& folder)>;

struct InventoryRunOutcome {
  // Messages to show in this order.
  std::vector<std::string> messages;
  // Protocol lines (also saved as inventory.log unless a write failed).
  std::vector<std::string> protocol;
  int counted = 0;
  // Empty when no protocol was saved.
  std::string protocol_path;
  // Set when a configuration file could not be written; the run stopped there.
  shared::Status status;
};

// Where a writing run stands: files done of the current folder's, folders done of the list's.
struct InventoryProgress {
  int file = 0;
  int files = 0;
  int folder = 0;
  int folders = 0;
  friend bool operator==(const InventoryProgress&, const InventoryProgress&) = default;
};

// The writing of tree texts into the configuration files of a list of folders.
class TInventoryNum {
 public:
  TInventoryNum(archive::tree::TreeModel& tree, const shared::Clock& clock, std::string program_folder,
                FileLister lister = {}, shared::text::DateTimeFormats formats = {});

  // Called with true before the run touches the tree and with false afterwards, so
  // the main window can stop following tree events meanwhile.
  void SetTreeEventsSuspender(std::function<void(bool suspended)> suspender) { suspender_ = std::move(suspender); }
  // Told when a folder's files are listed, as each file is taken up and when a folder is done,
  // for the window's two progress bars.
  void SetProgress(std::function<void(const InventoryProgress&)> progress) { progress_ = std::move(progress); }

  void FormCreate();
  // Fills the list from the update dialog's folders when it is empty.
  void FormActivate(const std::vector<std::string>& update_folders);
  void AddFolder(const std::string& folder);
  void RemoveFolder(size_t index);
  const std::vector<std::string>& folders() const { return folders_; }
  const std::string& cancel_caption() const { return cancel_caption_; }

  // Duplicate computer numbers in the check form (parent text, " ", value).
  std::vector<std::string> ComputerDuplicates() const;
  // "Пуск".
  InventoryRunOutcome BitBtn1Click();

 private:
  archive::tree::NodeHandle FindMac(const std::string& mac) const;

  archive::tree::TreeModel& tree_;
  const shared::Clock& clock_;
  std::string program_folder_;
  FileLister lister_;
  shared::text::DateTimeFormats formats_;
  std::function<void(bool)> suspender_;
  std::function<void(const InventoryProgress&)> progress_;
  std::vector<std::string> folders_;
  std::string cancel_caption_;
};

// What TAskInv shows for one node.
struct AskInvQuestion {
  archive::tree::NodeHandle node = archive::tree::kNoNode;
  std::string node_text;
  std::string parent_path;
  std::string tree_number;
  std::string add_data_number;
};

enum class AskInvAnswer { kTreeNumber, kAddDataNumber, kSkip };
using AskInv = std::function<AskInvAnswer(const AskInvQuestion&)>;

struct SinhroOutcome {
  // False when the administrator did not confirm; nothing was changed.
  bool ran = false;
  // Export list lines, the heading first.
  std::vector<std::string> export_lines;
  // The first failed table write; the run goes on.
  shared::Status status;
};

struct TestOutcome {
  std::vector<std::string> report;
  int nodes = 0;
  int keys = 0;
  int duplicates = 0;
  // The message to show.
  std::string message;
  // Empty when no report was saved.
  std::string report_path;
  shared::Status status;
};

// The progress window's operations.
class TInvVedom {
 public:
  TInvVedom(archive::tree::TreeModel& tree, archive::ArchiveTable& other, const shared::Clock& clock,
            std::string program_folder, shared::text::DateTimeFormats formats = {});

  // Called once per tree node.
  void SetProgress(std::function<void(int position, int maximum)> progress) { progress_ = std::move(progress); }

  SinhroOutcome MakeSinhroInv(archive::Questions& questions, const AskInv& ask);
  TestOutcome MakeTest();

 private:
  void Step(int position);

  archive::tree::TreeModel& tree_;
  archive::ArchiveTable& other_;
  const shared::Clock& clock_;
  std::string program_folder_;
  shared::text::DateTimeFormats formats_;
  std::function<void(int, int)> progress_;
};

// Writes the export list (lines ended by CR LF) to the path the save dialog gave.
shared::Status SaveExportList(const std::string& path, const std::vector<std::string>& lines);

}  // namespace console::update

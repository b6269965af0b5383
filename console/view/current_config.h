#pragma once

// The tab " Текущая конфигурация    ": a computer's current configuration file straight
// from the collection folder, and the four actions on that file ("Обновить архив !",
// "Инвентаризировать", "Амнистия ...", "Удалить файл !") with their journal rows.
//
// The file's name comes from the network-address node's text, which the administrator
// may type freely, or from the archive: a name that is not a plain file name (a path
// separator, "..", ":" or a control character) is never tried, so no action reaches a
// file outside the folder.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/archive/questions.h"
#include "console/archive/tables.h"
#include "console/archive/tree/tree_model.h"
#include "shared/ini/config_tree.h"
#include "shared/util/result.h"

namespace console::view {

// A name that stays inside its folder: not empty, no separator, "..", ":" or control
// character.
bool IsPlainFileName(std::string_view name);

class CurrentConfigTab {
 public:
  // `folder` is the folder field, filled at start from [Setup] INIpath.
  explicit CurrentConfigTab(std::string folder) : folder_(std::move(folder)) {}

  const std::string& folder() const { return folder_; }
  void set_folder(std::string folder) { folder_ = std::move(folder); }

  // For a computer or its network-address node: folder + name (the MAC), then its 8.3
  // form, then the configuration file name the archive remembers; when none shows
  // anything, the single item "Не найден файл конфигурации !".
  void Show(std::string_view mac, std::string_view archive_file_name);
  // "Перечитать...": Show again for the same computer.
  void Reread();
  // Fills the tree from the file (opened read-only) and remembers its path; whether the
  // file had at least one section.
  bool ShowCfgFile(const std::string& path);
  // The remembered file's name in the tab's folder if it exists there, else its 8.3 form
  // if that exists, else empty.
  std::string FindIniFile() const;

  // The tree: one item per section with "key : value" children.
  const std::vector<shared::ini::ConfigNode>& tree() const { return tree_; }
  bool shows_file() const { return shows_file_; }
  // The file shown last (its full path); empty when none.
  const std::string& file() const { return file_; }
  const std::string& mac() const { return mac_; }
  // The actions need a file shown and data that may be changed.
  bool ActionsEnabled(bool writable) const { return shows_file_ && writable; }

 private:
  void Clear();

  std::string folder_;
  std::string mac_;
  std::string archive_file_name_;
  std::string file_;
  std::vector<shared::ini::ConfigNode> tree_;
  bool shows_file_ = false;
};

// What an action needs of the console: the journal, the questions, the user.
struct ActionContext {
  archive::ArchiveTables& tables;
  archive::Questions& questions;
  std::string user;
  bool writable = false;  // ProtectData said the data may be changed
};

struct ActionOutcome {
  bool done = false;
  std::string message;  // for the administrator; empty: none
  shared::Status status;
};

// The computer node of a computer or of its network-address node; kNoNode otherwise.
archive::tree::NodeHandle ComputerNodeOf(const archive::tree::TreeModel& model, archive::tree::NodeHandle node);

// "Инвентаризировать": the computer node's text as [Info] InventoryNumber of the file.
ActionOutcome Inventarize(CurrentConfigTab& tab, const archive::tree::TreeModel& model,
                          archive::tree::NodeHandle selected, ActionContext& context);
// "Амнистия ...": after the question, [Config_changes], [Remote_Access] and
// [Post_Accounts] are erased and the journal row goes under the file's [Info] MAC_Addr.
ActionOutcome Amnesty(CurrentConfigTab& tab, ActionContext& context);
// "Удалить файл !": after the question, the file is deleted and the journal row goes
// under the computer's MAC.
ActionOutcome DeleteCfgFile(CurrentConfigTab& tab, const archive::tree::TreeModel& model,
                            archive::tree::NodeHandle selected, ActionContext& context);

// The archive update of one computer from a folder (TUpdateInf::UpdateComputer): the
// message, or nothing when the node has no file to load.
using UpdateComputerFunction = std::function<std::optional<std::string>(
    archive::tree::NodeHandle computer, const std::string& folder, shared::Status* status)>;
// "Обновить архив !": only for a computer; the file it remembers is loaded from the
// tab's folder, which becomes INIpath.
ActionOutcome UpdateArchive(CurrentConfigTab& tab, const archive::tree::TreeModel& model,
                            archive::tree::NodeHandle selected, ActionContext& context,
                            const UpdateComputerFunction& update);

}  // namespace console::view

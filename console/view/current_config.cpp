/*
 * Shows one computer's configuration file from the tab's folder as a tree of sections and runs the
 * actions that change, delete or archive it. Show stores the candidate names and Reread tries them
 * in turn; the first file with a section sets the tree, the path and the flag that ActionsEnabled
 * reads. Each action first passes ActionFile, does its work, then calls Reread so the tab shows
 * what is on disk now. An action that cannot start, or whose question is declined, returns an
 * empty outcome.
 */
#include "console/view/current_config.h"

#include "console/util/strings_files.h"
#include "console/util/translator.h"
#include "console/util/tux_ini_file.h"
#include "platform/api/file_system.h"
#include "shared/text/codepage.h"
#include "shared/text/dos_name.h"
#include "shared/text/trim.h"

namespace console::view {

using archive::tree::kNoNode;
using archive::tree::NodeHandle;
using archive::tree::TreeModel;
using shared::text::Ru;

namespace {

std::string FileNamePart(std::string_view path) {
  // Backslashes and slashes both cut, whatever the platform's own separator: "C:\inv\pc1.ini"
  // gives "pc1.ini". A path ending in a separator gives an empty name, which IsPlainFileName
  // refuses.
  size_t cut = path.size();
  while (cut > 0 && !platform::IsPathSeparator(path[cut - 1]) && path[cut - 1] != '\\' && path[cut - 1] != '/') --cut;
  return std::string(path.substr(cut));
}

std::string Done() { return util::Translate(1075, Ru("Готово!")); }

ActionOutcome Failed(shared::Error error) {
  ActionOutcome out;
  // The text is taken before `error` is moved into the status; `done` stays false.
  out.message = error.Text();
  out.status = std::move(error);
  return out;
}

// The file the actions work on: the one shown, if it is still a plain name in the
// tab's folder.
std::optional<std::string> ActionFile(const CurrentConfigTab& tab, bool writable) {
  if (!tab.ActionsEnabled(writable)) return std::nullopt;
  const std::string name = FileNamePart(tab.file());
  if (!IsPlainFileName(name)) return std::nullopt;
  // Returned as a copy, because Reread clears the tab's path while DeleteCfgFile still needs it
  // for the journal row.
  return tab.file();
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  // Two dots are refused anywhere in the name, so "a..b" fails as well as "..".
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    // Where char is signed, a Cyrillic letter of code page 1251 such as 0xC6 is negative and would
    // pass for a control character.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':' || platform::IsPathSeparator(c)) return false;
  }
  return true;
}

// The MAC and the archive's file name are kept, since Reread clears first and then searches by
// them.
void CurrentConfigTab::Clear() {
  tree_.clear();
  file_.clear();
  shows_file_ = false;
}

bool CurrentConfigTab::ShowCfgFile(const std::string& path) {
  auto sections = shared::ini::ReadConfigTree(path);
  // Nothing is assigned before this check, so a file that cannot be read or has no sections leaves
  // the earlier state as it was.
  if (!sections || sections->empty()) return false;
  tree_ = std::move(*sections);
  file_ = path;
  shows_file_ = true;
  return true;
}

void CurrentConfigTab::Show(std::string_view mac, std::string_view archive_file_name) {
  mac_ = std::string(mac);
  archive_file_name_ = std::string(archive_file_name);
  Reread();
}

void CurrentConfigTab::Reread() {
  Clear();
  const std::string folder = util::IncludeBackslash(folder_);
  // The order is the preference. An empty name fails IsPlainFileName, which keeps the bare folder
  // from being tried as a file, and a file without sections passes the turn to the next name.
  for (const std::string& name : {mac_, shared::text::ConvertToDOS(mac_), archive_file_name_}) {
    if (IsPlainFileName(name) && ShowCfgFile(folder + name)) return;
  }
  // The tree is not empty here, yet shows_file_ is still false, so the actions stay disabled.
  tree_.push_back({Ru("Не найден файл конфигурации !"), {}});
}

std::string CurrentConfigTab::FindIniFile() const {
  // After a Reread that found nothing the path is empty, and the archive's name is used instead.
  const std::string name = FileNamePart(file_.empty() ? archive_file_name_ : file_);
  if (!IsPlainFileName(name)) return {};
  const std::string folder = util::IncludeBackslash(folder_);
  if (platform::FileExists(folder + name)) return folder + name;
  const std::string dos = shared::text::ConvertToDOS(name);
  if (IsPlainFileName(dos) && platform::FileExists(folder + dos)) return folder + dos;
  return {};
}

NodeHandle ComputerNodeOf(const TreeModel& model, NodeHandle node) {
  if (node == kNoNode) return kNoNode;
  if (model.IsComputer(node)) return node;
  if (model.Kind(node) == archive::tree::kKindMac) {
    // A network-address node counts only when the node that the model gives as previous is a
    // computer.
    const NodeHandle previous = model.Previous(node);
    if (previous != kNoNode && model.IsComputer(previous)) return previous;
  }
  return kNoNode;
}

ActionOutcome Inventarize(CurrentConfigTab& tab, const TreeModel& model, NodeHandle selected, ActionContext& context) {
  const auto path = ActionFile(tab, context.writable);
  const NodeHandle computer = ComputerNodeOf(model, selected);
  if (!path || computer == kNoNode) return {};
  const std::string& text = model.Text(computer);
  {
    // The block destroys the file object before Reread opens the same path.
    auto file = util::TuxIniFile::Create(*path, false);
    if (!file) return Failed(file.error());
    (*file)->WriteString("Info", "InventoryNumber", text);
    if (shared::Status written = (*file)->UpdateFile(); !written) return Failed(written.error());
  }
  tab.Reread();
  return {true, Done() + "\r\n" + text, {}};
}

ActionOutcome Amnesty(CurrentConfigTab& tab, ActionContext& context) {
  const auto path = ActionFile(tab, context.writable);
  if (!path) return {};
  if (!context.questions.Confirm(Ru("Удалить секции [Config changes],[Post_Accounts] и [Remote Access] ?"))) return {};
  std::string mac;
  {
    auto file = util::TuxIniFile::Create(*path, false);
    if (!file) return Failed(file.error());
    // Read before the file is saved and reread; the file's own name is the default passed for a
    // missing MAC_Addr.
    mac = std::string(shared::text::Trim((*file)->ReadString("Info", "MAC_Addr", FileNamePart(*path))));
    for (const char* section : {"Config_changes", "Remote_Access", "Post_Accounts"}) (*file)->EraseSection(section);
    if (shared::Status written = (*file)->UpdateFile(); !written) return Failed(written.error());
  }
  tab.Reread();
  ActionOutcome out{true, Done(), {}};
  // The sections are already gone, so a failed journal row shows only in the status and `done`
  // stays true.
  out.status = context.tables.AddToLog(
      mac, "Section [Config changes], [Remote Access] & [Post_Accounts] deleted " + context.user);
  return out;
}

ActionOutcome DeleteCfgFile(CurrentConfigTab& tab, const TreeModel& model, NodeHandle selected,
                            ActionContext& context) {
  const auto path = ActionFile(tab, context.writable);
  if (!path) return {};
  if (!context.questions.Confirm(util::Translate(1078, Ru("Удалить файл конфигурации компьютера ?")))) return {};
  if (shared::Status removed = platform::RemoveFile(*path); !removed) return Failed(removed.error());
  // Another candidate may appear now, for instance the file under the archive's name when the one
  // named by the MAC was deleted.
  tab.Reread();
  ActionOutcome out{true, util::Translate(1076, Ru("Файл ")) + Ru("удален ") + "!", {}};
  const NodeHandle computer = ComputerNodeOf(model, selected);
  // Without a computer behind the selection the row goes under the MAC last given to Show.
  const std::string mac = computer != kNoNode ? model.ComputerMac(computer) : tab.mac();
  out.status = context.tables.AddToLog(
      mac, util::Translate(1076, Ru("Файл ")) + *path + util::Translate(1077, Ru(" удален ")) + context.user);
  return out;
}

ActionOutcome UpdateArchive(CurrentConfigTab& tab, const TreeModel& model, NodeHandle selected, ActionContext& context,
                            const UpdateComputerFunction& update) {
  // The path serves only as a gate here. Unlike Inventarize, a network-address node is not enough:
  // the computer itself must be selected.
  if (!ActionFile(tab, context.writable) || selected == kNoNode || !model.IsComputer(selected) || !update) return {};
  shared::Status status;
  const std::optional<std::string> message = update(selected, tab.folder(), &status);
  ActionOutcome out;
  out.status = status;
  if (!status) out.message = status.error().Text();
  // A returned message replaces the error text and marks the action done, while the status keeps
  // any error.
  if (message) {
    out.done = true;
    out.message = *message;
  }
  tab.Reread();
  return out;
}

}  // namespace console::view

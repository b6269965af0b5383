/*
 * Turns each request for a node dialog into a real window and its answer into the plain structures
 * of the interface. Texts arrive as code page 1251 and are converted to QString just before a
 * window gets them. The add-node, change-kind and memo windows live for one call, the find dialog
 * is kept between calls, and the calculator lives until it is closed. An add-node or find dialog
 * that is not confirmed comes back as an empty optional, so the caller changes nothing.
 */
#include "console/ui/main/qt_node_dialogs.h"

#include "console/archive/additional_data.h"
#include "console/ui/books/t_spravki.h"
#include "console/ui/common/calculator.h"
#include "console/ui/common/t_memo_form.h"
#include "console/ui/nodes/t_add_node_form.h"
#include "console/ui/nodes/t_change_icon.h"
#include "console/ui/nodes/t_tree_find.h"
#include "console/util/node_types.h"
#include "shared/qt/qt_text.h"

namespace console::ui {

using shared::qt::FromCp1251;

// Both are kept as references: the core and the caller's pointer variable itself must outlive this
// object.
QtNodeDialogs::QtNodeDialogs(console::archive::ConsoleCore& core, QWidget*& parent) : core_(core), parent_(parent) {}

// Defined here because the header only declares TTreeFind, and unique_ptr needs the full type to
// delete it.
QtNodeDialogs::~QtNodeDialogs() = default;

// Reads the settings anew at each call, so a kind added meanwhile appears in the next dialog.
std::vector<std::string> QtNodeDialogs::ExtraKindNames() const {
  std::vector<std::string> names;
  for (const console::archive::AddIcon& icon : core_.settings().values().add_icons) names.push_back(icon.name);
  return names;
}

std::optional<AddNodeAnswer> QtNodeDialogs::AddNode(const std::string& selected_text,
                                                   console::archive::tree::NodeHandle selected) {
  // The hooks capture `this` and run while the form is open, within this call.
  AddNodeHooks hooks;
  if (selected != console::archive::tree::kNoNode) {
    // The values as the node's additional-data tab shows them, inherited ones included:
    // the new node takes them as its own.
    hooks.selected_values = [this, selected] {
      console::archive::ArchiveTable& table = core_.tables().other();
      const console::archive::MainData data = console::archive::LoadMainData(
          core_.model(), selected, [&table](const std::string& uno) { return table.Rows(uno); });
      MainValues values;
      for (size_t i = 0; i < values.size(); ++i) values[i] = data.fields[i].text;
      return values;
    };
  }
  hooks.books_defined = !core_.settings().values().spravki.empty();
  hooks.choose_from_books = [this](const std::string& current) { return ChooseReference(parent_, core_, current); };
  hooks.ask = [this](const std::string& question) { return core_.questions().Confirm(question); };
  hooks.tell = [this](const std::string& message) {
    core_.questions().Show(console::archive::MessageKind::kInformation, message);
  };
  TAddNodeForm form(std::move(hooks), ExtraKindNames(), parent_);
  form.SetSelectedNode(FromCp1251(selected_text), !core_.model().Empty());
  if (form.exec() != QDialog::Accepted) return std::nullopt;
  const AddNodeResult result = form.Result();
  AddNodeAnswer answer;
  answer.request = result.request;
  // Stays empty when the grid was not used; the caller takes an empty vector as no values to
  // write.
  if (result.additional) answer.additional.assign(result.values.begin(), result.values.end());
  return answer;
}

std::optional<FindAnswer> QtNodeDialogs::Find() {
  if (!find_) find_ = std::make_unique<TTreeFind>(parent_);
  const FindRequest request = find_->Ask();
  if (!request.Confirmed()) return std::nullopt;
  FindAnswer answer;
  answer.text = request.text;
  answer.case_sensitive = request.case_sensitive;
  answer.from_start = request.result == kFindFromStart;
  using console::archive::tree::SearchScope;
  // A scope that is neither of the first two counts as a search in the structure.
  answer.scope = request.scope == FindScope::kConfigurations ? SearchScope::kConfigurations
                 : request.scope == FindScope::kAdditional   ? SearchScope::kAdditionalData
                                                             : SearchScope::kStructure;
  return answer;
}

std::optional<int> QtNodeDialogs::ChangeKind(const std::string& node_text, int current_kind) {
  TChangeIcon dialog(console::util::NodeTypeList(ExtraKindNames()), parent_);
  return dialog.Ask(FromCp1251(node_text), current_kind);
}

void QtNodeDialogs::ShowMemo(const std::string& title, const std::string& text) {
  TMemoForm memo(parent_);
  if (!title.empty()) memo.setWindowTitle(FromCp1251(title));
  memo.SetText(FromCp1251(text));
  memo.exec();
}

void QtNodeDialogs::ShowCalculator(const std::string& caption) {
  // A tool window beside the console: one at a time, brought forward when open.
  if (!calculator_) {
    // WA_DeleteOnClose frees the window and the QPointer then turns null, so the next call builds
    // a new one. The caption counts only for a new window.
    calculator_ = new TCalculator(FromCp1251(caption), parent_);
    calculator_->setAttribute(Qt::WA_DeleteOnClose);
  }
  calculator_->show();
  calculator_->raise();
  calculator_->activateWindow();
}

}  // namespace console::ui

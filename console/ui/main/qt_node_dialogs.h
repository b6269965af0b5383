#pragma once

// The node dialogs the main window opens, as the console's own windows: the add-node,
// find, change-kind, memo and calculator windows.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "console/archive/console_core.h"
#include "console/ui/main/node_dialogs.h"

namespace console::ui {

class TTreeFind;
class TCalculator;

class QtNodeDialogs final : public NodeDialogs {
 public:
  // `parent` is read at every call: the main window is made after the dialogs.
  QtNodeDialogs(console::archive::ConsoleCore& core, QWidget*& parent);
  ~QtNodeDialogs() override;

  std::optional<AddNodeAnswer> AddNode(const std::string& selected_text,
                                       console::archive::tree::NodeHandle selected) override;
  std::optional<FindAnswer> Find() override;
  std::optional<int> ChangeKind(const std::string& node_text, int current_kind) override;
  void ShowMemo(const std::string& title, const std::string& text) override;
  void ShowCalculator(const std::string& caption) override;

 private:
  std::vector<std::string> ExtraKindNames() const;

  console::archive::ConsoleCore& core_;
  QWidget*& parent_;
  // One find dialog for the run: its history lives as long as the program.
  std::unique_ptr<TTreeFind> find_;
  QPointer<TCalculator> calculator_;
};

}  // namespace console::ui

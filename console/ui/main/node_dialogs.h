#pragma once

// The dialogs the main window opens for a node, behind one interface: the program gives
// the real windows, tests a script. Texts are system text (code page 1251).

#include <optional>
#include <string>
#include <vector>

#include "console/archive/tree/tree_editor.h"

namespace console::ui {

struct AddNodeAnswer {
  console::archive::tree::AddRequest request;
  // The 15 additional values of the dialog's grid, rows 1 to 15.
  std::vector<std::string> additional;
};

struct FindAnswer {
  std::string text;
  console::archive::tree::SearchScope scope = console::archive::tree::SearchScope::kStructure;
  bool case_sensitive = false;
  bool from_start = true;
};

class NodeDialogs {
 public:
  virtual ~NodeDialogs() = default;
  // Nothing when the dialog was not confirmed. `selected` is the node the new one goes
  // under (kNoNode on an empty tree); its additional data can be copied into the grid.
  virtual std::optional<AddNodeAnswer> AddNode(const std::string& selected_text,
                                               console::archive::tree::NodeHandle selected) = 0;
  virtual std::optional<FindAnswer> Find() = 0;
  virtual std::optional<int> ChangeKind(const std::string& node_text, int current_kind) = 0;
  virtual void ShowMemo(const std::string& title, const std::string& text) = 0;
  virtual void ShowCalculator(const std::string& caption) = 0;
};

}  // namespace console::ui

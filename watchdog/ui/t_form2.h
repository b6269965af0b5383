#pragma once

// TForm2, the configuration viewer: a tree of a configuration file's sections and
// keys, opened modally from the result tree.

#include <QDialog>
#include <string>

#include "watchdog/core/config_view.h"

class QPushButton;
class QTreeWidget;

namespace watchdog::ui {

class TForm2 : public QDialog {
 public:
  explicit TForm2(QWidget* parent = nullptr);

  // Shows what the core prepared for a result node; with `expand_tree` every node is
  // expanded. The first node is selected and the tree gets the focus.
  void ShowView(const core::ConfigView& view, bool expand_tree);
  // Appends the sections and keys of a configuration file.
  void ShowCfgFile(const std::string& path);
  void ExpandTree();

  QTreeWidget* tree() const { return tree_; }

 private:
  QTreeWidget* tree_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace watchdog::ui

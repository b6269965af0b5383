#pragma once

// TChangeIcon, "Сменить тип": the kind chosen for the selected node. The dialog changes
// no node itself; the caller routes the kind through the tree editor.

#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

#include "console/util/node_types.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace console::ui {

class TChangeIcon : public QDialog {
 public:
  // `types`: the add-node dialog's type list.
  explicit TChangeIcon(std::vector<console::util::NodeType> types, QWidget* parent = nullptr);

  // The node's text and current kind, before the dialog is shown.
  void FormActivate(const QString& node_text, int current_kind);
  // The kind "Сменить" confirmed; nothing when cancelled or nothing was selected.
  std::optional<int> ChosenKind() const { return chosen_; }
  // Shows the dialog modally for a node.
  std::optional<int> Ask(const QString& node_text, int current_kind);

  void BitBtn1Click();

 private:
  std::vector<console::util::NodeType> types_;
  std::optional<int> chosen_;
  QLabel* node_label_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* change_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace console::ui

#pragma once

// TSelectIcon2, "Выберите иконку": one icon of the tree's large image list; choosing
// one closes the window at once.

#include <QDialog>

class QListWidget;
class QListWidgetItem;

namespace console::ui {

class TSelectIcon2 : public QDialog {
 public:
  explicit TSelectIcon2(QWidget* parent = nullptr);

  // The image index of the selected icon (the node kind it shows).
  int SelectedIndex() const;
  // Shows the dialog modally; the chosen index, or -1 when closed without a choice.
  int Ask();

  QListWidget* list() const { return list_; }

 private:
  void Choose(QListWidgetItem* item);

  QListWidget* list_ = nullptr;
  bool chosen_ = false;
};

}  // namespace console::ui

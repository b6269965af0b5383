#pragma once

// TAddNodeForm, "Добавить к...": the kind and text of a new tree node, as a sub-level or
// repeated, with an inventory number and the fifteen main additional-data values.

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/archive/tree/tree_editor.h"
#include "console/util/node_types.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QWidget;

namespace console::ui {

inline constexpr int kMainValueCount = 15;
using MainValues = std::array<std::string, kMainValueCount>;

// What the dialog asks of the main window; all text is system text (code page 1251).
struct AddNodeHooks {
  // The selected node's fifteen main additional-data values; without it the copy
  // button stays disabled.
  std::function<MainValues()> selected_values;
  bool books_defined = false;
  // Opens the reference books with the current text; the chosen value or nothing.
  std::function<std::optional<std::string>(const std::string& current)> choose_from_books;
  // A yes/no question and a message; message boxes when not given.
  std::function<bool(const std::string& question)> ask;
  std::function<void(const std::string& message)> tell;
};

struct AddNodeResult {
  console::archive::tree::AddRequest request;
  // "Дополнительно ...": the grid's values, trimmed; empty ones are not to be stored.
  bool additional = false;
  MainValues values;
};

class TAddNodeForm : public QDialog {
 public:
  // `extra_names`: the names of the extra kinds of [Add_Icons], in their order.
  explicit TAddNodeForm(AddNodeHooks hooks, const std::vector<std::string>& extra_names = {},
                        QWidget* parent = nullptr);

  // The node the new one is added to; `has_node` false on an empty tree.
  void SetSelectedNode(const QString& text, bool has_node);
  // What "Добавить" confirmed; the prompts left as they were are empty.
  AddNodeResult Result() const;
  // The type list the change-kind dialog and the report windows copy.
  const std::vector<console::util::NodeType>& TypeList() const { return types_; }

  // Handlers, public for the tests that drive the dialog as a user would.
  void FormActivate();
  void ListView1Click();
  void CheckBox1Click();
  void CheckBox5Click();
  void CopyButtonClick();
  // F1 or "Справочники": the reference books for the text field or the grid cell.
  void BooksClick();
  void BitBtn1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyEnabling();
  int ChosenPosition() const;
  void ShowPicture();

  AddNodeHooks hooks_;
  std::vector<console::util::NodeType> types_;
  QString node_text_;
  bool has_node_ = false;

  QLabel* node_label_ = nullptr;
  QListWidget* list_ = nullptr;
  QLineEdit* name_ = nullptr;
  QCheckBox* sublevel_ = nullptr;
  QLabel* picture_ = nullptr;
  QCheckBox* repeat_ = nullptr;
  QSpinBox* repeat_count_ = nullptr;
  QLabel* times_ = nullptr;
  QCheckBox* inventory_ = nullptr;
  QLineEdit* number_ = nullptr;
  QCheckBox* auto_increment_ = nullptr;
  QSpinBox* start_ = nullptr;
  QCheckBox* additional_ = nullptr;
  QWidget* grid_panel_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace console::ui

#pragma once

// The report template editor's window over the Qt-free console::reports::TReportsSetup:
// the template in a QTextEdit, the scope and type states, the marker inserters.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/reports/template_setup.h"
#include "console/ui/nodes/t_tree_find.h"
#include "console/ui/reports/rich_text_document.h"

class QButtonGroup;
class QComboBox;
class QListWidget;
class QTextEdit;
class QToolBar;

namespace console::archive {
class ConsoleCore;
}

namespace console::ui::reports {

// TReportsSetup: the template editor "Настройка отчетов".
class TReportsSetup : public QDialog {
  Q_OBJECT

 public:
  // The save dialog: (parent, caption, folder, filter) -> the chosen file, empty when cancelled.
  using SaveFileDialog = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;
  // The font dialog: the selection's font -> the chosen one, nothing when cancelled.
  using FontDialog = std::function<std::optional<SelectionFont>(QWidget*, const SelectionFont&)>;
  // The print dialog and the printing: (document, parent, document title) -> printed.
  using PrintDialog = std::function<bool(const QTextDocument&, QWidget*, const QString&)>;
  // The find dialog without its scopes: what it was closed with.
  using FindDialog = std::function<FindRequest(QWidget*)>;

  TReportsSetup(QWidget* parent, archive::ConsoleCore& core);
  ~TReportsSetup() override;

  // Loads the template into the editor; the failure is shown through the questions.
  bool LoadReportsFromFile(const std::string& file_name);

  console::reports::TReportsSetup& setup() { return setup_; }
  QTextEdit* RxRichEdit1() const { return edit_; }

  // Tests replace the boxes that would wait for the administrator.
  void set_save_file_dialog(SaveFileDialog dialog) { save_dialog_ = std::move(dialog); }
  void set_open_file_dialog(SaveFileDialog dialog) { open_dialog_ = std::move(dialog); }
  void set_font_dialog(FontDialog dialog) { font_dialog_ = std::move(dialog); }
  void set_input_box(console::reports::InputBox input) { input_box_ = std::move(input); }
  void set_print_dialog(PrintDialog dialog) { print_dialog_ = std::move(dialog); }
  void set_find_dialog(FindDialog dialog) { find_dialog_ = std::move(dialog); }
  void set_picture_dialog(SaveFileDialog dialog) { picture_dialog_ = std::move(dialog); }

  void FormActivate();
  void baseBoxChange();
  void AddMarkerClick();
  void InsertGet(const std::string& item);
  void LeftMarginClick();
  void FontClick();
  void SaveClick();
  // Another template; a modified one is offered for saving first, as at the close.
  void OpenClick();
  void PrintClick();
  void FindClick();
  // "Список" and "Отменить список" for the paragraphs of the selection.
  void BulletsClick(bool on);
  void PictureClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The document of the window into the core's model, and back.
  void TakeDocument();
  void ShowDocument(size_t caret);
  void ShowStates();
  void InsertText(const std::string& text);
  size_t Caret() const;
  // The selection's paragraphs in the model: [from, to) of the text.
  std::pair<size_t, size_t> Selection() const;

  archive::ConsoleCore& core_;
  console::reports::TReportsSetup setup_;
  QTextEdit* edit_ = nullptr;
  QButtonGroup* scope_ = nullptr;
  QListWidget* types_ = nullptr;
  QComboBox* base_box_ = nullptr;
  QComboBox* group_box_ = nullptr;
  QComboBox* name_box_ = nullptr;
  std::vector<console::reports::PickEntry> names_;
  bool showing_ = false;
  SaveFileDialog save_dialog_;
  SaveFileDialog open_dialog_;
  FontDialog font_dialog_;
  console::reports::InputBox input_box_;
  PrintDialog print_dialog_;
  FindDialog find_dialog_;
  SaveFileDialog picture_dialog_;
  // The find dialog keeps the texts searched for in this run.
  TTreeFind* find_ = nullptr;
  // The line after the last hit, where "Дальше..." goes on.
  size_t find_next_line_ = 0;
  // The device table's sections and keys, gathered once per window.
  bool pick_lists_ready_ = false;
  std::vector<std::string> device_groups_;
  std::vector<std::string> device_names_;
};

// Opens the editor modally on `file` (a file that does not exist offers the sample).
void OpenReportsSetup(QWidget* parent, console::archive::ConsoleCore& core, const std::string& file);

}  // namespace console::ui::reports

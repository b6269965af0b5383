#pragma once

// The report window: every report of the console is built into it on its activation
// and shown as a read-only document (the software summary as a tree), to be printed,
// saved as RTF, as text for a spreadsheet import or as plain text, searched and, with
// report editing allowed, formatted.

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/archive/tree/tree_model.h"
#include "console/reports/builtin_reports.h"
#include "console/reports/rich_text.h"
#include "console/reports/template_setup.h"
#include "console/ui/nodes/t_tree_find.h"
#include "console/ui/reports/rich_text_document.h"
#include "shared/util/clock.h"

class QAction;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QToolBar;
class QTreeWidget;

namespace console::archive {
class ConsoleCore;
}

namespace console::ui::reports {

// The report kinds the console's menus open the window with.
inline constexpr int kReportPassport = 0;
inline constexpr int kReportRevision = 1;
inline constexpr int kReportSvod = 2;
inline constexpr int kReportMovingRequest = 3;
inline constexpr int kReportCard = 4;
inline constexpr int kReportSvod2 = 5;
inline constexpr int kReportSoft = 6;
inline constexpr int kReportJournalBase = 100;
inline constexpr int kReportUserBase = 200;

struct ReportRequest {
  int kind = kReportPassport;
  // The node selected in the structure tree.
  archive::tree::NodeHandle node = archive::tree::kNoNode;
  // User reports: the template loaded in the editor's core.
  const console::reports::TReportsSetup* setup = nullptr;
};

class TPasport;

// The boxes that wait for the administrator, and what the window tells its caller;
// tests replace the boxes.
struct PasportHooks {
  // (parent, caption, proposed file, filter, the chosen filter in and out) -> the file,
  // empty when cancelled. The dialog asks before overwriting.
  std::function<QString(QWidget*, const QString&, const QString&, const QString&, QString*)> save_dialog;
  // The picture to load: (parent, caption, filter) -> the file, empty when cancelled.
  std::function<QString(QWidget*, const QString&, const QString&)> open_picture_dialog;
  std::function<std::optional<SelectionFont>(QWidget*, const SelectionFont&)> font_dialog;
  // "Символ": the separator of the .imp text, nothing when cancelled.
  std::function<std::optional<char>(QWidget*)> separator_dialog;
  // "Найти...": the find dialog with its scope group disabled.
  std::function<FindRequest(QWidget*)> find_dialog;
  // The print dialog and the printing; false when cancelled.
  std::function<bool(const QTextDocument&, QWidget*)> print_dialog;
  console::reports::InputBox input_box;
  // The console's tree-ready flag: true while a report walks the whole tree.
  std::function<void(bool walking)> suspend_tree_events;
  // Told after each node of a walk, after the window's own progress.
  std::function<void(size_t done, size_t total)> on_progress;
  // Called once the report is built and shown, from the window's event loop.
  std::function<void(TPasport&)> on_shown;
  // The revision, the moving request and the journals: their report; unset, the
  // window builds the passport for them.
  std::function<std::optional<console::reports::RichText>(int kind, archive::tree::NodeHandle node)> other_report;
};

// The separators of the "Символ" dialog, in the order of its items.
inline constexpr char kImpSeparators[] = {' ', ',', ';', '\\', '\t'};

// "Символ": the choice of the separator of the text for a spreadsheet import.
class TSeparatorDialog : public QDialog {
 public:
  explicit TSeparatorDialog(QWidget* parent = nullptr);
  // The separator of the chosen item.
  char Separator() const;
  QListWidget* items() const { return items_; }
  // Shown modally: the separator, nothing when cancelled.
  static std::optional<char> Ask(QWidget* parent);

 private:
  QListWidget* items_ = nullptr;
};

// TPasport: the report window "Отчетные формы".
class TPasport : public QDialog {
  Q_OBJECT

 public:
  TPasport(QWidget* parent, archive::ConsoleCore& core, const shared::Clock& clock, PasportHooks hooks = {});
  ~TPasport() override;

  void set_request(const ReportRequest& request) { request_ = request; }
  // Unset boxes keep their own.
  void set_hooks(PasportHooks hooks);
  const ReportRequest& request() const { return request_; }

  // The activation: builds the report of the request's kind and shows it.
  void FormActivate();
  void PrintClick();
  void SaveClick();
  void FindClick();
  void FontClick();
  void ListClick(bool on);
  void LeftMarginClick();
  void PictureClick();
  // The stop button of a long report.
  void CancelClick() { cancel_requested_ = true; }

  QTextEdit* RxRichEdit1() const { return edit_; }
  QTreeWidget* TreeView1() const { return tree_; }
  bool TreeShown() const;
  bool building() const { return building_; }
  // The document as the window holds it (with its edits, when editing is allowed).
  console::reports::RichText Document() const;
  const console::view::ViewTree& soft_tree() const { return soft_; }
  TTreeFind& find_dialog() { return *find_; }
  QProgressBar* progress_bar() const { return progress_; }
  QPushButton* cancel_button() const { return cancel_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  void BuildReport();
  void ShowText(const console::reports::RichText& text);
  void ShowSoft(const console::view::ViewTree& tree);
  void ShowButtons();
  void TakeDocument();
  size_t Caret() const;
  void Progress(size_t done, size_t total);
  void SetWalking(bool walking);
  console::reports::BuiltinSources Sources();
  void ClearContent();

  archive::ConsoleCore& core_;
  const shared::Clock& clock_;
  PasportHooks hooks_;
  ReportRequest request_;
  console::reports::RichText report_;
  console::view::ViewTree soft_;
  TTreeFind* find_ = nullptr;
  // The line (document) or item (tree) of the last hit; -1: none yet.
  int last_hit_ = -1;
  bool building_ = false;
  bool cancel_requested_ = false;
  int pictures_loaded_ = 0;  // names the pictures loaded into the document

  QToolBar* toolbar_ = nullptr;
  QTextEdit* edit_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QToolBar* format_bar_ = nullptr;
  QMenu* popup_ = nullptr;
  QAction* exit_ = nullptr;
  std::vector<QAction*> formatting_;
};

// Shows `window` modally with the report of `request`; the window stays for the next
// report (its search keeps the texts searched for).
void RunReport(TPasport& window, const ReportRequest& request);
// Opens a window of its own modally with the report of `request`.
void RunReport(QWidget* parent, archive::ConsoleCore& core, const shared::Clock& clock, const ReportRequest& request,
               const PasportHooks& hooks = {});

// The filter of the save dialog; its entries in the order of SaveType.
QString ReportSaveFilter();

}  // namespace console::ui::reports

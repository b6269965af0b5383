#pragma once

// TForm1, the watchdog's main window: the pages "  Установки  ", "  Анализ строк   "
// and "  Результаты проверки  ", the progress bars and the buttons. The controls hold
// the settings while the program runs; only the exit button writes garvel.ini.
//
// Binding the check: set on_start_check ("Запустить проверку", and the start at
// start-up with AutoRun); the check runs between BeginCheck() and EndCheck(), adds its
// nodes to results(), drives folder_progress()/file_progress(), updates the folder
// counts with SetFolderCount() and shows the tree with ShowResults(). The result
// tree's commands are the callbacks of result_view().

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "watchdog/core/result_tree.h"
#include "watchdog/core/watchdog_settings.h"
#include "watchdog/ui/dialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace watchdog::ui {

class ResultTreeView;
class RulesGrid;

// The product's web page behind the link label of "  Установки  ".
inline constexpr char kProductPageUrl[] = "https://example.org/garvel";

enum Page { kSettingsPage = 0, kRulesPage = 1, kResultsPage = 2 };

struct FormSetup {
  std::string ini_path;             // garvel.ini
  core::Settings defaults;          // what a missing key reads as
  std::string start_folder;         // the folder field's first text
  Dialogs* dialogs = nullptr;       // questions and messages; must outlive the window
};

class TForm1 : public QWidget {
 public:
  explicit TForm1(FormSetup setup, QWidget* parent = nullptr);
  ~TForm1() override;

  // The controls as a settings value, and back (the option dependencies applied).
  core::Settings SettingsFromControls() const;
  void ControlsFromSettings(const core::Settings& settings);
  void ApplyDependencies();

  // Start-up, once, when the window is first shown: reads garvel.ini into the
  // controls and shows "  Установки  "; runs a check when AutoRun is on and there are
  // folders.
  void FormActivate();
  // "Выход": writes garvel.ini from the controls and closes the window.
  void ExitClick();
  void StartClick();
  // "Сохранить... ": the result tree as indented text under a name the user picks.
  void SaveResultsClick();
  void AddFolderClick();
  void RemoveFolderClick();

  void ShowPage(Page page);
  Page CurrentPage() const;

  // StartCheck's frame around the check itself.
  void BeginCheck();
  void EndCheck();
  core::ResultTree& results() { return results_; }
  void ShowResults();
  void SetFolderCount(size_t folder, long count);
  QProgressBar* folder_progress() const { return folder_progress_; }
  QProgressBar* file_progress() const { return file_progress_; }
  ResultTreeView* result_view() const { return result_view_; }
  RulesGrid* rules_grid() const { return rules_; }
  Dialogs& dialogs() const { return *setup_.dialogs; }
  const std::string& ini_path() const { return setup_.ini_path; }

  // "Запустить проверку" (and AutoRun at start-up); unbound: nothing happens.
  std::function<void()> on_start_check;

  // Opens the viewer for a result node (the default "Просмотреть конфигурацию !").
  void ViewConfig(int node);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* BuildSettingsPage();
  QWidget* BuildRulesPage();
  QWidget* BuildResultsPage();
  void BrowseFile(QLineEdit* field, const char* title_utf8, const char* filter_utf8);

  FormSetup setup_;
  std::unique_ptr<Dialogs> own_dialogs_;
  bool activated_ = false;
  core::ResultTree results_;
  std::vector<long> folder_counts_;  // the hidden count list beside the folder list

  QTabWidget* pages_ = nullptr;
  QCheckBox* close_if_all_ok_ = nullptr;
  QCheckBox* expand_tree_ = nullptr;
  QCheckBox* low_priority_ = nullptr;
  QCheckBox* use_work_dir_ = nullptr;
  QLineEdit* work_dir_ = nullptr;
  QCheckBox* map_work_drive_ = nullptr;
  QComboBox* work_drive_ = nullptr;
  QCheckBox* no_signature_check_ = nullptr;
  QCheckBox* auto_run_ = nullptr;
  QLineEdit* log_file_name_ = nullptr;
  QLineEdit* smart_file_ = nullptr;
  QCheckBox* delete_old_ = nullptr;
  QSpinBox* delete_old_value_ = nullptr;
  QLabel* days_ = nullptr;
  QCheckBox* delete_old_silence_ = nullptr;
  QCheckBox* delete_old_copy_ = nullptr;
  QLineEdit* delete_old_copy_path_ = nullptr;
  QListWidget* folders_ = nullptr;
  QLineEdit* folder_field_ = nullptr;
  RulesGrid* rules_ = nullptr;
  ResultTreeView* result_view_ = nullptr;
  QProgressBar* folder_progress_ = nullptr;
  QProgressBar* file_progress_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* exit_ = nullptr;
};

}  // namespace watchdog::ui

#pragma once

// TForm1, the watchdog's main window: the pages "  Установки  ", "  Анализ строк   "
// and "  Результаты проверки  ", the progress bars and the buttons. The controls hold
// the settings while the program runs; only the exit button writes garvel.ini.
//
// "Запустить проверку" (and the start at start-up with AutoRun) runs RunCheck: the
// core's check with the controls' settings, its questions and messages through
// dialogs(), its progress on the bars, its findings appended to results(). The result
// tree's commands are the callbacks of result_view(); "Амнистия !" is bound to the
// core's amnesty.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/text/date_time.h"
#include "shared/util/clock.h"
#include "watchdog/core/check.h"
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
  std::string program_path;         // heads a new check log
  const shared::Clock* clock = nullptr;  // the machine's clock when null; must outlive the window
  shared::text::DateTimeFormats formats;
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

  // "Запустить проверку" (and AutoRun at start-up); RunCheck unless rebound.
  std::function<void()> on_start_check;

  // One check through the core, framed by BeginCheck/EndCheck; the folder list and its
  // buttons are locked meanwhile, since pending events are processed after each file.
  // With CloseIfAllOk on, a check that found nothing closes the window (after the log
  // was written): findings keep it open for the administrator to read.
  core::CheckOutcome RunCheck();
  bool checking() const { return checking_; }
  int checks_run() const { return checks_run_; }
  // Gauge1Progress: both bars; in background mode the title shows the file bar's
  // percentage, "/", the folder bar's percentage and "%".
  void Gauge1Progress(const core::CheckProgress& progress);
  // "Амнистия !" for a result node.
  void AmnestyClick(int node);

  // Opens the viewer for a result node (the default "Просмотреть конфигурацию !").
  void ViewConfig(int node);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* BuildSettingsPage();
  QWidget* BuildRulesPage();
  QWidget* BuildResultsPage();
  void BrowseFile(QLineEdit* field, const char* title_utf8, const char* filter_utf8);
  core::CheckHooks Hooks();
  void Background(bool on);
  void SetFolderEditing(bool enabled);

  FormSetup setup_;
  std::unique_ptr<Dialogs> own_dialogs_;
  bool activated_ = false;
  core::ResultTree results_;
  std::vector<long> folder_counts_;  // the hidden count list beside the folder list
  bool checking_ = false;
  int checks_run_ = 0;
  bool background_ = false;
  QString title_before_background_;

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
  QPushButton* add_folder_ = nullptr;
  QPushButton* remove_folder_ = nullptr;
  RulesGrid* rules_ = nullptr;
  ResultTreeView* result_view_ = nullptr;
  QProgressBar* folder_progress_ = nullptr;
  QProgressBar* file_progress_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* exit_ = nullptr;
};

}  // namespace watchdog::ui

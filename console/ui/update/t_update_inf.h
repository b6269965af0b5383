#pragma once

// The archive update's dialog and the placement command: thin bindings over
// console/update (TUpdateInf, MoveCommand).

#include <QDialog>
#include <memory>

#include "console/archive/console_core.h"
#include "console/update/placement.h"
#include "console/update/update_inf.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace console::ui {

class TMemoForm;

// TUpdateInf, "Обновление данных": the folder list, the options, the counters and the progress of a run.
class TUpdateInfForm : public QDialog {
 public:
  TUpdateInfForm(archive::ConsoleCore& core, const shared::Clock& clock, archive::Questions& questions,
                 QWidget* parent = nullptr);
  ~TUpdateInfForm() override;

  // "Пуск": runs the update with the window's options, painting the progress between files.
  void BitBtn1Click();
  // "Отмена" / "Выход": during a run the update stops before its next file; else the window closes.
  void BitBtn2Click();
  // "Детали": the last run's protocol in TMemoForm.
  void DetailsClick();

  update::TUpdateInf& update() { return *update_; }
  TMemoForm* details() const { return details_; }

  // Escape and the window's close button: a cancel during a run, else the window closes.
  void reject() override;

 private:
  void FormActivate();
  void ReadControls();
  void ShowCounters(const update::UpdateProgress& progress);
  void SetRunning(bool running);

  archive::ConsoleCore& core_;
  archive::Questions& questions_;
  std::unique_ptr<update::TUpdateInf> update_;
  QListWidget* folders_ = nullptr;
  QLineEdit* folder_edit_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QCheckBox* purge_ = nullptr;
  QCheckBox* load_changes_ = nullptr;
  QCheckBox* trim_ = nullptr;
  QSpinBox* keep_ = nullptr;
  QCheckBox* copy_ = nullptr;
  QLineEdit* work_dir_ = nullptr;
  QLabel* counter_labels_[5] = {};
  QProgressBar* folder_bar_ = nullptr;
  QProgressBar* file_bar_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* exit_ = nullptr;
  QPushButton* details_button_ = nullptr;
  QPushButton* settings_ = nullptr;
  TMemoForm* details_ = nullptr;
  bool running_ = false;
};

// The main menu's "Распределить неучтенные компьютеры": one placement pass over the
// holding place, its protocol saved as move.log and shown in TMemoForm (returned, owned
// by `parent`; null when there was nothing to show). Nothing moves while the data is protected.
TMemoForm* PlaceNewComputers(QWidget* parent, archive::ConsoleCore& core, archive::Questions& questions,
                             update::MoveCommandOutcome* outcome = nullptr);

}  // namespace console::ui

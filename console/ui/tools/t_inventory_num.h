#pragma once

// The writing of inventory numbers into the configuration files: a thin binding over
// console::update::TInventoryNum.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/questions.h"
#include "console/update/inventory.h"
#include "shared/util/clock.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace console::ui {

// TInventoryNum, "Простановка инвентарных номеров": the folder list, "Пуск" and the progress of a run.
class TInventoryNumForm : public QDialog {
 public:
  // `inventory` outlives the window and keeps its folder list from one opening to the
  // next; `ini_path` is [Setup] INIpath; `is_protected` disables "Пуск" (the run
  // rewrites the computers' files).
  TInventoryNumForm(update::TInventoryNum& inventory, std::vector<std::string> update_folders, std::string ini_path,
                    bool is_protected, archive::Questions& questions, QWidget* parent = nullptr);

  void FormActivate();
  // "< Добавить": the folder field's folder joins the list.
  void Button1Click();
  // "Удалить >": the selected folder leaves the list.
  void Button2Click();
  // "Пуск".
  void BitBtn1Click();
  // "Отмена" / "Готово!".
  void BitBtn2Click();

  const update::InventoryRunOutcome& last_run() const { return last_run_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowFolders();
  void ShowProgress(const update::InventoryProgress& progress);

  update::TInventoryNum& inventory_;
  std::vector<std::string> update_folders_;
  std::string ini_path_;
  bool is_protected_ = false;
  archive::Questions& questions_;
  bool activated_ = false;
  update::InventoryRunOutcome last_run_;
  QListWidget* folders_ = nullptr;
  QLineEdit* folder_edit_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QProgressBar* file_bar_ = nullptr;
  QProgressBar* folder_bar_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// "Проставить номера !": the window over the console's tree, modal. The folder list
// lives as long as `parent` (the main window): a later opening shows it again;
// `update_folders` (the update dialog's list, [UpdPatches]) fills it while it is empty.
// `suspend_tree_events` is told true before the run reads the tree and false after it,
// so the main window can stop following the tree meanwhile.
void OpenInventoryNum(QWidget* parent, archive::ConsoleCore& core, const shared::Clock& clock,
                      const std::vector<std::string>& update_folders,
                      std::function<void(bool suspended)> suspend_tree_events = {});

}  // namespace console::ui

#pragma once

// The synchronisation and the check of inventory numbers: the progress window and the
// choice dialog over console::update::TInvVedom.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "console/archive/console_core.h"
#include "console/archive/questions.h"
#include "console/update/inventory.h"
#include "shared/util/clock.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace console::ui {

// TAskInv, "Выберите номер": which of two disagreeing numbers of a node is right.
class TAskInv : public QDialog {
 public:
  explicit TAskInv(const update::AskInvQuestion& question, QWidget* parent = nullptr);

  // The button pressed; skip for any other way of closing.
  update::AskInvAnswer answer() const { return answer_; }

 private:
  void Choose(update::AskInvAnswer answer);

  update::AskInvAnswer answer_ = update::AskInvAnswer::kSkip;
};

// Shows the choice dialog and returns once it closed (the window's own: exec()).
using AskInvDialog = std::function<void(TAskInv& dialog)>;
// The export list's save dialog: the path chosen (system text) from the proposed one, or nothing.
using ExportSaveDialog = std::function<std::optional<std::string>(QWidget* parent, const std::string& proposed)>;

enum class InvVedomMode { kSinhro = 1, kTest = 2 };

// TInvVedom: a borderless progress window that runs its mode as soon as it is shown and
// closes itself.
class TInvVedomForm : public QDialog {
 public:
  TInvVedomForm(update::TInvVedom& vedom, InvVedomMode mode, archive::Questions& questions,
                AskInvDialog ask_dialog = {}, QWidget* parent = nullptr);

  void FormActivate();

  const update::SinhroOutcome& sinhro() const { return sinhro_; }
  const update::TestOutcome& test() const { return test_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  update::TInvVedom& vedom_;
  InvVedomMode mode_;
  archive::Questions& questions_;
  AskInvDialog ask_dialog_;
  bool activated_ = false;
  QProgressBar* bar_ = nullptr;
  update::SinhroOutcome sinhro_;
  update::TestOutcome test_;
};

// "Синхронизировать инв.номера" (kSinhro) and "Проверить инв.номера" (kTest) over the
// console's tree and additional data: the progress window, then the check's message,
// or the export list offered to `save_dialog` (a file dialog when empty). The
// synchronisation changes the archive: nothing runs while the data is protected.
// False when a write failed or the run was refused (the messages said why).
bool RunInvVedom(QWidget* parent, archive::ConsoleCore& core, const shared::Clock& clock, InvVedomMode mode,
                 ExportSaveDialog save_dialog = {}, AskInvDialog ask_dialog = {});

}  // namespace console::ui

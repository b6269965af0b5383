#pragma once

// TFindInLog, "Просмотр журнала работы": the work log, or its lines holding the
// search text, each in the colour of the event it reports.

#include <QDialog>
#include <string>

#include "console/update/log_search.h"
#include "shared/util/clock.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace console::ui {

class TFindInLog : public QDialog {
 public:
  // `search_text` and `mac` are system text: the selected node's text and, for a
  // computer, its MAC (the first listing also shows lines naming only the MAC).
  TFindInLog(std::string log_path, const shared::Clock& clock, std::string search_text, std::string mac,
             QWidget* parent = nullptr);

  const update::LogSearch& search() const { return search_; }

  void FormActivate();
  void FindLog();
  void WholeLogClick();
  void TodayClick();
  void ExitClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowLines();

  update::LogSearch search_;
  const shared::Clock& clock_;
  bool activated_ = false;
  QLineEdit* edit_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* whole_ = nullptr;
  QPushButton* today_ = nullptr;
  QPushButton* exit_ = nullptr;
};

// "Просмотреть журнал ...": opens the viewer over the console's log in `home`, maximised.
void OpenLogViewer(QWidget* parent, const std::string& home, const shared::Clock& clock,
                   const std::string& search_text, const std::string& mac);

}  // namespace console::ui

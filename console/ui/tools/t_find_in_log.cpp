/*
 * Shows the work log as a list of coloured lines, narrowed by a search text, limited to today or
 * in full. The commands let search_ choose the lines, and ShowLines then redraws the list from its
 * result. The search text is held both in the field and in search_: FindLog copies it from the
 * field, while the whole-log and today commands copy it back.
 */
#include "console/ui/tools/t_find_in_log.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "console/archive/run_state.h"
#include "console/ui/common/node_icons.h"
#include "console/ui/common/ui_text.h"
#include "shared/qt/qt_text.h"

namespace console::ui {

// The second filter is set here once and has no field in the window, so only the caller chooses
// it.
TFindInLog::TFindInLog(std::string log_path, const shared::Clock& clock, std::string search_text, std::string mac,
                       QWidget* parent)
    : QDialog(parent), search_(std::move(log_path)), clock_(clock) {
  setObjectName(QStringLiteral("FindInLog"));
  setWindowTitle(Ru("Просмотр журнала работы"));
  setWindowIcon(ProgramIcon());
  search_.TranslateElements();
  search_.SetSearchText(std::move(search_text));
  search_.SetSecondFilter(std::move(mac));

  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("Edit1"));
  edit_->setPlaceholderText(Ru("Введите текст для поиска и нажмите [Enter]"));
  // Read back from search_, because the argument has been moved from by now.
  edit_->setText(shared::qt::FromCp1251(search_.search_text()));
  connect(edit_, &QLineEdit::returnPressed, this, &TFindInLog::FindLog);

  whole_ = new QPushButton(Ru("Просмотреть весь журнал ..."), this);
  whole_->setObjectName(QStringLiteral("WholeLog"));
  today_ = new QPushButton(Ru("Просмотреть журнал за сегодня ..."), this);
  today_->setObjectName(QStringLiteral("TodayLog"));
  exit_ = new QPushButton(Ru("Выход"), this);
  exit_->setObjectName(QStringLiteral("ExitButton"));
  // Enter in the search field lists; it must not press a button and close the window.
  for (QPushButton* button : {whole_, today_, exit_}) button->setAutoDefault(false);
  connect(whole_, &QPushButton::clicked, this, &TFindInLog::WholeLogClick);
  connect(today_, &QPushButton::clicked, this, &TFindInLog::TodayClick);
  connect(exit_, &QPushButton::clicked, this, &TFindInLog::ExitClick);

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("ListBox1"));
  // Lets the list measure one row for all, which matters with a long log.
  list_->setUniformItemSizes(true);
  list_->setStyleSheet(QStringLiteral("QListWidget { background: white; }"));

  auto* top = new QHBoxLayout;
  top->addWidget(edit_, 1);
  top->addWidget(whole_);
  top->addWidget(today_);
  top->addWidget(exit_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(list_, 1);
  resize(900, 560);
}

// A window can be shown more than once; the flag limits the automatic search to the first time.
void TFindInLog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!activated_) {
    activated_ = true;
    FormActivate();
  }
}

void TFindInLog::FormActivate() { FindLog(); }

// Runs at the first show and on Enter; the field's text is converted to the code page the search
// works in.
void TFindInLog::FindLog() {
  search_.SetSearchText(shared::qt::ToCp1251(edit_->text()));
  search_.FindLog();
  ShowLines();
}

// The field is refreshed from search_ so that it shows the text now in force.
void TFindInLog::WholeLogClick() {
  search_.ShowWholeLog();
  edit_->setText(shared::qt::FromCp1251(search_.search_text()));
  ShowLines();
}

void TFindInLog::TodayClick() {
  search_.ShowToday(clock_);
  edit_->setText(shared::qt::FromCp1251(search_.search_text()));
  ShowLines();
}

// Drops the search and the rows before closing with the accepted result.
void TFindInLog::ExitClick() {
  search_.Exit();
  list_->clear();
  accept();
}

void TFindInLog::ShowLines() {
  // Painting is held back while the rows are replaced, so the list is drawn once and not per row.
  list_->setUpdatesEnabled(false);
  list_->clear();
  for (const update::LogLine& line : search_.lines()) {
    // Control characters of a damaged log are not drawn as they are.
    QString text = shared::qt::FromCp1251(line.text);
    for (QChar& c : text) {
      // A tab (0x09) becomes a question mark, a space (0x20) stays.
      if (c.unicode() < 0x20) c = QLatin1Char('?');
    }
    auto* item = new QListWidgetItem(text, list_);
    item->setForeground(QColor(line.colour.red, line.colour.green, line.colour.blue));
  }
  list_->setUpdatesEnabled(true);
  list_->setFocus();
}

// Blocks until the viewer is closed. The file name is appended to home as it is, with no separator
// put between them.
void OpenLogViewer(QWidget* parent, const std::string& home, const shared::Clock& clock,
                   const std::string& search_text, const std::string& mac) {
  TFindInLog viewer(home + std::string(archive::kLogFileName), clock, search_text, mac, parent);
  viewer.setWindowState(Qt::WindowMaximized);
  viewer.exec();
}

}  // namespace console::ui

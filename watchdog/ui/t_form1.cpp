/*
 * Runs the main window: it loads the settings into the controls, starts checks, shows their
 * results and writes the settings back on exit. The constructor builds three pages and fills them
 * from the defaults; the first show event reads the stored settings over that and may start a
 * check. RunCheck takes a snapshot of the controls, hands it to core::Watchdog and gets questions,
 * messages and progress back through Hooks. folders_ and folder_counts_ are parallel lists and
 * must be changed together.
 */
#include "watchdog/ui/t_form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/api/file_system.h"
#include "platform/api/system_clock.h"
#include "shared/qt/qt_text.h"
#include "watchdog/core/amnesty.h"
#include "watchdog/core/batch.h"
#include "watchdog/core/config_view.h"
#include "watchdog/ui/result_tree_view.h"
#include "watchdog/ui/rules_grid.h"
#include "watchdog/ui/t_form2.h"

namespace watchdog::ui {

using shared::qt::FromCp1251;
using shared::qt::Rus;
using shared::qt::ToCp1251;

namespace {

// The classic captions keep their CR LF line breaks; a label wants LF alone.
QString Lines(const char* utf8) { return Rus(utf8).replace(QLatin1String("\r\n"), QLatin1String("\n")); }

QCheckBox* Option(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(Rus(caption), parent);
  // findChild and style sheets reach a control by its object name, so a changed name can break a
  // lookup without a compile error.
  box->setObjectName(name);
  return box;
}

QLineEdit* Field(QWidget* parent, const char* name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  // A disabled field is shown in the button-face colour.
  QPalette palette = field->palette();
  palette.setColor(QPalette::Disabled, QPalette::Base, palette.color(QPalette::Button));
  field->setPalette(palette);
  return field;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(Rus(caption), parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

TForm1::TForm1(FormSetup setup, QWidget* parent) : QWidget(parent), setup_(std::move(setup)) {
  // A caller may supply its own dialogs, which must then outlive the form; own_dialogs_ holds the
  // Qt ones only when none were given.
  if (setup_.dialogs == nullptr) {
    own_dialogs_ = NewQtDialogs();
    setup_.dialogs = own_dialogs_.get();
  }
  setObjectName("Form1");
  setWindowTitle(FromCp1251(core::WindowCaption()));

  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl");
  // ShowPage and CurrentPage use Page values as tab indexes, so the tabs must be added in the
  // order of that enumeration.
  pages_->addTab(BuildSettingsPage(), Rus("  Установки  "));
  pages_->addTab(BuildRulesPage(), Rus("  Анализ строк   "));
  pages_->addTab(BuildResultsPage(), Rus("  Результаты проверки  "));

  folder_progress_ = new QProgressBar(this);
  folder_progress_->setObjectName("FolderProgress");
  file_progress_ = new QProgressBar(this);
  file_progress_->setObjectName("FileProgress");
  for (QProgressBar* bar : {folder_progress_, file_progress_}) {
    // Gauge1Progress delivers whole percentages, hence the range.
    bar->setRange(0, 100);
    bar->setValue(0);
  }
  start_ = Button(this, "StartButton", "Запустить проверку");
  save_ = Button(this, "SaveButton", "Сохранить... ");
  // There are no results to save before the first check; EndCheck shows the button, and it stays
  // from then on.
  save_->hide();
  exit_ = Button(this, "ExitButton", "Выход");
  connect(start_, &QPushButton::clicked, this, [this] { StartClick(); });
  connect(save_, &QPushButton::clicked, this, [this] { SaveResultsClick(); });
  connect(exit_, &QPushButton::clicked, this, [this] { ExitClick(); });

  auto* bars = new QVBoxLayout;
  bars->addWidget(folder_progress_);
  bars->addWidget(file_progress_);
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(bars, 1);
  bottom->addWidget(start_);
  bottom->addWidget(save_);
  bottom->addWidget(exit_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_, 1);
  layout->addLayout(bottom);

  result_view_->on_view_config = [this](int node) { ViewConfig(node); };
  // The text is looked up in results_ by node index, which fits the view because ShowResults fills
  // it from the same results_.
  result_view_->on_copy_line = [this](int node) {
    if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(FromCp1251(results_[node].text));
  };
  result_view_->on_amnesty = [this](int node) { AmnestyClick(node); };
  // The start button and the automatic start both go through on_start_check, so an owner that
  // replaces it redirects both.
  on_start_check = [this] { RunCheck(); };

  // This has to come after start_ is made, because ApplyDependencies shows or hides that button.
  // The stored settings are not read until the first show.
  ControlsFromSettings(setup_.defaults);
  resize(780, 660);
}

TForm1::~TForm1() = default;

QWidget* TForm1::BuildSettingsPage() {
  auto* page = new QWidget;
  page->setObjectName("SettingsPage");

  close_if_all_ok_ = Option(page, "CloseIfAllOk", "Завершать работу, если не было нарушений");
  expand_tree_ = Option(page, "ExpandTree", "Разворачивать результаты проверки");
  low_priority_ = Option(page, "LowPriority", "Работа в фоновом режиме");
  auto_run_ = Option(page, "AutoRun", "Автозапуск проверки при старте программы");
  no_signature_check_ = Option(page, "NoSignatureCheck", "Не проверять подпись файла");
  use_work_dir_ = Option(page, "UseWorkDir", "Перед обработкой копировать файлы в каталог :");
  work_dir_ = Field(page, "WorkDir");
  work_dir_->setToolTip(Rus("Для ускорения работы укажите ЛОКАЛЬНЫЙ каталог"));
  map_work_drive_ = Option(page, "MapWorkDrive", "Пути с \"\\\\\" маппировать как диск");
  work_drive_ = new QComboBox(page);
  work_drive_->setObjectName("WorkDrive");
  // Entry i stands for drive index i, so currentIndex is stored as the setting without conversion.
  for (int i = 0; i < 26; ++i) work_drive_->addItem(FromCp1251(core::DriveText(i)));

  log_file_name_ = Field(page, "LOG_FileName");
  auto* log_browse = new QToolButton(page);
  log_browse->setObjectName("LogFileBrowse");
  log_browse->setText(QStringLiteral("..."));
  smart_file_ = Field(page, "Smart_File");
  auto* smart_browse = new QToolButton(page);
  smart_browse->setObjectName("SmartFileBrowse");
  smart_browse->setText(QStringLiteral("..."));
  connect(log_browse, &QToolButton::clicked, this, [this] {
    BrowseFile(log_file_name_, "Записывать протокол в...", "Протоколы работы|*.log|Все файлы (*.*)|*.*");
  });
  connect(smart_browse, &QToolButton::clicked, this, [this] {
    BrowseFile(smart_file_, "Расположение файла Smart :", "Файл Smart|Smart|Все файлы (*.*)|*.*");
  });

  delete_old_ = Option(page, "DeleteOld", "Удалять файлы с последним изменением старше");
  delete_old_value_ = new QSpinBox(page);
  delete_old_value_->setObjectName("DeleteOldValue");
  // The spin box clamps what is set into it, so a stored number outside these limits comes back
  // from SettingsFromControls as the nearest limit.
  delete_old_value_->setRange(core::kMinDeleteOldDays, core::kMaxDeleteOldDays);
  days_ = new QLabel(Rus("дней"), page);
  days_->setObjectName("DaysLabel");
  delete_old_silence_ = Option(page, "DeleteOldSilence", "без предупреждения");
  delete_old_copy_ = Option(page, "DeleteOldCopy", "скопировав в :");
  delete_old_copy_path_ = Field(page, "DeleteOldCopyPath");

  // ApplyDependencies also touches start_, which does not exist yet while this page is built, so
  // none of these boxes may be toggled before the constructor has made it.
  for (QCheckBox* box : {delete_old_, delete_old_copy_, map_work_drive_, auto_run_})
    connect(box, &QCheckBox::toggled, this, [this] { ApplyDependencies(); });

  auto* options = new QVBoxLayout;
  options->setSpacing(4);
  options->addWidget(close_if_all_ok_);
  options->addWidget(expand_tree_);
  options->addWidget(low_priority_);
  options->addWidget(auto_run_);
  options->addWidget(no_signature_check_);
  options->addWidget(use_work_dir_);
  options->addWidget(work_dir_);
  auto* drive = new QHBoxLayout;
  drive->addWidget(map_work_drive_);
  drive->addWidget(work_drive_);
  drive->addStretch();
  options->addLayout(drive);
  options->addWidget(new QLabel(Rus("Записывать протокол проверки в:"), page));
  auto* log_row = new QHBoxLayout;
  log_row->addWidget(log_file_name_);
  log_row->addWidget(log_browse);
  options->addLayout(log_row);
  options->addWidget(new QLabel(Rus("Расположение файла Smart :"), page));
  auto* smart_row = new QHBoxLayout;
  smart_row->addWidget(smart_file_);
  smart_row->addWidget(smart_browse);
  options->addLayout(smart_row);
  auto* delete_row = new QHBoxLayout;
  delete_row->addWidget(delete_old_);
  delete_row->addWidget(delete_old_value_);
  delete_row->addWidget(days_);
  delete_row->addStretch();
  options->addLayout(delete_row);
  auto* delete_how = new QHBoxLayout;
  delete_how->addSpacing(20);
  delete_how->addWidget(delete_old_silence_);
  delete_how->addWidget(delete_old_copy_);
  delete_how->addStretch();
  options->addLayout(delete_how);
  auto* copy_row = new QHBoxLayout;
  copy_row->addSpacing(20);
  copy_row->addWidget(delete_old_copy_path_);
  options->addLayout(copy_row);
  options->addStretch();

  folders_ = new QListWidget(page);
  folders_->setObjectName("CheckDirs");
  folder_field_ = Field(page, "FolderField");
  // This is only a proposal: the folder joins the list when the add button is clicked.
  folder_field_->setText(FromCp1251(setup_.start_folder));
  add_folder_ = Button(page, "AddFolderButton", "< Добавить");
  remove_folder_ = Button(page, "RemoveFolderButton", "Удалить >");
  connect(add_folder_, &QPushButton::clicked, this, [this] { AddFolderClick(); });
  connect(remove_folder_, &QPushButton::clicked, this, [this] { RemoveFolderClick(); });
  auto* folder_buttons = new QVBoxLayout;
  folder_buttons->addStretch();
  folder_buttons->addWidget(add_folder_);
  folder_buttons->addWidget(remove_folder_);
  folder_buttons->addStretch();
  auto* folder_row = new QHBoxLayout;
  folder_row->addWidget(folders_, 3);
  folder_row->addLayout(folder_buttons);
  auto* field_column = new QVBoxLayout;
  field_column->addStretch();
  field_column->addWidget(folder_field_);
  field_column->addStretch();
  folder_row->addLayout(field_column, 2);

  auto* about = new QLabel(Lines("Программа контроля за компьютерами\r\nв Вашей локальной сети. Подробнее -"), page);
  about->setObjectName("AboutLabel");
  // arg replaces both places of %1, so the link's target and its visible text are the same
  // address.
  auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(QLatin1String(kProductPageUrl)), page);
  link->setObjectName("ProductLink");
  link->setTextFormat(Qt::RichText);
  // With this off the label emits linkActivated instead of opening the link itself, so the address
  // goes through the Dialogs seam.
  link->setOpenExternalLinks(false);
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(link, &QLabel::linkActivated, this, [this](const QString& url) { dialogs().OpenAddress(url); });
  auto* about_row = new QHBoxLayout;
  about_row->addWidget(about);
  about_row->addWidget(link, 0, Qt::AlignBottom);
  about_row->addStretch();

  auto* top = new QHBoxLayout;
  top->addLayout(options, 1);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(top);
  layout->addLayout(folder_row, 1);
  layout->addLayout(about_row);
  return page;
}

QWidget* TForm1::BuildRulesPage() {
  auto* page = new QWidget;
  page->setObjectName("RulesPage");
  rules_ = new RulesGrid(page);
  auto* hint = new QLabel(Lines("Insert - для вставки строки\r\nCtrl+DEL - для удаления строки"), page);
  hint->setObjectName("RulesHint");
  rules_->setToolTip(hint->text());
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(rules_, 1);
  layout->addWidget(hint);
  return page;
}

QWidget* TForm1::BuildResultsPage() {
  auto* page = new QWidget;
  page->setObjectName("ResultsPage");
  result_view_ = new ResultTreeView(page);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(result_view_);
  return page;
}

// Reads the controls as they stand, without closing an editor still open in the rules grid, which
// is why ExitClick and BeginCheck call PostEdit before the settings are read.
core::Settings TForm1::SettingsFromControls() const {
  core::Settings s;
  s.close_if_all_ok = close_if_all_ok_->isChecked();
  s.expand_tree = expand_tree_->isChecked();
  s.low_priority = low_priority_->isChecked();
  s.use_work_dir = use_work_dir_->isChecked();
  s.work_dir = ToCp1251(work_dir_->text());
  s.map_work_drive = map_work_drive_->isChecked();
  s.work_drive = work_drive_->currentIndex();
  s.no_signature_check = no_signature_check_->isChecked();
  s.auto_run = auto_run_->isChecked();
  s.log_file_name = ToCp1251(log_file_name_->text());
  s.smart_file = ToCp1251(smart_file_->text());
  s.delete_old = delete_old_->isChecked();
  s.delete_old_value = delete_old_value_->value();
  s.delete_old_silence = delete_old_silence_->isChecked();
  s.delete_old_copy = delete_old_copy_->isChecked();
  s.delete_old_copy_path = ToCp1251(delete_old_copy_path_->text());
  s.rules = rules_->Rules();
  // The counts have no control of their own and are matched to the folders by row, so
  // folder_counts_ must be as long as the list.
  for (int i = 0; i < folders_->count(); ++i)
    s.folders.push_back(core::CheckFolder{ToCp1251(folders_->item(i)->text()), folder_counts_[static_cast<size_t>(i)]});
  return s;
}

// Replaces everything shown, the rules and folders included, so edits not yet written are lost. It
// runs with the defaults in the constructor and with the stored settings in FormActivate.
void TForm1::ControlsFromSettings(const core::Settings& s) {
  close_if_all_ok_->setChecked(s.close_if_all_ok);
  expand_tree_->setChecked(s.expand_tree);
  low_priority_->setChecked(s.low_priority);
  use_work_dir_->setChecked(s.use_work_dir);
  work_dir_->setText(FromCp1251(s.work_dir));
  map_work_drive_->setChecked(s.map_work_drive);
  // An index outside the list falls back to 5, the sixth entry: with 26 entries -1 and 26 give 5,
  // while 25 is kept.
  work_drive_->setCurrentIndex(s.work_drive >= 0 && s.work_drive < work_drive_->count() ? s.work_drive : 5);
  no_signature_check_->setChecked(s.no_signature_check);
  auto_run_->setChecked(s.auto_run);
  log_file_name_->setText(FromCp1251(s.log_file_name));
  smart_file_->setText(FromCp1251(s.smart_file));
  delete_old_->setChecked(s.delete_old);
  delete_old_value_->setValue(s.delete_old_value);
  delete_old_silence_->setChecked(s.delete_old_silence);
  delete_old_copy_->setChecked(s.delete_old_copy);
  delete_old_copy_path_->setText(FromCp1251(s.delete_old_copy_path));
  rules_->SetRules(s.rules);
  folders_->clear();
  folder_counts_.clear();
  for (const core::CheckFolder& folder : s.folders) {
    folders_->addItem(FromCp1251(folder.path));
    folder_counts_.push_back(folder.count);
  }
  // setChecked emits toggled only when the state changes, so this call covers the case where the
  // boxes already had the right values.
  ApplyDependencies();
}

// The states are worked out from the boxes alone, so this may run any number of times once the
// controls exist. The copy path needs two ticks, for deleting old files and for copying them
// first.
void TForm1::ApplyDependencies() {
  const bool delete_old = delete_old_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{delete_old_silence_, delete_old_copy_, delete_old_value_, days_})
    w->setEnabled(delete_old);
  delete_old_copy_path_->setEnabled(delete_old && delete_old_copy_->isChecked());
  work_drive_->setEnabled(map_work_drive_->isChecked());
  // The start button is there only while the automatic start is off, and it follows the box at
  // once, before any settings are written.
  start_->setVisible(!auto_run_->isChecked());
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window can get more than one show event, for instance after being hidden; loading the
  // settings again would overwrite edits in the controls.
  if (!activated_) {
    activated_ = true;
    FormActivate();
  }
}

void TForm1::FormActivate() {
  ControlsFromSettings(core::ReadSettings(setup_.ini_path, setup_.defaults));
  ShowPage(kSettingsPage);
  // The zero timer puts the check off until the event loop runs again, so the show event is
  // finished first. Since the form is the timer's context, the call is dropped if the form is
  // destroyed before that. An empty folder list starts nothing.
  if (folders_->count() > 0 && auto_run_->isChecked())
    QTimer::singleShot(0, this, [this] {
      if (on_start_check) on_start_check();
    });
}

void TForm1::ExitClick() {
  // Without this the text in an open cell editor would be missing from the written rules.
  rules_->PostEdit();
  const shared::Status written = core::WriteSettings(setup_.ini_path, SettingsFromControls());
  // On a failed write the window stays open, so the settings are still in the controls and the
  // user can try again.
  if (!written) {
    dialogs().ShowMessage(this, FromCp1251(written.error().Text()));
    return;
  }
  close();
}

void TForm1::StartClick() {
  if (on_start_check) on_start_check();
}

void TForm1::SaveResultsClick() {
  QString name = dialogs().SaveFileName(this, Rus("Сохранить... ").trimmed(), Rus("Все файлы (*.*)|*.*"), QStringLiteral("txt"));
  if (name.isEmpty()) return;
  // Only the last part of the path is looked at: "/data.old/report" gets ".txt" although its
  // folder has a dot, and "/data/report.log" stays as it is.
  if (!name.section(QLatin1Char('/'), -1).contains(QLatin1Char('.'))) name += QLatin1String(".txt");
  const shared::Status written = platform::ReplaceFile(ToCp1251(name), results_.IndentedText());
  if (!written) dialogs().ShowMessage(this, FromCp1251(written.error().Text()));
}

void TForm1::AddFolderClick() {
  // The rows must keep their places during a check, because RunCheck writes the counts back by
  // position.
  if (checking_) return;
  folders_->addItem(folder_field_->text());
  // A new folder starts with count 0, and this entry keeps both lists the same length.
  folder_counts_.push_back(0);
}

void TForm1::RemoveFolderClick() {
  if (checking_) return;
  const int row = folders_->currentRow();
  // currentRow is -1 when the list has no current item.
  if (row < 0 || row >= folders_->count()) return;
  // takeItem removes the item from the list and gives up its ownership, so it must be deleted
  // here.
  delete folders_->takeItem(row);
  folder_counts_.erase(folder_counts_.begin() + row);
}

void TForm1::ShowPage(Page page) { pages_->setCurrentIndex(page); }

Page TForm1::CurrentPage() const { return static_cast<Page>(pages_->currentIndex()); }

void TForm1::BeginCheck() {
  ShowPage(kResultsPage);
  // The button stays disabled until EndCheck, so a click let in by processEvents cannot write the
  // settings and close the form halfway through.
  exit_->setEnabled(false);
  folder_progress_->setValue(0);
  file_progress_->setValue(0);
  folder_progress_->show();
  file_progress_->show();
  // RunCheck reads the controls soon after this, so an open edit must be in the grid by now.
  rules_->PostEdit();
}

void TForm1::EndCheck() {
  exit_->setEnabled(true);
  folder_progress_->hide();
  file_progress_->hide();
  save_->show();
  ShowResults();
}

void TForm1::ShowResults() {
  ShowPage(kResultsPage);
  result_view_->ShowTree(results_, expand_tree_->isChecked());
  result_view_->setFocus();
}

void TForm1::SetFolderCount(size_t folder, long count) {
  // An index past the end of the list is ignored.
  if (folder < folder_counts_.size()) folder_counts_[folder] = count;
}

// The callbacks hold a pointer to the form, so they must not be used after it is gone.
core::CheckHooks TForm1::Hooks() {
  core::CheckHooks hooks;
  hooks.confirm = [this](const std::string& question) {
    // A background check restores the window for a question and minimises it after.
    if (background_) showNormal();
    const bool yes = dialogs().AskYesNo(this, FromCp1251(question));
    if (background_) showMinimized();
    return yes;
  };
  hooks.message = [this](const std::string& text) { dialogs().ShowMessage(this, FromCp1251(text)); };
  hooks.progress = [this](const core::CheckProgress& progress) {
    Gauge1Progress(progress);
    // RunCheck does not return to the event loop until the check is over; this call lets the
    // window repaint and answer clicks in between. It is also the reason why handlers can run in
    // the middle of a check and have to test checking_.
    QCoreApplication::processEvents();
  };
  hooks.background = [this](bool on) { Background(on); };
  return hooks;
}

core::CheckOutcome TForm1::RunCheck() {
  // Events handled during a check can lead here again; the second call returns an empty outcome
  // and leaves the running check alone.
  if (checking_) return {};
  checking_ = true;
  BeginCheck();
  SetFolderEditing(false);
  // The snapshot is taken after BeginCheck has posted the open edit and after the folder controls
  // are locked, so its folders match the rows on screen until the end.
  core::Settings settings = SettingsFromControls();
  const shared::Clock& clock = setup_.clock != nullptr ? *setup_.clock : platform::SystemClock();
  core::Watchdog watchdog(settings, setup_.ini_path, setup_.program_path, core::WindowCaption(), clock,
                          setup_.formats);
  const core::CheckOutcome outcome = watchdog.StartCheck(results_, Hooks());
  // The counts are taken over from settings after the check, row by row, so that ExitClick writes
  // them with the next save.
  for (size_t i = 0; i < settings.folders.size(); ++i) SetFolderCount(i, settings.folders[i].count);
  SetFolderEditing(true);
  EndCheck();
  checking_ = false;
  if (outcome.ran) ++checks_run_;
  // This needs the items that ShowTree has just made in EndCheck. ShowTree selects the top node,
  // and the selection moves on from there only when the outcome names a valid node.
  if (outcome.first_node >= 0 && outcome.first_node < results_.size())
    if (QTreeWidgetItem* item = result_view_->ItemOf(outcome.first_node)) result_view_->setCurrentItem(item);
  if (!outcome.write_error.empty()) dialogs().ShowMessage(this, FromCp1251(outcome.write_error));
  // The option is read from the snapshot, so it counts as it was when the check began, even if the
  // box was changed meanwhile. A check that did not run leaves the window open.
  if (outcome.ran && settings.close_if_all_ok && !outcome.findings) close();
  return outcome;
}

void TForm1::Gauge1Progress(const core::CheckProgress& progress) {
  // Integer division rounds down: 3 of 8 gives 300 / 8 = 37. A maximum of 0 gives 0 instead of a
  // division by zero.
  const auto percent = [](int value, int maximum) { return maximum > 0 ? value * 100 / maximum : 0; };
  const int folder = percent(progress.folder, progress.folders);
  const int file = percent(progress.file, progress.files);
  folder_progress_->setValue(folder);
  file_progress_->setValue(file);
  // A minimised window still shows its title in the task bar. The file comes first: file 37 and
  // folder 50 read "37/50%".
  if (background_) setWindowTitle(QStringLiteral("%1/%2%").arg(file).arg(folder));
}

void TForm1::Background(bool on) {
  if (on) {
    background_ = true;
    // The title must be saved before progress overwrites it. Each switch on has to be matched by a
    // switch off before the next one, since a second switch on would save a percentage as the
    // title.
    title_before_background_ = windowTitle();
    showMinimized();
    return;
  }
  background_ = false;
  setWindowTitle(title_before_background_);
  showNormal();
}

void TForm1::SetFolderEditing(bool enabled) {
  // The start button is locked together with the folder controls, since only one check runs at a
  // time.
  for (QWidget* w : std::initializer_list<QWidget*>{folders_, folder_field_, add_folder_, remove_folder_, start_})
    w->setEnabled(enabled);
}

void TForm1::AmnestyClick(int node) {
  // Unlike the callbacks from Hooks, this confirm does not restore or minimise the window, and
  // progress and background are left unset.
  core::CheckHooks hooks;
  hooks.confirm = [this](const std::string& question) { return dialogs().AskYesNo(this, FromCp1251(question)); };
  hooks.message = [this](const std::string& text) { dialogs().ShowMessage(this, FromCp1251(text)); };
  const shared::Status done = core::Amnesty(results_, node, hooks);
  if (!done.ok()) dialogs().ShowMessage(this, FromCp1251(done.error().Text()));
}

void TForm1::ViewConfig(int node) {
  // exec returns only when the viewer is closed, so the viewer can live on the stack.
  TForm2 viewer(this);
  viewer.ShowView(core::ViewOfResult(results_, node), expand_tree_->isChecked());
  viewer.exec();
}

void TForm1::BrowseFile(QLineEdit* field, const char* title_utf8, const char* filter_utf8) {
  // The dialog starts from the path already in the field; a cancel gives an empty name and leaves
  // the field as it was.
  const QString name = dialogs().OpenFileName(this, Rus(title_utf8), Rus(filter_utf8), field->text());
  if (!name.isEmpty()) field->setText(name);
}

}  // namespace watchdog::ui

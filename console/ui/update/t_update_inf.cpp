/*
 * Provides the window for a data update run, and a separate command that places new computers in
 * the tree. The form's controls mirror the options of the update::TUpdateInf it owns: FormActivate
 * copies the options into the controls, and ReadControls copies them back before a folder edit, a
 * start or a close. Start() runs synchronously inside the button handler, and its progress
 * callback processes events, so clicks arrive in mid-run. The running_ flag then decides whether a
 * click or a close means cancel or leave. PlaceNewComputers does not use the form; it moves nodes
 * under a recording wrapper and returns a window with the protocol.
 */
#include "console/ui/update/t_update_inf.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "console/archive/tree/tree_changes.h"
#include "console/ui/common/node_icons.h"
#include "console/ui/common/t_memo_form.h"
#include "console/ui/common/ui_text.h"
#include "console/util/strings_files.h"
#include "shared/qt/qt_text.h"

namespace console::ui {

namespace {

QString System(const std::string& cp1251) { return shared::qt::FromCp1251(cp1251); }

// Long paths do not fit the list: the whole one shows as the item's hint.
QListWidgetItem* FolderItem(QListWidget* list, const QString& path, bool checked) {
  // Passing the list to the constructor appends the item and makes the list its owner.
  auto* item = new QListWidgetItem(path, list);
  item->setToolTip(path);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  // The check box is drawn only once the item has a check state.
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(Ru(caption), parent);
  button->setObjectName(QLatin1String(name));
  return button;
}

}  // namespace

TUpdateInfForm::TUpdateInfForm(archive::ConsoleCore& core, const shared::Clock& clock, archive::Questions& questions,
                               QWidget* parent)
    : QDialog(parent),
      core_(core),
      questions_(questions),
      update_(std::make_unique<update::TUpdateInf>(core, clock, questions)) {
  setObjectName(QStringLiteral("UpdateInf"));
  setWindowTitle(Ru("Обновление данных"));
  setWindowIcon(ProgramIcon());

  auto* folders_box = new QGroupBox(Ru("Каталоги с файлами конфигураций :"), this);
  folders_box->setObjectName(QStringLiteral("GroupBox1"));
  folders_ = new QListWidget(folders_box);
  folders_->setObjectName(QStringLiteral("CheckListBox1"));
  folder_edit_ = new QLineEdit(folders_box);
  folder_edit_->setObjectName(QStringLiteral("DirectoryEdit1"));
  add_ = Button(folders_box, "Button1", "< Добавить");
  remove_ = Button(folders_box, "Button2", "Удалить >");
  auto* folders_layout = new QGridLayout(folders_box);
  // The list spans three rows and the buttons take the first two beside it; the folder field lies
  // below across both columns.
  folders_layout->addWidget(folders_, 0, 0, 3, 1);
  folders_layout->addWidget(add_, 0, 1);
  folders_layout->addWidget(remove_, 1, 1);
  folders_layout->addWidget(folder_edit_, 3, 0, 1, 2);

  auto* options_box = new QGroupBox(Ru("Параметры :"), this);
  options_box->setObjectName(QStringLiteral("GroupBox2"));
  purge_ = new QCheckBox(Ru("Чистить базу конфигураций"), options_box);
  purge_->setObjectName(QStringLiteral("CheckBox1"));
  load_changes_ = new QCheckBox(Ru("Загружать данные из [Config_changes]"), options_box);
  load_changes_->setObjectName(QStringLiteral("CheckBox2"));
  trim_ = new QCheckBox(Ru("Чистить журнал изменений"), options_box);
  trim_->setObjectName(QStringLiteral("CheckBox3"));
  keep_ = new QSpinBox(options_box);
  keep_->setObjectName(QStringLiteral("SpinEdit1"));
  // The spin box clamps what it is given: a stored value of 150 would show as 99, and ReadControls
  // would then write 99 back to the options.
  keep_->setRange(0, 99);
  keep_->setSingleStep(5);
  copy_ = new QCheckBox(Ru("Перед обработкой копировать файлы в каталог"), options_box);
  copy_->setObjectName(QStringLiteral("CheckBox4"));
  work_dir_ = new QLineEdit(options_box);
  work_dir_->setObjectName(QStringLiteral("DirectoryEdit2"));
  work_dir_->setToolTip(Ru("Для ускорения работы укажите ЛОКАЛЬНЫЙ каталог"));
  auto* keep_row = new QHBoxLayout;
  keep_row->addSpacing(20);
  keep_row->addWidget(new QLabel(Ru("оставляя не более"), options_box));
  keep_row->addWidget(keep_);
  keep_row->addWidget(new QLabel(Ru("записей"), options_box));
  keep_row->addStretch(1);
  auto* options_layout = new QVBoxLayout(options_box);
  options_layout->addWidget(purge_);
  options_layout->addWidget(load_changes_);
  options_layout->addWidget(trim_);
  options_layout->addLayout(keep_row);
  options_layout->addWidget(copy_);
  options_layout->addWidget(work_dir_);
  connect(copy_, &QCheckBox::toggled, work_dir_, &QWidget::setEnabled);
  connect(trim_, &QCheckBox::toggled, keep_, &QWidget::setEnabled);

  auto* counters_box = new QGroupBox(Ru("Ход обновления данных :"), this);
  counters_box->setObjectName(QStringLiteral("GroupBox3"));
  auto* counters_layout = new QGridLayout(counters_box);
  // The order must match the `values` array in ShowCounters, which fills the labels by index.
  const char* captions[5] = {"Просмотрено каталогов", "Просмотрено файлов", "Из них конфигураций", "Новых конфигураций",
                             "Распределено компьютеров"};
  for (int i = 0; i < 5; ++i) {
    counters_layout->addWidget(new QLabel(Ru(captions[i]), counters_box), i, 0);
    counter_labels_[i] = new QLabel(QStringLiteral("0"), counters_box);
    counter_labels_[i]->setObjectName(QStringLiteral("Counter%1").arg(i + 1));
    counter_labels_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for seven digits is reserved, so the layout does not shift as the numbers grow during a
    // run.
    counter_labels_[i]->setMinimumWidth(counter_labels_[i]->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    counters_layout->addWidget(counter_labels_[i], i, 1);
  }
  folder_bar_ = new QProgressBar(counters_box);
  folder_bar_->setObjectName(QStringLiteral("ProgressBar1"));
  file_bar_ = new QProgressBar(counters_box);
  file_bar_->setObjectName(QStringLiteral("ProgressBar2"));
  counters_layout->addWidget(folder_bar_, 5, 0, 1, 2);
  counters_layout->addWidget(file_bar_, 6, 0, 1, 2);

  start_ = Button(this, "BitBtn1", "Пуск");
  cancel_ = Button(this, "BitBtn2", "Отмена");
  details_button_ = Button(this, "BitBtn3", "Детали");
  settings_ = Button(this, "BitBtn4", "Настройка");
  // The settings dialog is not part of the console yet.
  settings_->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(settings_);
  buttons->addStretch(1);
  buttons->addWidget(start_);
  buttons->addWidget(details_button_);
  buttons->addWidget(cancel_);

  auto* top = new QHBoxLayout;
  top->addWidget(folders_box, 1);
  top->addWidget(counters_box);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(options_box);
  layout->addLayout(buttons);

  connect(add_, &QPushButton::clicked, this, [this] {
    // ReadControls pairs rows with stored folders by index, so it has to run before either list
    // changes.
    ReadControls();
    update_->options().folder_to_add = shared::qt::ToCp1251(folder_edit_->text());
    update_->Button1Click();
    FolderItem(folders_, folder_edit_->text(), true);
  });
  connect(remove_, &QPushButton::clicked, this, [this] {
    // The row is -1 when nothing is selected; Button2Click still receives it, but no list item is
    // removed.
    const int row = folders_->currentRow();
    ReadControls();
    update_->Button2Click(row);
    // takeItem() hands ownership to the caller, so the item has to be deleted here. Removing the
    // row keeps the later rows in step with the stored folders.
    if (row >= 0) delete folders_->takeItem(row);
  });
  connect(start_, &QPushButton::clicked, this, &TUpdateInfForm::BitBtn1Click);
  connect(cancel_, &QPushButton::clicked, this, &TUpdateInfForm::BitBtn2Click);
  connect(details_button_, &QPushButton::clicked, this, &TUpdateInfForm::DetailsClick);

  // The callback may capture the form without being cleared later, because the form owns
  // `update_`. It lets user input through, so handlers of this form can run while Start() is still
  // on the stack; they rely on running_ to notice that.
  update_->set_progress([this](const update::UpdateProgress& progress) {
    ShowCounters(progress);
    // The window paints and "Отмена" is heard between files.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  });
  // FormCreate comes before FormActivate, which reads the options to fill the controls.
  update_->FormCreate();
  FormActivate();
  // The width is at least 640 and the height is left to the layout: a hint of 500 by 400 gives 640
  // by 400.
  resize(sizeHint().expandedTo(QSize(640, 0)));
}

TUpdateInfForm::~TUpdateInfForm() = default;

void TUpdateInfForm::FormActivate() {
  update_->FormActivate();
  const update::UpdateOptions& o = update_->options();
  folders_->clear();
  for (const update::UpdateFolder& folder : o.folders) {
    FolderItem(folders_, System(folder.path), folder.checked);
  }
  folder_edit_->setText(System(o.folder_to_add));
  folder_edit_->setToolTip(folder_edit_->text());
  purge_->setChecked(o.purge);
  load_changes_->setChecked(o.load_changes);
  trim_->setChecked(o.trim_journal);
  keep_->setValue(o.keep_entries);
  // Set explicitly, because toggled() is emitted only when the check state changes; setting a box
  // to the state it already has would leave its dependent field as it was. The same holds for
  // work_dir_ below.
  keep_->setEnabled(o.trim_journal);
  copy_->setChecked(o.copy_files);
  work_dir_->setText(System(o.work_dir));
  work_dir_->setEnabled(o.copy_files);
  ShowCounters({});
  folder_bar_->hide();
  file_bar_->hide();
  cancel_->setText(Ru("Отмена"));
  // A finished run hides this button and shows the details button, so both are put back here.
  start_->show();
  // A user who may not change the data cannot start what writes it.
  start_->setEnabled(!core_.ProtectData());
  details_button_->hide();
}

void TUpdateInfForm::ReadControls() {
  update::UpdateOptions& o = update_->options();
  // Rows and folders are matched by position, and the loop stops at the shorter list: with 4 rows
  // and 3 folders only rows 0 to 2 are read.
  for (int i = 0; i < folders_->count() && i < static_cast<int>(o.folders.size()); ++i) {
    o.folders[static_cast<size_t>(i)].checked = folders_->item(i)->checkState() == Qt::Checked;
  }
  o.purge = purge_->isChecked();
  o.load_changes = load_changes_->isChecked();
  o.trim_journal = trim_->isChecked();
  o.keep_entries = keep_->value();
  o.copy_files = copy_->isChecked();
  // The folder field is not read here; the handler of the add button stores it.
  o.work_dir = shared::qt::ToCp1251(work_dir_->text());
}

// An empty progress value resets the display: five zeros and both bars at 0 of 1. The totals are
// raised to at least 1 because a maximum of 0 would make a bar a busy indicator, and each maximum
// is set before its value so that the value is not out of range.
void TUpdateInfForm::ShowCounters(const update::UpdateProgress& progress) {
  const update::UpdProtokol& c = progress.counters;
  const int values[5] = {c.folders, c.files, c.configs, c.new_configs, c.placed};
  for (int i = 0; i < 5; ++i) counter_labels_[i]->setText(QString::number(values[i]));
  folder_bar_->setMaximum(std::max(progress.folders_total, 1));
  folder_bar_->setValue(progress.folders_done);
  file_bar_->setMaximum(std::max(progress.files_total, 1));
  file_bar_->setValue(progress.files_done);
}

void TUpdateInfForm::SetRunning(bool running) {
  running_ = running;
  // keep_ and work_dir_ are missing from this list because they also depend on their check boxes.
  // cancel_ is left out because it must stay usable to stop the run.
  for (QWidget* w : std::initializer_list<QWidget*>{folders_, folder_edit_, add_, remove_, purge_, load_changes_,
                                                    trim_, copy_}) {
    w->setEnabled(!running);
  }
  start_->setEnabled(!running && !core_.ProtectData());
  keep_->setEnabled(!running && trim_->isChecked());
  work_dir_->setEnabled(!running && copy_->isChecked());
  folder_bar_->setVisible(running);
  file_bar_->setVisible(running);
}

void TUpdateInfForm::BitBtn1Click() {
  // Start() processes events, so a second call could arrive during a run and must not start
  // another one.
  if (running_) return;
  ReadControls();
  update_->StoreFolders();
  // Has to come before Start(): the callback may deliver a cancel or close click, and those
  // handlers test running_ to choose between cancelling and closing.
  SetRunning(true);
  ShowCounters({});
  // Returns only when the run is over, so the controls can be released right after it.
  const update::StartResult result = update_->Start();
  SetRunning(false);
  // The purge is a one-run choice.
  purge_->setChecked(false);
  if (!result.message.empty()) {
    questions_.Show(result.status ? archive::MessageKind::kInformation : archive::MessageKind::kError,
                    result.message);
  }
  // When nothing ran, "Пуск" and "Отмена" stay as they are, so the user can correct the settings
  // and try again.
  if (!result.ran) return;
  // The totals stay zero here, which does not show because SetRunning(false) has already hidden
  // the bars.
  update::UpdateProgress last;
  last.counters = update_->counters();
  ShowCounters(last);
  cancel_->setText(Ru("Выход"));
  start_->hide();
  details_button_->show();
}

void TUpdateInfForm::BitBtn2Click() {
  if (running_) {
    update_->Cancel();
    return;
  }
  // QDialog's close handling calls reject(), so this path also stores the folders there.
  close();
}

void TUpdateInfForm::DetailsClick() {
  // The window is created on first use and reused as a child of the form; the lines are replaced
  // on each click. open() returns at once, so the object must outlive this method.
  if (details_ == nullptr) details_ = new TMemoForm(this);
  details_->SetLines(update_->protocol());
  details_->resize(details_->sizeHint().expandedTo(QSize(560, 380)));
  details_->open();
}

void TUpdateInfForm::reject() {
  // Escape or the window's close button during a run is a cancel: the run ends after its current file.
  if (running_) {
    update_->Cancel();
    // Without QDialog::reject() the dialog stays visible, and Qt then ignores the close request.
    return;
  }
  // Choices made without starting a run are also kept when the window closes.
  ReadControls();
  update_->StoreFolders();
  QDialog::reject();
}

// Returns the open protocol window, or null when the data is protected or the moves were not
// saved. Under protection `outcome` is left untouched.
TMemoForm* PlaceNewComputers(QWidget* parent, archive::ConsoleCore& core, archive::Questions& questions,
                             update::MoveCommandOutcome* outcome) {
  // Moving nodes changes the tree: not for a user or a run that may not change the data.
  if (core.ProtectData()) return nullptr;
  update::PlacementRules rules = update::PlacementRules::FromSettings(core.settings().values().new_comp_distrib);
  archive::ArchiveTable& device = core.tables().device();
  const update::DeviceRows rows = [&device](const std::string& mac) { return device.Rows(mac); };
  std::vector<std::string> protocol;
  const std::string& work_dir = core.settings().values().setup.work_dir;
  // An empty working folder in the settings falls back to the program folder.
  const std::string working_folder = work_dir.empty() ? core.settings().program_folder() : work_dir;
  (void)util::ForceFolders(working_folder);
  update::MoveCommandOutcome moved;
  // The moves run inside RecordPlacement's callback, so changes to the tree made outside it would
  // not be part of that recording. `moved` is filled there by reference and read right after the
  // call.
  archive::tree::RecordPlacement(core.store(), core.model(), [&] {
    moved = update::MoveCommand(core.model(), rows, rules, questions, protocol, working_folder);
  });
  // Copied before the checks below, so the caller also receives the outcome of a failed move.
  if (outcome != nullptr) *outcome = moved;
  // The error and the saved flag are tested separately: an outcome with an error that was still
  // saved shows both the message and the protocol.
  if (!moved.status) questions.Show(archive::MessageKind::kError, moved.status.error().Text());
  if (!moved.saved) return nullptr;
  auto* memo = new TMemoForm(parent);
  // The window deletes itself when closed, so the caller must neither delete it nor use the
  // returned pointer after that.
  memo->setAttribute(Qt::WA_DeleteOnClose);
  memo->SetLines(protocol);
  memo->resize(memo->sizeHint().expandedTo(QSize(560, 380)));
  memo->open();
  return memo;
}

}  // namespace console::ui

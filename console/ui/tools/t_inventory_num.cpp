/*
 * Lets the user edit a folder list and start the writing of inventory numbers, with two bars
 * showing progress. The list and the run belong to an update::TInventoryNum that can outlive the
 * window; OpenInventoryNum finds or creates its keeper under the parent and opens the window
 * modally over it. After each edit the window redraws its rows from that object, so a row number
 * is also an index into its folders. A run is synchronous: its callback repaints the window, and
 * its messages appear after the buttons are enabled again.
 */
#include "console/ui/tools/t_inventory_num.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "console/ui/common/node_icons.h"
#include "console/ui/common/ui_text.h"
#include "shared/qt/qt_text.h"

namespace console::ui {

namespace {

QString System(const std::string& cp1251) { return shared::qt::FromCp1251(cp1251); }

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(Ru(caption), parent);
  button->setObjectName(QLatin1String(name));
  // With auto-default on, Enter typed in the folder field would press a button.
  button->setAutoDefault(false);
  return button;
}

QProgressBar* Bar(QWidget* parent, const char* name) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QLatin1String(name));
  bar->setRange(0, 1);
  bar->setValue(0);
  return bar;
}

// Only the last message of a failed run is shown as an error: three messages from such a run
// appear as information, information, error.
void ShowMessages(archive::Questions& questions, const std::vector<std::string>& messages, bool failed) {
  for (size_t i = 0; i < messages.size(); ++i) {
    const bool last = i + 1 == messages.size();
    questions.Show(failed && last ? archive::MessageKind::kError : archive::MessageKind::kInformation, messages[i]);
  }
}

// The writing run's object, kept beside the main window so that its folder list
// outlives one opening of the window.
class InventoryKeeper : public QObject {
 public:
  // Given a parent, the keeper is deleted by Qt together with it. FormCreate runs once per keeper,
  // whereas the inventory's FormActivate runs for each window shown.
  InventoryKeeper(QObject* parent, archive::ConsoleCore& core, const shared::Clock& clock)
      : QObject(parent), core(&core), inventory(core.model(), clock, core.program_folder()) {
    setObjectName(QStringLiteral("InventoryNumState"));
    inventory.FormCreate();
  }
  // Compared by OpenInventoryNum, so that a keeper made for another core is not reused.
  archive::ConsoleCore* core;
  update::TInventoryNum inventory;
};

}  // namespace

TInventoryNumForm::TInventoryNumForm(update::TInventoryNum& inventory, std::vector<std::string> update_folders,
                                     std::string ini_path, bool is_protected, archive::Questions& questions,
                                     QWidget* parent)
    : QDialog(parent),
      inventory_(inventory),
      update_folders_(std::move(update_folders)),
      ini_path_(std::move(ini_path)),
      is_protected_(is_protected),
      questions_(questions) {
  setObjectName(QStringLiteral("InventoryNum"));
  setWindowTitle(Ru("Простановка инвентарных номеров"));
  setWindowIcon(ProgramIcon());

  folders_ = new QListWidget(this);
  folders_->setObjectName(QStringLiteral("ListBox1"));
  folder_edit_ = new QLineEdit(this);
  folder_edit_->setObjectName(QStringLiteral("Edit1"));
  add_ = Button(this, "Button1", "< Добавить");
  remove_ = Button(this, "Button2", "Удалить >");
  auto* progress_label = new QLabel(Ru("Ход инвентаризации :"), this);
  progress_label->setObjectName(QStringLiteral("Label1"));
  file_bar_ = Bar(this, "ProgressBar1");
  folder_bar_ = Bar(this, "ProgressBar2");
  start_ = Button(this, "BitBtn1", "Пуск");
  cancel_ = Button(this, "BitBtn2", "Отмена");

  auto* side = new QVBoxLayout;
  side->addWidget(folder_edit_);
  auto* side_buttons = new QHBoxLayout;
  side_buttons->addWidget(add_);
  side_buttons->addWidget(remove_);
  side->addLayout(side_buttons);
  side->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(folders_, 3);
  top->addLayout(side, 2);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(start_);
  bottom->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(progress_label);
  layout->addWidget(file_bar_);
  layout->addWidget(folder_bar_);
  layout->addLayout(bottom);

  connect(add_, &QPushButton::clicked, this, &TInventoryNumForm::Button1Click);
  connect(remove_, &QPushButton::clicked, this, &TInventoryNumForm::Button2Click);
  connect(start_, &QPushButton::clicked, this, &TInventoryNumForm::BitBtn1Click);
  connect(cancel_, &QPushButton::clicked, this, &TInventoryNumForm::BitBtn2Click);
  resize(640, 400);
}

void TInventoryNumForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Later show events must not reset the fields. FormActivate can be called directly here because
  // it only fills controls and starts no run.
  if (!activated_) {
    activated_ = true;
    FormActivate();
  }
}

void TInventoryNumForm::FormActivate() {
  // Comes first, because the caption and the folder rows below are read from the object's state.
  inventory_.FormActivate(update_folders_);
  folder_edit_->setText(System(ini_path_));
  cancel_->setText(System(inventory_.cancel_caption()));
  start_->setEnabled(!is_protected_);
  file_bar_->setValue(0);
  folder_bar_->setValue(0);
  ShowFolders();
}

void TInventoryNumForm::Button1Click() {
  // Surrounding spaces are dropped, so a field of nothing but spaces counts as empty and adds
  // nothing.
  const QString folder = folder_edit_->text().trimmed();
  if (folder.isEmpty()) return;
  inventory_.AddFolder(shared::qt::ToCp1251(folder));
  ShowFolders();
  folders_->setCurrentRow(folders_->count() - 1);
}

void TInventoryNumForm::Button2Click() {
  const int row = folders_->currentRow();
  // The row is -1 when nothing is selected, and the cast to size_t would turn that into a huge
  // index.
  if (row < 0) return;
  inventory_.RemoveFolder(static_cast<size_t>(row));
  ShowFolders();
}

void TInventoryNumForm::BitBtn1Click() {
  // The method is public and can be called without the button, so the protection is tested again
  // here.
  if (is_protected_) return;
  // The folder list must not change and the window must not be closed by its button while the run
  // is using them.
  for (QPushButton* control : {start_, cancel_, add_, remove_}) control->setEnabled(false);
  inventory_.SetProgress([this](const update::InventoryProgress& progress) { ShowProgress(progress); });
  last_run_ = inventory_.BitBtn1Click();
  // The callback captures this window, but the inventory object stays alive in its keeper after
  // the window is gone.
  inventory_.SetProgress({});
  // "Пуск" can be enabled without a condition, since a protected window returned at the top.
  for (QPushButton* control : {start_, cancel_, add_, remove_}) control->setEnabled(true);
  cancel_->setText(System(inventory_.cancel_caption()));
  ShowMessages(questions_, last_run_.messages, !last_run_.status);
}

void TInventoryNumForm::BitBtn2Click() { accept(); }

void TInventoryNumForm::ShowFolders() {
  // clear() deletes the old items. Each new item is appended by its constructor and owned by the
  // list.
  folders_->clear();
  for (const std::string& folder : inventory_.folders()) {
    auto* item = new QListWidgetItem(System(folder), folders_);
    item->setToolTip(item->text());
  }
}

void TInventoryNumForm::ShowProgress(const update::InventoryProgress& progress) {
  // Each range is set before its value, because QProgressBar ignores a value outside its range. A
  // total of 0 becomes 1, as 0 to 0 would show a busy indicator.
  file_bar_->setRange(0, std::max(progress.files, 1));
  file_bar_->setValue(progress.file);
  folder_bar_->setRange(0, std::max(progress.folders, 1));
  folder_bar_->setValue(progress.folder);
  // Painted between files; clicks wait for the end of the run.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void OpenInventoryNum(QWidget* parent, archive::ConsoleCore& core, const shared::Clock& clock,
                      const std::vector<std::string>& update_folders,
                      std::function<void(bool suspended)> suspend_tree_events) {
  // Without a parent there is nowhere to keep the state, so this keeper and its folder list last
  // for one opening only.
  std::unique_ptr<InventoryKeeper> own;
  InventoryKeeper* keeper = nullptr;
  if (parent != nullptr) {
    for (QObject* child : parent->children()) {
      // InventoryKeeper has no Q_OBJECT macro, so qobject_cast cannot identify it and dynamic_cast
      // is needed.
      auto* found = dynamic_cast<InventoryKeeper*>(child);
      if (found != nullptr && found->core == &core) keeper = found;
    }
    if (keeper == nullptr) keeper = new InventoryKeeper(parent, core, clock);
  } else {
    own = std::make_unique<InventoryKeeper>(nullptr, core, clock);
    keeper = own.get();
  }
  // Set at each opening, so a reused keeper does not go on calling the function passed by an
  // earlier caller.
  keeper->inventory.SetTreeEventsSuspender(std::move(suspend_tree_events));
  // Created after the keeper and destroyed before it, as the window holds a reference to the
  // keeper's inventory.
  TInventoryNumForm window(keeper->inventory, update_folders, core.settings().values().setup.ini_path,
                           core.ProtectData(), core.questions(), parent);
  window.exec();
}

}  // namespace console::ui

/*
 * Edits the additional data of one tree node: fifteen main fields, a document name, and the
 * entries of several journals. Typing goes into pending_, and AddWriteClick passes that on to the
 * archive's table; deleting an entry goes to the table directly. Pending changes are offered for
 * writing before another node loads or another entry is selected or renamed. While filling_ is
 * set, the signal handlers ignore changes the code itself makes to the widgets. UpdateControls
 * derives the enabled state from the node, the selection, the protection and pending_, so it has
 * to follow a change of these.
 */
#include "console/ui/data/t_additional_tab.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/api/system_clock.h"
#include "shared/qt/qt_text.h"
#include "shared/text/codepage.h"
#include "shared/text/trim.h"

namespace console::ui {
namespace {

using console::archive::Answer;
using console::archive::MessageKind;
using console::archive::PendingAdditional;
using shared::qt::FromCp1251;
using shared::qt::Rus;
using shared::qt::ToCp1251;
namespace tree = console::archive::tree;

// Runs parallel to kMainFieldNames, and Build cuts it into three boxes of five. Index 7, the
// supplier, is 1 * 5 + 2 and so lands in the second box, third row.
constexpr std::array<const char*, console::archive::kMainFieldNames.size()> kCaptions = {
    "Модель",       "Заводской №", "Пломба №",    "Инв. №",       "Выполн.задачи",
    "Дата прихода", "Стоимость",   "Поставщик",   "Накладная №",  "Гарантия до",
    "№ помещения",  "№ раб.места", "Должность",   "Телефон",      "ФИО мат.отв."};
// The fields every kind fills; the others belong to equipment only.
constexpr std::array<bool, console::archive::kMainFieldNames.size()> kForAllKinds = {
    false, false, false, false, true, false, false, false, false, false, true, true, true, true, true};

// The group an entry's rows are stored under (empty for an entry not yet written),
// and the group of its caption now.
constexpr int kStoredGroupRole = Qt::UserRole + 1;
// Differs from the stored group between a rename and its write. The old rows can be found through
// the stored one while the new name is already claimed here.
constexpr int kGroupRole = Qt::UserRole + 2;
// The caption its rows are stored under.
constexpr int kStoredCaptionRole = Qt::UserRole + 3;

// Groups are kept as raw bytes, so no conversion touches them. A role that was never set reads as
// an empty string, which is how a new entry is recognised.
std::string GroupOf(const QTreeWidgetItem* item, int role) { return item->data(0, role).toByteArray().toStdString(); }
void SetGroup(QTreeWidgetItem* item, int role, const std::string& group) {
  item->setData(0, role, QByteArray::fromStdString(group));
}

// Passes the questions on and notes whether the pending changes were turned down.
class WatchedQuestions : public console::archive::Questions {
 public:
  explicit WatchedQuestions(Questions& inner) : inner_(inner) {}
  Answer Ask(const std::string& question, unsigned buttons, MessageKind kind) override {
    const Answer answer = inner_.Ask(question, buttons, kind);
    // Any answer other than kYes counts as turned down, Cancel included. With several questions
    // the last answer decides, and with none the flag stays false.
    declined = answer != Answer::kYes;
    return answer;
  }
  void Show(MessageKind kind, const std::string& message) override { inner_.Show(kind, message); }
  bool declined = false;

 private:
  // Held by reference: the wrapped object must outlive this one, which AddWriteClick ensures by
  // keeping the wrapper local.
  Questions& inner_;
};

}  // namespace

// The page is the QObject parent, so the tab goes when the page does. The clock is kept as a
// pointer and must outlive the tab; without given formats those of the locale are used.
TAdditionalTab::TAdditionalTab(console::archive::ConsoleCore& core, QWidget* page,
                               std::function<QIcon(int kind)> node_icon, std::function<QIcon(int picture)> journal_icon,
                               const shared::Clock& clock, std::optional<shared::text::DateTimeFormats> formats)
    : QObject(page),
      core_(core),
      node_icon_(std::move(node_icon)),
      journal_icon_(std::move(journal_icon)),
      clock_(&clock),
      formats_(formats ? *formats : platform::LocaleDateTimeFormats()) {
  // The default way to open a document. OpenDocument goes through this member, so another function
  // can be put in its place; an empty one makes opening do nothing.
  open_document = [](const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(FromCp1251(path)));
  };
  Build(page);
  // Must come after Build, because it uses the widgets created there.
  UpdateControls();
}

void TAdditionalTab::Build(QWidget* tab_page) {
  page_ = tab_page;
  // A narrow window scrolls the tab rather than squeeze its fields unreadable.
  auto* outer = new QVBoxLayout(tab_page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(tab_page);
  scroll->setObjectName(QStringLiteral("additionalScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  outer->addWidget(scroll);
  auto* page = new QWidget(scroll);
  page->setObjectName(QStringLiteral("additionalContent"));
  scroll->setWidget(page);
  // Room for twelve digits in the current font, used as the least width of a field so that it
  // grows with the font.
  const int field_width = page->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12;
  auto* layout = new QVBoxLayout(page);
  auto* boxes = new QHBoxLayout();
  layout->addLayout(boxes);
  const char* const box_names[] = {"boxEquipment", "boxDocuments", "boxEmployee"};
  const char* const box_titles[] = {"       Дополнительно", "      Документы", "      Сотрудник"};
  for (int b = 0; b < 3; ++b) {
    auto* box = new QGroupBox(Rus(box_titles[b]), page);
    box->setObjectName(QLatin1String(box_names[b]));
    auto* grid = new QGridLayout(box);
    grid->setColumnStretch(1, 1);
    for (int i = 0; i < 5; ++i) {
      const size_t field = static_cast<size_t>(b * 5 + i);
      auto* label = new QLabel(Rus(kCaptions[field]), box);
      auto* edit = new QLineEdit(box);
      edit->setMinimumWidth(field_width);
      // The object name is the field's name in the archive. It is read up to its terminating zero,
      // so the names must be zero-terminated.
      edit->setObjectName(QLatin1String(console::archive::kMainFieldNames[field].data()));
      label->setBuddy(edit);
      grid->addWidget(label, i, 0);
      grid->addWidget(edit, i, 1);
      fields_[field] = edit;
      // textEdited comes from the user's typing and not from setText, so loading a node does not
      // mark its fields as changed.
      connect(edit, &QLineEdit::textEdited, this, [this, field] { MainEdited(field); });
    }
    if (b == 0) {
      first_box_ = box;
      // The kind's picture in the title's leading blanks.
      first_picture_ = new QLabel(box);
      first_picture_->setObjectName(QStringLiteral("boxPicture"));
      first_picture_->setFixedSize(16, 16);
      // The label is laid over the title and covers 16 pixels from x = 6; the blanks in front of
      // the title keep its words clear of the picture.
      first_picture_->move(6, 0);
    }
    boxes->addWidget(box, 1);
  }

  auto* document = new QHBoxLayout();
  auto* document_label = new QLabel(Rus("Дополнительно см."), page);
  file1_ = new QLineEdit(page);
  file1_->setObjectName(QStringLiteral("File_1"));
  document_label->setBuddy(file1_);
  open1_ = new QPushButton(Rus("Открыть документ"), page);
  open1_->setObjectName(QStringLiteral("btnOpenDocument"));
  uno_ = new QLabel(page);
  uno_->setObjectName(QStringLiteral("unoLabel"));
  uno_->hide();
  document->addWidget(document_label);
  document->addWidget(file1_, 1);
  document->addWidget(open1_);
  document->addWidget(uno_);
  layout->addLayout(document);
  connect(file1_, &QLineEdit::textEdited, this, [this] {
    if (filling_ || !Writable()) return;
    pending_.main.file = ToCp1251(file1_->text());
    pending_.main_changed = true;
    UpdateControls();
  });
  connect(open1_, &QPushButton::clicked, this, &TAdditionalTab::OpenMainDocumentClick);

  auto* journals = new QHBoxLayout();
  layout->addLayout(journals, 1);
  auto* left = new QVBoxLayout();
  journal_view_ = new QTreeWidget(page);
  journal_view_->setObjectName(QStringLiteral("journalView"));
  journal_view_->setHeaderHidden(true);
  journal_view_->setMinimumWidth(field_width * 2);
  // These triggers work on items flagged editable. UpdateControls and AddEntryClick set that flag
  // on entries alone, so a journal's own line cannot be renamed.
  journal_view_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
  journal_view_->installEventFilter(this);
  connect(journal_view_, &QTreeWidget::currentItemChanged, this, &TAdditionalTab::JournalSelected);
  // itemChanged also reports changed roles, icons and flags, not just a new caption. Code that
  // touches an item therefore sets filling_ first.
  connect(journal_view_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { EntryRenamed(item); });
  left->addWidget(journal_view_, 1);
  auto* entry_buttons = new QHBoxLayout();
  add_ = new QPushButton(Rus("Добавить"), page);
  add_->setObjectName(QStringLiteral("btnJournalAdd"));
  delete_ = new QPushButton(Rus("Удалить"), page);
  delete_->setObjectName(QStringLiteral("btnJournalDelete"));
  connect(add_, &QPushButton::clicked, this, &TAdditionalTab::AddEntryClick);
  connect(delete_, &QPushButton::clicked, this, &TAdditionalTab::DeleteEntryClick);
  entry_buttons->addWidget(add_);
  entry_buttons->addWidget(delete_);
  left->addLayout(entry_buttons);
  journals->addLayout(left, 2);

  auto* right = new QGridLayout();
  right->setColumnStretch(0, 1);
  for (int c = 0; c < 4; ++c) {
    column_labels_[c] = new QLabel(page);
    column_labels_[c]->setObjectName(QStringLiteral("journalCaption%1").arg(c + 1));
    column_fields_[c] = new QLineEdit(page);
    column_fields_[c]->setMinimumWidth(field_width * 2);
    column_fields_[c]->setObjectName(QStringLiteral("Edit%1").arg(c + 1));
    column_labels_[c]->setBuddy(column_fields_[c]);
    // Each column takes two grid rows, the caption at 2c and the field below it. Four columns fill
    // rows 0 to 7, which is why the entry's document starts at row 8. The span of two leaves the
    // second grid column for the open button in row 9.
    right->addWidget(column_labels_[c], c * 2, 0, 1, 2);
    right->addWidget(column_fields_[c], c * 2 + 1, 0, 1, 2);
    connect(column_fields_[c], &QLineEdit::textEdited, this, &TAdditionalTab::JournalFieldEdited);
  }
  auto* entry_document = new QLabel(Rus("Дополнительно см."), page);
  file2_ = new QLineEdit(page);
  file2_->setObjectName(QStringLiteral("File_2"));
  entry_document->setBuddy(file2_);
  open2_ = new QPushButton(Rus("Открыть документ"), page);
  open2_->setObjectName(QStringLiteral("btnOpenEntryDocument"));
  connect(file2_, &QLineEdit::textEdited, this, &TAdditionalTab::JournalFieldEdited);
  connect(open2_, &QPushButton::clicked, this, &TAdditionalTab::OpenEntryDocumentClick);
  right->addWidget(entry_document, 8, 0, 1, 2);
  right->addWidget(file2_, 9, 0);
  right->addWidget(open2_, 9, 1);
  right->setRowStretch(10, 1);
  auto* write_buttons = new QHBoxLayout();
  auto_write_ = new QCheckBox(Rus("АвтоЗапись >>"), page);
  auto_write_->setObjectName(QStringLiteral("autoWriteBox"));
  write_ = new QPushButton(Rus("Записать"), page);
  write_->setObjectName(QStringLiteral("btnWrite"));
  cancel_ = new QPushButton(Rus("Отменить"), page);
  cancel_->setObjectName(QStringLiteral("btnCancel"));
  // False marks a write the user asked for; the calls made on a change of node or entry pass true.
  connect(write_, &QPushButton::clicked, this, [this] { AddWriteClick(false); });
  connect(cancel_, &QPushButton::clicked, this, &TAdditionalTab::CancelClick);
  write_buttons->addWidget(auto_write_);
  write_buttons->addStretch(1);
  write_buttons->addWidget(write_);
  write_buttons->addWidget(cancel_);
  right->addLayout(write_buttons, 11, 0, 1, 2);
  journals->addLayout(right, 3);
}

// Asked anew at each use rather than kept, so a change of the protection counts from the next edit
// on.
bool TAdditionalTab::Writable() { return !core_.ProtectData(); }

std::string TAdditionalTab::Today() const { return shared::text::ShortDate(clock_->Now(), formats_); }

// Kinds above kKindEmployee are equipment and get all fifteen fields. The other kinds get the six
// marked in kForAllKinds, and without a node no field is enabled.
bool TAdditionalTab::FieldEnabled(size_t field) const {
  if (node_ == tree::kNoNode) return false;
  return kForAllKinds[field] || core_.model().Kind(node_) > tree::kKindEmployee;
}

bool TAdditionalTab::HasPending() const { return pending_.Any(); }

void TAdditionalTab::LoadAdditionalData(NodeHandle node) {
  // Has to run before node_ changes: the pending data belong to the node shown until now.
  if (pending_.Any()) AddWriteClick(true);
  ClearPending();
  // Built again on each load, so changed journal settings show with the next node.
  journals_ = console::archive::BuildJournals(core_.settings().values());
  tree::TreeModel& model = core_.model();
  node_ = model.IsAlive(node) ? node : tree::kNoNode;
  const tree::TNodeRec* record = node_ != tree::kNoNode ? model.Record(node_) : nullptr;
  // Remembered beside the handle, because a reload of the tree gives the node a new handle;
  // AddWriteClick finds it again by this value.
  node_uno_ = record ? record->UNO : std::string();
  uno_->setText(FromCp1251(node_uno_));
  const int kind = node_ != tree::kNoNode ? model.Kind(node_) : 0;
  const bool equipment = kind > tree::kKindEmployee;
  first_box_->setTitle(QStringLiteral("       ") + (equipment ? FromCp1251(model.KindName(kind)) : Rus("Дополнительно")));
  first_picture_->setPixmap(node_icon_ && kind > 0 ? node_icon_(kind).pixmap(16, 16) : QPixmap());
  ShowMainData();
  FillJournalView();
  UpdateControls();
}

// Reads the main fields afresh and clears their changed mark. AddWriteClick relies on that to undo
// main changes the user turned down.
void TAdditionalTab::ShowMainData() {
  filling_ = true;
  tree::TreeModel& model = core_.model();
  archive::ArchiveTable& table = core_.tables().other();
  if (node_ != tree::kNoNode && table.IsOpen()) {
    pending_.main = console::archive::LoadMainData(model, node_, [&table](const std::string& uno) { return table.Rows(uno); });
  } else {
    pending_.main = {};
  }
  pending_.main_changed = false;
  for (size_t i = 0; i < fields_.size(); ++i) {
    const console::archive::MainField& field = pending_.main.fields[i];
    fields_[i]->setText(FromCp1251(field.text));
    fields_[i]->setCursorPosition(0);
    // A field that is not the node's own shows a value taken from the node field.from. It gets the
    // window colour, and that node's text becomes the hint.
    SetFieldLook(fields_[i], field.own && FieldEnabled(i), field.own ? QString() : FromCp1251(model.Text(field.from)));
  }
  file1_->setText(FromCp1251(pending_.main.file));
  filling_ = false;
}

void TAdditionalTab::SetFieldLook(QLineEdit* edit, bool own, const QString& hint) {
  QPalette palette = edit->palette();
  // The colour comes from the page's palette, since the field's own Base may already have been
  // replaced by an earlier call.
  const QColor colour = own ? page_->palette().color(QPalette::Base) : page_->palette().color(QPalette::Window);
  // The disabled group is set too; otherwise a field would change its colour as soon as it is
  // disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, colour);
  }
  edit->setPalette(palette);
  edit->setToolTip(hint);
}

void TAdditionalTab::MainEdited(size_t field) {
  if (filling_) return;
  if (!Writable()) {
    filling_ = true;
    // A refused edit is undone from pending_, which still holds the value from before the typing.
    fields_[field]->setText(FromCp1251(pending_.main.fields[field].text));
    filling_ = false;
    return;
  }
  pending_.main.Set(field, ToCp1251(fields_[field]->text()));
  pending_.main_changed = true;
  // A typed value makes the field the node's own, so the look and the hint of a taken-over value
  // go.
  SetFieldLook(fields_[field], true, QString());
  UpdateControls();
}

void TAdditionalTab::FillJournalView() {
  filling_ = true;
  journal_view_->clear();
  // clear() has just deleted the items, so the pointer to the edited one must not survive it.
  editing_ = nullptr;
  for (const console::archive::Journal& journal : journals_) {
    auto* item = new QTreeWidgetItem(journal_view_, QStringList{FromCp1251(journal.name)});
    if (journal_icon_) item->setIcon(0, journal_icon_(journal.icon));
  }
  archive::ArchiveTable& table = core_.tables().other();
  const tree::TNodeRec* record = node_ != tree::kNoNode ? core_.model().Record(node_) : nullptr;
  if (record && !record->UNO.empty() && table.IsOpen()) {
    const std::vector<archive::TableRow> rows = table.Rows(record->UNO);
    for (const console::archive::JournalEntry& entry :
         console::archive::JournalEntries(rows, static_cast<int>(journals_.size()))) {
      // The entry's journal number is the index of the top-level line, as the lines were added in
      // the order of journals_. An entry whose journal has no line is skipped.
      QTreeWidgetItem* parent = journal_view_->topLevelItem(entry.journal);
      if (!parent) continue;
      auto* item = new QTreeWidgetItem(parent, QStringList{FromCp1251(entry.caption)});
      item->setIcon(0, parent->icon(0));
      SetGroup(item, kStoredGroupRole, entry.group);
      SetGroup(item, kGroupRole, entry.group);
      // Kept so that a rename the user turns down can be put back.
      item->setData(0, kStoredCaptionRole, item->text(0));
    }
  }
  journal_view_->expandAll();
  filling_ = false;
  journal_view_->setCurrentItem(journal_view_->topLevelItem(0));
  // Called directly as well, because setCurrentItem sends no signal when the current item stays
  // the same, for instance when there are no journals.
  ShowJournalFields(journal_view_->currentItem());
}

// Journals are the top-level lines and entries their children, so having a parent tells them
// apart.
bool TAdditionalTab::IsEntry(const QTreeWidgetItem* item) const { return item && item->parent(); }

// Gives the index into journals_ for a journal or one of its entries, and -1 for null.
int TAdditionalTab::JournalOf(const QTreeWidgetItem* item) const {
  while (item && item->parent()) item = item->parent();
  return item ? journal_view_->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

std::set<std::string> TAdditionalTab::TakenGroups(const QTreeWidgetItem* except) const {
  std::set<std::string> taken;
  for (int j = 0; j < journal_view_->topLevelItemCount(); ++j) {
    const QTreeWidgetItem* journal = journal_view_->topLevelItem(j);
    for (int e = 0; e < journal->childCount(); ++e) {
      const QTreeWidgetItem* entry = journal->child(e);
      if (entry == except) continue;
      // Both names count. After a rename from A to B the table still holds A until the write, and
      // B is already claimed, so another entry may take neither.
      for (int role : {kStoredGroupRole, kGroupRole}) {
        if (std::string group = GroupOf(entry, role); !group.empty()) taken.insert(group);
      }
    }
  }
  return taken;
}

void TAdditionalTab::JournalSelected(QTreeWidgetItem* item, QTreeWidgetItem* previous) {
  if (filling_) return;
  // Applies when the line being left is the one with changes. A false result means the write
  // failed; an entry the user turned down does not hold the selection.
  if (pending_.entry && previous && previous == editing_ && !AddWriteClick(true)) {
    // The entry's changes were not written: it stays selected with them.
    filling_ = true;
    // This sends the same signal again; filling_ keeps the handler from running inside itself.
    journal_view_->setCurrentItem(previous);
    filling_ = false;
    return;
  }
  ShowJournalFields(item);
  UpdateControls();
}

// Shows the stored values of an entry; for a journal the captions stay and the fields are emptied.
// It overwrites whatever was typed, so pending changes must be settled before the call.
void TAdditionalTab::ShowJournalFields(QTreeWidgetItem* item) {
  filling_ = true;
  const int journal = JournalOf(item);
  const bool entry = IsEntry(item);
  for (int c = 0; c < 4; ++c) {
    column_labels_[c]->setText(journal >= 0 ? FromCp1251(journals_[journal].captions[c]) : QString());
    column_fields_[c]->clear();
  }
  file2_->clear();
  if (entry) {
    const tree::TNodeRec* record = core_.model().Record(node_);
    archive::ArchiveTable& table = core_.tables().other();
    // A new entry has no stored group and hence no rows to read; AddEntryClick fills its fields
    // afterwards.
    if (record && !record->UNO.empty() && table.IsOpen() && !GroupOf(item, kStoredGroupRole).empty()) {
      const console::archive::JournalValues values =
          console::archive::LoadJournalValues(table.Rows(record->UNO), GroupOf(item, kStoredGroupRole));
      for (int c = 0; c < 4; ++c) column_fields_[c]->setText(FromCp1251(values.fields[c]));
      file2_->setText(FromCp1251(values.file));
    }
  }
  for (QLineEdit* edit : {column_fields_[0], column_fields_[1], column_fields_[2], column_fields_[3], file2_}) {
    edit->setCursorPosition(0);
    SetFieldLook(edit, entry, QString());
  }
  filling_ = false;
}

// Starts the pending entry for an item or refreshes the one already begun. The first call fixes
// old_group, the name its rows are stored under, and later edits of the same item leave it alone.
void TAdditionalTab::EditEntry(QTreeWidgetItem* item) {
  if (editing_ != item || !pending_.entry) {
    editing_ = item;
    PendingAdditional::Entry entry;
    entry.old_group = GroupOf(item, kStoredGroupRole);
    entry.group = GroupOf(item, kGroupRole);
    pending_.entry = entry;
  }
  // The fields show the selected entry; a change of the selection writes it first.
  if (item == journal_view_->currentItem()) {
    for (int c = 0; c < 4; ++c) pending_.entry->values.fields[c] = ToCp1251(column_fields_[c]->text());
    pending_.entry->values.file = ToCp1251(file2_->text());
  }
}

void TAdditionalTab::JournalFieldEdited() {
  if (filling_) return;
  QTreeWidgetItem* item = journal_view_->currentItem();
  if (!IsEntry(item) || !Writable()) return;
  // All five fields are taken over at once, whichever of them was edited.
  EditEntry(item);
  UpdateControls();
}

void TAdditionalTab::EntryRenamed(QTreeWidgetItem* item) {
  if (filling_ || !IsEntry(item)) return;
  // pending_ has room for one entry, so the changes of another must be settled before this one can
  // start.
  if (editing_ && editing_ != item && pending_.entry && !AddWriteClick(true)) return;
  const std::string caption(shared::text::Trim(ToCp1251(item->text(0))));
  // The item itself is left out of the taken names, so its own former group does not count as a
  // clash.
  SetGroup(item, kGroupRole, console::archive::UniqueJournalGroup(JournalOf(item), caption, TakenGroups(item)));
  EditEntry(item);
  // EditEntry leaves the group as it was when the item is already being edited, so the new one is
  // set here.
  pending_.entry->group = GroupOf(item, kGroupRole);
  UpdateControls();
}

// The group in the item's role is the valid one; it is copied over just before a write.
void TAdditionalTab::SyncPendingEntry() {
  if (pending_.entry && editing_) pending_.entry->group = GroupOf(editing_, kGroupRole);
}

// Drops the marks and the entry, not the texts in the fields. A caller that wants the stored
// values back has to load them.
void TAdditionalTab::ClearPending() {
  pending_.main_changed = false;
  pending_.entry.reset();
  editing_ = nullptr;
}

// Returns false solely when the archive reports an error. Nothing pending, a node that is gone, a
// finished write and changes turned down all give true, so the caller may move on.
bool TAdditionalTab::AddWriteClick(bool automatic) {
  if (!pending_.Any()) return true;
  if (!core_.model().IsAlive(node_)) {
    // A tree loaded again after another console's save holds the node under a new
    // handle; a node deleted meanwhile went with its additional data.
    node_ = node_uno_.empty() ? tree::kNoNode : core_.model().FindUno(node_uno_);
    if (node_ == tree::kNoNode) {
      ClearPending();
      UpdateControls();
      return true;
    }
  }
  SyncPendingEntry();
  tree::TreeModel& model = core_.model();
  const bool writable = Writable() && node_ != tree::kNoNode;
  const std::string text = node_ != tree::kNoNode ? model.Text(node_) : std::string();
  const std::string uno = writable ? model.NodeUno(node_, *clock_) : std::string();
  if (!uno.empty()) node_uno_ = uno;
  // The item and the entry are noted before the call, because the views are brought in line with
  // them afterwards, whatever the call leaves in pending_.
  QTreeWidgetItem* entry_item = pending_.entry ? editing_ : nullptr;
  const std::optional<PendingAdditional::Entry> entry = pending_.entry;
  const bool main_changed = pending_.main_changed;
  WatchedQuestions questions(core_.questions());
  const shared::Status status = console::archive::AddWriteClick(
      pending_, automatic, auto_write_->isChecked(), writable, text, uno, core_.tables().other(), questions,
      [this](const std::string& line) { (void)core_.log().Log(line); });
  // On an error editing_ and the typed values stay, so the write can be tried again.
  if (!status.ok()) {
    core_.questions().Show(MessageKind::kError, status.error().Text());
    UpdateControls();
    return false;
  }
  // Changing or deleting the item below sends signals; without the flag EntryRenamed would start a
  // new pending entry or JournalSelected would run in the middle.
  filling_ = true;
  if (entry_item && entry) {
    // For an entry renamed from A to B, a write makes B the stored group and caption. Turned down,
    // the caption and the group go back to A.
    if (!questions.declined) {
      SetGroup(entry_item, kStoredGroupRole, entry->group);
      entry_item->setData(0, kStoredCaptionRole, entry_item->text(0));
    } else if (entry->old_group.empty()) {
      // A new entry turned down leaves nothing behind.
      delete entry_item;
    } else {
      entry_item->setText(0, entry_item->data(0, kStoredCaptionRole).toString());
      SetGroup(entry_item, kGroupRole, entry->old_group);
    }
  }
  filling_ = false;
  // The fields still show the refused values, so they are read again from the table.
  if (questions.declined && main_changed) ShowMainData();
  editing_ = nullptr;
  UpdateControls();
  return true;
}

void TAdditionalTab::CancelClick() {
  // Must come first: LoadAdditionalData would otherwise offer the pending changes for writing
  // instead of dropping them.
  ClearPending();
  LoadAdditionalData(node_);
}

void TAdditionalTab::AddEntryClick() {
  if (!Writable() || node_ == tree::kNoNode) return;
  // Without a selected line JournalOf gives -1, which becomes 0, the first journal.
  const int journal = std::max(0, JournalOf(journal_view_->currentItem()));
  QTreeWidgetItem* parent = journal_view_->topLevelItem(journal);
  if (!parent) return;
  const std::string question = shared::text::Ru("Создать новую запись в журнале") + " \"" + journals_[journal].name + "\" ?";
  if (!core_.questions().Confirm(question)) return;
  std::string caption;
  // Nothing reaches the table here. The entry stays pending until a write, and its group is chosen
  // apart from all those in the view.
  PendingAdditional::Entry entry = console::archive::NewJournalEntry(
      journal, journals_[journal], parent->childCount(), Today(), core_.current_user(), TakenGroups(nullptr), &caption);
  filling_ = true;
  auto* item = new QTreeWidgetItem(parent, QStringList{FromCp1251(caption)});
  item->setIcon(0, parent->icon(0));
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  // The stored group is left unset, which marks the entry as new for the write and for deletion.
  SetGroup(item, kGroupRole, entry.group);
  parent->setExpanded(true);
  filling_ = false;
  // Runs with filling_ off on purpose: JournalSelected then settles the entry edited before, and
  // moves the selection back if its write fails.
  journal_view_->setCurrentItem(item);
  if (journal_view_->currentItem() != item) return;  // the entry before could not be written
  filling_ = true;
  // Set after the selection, because ShowJournalFields has just emptied the fields.
  for (int c = 0; c < 4; ++c) column_fields_[c]->setText(FromCp1251(entry.values.fields[c]));
  filling_ = false;
  // Also after the selection: settling the entry before resets editing_ and uses pending_.entry.
  editing_ = item;
  pending_.entry = std::move(entry);
  UpdateControls();
  journal_view_->editItem(item);
}

// Takes effect at once after the confirmation, without passing through pending_ or the write
// button.
void TAdditionalTab::DeleteEntryClick() {
  QTreeWidgetItem* item = journal_view_->currentItem();
  if (!Writable() || !IsEntry(item)) return;
  const int journal = JournalOf(item);
  const std::string question =
      shared::text::Ru("Удалить записи для\r\n") + journals_[journal].name + " : " + ToCp1251(item->text(0));
  if (!core_.questions().Confirm(question)) return;
  const std::string stored = GroupOf(item, kStoredGroupRole);
  // An entry never written has no rows, so removing its line is enough.
  if (!stored.empty()) {
    const std::string uno = core_.model().NodeUno(node_, *clock_);
    if (const shared::Status deleted = console::archive::ClearOtherTable2(core_.tables().other(), uno, stored);
        !deleted) {
      core_.questions().Show(MessageKind::kError, deleted.error().Text());
      // The line stays when its rows could not be cleared, so the view keeps matching the table.
      return;
    }
  }
  // Done before the item is deleted, as editing_ would otherwise point to a deleted line.
  if (editing_ == item) {
    pending_.entry.reset();
    editing_ = nullptr;
  }
  // Deleting the current line moves the selection, and filling_ keeps JournalSelected out until
  // the journal is selected below.
  filling_ = true;
  QTreeWidgetItem* parent = item->parent();
  delete item;
  filling_ = false;
  journal_view_->setCurrentItem(parent);
  ShowJournalFields(parent);
  UpdateControls();
}

void TAdditionalTab::OpenMainDocumentClick() { OpenDocument(file1_->text()); }
void TAdditionalTab::OpenEntryDocumentClick() { OpenDocument(file2_->text()); }

void TAdditionalTab::OpenDocument(const QString& field) {
  const std::string name = console::archive::DocumentName(ToCp1251(field));
  const QFileInfo file(FromCp1251(name));
  const bool exists = file.exists() && file.isFile();
  // The executable flag is passed as true just for an existing file; a program is started after a
  // confirmation, other documents without one.
  switch (console::archive::DecideDocumentOpen(name, exists, exists && file.isExecutable())) {
    case console::archive::DocumentOpen::kIgnore:
      return;
    case console::archive::DocumentOpen::kNotFound:
      core_.questions().Show(MessageKind::kWarning, shared::text::Ru("Файл не найден ") + ": " + name);
      return;
    case console::archive::DocumentOpen::kAsk:
      if (!core_.questions().Confirm(shared::text::Ru("Запустить программу\r\n") + name + " ?",
                                     MessageKind::kWarning)) {
        return;
      }
      break;
    case console::archive::DocumentOpen::kOpen:
      break;
  }
  // A relative name is resolved against the current directory, so the opener receives a full path.
  if (open_document) open_document(ToCp1251(file.absoluteFilePath()));
}

// Fills the field that has the keyboard focus from a reference book. Whatever triggers this must
// therefore leave the focus in the field.
void TAdditionalTab::ReferenceBooksClick() {
  if (core_.settings().values().spravki.empty()) {
    core_.questions().Show(MessageKind::kInformation, shared::text::Ru("Задайте справочники в Настройках программы"));
    return;
  }
  auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  // Fields disabled for the kind or while protected take no value either.
  const auto is_field = [&](const QLineEdit* e) {
    return e && (std::find(fields_.begin(), fields_.end(), e) != fields_.end() ||
                 std::find(column_fields_.begin(), column_fields_.end(), e) != column_fields_.end() || e == file1_ ||
                 e == file2_);
  };
  if (!is_field(edit) || !edit->isEnabled()) {
    core_.questions().Show(MessageKind::kInformation, shared::text::Ru("Не выбрано поле для заполнения"));
    return;
  }
  if (!choose_reference) return;
  const std::optional<std::string> value = choose_reference(ToCp1251(edit->text()));
  // No value means that nothing was chosen, and the field stays as it is.
  if (!value) return;
  std::string caption;
  // Main fields name themselves in the question; for journal fields and document names the caption
  // stays empty.
  if (const auto field = std::find(fields_.begin(), fields_.end(), edit); field != fields_.end()) {
    caption = ToCp1251(Rus(kCaptions[static_cast<size_t>(field - fields_.begin())]));
  }
  if (!core_.questions().Confirm(console::archive::ReplaceQuestion(caption, *value))) return;
  edit->setText(FromCp1251(*value));
  // setText does not send this signal. Sending it by hand takes the value down the same path as
  // typing, into pending_.
  emit edit->textEdited(edit->text());
}

bool TAdditionalTab::eventFilter(QObject* watched, QEvent* event) {
  // The caption's editor gets its own keys: only the view's keys come here.
  if (watched != journal_view_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)) {
    return QObject::eventFilter(watched, event);
  }
  auto* key = static_cast<QKeyEvent*>(event);
  const bool insert = key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier;
  const bool remove = key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier;
  const bool rename = key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier;
  // Accepting the override makes Qt deliver the key to the view as a normal key press instead of
  // firing a shortcut.
  if (event->type() == QEvent::ShortcutOverride) {
    // The main window gives these keys to the structure tree; here they mean the journal.
    if (insert || remove || rename) event->accept();
    return false;
  }
  if (insert) AddEntryClick();
  if (remove) DeleteEntryClick();
  // Insert and Ctrl+Delete end here. F2 goes on to the view, whose edit trigger opens the
  // caption's editor.
  return insert || remove;
}

void TAdditionalTab::UpdateControls() {
  const bool writable = Writable();
  const bool node = node_ != tree::kNoNode;
  for (size_t i = 0; i < fields_.size(); ++i) {
    fields_[i]->setEnabled(writable && FieldEnabled(i));
  }
  file1_->setEnabled(writable && node);
  const bool entry = IsEntry(journal_view_->currentItem());
  for (QLineEdit* edit : {column_fields_[0], column_fields_[1], column_fields_[2], column_fields_[3], file2_}) {
    edit->setEnabled(writable && entry);
  }
  for (int j = 0; j < journal_view_->topLevelItemCount(); ++j) {
    QTreeWidgetItem* journal = journal_view_->topLevelItem(j);
    for (int e = 0; e < journal->childCount(); ++e) {
      QTreeWidgetItem* child = journal->child(e);
      const Qt::ItemFlags flags = writable ? child->flags() | Qt::ItemIsEditable : child->flags() & ~Qt::ItemIsEditable;
      // setFlags sends itemChanged, so it is called just on a real change and under filling_. The
      // former value is put back rather than false, in case a caller had it set.
      if (flags != child->flags()) {
        const bool was = filling_;
        filling_ = true;
        child->setFlags(flags);
        filling_ = was;
      }
    }
  }
  add_->setEnabled(writable && node);
  delete_->setEnabled(writable && entry);
  write_->setEnabled(writable && pending_.Any());
  // Needs a node but no write permission, since cancelling merely loads the stored data again.
  cancel_->setEnabled(node);
  auto_write_->setEnabled(writable);
}

}  // namespace console::ui

#pragma once

#include <QIcon>
#include <QObject>
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "console/archive/additional_data.h"
#include "console/archive/console_core.h"
#include "shared/text/date_time.h"
#include "shared/util/clock.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace console::ui {

// The tab of the additional data.
class TAdditionalTab : public QObject {
  Q_OBJECT

 public:
  using NodeHandle = console::archive::tree::NodeHandle;

  // Fills `page`; `node_icon` draws node kinds, `journal_icon` the configuration
  // pictures the journals are drawn with; dates of new entries in `formats` (the
  // machine's short date when not given).
  TAdditionalTab(console::archive::ConsoleCore& core, QWidget* page, std::function<QIcon(int kind)> node_icon,
                 std::function<QIcon(int picture)> journal_icon, const shared::Clock& clock,
                 std::optional<shared::text::DateTimeFormats> formats = std::nullopt);

  // Fills the tab for `node`; what is pending for the node shown before is offered
  // for writing first.
  void LoadAdditionalData(NodeHandle node);
  // The write step; `automatic` before the content is replaced (node change, saving,
  // exit). False when a write failed (the failure is shown).
  bool AddWriteClick(bool automatic);
  // "Отменить": the node again, without what was not written.
  void CancelClick();
  // "Добавить" and "Удалить" of the journal view.
  void AddEntryClick();
  void DeleteEntryClick();
  // "Открыть документ" of the node's and of the entry's document.
  void OpenMainDocumentClick();
  void OpenEntryDocumentClick();
  // "Справочники" (F1): a reference-book value into the focused field.
  void ReferenceBooksClick();

  bool HasPending() const;
  // The clock and the date format of new entries (a test's fixed day).
  void SetDates(const shared::Clock& clock, shared::text::DateTimeFormats formats) {
    clock_ = &clock;
    formats_ = std::move(formats);
  }
  NodeHandle node() const { return node_; }

  // The reference-book window: the value picked for the search text, nothing when
  // closed without a choice.
  std::function<std::optional<std::string>(const std::string& search)> choose_reference;
  // Opens a document with the desktop's default application; tests replace it.
  std::function<void(const std::string& path)> open_document;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build(QWidget* page);
  bool Writable();
  bool FieldEnabled(size_t field) const;
  void ShowMainData();
  void SetFieldLook(QLineEdit* edit, bool own, const QString& hint);
  void MainEdited(size_t field);
  void FillJournalView();
  void JournalSelected(QTreeWidgetItem* item, QTreeWidgetItem* previous);
  void ShowJournalFields(QTreeWidgetItem* item);
  void JournalFieldEdited();
  void EntryRenamed(QTreeWidgetItem* item);
  // Marks the selected entry as the one being edited.
  void EditEntry(QTreeWidgetItem* item);
  void SyncPendingEntry();
  void ClearPending();
  void UpdateControls();
  void OpenDocument(const QString& field);
  std::set<std::string> TakenGroups(const QTreeWidgetItem* except) const;
  int JournalOf(const QTreeWidgetItem* item) const;
  bool IsEntry(const QTreeWidgetItem* item) const;
  std::string Today() const;

  console::archive::ConsoleCore& core_;
  std::function<QIcon(int)> node_icon_;
  std::function<QIcon(int)> journal_icon_;
  const shared::Clock* clock_;
  shared::text::DateTimeFormats formats_;
  std::vector<console::archive::Journal> journals_;

  NodeHandle node_ = console::archive::tree::kNoNode;
  std::string node_uno_;  // finds the node again in a tree loaded anew
  console::archive::PendingAdditional pending_;
  QTreeWidgetItem* editing_ = nullptr;  // the entry being edited
  bool filling_ = false;                // the tab sets its own widgets

  QWidget* page_ = nullptr;
  QLabel* uno_ = nullptr;
  QGroupBox* first_box_ = nullptr;
  QLabel* first_picture_ = nullptr;
  std::array<QLineEdit*, console::archive::kMainFieldNames.size()> fields_{};
  QLineEdit* file1_ = nullptr;
  QPushButton* open1_ = nullptr;
  QTreeWidget* journal_view_ = nullptr;
  std::array<QLabel*, 4> column_labels_{};
  std::array<QLineEdit*, 4> column_fields_{};
  QLineEdit* file2_ = nullptr;
  QPushButton* open2_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* write_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QCheckBox* auto_write_ = nullptr;
};

}  // namespace console::ui

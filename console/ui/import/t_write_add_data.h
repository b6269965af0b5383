#pragma once

// The bulk filling of the additional data from a tab-separated file: a thin binding
// over console/update's AdditionalDataImport.

#include <QDialog>
#include <QTableWidget>
#include <functional>

#include "console/archive/console_core.h"
#include "console/archive/questions.h"
#include "console/update/additional_import.h"
#include "shared/util/clock.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace console::ui {

class TMemoForm;

// The mapping grid: its last row is always blank, for a new mapping; Ctrl+Del deletes the current row.
class MappingGrid : public QTableWidget {
 public:
  explicit MappingGrid(QWidget* parent = nullptr);
  std::function<void(int row)> on_delete;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// TWriteAddData, "Заполнение дополнительных данных": the file, the mapping with a preview, the run.
class TWriteAddData : public QDialog {
  Q_OBJECT

 public:
  enum Page { kFilePage = 0, kMappingPage = 1, kRunPage = 2 };
  // Lines of the file the mapping page shows.
  static constexpr size_t kPreviewLines = 5;
  // Where the grid cells keep the text the core gets; the display shows it printable.
  static constexpr int kSystemTextRole = Qt::UserRole + 1;

  TWriteAddData(archive::ConsoleCore& core, const shared::Clock& clock, archive::Questions& questions,
                QWidget* parent = nullptr);
  ~TWriteAddData() override;

  int page() const;
  const update::AdditionalDataImport& import() const { return import_; }
  TMemoForm* details() const { return details_; }

  // "Далее": the file is opened, the mapping confirmed, the import run, the wizard closed.
  void NextClick();
  // "Детали": the protocol of the run in TMemoForm.
  void DetailsClick();
  // Closing by any way empties the mapping.
  void done(int result) override;

 private:
  void ShowPage(int page);
  void UpdateNext();
  void BrowseClick();
  bool OpenFile();
  void FillMappingPage();
  void ShowPreview();
  void FitPreviewHeight();
  void MarkIndexColumn();
  void AddBlankMappingRow();
  void MappingChanged(QTableWidgetItem* item);
  void DeleteMappingRow(int row);
  void RunImport();
  void ShowCounters();

  archive::ConsoleCore& core_;
  archive::Questions& questions_;
  update::AdditionalDataImport import_;
  bool ran_ = false;
  bool filling_ = false;
  QStackedWidget* pages_ = nullptr;
  QLineEdit* file_edit_ = nullptr;
  QToolButton* browse_ = nullptr;
  QComboBox* index_combo_ = nullptr;
  QCheckBox* header_ = nullptr;
  QCheckBox* replace_ = nullptr;
  MappingGrid* mapping_ = nullptr;
  QTableWidget* preview_ = nullptr;
  QLabel* counters_[4] = {};
  QPushButton* details_button_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* exit_ = nullptr;
  TMemoForm* details_ = nullptr;
};

// The main menu's "Заполнение дополнительных данных ...": the wizard, modal over `parent`.
void OpenWriteAddData(QWidget* parent, archive::ConsoleCore& core);

}  // namespace console::ui

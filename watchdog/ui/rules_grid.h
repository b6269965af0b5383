#pragma once

// The rules grid of the page "  Анализ строк   ": the rows of the rules table with
// the columns "Строки, содержащие текст :" and "Действие". A row keeps the mode text as
// typed or picked and its mode number M; rows are coloured by M. Insert inserts a row
// before the current one, Ctrl+Del deletes the current row.

#include <QColor>
#include <QTableWidget>
#include <vector>

#include "watchdog/core/watchdog_settings.h"

namespace watchdog::ui {

// The colour of a row by its mode number; invalid (the window colour) for any other.
QColor ModeColour(int mode);

class RulesGrid : public QTableWidget {
 public:
  explicit RulesGrid(QWidget* parent = nullptr);

  void SetRules(const std::vector<core::StringRule>& rules);
  // The rows in order; a row whose mode was never chosen counts as "Игнорировать".
  std::vector<core::StringRule> Rules() const;

  void InsertRule(int row);
  void DeleteRule(int row);
  // M of a row; -1 before a mode was chosen.
  int ModeOf(int row) const;
  // Posts an edit still open in the grid, as the exit button and the check need.
  void PostEdit();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetRow(int row, const std::string& text, const QString& mode_text);
  void ModeTextChanged(int row);
  void Colour(int row);
};

}  // namespace watchdog::ui

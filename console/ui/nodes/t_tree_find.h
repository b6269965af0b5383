#pragma once

// TTreeFind, "Найти :": the search text with the run's history, where to search and
// whether from the start or on from the last hit.

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace console::ui {

// The dialog's results: "C начала" and "Дальше..."; anything else is a cancel.
inline constexpr int kFindFromStart = 1;
inline constexpr int kFindContinue = 8;

enum class FindScope { kStructure, kConfigurations, kAdditional };

struct FindRequest {
  int result = 0;
  std::string text;  // system text
  FindScope scope = FindScope::kStructure;
  bool case_sensitive = false;

  bool Confirmed() const { return result == kFindFromStart || result == kFindContinue; }
};

class TTreeFind : public QDialog {
 public:
  explicit TTreeFind(QWidget* parent = nullptr);

  // Shows the dialog modally and returns what it was closed with.
  FindRequest Ask();
  FindRequest Request() const;
  // The report window and the template editor search without scopes.
  void SetScopeEnabled(bool enabled);
  // The texts searched for in this run, first searched first.
  const std::vector<std::string>& History() const { return history_; }
  // The button Return presses.
  QPushButton* DefaultButton() const;

  void FormActivate();
  void BitBtn1Click();
  void BitBtn2Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Close(int result);
  void MakeDefault(QPushButton* button);

  std::vector<std::string> history_;
  int result_ = 0;
  QComboBox* text_ = nullptr;
  QPushButton* from_start_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QGroupBox* scope_ = nullptr;
  QRadioButton* structure_ = nullptr;
  QRadioButton* configurations_ = nullptr;
  QRadioButton* additional_ = nullptr;
  QCheckBox* case_ = nullptr;
};

}  // namespace console::ui

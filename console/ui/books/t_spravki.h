#pragma once

// The reference-book window: a thin binding over console::archive::TSpravki.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/questions.h"
#include "console/archive/reference_books.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;

namespace console::ui {

// TSpravki, "Справочники": the books on the left, the open book's sorted values on the right.
class TSpravki : public QDialog {
 public:
  // `is_protected` is asked at every save and on activation (the add and remove buttons
  // are disabled while it holds).
  TSpravki(const std::vector<archive::IniEntry>& books, std::function<bool()> is_protected,
           archive::Questions& questions, QWidget* parent = nullptr);

  archive::TSpravki& spravki() { return spravki_; }
  // The entry field's text as system text (the chosen value after an OK result).
  std::string EntryText() const;
  void SetEntryText(const std::string& text);

  void FormActivate();
  void ListBox1Click(int book);
  void ListBox2Click();
  void ListBox2DblClick();
  void AddClick();
  void RemoveClick();
  void FillClick();
  void CloseClick();

  // Every way of closing saves the open book.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowBooks();
  void ShowValues();
  void ShowFailure(const shared::Status& status);

  archive::TSpravki spravki_;
  std::function<bool()> is_protected_;
  archive::Questions& questions_;
  bool activated_ = false;
  bool filling_ = false;
  QSplitter* splitter_ = nullptr;
  QListWidget* books_ = nullptr;
  QListWidget* values_ = nullptr;
  QLineEdit* entry_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* fill_ = nullptr;
  QPushButton* close_ = nullptr;
};

// "Справочники" (the menu item and F1 of the additional data): the window over the
// console's books with `search_text` (system text) in the entry field; the chosen value
// when the window closed with OK. Saves go through the console's protection test.
// Callers say "Задайте справочники в Настройках программы" instead when [Spravki] is empty.
std::optional<std::string> ChooseReference(QWidget* parent, archive::ConsoleCore& core,
                                           const std::string& search_text);

}  // namespace console::ui

/*
 * Turns a mask of offered buttons into a modal message box and the clicked button back into an
 * Answer. Ask adds buttons from a fixed table and remembers which answer each one stands for,
 * while Show offers just OK. Both take code page 1251 text and sit over the window last set as
 * parent.
 */
#include "console/ui/common/qt_questions.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "shared/qt/qt_text.h"

namespace console::ui {
namespace {

using console::archive::Answer;
using console::archive::MessageKind;
using shared::qt::Rus;

// Warnings and errors keep their own picture; a plain information kind shows the question mark in
// Ask and the information sign in Show.
QMessageBox::Icon IconOf(MessageKind kind, bool question) {
  switch (kind) {
    case MessageKind::kWarning:
      return QMessageBox::Warning;
    case MessageKind::kError:
      return QMessageBox::Critical;
    case MessageKind::kInformation:
      break;
  }
  return question ? QMessageBox::Question : QMessageBox::Information;
}

QString Caption() {
  const QString name = QApplication::applicationName();
  return name.isEmpty() ? QStringLiteral("Ordla") : name;
}

}  // namespace

Answer QtQuestions::Ask(const std::string& question, unsigned buttons, MessageKind kind) {
  QMessageBox box(IconOf(kind, true), Caption(), shared::qt::FromCp1251(question), QMessageBox::NoButton, parent_);
  struct Offer {
    unsigned button;
    const char* text;
    QMessageBox::ButtonRole role;
    Answer answer;
  };
  // The order of the rows matters: the first offered one becomes the default button, and Cancel
  // has to stay last for the escape button below.
  static constexpr Offer kOffers[] = {
      {console::archive::kButtonYes, "Да", QMessageBox::YesRole, Answer::kYes},
      {console::archive::kButtonNo, "Нет", QMessageBox::NoRole, Answer::kNo},
      {console::archive::kButtonYesToAll, "Да для всех", QMessageBox::YesRole, Answer::kYesToAll},
      {console::archive::kButtonCancel, "Отмена", QMessageBox::RejectRole, Answer::kCancel},
  };
  std::vector<std::pair<QAbstractButton*, Answer>> made;
  for (const Offer& offer : kOffers) {
    if ((buttons & offer.button) == 0) continue;
    QPushButton* button = box.addButton(Rus(offer.text), offer.role);
    // For a mask of No and Cancel the Yes row is skipped, so No is the default.
    if (made.empty()) box.setDefaultButton(button);
    made.emplace_back(button, offer.answer);
  }
  // Cancel is the last row, so when its bit is set the last button made is Cancel.
  if ((buttons & console::archive::kButtonCancel) != 0) box.setEscapeButton(made.back().first);
  box.exec();
  for (const auto& [button, answer] : made) {
    if (box.clickedButton() == button) return answer;
  }
  // Reached when the box ended without a click on one of the made buttons; the answer then follows
  // from the offered mask.
  return console::archive::ClosedAnswer(buttons);
}

void QtQuestions::Show(MessageKind kind, const std::string& message) {
  QMessageBox box(IconOf(kind, false), Caption(), shared::qt::FromCp1251(message), QMessageBox::NoButton, parent_);
  box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.exec();
}

}  // namespace console::ui

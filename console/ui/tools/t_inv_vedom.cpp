/*
 * Runs a synchronisation or a check of inventory numbers behind a progress window and reports the
 * result. RunInvVedom creates the worker and the window; showing the window queues FormActivate,
 * which does the whole job on the GUI thread, stores the outcome in the window and closes it. The
 * outcome is therefore read only after exec() returns. During a synchronisation the worker calls
 * back with its questions, and a TAskInv dialog supplies each answer while the run waits.
 * Afterwards the export list is offered for saving.
 */
#include "console/ui/tools/t_inv_vedom.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "console/ui/common/node_icons.h"
#include "console/ui/common/ui_text.h"
#include "console/util/translator.h"
#include "shared/qt/qt_text.h"
#include "shared/text/codepage.h"

namespace console::ui {

namespace {

// Node texts and paths come from the shared tree: no control character is drawn.
QString Shown(const std::string& cp1251) {
  // The text keeps its length: each character below 0x20 becomes one space, so "A\nB" is drawn as
  // "A B" on one line.
  QString text = shared::qt::FromCp1251(cp1251);
  for (QChar& c : text) {
    if (c.unicode() < 0x20) c = QLatin1Char(' ');
  }
  return text;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  // By default QLabel guesses the format, and a node text such as "<b>1</b>" would lose its tags
  // and turn bold.
  label->setTextFormat(Qt::PlainText);
  return label;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QLatin1String(name));
  // QDialog makes its push buttons auto-default, which would let Enter pick one of the numbers by
  // accident.
  button->setAutoDefault(false);
  return button;
}

void ShowStatus(archive::Questions& questions, const shared::Status& status) {
  if (!status) questions.Show(archive::MessageKind::kError, status.error().Text());
}

std::optional<std::string> FileSaveDialog(QWidget* parent, const std::string& proposed) {
  const QString path = QFileDialog::getSaveFileName(parent, Ru("Сохранить"), shared::qt::FromCp1251(proposed),
                                                    Tr(4603, "Текстовые файлы") + QStringLiteral(" (*.txt);;") +
                                                        Tr(4602, "Все файлы") + QStringLiteral(" (*)"));
  // Cancelling the dialog yields an empty path; it becomes nullopt so that the caller can tell it
  // from a chosen file.
  if (path.isEmpty()) return std::nullopt;
  return shared::qt::ToCp1251(path);
}

}  // namespace

TAskInv::TAskInv(const update::AskInvQuestion& question, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AskInv"));
  setWindowTitle(Ru("Выберите номер"));
  setWindowIcon(ProgramIcon());

  auto* node = Label(this, "NodeText", Shown(question.node_text));
  QFont bold = node->font();
  bold.setBold(true);
  node->setFont(bold);
  node->setWordWrap(true);
  auto* path = Label(this, "ParentPath", Shown(question.parent_path));
  path->setWordWrap(true);
  auto* numbers = new QGridLayout;
  numbers->addWidget(Label(this, "Label1", Ru("Инв.№ из структуры предприятия :")), 0, 0);
  numbers->addWidget(Label(this, "TreeNumber", Shown(question.tree_number)), 0, 1);
  numbers->addWidget(Label(this, "Label2", Ru("Инв.№ из базы доп.данных :")), 1, 0);
  numbers->addWidget(Label(this, "AddDataNumber", Shown(question.add_data_number)), 1, 1);
  numbers->setColumnStretch(1, 1);

  auto* tree_button = Button(this, "TreeButton", Shown(question.tree_number));
  auto* add_data_button = Button(this, "AddDataButton", Shown(question.add_data_number));
  auto* skip = Button(this, "SkipButton", Ru("Пропустить"));
  // The three buttons differ only in the answer they pass to Choose. Escape bypasses Choose and
  // leaves the initial kSkip.
  connect(tree_button, &QPushButton::clicked, this, [this] { Choose(update::AskInvAnswer::kTreeNumber); });
  connect(add_data_button, &QPushButton::clicked, this, [this] { Choose(update::AskInvAnswer::kAddDataNumber); });
  connect(skip, &QPushButton::clicked, this, [this] { Choose(update::AskInvAnswer::kSkip); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(tree_button, 1);
  buttons->addWidget(add_data_button, 1);
  buttons->addWidget(skip);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(node);
  layout->addWidget(path);
  layout->addSpacing(8);
  layout->addLayout(numbers);
  layout->addSpacing(8);
  layout->addWidget(Label(this, "Label3", Ru("Пожалуйста, укажите правильный :")));
  layout->addLayout(buttons);
  setMinimumWidth(420);
}

void TAskInv::Choose(update::AskInvAnswer answer) {
  // The answer is stored before accept(), because accept() ends exec() and the caller reads
  // answer() next.
  answer_ = answer;
  accept();
}

// An empty `ask_dialog` is replaced by a plain exec() here, so FormActivate can call the member
// without a test; calling an empty std::function would throw.
TInvVedomForm::TInvVedomForm(update::TInvVedom& vedom, InvVedomMode mode, archive::Questions& questions,
                             AskInvDialog ask_dialog, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      vedom_(vedom),
      mode_(mode),
      questions_(questions),
      ask_dialog_(ask_dialog ? std::move(ask_dialog) : AskInvDialog([](TAskInv& dialog) { dialog.exec(); })) {
  setObjectName(QStringLiteral("InvVedom"));
  setWindowIcon(ProgramIcon());
  // Without a title bar the window needs a frame of its own to stand out from the main window.
  auto* frame = new QFrame(this);
  frame->setObjectName(QStringLiteral("Panel1"));
  frame->setFrameShape(QFrame::Box);
  frame->setFrameShadow(QFrame::Raised);
  auto* caption = new QLabel(mode == InvVedomMode::kSinhro ? Ru("Синхронизировать инв.номера") : Ru("Проверить инв.номера"),
                             frame);
  caption->setObjectName(QStringLiteral("Label1"));
  bar_ = new QProgressBar(frame);
  bar_->setObjectName(QStringLiteral("ProgressBar1"));
  // A range of 0 to 0 would turn the bar into a busy indicator, so an idle bar stands at 0 of 1.
  bar_->setRange(0, 1);
  bar_->setValue(0);
  auto* inner = new QVBoxLayout(frame);
  inner->addWidget(caption);
  inner->addWidget(bar_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);
  setMinimumWidth(360);
}

// A window can get several show events, and the flag keeps the job from starting twice. The zero
// timer also lets exec() enter its event loop first, since the accept() at the end of FormActivate
// has to end that loop.
void TInvVedomForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!activated_) {
    activated_ = true;
    // After the window has been painted once.
    QTimer::singleShot(0, this, &TInvVedomForm::FormActivate);
  }
}

void TInvVedomForm::FormActivate() {
  // The job blocks the GUI thread, so the bar repaints only because events are processed here.
  // User input is held back, so no click or key acts on a half-done run. A maximum of 0 gives the
  // range 0 to 1.
  vedom_.SetProgress([this](int position, int maximum) {
    bar_->setRange(0, std::max(maximum, 1));
    bar_->setValue(position);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
  if (mode_ == InvVedomMode::kSinhro) {
    // Each question gets a fresh dialog. `ask_dialog_` must return only once that dialog has
    // closed, because its answer goes straight back to the running synchronisation.
    sinhro_ = vedom_.MakeSinhroInv(questions_, [this](const update::AskInvQuestion& question) {
      TAskInv dialog(question, this);
      ask_dialog_(dialog);
      return dialog.answer();
    });
  } else {
    test_ = vedom_.MakeTest();
  }
  // The callback captures this window, while the worker belongs to the caller and may outlive it.
  vedom_.SetProgress({});
  accept();
}

bool RunInvVedom(QWidget* parent, archive::ConsoleCore& core, const shared::Clock& clock, InvVedomMode mode,
                 ExportSaveDialog save_dialog, AskInvDialog ask_dialog) {
  archive::Questions& questions = core.questions();
  // Only the synchronisation is refused under data protection; the check still runs.
  if (mode == InvVedomMode::kSinhro && core.ProtectData()) {
    questions.Show(archive::MessageKind::kWarning, util::Translate(1047, shared::text::Ru("Включена защита данных")));
    return false;
  }
  // Declared before the window, which keeps a reference to it and so must be destroyed first.
  update::TInvVedom vedom(core.model(), core.tables().other(), clock, core.program_folder());
  TInvVedomForm window(vedom, mode, questions, std::move(ask_dialog), parent);
  window.exec();
  if (mode == InvVedomMode::kTest) {
    const update::TestOutcome& test = window.test();
    // A failure outranks duplicates: a failed status with 3 duplicates is an error, a good status
    // with 3 is a warning, and a good status with none is information.
    const archive::MessageKind kind = !test.status          ? archive::MessageKind::kError
                                      : test.duplicates > 0 ? archive::MessageKind::kWarning
                                                            : archive::MessageKind::kInformation;
    if (!test.message.empty()) questions.Show(kind, test.message);
    // Duplicates alone do not make the result false.
    return test.status.ok();
  }
  const update::SinhroOutcome& sinhro = window.sinhro();
  // A synchronisation that did not run counts as no failure, and no export list is offered.
  if (!sinhro.ran) return true;
  // A failed synchronisation is reported here, yet its export list is still offered below.
  ShowStatus(questions, sinhro.status);
  if (!save_dialog) save_dialog = FileSaveDialog;
  const std::optional<std::string> path =
      save_dialog(parent, core.program_folder() + update::kInventoryExportProposedName);
  // Declining to save is not an error, so the result then depends on the synchronisation alone.
  if (!path) return sinhro.status.ok();
  const shared::Status saved = update::SaveExportList(*path, sinhro.export_lines);
  ShowStatus(questions, saved);
  return sinhro.status.ok() && saved.ok();
}

}  // namespace console::ui

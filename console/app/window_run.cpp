/*
 * Runs the console with its window: picks a display platform, shows a splash while the archive
 * core starts, builds the main window on the started core, then either enters the event loop or
 * saves one picture and returns. A given screenshot file switches the question handler and the
 * node dialogs to ones that answer by themselves, and leaves out the choice of a base folder. The
 * PDF writer handed to batch runs is also here, because it may need a Qt session of its own.
 */
#include "console/app/window_run.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "console/app/batch.h"
#include "console/archive/console_core.h"
#include "console/archive/startup_picture.h"
#include "console/archive/tables.h"
#include "console/ui/common/node_icons.h"
#include "console/ui/common/qt_questions.h"
#include "console/ui/main/qt_node_dialogs.h"
#include "console/ui/main/splash_window.h"
#include "console/ui/main/t_main.h"
#include "console/ui/main/wait_sleeper.h"
#include "console/ui/reports/rich_text_printing.h"
#include "console/update/update_inf.h"
#include "console/util/strings_files.h"
#include "platform/api/file_system.h"
#include "platform/api/system_clock.h"
#include "platform/api/user_folders.h"
#include "shared/qt/qt_text.h"
#include "shared/text/codepage.h"

namespace console::app {
namespace {

using console::archive::Answer;
using console::archive::MessageKind;
using shared::qt::FromCp1251;
using shared::qt::Rus;
using shared::text::Cp1251ToUtf8;

// Milliseconds since the start, for the start-up figure ORDLA_REPORT_STARTUP asks for.
QElapsedTimer& SinceStart() {
  // A function-local static lets the start-up lambda read the timer without a capture. Its figure
  // means something only after RunWindow has called start().
  static QElapsedTimer timer;
  return timer;
}

// Texts made for message boxes break lines with \r\n; without the \r they print as plain lines on
// a terminal.
void Print(const std::string& cp1251) {
  std::string text = Cp1251ToUtf8(cp1251);
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  std::fprintf(stderr, "%s\n", text.c_str());
}

// A picture is taken without anybody at the screen: a modal box would wait forever, so
// every question is answered no (cancel where no is not offered) and the messages go to
// standard error.
class UnattendedQuestions : public console::archive::Questions {
 public:
  Answer Ask(const std::string& question, unsigned buttons, MessageKind) override {
    const Answer answer =
        (buttons & console::archive::kButtonNo) != 0 ? Answer::kNo : console::archive::ClosedAnswer(buttons);
    Print(question + (answer == Answer::kNo ? " -> no" : " -> cancel"));
    return answer;
  }
  void Show(MessageKind, const std::string& message) override { Print(message); }
};

// Replaces the node dialogs while a picture is taken: a request for input comes back as nullopt,
// as if cancelled, and the two display calls do nothing, so none of them can hold up the run.
class NoNodeDialogs : public console::ui::NodeDialogs {
 public:
  std::optional<console::ui::AddNodeAnswer> AddNode(const std::string&, console::archive::tree::NodeHandle) override {
    return std::nullopt;
  }
  std::optional<console::ui::FindAnswer> Find() override { return std::nullopt; }
  std::optional<int> ChangeKind(const std::string&, int) override { return std::nullopt; }
  void ShowMemo(const std::string&, const std::string&) override {}
  void ShowCalculator(const std::string&) override {}
};

// Offscreen when there is no display, so that pictures can be taken on a server.
bool ChoosePlatform(bool picture) {
  // A platform already named in the environment wins, then a real display; only a picture run
  // falls back to offscreen. This has to happen before the QApplication is built, since its
  // constructor reads the variable.
  if (std::getenv("QT_QPA_PLATFORM") != nullptr) return true;
  if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) return true;
  if (!picture) return false;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return true;
}

// As the batch run chooses it.
std::string HomeOf(const WindowOptions& options, const BatchSystem& system) {
  if (!options.home.empty()) return util::IncludeBackslash(options.home);
  return DefaultHome(system);
}

// The start-up picture as ordla.set beside the program describes it.
console::ui::SplashLook LookOf(const console::archive::StartupPicture& picture) {
  console::ui::SplashLook look;
  look.picture_file = picture.picture;
  // Captions are numbered from 1 in the settings and stored from 0, so ShownCaption(1) goes to
  // lines[0].
  for (int line = 1; line <= 3; ++line) look.lines[static_cast<size_t>(line - 1)] = picture.ShownCaption(line);
  look.panel_colour = picture.panel_colour.value;
  look.font_colour = picture.caption_colour.value;
  look.stretch = picture.stretch;
  return look;
}

int TakePicture(console::ui::TMain& window, const WindowOptions& options) {
  QApplication::processEvents();
  // The offscreen screen is small; the picture shows the window at a size of an office screen.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
    // A maximised or full-screen state is cleared first, since it would otherwise decide the size
    // instead of resize.
    window.setWindowState(Qt::WindowNoState);
    window.resize(1200, 800);
  }
  if (!options.select.empty()) {
    const console::archive::tree::NodeHandle node = window.NodeByPath(options.select);
    if (node == console::archive::tree::kNoNode) {
      std::fprintf(stderr, "ordla: no node at %s\n", Cp1251ToUtf8(options.select).c_str());
      window.close();
      return kBatchBadArguments;
    }
    window.SelectNode(node);
  } else {
    // Without a path the picture shows the first computer of the tree, what an
    // administrator looks at first.
    const console::archive::tree::TreeModel& model = window.core().model();
    // Walks the tree in model order and stops at the first computer; a tree without computers
    // leaves the selection as it was.
    for (auto node = model.First(); node != console::archive::tree::kNoNode; node = model.Next(node)) {
      if (model.IsComputer(node)) {
        window.SelectNode(node);
        break;
      }
    }
  }
  // Indexed by the value of WindowTab, so the order here must stay that of the enum: archive,
  // current, additional.
  const console::ui::TMain::Tab tabs[] = {console::ui::TMain::kArchiveTab, console::ui::TMain::kCurrentTab,
                                          console::ui::TMain::kAdditionalTab};
  window.ShowTab(tabs[static_cast<int>(options.tab)]);
  // Lets the selection and the tab switch be laid out before the grab; the event loop is not
  // running here to do it.
  QApplication::processEvents();
  const bool saved = window.grab().save(FromCp1251(options.screenshot), "PNG");
  if (!saved) std::fprintf(stderr, "ordla: cannot write %s\n", Cp1251ToUtf8(options.screenshot).c_str());
  window.close();
  return saved ? kBatchSuccess : kBatchFailure;
}

}  // namespace

std::optional<std::string> ChooseBaseFolder(console::archive::Questions& questions, const std::string& base,
                                            const std::string& warning,
                                            const std::function<std::string()>& pick_table) {
  questions.Show(MessageKind::kWarning, warning);
  const std::string offer = shared::text::Ru("Создать пустые таблицы данных в папке\r\n") + base + " ?";
  if (questions.Confirm(offer)) {
    // Both the folder and the tables must succeed. When either fails the error is shown and the
    // user still gets to pick a table file, just as after refusing the offer.
    if (util::ForceFolders(base) && console::archive::CreateEmptyTables(base, platform::SystemClock().Now()).ok())
      return util::IncludeBackslash(base);
    questions.Show(MessageKind::kError, shared::text::Ru("Не удалось создать таблицы в папке ") + base);
  }
  const std::string file = pick_table();
  if (file.empty()) return std::nullopt;
  // Cuts off the file name and keeps the separator: "/data/base/a.dbf" gives "/data/base/". A path
  // with no separator at all counts as no choice.
  size_t cut = file.size();
  while (cut > 0 && !platform::IsPathSeparator(file[cut - 1])) --cut;
  if (cut == 0) return std::nullopt;
  return file.substr(0, cut);
}

PdfWriter BatchPdfWriter() {
  return [](const console::reports::RichText& text, const std::string& file) -> shared::Status {
    // Qt allows one application object at a time, so an existing one is used as it is. A session
    // made here lasts until the printing has returned and is destroyed with this call.
    std::unique_ptr<QGuiApplication> session;
    if (QCoreApplication::instance() == nullptr) {
      // A batch run has no screen; the printing needs only the fonts, which the
      // window-less platform gives. A platform the user chose is kept.
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
      // Static because QGuiApplication keeps referring to argc and argv for as long as it lives.
      static int argc = 1;
      static char name[] = "ordla";
      static char* argv[] = {name, nullptr};
      session = std::make_unique<QGuiApplication>(argc, argv);
    }
    return console::ui::reports::PrintToPdf(text, FromCp1251(file));
  };
}

int RunWindow(const WindowOptions& options, int argc, char** argv) {
  // Started first, so that the reported figure includes the start-up of Qt and of the archive.
  SinceStart().start();
  const bool picture = !options.screenshot.empty();
  if (!ChoosePlatform(picture)) {
    std::fprintf(stderr, "ordla: no display to open the window on; try ordla --screenshot FILE or ordla --batch\n");
    return kBatchFailure;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Ordla"));

  BatchSystem system = SystemForThisComputer();
  const std::string home = HomeOf(options, system);
  const console::archive::StartupPicture picture_settings = console::archive::ReadStartupPicture(home);
  console::ui::SplashWindow splash{LookOf(picture_settings)};
  splash.setWindowIcon(console::ui::ProgramIcon());
  splash.show();
  // The callback refers to splash, which is declared before core and therefore outlives it.
  system.environment.progress = [&splash](const std::string& step) { splash.Progress(QString::fromStdString(step)); };
  UnattendedQuestions unattended;
  console::ui::QtQuestions boxes(&splash);
  // Both handlers exist in either run and this reference picks one; the core and the update are
  // given the same one.
  console::archive::Questions& questions = picture ? static_cast<console::archive::Questions&>(unattended) : boxes;
  // Only an attended run can choose a base folder, because the file dialog needs somebody to close
  // it.
  if (!picture) {
    system.environment.choose_base = [&](const std::string& base, const std::string& warning) {
      return ChooseBaseFolder(questions, base, warning, [&] {
        const QString file = QFileDialog::getOpenFileName(nullptr, FromCp1251(warning), FromCp1251(base),
                                                          QStringLiteral("dBase (*.dbf)"));
        return file.isEmpty() ? std::string() : shared::qt::ToCp1251(QFileInfo(file).absoluteFilePath());
      });
    };
  }
  console::ui::WaitCursorSleeper sleeper;
  console::archive::ConsoleCore core(home, platform::SystemClock(), sleeper, questions, system.environment);
  const console::archive::CoreOutcome started = core.StartUp();
  // The order of the tests matters: the settings are read only once the core is known to have
  // started.
  const bool show_failures = core.started() && started.go_on && core.settings().values().setup.show_backup_error;
  for (const std::string& message : started.messages) {
    // A message that is also listed among the failures is shown only when the start goes on and
    // the setup asks for it; the others are shown in either case.
    const bool failure = std::find(started.failures.begin(), started.failures.end(), message) != started.failures.end();
    if (!failure || show_failures)
      questions.Show(started.go_on ? MessageKind::kInformation : MessageKind::kError, message);
  }
  if (!started.go_on) return kBatchFailure;

  splash.Progress(QStringLiteral("Run Application"));
  QWidget* dialog_parent = nullptr;
  console::ui::QtNodeDialogs windows(core, dialog_parent);
  NoNodeDialogs none;
  console::ui::NodeDialogs& dialogs = picture ? static_cast<console::ui::NodeDialogs&>(none) : windows;
  console::ui::SetExtraIcons(core.settings().values().add_icons);
  console::ui::TMain window(core, dialogs, [](int kind) { return console::ui::NodeIcon(kind); });
  window.setWindowIcon(console::ui::ProgramIcon());
  // "Обновить архив !" loads one computer's file as the update dialog loads a folder.
  console::update::TUpdateInf update(core, platform::SystemClock(), questions);
  update.FormCreate();
  update.FormActivate();
  window.right_pane().set_update(
      [&update](console::archive::tree::NodeHandle node, const std::string& folder, shared::Status* status) {
        return update.UpdateComputer(node, folder, status);
      });
  window.set_site_links_visible(picture_settings.SiteLinksVisible());
  dialog_parent = &window;
  // Until now the boxes belonged to the splash. The main window takes over before the splash
  // closes, so later questions do not hang on a closed window.
  boxes.set_parent(&window);
  splash.Progress(QStringLiteral("Forms setup..."));
  window.show();
  splash.close();
  if (std::getenv("ORDLA_REPORT_STARTUP") != nullptr) {
    // The first moment the event loop has nothing left to do: the window is usable.
    QTimer::singleShot(0, &window, [] {
      std::fprintf(stderr, "ordla: window shown and idle after %lld ms\n",
                   static_cast<long long>(SinceStart().elapsed()));
    });
  }
  // A picture run never enters the event loop; TakePicture processes the pending events itself and
  // gives the exit code.
  if (picture) return TakePicture(window, options);
  return app.exec();
}

}  // namespace console::app

// garvel, the watchdog: its command line and the start of the window over the core.

#include "watchdog/app/garvel_app.h"

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/api/file_system.h"
#include "platform/api/program_folders.h"
#include "platform/api/system_clock.h"
#include "platform/api/user_folders.h"
#include "shared/qt/qt_text.h"
#include "shared/text/codepage.h"
#include "watchdog/core/batch.h"
#include "watchdog/core/ini_location.h"
#include "watchdog/core/watchdog_settings.h"
#include "watchdog/ui/t_form1.h"

namespace watchdog::app {
namespace {

using shared::qt::Rus;
namespace core = watchdog::core;
namespace ui = watchdog::ui;

// Option names and exit codes are typed here by hand: a change in ValueOptions, ParseOptions or
// the kBatch constants of batch.h needs the same change in this text.
constexpr char kUsage[] =
    "Usage: garvel [--ini FILE] [--batch | --screenshot FILE [--page settings|rules|results]]\n"
    "  --ini FILE         settings file instead of garvel.ini beside the program\n"
    "  --batch            one check without a window: the result tree on standard output,\n"
    "                     questions and messages on standard error; exit code 0 when no\n"
    "                     violator was found, 1 when there were violators, 2 on bad settings,\n"
    "                     3 when a folder or file could not be read or a file was skipped\n"
    "                     (or garvel.ini or the log could not be written)\n"
    "  --screenshot FILE  open the window, save a PNG picture of it and exit\n"
    "  --page NAME        page shown in the picture (default: settings); \"results\" runs a\n"
    "                     check first\n"
    "  --help             this text\n";

// Options taking a value, by name; a new option is one more line here.
using ValueSetter = void (*)(Options&, const std::string&);
// The map is built at the first call and kept. The setters capture nothing, which is what lets
// them convert to plain function pointers. Paths are recoded from UTF-8 to the system text that
// Options holds, while the page name stays as typed because it is only compared with ASCII names.
const std::map<std::string, ValueSetter>& ValueOptions() {
  static const std::map<std::string, ValueSetter> options = {
      {"--ini", [](Options& o, const std::string& v) { o.ini = shared::text::Utf8ToCp1251(v); }},
      {"--screenshot", [](Options& o, const std::string& v) { o.screenshot = shared::text::Utf8ToCp1251(v); }},
      {"--page", [](Options& o, const std::string& v) { o.page = v; }},
  };
  return options;
}

}  // namespace

const char* Usage() { return kUsage; }

// Arguments are taken left to right, so a repeated option keeps its last value. The checks on page
// and on excluding options wait until the loop is over, so the order of the arguments does not
// matter. Options read before an error stay set, so a caller should use them only after true.
bool ParseOptions(const std::vector<std::string>& args, Options& options, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help does not end the parsing: "--help --foo" is still an error about "--foo".
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--batch") {
      options.batch = true;
      continue;
    }
    const auto found = ValueOptions().find(arg);
    if (found == ValueOptions().end()) {
      error = "unknown argument: " + arg;
      return false;
    }
    if (i + 1 >= args.size()) {
      error = "missing value after " + arg;
      return false;
    }
    // The increment steps over the value, so whatever follows the option is taken as its value,
    // even if it looks like an option: in "--ini --batch" the settings file is named "--batch".
    found->second(options, args[++i]);
  }
  if (options.page != "settings" && options.page != "rules" && options.page != "results") {
    error = "unknown page: " + options.page;
    return false;
  }
  if (options.batch && !options.screenshot.empty()) {
    error = "--batch and --screenshot exclude each other";
    return false;
  }
  return true;
}

namespace {

// Offscreen when there is no display, so that pictures can be taken on a server.
void ChoosePlatform() {
  // A platform chosen by the user through the variable wins over the choice made here.
  if (std::getenv("QT_QPA_PLATFORM") != nullptr) return;
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Any other name gives the settings page; ParseOptions has already refused names outside the
// three.
ui::Page PageOf(const std::string& name) {
  if (name == "rules") return ui::kRulesPage;
  if (name == "results") return ui::kResultsPage;
  return ui::kSettingsPage;
}

struct Locations {
  std::string ini_path;
  std::string program_path;
  core::Settings defaults;
};

// Shared by the batch run and the window, so both work with the same paths and defaults. An --ini
// path is taken as given; otherwise the folder is chosen by IniFolder, which is told whether the
// program folder accepts files. File names are appended without a separator, so the folders joined
// here must already end with one. The two data folders are created even when --ini is given, and a
// failure to create them does not stop the start.
Locations Locate(const Options& options) {
  const char separator = platform::PathSeparator();
  const std::string program_folder = platform::ProgramFolder();
  const std::string user_data = platform::UserDataFolder();
  Locations where;
  where.program_path = program_folder + "garvel";
  const std::string data_folder = core::DataFolder(user_data, separator);
  where.defaults = core::DefaultSettings(program_folder, data_folder);
  // The default log and work folder lie in the data folder, so it exists from the start.
  (void)platform::CreateFolder(user_data);
  (void)platform::CreateFolder(data_folder);
  where.ini_path = options.ini;
  if (where.ini_path.empty()) {
    const std::string folder =
        core::IniFolder(program_folder, platform::FolderTakesFiles(program_folder), user_data, separator);
    where.ini_path = folder + core::kIniFileName;
  }
  return where;
}

// The whole text, whatever bytes it holds: a C string would end at the first NUL.
void Print(std::FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

// Erasing one character at the match removes the CR and keeps the LF: "a\r\nb" becomes "a\nb".
std::string TerminalLines(const std::string& cp1251) {
  std::string text = shared::text::Cp1251ToUtf8(cp1251);
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
  return text;
}

// Only the tree goes to standard output, so a redirected report stays free of questions and
// messages. BatchReport already returns UTF-8 with LF ends, whereas the said texts and the error
// are code page 1251 and need TerminalLines.
int RunBatch(const Options& options) {
  Locations where = Locate(options);
  core::BatchRequest request;
  request.ini_path = where.ini_path;
  request.program_path = where.program_path;
  request.defaults = std::move(where.defaults);
  request.said = [](const std::string& text) { Print(stderr, TerminalLines(text) + "\n"); };
  const core::BatchRun run = core::RunBatch(request, platform::SystemClock(), platform::LocaleDateTimeFormats());
  Print(stdout, core::BatchReport(run.tree));
  if (!run.error.empty()) Print(stderr, "garvel: " + TerminalLines(run.error) + "\n");
  return run.exit_code;
}

// A picture is taken without anybody at the screen: a modal box would wait forever, so
// questions are answered no and messages go to standard error.
class UnattendedDialogs final : public ui::Dialogs {
 public:
  QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString SaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  void ShowMessage(QWidget*, const QString& text) override {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  }
  bool AskYesNo(QWidget*, const QString& text) override {
    std::fprintf(stderr, "%s -> no\n", text.toUtf8().constData());
    return false;
  }
  void OpenAddress(const QString&) override {}
};

}  // namespace

// The order of the steps matters: bad options end with 2, help comes before batch so that "--batch
// --help" only prints the text, and Qt is started last, for the window or the picture.
int RunGarvel(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "garvel: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  // Before any QApplication: a batch run must work where no display can be opened.
  if (options.batch) return RunBatch(options);

  // Must come before QApplication is constructed, since Qt reads the platform variable there.
  ChoosePlatform();
  QApplication app(argc, argv);
  QApplication::setApplicationName(Rus("Сторожевой пес"));

  Locations where = Locate(options);
  ui::FormSetup setup;
  setup.ini_path = where.ini_path;
  setup.program_path = where.program_path;
  setup.defaults = std::move(where.defaults);
  setup.start_folder = platform::StartBrowseFolder();
  setup.formats = platform::LocaleDateTimeFormats();
  // Declared before the form, so it is destroyed after it and the pointer given in the setup stays
  // valid as long as the form lives.
  UnattendedDialogs unattended;
  if (!options.screenshot.empty()) setup.dialogs = &unattended;
  ui::TForm1 form(std::move(setup));
  form.show();

  if (!options.screenshot.empty()) {
    // Lets the shown window handle its pending events before checks_run is asked, so that a check
    // started by them is counted.
    QApplication::processEvents();
    // An AutoRun check may already have run while the events were processed.
    if (options.page == "results" && form.checks_run() == 0) form.RunCheck();
    form.ShowPage(PageOf(options.page));
    // The switch to another page also leaves events behind; they are handled before the picture is
    // taken.
    QApplication::processEvents();
    const QString path = QString::fromStdString(shared::text::Cp1251ToUtf8(options.screenshot));
    // The format is named outright, so the file is a PNG whatever extension the given name has.
    if (!form.grab().save(path, "PNG")) {
      std::fprintf(stderr, "garvel: cannot write %s\n", shared::text::Cp1251ToUtf8(options.screenshot).c_str());
      return 1;
    }
    return 0;
  }
  return app.exec();
}

}  // namespace watchdog::app

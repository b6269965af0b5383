#include "console/app/batch.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "console/archive/additional_data.h"
#include "console/archive/tree/tree_changes.h"
#include "console/reports/builtin_reports.h"
#include "console/reports/report_engine.h"
#include "console/reports/rtf_writer.h"
#include "console/update/additional_import.h"
#include "console/update/inventory.h"
#include "console/update/log_search.h"
#include "console/update/placement.h"
#include "console/update/update_inf.h"
#include "console/util/translator.h"
#include "console/util/strings_files.h"
#include "console/view/admin_exports.h"
#include "platform/api/file_system.h"
#include "platform/api/machine.h"
#include "platform/api/system_clock.h"
#include "platform/api/user_folders.h"
#include "shared/text/codepage.h"
#include "shared/text/date_time.h"
#include "shared/text/lines.h"
#include "shared/text/numbers.h"
#include "shared/text/upper_case.h"

namespace console::app {
using namespace console::update;
namespace {

using shared::text::Cp1251ToUtf8;
using shared::text::Ru;

struct Command {
  std::string_view name;
  std::string_view usage;
  std::string_view what;
};

constexpr Command kCommands[] = {
    {"log", "log [TEXT]", "prints the shown lines of the work log, filtered by TEXT"},
    {"inventory-test", "inventory-test", "checks the inventory numbers of the tree and prints the report"},
    {"import", "import FILE --index COLUMN --map FROM=LABEL... [--header] [--replace]",
     "fills the additional data from a tab-separated file"},
    {"place", "place", "places the new computers of the holding place (answers yes)"},
    {"create-base", "create-base",
     "writes the empty pair of tables into the base folder of a new installation (never over existing tables)"},
    {"update", "update [--trim N | --no-trim] [--load-changes] [--purge] [--no-workdir] [--place] FOLDER...",
     "reads the configuration files of the folders into the archive; --place answers yes to placing the new "
     "computers"},
    {"inventory-write", "inventory-write FOLDER...",
     "writes the computers' tree texts as their inventory numbers into the configuration files"},
    {"additional", "additional get PATH | additional set PATH FIELD=VALUE...",
     "prints a node's own and inherited fields and its journal entries, or writes its own fields (PATH: the "
     "node texts joined by \\ from a top-level node; an empty VALUE clears the field)"},
    {"export", "export hosts|mac-ip|static-ip --out FILE",
     "writes the network administrator's list of hosts, of MAC and IP addresses or of static IP addresses"},
    {"report", "report passport|card|svod|svod2|soft|user [--select PATH] [--template FILE] --out FILE",
     "writes a report: the passport or the accounting card of the computer PATH, the enterprise, owners' or "
     "software summary, or the user report of the template FILE (over PATH when given); the extension of the "
     "output (.rtf, .txt, .imp, and .pdf in the build with the windows) picks its format, .rtf when it has none"},
};

constexpr std::string_view kReportKinds[] = {"passport", "card", "svod", "svod2", "soft", "user"};

constexpr std::pair<std::string_view, console::view::ExportKind> kExportKinds[] = {
    {"hosts", console::view::ExportKind::kHosts},
    {"mac-ip", console::view::ExportKind::kMacIp},
    {"static-ip", console::view::ExportKind::kStaticIp},
};

void PrintHelp(std::ostream& out) {
  out << "Usage: ordla --batch COMMAND [options] [--home DIR]\n"
         "  --home DIR  the program folder (ordla.ini, ordla.log, protocols)\n"
         "Commands:\n";
  for (const Command& command : kCommands) out << "  " << command.usage << "\n      " << command.what << "\n";
}

void PrintLines(std::ostream& stream, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) stream << Cp1251ToUtf8(line) << "\n";
}

int BadArguments(std::ostream& err, const std::string& text) {
  err << Cp1251ToUtf8(text) << "\nTry: ordla --help\n";
  return kBatchBadArguments;
}

// The start-up questions (example tree, reindex) are answered no: a batch run never
// changes the archive beyond what its command asks for. A command may answer some
// questions itself (the update: the purge and the placement by their options).
class BatchQuestions : public archive::Questions {
 public:
  using Rule = std::function<std::optional<bool>(const std::string& question)>;
  explicit BatchQuestions(std::ostream& out) : out_(out) {}
  void set_answer(bool answer) { answer_ = answer; }
  void set_rule(Rule rule) { rule_ = std::move(rule); }
  archive::Answer Ask(const std::string& question, unsigned buttons, archive::MessageKind) override {
    const std::optional<bool> ruled = rule_ ? rule_(question) : std::nullopt;
    const bool yes = ruled.value_or(answer_);
    out_ << Cp1251ToUtf8(question) << (yes ? " -> yes" : " -> no") << "\n";
    if (yes) return (buttons & archive::kButtonYes) != 0 ? archive::Answer::kYes : archive::Answer::kYesToAll;
    return (buttons & archive::kButtonNo) != 0 ? archive::Answer::kNo : archive::ClosedAnswer(buttons);
  }
  void Show(archive::MessageKind, const std::string& message) override { out_ << Cp1251ToUtf8(message) << "\n"; }

 private:
  std::ostream& out_;
  bool answer_ = false;
  Rule rule_;
};

// Another console's save of the tree is waited for in real time, as the window does.
struct RealSleep : archive::tree::Sleeper {
  void Sleep(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

struct Parsed {
  std::string command;
  std::string home;
  std::vector<std::string> positional;
  std::vector<std::string> maps;
  std::optional<std::string> index;
  bool header = false;
  bool replace = false;
  bool help = false;
  // update
  std::optional<int> trim;
  bool no_trim = false;
  bool load_changes = false;
  bool purge = false;
  bool no_workdir = false;
  bool place = false;
  // export, report
  std::optional<std::string> out;
  // report
  std::optional<std::string> select;
  std::optional<std::string> template_file;
};

// Empty on success, else the complaint.
std::string Parse(const std::vector<std::string>& arguments, Parsed& parsed) {
  size_t at = 0;
  if (at < arguments.size() && arguments[at] == "--batch") ++at;
  for (; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    auto value = [&](std::string& into) -> bool {
      if (at + 1 >= arguments.size()) return false;
      into = arguments[++at];
      return true;
    };
    if (argument == "--help") {
      parsed.help = true;
    } else if (argument == "--home") {
      if (!value(parsed.home)) return "--home needs a folder";
    } else if (argument == "--index") {
      std::string index;
      if (!value(index)) return "--index needs a column";
      parsed.index = index;
    } else if (argument == "--map") {
      std::string map;
      if (!value(map) || map.find('=') == std::string::npos) return "--map needs FROM=LABEL";
      parsed.maps.push_back(map);
    } else if (argument == "--header") {
      parsed.header = true;
    } else if (argument == "--replace") {
      parsed.replace = true;
    } else if (argument == "--trim") {
      std::string count;
      if (!value(count)) return "--trim needs a number";
      const auto number = shared::text::ParseInteger(count);
      if (!number || *number < 0 || *number > 99) return "--trim needs a number from 0 to 99";
      parsed.trim = *number;
    } else if (argument == "--no-trim") {
      parsed.no_trim = true;
    } else if (argument == "--load-changes") {
      parsed.load_changes = true;
    } else if (argument == "--purge") {
      parsed.purge = true;
    } else if (argument == "--no-workdir") {
      parsed.no_workdir = true;
    } else if (argument == "--place") {
      parsed.place = true;
    } else if (argument == "--out") {
      std::string file;
      if (!value(file) || file.empty()) return "--out needs a file";
      parsed.out = file;
    } else if (argument == "--select") {
      std::string path;
      if (!value(path) || path.empty()) return "--select needs a PATH";
      parsed.select = path;
    } else if (argument == "--template") {
      std::string file;
      if (!value(file) || file.empty()) return "--template needs a file";
      parsed.template_file = file;
    } else if (argument.starts_with("--")) {
      return "unknown option " + argument;
    } else if (parsed.command.empty()) {
      parsed.command = argument;
    } else {
      parsed.positional.push_back(argument);
    }
  }
  if (parsed.help) return {};
  if (parsed.command.empty()) return "no command given";
  bool known = false;
  for (const Command& command : kCommands) known = known || command.name == parsed.command;
  if (!known) return "unknown command " + parsed.command;
  const bool is_import = parsed.command == "import";
  if (!is_import && (parsed.index || !parsed.maps.empty() || parsed.header || parsed.replace)) {
    return "options of import given to " + parsed.command;
  }
  const bool is_update = parsed.command == "update";
  if (!is_update && (parsed.trim || parsed.no_trim || parsed.load_changes || parsed.purge || parsed.no_workdir ||
                     parsed.place)) {
    return "options of update given to " + parsed.command;
  }
  if (parsed.trim && parsed.no_trim) return "--trim and --no-trim exclude each other";
  const bool is_export = parsed.command == "export";
  const bool is_report = parsed.command == "report";
  if (!is_export && !is_report && parsed.out) return "--out belongs to export and report";
  if (!is_report && (parsed.select || parsed.template_file)) return "options of report given to " + parsed.command;
  if (is_report) {
    if (parsed.positional.size() != 1) return "report needs one of passport, card, svod, svod2, soft, user";
    const std::string& kind = parsed.positional.front();
    if (std::find(std::begin(kReportKinds), std::end(kReportKinds), kind) == std::end(kReportKinds)) {
      return "report: unknown report " + kind + " (passport, card, svod, svod2, soft, user)";
    }
    if (!parsed.out) return "report needs --out FILE";
    if ((kind == "passport" || kind == "card") && !parsed.select) return "report " + kind + " needs --select PATH";
    if (kind == "user" && !parsed.template_file) return "report user needs --template FILE";
    if (kind != "user" && parsed.template_file) return "--template belongs to report user";
    return {};
  }
  if (is_export) {
    if (parsed.positional.size() != 1) return "export needs one of hosts, mac-ip, static-ip";
    bool kind_known = false;
    for (const auto& [name, kind] : kExportKinds) kind_known = kind_known || name == parsed.positional.front();
    if (!kind_known) return "export: unknown list " + parsed.positional.front() + " (hosts, mac-ip, static-ip)";
    if (!parsed.out) return "export needs --out FILE";
    return {};
  }
  if (parsed.command == "additional") {
    const std::string_view verb = parsed.positional.empty() ? std::string_view() : parsed.positional.front();
    if (verb != "get" && verb != "set") return "additional needs get or set";
    if (parsed.positional.size() < 2) return "additional " + std::string(verb) + " needs a PATH";
    if (verb == "get" && parsed.positional.size() != 2) return "additional get takes only a PATH";
    if (verb == "set" && parsed.positional.size() < 3) return "additional set needs at least one FIELD=VALUE";
    for (size_t i = 2; i < parsed.positional.size(); ++i) {
      if (parsed.positional[i].find('=') == std::string::npos) return "not FIELD=VALUE: " + parsed.positional[i];
    }
    return {};
  }
  if (is_update || parsed.command == "inventory-write") {
    if (parsed.positional.empty()) return parsed.command + " needs at least one FOLDER";
  } else if (is_import) {
    if (parsed.positional.size() != 1) return "import needs one FILE";
    if (!parsed.index) return "import needs --index COLUMN";
    if (parsed.maps.empty()) return "import needs at least one --map FROM=LABEL";
  } else if (parsed.positional.size() > (parsed.command == "log" ? 1u : 0u)) {
    return "too many arguments for " + parsed.command;
  }
  return {};
}

// The base folder and the two tables as the console's start-up finds them: the settings
// read as it reads them (a base written as ".\BASE\" lies in the program folder, not in
// the current one), a table missing under its configured name looked for under its
// default one.
struct ArchivePlace {
  std::string base;
  std::string device;  // as configured, relative to the base when inside it
  std::string other;
  bool device_found = false;
  bool other_found = false;
  // An older version's settings still in the base folder: the start-up moves them
  // beside the program first, and their base is known only then.
  bool settings_in_base = false;
};

ArchivePlace FindArchive(const std::string& home, const BatchSystem& system, const shared::Clock& clock) {
  archive::RunState state;
  archive::OrdlaSettings settings(home, std::string(), state, [](const std::string&) {}, clock,
                                  system.environment.defaults ? *system.environment.defaults
                                                              : archive::DefaultsForThisPlatform());
  (void)settings.ReadIni(true);
  const archive::SetupSettings& setup = settings.values().setup;
  ArchivePlace place;
  place.base = settings.base_folder();
  place.device = settings.DelPath(setup.device_table);
  place.other = settings.DelPath(setup.other_table);
  place.device_found =
      platform::FileExists(setup.device_table) || platform::FileExists(place.base + archive::kDeviceTableFile);
  place.other_found =
      platform::FileExists(setup.other_table) || platform::FileExists(place.base + archive::kOtherTableFile);
  const std::string settings_name(archive::kSettingsFileName);
  place.settings_in_base = !platform::FileExists(home + settings_name) &&
                           platform::FileExists(home + "BASE" + std::string(1, platform::PathSeparator()) +
                                                settings_name);
  return place;
}

// A program folder without an archive would otherwise run the whole start-up of a first
// installation (an example-tree question, a first-run tree, help_rus.bak, ordla.log, a
// failed version change) before the missing tables stop the command.
std::optional<int> RefuseWithoutArchive(const std::string& command, const ArchivePlace& place,
                                        const std::string& home, std::ostream& err) {
  if (place.device_found || place.other_found || place.settings_in_base) return std::nullopt;
  err << "ordla --batch " << command << ": the base folder " << Cp1251ToUtf8(place.base)
      << " holds no tables (" << Cp1251ToUtf8(place.device) << ", " << Cp1251ToUtf8(place.other)
      << "); make them with: ordla --batch create-base --home " << Cp1251ToUtf8(home) << "\n";
  return kBatchBadArguments;
}

// The tables a new installation starts with; the console itself never creates them at
// start-up, so an installation made without the shipped pair gets them here.
int RunCreateBase(const ArchivePlace& place, const shared::Clock& clock, std::ostream& out, std::ostream& err) {
  const std::string& base = place.base;
  const std::string& device = place.device;
  const std::string& other = place.other;
  for (const std::string& name : {device, other}) {
    if (!IsPlainFileName(name)) {
      err << "ordla --batch create-base: not a table file name: " << Cp1251ToUtf8(name) << "\n";
      return kBatchFailure;
    }
    if (platform::FileExists(base + name)) {
      err << "ordla --batch create-base: " << Cp1251ToUtf8(base + name) << " exists already\n";
      return kBatchFailure;
    }
  }
  if (!util::ForceFolders(base)) {
    err << "ordla --batch create-base: cannot create " << Cp1251ToUtf8(base) << "\n";
    return kBatchFailure;
  }
  if (shared::Status created = archive::CreateEmptyTables(base, clock.Now(), device, other); !created) {
    err << Cp1251ToUtf8(created.error().Text()) << "\n";
    return kBatchFailure;
  }
  out << Cp1251ToUtf8(base + device) << "\n" << Cp1251ToUtf8(base + other) << "\n";
  return kBatchSuccess;
}

int RunLog(const Parsed& parsed, const std::string& home, std::ostream& out) {
  LogSearch search(home + std::string(archive::kLogFileName));
  search.TranslateElements();
  search.SetSearchText(parsed.positional.empty() ? std::string() : parsed.positional.front());
  for (const LogLine& line : search.FindLog()) out << Cp1251ToUtf8(line.text) << "\n";
  return kBatchSuccess;
}

// The index column by its name, else by its 1-based number.
int FindColumn(const std::vector<std::string>& names, const std::string& wanted) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == wanted || TrimText(names[i]) == wanted) return static_cast<int>(i);
  }
  char* end = nullptr;
  const long number = std::strtol(wanted.c_str(), &end, 10);
  if (end != wanted.c_str() && *end == '\0' && number >= 1 && static_cast<size_t>(number) <= names.size()) {
    return static_cast<int>(number - 1);
  }
  return -1;
}

int RunImport(const Parsed& parsed, archive::ConsoleCore& core, const shared::Clock& clock, std::ostream& out,
              std::ostream& err) {
  AdditionalDataImport import(core.tables().other(), core.model(), clock);
  if (shared::Status opened = import.OpenFile(parsed.positional.front()); !opened) {
    err << Cp1251ToUtf8(opened.error().message) << "\n";
    return kBatchFailure;
  }
  const int column = FindColumn(import.column_names(), *parsed.index);
  if (column < 0) {
    err << "no column " << Cp1251ToUtf8(*parsed.index) << " in " << Cp1251ToUtf8(parsed.positional.front()) << "\n";
    return kBatchFailure;
  }
  import.SetIndexColumn(column);
  import.SetHasHeader(parsed.header);
  import.SetReplace(parsed.replace);
  for (const std::string& map : parsed.maps) {
    const size_t equals = map.find('=');
    const std::string label = map.substr(equals + 1);
    if (AdditionalFieldName(label).empty()) {
      err << "no field labelled " << Cp1251ToUtf8(label) << "\n";
      return kBatchFailure;
    }
    import.AddMapping(map.substr(0, equals), label);
  }
  const shared::Status run = import.Run();
  PrintLines(out, import.protocol());
  const ImportCounters& counters = import.counters();
  out << "lines read: " << counters.lines_read << ", added: " << counters.added << ", replaced: " << counters.replaced
      << ", errors: " << counters.errors << "\n";
  import.Close();
  if (!run) {
    err << Cp1251ToUtf8(run.error().Text()) << "\n";
    return kBatchFailure;
  }
  return kBatchSuccess;
}

int RunInventoryTest(archive::ConsoleCore& core, const shared::Clock& clock, const std::string& home,
                     std::ostream& out, std::ostream& err) {
  TInvVedom vedom(core.model(), core.tables().other(), clock, home);
  const TestOutcome test = vedom.MakeTest();
  PrintLines(out, test.report);
  if (!test.message.empty()) out << Cp1251ToUtf8(test.message) << "\n";
  if (!test.status) {
    err << Cp1251ToUtf8(test.status.error().Text()) << "\n";
    return kBatchFailure;
  }
  return kBatchSuccess;
}

int RunInventoryWrite(const Parsed& parsed, archive::ConsoleCore& core, const shared::Clock& clock,
                      const std::string& home, std::ostream& out, std::ostream& err) {
  TInventoryNum writer(core.model(), clock, home);
  writer.FormCreate();
  for (const std::string& folder : parsed.positional) writer.AddFolder(folder);
  const InventoryRunOutcome run = writer.BitBtn1Click();
  PrintLines(out, run.protocol);
  PrintLines(out, run.messages);
  if (!run.status) {
    err << Cp1251ToUtf8(run.status.error().Text()) << "\n";
    return kBatchFailure;
  }
  return kBatchSuccess;
}

int RunAdditional(const Parsed& parsed, archive::ConsoleCore& core, const shared::Clock& clock, std::ostream& out,
                  std::ostream& err) {
  auto& model = core.model();
  // Arguments come in the system's code page, as main passes them.
  const std::string& path = parsed.positional[1];
  const archive::tree::NodeHandle node = archive::FindNodeByPath(model, path);
  if (node == archive::tree::kNoNode) {
    err << "ordla --batch additional: no node " << Cp1251ToUtf8(shared::text::OneLine(path)) << "\n";
    return kBatchFailure;
  }
  archive::ArchiveTable& table = core.tables().other();
  const auto rows_of = [&table](const std::string& uno) { return table.Rows(uno); };
  archive::MainData data = archive::LoadMainData(model, node, rows_of);
  if (parsed.positional.front() == "set") {
    for (size_t i = 2; i < parsed.positional.size(); ++i) {
      const std::string& assignment = parsed.positional[i];
      const size_t equals = assignment.find('=');
      const std::string_view name = std::string_view(assignment).substr(0, equals);
      const std::string value = assignment.substr(equals + 1);
      const auto field = std::find(archive::kMainFieldNames.begin(), archive::kMainFieldNames.end(), name);
      if (name == archive::kMainFileName) {
        data.file = value;
      } else if (field != archive::kMainFieldNames.end()) {
        data.Set(static_cast<size_t>(field - archive::kMainFieldNames.begin()), value);
      } else {
        err << "ordla --batch additional: unknown field " << Cp1251ToUtf8(shared::text::OneLine(name)) << "\n";
        return kBatchFailure;
      }
    }
    const std::string uno = model.NodeUno(node, clock);
    // The same work-log line as a write from the window, so a scripted change is traceable.
    if (core.log().enabled()) (void)core.log().Log(Ru("Изменение доп.данных для ") + model.Text(node));
    if (const shared::Status written = archive::WriteMainData(table, uno, data); !written) {
      err << "ordla --batch additional: " << Cp1251ToUtf8(written.error().Text()) << "\n";
      return kBatchFailure;
    }
    out << "written: " << Cp1251ToUtf8(shared::text::OneLine(path)) << "\n";
    return kBatchSuccess;
  }
  for (size_t i = 0; i < archive::kMainFieldNames.size(); ++i) {
    const archive::MainField& field = data.fields[i];
    if (field.text.empty()) continue;
    out << archive::kMainFieldNames[i] << "=" << Cp1251ToUtf8(shared::text::OneLine(field.text));
    if (!field.own) out << " (inherited from " << Cp1251ToUtf8(shared::text::OneLine(model.Text(field.from))) << ")";
    out << "\n";
  }
  if (!data.file.empty()) out << archive::kMainFileName << "=" << Cp1251ToUtf8(shared::text::OneLine(data.file)) << "\n";
  const archive::tree::TNodeRec* record = model.Record(node);
  if (record == nullptr || record->UNO.empty()) return kBatchSuccess;
  const std::vector<archive::TableRow> rows = table.Rows(record->UNO);
  const std::vector<archive::Journal> journals = archive::BuildJournals(core.settings().values());
  for (const archive::JournalEntry& entry : archive::JournalEntries(rows, static_cast<int>(journals.size()))) {
    const archive::JournalValues values = archive::LoadJournalValues(rows, entry.group);
    out << "journal " << Cp1251ToUtf8(journals[entry.journal].name) << ": " << Cp1251ToUtf8(entry.caption);
    for (size_t c = 0; c < values.fields.size(); ++c) {
      if (!values.fields[c].empty()) {
        out << " | " << Cp1251ToUtf8(journals[entry.journal].captions[c]) << "="
            << Cp1251ToUtf8(shared::text::OneLine(values.fields[c]));
      }
    }
    if (!values.file.empty()) out << " | File_2=" << Cp1251ToUtf8(shared::text::OneLine(values.file));
    out << "\n";
  }
  return kBatchSuccess;
}

// The extension of the output picks the format; a name without one gets ".rtf" (".txt"
// for the software summary's tree), and a name that has one keeps it as it is (the
// software summary's tree is saved as text under ".txt" instead of an .rtf or .imp).
struct ReportOutput {
  std::string file;
  std::string format;  // "rtf", "txt", "imp", "pdf", or the unknown extension
};

ReportOutput OutputOf(const std::string& name, bool tree) {
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == name.size()) {
    return {name + (tree ? ".txt" : ".rtf"), tree ? "txt" : "rtf"};
  }
  return {name, shared::text::UpperCaseLatin(name.substr(dot + 1)) == "RTF"   ? "rtf"
                : shared::text::UpperCaseLatin(name.substr(dot + 1)) == "TXT" ? "txt"
                : shared::text::UpperCaseLatin(name.substr(dot + 1)) == "IMP" ? "imp"
                : shared::text::UpperCaseLatin(name.substr(dot + 1)) == "PDF" ? "pdf"
                                                                               : name.substr(dot + 1)};
}

int RunReport(const Parsed& parsed, archive::ConsoleCore& core, const shared::Clock& clock, BatchQuestions& questions,
              const PdfWriter& write_pdf, std::ostream& out, std::ostream& err) {
  const std::string& kind = parsed.positional.front();
  const std::string prefix = "ordla --batch report " + kind + ": ";
  ReportOutput output = OutputOf(*parsed.out, kind == "soft");
  if (output.format == "pdf" && !write_pdf) {
    err << prefix << "PDF needs the windowed build; write .rtf, .txt or .imp\n";
    return kBatchBadArguments;
  }
  if (output.format != "rtf" && output.format != "txt" && output.format != "imp" && output.format != "pdf") {
    err << prefix << "unknown output type ." << output.format << " (.rtf, .txt, .imp, .pdf)\n";
    return kBatchBadArguments;
  }
  auto& model = core.model();
  archive::tree::NodeHandle node = archive::tree::kNoNode;
  if (parsed.select) {
    // The arguments come in the system's code page (main converts them).
    node = archive::FindNodeByPath(model, *parsed.select);
    if (node == archive::tree::kNoNode) {
      err << prefix << "no node " << Cp1251ToUtf8(*parsed.select) << "\n";
      return kBatchBadArguments;
    }
  }
  if ((kind == "passport" || kind == "card") && !model.IsComputer(node)) {
    err << prefix << Cp1251ToUtf8(*parsed.select) << " is not a computer\n";
    return kBatchBadArguments;
  }
  reports::BuiltinSources sources;
  sources.model = &model;
  sources.device_rows = [&core](const std::string& mac) { return core.tables().device().Rows(mac); };
  sources.other_rows = [&core](const std::string& uno) { return core.tables().other().Rows(uno); };
  sources.today = shared::text::ShortDate(clock.Now(), shared::text::DateTimeFormats{});
  std::string content;
  reports::RichText text;
  if (kind == "passport") {
    console::view::ConfigurationView configuration(core.settings().values().setup.smart_code);
    const console::view::NodeView shown =
        console::view::ViewOfNode(model, node, core.tables().device(), configuration, core.settings());
    text = reports::MakePasport(sources, node, shown.computer_view);
  } else if (kind == "card") {
    text = reports::MakeUk(sources, node);
  } else if (kind == "svod") {
    text = reports::MakeSvod(sources).text;
  } else if (kind == "svod2") {
    text = reports::MakeSvod2(sources).text;
  } else if (kind == "soft") {
    // The window shows this one as a tree, and a tree is saved as indented text.
    content = reports::IndentedText(reports::MakeSoft(sources).tree);
  } else {
    reports::TReportsSetup setup(model.extra_kind_names());
    // A missing template is an error here; the window would offer the sample instead.
    const bool exists = platform::FileExists(*parsed.template_file);
    const shared::Status loaded =
        exists ? setup.LoadReportsFromFile(*parsed.template_file, questions) : shared::Status();
    if (!exists || !loaded) {
      err << prefix << "the template " << Cp1251ToUtf8(*parsed.template_file) << " cannot be read";
      if (!loaded) err << ": " << Cp1251ToUtf8(loaded.error().Text());
      err << "\n";
      return kBatchBadArguments;
    }
    reports::ExpandOptions options;
    options.selected = node != archive::tree::kNoNode ? node : model.First();
    text = reports::MakeUserReports(setup, reports::SourcesOf(core, sources.today), options).output;
  }
  // The tree is text whatever type was asked for; its file says so.
  if (kind == "soft" && output.format != "txt") {
    output.file = output.file.substr(0, output.file.rfind('.')) + ".txt";
  }
  if (kind != "soft" && output.format == "pdf") {
    if (const shared::Status printed = write_pdf(text, output.file); !printed) {
      err << prefix << "cannot write " << Cp1251ToUtf8(output.file) << ": " << Cp1251ToUtf8(printed.error().Text())
          << "\n";
      return kBatchFailure;
    }
    out << "written: " << Cp1251ToUtf8(output.file) << "\n";
    return kBatchSuccess;
  }
  if (kind != "soft") {
    content = output.format == "rtf"   ? reports::WriteRtf(text)
              : output.format == "txt" ? reports::PlainTextFile(text)
                                       : reports::ImpFile(text, ';');
  }
  if (const shared::Status written = platform::ReplaceFile(output.file, content); !written) {
    err << prefix << "cannot write " << Cp1251ToUtf8(output.file) << ": " << Cp1251ToUtf8(written.error().Text())
        << "\n";
    return kBatchFailure;
  }
  out << "written: " << Cp1251ToUtf8(output.file) << "\n";
  return kBatchSuccess;
}

int RunExport(const Parsed& parsed, archive::ConsoleCore& core, std::ostream& out, std::ostream& err) {
  console::view::ExportKind kind = console::view::ExportKind::kHosts;
  for (const auto& [name, k] : kExportKinds) {
    if (name == parsed.positional.front()) kind = k;
  }
  auto lines = console::view::ForAdmins(core.tables().device(), kind);
  if (!lines) {
    err << "ordla --batch export: " << Cp1251ToUtf8(lines.error().Text()) << "\n";
    return kBatchFailure;
  }
  if (shared::Status saved = console::view::SaveExport(*parsed.out, *lines); !saved) {
    err << "ordla --batch export: cannot write " << Cp1251ToUtf8(*parsed.out) << ": "
        << Cp1251ToUtf8(saved.error().Text()) << "\n";
    return kBatchFailure;
  }
  out << Cp1251ToUtf8(*parsed.out) << ": " << lines->size() - 1 << " lines\n";
  return kBatchSuccess;
}

// "folder 2/3, file 140/1000" drawn over itself.
class ProgressLine {
 public:
  explicit ProgressLine(std::ostream* stream) : stream_(stream) {}
  ~ProgressLine() {
    if (stream_ && drawn_) *stream_ << "\n" << std::flush;
  }
  void Show(const UpdateProgress& progress) {
    if (!stream_) return;
    const bool folder_changed = progress.folders_done != last_folder_;
    if (!folder_changed && progress.files_done != progress.files_total && progress.files_done - last_file_ < 25) return;
    last_folder_ = progress.folders_done;
    last_file_ = progress.files_done;
    *stream_ << "\rfolder " << progress.folders_done << "/" << progress.folders_total << ", file "
             << progress.files_done << "/" << progress.files_total << "   " << std::flush;
    drawn_ = true;
  }

 private:
  std::ostream* stream_;
  bool drawn_ = false;
  int last_folder_ = -1;
  int last_file_ = 0;
};

int RunUpdate(const Parsed& parsed, archive::ConsoleCore& core, const shared::Clock& clock, BatchQuestions& questions,
              std::ostream* progress_stream, std::ostream& out, std::ostream& err) {
  // The dialog stores its copy options on every start; the options of one batch run
  // are not meant to become the console's settings.
  archive::SetupSettings& setup = core.settings().values().setup;
  struct KeepCopyOptions {
    archive::SetupSettings& setup;
    bool use_work_dir;
    std::string work_dir;
    ~KeepCopyOptions() {
      setup.use_work_dir = use_work_dir;
      setup.work_dir = work_dir;
    }
  } keep{setup, setup.use_work_dir, setup.work_dir};
  TUpdateInf update(core, clock, questions);
  update.FormCreate();
  update.FormActivate();
  UpdateOptions& options = update.options();
  options.folders.clear();
  for (const std::string& folder : parsed.positional) options.folders.push_back({folder, true});
  options.purge = parsed.purge;
  options.load_changes = parsed.load_changes;
  if (parsed.no_trim) options.trim_journal = false;
  if (parsed.trim) options.keep_entries = *parsed.trim;
  if (parsed.no_workdir) options.copy_files = false;

  const std::string purge_question = util::Translate(
      4313, Ru("Вы действительно хотите очистить\r\nбазу конфигураций компьютеров\r\nот неиспользуемых MAC-адресов ?"));
  const std::string place_question = PlacementText(kMsgAskMove);
  questions.set_rule([&](const std::string& question) -> std::optional<bool> {
    if (question == purge_question) return parsed.purge;
    if (question == place_question) return parsed.place;
    return std::nullopt;
  });
  // The work folder's creation question is the only other one: a batch run creates it.
  questions.set_answer(true);
  ProgressLine line(progress_stream);
  update.set_progress([&line](const UpdateProgress& progress) { line.Show(progress); });
  const StartResult started = update.Start();
  questions.set_rule({});
  questions.set_answer(false);
  PrintLines(out, update.protocol());
  const UpdProtokol& c = update.counters();
  out << "folders: " << c.folders << ", files: " << c.files << ", configurations: " << c.configs
      << ", new: " << c.new_configs << ", placed: " << c.placed << "\n";
  if (!started.status) {
    err << Cp1251ToUtf8(started.status.error().Text()) << "\n";
    return kBatchFailure;
  }
  if (!started.ran) {
    err << (started.message.empty() ? std::string("ordla --batch update: nothing was loaded")
                                    : Cp1251ToUtf8(started.message))
        << "\n";
    return kBatchFailure;
  }
  return kBatchSuccess;
}

int RunPlace(archive::ConsoleCore& core, BatchQuestions& questions, std::ostream& out, std::ostream& err) {
  PlacementRules rules = PlacementRules::FromSettings(core.settings().values().new_comp_distrib);
  archive::ArchiveTable& device = core.tables().device();
  const DeviceRows rows = [&device](const std::string& mac) { return device.Rows(mac); };
  std::vector<std::string> protocol;
  const std::string& work_dir = core.settings().values().setup.work_dir;
  const std::string working_folder = work_dir.empty() ? core.settings().program_folder() : work_dir;
  (void)util::ForceFolders(working_folder);
  questions.set_answer(true);
  MoveCommandOutcome moved;
  archive::tree::RecordPlacement(core.store(), core.model(), [&] {
    moved = MoveCommand(core.model(), rows, rules, questions, protocol, working_folder);
  });
  questions.set_answer(false);
  PrintLines(out, protocol);
  out << Cp1251ToUtf8(PlacementText(kMsgPlacedCount)) << " " << moved.pass.placed << "\n";
  if (!moved.status) {
    err << Cp1251ToUtf8(moved.status.error().Text()) << "\n";
    return kBatchFailure;
  }
  return kBatchSuccess;
}

}  // namespace

BatchSystem SystemForThisComputer() {
  BatchSystem system;
  if (auto machine = platform::OpenMachine()) {
    platform::Identity& m = (*machine)->identity();
    system.environment.logon_name = m.UserName();
    system.environment.computer_name = m.ComputerName();
    const std::string executable = m.ExecutablePath();
    system.environment.executable_path = executable;
    size_t cut = executable.size();
    while (cut > 0 && !platform::IsPathSeparator(executable[cut - 1])) --cut;
    system.executable_folder = executable.substr(0, cut);
  }
  return system;
}

namespace {

bool FolderWritable(const std::string& folder) {
  if (folder.empty() || !platform::FolderExists(folder)) return false;
  const std::string probe = util::IncludeBackslash(folder) + ".ordla_write_probe";
  if (!platform::ReplaceFile(probe, "").ok()) return false;
  (void)platform::RemoveFile(probe);
  return true;
}

}  // namespace

std::string DefaultHome(const BatchSystem& system) {
  if (FolderWritable(system.executable_folder)) return util::IncludeBackslash(system.executable_folder);
  return util::IncludeBackslash(platform::UserDataFolder()) + "ordla" + std::string(1, platform::PathSeparator());
}

int RunBatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  return RunBatch(arguments, out, err, SystemForThisComputer());
}

int RunBatch(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
             const BatchSystem& system) {
  Parsed parsed;
  if (const std::string complaint = Parse(arguments, parsed); !complaint.empty()) return BadArguments(err, complaint);
  if (parsed.help) {
    PrintHelp(out);
    return kBatchSuccess;
  }
  const std::string home = parsed.home.empty() ? DefaultHome(system) : util::IncludeBackslash(parsed.home);
  if (parsed.command == "log") return RunLog(parsed, home, out);

  const shared::Clock& clock = system.clock ? *system.clock : platform::SystemClock();
  const ArchivePlace place = FindArchive(home, system, clock);
  if (parsed.command == "create-base") return RunCreateBase(place, clock, out, err);
  if (auto refused = RefuseWithoutArchive(parsed.command, place, home, err)) return *refused;
  RealSleep sleeper;
  BatchQuestions questions(out);
  archive::ConsoleCore core(home, clock, sleeper, questions, system.environment);
  const archive::CoreOutcome started = core.StartUp();
  if (!started.go_on) {
    PrintLines(err, started.messages);
    PrintLines(err, started.failures);
    return kBatchFailure;
  }
  for (const std::string& message : started.messages) {
    if (std::find(started.failures.begin(), started.failures.end(), message) == started.failures.end()) {
      out << Cp1251ToUtf8(message) << "\n";
    }
  }
  // A failed backup does not stop the command, as it does not stop the window's start,
  // but the run reports it and does not end as a success.
  PrintLines(err, started.failures);
  int result = kBatchSuccess;
  const archive::CoreOutcome activated = core.FirstActivation();
  PrintLines(out, activated.messages);
  const bool changing = parsed.command != "log" && parsed.command != "inventory-test" && parsed.command != "export" &&
                        parsed.command != "report" &&
                        !(parsed.command == "additional" && parsed.positional.front() == "get");
  if (!activated.go_on) {
    result = kBatchFailure;
  } else if (changing && core.ProtectData()) {
    err << "ordla --batch " << parsed.command << ": the archive may not be changed in this run";
    if (!core.protection().label.empty()) err << " (" << Cp1251ToUtf8(core.protection().label) << ")";
    err << "\n";
    result = kBatchFailure;
  } else if (parsed.command == "import") {
    result = RunImport(parsed, core, clock, out, err);
  } else if (parsed.command == "inventory-test") {
    result = RunInventoryTest(core, clock, home, out, err);
  } else if (parsed.command == "place") {
    result = RunPlace(core, questions, out, err);
  } else if (parsed.command == "inventory-write") {
    result = RunInventoryWrite(parsed, core, clock, home, out, err);
  } else if (parsed.command == "additional") {
    result = RunAdditional(parsed, core, clock, out, err);
  } else if (parsed.command == "export") {
    result = RunExport(parsed, core, out, err);
  } else if (parsed.command == "report") {
    result = RunReport(parsed, core, clock, questions, system.write_pdf, out, err);
  } else if (parsed.command == "update") {
    result = RunUpdate(parsed, core, clock, questions, system.progress, out, err);
  }
  const bool failed_before_close = core.state().failure;
  const archive::CoreOutcome closed = core.Close();
  // What fails at the end of a run (the tree's save, the additional data's pack) fails
  // the run as well.
  const bool failed_at_close =
      closed.failed || (parsed.command == "update" && !failed_before_close && core.state().failure);
  if (result == kBatchSuccess && failed_at_close) {
    if (closed.failed) err << "ordla --batch " << parsed.command << ": the structure tree was not saved\n";
    result = kBatchFailure;
  }
  PrintLines(result == kBatchSuccess ? out : err, closed.messages);
  if (!started.failures.empty()) result = kBatchFailure;
  return result;
}

}  // namespace console::app

// The road of configuration files through the system: the real agent writes them on
// fixture machines into one folder, the real console loads them into its archive,
// places the new computers and writes their inventory numbers back.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/tables.h"
#include "console/archive/tree/tree_model.h"
#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"
#include "tests/support/fake_questions.h"
#include "tests/support/fleet/fleet_generator.h"
#include "tests/support/console_in_process.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using console::archive::TableRow;
using console::archive::tree::kKindComputer;
using console::archive::tree::kKindDepartment;
using console::archive::tree::kKindEmployee;
using console::archive::tree::kKindMac;
using console::archive::tree::kNoNode;
using console::archive::tree::NodeHandle;
using console::archive::tree::TreeModel;
using shared::text::Cp1251ToUtf8;
using shared::text::Ru;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

constexpr shared::text::DateTime kNow{2024, 3, 5, 14, 7, 0, 0};

struct Output {
  int status = -1;
  std::string out;  // stdout, UTF-8
  std::string err;
};

// The redirection stands at the end, so `command` has to be one simple command, and err_file must
// hold no single quote. The file is read after the run and was emptied at its start, so it has the
// messages of this run alone.
Output RunShell(const std::string& command, const std::string& err_file) {
  const test_support::RunResult run = test_support::RunCommand(command + " 2>'" + err_file + "'");
  return Output{run.status, run.output, ReadBytes(err_file)};
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Stays in CP1251, as ordla.ini and the rows of the tables do, so it can be joined with Ru()
// texts. The programs' own output is compared as UTF-8.
std::string ThisUser() {
  const passwd* entry = ::getpwuid(::geteuid());
  return shared::text::UpperCaseConsole(Ru(entry && entry->pw_name ? entry->pw_name : "unknown"));
}

// One computer of the office as the agent sees it.
struct Machine {
  std::string computer_name;
  std::string mac;
  std::string ip;
  // The order counts: computer name, surname, first name, patronymic. They reach the table as
  // Param_1 to Param_4 of the group Info, and the placement makes from the last three the name it
  // looks for in the tree.
  std::vector<std::string> arguments;  // UTF-8, as typed on the command line
};

// For one machine only the clock speed and the time vary between calls, so the speed is the one
// change of hardware that the agent can find. The computer name stands in both [Identity] and
// [Hosts], where it leads to the address.
std::string MachineIni(const Machine& m, int mhz, const std::string& now) {
  return "[Identity]\r\nComputerName=" + m.computer_name + "\r\nUserName=user\r\n[Adapters]\r\n0=" + m.mac +
         " FE\r\n[Hosts]\r\n" + m.computer_name + "=" + m.ip +
         "\r\n[System]\r\nMemoryMb=512\r\nProcessorCount=1\r\n[Clock]\r\nNow=" + now +
         "\r\n[Windows]\r\nMajor=5\r\nMinor=1\r\nBuild=2600\r\nServicePack=Service Pack 3\r\n[Processor]\r\nMhz=" +
         std::to_string(mhz) +
         "\r\n[CPUID]\r\nLeaf0=0000000D 756E6547 6C65746E 49656E69\r\nLeaf1=00000F29 00000009 00000000 00800000\r\n"
         "[Drives]\r\nC=fixed;SYSTEM;1A2B3C4D;NTFS;40000;20000\r\n";
}

// A fixture machine folder whose agent writes into the office's shared folder.
class AgentMachine {
 public:
  // The computer name goes into the registry and machine.ini from the same field, so the two
  // sources agree. Set() at the end writes the first machine.ini, which makes the object ready for
  // Run() at once.
  AgentMachine(const Machine& machine, const std::string& output_folder) : machine_(machine) {
    std::filesystem::create_directories(dir_.path() / "program");
    std::filesystem::create_directories(dir_.path() / "temp");
    std::filesystem::create_directories(dir_.path() / "registry");
    WriteBytes(File("registry/system.reg"),
               "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\ComputerName\\ComputerName]"
               "\r\n\"ComputerName\"=\"" +
                   machine.computer_name + "\"\r\n");
    WriteBytes(File("program/mevrix.ini"),
               "[Program]\r\nAutor=test\r\nClearThisFile=0\r\nOutputDir=" + output_folder + "\r\n");
    Set(2400, "05.03.2004 09:07:03");
  }
  // Replaces the whole of machine.ini and leaves the rest of the folder alone, so a second Run()
  // works on the same machine with whatever the first one kept there.
  void Set(int mhz, const std::string& now) { WriteBytes(File("machine.ini"), MachineIni(machine_, mhz, now)); }
  Output Run() const {
    // The environment variable puts the fixture folder in the place of a real machine. The
    // argument list may be empty, as in the hosts test; the agent then runs without parameters.
    std::string command = "INVENTORY_FIXTURE_MACHINE=" + Quote(dir_.path().string()) + " " + Quote(MEVRIX_BINARY);
    for (const std::string& argument : machine_.arguments) command += " " + Quote(argument);
    return RunShell(command + " </dev/null", File("mevrix.err"));
  }

 private:
  std::string File(const std::string& relative) const { return (dir_.path() / relative).string(); }
  Machine machine_;
  TempDir dir_;
};

// The console's program folder with a fresh base, and the user's folders of its runs.
class Console {
 public:
  Console() {
    std::filesystem::create_directories(base_);
    std::filesystem::create_directories(home_);
    EXPECT_TRUE(console::archive::CreateEmptyTables(base_, kNow).ok());
    // Placement: surname in full, first name and patronymic shortened to one letter
    // with a dot; new nodes are named "Компьютер" + the computer name.
    WriteBytes(program_ + "ordla.ini",
               "[Program]\r\nMainProgram=" + program_ + "ordla " + std::string(console::archive::kVersion) +
                   "\r\n[Users]\r\nADMIN=0\r\n" + ThisUser() +
                   "=0\r\n[NewCompDistrib]\r\nNC5=11\r\nValue3=1\r\nValue4=1\r\nValue5=1\r\nValue6=1\r\n"
                   "NCN1=105\r\n");
  }

  Output Ordla(const std::vector<std::string>& arguments) const {
    std::string command = "HOME=" + Quote(home_) + " XDG_DATA_HOME=" + Quote(home_ + "/share") + " " +
                          Quote(ORDLA_BINARY) + " --batch";
    for (const std::string& argument : arguments) command += " " + Quote(argument);
    return RunShell(command + " --home " + Quote(program_) + " </dev/null", program_ + "ordla.err");
  }

  // Starts a console core in this process over the same folder, lets `work` see or
  // change the tree, and closes it (which saves the tree as the console does).
  void WithTree(const std::function<void(TreeModel&)>& work) const {
    (void)test_support::WithConsoleTree(program_, program_, kNow, work);
  }


  // Read by the table code in this process, so the texts are CP1251 and can have trailing blanks,
  // which the helpers below trim. Each MAC asked for gets an entry, an empty one if it has no
  // rows. If the table does not open the map is empty, and the at() calls of the tests throw.
  std::map<std::string, std::vector<TableRow>> DeviceRows(const std::vector<std::string>& macs) const {
    shared::FixedClock clock{kNow};
    console::archive::ArchiveTables tables(base_ + console::archive::kDeviceTableFile,
                                           base_ + console::archive::kOtherTableFile, clock, [](const std::string&) {});
    std::map<std::string, std::vector<TableRow>> rows;
    if (!tables.OpenTable(tables.device())) return rows;
    for (const std::string& mac : macs) rows[mac] = tables.device().Rows(mac);
    return rows;
  }

  const std::string& program() const { return program_; }

 private:
  TempDir dir_;
  std::string program_ = dir_.path().string() + "/program/";
  std::string base_ = program_ + "BASE/";
  std::string home_ = dir_.path().string() + "/home";
};

std::string Trim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

using Row = std::tuple<std::string, std::string, std::string>;  // group, name, text

// A set drops order and repeats, so equal results mean the same distinct rows, not the same number
// of them; CountRows() is there for numbers.
std::set<Row> RowsBut(const std::vector<TableRow>& rows, const std::string& group) {
  std::set<Row> kept;
  for (const TableRow& row : rows) {
    if (Trim(row.group) != group) kept.insert({Trim(row.group), Trim(row.name), Trim(row.text)});
  }
  return kept;
}

// The group has to match whole but the text only by its start, so entries with different tails,
// such as the folder they name, count together.
int CountRows(const std::vector<TableRow>& rows, const std::string& group, const std::string& text_start) {
  return static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](const TableRow& row) {
    return Trim(row.group) == group && row.text.starts_with(text_start);
  }));
}

// All three parts must be equal after trimming. An empty name in `wanted` stands for a blank
// field, not for any name.
bool HasRow(const std::vector<TableRow>& rows, const Row& wanted) {
  return std::any_of(rows.begin(), rows.end(), [&](const TableRow& row) {
    return Row{Trim(row.group), Trim(row.name), Trim(row.text)} == wanted;
  });
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Where each computer of the tree hangs: MAC -> (computer node text, parent text).
std::map<std::string, std::pair<std::string, std::string>> ComputersOf(TreeModel& model) {
  // The key is the MAC, so two computer nodes with one MAC fold into a single entry and show up as
  // a wrong size. A computer at the top level gets an empty parent text.
  std::map<std::string, std::pair<std::string, std::string>> found;
  for (NodeHandle node : model.PreOrder()) {
    if (!model.IsComputer(node)) continue;
    const NodeHandle parent = model.Parent(node);
    found[model.ComputerMac(node)] = {model.Text(node), parent == kNoNode ? std::string() : model.Text(parent)};
  }
  return found;
}

// The MACs matter for the order: 0050BA000003 sorts before those with 00A0C9, and the test expects
// it to be tried before PC-01 is placed. Of the three people only Иванов gets a node in the tree,
// so just one computer can be placed.
const std::vector<Machine> kOffice = {
    {"PC-01", "00A0C9000001", "192.168.0.11", {"PC-01", "Иванов", "Петр", "Сергеевич"}},
    {"PC-02", "00A0C9000002", "192.168.0.12", {"PC-02", "Петрова", "Анна", "Николаевна"}},
    {"PC-03", "0050BA000003", "192.168.0.13", {"PC-03", "Сидоров", "Олег", "Ильич"}},
};
constexpr size_t kChanged = 2;  // the machine whose clock changed between two runs

TEST(UpdateEndToEnd, AgentFilesReachTheArchiveTheTreeAndBackTheFiles) {
  TempDir shared_dir;
  const std::string data = shared_dir.path().string() + "/DATA/";
  std::filesystem::create_directories(data);
  std::vector<std::string> macs;
  for (size_t i = 0; i < kOffice.size(); ++i) {
    SCOPED_TRACE(kOffice[i].computer_name);
    // Lives for one turn of the loop with a folder of its own, so only the files in the shared
    // folder go on to the console.
    AgentMachine agent(kOffice[i], data);
    const Output first = agent.Run();
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    // The same object runs twice, so the agent finds its earlier result with 2400 MHz and notes
    // the change to 2000. It writes to the same file again, and the folder still has three files
    // for the update.
    if (i == kChanged) {
      agent.Set(2000, "05.03.2004 10:00:00");
      const Output second = agent.Run();
      ASSERT_EQ(second.status, 0) << second.out << second.err;
    }
    ASSERT_TRUE(std::filesystem::exists(data + kOffice[i].mac));
    macs.push_back(kOffice[i].mac);
  }

  Console console;
  // The tree has to be closed and saved before update starts, since ordla is another process and
  // reads it from the folder. The employee is named the way the placement shortens a name: Иванов,
  // Петр, Сергеевич gives "Иванов П.С.".
  console.WithTree([](TreeModel& model) {
    ASSERT_FALSE(model.Empty());  // the holding place of a first run
    const NodeHandle department = model.AddChild(kNoNode, Ru("Бухгалтерия"), kKindDepartment);
    model.AddChild(department, Ru("Иванов П.С."), kKindEmployee);
  });

  const Output update = console.Ordla({"update", "--place", "--no-workdir", data});
  ASSERT_EQ(update.status, 0) << update.out << update.err;
  EXPECT_TRUE(Contains(update.out, "Добавление новых данных...")) << update.out;
  EXPECT_TRUE(Contains(update.out, "Новый МАС-адрес 00A0C9000001")) << update.out;
  EXPECT_TRUE(Contains(update.out, "Компьютер 00A0C9000001 закреплен за Иванов П.С.")) << update.out;
  EXPECT_TRUE(Contains(update.out, ">>> Не смог автораспределить компьютер 00A0C9000002")) << update.out;
  EXPECT_TRUE(Contains(update.out, "шаблон поиска в структуре предприятия - \"Петрова А.Н.\"")) << update.out;
  EXPECT_TRUE(Contains(update.out, "Распределено компьютеров 1")) << update.out;
  // The pass starts again after a placement, so a computer tried before it fails twice.
  size_t tried = 0;
  // The ++at steps one character past each hit, so the search goes on to the next. The two hits
  // come about like this: 0050BA000003 fails, 00A0C9000001 is placed, the pass starts again and
  // 0050BA000003 fails once more.
  for (size_t at = 0; (at = update.out.find("автораспределить компьютер 0050BA000003", at)) != std::string::npos; ++at) {
    ++tried;
  }
  EXPECT_EQ(tried, 2u) << update.out;
  EXPECT_TRUE(Contains(update.out, "folders: 1, files: 3, configurations: 3, new: 3, placed: 1")) << update.out;
  const std::string update_log = ReadBytes(console.program() + "Update.log");
  EXPECT_TRUE(Contains(update_log, Ru("Упаковка базы данных.."))) << Cp1251ToUtf8(update_log);
  EXPECT_TRUE(Contains(update_log, Ru("====<< END >>===="))) << Cp1251ToUtf8(update_log);

  const auto before = console.DeviceRows(macs);
  for (size_t i = 0; i < kOffice.size(); ++i) {
    const Machine& m = kOffice[i];
    SCOPED_TRACE(m.computer_name);
    const std::vector<TableRow>& rows = before.at(m.mac);
    EXPECT_TRUE(HasRow(rows, {"File_Name", "", m.mac}));
    EXPECT_TRUE(HasRow(rows, {"Info", "MAC_Addr", m.mac}));
    EXPECT_TRUE(HasRow(rows, {"Info", "Computer_Name", m.computer_name}));
    EXPECT_TRUE(HasRow(rows, {"Info", "Param_1", m.computer_name}));
    EXPECT_TRUE(HasRow(rows, {"Info", "Param_2", Ru(m.arguments[1].c_str())}));
    EXPECT_TRUE(HasRow(rows, {"Info", "Param_4", Ru(m.arguments[3].c_str())}));
    EXPECT_TRUE(HasRow(rows, {"Info", "Current_User_Nam", "USER"}));
    EXPECT_EQ(CountRows(rows, "_Config_log_", Ru("Загружено ") + ThisUser() + Ru(" из ")), 1);
    // Only the second run after the change of the clock gives an attention line.
    const bool attention = std::any_of(rows.begin(), rows.end(), [](const TableRow& row) {
      return Trim(row.group) == "Attention" && Contains(row.text, "ATTENTION! CPUclock_in_MHz has changed FROM :2400 TO :2000");
    });
    // Checked both ways: PC-03 must have the line and the other two must not.
    EXPECT_EQ(attention, i == kChanged);
    // [Config_changes] reaches the table only as attention lines without --load-changes.
    EXPECT_FALSE(std::any_of(rows.begin(), rows.end(), [](const TableRow& row) {
      return shared::text::UpperCaseConsole(row.group).find("CONFIG_CHANGES") != std::string::npos;
    }));
  }

  console.WithTree([&](TreeModel& model) {
    const auto computers = ComputersOf(model);
    // The unplaced computers are expected as well: they have nodes in the holding place. This
    // check comes before the at() calls, which throw for a missing MAC.
    ASSERT_EQ(computers.size(), kOffice.size());
    const std::string holding = Ru("Неоприходованная техника");
    EXPECT_EQ(computers.at("00A0C9000001"), std::make_pair(Ru("Компьютер PC-01"), Ru("Иванов П.С.")));
    EXPECT_EQ(computers.at("00A0C9000002"), std::make_pair(Ru("Компьютер PC-02"), holding));
    EXPECT_EQ(computers.at("0050BA000003"), std::make_pair(Ru("Компьютер PC-03"), holding));
    for (NodeHandle node : model.PreOrder()) {
      if (model.Kind(node) == kKindMac) {
        EXPECT_EQ(model.Kind(model.Parent(node)), kKindComputer);
      }
    }
  });

  // The same files again: only the journals grow.
  const Output again = console.Ordla({"update", "--place", "--no-workdir", data});
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  // No computer is new this time, not even the two still unplaced, because the first update
  // already gave them their nodes in the holding place.
  EXPECT_TRUE(Contains(again.out, "configurations: 3, new: 0, placed: 0")) << again.out;
  const auto after = console.DeviceRows(macs);
  for (const std::string& mac : macs) {
    SCOPED_TRACE(mac);
    // Equal sets show that no row is gone, added or changed outside the journal. The two load
    // entries counted next show that the second load did take place.
    EXPECT_EQ(RowsBut(after.at(mac), "_Config_log_"), RowsBut(before.at(mac), "_Config_log_"));
    EXPECT_EQ(CountRows(after.at(mac), "_Config_log_", Ru("Загружено ")), 2);
  }

  // Comes last because it changes the files that both updates loaded. The inventory number is the
  // text of the computer's node, so it needs the nodes made by the update: the file 00A0C9000001
  // gets "Компьютер PC-01".
  const Output write = console.Ordla({"inventory-write", data});
  ASSERT_EQ(write.status, 0) << write.out << write.err;
  for (const Machine& m : kOffice) {
    SCOPED_TRACE(m.computer_name);
    const auto file = shared::ini::ProfileFile::FromText(ReadBytes(data + m.mac));
    EXPECT_EQ(file.ReadString("Info", "InventoryNumber", ""), Ru("Компьютер ") + m.computer_name);
  }
}

TEST(UpdateEndToEnd, GeneratedFleetCountsTheSoundFilesAndReportsTheBrokenOnes) {
  test_support::fleet::FleetOptions options;
  options.seed = 7;
  options.computers = 30;
  options.broken_every = 7;
  options.target_size = 4000;  // signing is slow under the sanitizers
  const auto fleet = test_support::fleet::MakeFleet(options);
  TempDir fleet_dir;
  const std::string data = fleet_dir.path().string() + "/fleet";
  test_support::fleet::WriteFleet(data, fleet);

  Console console;
  const Output update = console.Ordla({"update", "--no-workdir", data});
  ASSERT_EQ(update.status, 0) << update.out << update.err;
  const auto with_mac = std::count_if(fleet.begin(), fleet.end(), [](const auto& f) { return !f.mac.empty(); });
  // Without at least one broken file the reports below would go untested. The cast keeps the
  // signed result of count_if from being compared with an unsigned size.
  ASSERT_LT(with_mac, static_cast<long>(fleet.size()));
  // A broken file counts as a file but not as a configuration, and it does not fail the run. The
  // literal 30 has to follow options.computers.
  EXPECT_TRUE(Contains(update.out, "files: 30, configurations: " + std::to_string(with_mac) + ", new: " +
                                       std::to_string(with_mac) + ", placed: 0"))
      << update.out;
  for (const auto& file : fleet) {
    SCOPED_TRACE(file.name);
    const std::string reported = "Ошибочный MAC-адрес : \"?\", ->" + file.name;
    // Compared for equality so that it works both ways: a broken file must be reported, and a
    // sound one must not.
    EXPECT_EQ(Contains(update.out, reported), file.mac.empty()) << update.out;
  }
  std::vector<std::string> macs;
  for (const auto& file : fleet) {
    if (!file.mac.empty()) macs.push_back(file.mac);
  }
  const auto rows = console.DeviceRows(macs);
  for (const auto& file : fleet) {
    if (file.mac.empty()) continue;
    SCOPED_TRACE(file.name);
    EXPECT_TRUE(HasRow(rows.at(file.mac), {"File_Name", "", file.name}));
  }
}

}  // namespace

TEST(UpdateEndToEnd, HostsExportOfAgentFilesListsOneLinePerAddressAndHost) {
  TempDir shared_dir;
  const std::string data = shared_dir.path().string() + "/DATA/";
  std::filesystem::create_directories(data);
  // Two cards of one computer name and address (a replaced card) give one hosts line.
  const std::vector<Machine> machines = {
      {"PC-01", "00A0C9000001", "192.168.0.11", {}},
      {"PC-01", "00A0C9000009", "192.168.0.11", {}},
      {"PC-02", "00A0C9000002", "192.168.0.12", {}},
  };
  for (const Machine& machine : machines) {
    AgentMachine agent(machine, data);
    const Output run = agent.Run();
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }
  Console console;
  const Output update = console.Ordla({"update", "--no-workdir", data});
  ASSERT_EQ(update.status, 0) << update.out << update.err;
  const std::string hosts = shared_dir.path().string() + "/hosts.";
  const Output exported = console.Ordla({"export", "hosts", "--out", hosts});
  ASSERT_EQ(exported.status, 0) << exported.out << exported.err;
  const std::string text = ReadBytes(hosts);
  EXPECT_EQ(text.substr(0, 15), "# Local hosts\r\n") << text;
  std::vector<std::string> lines;
  // Every line has to end in CR LF: a last line without it makes find() return npos and stops the
  // test. The + 2 steps over those two bytes.
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << text;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  // The header and two hosts, out of three loaded configurations, since the two cards of PC-01
  // share a line.
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_EQ(lines[1].substr(0, 13), "192.168.0.11\t") << text;
  EXPECT_EQ(lines[2].substr(0, 13), "192.168.0.12\t") << text;

  // The output path is the good file from before, so the last comparison also shows that a refused
  // list name leaves it untouched. An unknown list gives status 2, while an output file that
  // cannot be made, here for want of the folder "no", gives 1.
  const Output bad = console.Ordla({"export", "everything", "--out", hosts});
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(Contains(bad.err, "unknown list everything")) << bad.err;
  const Output unwritable = console.Ordla({"export", "hosts", "--out", shared_dir.path().string() + "/no/hosts"});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(ReadBytes(hosts), text);
}

// The tree files of a base folder under the real console: a console killed at every
// step of its tree save, and two consoles updating one base folder at the same time.
// Afterwards every computer is in the tables and in the tree once, in its place.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/tables.h"
#include "console/archive/tree/tree_model.h"
#include "console/archive/tree/tree_store.h"
#include "platform/api/abandoned_temporaries.h"
#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"
#include "tests/support/fake_questions.h"
#include "tests/support/fleet/fleet_generator.h"
#include "tests/support/console_in_process.h"
#include "tests/support/crash_points.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

namespace {

using console::archive::tree::kKindDepartment;
using console::archive::tree::kKindEmployee;
using console::archive::tree::kKindMac;
using console::archive::tree::kNoNode;
using console::archive::tree::NodeHandle;
using console::archive::tree::TreeModel;
using shared::text::Ru;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;
using test_support::fleet::FleetFile;

// The moment for the console core and the tables that this process opens itself; the commands of
// the batch runs do not pass it on.
constexpr shared::text::DateTime kNow{2024, 3, 5, 14, 7, 0, 0};

// Nothing is escaped, so the text must not hold a single quote.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One console: its program folder and the user's folders of its runs (a computer of
// its own, so the single-instance lock of one computer does not stand between two).
class Console {
 public:
  // `base` empty: the program folder's own BASE.
  Console(const std::filesystem::path& root, const std::string& name, const std::string& base)
      : program_((root / name).string() + "/"), home_((root / (name + "-home")).string()) {
    // The folder may already exist as a copy of another console's, with its tables and tree; that
    // content stays. ordla.ini is written anew in any case, so that MainProgram names the copy and
    // not the folder it was copied from.
    std::filesystem::create_directories(program_);
    std::filesystem::create_directories(home_);
    // Placement: surname, then the first name and the patronymic shortened to a letter
    // with a dot, without regard to case and without the computer-name check.
    WriteBytes(program_ + "ordla.ini",
               "[Program]\r\nMainProgram=" + program_ + "ordla " + std::string(console::archive::kVersion) +
                   "\r\n" + (base.empty() ? std::string() : "[Setup]\r\nPath=" + base + "\r\n") +
                   "[NewCompDistrib]\r\nNC1=0\r\nNC2=0\r\nNC3=11\r\nNC4=12\r\nNC5=10\r\nValue3=1\r\nValue4=1\r\n"
                   "Value5=1\r\nValue6=1\r\n");
  }

  // The shell command of one batch run; `environment` goes in front.
  std::string Command(const std::vector<std::string>& arguments, const std::string& environment = {}) const {
    // `environment` is put in front as it is, as shell assignments such as NAME=value, so it must
    // need no quoting. Standard output and error are left open for the caller to redirect, which
    // lets two commands be joined into one shell line.
    std::string command = environment + " HOME=" + Quote(home_) + " XDG_DATA_HOME=" + Quote(home_ + "/share") + " " +
                          Quote(ORDLA_BINARY) + " --batch";
    for (const std::string& argument : arguments) command += " " + Quote(argument);
    return command + " --home " + Quote(program_) + " </dev/null";
  }

  // The result holds standard output alone. Standard error goes to a file that each run
  // overwrites, so Err() tells about the last run only and has to be read before the next one.
  test_support::RunResult Ordla(const std::vector<std::string>& arguments, const std::string& environment = {}) const {
    return test_support::RunCommand(Command(arguments, environment) + " 2>" + Quote(program_ + "ordla.err"));
  }
  std::string Err() const { return ReadBytes(program_ + "ordla.err"); }

  // A console core in this process over the same folders; `work` changes the tree,
  // which the closing saves.
  void WithTree(const std::function<void(TreeModel&)>& work) const {
    // A save that fails on closing is reported here, so the caller may rely on the changed tree
    // being on the disk.
    EXPECT_FALSE(test_support::WithConsoleTree(program_, home_ + "/", kNow, work).failed);
  }


  const std::string& program() const { return program_; }

 private:
  std::string program_;
  std::string home_;
};

// TreeStore needs a journal, a sleeper and a host. These three do as little as possible, so TreeOf
// can load a tree without a console around it and without log lines or waiting.
struct NoJournal : console::archive::tree::TreeJournal {
  void AddToLog(const std::string&, const std::string&) override {}
  void Log(const std::string&) override {}
  void LogNode(int, const std::string&) override {}
};
struct NoSleep : console::archive::tree::Sleeper {
  void Sleep(int) override {}
};
// Just keeps the failure flag, which TreeOf reads after loading. Backups are declined, and a
// request to go read-only has no effect.
struct ReadingHost : console::archive::tree::TreeHost {
  bool failure = false;
  bool ProtectData() override { return true; }
  bool Failure() const override { return failure; }
  void SetFailure(bool f) override { failure = f; }
  void SetReadOnly() override {}
  bool SubBackup(const std::string&, const std::string&, bool) override { return false; }
};

// What the tree files of a base folder hold: MAC -> the texts of the computer's
// parent, once per MAC node.
std::map<std::string, std::vector<std::string>> TreeOf(const std::string& base, bool* loaded = nullptr) {
  // The files are read by the store's own code and not by a parser of the test, so the result is
  // the tree that a console would see.
  TreeModel model;
  NoJournal journal;
  NoSleep sleeper;
  ReadingHost host;
  shared::FixedClock clock{kNow};
  console::archive::tree::TreeSettings settings;
  settings.base_folder = base;
  // The store works on the model and the helpers above it, so they are declared before it and
  // outlive it.
  console::archive::tree::TreeStore store(model, settings, clock, sleeper, journal, host);
  // A load counts as good only if the store says so and the host was not told of a failure. The
  // map is returned in either case, so a caller that needs a complete tree has to pass `loaded`
  // and check it.
  const bool ok = store.SetupTreeNode(true).ok && !host.failure;
  if (loaded != nullptr) *loaded = ok;
  std::map<std::string, std::vector<std::string>> tree;
  // The MAC node hangs below its computer, and the computer below its place; the text of the place
  // is what is kept. A MAC address that stands in the tree twice gets two entries, which makes a
  // doubled computer visible.
  for (NodeHandle node : model.PreOrder()) {
    if (model.Kind(node) != kKindMac) continue;
    const NodeHandle computer = model.Parent(node);
    // A computer at the top level has no parent, and its place is given as an empty text.
    const NodeHandle parent = computer == kNoNode ? kNoNode : model.Parent(computer);
    tree[model.Text(node)].push_back(parent == kNoNode ? std::string() : model.Text(parent));
  }
  return tree;
}

// Asks for the given addresses only, so an unexpected one in the table is not seen. If the table
// cannot be opened the set is empty, which fails a comparison with any expected address.
std::set<std::string> TableMacs(const std::string& base, const std::vector<std::string>& macs) {
  shared::FixedClock clock{kNow};
  console::archive::ArchiveTables tables(base + console::archive::kDeviceTableFile,
                                         base + console::archive::kOtherTableFile, clock, [](const std::string&) {});
  std::set<std::string> found;
  if (!tables.OpenTable(tables.device())) return found;
  for (const std::string& mac : macs) {
    if (!tables.device().Rows(mac).empty()) found.insert(mac);
  }
  return found;
}

// What a killed save or replacement may leave behind in a folder.
std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> left;
  for (const std::string& name : test_support::FolderEntries(folder)) {
    // ".tmp" files are new ones not yet in place, ".xxx" files are old ones moved aside during the
    // exchange. The third kind are the temporaries of a file replacement, known by the form of
    // their names.
    if (name.ends_with(".tmp") || name.ends_with(".xxx") || platform::IsReplacementTemporaryName(name)) {
      left.push_back(name);
    }
  }
  return left;
}

// Fleets used together get different seeds. Their MAC addresses must not meet, since the tests add
// up the sizes of the fleets to know how many computers to expect.
std::vector<FleetFile> Fleet(unsigned seed, int computers) {
  test_support::fleet::FleetOptions options;
  options.seed = seed;
  options.computers = computers;
  options.target_size = 3000;
  options.change_days = 1;
  return test_support::fleet::MakeFleet(options);
}

std::vector<std::string> Macs(const std::vector<FleetFile>& fleet) {
  std::vector<std::string> macs;
  for (const FleetFile& file : fleet) macs.push_back(file.mac);
  return macs;
}

// The employee text the placement rule of the consoles looks for: "Surname F.P.".
std::string EmployeeFor(const FleetFile& file) {
  // "Doe", "John" and "Adam" give "Doe J.A.", the form set by the placement values in ordla.ini.
  // One byte is one letter here because the file is in a single-byte code page. Without a first
  // name or a patronymic there is no such text, and the caller leaves the computer out.
  const auto ini = shared::ini::ProfileFile::FromText(file.content);
  const std::string first = ini.ReadString("Info", "Param_2", "");
  const std::string patronymic = ini.ReadString("Info", "Param_3", "");
  if (first.empty() || patronymic.empty()) return {};
  return ini.ReadString("Info", "Param_1", "") + " " + first.substr(0, 1) + "." + patronymic.substr(0, 1) + ".";
}

// One base is prepared and then copied for each point of the save. In the copy an update is killed
// at that point and started again, and the second run has to bring every computer back to its
// place.
TEST(TreeSaveEndToEnd, ConsoleKilledAtEveryStepOfTheSaveLosesNoComputerAndNoPlace) {
  SKIP_WITHOUT_CRASH_POINTS();
  TempDir root;
  const std::vector<FleetFile> placed = Fleet(11, 8);
  const std::vector<FleetFile> arriving = Fleet(12, 4);
  const std::string placed_folder = (root.path() / "placed").string() + "/";
  const std::string arriving_folder = (root.path() / "arriving").string() + "/";
  test_support::fleet::WriteFleet(placed_folder, placed);
  test_support::fleet::WriteFleet(arriving_folder, arriving);

  // A base whose first computers went to their places in the enterprise.
  Console made(root.path(), "made", "");
  ASSERT_EQ(made.Ordla({"create-base"}).status, 0) << made.Err();
  const auto first = made.Ordla({"update", "--no-workdir", placed_folder});
  ASSERT_EQ(first.status, 0) << first.output << made.Err();
  // The computers are gathered before the first Move, so that the tree does not change while it is
  // being walked.
  made.WithTree([&](TreeModel& model) {
    const NodeHandle department = model.AddChild(kNoNode, "Accounting", kKindDepartment);
    const NodeHandle clerk = model.AddChild(department, "Clerk", kKindEmployee);
    std::vector<NodeHandle> computers;
    for (NodeHandle node : model.PreOrder()) {
      if (model.IsComputer(node)) computers.push_back(node);
    }
    // Every second one, 0, 2, 4 and 6 of eight, goes to the clerk and the rest stay where the
    // update put them. So a place chosen by hand and the first place are both at stake in the
    // crashes.
    for (size_t i = 0; i < computers.size(); i += 2) model.Move(computers[i], clerk);
  });
  // Read before any crash with the same function as later, so the comparison below is between like
  // and like.
  const auto places = TreeOf(made.program() + "BASE/");
  ASSERT_EQ(places.size(), placed.size());

  // First the three new files are written as ".tmp"; then, for each file in turn, the old one
  // moves to ".xxx", the new one takes its name and the ".xxx" is removed. The list stops before
  // the third removal, since each point has to leave something behind for the Leftovers check.
  const std::vector<std::string> points = {
      "tree.after_struct_tmp",    "tree.after_image_tmp",     "tree.after_add_data_tmp",
      "tree.after_name_to_xxx:1", "tree.after_tmp_to_name:1", "tree.after_xxx_removed:1",
      "tree.after_name_to_xxx:2", "tree.after_tmp_to_name:2", "tree.after_xxx_removed:2",
      "tree.after_name_to_xxx:3", "tree.after_tmp_to_name:3"};
  for (const std::string& point : points) {
    SCOPED_TRACE(point);
    // The folder name comes from the point: "tree.after_name_to_xxx:1" becomes
    // "at-after_name_to_xxx-1".
    std::string name = "at-" + point.substr(point.find('.') + 1);
    std::replace(name.begin(), name.end(), ':', '-');
    // A fresh copy for each point, so that the damage of one does not reach the next. It has to be
    // made before the Console below, which writes its own ordla.ini over the copied one.
    std::filesystem::copy(made.program(), root.path() / name, std::filesystem::copy_options::recursive);
    Console console(root.path(), name, "");
    const std::string base = console.program() + "BASE/";

    // The arriving computers give the update something new to put into the tree. A status of 0
    // would mean that the point was never reached, and the rest of the round would prove nothing.
    const auto killed =
        console.Ordla({"update", "--no-workdir", placed_folder, arriving_folder}, "INVENTORY_CRASH_AT=" + point);
    ASSERT_NE(killed.status, 0) << killed.output;
    EXPECT_FALSE(Leftovers(base).empty());

    // The same command without the crash: it has to deal with what the killed run left, finish its
    // own save and clear the folder.
    const auto next = console.Ordla({"update", "--no-workdir", placed_folder, arriving_folder});
    ASSERT_EQ(next.status, 0) << next.output << console.Err();
    EXPECT_FALSE(Contains(next.output + console.Err(), "СБОЙ")) << next.output << console.Err();
    EXPECT_TRUE(Leftovers(base).empty());

    bool loaded = false;
    const auto tree = TreeOf(base, &loaded);
    ASSERT_TRUE(loaded);
    // `parents` is the whole list, so a computer that is in its place twice fails as well as one
    // that was moved. A missing address makes at() throw, which also fails the test.
    for (const auto& [mac, parents] : places) EXPECT_EQ(tree.at(mac), parents) << mac;
    for (const FleetFile& file : arriving) {
      ASSERT_EQ(tree.count(file.mac), 1u) << file.mac;
      // This update runs without --place, so new computers wait in the holding place.
      EXPECT_EQ(tree.at(file.mac), std::vector<std::string>{Ru("Неоприходованная техника")}) << file.mac;
    }
    // With the checks above this rules out any further MAC address in the tree: 8 + 4 = 12.
    EXPECT_EQ(tree.size(), placed.size() + arriving.size());
    std::vector<std::string> all = Macs(placed);
    for (const std::string& mac : Macs(arriving)) all.push_back(mac);
    EXPECT_EQ(TableMacs(base, all), std::set<std::string>(all.begin(), all.end()));
    // The repair has to leave a trace in the log. Either of two word stems will do; the log is in
    // the code page, so they are converted before the search.
    EXPECT_TRUE(Contains(ReadBytes(console.program() + "ordla.log"), Ru("прерванн")) ||
                Contains(ReadBytes(console.program() + "ordla.log"), Ru("незавершенн")));
  }
}

TEST(TreeSaveEndToEnd, TemporariesOfKilledRunsGoAtTheNextStart) {
  TempDir root;
  Console console(root.path(), "program", "");
  ASSERT_EQ(console.Ordla({"create-base"}).status, 0) << console.Err();
  const std::string base = console.program() + "BASE/";
  // The form of a temporary: a dot, the name of the real file, another dot and six letters or
  // digits.
  const std::vector<std::string> abandoned = {base + ".device.dbf.Ab12Cd", base + ".struct.ba_.x9Y8z7",
                                              console.program() + ".Update.log.QWERTY"};
  // Near misses that must survive: one has no ending of six characters, one has no dot in front,
  // and one is an ordinary hidden file.
  const std::vector<std::string> kept = {base + ".device.dbf", base + "device.dbf.Ab12Cd",
                                         console.program() + ".profile"};
  for (const std::string& path : abandoned) WriteBytes(path, std::string(1000, 'x'));
  for (const std::string& path : kept) WriteBytes(path, "mine");

  // A command that updates nothing, so the cleaning has to come from the start of the program
  // itself.
  const auto run = console.Ordla({"inventory-test"});
  ASSERT_EQ(run.status, 0) << run.output << console.Err();
  const std::string log = ReadBytes(console.program() + "ordla.log");
  for (const std::string& path : abandoned) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(std::filesystem::exists(path));
    // Each removed file is logged with its full path and its size, the 1000 bytes written above.
    EXPECT_TRUE(Contains(log, path + " (1000")) << shared::text::Cp1251ToUtf8(log);
  }
  for (const std::string& path : kept) EXPECT_EQ(ReadBytes(path), "mine") << path;
}

TEST(TreeSaveEndToEnd, UpdateWhoseTreeCannotBeSavedEndsWithAFailure) {
  TempDir root;
  const std::vector<FleetFile> fleet = Fleet(21, 3);
  const std::string folder = (root.path() / "fleet").string() + "/";
  test_support::fleet::WriteFleet(folder, fleet);
  Console console(root.path(), "program", "");
  ASSERT_EQ(console.Ordla({"create-base"}).status, 0) << console.Err();
  const std::string base = console.program() + "BASE/";
  // A folder where the save wants to write its first ".tmp" file.
  std::filesystem::create_directory(base + "struct.tmp");

  const auto failed = console.Ordla({"update", "--no-workdir", folder});
  // The failed save of the tree has to show in the exit status, and no half-made "struct" may
  // remain.
  EXPECT_EQ(failed.status, 1) << failed.output;
  EXPECT_TRUE(Contains(console.Err(), "the structure tree was not saved")) << console.Err();
  EXPECT_FALSE(std::filesystem::exists(base + "struct"));

  // Once the way is free the next update puts the computers into the tree.
  std::filesystem::remove(base + "struct.tmp");
  const auto next = console.Ordla({"update", "--no-workdir", folder});
  ASSERT_EQ(next.status, 0) << next.output << console.Err();
  const auto tree = TreeOf(base);
  for (const FleetFile& file : fleet) EXPECT_EQ(tree.count(file.mac), 1u) << file.mac;
}

// In each round two consoles update one base at the same moment. Afterwards the tree and the
// tables must hold the computers of both, together with those of the earlier rounds.
TEST(TreeSaveEndToEnd, TwoUpdatesStartedTogetherKeepEveryComputerOfBoth) {
  constexpr int kRounds = 3;
  constexpr int kComputers = 20;
  TempDir root;
  const std::string base = (root.path() / "shared" / "BASE").string() + "/";
  // Made by the test, since each console's settings only point to it. One create-base is enough
  // for both.
  std::filesystem::create_directories(base);
  Console one(root.path(), "one", base);
  Console two(root.path(), "two", base);
  ASSERT_EQ(one.Ordla({"create-base"}).status, 0) << one.Err();

  std::vector<std::vector<FleetFile>> fleets;
  for (int round = 0; round < kRounds; ++round) {
    // Two fleets are added per round, so the first console takes index 2 * round and the second 2
    // * round + 1.
    fleets.push_back(Fleet(100 + round, kComputers));
    fleets.push_back(Fleet(200 + round, kComputers));
  }
  std::set<std::string> every_mac;
  for (const auto& fleet : fleets) {
    // insert() reports a repeated address here. All later counts rest on the addresses of the six
    // fleets being different.
    for (const std::string& mac : Macs(fleet)) ASSERT_TRUE(every_mac.insert(mac).second) << mac;
  }
  // Employees for every third computer, after the holding place, so the placement of
  // both consoles has somewhere to go.
  std::map<std::string, std::string> employee_of;  // MAC -> employee text
  std::map<std::string, int> employees;
  for (const auto& fleet : fleets) {
    // Takes 0, 3, ... 18, which is at most seven computers of each twenty.
    for (size_t i = 0; i < fleet.size(); i += 3) {
      const std::string employee = EmployeeFor(fleet[i]);
      if (employee.empty()) continue;
      employee_of[fleet[i].mac] = employee;
      // Counted in upper case because the placement does not look at case. A text with more than
      // one owner does not say under which node its computer belongs, so such computers are left
      // out of the check of places.
      ++employees[shared::text::UpperCaseConsole(employee)];
    }
  }

  // The first round meets a fresh base folder without a tree; then the employees come.
  std::set<std::string> expected;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // Employees are added for the fleets of all rounds, so those of the first round, already in
    // the holding place, must now be moved to theirs as well. It happens before the two updates
    // start, so this save has no rival.
    if (round == 1) {
      one.WithTree([&](TreeModel& model) {
        const NodeHandle department = model.AddChild(kNoNode, "Staff", kKindDepartment);
        for (const auto& [mac, employee] : employee_of) model.AddChild(department, employee, kKindEmployee);
      });
    }
    const std::string folder_one = (root.path() / ("one-" + std::to_string(round))).string() + "/";
    const std::string folder_two = (root.path() / ("two-" + std::to_string(round))).string() + "/";
    test_support::fleet::WriteFleet(folder_one, fleets[2 * round]);
    test_support::fleet::WriteFleet(folder_two, fleets[2 * round + 1]);
    // A third console has the archive open meanwhile, as in an office: neither update
    // packs a table then, so neither starts while the other holds a table for its pack
    // (such a start fails in the tables, which is not what this test looks at).
    shared::FixedClock clock{kNow};
    console::archive::ArchiveTables viewer(base + console::archive::kDeviceTableFile,
                                           base + console::archive::kOtherTableFile, clock, [](const std::string&) {});
    // The viewer lives until the end of the round, so it has the tables open for the whole time of
    // both updates.
    ASSERT_TRUE(viewer.OpenTable(viewer.device()));
    ASSERT_TRUE(viewer.OpenTable(viewer.other()));
    const std::string out_one = one.program() + "run.out";
    const std::string out_two = two.program() + "run.out";
    // Each update runs in a background subshell that writes its exit status to a ".rc" file.
    // `wait` without arguments ends with 0 whatever the updates returned, so the status below says
    // only that the shell ran, and the files tell how each update ended.
    const auto both = test_support::RunCommand(
        "(" + one.Command({"update", "--no-workdir", "--place", folder_one}) + " >" + Quote(out_one) + " 2>&1; echo $? >" +
        Quote(out_one + ".rc") + ") & (" + two.Command({"update", "--no-workdir", "--place", folder_two}) + " >" +
        Quote(out_two) + " 2>&1; echo $? >" + Quote(out_two + ".rc") + ") & wait");
    ASSERT_EQ(both.status, 0);
    EXPECT_EQ(ReadBytes(out_one + ".rc"), "0\n") << ReadBytes(out_one);
    EXPECT_EQ(ReadBytes(out_two + ".rc"), "0\n") << ReadBytes(out_two);

    // `expected` grows from round to round, 40, 80 and then 120 addresses, so a computer that a
    // later round loses is noticed too.
    for (const auto& fleet : {fleets[2 * round], fleets[2 * round + 1]}) {
      for (const std::string& mac : Macs(fleet)) expected.insert(mac);
    }
    bool loaded = false;
    const auto tree = TreeOf(base, &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(tree.size(), expected.size());
    for (const std::string& mac : expected) {
      SCOPED_TRACE(mac);
      // These two stop the test, since the code below takes the first entry of the list and needs
      // it to exist.
      ASSERT_EQ(tree.count(mac), 1u);
      ASSERT_EQ(tree.at(mac).size(), 1u);  // one MAC node, never two
      const auto employee = employee_of.find(mac);
      if (round == 0) {
        // No employees exist yet in the first round, so --place finds nowhere to move a computer.
        EXPECT_EQ(tree.at(mac).front(), Ru("Неоприходованная техника"));
      } else if (employee != employee_of.end() &&
                 employees.at(shared::text::UpperCaseConsole(employee->second)) == 1) {
        // Computers without an employee, or with one whose text is shared, are checked only for
        // being in the tree once.
        EXPECT_EQ(tree.at(mac).front(), employee->second);
      }
    }
    const std::vector<std::string> macs(expected.begin(), expected.end());
    EXPECT_EQ(TableMacs(base, macs), expected);
    // Once both have ended, neither may have left a file of its save, including one that the other
    // could have interrupted.
    EXPECT_TRUE(Leftovers(base).empty());
  }
}

}  // namespace

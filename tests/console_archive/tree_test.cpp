/*
 * Drives the tree of departments, employees and computers through its model, its file store and
 * its editor, using real files but a fake clock, sleeper, journal, host and questions.
 * SetupTreeNode(true) loads the files struct, image and add_Data into the model, and
 * SetupTreeNode(false) writes them back. Editor calls change the model and report to the journal,
 * while the host's failure and read-only flags decide whether edits and saves are let through.
 * Several tests open two or more consoles over one folder, or lay out leftover files by hand, to
 * check what happens when saves collide or break off.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>

#include "console/archive/tree/tree_changes.h"
#include "console/archive/tree/tree_editor.h"
#include "console/archive/tree/tree_files.h"
#include "console/archive/tree/tree_model.h"
#include "console/archive/tree/tree_store.h"
#include "platform/api/file_system.h"
#include "platform/api/process_lock.h"
#include "shared/text/codepage.h"
#include "tests/support/failing_writer.h"
#include "tests/support/temp_dir.h"

namespace console::archive::tree {
namespace {

using shared::text::Ru;
using test_support::ReadBytes;
using console::archive::Answer;
using console::archive::ScriptedQuestions;
using test_support::TempDir;
using test_support::WriteBytes;

// The fixed start time. It appears as the digits "050304140709" inside generated identifiers, so
// changing it changes the expected one below.
const shared::text::DateTime kNow{2004, 3, 5, 14, 7, 9};

// Keeps what would go to the archive: rows are journal entries under a MAC, lines are work log
// lines, and deleted holds the UNO of nodes whose additional data were dropped. A node line gets
// its kind in front, as in "3:PC ...".
struct FakeJournal : TreeJournal {
  std::vector<std::pair<std::string, std::string>> rows;
  std::vector<std::string> lines;
  std::vector<std::string> deleted;
  void AddToLog(const std::string& mac, const std::string& text) override { rows.emplace_back(mac, text); }
  void Log(const std::string& message) override { lines.push_back(message); }
  void LogNode(int kind, const std::string& message) override { lines.push_back(std::to_string(kind) + ":" + message); }
  void DeleteAddData(const std::string& uno) override { deleted.push_back(uno); }
};

// Takes no real time. It moves the shared clock on instead, so code that waits by the clock or by
// counting sleeps comes to its end at once.
struct FakeSleeper : Sleeper {
  explicit FakeSleeper(shared::FixedClock& c) : clock(c) {}
  shared::FixedClock& clock;
  int sleeps = 0;
  std::function<void(int)> on_sleep;
  void Sleep(int milliseconds) override {
    ++sleeps;
    auto now = clock.Now();
    // Whole seconds only: a sleep below 1000 milliseconds would be counted but would not move the
    // clock. Thirty sleeps of a second lead from 14:07:09 to 14:07:39.
    now.second += milliseconds / 1000;
    now.minute += now.second / 60;
    now.second %= 60;
    clock.Set(now);
    // Called after the clock has moved and with the count so far, starting at 1, so a test can let
    // another console act during a chosen sleep.
    if (on_sleep) on_sleep(sleeps);
  }
};

struct FakeHost : TreeHost {
  bool failure = false;
  bool read_only = false;
  bool multi_user = false;
  // Either flag is enough to protect the data. Tests set the flags directly to put a console into
  // that state.
  bool ProtectData() override { return failure || read_only; }
  bool Failure() const override { return failure; }
  void SetFailure(bool f) override { failure = f; }
  void SetReadOnly() override { read_only = true; }
  bool MultiUser() const override { return multi_user; }
  // Fails when the source does not exist, which is how a test makes a backup fail: it removes the
  // file beforehand.
  bool SubBackup(const std::string& source, const std::string& extension, bool) override {
    return platform::FileExists(source) && platform::CopyFile(source, source + extension).ok();
  }
};

// A console over a base folder: model, store and editor with fakes around them.
struct Console {
  // The store and the editor are given the members around them, so these must be built first. The
  // order of the declarations below decides that, not the order written here.
  explicit Console(const std::string& base, bool tp_create = false)
      : clock(kNow), sleeper(clock), store(model, Settings(base, tp_create), clock, sleeper, journal, host),
        editor(model, store, clock, journal, host, questions) {}
  static TreeSettings Settings(const std::string& base, bool tp_create) {
    TreeSettings s;
    s.base_folder = base;
    s.tp_create = tp_create;
    // This name turns up in the expected journal texts, such as those for a move or a rename.
    s.current_user = "admin";
    s.computer_name = "PC1";
    return s;
  }
  shared::FixedClock clock;
  FakeSleeper sleeper;
  FakeJournal journal;
  FakeHost host;
  TreeModel model;
  TreeStore store;
  // Questions are answered "yes" unless a test sets another default, so a test of a refusal has to
  // change it first.
  ScriptedQuestions questions{Answer::kYes};
  TreeEditor editor;
};

// Gives the first match in pre-order when several nodes share a text, and kNoNode when there is
// none.
NodeHandle FindText(const TreeModel& model, const std::string& text) {
  for (NodeHandle node : model.PreOrder()) {
    if (model.Text(node) == text) return node;
  }
  return kNoNode;
}

TEST(TreeModel, CreateUnoTurnsClockKindAndItemIntoTwelveCharacters) {
  TreeModel model;
  shared::FixedClock clock(kNow);
  const NodeHandle node = model.AddChild(kNoNode, "a", 1);
  // The handle itself is part of the identifier, so the number of the first handle is fixed here;
  // it gives the seven digits "1000000".
  ASSERT_EQ(node, 1000000u);
  // "1" "050304140709" "1000000" "0000": pairs 10 50 30 41 40 70 91 00...; above "60"
  // a pair gives i + 5 + n.
  EXPECT_EQ(model.CreateUNO(node, clock), "Ks_jiQgAAAAA");
}

// The clock stands still and the kind is the same throughout, so the handle of the node has to
// keep the 3000 identifiers apart.
TEST(TreeModel, CreateUnoGivesDistinctIdentifiersInOneSecond) {
  TreeModel model;
  shared::FixedClock clock(kNow);
  std::set<std::string> seen;
  for (int i = 0; i < 3000; ++i) {
    const NodeHandle node = model.AddChild(kNoNode, "n", 2);
    const std::string uno = model.NodeUno(node, clock);
    ASSERT_EQ(uno.size(), 12u);
    for (char c : uno) {
      // The bounds follow from the pairs: 00 gives 65 and 60 gives 125, while 99 in the last place
      // gives only 12 + 5 + 99 = 116. A semicolon would break the lines of the image file, where
      // it separates the fields.
      ASSERT_GE(static_cast<unsigned char>(c), 65);
      ASSERT_LE(static_cast<unsigned char>(c), 125);
      ASSERT_NE(c, ';');
    }
    ASSERT_TRUE(seen.insert(uno).second) << uno;
  }
  // Asking for no node gives a fixed text of 10 characters, which cannot be mistaken for a UNO of
  // 12.
  EXPECT_EQ(model.NodeUno(kNoNode, clock), "Error_Node");
}

TEST(TreeModel, DerivedNotionsFollowComputerOwnerAndPathRules) {
  TreeModel model;
  const NodeHandle dept = model.AddChild(kNoNode, "Dept", kKindDepartment);
  const NodeHandle emp = model.AddChild(dept, "Emp", kKindEmployee);
  const NodeHandle pc = model.AddChild(emp, "PC", kKindComputer);
  model.AddChild(pc, "00A0C9123456", kKindMac);
  const NodeHandle monitor = model.AddChild(pc, "Mon", 5);
  // Has the computer kind but no MAC below it, so it must not count as a computer.
  const NodeHandle lone = model.AddChild(dept, "NoMac", kKindComputer);
  model.AddChild(lone, "Mon", 5);

  EXPECT_TRUE(model.IsComputer(pc));
  EXPECT_EQ(model.ComputerMac(pc), "00A0C9123456");
  EXPECT_FALSE(model.IsComputer(lone));
  // The owner is looked for upwards, past the computer to the employee; a department is its own
  // owner.
  EXPECT_EQ(model.OwnerText(monitor), "Emp");
  EXPECT_EQ(model.OwnerText(dept), "Dept");
  EXPECT_EQ(model.GetPath(monitor), "\\\\Dept\\Emp\\PC\\Mon");
  // Unlike the path, the report form leaves out the node itself and separates the names with
  // semicolons.
  EXPECT_EQ(model.ParentPathReport(monitor), "Dept;Emp;PC");
  // Counted in pre-order from 0: Dept, Emp, PC, the MAC, Mon, NoMac. The files use the same
  // numbering to tie a comment to its node.
  EXPECT_EQ(model.AbsoluteIndex(monitor), 4);
  EXPECT_EQ(model.AbsoluteIndex(lone), 5);
  // The neighbours are those in pre-order, so the node before "NoMac" is the deeper "Mon" and not
  // its sibling "Emp".
  EXPECT_EQ(model.Previous(lone), monitor);
  EXPECT_EQ(model.Next(monitor), lone);
  EXPECT_EQ(model.KindName(3), Ru("Компьютер"));
  // A number without a name gives "?". The names passed to the constructor are added after the
  // built-in ones, so the first of them gets 14.
  EXPECT_EQ(model.KindName(14), "?");
  TreeModel extra({"Phone"});
  EXPECT_EQ(extra.KindName(14), "Phone");
}

TEST(TreeFiles, HandMadeStructureWithBareKindLinesLoads) {
  TempDir dir;
  // Leading spaces count as levels just as tabs do, so "  Spaces" is on level 2, beside Ivanov.
  // The last line with the end-of-file mark must not become a node.
  WriteBytes(dir.File("struct"), "Firm\r\n\tBoard\r\n\t\tIvanov\r\n  Spaces\r\n\x1A\r\n");
  // The lines have a kind but no identifier. That is accepted: the load makes an identifier for
  // each node and reports no failure.
  WriteBytes(dir.File("image"), "2 ;\r\n2 ;\r\n2 ;\r\n2 ;\r\n");
  Console c(dir.path().string());
  const TreeOutcome outcome = c.store.SetupTreeNode(true);
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_FALSE(c.host.failure);
  ASSERT_EQ(c.model.Count(), 4u);
  std::set<std::string> unos;
  for (NodeHandle node : c.model.PreOrder()) {
    EXPECT_EQ(c.model.Kind(node), 2);
    ASSERT_NE(c.model.Record(node), nullptr);
    EXPECT_EQ(c.model.Record(node)->UNO.size(), 12u);
    unos.insert(c.model.Record(node)->UNO);
  }
  // Nodes loaded in the same second must still get different identifiers, or their additional data
  // would be mixed up.
  EXPECT_EQ(unos.size(), 4u);
  EXPECT_EQ(c.model.Level(FindText(c.model, "Spaces")), 2);
}

TEST(TreeFiles, BadLinesGiveTheirMessages) {
  // A message that starts with "/" is completed with the temporary folder, which is not known when
  // the table is written. A first_kind of -1 means the kind is not checked.
  struct Case {
    const char* name;
    std::string structure;
    std::string image;
    std::string comments;
    std::string message;  // expected first message, empty for none
    bool failure;
    int first_kind;
  };
  const std::string base = "BASE";
  // Not each bad line is a failure. A wrong level, a short UNO or a missing image file sets it and
  // bars saving; an unreadable kind loads as 0 with a message, and a kind out of range becomes 10
  // without one.
  const std::vector<Case> cases = {
      {"level jump", "A\r\n\t\tB\r\n", "1 ; AAAAAAAAAAAA ;A\r\n", "", "Invalid level (2) for item \"B\"", true, -1},
      {"first line indented", "\tA\r\n", "", "", "Invalid level (1) for item \"A\"", true, -1},
      {"kind not a number", "A\r\n", "x ; AAAAAAAAAAAA ;A\r\n", "",
       "/image\r\n" + Ru("Ошибка Image_Index в строке :") + "\r\nx ; AAAAAAAAAAAA ;A", false, 0},
      {"kind above the highest", "A\r\n", "99 ; AAAAAAAAAAAA ;A\r\n", "", "", false, 10},
      {"kind below zero", "A\r\n", "-1 ; AAAAAAAAAAAA ;A\r\n", "", "", false, 10},
      {"uno too short", "A\r\n", "1 ; ABC ;A\r\n", "",
       "/image\r\n" + Ru("СБОЙ! Ошибка UNO в строке :") + "\r\n1 ; ABC ;A", true, 1},
      {"comment index not a number", "A\r\n", "1 ; AAAAAAAAAAAA ;A\r\n", "z;Comment;x\r\n",
       "/add_Data\r\n Incorrect string :\r\nz;Comment;x", false, 1},
      {"missing image file", "A\r\n", "", "", "", true, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    WriteBytes(dir.File("struct"), test.structure);
    if (!test.image.empty()) WriteBytes(dir.File("image"), test.image);
    if (!test.comments.empty()) WriteBytes(dir.File("add_Data"), test.comments);
    Console c(dir.path().string());
    const TreeOutcome outcome = c.store.SetupTreeNode(true);
    if (test.message.empty()) {
      EXPECT_TRUE(outcome.messages.empty());
    } else {
      ASSERT_FALSE(outcome.messages.empty());
      const std::string& got = outcome.messages.front();
      const std::string expected = test.message[0] == '/' ? dir.path().string() + test.message : test.message;
      EXPECT_EQ(got, expected);
    }
    EXPECT_EQ(c.host.failure, test.failure);
    // Cases with -1 are skipped, as a load broken off at a bad level may leave no first node to
    // ask about.
    if (test.first_kind >= 0) {
      EXPECT_EQ(c.model.Kind(c.model.First()), test.first_kind);
    }
    // A failed load never writes over the stored files.
    if (test.failure) {
      EXPECT_FALSE(c.store.SetupTreeNode(false).ok);
      EXPECT_EQ(ReadBytes(dir.File("struct")), test.structure);
    }
  }
}

// A comment file grows with the years; a node with thousands of lines once took
// minutes to load, each line copying the node's list.
TEST(TreeFiles, ManyCommentLinesOfOneNodeKeepTheirOrder) {
  TreeModel model;
  ASSERT_TRUE(ReadStructure(model, "A\r\n\tB\r\n").ok());
  const NodeHandle a = model.First();
  const NodeHandle b = model.Next(a);
  // The node already has a comment before the file is read. Reading must add to the list and not
  // replace it.
  model.SetComments(a, std::vector<std::string>{"kept"});
  std::string content;
  std::vector<std::string> expected_a = {"kept"};
  std::vector<std::string> expected_b;
  for (int i = 0; i < 50000; ++i) {
    const std::string text = "line " + std::to_string(i);
    content += (i % 3 == 0 ? "1" : "0") + std::string(";Comment;") + text + "\r\n";
    (i % 3 == 0 ? expected_b : expected_a).push_back(text);
  }
  // An empty result means no line was reported as wrong.
  EXPECT_TRUE(ReadComments(model, content, "add_Data").empty());
  ASSERT_TRUE(model.Record(a) && model.Record(a)->Comments);
  ASSERT_TRUE(model.Record(b) && model.Record(b)->Comments);
  EXPECT_EQ(*model.Record(a)->Comments, expected_a);
  EXPECT_EQ(*model.Record(b)->Comments, expected_b);
}

// Covers what a careless round trip would lose: a semicolon inside a comment, a comment with no
// text, and the stored identifiers, which must be kept and not made anew.
TEST(TreeStore, SaveAndReloadIsByteExact) {
  TempDir dir;
  const std::string structure = Ru("Неоприходованная техника\r\nФирма\r\n\tБухгалтерия\r\n\t\tPC-1\r\n\t\t\t00A0C9123456\r\n");
  const std::string image = Ru("1 ; ABCDEFGHIJKL ;Неоприходованная техника\r\n1 ; BBCDEFGHIJKL ;Фирма\r\n") +
                            Ru("1 ; CBCDEFGHIJKL ;Бухгалтерия\r\n3 ; DBCDEFGHIJKL ;PC-1\r\n4 ; EBCDEFGHIJKL ;00A0C9123456\r\n");
  const std::string comments = Ru("2;Comment;первая строка\r\n2;Comment;a;b\r\n3;Comment;\r\n");
  WriteBytes(dir.File("struct"), structure);
  WriteBytes(dir.File("image"), image);
  WriteBytes(dir.File("add_Data"), comments);
  Console c(dir.path().string());
  ASSERT_TRUE(c.store.SetupTreeNode(true).ok);
  ASSERT_TRUE(c.store.SetupTreeNode(false).ok);
  EXPECT_EQ(ReadBytes(dir.File("struct")), structure);
  EXPECT_EQ(ReadBytes(dir.File("image")), image);
  EXPECT_EQ(ReadBytes(dir.File("add_Data")), comments);
  // Beside the three files only the lock file of the base folder stays.
  EXPECT_EQ(test_support::FolderEntries(dir.path()),
            (std::vector<std::string>{"add_Data", "image", "struct", "struct.lck"}));
}

TEST(TreeStore, GoodLoadKeepsAnEarlierFailureOfTheRun) {
  TempDir dir;
  {
    Console first(dir.path().string());
    (void)first.store.SetupTreeNode(true);
    ASSERT_TRUE(first.store.SetupTreeNode(false).ok);
  }
  // The failure flag belongs to the run, not to one load. Clearing it on a good load would let a
  // console that had failed before write over the stored tree.
  for (bool failed_before : {false, true}) {
    SCOPED_TRACE(failed_before);
    Console c(dir.path().string());
    c.host.failure = failed_before;
    ASSERT_TRUE(c.store.SetupTreeNode(true).ok);
    EXPECT_EQ(c.host.failure, failed_before);
  }
}

TEST(TreeStore, FailedWriteLeavesStoredFilesAndNoTmp) {
  TempDir dir;
  Console c(dir.path().string());
  (void)c.store.SetupTreeNode(true);
  ASSERT_TRUE(c.store.SetupTreeNode(false).ok);
  const std::string before = ReadBytes(dir.File("struct"));
  // Two hundred names of 100 characters come to at least 20000 bytes, well over the limit set
  // below, so writing must break off in the middle.
  for (int i = 0; i < 200; ++i) c.model.AddChild(kNoNode, std::string(100, 'x'), 2);
  {
    // The limit ends with this block, so that the checks after it run under normal conditions.
    test_support::FileSizeLimit limit(1000);
    EXPECT_FALSE(c.store.SetupTreeNode(false).ok);
  }
  // The new content goes to the ".tmp" file first, so a write that breaks off does not touch the
  // stored file. The failure flag then blocks later saves.
  EXPECT_EQ(ReadBytes(dir.File("struct")), before);
  EXPECT_FALSE(platform::FileExists(dir.File("struct.tmp")));
  EXPECT_TRUE(c.host.failure);
}

// An empty folder is taken as a new archive: the model gets one top-level node, and the greeting
// and the question are returned for the caller to show.
TEST(TreeStore, FirstRunStartsArchiveAndWritesHelp) {
  TempDir dir;
  Console c(dir.path().string());
  const TreeOutcome outcome = c.store.SetupTreeNode(true);
  ASSERT_EQ(c.model.Count(), 1u);
  EXPECT_EQ(c.model.Text(c.model.First()), Ru("Неоприходованная техника"));
  EXPECT_EQ(c.model.Kind(c.model.First()), 1);
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_EQ(outcome.messages[0].rfind(Ru("Здравствуйте !\r\n"), 0), 0u);
  // The store does not ask by itself. The caller puts the question and calls CreateExampleTree if
  // the user agrees, which here takes the tree from one node to nine.
  EXPECT_EQ(outcome.question, Ru("Создать пример дерева структуры Вашего предприятия ?"));
  const std::string help = ReadBytes(dir.File("help_rus.bak"));
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 7);
  EXPECT_NE(help.find("\r\n\r\n"), std::string::npos);
  c.store.CreateExampleTree();
  EXPECT_EQ(c.model.Count(), 9u);
  ASSERT_TRUE(c.store.SetupTreeNode(false).ok);
  // The text is stored with one byte for each letter, so two bytes are the first two letters. They
  // show that the example was added after the first node and not before it.
  EXPECT_EQ(ReadBytes(dir.File("struct")).substr(0, 2), Ru("Не"));
}

// Tries the wait for both loading and saving. With no change it gives up after 30 sleeps, and a
// file that goes during the thirtieth is still noticed, so there is one more look after the last
// sleep.
TEST(TreeStore, WaitsThirtySecondsForAnotherConsolesTmp) {
  struct Case {
    const char* name;
    int removed_after;  // sleeps before the other console finishes; 0 never
    bool ok;
    int sleeps;
  };
  const std::vector<Case> cases = {{"stays", 0, false, 30}, {"goes after five", 5, true, 5}, {"goes at the last look", 30, true, 30}};
  for (const Case& test : cases) {
    for (bool load : {true, false}) {
      SCOPED_TRACE(std::string(test.name) + (load ? " load" : " save"));
      TempDir dir;
      Console c(dir.path().string());
      (void)c.store.SetupTreeNode(true);
      // The other console is alive: it holds the lock of the base folder while its
      // ".tmp" file stands.
      auto other = platform::ProcessLock::TryAcquire(dir.File("struct.lck"));
      ASSERT_TRUE(other.ok() && other->held());
      WriteBytes(dir.File("image.tmp"), "x");
      c.sleeper.on_sleep = [&](int n) {
        // The count starts at 1, so a case with 0 never passes this line and the file stays for
        // the whole wait.
        if (n != test.removed_after) return;
        (void)platform::RemoveFile(dir.File("image.tmp"));
        // Both signs of the other console have to go, the file and the lock, before this one may
        // carry on.
        other->Release();
      };
      const TreeOutcome outcome = c.store.SetupTreeNode(load);
      EXPECT_EQ(c.sleeper.sleeps, test.sleeps);
      EXPECT_EQ(outcome.ok, test.ok);
      EXPECT_EQ(c.host.failure, !test.ok);
      if (!test.ok) {
        ASSERT_EQ(outcome.messages.size(), 1u);
        const std::string expected = Ru("СБОЙ! ") + Ru(load ? "Ошибка загрузки данных" : "Ошибка записи данных") +
                                     " :\r\n" + Ru("Ошибка удаления файла ") + dir.path().string() + "/*.tmp";
        EXPECT_EQ(outcome.messages[0], expected);
        // Only a save can be checked this way: nothing had been saved in this folder before, so a
        // refused save must leave no structure file.
        EXPECT_FALSE(load ? false : platform::FileExists(dir.File("struct")));
      }
    }
  }
}

TEST(TreeStore, RefreshLooksEveryFifteenSecondsAndOffersReload) {
  TempDir dir;
  Console c(dir.path().string());
  (void)c.store.SetupTreeNode(true);
  ASSERT_TRUE(c.store.SetupTreeNode(false).ok);
  // Moves the clock without Sleep, so the refresh is tested by the time alone. The steps add up to
  // little more than a minute.
  auto advance = [&](int seconds) {
    auto now = c.clock.Now();
    now.second += seconds;
    now.minute += now.second / 60;
    now.second %= 60;
    c.clock.Set(now);
  };
  // Fourteen seconds after the save is too early to look; two more make 16, which is past the
  // interval of 15. The interval then starts again from that look.
  advance(14);
  EXPECT_EQ(c.store.CheckCurrentConfig(), TreeStore::Refresh::kNothing);
  advance(2);
  EXPECT_EQ(c.store.CheckCurrentConfig(), TreeStore::Refresh::kChecked);

  // Another console saves a tree.
  WriteBytes(dir.File("struct"), "Other\r\n");
  const auto path = std::filesystem::path(dir.File("struct"));
  // The time is set forward by hand because two writes close together may get the same time from
  // the file system, and the change would not show in it.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  advance(10);
  EXPECT_EQ(c.store.CheckCurrentConfig(), TreeStore::Refresh::kNothing);
  advance(6);
  // Ten seconds and six more make 16 since the last look. The check itself leaves the model alone;
  // the reload comes with the answer.
  ASSERT_EQ(c.store.CheckCurrentConfig(), TreeStore::Refresh::kAskReload);
  (void)c.store.AnswerRefresh(true);
  EXPECT_EQ(c.model.Text(c.model.First()), "Other");

  WriteBytes(dir.File("struct"), "Third\r\n");
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(10));
  advance(20);
  ASSERT_EQ(c.store.CheckCurrentConfig(), TreeStore::Refresh::kAskReload);
  (void)c.store.AnswerRefresh(false);
  // Who refuses the reload works on an outdated tree, so the console becomes read-only: it stops
  // looking for changes and its saves are refused, which keeps the other console's file.
  EXPECT_TRUE(c.host.read_only);
  advance(20);
  EXPECT_EQ(c.store.CheckCurrentConfig(), TreeStore::Refresh::kNothing);
  EXPECT_FALSE(c.store.SetupTreeNode(false).ok);
  EXPECT_EQ(ReadBytes(dir.File("struct")), "Third\r\n");
}

TEST(TreeEditor, AutoIncrementPadsToOneDigitLessThanTheLastCounter) {
  struct Case {
    int count;
    int start;
    std::vector<std::pair<int, std::string>> expected;  // run index, counter
  };
  // The width is one digit less than that of the last counter. 100 from 1 ends at 100, so it is
  // padded to two digits: "01"; 5 from 98 ends at 102, and "98" already fits; 12 from 1 ends at
  // 12, so "1" stays as it is.
  const std::vector<Case> cases = {
      {12, 1, {{1, "1"}, {9, "9"}, {12, "12"}}},
      {100, 1, {{1, "01"}, {9, "09"}, {99, "99"}, {100, "100"}}},
      {5, 98, {{1, "98"}, {3, "100"}, {5, "102"}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.count);
    TempDir dir;
    Console c(dir.path().string());
    (void)c.store.SetupTreeNode(true);
    AddRequest request;
    request.name = "PC";
    request.kind = 3;
    request.repeat = true;
    request.count = test.count;
    request.inventory = true;
    request.number = "7-";
    request.auto_increment = true;
    request.start = test.start;
    const auto added = c.editor.AddNodes(c.model.First(), request);
    ASSERT_EQ(added.size(), static_cast<size_t>(test.count));
    for (const auto& [index, counter] : test.expected) {
      // The run index counts from 1 and the vector from 0. Without the sublevel option the new
      // nodes become siblings of the chosen one, here on the top level.
      EXPECT_EQ(c.model.Text(added[static_cast<size_t>(index - 1)]), "PC" + Ru(" №") + "7-" + counter);
      EXPECT_EQ(c.model.Parent(added[static_cast<size_t>(index - 1)]), kNoNode);
    }
    EXPECT_TRUE(c.model.changed());
    EXPECT_EQ(c.journal.lines.back(), "3:" + c.model.GetPath(added.back()) + Ru(" добавлен"));
  }
}

TEST(TreeEditor, SublevelAddsOneChildWithPlainName) {
  TempDir dir;
  Console c(dir.path().string());
  (void)c.store.SetupTreeNode(true);
  AddRequest request;
  request.name = "Emp";
  request.kind = 2;
  // This option wins over the repeat count: five are asked for, but one child is made, and its
  // name gets no number.
  request.sublevel = true;
  request.repeat = true;
  request.count = 5;
  const auto added = c.editor.AddNodes(c.model.First(), request);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(c.model.Parent(added[0]), c.model.First());
  EXPECT_EQ(c.model.Text(added[0]), "Emp");
  c.host.read_only = true;
  // On a protected tree the request gives an empty list and adds nothing, so callers must not take
  // a first element for granted.
  EXPECT_TRUE(c.editor.AddNodes(c.model.First(), request).empty());
}

// Root, Dept (with PC + MAC inside), Target.
struct MoveFixture {
  // Loading the empty folder makes the first top-level node, so Dept and Target come after it.
  // Nothing has been saved yet; a test that needs stored files has to save first.
  explicit MoveFixture(const std::string& base) : c(base, true) {
    (void)c.store.SetupTreeNode(true);
    dept = c.model.AddChild(kNoNode, "Dept", kKindDepartment);
    pc = c.model.AddChild(dept, "PC", kKindComputer);
    c.model.AddChild(pc, "00A0C9123456", kKindMac);
    target = c.model.AddChild(kNoNode, "Target", kKindDepartment);
  }
  Console c;
  NodeHandle dept, pc, target;
};

// A journal row is written when the computer itself is moved. If its department is moved, the
// computer keeps its place in there and no row is written.
TEST(TreeEditor, MovingComputerWritesOneJournalRowAndItsDepartmentNone) {
  for (bool whole_department : {false, true}) {
    SCOPED_TRACE(whole_department);
    TempDir dir;
    MoveFixture f(dir.path().string());
    const NodeHandle moved = whole_department ? f.dept : f.pc;
    // The first node is taken without a question and starts the move mode, so the question about
    // the move is the only one recorded below.
    ASSERT_TRUE(f.c.editor.AddToSelection(moved));
    EXPECT_TRUE(f.c.editor.InMoveMode());
    EXPECT_TRUE(f.c.editor.MoveSelectionTo(f.target).moved);
    EXPECT_EQ(f.c.questions.AskedTexts(), std::vector<std::string>{Ru("Переместить") + " :\r\n- " +
                                                                    f.c.model.Text(moved) + "\r\n" + Ru("в ") + "Target"});
    EXPECT_FALSE(f.c.editor.InMoveMode());
    EXPECT_EQ(f.c.model.Parent(moved), f.target);
    if (whole_department) {
      EXPECT_TRUE(f.c.journal.rows.empty());
    } else {
      ASSERT_EQ(f.c.journal.rows.size(), 1u);
      EXPECT_EQ(f.c.journal.rows[0].first, "00A0C9123456");
      // The target is given by its name, the old place by its full path. The row stands under the
      // MAC, so it is found with that computer.
      EXPECT_EQ(f.c.journal.rows[0].second, Ru("Перемещено ") + "admin" + Ru(" в ") + "Target" + Ru(" из ") + "\\\\Dept");
    }
    // Keeps what was moved and where to, one line each. Both begin with the UNO, which still tells
    // nodes apart when their texts are equal.
    const auto& record = f.c.editor.move_record();
    ASSERT_EQ(record.nodes.size(), 1u);
    ASSERT_EQ(record.targets.size(), 1u);
    EXPECT_EQ(record.nodes[0], f.c.model.Record(moved)->UNO + f.c.model.Text(moved));
    EXPECT_EQ(record.targets[0], f.c.model.Record(f.target)->UNO + "\\\\Target");
  }
}

TEST(TreeEditor, CancelledMoveDropsItsRecordLines) {
  TempDir dir;
  MoveFixture f(dir.path().string());
  ASSERT_TRUE(f.c.editor.AddToSelection(f.pc));
  // "No" and "Cancel" mean different things here. "No" refuses the single step and keeps the
  // selection, while "Cancel" ends the move mode and clears the record.
  f.c.questions.set_default(Answer::kNo);
  EXPECT_FALSE(f.c.editor.AddToSelection(f.target));
  EXPECT_EQ(f.c.questions.AskedTexts().back(), Ru("Добавить") + " Target" + Ru("\r\nв выборку для перемещения ?"));
  EXPECT_EQ(f.c.questions.asked().back().buttons, kYesNoAll);
  EXPECT_EQ(f.c.editor.selection().size(), 1u);
  EXPECT_FALSE(f.c.editor.MoveSelectionTo(f.target).moved);
  EXPECT_TRUE(f.c.editor.InMoveMode());
  f.c.questions.set_default(Answer::kCancel);
  (void)f.c.editor.MoveSelectionTo(f.target);
  EXPECT_FALSE(f.c.editor.InMoveMode());
  EXPECT_TRUE(f.c.editor.move_record().nodes.empty());
  EXPECT_EQ(f.c.model.Parent(f.pc), f.dept);
}

TEST(TreeEditor, SelectionOfThirtyTwoAcceptsNoFurtherNode) {
  TempDir dir;
  Console c(dir.path().string());
  (void)c.store.SetupTreeNode(true);
  std::vector<NodeHandle> nodes;
  // One node more than the selection can hold, so that the last one meets the limit.
  for (int i = 0; i < 33; ++i) nodes.push_back(c.model.AddChild(kNoNode, "n" + std::to_string(i), 2));
  ASSERT_TRUE(c.editor.AddToSelection(nodes[0]));
  // Set after the first node, which needs no question. The second node asks, gets "yes to all",
  // and the other thirty are taken without asking.
  c.questions.set_default(Answer::kYesToAll);
  for (int i = 1; i < 32; ++i) ASSERT_TRUE(c.editor.AddToSelection(nodes[static_cast<size_t>(i)]));
  // "Yes to all" stops the questions after the first.
  EXPECT_EQ(c.questions.asked().size(), 1u);
  EXPECT_EQ(c.editor.selection().size(), 32u);
  EXPECT_FALSE(c.editor.AddToSelection(nodes[32]));
  // A node that is already selected is refused too, and the size stays at 32.
  EXPECT_FALSE(c.editor.AddToSelection(nodes[3]));
  EXPECT_EQ(c.editor.selection().size(), 32u);
}

TEST(TreeEditor, NothingIsDroppedOrShiftedBeforeTheFirstTopLevelNode) {
  TempDir dir;
  MoveFixture f(dir.path().string());
  const NodeHandle root = f.c.model.First();
  // The first top-level node must stay first, since the store recognises the tree by its
  // identifier. The refusal comes before any question, as the empty list of questions shows.
  EXPECT_FALSE(f.c.editor.CanDropBefore(f.target, root));
  EXPECT_FALSE(f.c.editor.DragBefore(f.target, root));
  EXPECT_FALSE(f.c.editor.CanDropBefore(f.dept, f.pc));  // under itself
  // Dept is directly below the first node, so moving it up would put it in first place.
  EXPECT_FALSE(f.c.editor.ShiftUp(f.dept));
  EXPECT_EQ(f.c.model.First(), root);
  EXPECT_TRUE(f.c.questions.asked().empty());

  // Dropping before Dept is allowed, as the first node stays where it is.
  ASSERT_TRUE(f.c.editor.DragBefore(f.target, f.dept));
  EXPECT_EQ(f.c.questions.AskedTexts(),
            std::vector<std::string>{Ru("Переместить") + " :\r\nTarget" + Ru("\r\nперед ") + "Dept"});
  EXPECT_EQ(f.c.model.Children(kNoNode), (std::vector<NodeHandle>{root, f.target, f.dept}));
}

TEST(TreeStore, ReplacedFirstNodeWarnsOnNextSaveAndLeavesReadOnly) {
  TempDir dir;
  MoveFixture f(dir.path().string());
  ASSERT_TRUE(f.c.store.SetupTreeNode(false).ok);
  // Noted from the first save. The next save compares this identifier with that of the node now in
  // first place.
  const std::string old_uno = *f.c.store.recorded_first_uno();
  // The editor lets nothing before the first node; a model changed otherwise still must
  // not be saved over the stored tree unnoticed.
  ASSERT_TRUE(f.c.model.Move(f.target, kNoNode, 0));
  EXPECT_EQ(f.c.model.First(), f.target);

  // The save goes through with a warning. The stored files are copied to ".sboi" first, so the
  // earlier tree can be brought back by hand.
  const TreeOutcome outcome = f.c.store.SetupTreeNode(false);
  EXPECT_TRUE(outcome.ok);
  ASSERT_EQ(outcome.messages.size(), 1u);
  const std::string image = dir.File("image");
  EXPECT_EQ(outcome.messages[0], Ru("ВНИМАНИЕ! Изменился индекс для \"Target\"\r\n") +
                                     Ru("что может привести к потере дополнительных данных.\r\nПри возникновении "
                                        "проблем восстановите\r\n") +
                                     image + "\r\n" + Ru("из резервной копии\r\n") + image + ".sboi");
  const std::string new_uno = f.c.model.Record(f.target)->UNO;
  EXPECT_NE(std::find(f.c.journal.lines.begin(), f.c.journal.lines.end(),
                      Ru("ВНИМАНИЕ! Изменился индекс для \"Target\" в Other.dbf изм.с ") + old_uno + Ru(" на ") + new_uno),
            f.c.journal.lines.end());
  for (const char* name : {"image.sboi", "add_Data.sboi", "struct.sboi"}) {
    EXPECT_TRUE(platform::FileExists(dir.File(name))) << name;
  }
  EXPECT_EQ(ReadBytes(dir.File("struct")).substr(0, 6), "Target");
  // The failure flag is set although the save succeeded: the changed tree is written once, and the
  // later edit below must not reach the files.
  EXPECT_TRUE(f.c.host.failure);
  f.c.model.SetText(f.target, "Changed later");
  EXPECT_FALSE(f.c.store.SetupTreeNode(false).ok);
  EXPECT_EQ(ReadBytes(dir.File("struct")).substr(0, 6), "Target");
}

TEST(TreeStore, FailedSboiCopySkipsTheSave) {
  TempDir dir;
  MoveFixture f(dir.path().string());
  ASSERT_TRUE(f.c.store.SetupTreeNode(false).ok);
  (void)platform::RemoveFile(dir.File("add_Data"));
  const std::string before = ReadBytes(dir.File("struct"));
  ASSERT_TRUE(f.c.model.Move(f.target, kNoNode, 0));
  EXPECT_FALSE(f.c.store.SetupTreeNode(false).ok);
  EXPECT_EQ(ReadBytes(dir.File("struct")), before);
  // The copies are made in the order image, add_Data, struct, and stop at the first failure. The
  // image copy is therefore there, the structure copy is not, and the stored tree is unchanged.
  EXPECT_TRUE(platform::FileExists(dir.File("image.sboi")));
  EXPECT_FALSE(platform::FileExists(dir.File("struct.sboi")));
}

TEST(TreeEditor, DeleteRefusesFirstNodeAndNodesWithChildren) {
  TempDir dir;
  MoveFixture f(dir.path().string());
  // The first node is refused without a question. A node with children is refused only after the
  // user has confirmed, and then with a message to delete the branches first.
  EXPECT_FALSE(f.c.editor.DeleteNode(f.c.model.First()).deleted);
  EXPECT_TRUE(f.c.questions.asked().empty());
  const auto refused = f.c.editor.DeleteNode(f.dept);
  EXPECT_FALSE(refused.deleted);
  EXPECT_EQ(f.c.questions.AskedTexts(), std::vector<std::string>{Ru("Удалить запись \"Dept\"")});
  ASSERT_EQ(f.c.questions.shown().size(), 1u);
  EXPECT_EQ(f.c.questions.shown()[0].text, Ru("Эта запись имеет вложенные ветви.\r\nВначале удалите их."));

  f.c.questions.set_default(Answer::kNo);
  EXPECT_FALSE(f.c.editor.DeleteNode(f.target).deleted);
  EXPECT_TRUE(f.c.model.IsAlive(f.target));

  f.c.questions.set_default(Answer::kYes);
  // The node is selected for a move first, to show that deleting it also ends the move mode and
  // leaves no dead handle in the selection.
  ASSERT_TRUE(f.c.editor.AddToSelection(f.target));
  // Has to be read before the deletion, since the node is gone afterwards and its identifier is
  // needed to check which additional data were dropped.
  const std::string uno = f.c.model.NodeUno(f.target, f.c.clock);
  const auto done = f.c.editor.DeleteNode(f.target);
  EXPECT_FALSE(f.c.editor.InMoveMode());
  EXPECT_TRUE(done.deleted);
  EXPECT_FALSE(f.c.model.IsAlive(f.target));
  // The node to select next is the one before it in pre-order, here the MAC below PC, and not the
  // sibling Dept.
  EXPECT_EQ(f.c.model.Text(done.select), "00A0C9123456");
  EXPECT_EQ(f.c.journal.deleted, std::vector<std::string>{uno});
}

TEST(TreeEditor, ChangeKindIsAnEditLikeEveryOther) {
  TempDir dir;
  MoveFixture f(dir.path().string());
  // Saving clears the changed flag, so the check further down shows that the change of kind alone
  // sets it again.
  ASSERT_TRUE(f.c.store.SetupTreeNode(false).ok);
  EXPECT_FALSE(f.c.model.changed());
  ASSERT_TRUE(f.c.editor.ChangeKind(f.target, kKindNote));
  EXPECT_EQ(f.c.model.Kind(f.target), kKindNote);
  EXPECT_TRUE(f.c.model.changed());
  EXPECT_EQ(f.c.journal.lines.back(), "11:\\\\Target" + Ru(" : тип ") + Ru("Отдел") + Ru(" на ") + Ru("Примеч."));
  // The editor refuses a kind out of range, whereas a load takes it and replaces it.
  EXPECT_FALSE(f.c.editor.ChangeKind(f.target, 99));
  f.c.host.read_only = true;
  EXPECT_FALSE(f.c.editor.ChangeKind(f.target, kKindEmployee));
  EXPECT_EQ(f.c.model.Kind(f.target), kKindNote);
}

TEST(TreeEditor, RenameWritesJournalRowsUnderTheMacs) {
  TempDir dir;
  MoveFixture f(dir.path().string());
  // Renaming a computer writes one row under the MAC below it, with the old and the new name.
  ASSERT_TRUE(f.c.editor.RenameNode(f.pc, "PC2"));
  ASSERT_EQ(f.c.journal.rows.size(), 1u);
  EXPECT_EQ(f.c.journal.rows[0],
            std::make_pair(std::string("00A0C9123456"), Ru("Изменено ") + "admin" + Ru(" с ") + "PC" + Ru(" на ") + "PC2"));
  EXPECT_EQ(f.c.journal.lines.back(), "3:PC " + Ru("Изменено ") + Ru(" на ") + "PC2");

  // Cleared so that the count below covers the second rename alone.
  f.c.journal.rows.clear();
  ASSERT_TRUE(f.c.editor.RenameNode(f.c.model.Children(f.pc)[0], "111111111111"));
  const std::string entry = Ru("MAC-адр.изменен ") + "admin" + Ru(" с ") + "00A0C9123456" + Ru(" на ") + "111111111111";
  // A changed MAC would cut the computer off from its history. The same entry is therefore written
  // under the old and the new address, the new one with the computer's name in front.
  ASSERT_EQ(f.c.journal.rows.size(), 2u);
  EXPECT_EQ(f.c.journal.rows[0], std::make_pair(std::string("00A0C9123456"), entry));
  EXPECT_EQ(f.c.journal.rows[1], std::make_pair(std::string("111111111111"), "PC2 " + entry));
}

TEST(TreeEditor, ShiftKeepsFirstNodeInPlace) {
  TempDir dir;
  MoveFixture f(dir.path().string());
  const NodeHandle root = f.c.model.First();
  // Moving the first node down would put Dept in its place, so this is refused like moving Dept
  // up. The last node cannot go down either.
  EXPECT_FALSE(f.c.editor.ShiftDown(root));
  EXPECT_TRUE(f.c.editor.ShiftDown(f.dept));
  EXPECT_EQ(f.c.model.Children(kNoNode), (std::vector<NodeHandle>{root, f.target, f.dept}));
  EXPECT_FALSE(f.c.editor.ShiftDown(f.dept));
  EXPECT_TRUE(f.c.editor.ShiftUp(f.dept));
  EXPECT_EQ(f.c.model.Children(kNoNode), (std::vector<NodeHandle>{root, f.dept, f.target}));
}

TEST(TreeEditor, SearchFindsPartsAndWholes) {
  TempDir dir;
  MoveFixture f(dir.path().string());
  // With from_start off the search begins after the selected node and does not start over at the
  // end, so "PC" looked for from PC itself finds nothing.
  struct Case {
    std::string text;
    bool case_sensitive;
    bool from_start;
    NodeHandle selected;
    NodeHandle expected;
  };
  // A match works both ways: "dep" is part of "Dept", and "Target" is part of the long text. Nodes
  // of one character or none are passed over; otherwise "x", which comes before PC and is found in
  // "text", would win.
  const std::vector<Case> cases = {
      {"a long text about the Target department", true, true, kNoNode, f.target},
      {"dep", false, true, kNoNode, f.dept},
      {"dep", true, true, kNoNode, kNoNode},
      {Ru("ТЕХНИКА"), false, true, kNoNode, f.c.model.First()},
      {"PC", true, false, f.pc, kNoNode},
      // "PC" and "Dept" are parts of it, a one-character node is part of everything.
      {"x PC x", true, true, kNoNode, f.pc},
  };
  // Added at the front of Dept, so the search meets these short texts before it reaches PC or
  // Target.
  f.c.model.AddChild(f.dept, "x", kKindNote, 0);
  f.c.model.AddChild(f.dept, "", kKindNote, 0);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.text);
    EXPECT_EQ(f.c.editor.FindInStructure(test.text, test.case_sensitive, test.from_start, test.selected), test.expected);
  }
  std::vector<std::pair<std::string, std::string>> rows = {{"XX", "Intel CPU"}, {" 00A0C9123456 ", "Intel board"}};
  size_t at = 0;
  // Hands out one row at a time and returns false at the end; the search reads rows until a hit or
  // that end.
  auto next = [&](std::string& key, std::string& text) {
    if (at >= rows.size()) return false;
    key = rows[at].first;
    text = rows[at++].second;
    return true;
  };
  // The first row matches the text, but its key is not in the tree, so the search goes on. The
  // second key matches after its blanks are cut off, and the result is the computer, not the MAC
  // node below it.
  EXPECT_EQ(f.c.editor.FindInTable(SearchScope::kConfigurations, next, "intel", false), f.pc);
}

TEST(TreeEditor, CommentsAreSavedAndDeleted) {
  TempDir dir;
  MoveFixture f(dir.path().string());
  // Makes the comment list exist before it has any text; the edit then fills it.
  f.c.editor.AddComment(f.pc);
  ASSERT_TRUE(f.c.model.Record(f.pc)->Comments.has_value());
  f.c.editor.EditComments(f.pc, {"one", "two"});
  ASSERT_TRUE(f.c.store.SetupTreeNode(false).ok);
  // Each line of a comment becomes a line of its own in the file. The 2 is the position of PC in
  // pre-order: first node 0, Dept 1, PC 2.
  EXPECT_EQ(ReadBytes(dir.File("add_Data")), "2;Comment;one\r\n2;Comment;two\r\n");
  ASSERT_TRUE(f.c.editor.DeleteComment(f.pc));
  EXPECT_EQ(f.c.questions.AskedTexts(), std::vector<std::string>{Ru("Удалить комментарий для ") + "PC ?"});
  EXPECT_FALSE(f.c.model.Record(f.pc)->Comments.has_value());
}

// Writes down the row numbers given with each event, as a view would need them to stay in step
// with the model.
struct CountingObserver : TreeObserver {
  std::vector<std::string> events;
  void BeginInsert(NodeHandle, int row) override { events.push_back("insert " + std::to_string(row)); }
  void BeginRemove(NodeHandle, int row) override { events.push_back("remove " + std::to_string(row)); }
  void BeginMove(NodeHandle, int from, NodeHandle, int to) override {
    events.push_back("move " + std::to_string(from) + ">" + std::to_string(to));
  }
};

TEST(TreeModel, ObserverSeesRowsAsAnItemModelCountsThem) {
  TreeModel model;
  CountingObserver observer;
  model.AddObserver(&observer);
  const NodeHandle a = model.AddChild(kNoNode, "a");
  model.AddChild(kNoNode, "b");
  model.AddChild(kNoNode, "c");
  // The rows are a 0, b 1, c 2, and the destination 2 means before c. The result is b, a, c, which
  // is why the removal below reports row 1.
  EXPECT_TRUE(model.Move(a, kNoNode, 2));  // after b: the destination counted before a leaves
  // A node cannot be moved under itself. The refusal must raise no event, since a view told of a
  // move would expect it to happen.
  EXPECT_FALSE(model.Move(a, a));
  model.Remove(a);
  EXPECT_EQ(observer.events, (std::vector<std::string>{"insert 0", "insert 1", "insert 2", "move 0>2", "remove 1"}));
}

// Counts resets apart from single inserts and keeps each value of the changed flag in order, so an
// extra notification is noticed as well as a missing one.
struct ModifiedObserver : TreeObserver {
  int resets = 0, inserts = 0;
  std::vector<bool> modified;
  void EndReset() override { ++resets; }
  void EndInsert() override { ++inserts; }
  void ModifiedChanged(bool changed) override { modified.push_back(changed); }
};

TEST(TreeModel, EveryEditRaisesTheChangedFlagAndALoadIsOneReset) {
  TempDir dir;
  {
    Console writer(dir.path().string());
    (void)writer.store.SetupTreeNode(true);
    for (int i = 0; i < 50; ++i) writer.model.AddChild(writer.model.First(), "n" + std::to_string(i), 2);
    ASSERT_TRUE(writer.store.SetupTreeNode(false).ok);
  }
  Console c(dir.path().string());
  ModifiedObserver observer;
  c.model.AddObserver(&observer);
  ASSERT_TRUE(c.store.SetupTreeNode(true).ok);
  // The load brings in 51 nodes but reports itself as one reset. A view is thus rebuilt once and
  // does not follow 51 inserts.
  EXPECT_EQ(observer.resets, 1);
  EXPECT_EQ(observer.inserts, 0);
  EXPECT_EQ(c.model.Count(), 51u);
  EXPECT_FALSE(c.model.changed());

  const NodeHandle first = c.model.First();
  const NodeHandle node = c.model.Children(first)[3];
  using Edit = std::function<void()>;
  // The edits run in this order on one tree, each on what the one before left. The renamed node is
  // still there for the later ones, because the last edit removes another child.
  const std::vector<std::pair<const char*, Edit>> edits = {
      {"text", [&] { c.model.SetText(node, "renamed"); }},
      {"kind", [&] { c.model.SetKind(node, kKindNote); }},
      {"comments", [&] { c.model.SetComments(node, std::vector<std::string>{"c"}); }},
      {"add", [&] { c.model.AddChild(node, "child", 2); }},
      {"move", [&] { c.model.Move(node, first, 0); }},
      {"remove", [&] { c.model.Remove(c.model.Children(first).back()); }},
  };
  for (const auto& [what, edit] : edits) {
    SCOPED_TRACE(what);
    // Each edit starts from a saved tree with an empty list, so exactly one true must follow it,
    // and one false after the save.
    observer.modified.clear();
    edit();
    EXPECT_TRUE(c.model.changed());
    EXPECT_EQ(observer.modified, std::vector<bool>{true});
    ASSERT_TRUE(c.store.SetupTreeNode(false).ok);
    EXPECT_FALSE(c.model.changed());
    EXPECT_EQ(observer.modified, (std::vector<bool>{true, false}));
  }
  // Identifiers handed out on demand are no change of the tree.
  (void)c.model.NodeUno(c.model.AddChild(first, "x", 2), c.clock);
  // Saving here clears the flag that adding the node has set; the next call then shows that asking
  // for an identifier does not raise it.
  ASSERT_TRUE(c.store.SetupTreeNode(false).ok);
  (void)c.model.NodeUno(c.model.Children(first).back(), c.clock);
  EXPECT_FALSE(c.model.changed());
  // The observer is declared after the console and so is destroyed before it. The model must let
  // go of the pointer while it is still valid.
  c.model.RemoveObserver(&observer);
}

// Where each computer hangs: MAC -> parent text.
std::map<std::string, std::string> Placement(const TreeModel& model) {
  std::map<std::string, std::string> placed;
  for (NodeHandle node : model.PreOrder()) {
    // A computer is entered under its MAC, so two computers with the same MAC would leave one
    // entry here.
    if (model.IsComputer(node)) placed[model.ComputerMac(node)] = model.Text(model.Parent(node));
  }
  return placed;
}

// Counts the nodes of one address, to catch a double that Placement cannot show. Each comparison
// adds 0 or 1.
int MacNodes(const TreeModel& model, const std::string& mac) {
  int count = 0;
  for (NodeHandle node : model.PreOrder()) count += model.Kind(node) == kKindMac && model.Text(node) == mac;
  return count;
}

// The trio of an older and of a newer save, each made by the console itself.
struct TwoSaves {
  // Keyed by file name and by MAC, so a test can put together any mix of older and newer files and
  // then tell which tree was loaded.
  std::map<std::string, std::string> old_files, new_files;
  std::map<std::string, std::string> old_placement, new_placement;
};

// The second save adds a computer, which changes struct and image, and a comment, which changes
// add_Data. Each of the three files thus differs between the saves, and a mix of them can be
// recognised.
TwoSaves MakeTwoSaves(const std::string& base) {
  TwoSaves saves;
  Console c(base);
  (void)c.store.SetupTreeNode(true);
  const NodeHandle dept = c.model.AddChild(kNoNode, "Accounting", kKindDepartment);
  const NodeHandle clerk = c.model.AddChild(dept, "Clerk", kKindEmployee);
  const NodeHandle pc = c.model.AddChild(clerk, "PC-1", kKindComputer);
  c.model.AddChild(pc, "00A0C9000001", kKindMac);
  c.model.SetComments(clerk, std::vector<std::string>{"room 12"});
  // A fatal assertion needs a function that returns void, so EXPECT is used here and a failure
  // does not stop the building of the files.
  EXPECT_TRUE(c.store.SetupTreeNode(false).ok);
  for (const char* name : {"struct", "image", "add_Data"}) saves.old_files[name] = ReadBytes(base + "/" + name);
  saves.old_placement = Placement(c.model);
  // Added through the store's own function and not as a bare node, as an update does when it finds
  // a new computer.
  AddNewComputer(c.store, c.model, "PC-2", "00A0C9000002");
  c.model.SetComments(c.model.First(), std::vector<std::string>{"holding"});
  EXPECT_TRUE(c.store.SetupTreeNode(false).ok);
  for (const char* name : {"struct", "image", "add_Data"}) saves.new_files[name] = ReadBytes(base + "/" + name);
  saves.new_placement = Placement(c.model);
  return saves;
}

TEST(TreeStore, SaveKilledAtAnyStepIsCompletedOrDroppedByTheNextConsole) {
  // What a save killed at each of its steps leaves: for each file "o" the older
  // content, "n" the newer, "-" nothing; the three letters are the file, its ".tmp"
  // and its ".xxx".
  struct Case {
    const char* step;
    std::array<const char*, 3> files;  // struct, image, add_Data
    bool newer;                        // the newer save stands afterwards
  };
  // Renaming struct to ".xxx" decides the outcome. Before it the new files are dropped, even when
  // all three are written; from then on the next console completes the newer save. For example,
  // "-no" means struct is missing, struct.tmp is newer and struct.xxx is older.
  const std::vector<Case> cases = {
      {"struct.tmp written", {"on-", "o--", "o--"}, false},
      {"image.tmp written", {"on-", "on-", "o--"}, false},
      {"add_Data.tmp written", {"on-", "on-", "on-"}, false},
      {"struct renamed to .xxx", {"-no", "on-", "on-"}, true},
      {"struct.tmp renamed", {"n-o", "on-", "on-"}, true},
      {"struct committed", {"n--", "on-", "on-"}, true},
      {"image renamed to .xxx", {"n--", "-no", "on-"}, true},
      {"image.tmp renamed", {"n--", "n-o", "on-"}, true},
      {"image committed", {"n--", "n--", "on-"}, true},
      {"add_Data renamed to .xxx", {"n--", "n--", "-no"}, true},
      {"add_Data.tmp renamed", {"n--", "n--", "n-o"}, true},
      // Two consoles of the old kind renaming at once left only the copies.
      {"only the copies left", {"--o", "--o", "o--"}, false},
  };
  TempDir made;
  const TwoSaves saves = MakeTwoSaves(made.path().string());
  // If the two saves placed the computers alike, the comparison below could not tell which of them
  // was loaded.
  ASSERT_NE(saves.old_placement, saves.new_placement);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.step);
    TempDir dir;
    const char* const names[] = {"struct", "image", "add_Data"};
    for (size_t i = 0; i < 3; ++i) {
      const char* const suffixes[] = {"", ".tmp", ".xxx"};
      for (size_t j = 0; j < 3; ++j) {
        // The row gives the file and the column the suffix: the letter at 0 is the file itself, at
        // 1 its ".tmp" and at 2 its ".xxx".
        const char which = test.files[i][j];
        if (which == '-') continue;
        WriteBytes(dir.File(std::string(names[i]) + suffixes[j]),
                   (which == 'n' ? saves.new_files : saves.old_files).at(names[i]));
      }
    }
    Console c(dir.path().string());
    const TreeOutcome loaded = c.store.SetupTreeNode(true);
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(c.sleeper.sleeps, 0);  // nobody is alive to wait for
    EXPECT_FALSE(c.host.failure);
    EXPECT_EQ(Placement(c.model), test.newer ? saves.new_placement : saves.old_placement);
    // The files themselves must be right after the load, not only the model, because the next
    // console reads them from the disk.
    for (const char* name : names) {
      EXPECT_EQ(ReadBytes(dir.File(name)), (test.newer ? saves.new_files : saves.old_files).at(name)) << name;
    }
    // No ".tmp" or ".xxx" may be left, or the following load would start the repair once more.
    EXPECT_EQ(test_support::FolderEntries(dir.path()),
              (std::vector<std::string>{"add_Data", "image", "struct", "struct.lck"}));
    // The repair has to leave a trace in the log. Only the stem of the word is looked for, since
    // the message differs with the kind of repair.
    EXPECT_TRUE(std::any_of(c.journal.lines.begin(), c.journal.lines.end(), [](const std::string& line) {
      return line.find(Ru("прерванн")) != std::string::npos || line.find(Ru("незавершенн")) != std::string::npos ||
             line.find(Ru("восстановлен")) != std::string::npos;
    }));
    // The next save goes through as usual.
    EXPECT_TRUE(c.store.SetupTreeNode(false).ok);
  }
}

// With image and add_Data still there, a missing struct is a loss and not an empty archive.
// Starting anew would overwrite what can still be used to restore the tree.
TEST(TreeStore, LostStructureFileBesideTheOthersIsNoFirstRun) {
  TempDir made;
  const TwoSaves saves = MakeTwoSaves(made.path().string());
  TempDir dir;
  WriteBytes(dir.File("image"), saves.old_files.at("image"));
  WriteBytes(dir.File("add_Data"), saves.old_files.at("add_Data"));
  Console c(dir.path().string());
  const TreeOutcome loaded = c.store.SetupTreeNode(true);
  EXPECT_FALSE(loaded.ok);
  EXPECT_TRUE(loaded.question.empty());  // no greeting of a new archive
  EXPECT_TRUE(c.host.failure);
  // Gives the console something to save, so that the refusal below is not just due to an unchanged
  // tree.
  c.model.AddChild(kNoNode, "anything", kKindDepartment);
  const TreeOutcome saved = c.store.SetupTreeNode(false);
  EXPECT_FALSE(saved.ok);
  EXPECT_FALSE(platform::FileExists(dir.File("struct")));
  EXPECT_EQ(ReadBytes(dir.File("image")), saves.old_files.at("image"));
}

TEST(TreeStore, SaveOverAnotherConsolesSaveMakesTheOwnComputersAgain) {
  TempDir dir;
  {
    Console first(dir.path().string());
    (void)first.store.SetupTreeNode(true);
    const NodeHandle dept = first.model.AddChild(kNoNode, "Accounting", kKindDepartment);
    first.model.AddChild(dept, "Clerk", kKindEmployee);
    ASSERT_TRUE(first.store.SetupTreeNode(false).ok);
  }
  Console a(dir.path().string());
  Console b(dir.path().string());
  ASSERT_TRUE(a.store.SetupTreeNode(true).ok);
  ASSERT_TRUE(b.store.SetupTreeNode(true).ok);
  std::map<std::string, std::filesystem::file_time_type> times;
  // Keeps the file times from before B's save. They are put back afterwards, so A has to notice
  // the save by something other than the time.
  for (const char* name : {"struct", "image", "add_Data"}) times[name] = std::filesystem::last_write_time(dir.File(name));
  // B's update finds two computers (one of them A's too) and saves first, within the
  // same tick of the clock of the files.
  AddNewComputer(b.store, b.model, "B-1", "0050BA0000B1");
  AddNewComputer(b.store, b.model, "Both", "0050BA0000AB");
  ASSERT_TRUE(b.store.SetupTreeNode(false).ok);
  for (const auto& [name, time] : times) std::filesystem::last_write_time(dir.File(name), time);
  // This is 51 seconds after the start, past the interval of 15, so that the check really looks at
  // the files.
  a.clock.Set({2004, 3, 5, 14, 8, 0});
  EXPECT_EQ(a.store.CheckCurrentConfig(), TreeStore::Refresh::kAskReload);
  // A's update adds its own and places one of them.
  AddNewComputer(a.store, a.model, "A-1", "0050BA0000A1");
  AddNewComputer(a.store, a.model, "A-2", "0050BA0000A2");
  AddNewComputer(a.store, a.model, "Both", "0050BA0000AB");
  // Wrapping the move records it as a placement that can be made again on another tree. A bare
  // move in the model would count as a free edit and block the merge.
  RecordPlacement(a.store, a.model, [&] {
    for (NodeHandle node : a.model.PreOrder()) {
      if (a.model.IsComputer(node) && a.model.ComputerMac(node) == "0050BA0000A2") {
        a.model.Move(node, FindText(a.model, "Clerk"));
        break;
      }
    }
  });
  EXPECT_TRUE(a.store.HasReplayableChanges());
  // A has not reloaded although the check offered it. The save takes B's tree from the disk and
  // makes A's recorded changes again on top of it.
  const TreeOutcome saved = a.store.SetupTreeNode(false);
  EXPECT_TRUE(saved.ok);
  EXPECT_FALSE(saved.failed);

  Console check(dir.path().string());
  ASSERT_TRUE(check.store.SetupTreeNode(true).ok);
  const std::string holding = Ru("Неоприходованная техника");
  // Each computer of both consoles is there, and A's placement of one under Clerk has survived the
  // merge.
  EXPECT_EQ(Placement(check.model), (std::map<std::string, std::string>{{"0050BA0000A1", holding},
                                                                        {"0050BA0000A2", "Clerk"},
                                                                        {"0050BA0000AB", holding},
                                                                        {"0050BA0000B1", holding}}));
  // Both consoles added this computer on their own; making A's changes again must find B's node
  // and not add a second one.
  EXPECT_EQ(MacNodes(check.model, "0050BA0000AB"), 1);
}

TEST(TreeStore, ChangeThatCannotBeMadeAgainOverAnotherConsolesSaveIsRefused) {
  struct Case {
    const char* name;
    std::function<void(Console&)> edit;
  };
  // Neither edit can be made again on another tree. In the second case the computer alone could
  // be, but one free edit before it spoils the whole set.
  const std::vector<Case> cases = {
      {"renamed node", [](Console& c) { c.model.SetText(FindText(c.model, "Accounting"), "Finance"); }},
      {"new computer after a free edit",
       [](Console& c) {
         c.model.AddChild(kNoNode, "Stores", kKindDepartment);
         AddNewComputer(c.store, c.model, "A-1", "0050BA0000A1");
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    {
      Console first(dir.path().string());
      (void)first.store.SetupTreeNode(true);
      first.model.AddChild(kNoNode, "Accounting", kKindDepartment);
      ASSERT_TRUE(first.store.SetupTreeNode(false).ok);
    }
    Console a(dir.path().string());
    Console b(dir.path().string());
    ASSERT_TRUE(a.store.SetupTreeNode(true).ok);
    ASSERT_TRUE(b.store.SetupTreeNode(true).ok);
    AddNewComputer(b.store, b.model, "B-1", "0050BA0000B1");
    ASSERT_TRUE(b.store.SetupTreeNode(false).ok);
    // Read after B's save: this is the content that A's refused save must leave in place.
    const std::string after_b = ReadBytes(dir.File("struct"));
    test.edit(a);
    EXPECT_FALSE(a.store.HasReplayableChanges());
    const TreeOutcome saved = a.store.SetupTreeNode(false);
    EXPECT_FALSE(saved.ok);
    // A refusal leaves the console read-only, so the outdated tree cannot be written by a later
    // attempt either.
    EXPECT_TRUE(saved.failed);
    ASSERT_FALSE(saved.messages.empty());
    EXPECT_NE(saved.messages.back().find(Ru("другая консоль")), std::string::npos);
    EXPECT_TRUE(a.host.read_only);
    EXPECT_EQ(ReadBytes(dir.File("struct")), after_b);
  }
}

}  // namespace
}  // namespace console::archive::tree

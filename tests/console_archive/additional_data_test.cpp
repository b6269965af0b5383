/*
 * Checks the extra data kept for a tree node: main fields that can be inherited from parents,
 * numbered journal entries and the document to open. The text rules are called directly, while the
 * storage tests each build an Archive, whose constructor starts a console core over a new folder.
 * Main fields and journal entries share one table as rows of group, name and text, found by the
 * node's UNO: main fields under Main, an entry under its journal number and caption, such as 0;N1.
 * Several tests therefore also check that writing or deleting one group leaves the others alone.
 */
#include "console/archive/additional_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "console/archive/console_core.h"
#include "platform/api/file_system.h"
#include "shared/text/codepage.h"
#include "tests/support/fake_questions.h"
#include "tests/support/temp_dir.h"

namespace console::archive {
namespace {

// The second case uses a user name that itself contains %USER%: inserted text is not expanded
// again, so the result keeps it. Variables are matched by exact case, which leaves %date% as it
// is.
TEST(AdditionalData, JournalDefaultsExpandEveryVariable) {
  EXPECT_EQ(ExpandJournalDefault("%DATE% %USER%", "ivanov", "21.12.2026"), "21.12.2026 ivanov");
  EXPECT_EQ(ExpandJournalDefault("%USER%/%USER% %date%", "a%USER%", "d"), "a%USER%/a%USER% %date%");
  EXPECT_EQ(ExpandJournalDefault("", "u", "d"), "");
}

// A group is the journal number, a semicolon and as much of the caption as fits the width. Here
// that is 2 + 22 = 24 characters, so both captions are cut after "repair" and would get the same
// name. The suffix must fit in the width too: "repair" gives up its last two letters to become
// "repa~2".
TEST(AdditionalData, JournalGroupsStayUniqueWhenCaptionsAgreeInTheStoredPart) {
  const std::string caption = "N1 , 21.12.2026 repair of the";  // longer than 22 characters
  std::set<std::string> taken;
  const std::string first = UniqueJournalGroup(0, caption, taken);
  EXPECT_EQ(first, "0;N1 , 21.12.2026 repair");
  EXPECT_EQ(first.size(), kJournalGroupWidth);
  taken.insert(first);
  const std::string second = UniqueJournalGroup(0, caption + " printer", taken);
  EXPECT_EQ(second, "0;N1 , 21.12.2026 repa~2");
  taken.insert(second);
  // Both the plain name and ~2 are in taken by now, so the count moves on to ~3.
  EXPECT_EQ(UniqueJournalGroup(0, caption, taken), "0;N1 , 21.12.2026 repa~3");
  // Another journal or a short caption does not collide.
  EXPECT_EQ(UniqueJournalGroup(1, caption, taken), "1;N1 , 21.12.2026 repair");
  // A short name has room left, so the suffix is appended and nothing is cut.
  taken.insert("0;N2");
  EXPECT_EQ(UniqueJournalGroup(0, "N2", taken), "0;N2~2");
}

// Whether the file exists and has the executable bit is passed in, so no real files are needed. A
// name as short as ab is ignored even if it exists. The extension is compared without regard to
// case, as in RUN.Bat, and is taken from the last part of the path: the .exe in /docs.exe/report
// belongs to a folder and raises no question.
TEST(AdditionalData, DocumentsOpenAndAnythingRunnableNeedsAQuestion) {
  struct Case {
    std::string field;
    bool exists;
    bool executable_bit;
    DocumentOpen expected;
  };
  const Case cases[] = {
      {"\"ab\"", true, false, DocumentOpen::kIgnore},
      {"  \"/docs/invoice.pdf\" ", false, false, DocumentOpen::kNotFound},
      {"/docs/invoice.pdf", true, false, DocumentOpen::kOpen},
      {"/docs/scan.JPG", true, false, DocumentOpen::kOpen},
      {"/docs/readme", true, false, DocumentOpen::kOpen},
      {"/docs/setup.exe", true, false, DocumentOpen::kAsk},
      {"C:\\docs\\RUN.Bat", true, false, DocumentOpen::kAsk},
      {"/docs/fix.sh", true, false, DocumentOpen::kAsk},
      {"/docs/app.desktop", true, false, DocumentOpen::kAsk},
      {"/docs/report.pdf", true, true, DocumentOpen::kAsk},  // the executable bit decides too
      {"/docs.exe/report", true, false, DocumentOpen::kOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(DecideDocumentOpen(DocumentName(c.field), c.exists, c.executable_bit), c.expected);
  }
  // Each quote turns into a blank before the ends are trimmed, which is why a blank remains in
  // front of .txt.
  EXPECT_EQ(DocumentName(" \"a b\".txt "), "a b .txt");
}

using tree::kNoNode;
using tree::NodeHandle;

// Lets any wait requested through the sleeper return at once, so the tests don't spend real time
// on it.
struct NoSleep : tree::Sleeper {
  void Sleep(int) override {}
};

// A running console over a fresh archive: a department, an employee in it, a computer
// under the employee and a monitor under the computer.
struct Archive {
  // The tables and ordla.ini have to be on disk, and environment filled in, before the core is
  // created and started. ASSERT macros can't be used in a constructor, so a failed step here is
  // reported but the set-up runs on.
  Archive() {
    std::filesystem::create_directories(program + "BASE");
    EXPECT_TRUE(CreateEmptyTables(program + "BASE/", kNow).ok());
    EXPECT_TRUE(platform::ReplaceFile(program + "ordla.ini", "[Program]\r\nMainProgram=" + program + "ordla " +
                                                                 std::string(kVersion) + "\r\n[Users]\r\nADMIN=0\r\n")
                    .ok());
    environment.logon_name = "admin";
    environment.computer_name = "pc1";
    environment.lock_folder = program + "lock";
    environment.executable_path = program + "ordla";
    environment.defaults = PlatformDefaults{program + "ordla.tmp", program + "DATA"};
    core.emplace(program, clock, sleeper, questions, environment);
    EXPECT_TRUE(core->StartUp().go_on);
    auto& model = core->model();
    dept = model.AddChild(kNoNode, "Dept", tree::kKindDepartment);
    employee = model.AddChild(dept, "Ivanov", tree::kKindEmployee);
    computer = model.AddChild(employee, "PC", tree::kKindComputer);
    monitor = model.AddChild(computer, "Monitor", tree::kKindOther);
    // Done for all four nodes before a test asks for Uno(), which reads the key from the node's
    // record.
    for (NodeHandle node : {dept, employee, computer, monitor}) model.NodeUno(node, clock);
  }
  // The node must exist in the model, as the record is used without a null check.
  std::string Uno(NodeHandle node) { return core->model().Record(node)->UNO; }
  ArchiveTable& other() { return core->tables().other(); }
  // The lookup takes a UNO instead of being tied to this node, so that the load can also fetch the
  // rows of the parents it inherits from.
  MainData Load(NodeHandle node) {
    return LoadMainData(core->model(), node, [this](const std::string& uno) { return other().Rows(uno); });
  }
  // Flattens all rows of a node to "group|name|text" in table order, so one comparison catches
  // missing, extra and misplaced rows.
  std::vector<std::string> Stored(NodeHandle node) {
    std::vector<std::string> out;
    for (const TableRow& row : other().Rows(Uno(node))) out.push_back(row.group + "|" + row.name + "|" + row.text);
    return out;
  }

  static constexpr shared::text::DateTime kNow{2024, 3, 5, 14, 7, 0, 0};
  // The order of the members matters: program is built from dir, and clock from kNow. core comes
  // after the clock, sleeper, questions and environment it is given, so it is destroyed before
  // them. It is optional because it can only be created once the constructor body has prepared the
  // folder and environment.
  test_support::TempDir dir;
  std::string program = dir.File("program") + "/";
  shared::FixedClock clock{kNow};
  NoSleep sleeper;
  test_support::FakeQuestions questions{false};
  ConsoleEnvironment environment;
  std::optional<ConsoleCore> core;
  NodeHandle dept = kNoNode, employee = kNoNode, computer = kNoNode, monitor = kNoNode;
};

// Positions in MainData::fields and in the add-node grid. The stored rows below show 0 as aModel
// and 14 as aFIO.
constexpr size_t kRoom = 10, kRabM = 11, kFio = 14, kModel = 0;

TEST(MainData, InheritedFieldsAreShownWithTheirNodeAndNotStored) {
  Archive a;
  MainData employee;
  employee.Set(kRoom, "305");
  employee.Set(kFio, "Ivanov I.I.");
  employee.Set(kRabM, "7");
  ASSERT_TRUE(WriteMainData(a.other(), a.Uno(a.employee), employee).ok());

  // The search goes past the empty computer up to the employee. An inherited field carries the
  // text, own = false and, in from, the node that supplied it.
  MainData monitor = a.Load(a.monitor);  // the computer between them holds nothing
  EXPECT_EQ(monitor.fields[kRoom].text, "305");
  EXPECT_FALSE(monitor.fields[kRoom].own);
  EXPECT_EQ(monitor.fields[kRoom].from, a.employee);
  EXPECT_EQ(monitor.fields[kRabM].text, "7");
  // A department only passes on the room and the person responsible.
  MainData dept_child = a.Load(a.employee);
  EXPECT_TRUE(dept_child.fields[kRoom].own);

  monitor.Set(kModel, "LG");
  monitor.file = " \"/docs/m.pdf\" ";
  ASSERT_TRUE(WriteMainData(a.other(), a.Uno(a.monitor), monitor).ok());
  // The room 305 was shown but is not written, because only own fields are stored; a copy here
  // would hide later changes at the employee. The file text keeps its leading blank and quotes and
  // loses only the trailing blank.
  EXPECT_EQ(a.Stored(a.monitor), (std::vector<std::string>{"Main|aModel|LG", "Main|File_1| \"/docs/m.pdf\""}));

  // Made own, then cleared again: the next load shows the inherited value.
  monitor.Set(kRoom, "101");
  ASSERT_TRUE(WriteMainData(a.other(), a.Uno(a.monitor), monitor).ok());
  EXPECT_EQ(a.Load(a.monitor).fields[kRoom].text, "101");
  monitor.Set(kRoom, "  ");
  ASSERT_TRUE(WriteMainData(a.other(), a.Uno(a.monitor), monitor).ok());
  const MainData reloaded = a.Load(a.monitor);
  EXPECT_EQ(reloaded.fields[kRoom].text, "305");
  EXPECT_FALSE(reloaded.fields[kRoom].own);
  EXPECT_EQ(reloaded.fields[kModel].text, "LG");
}

TEST(MainData, DepartmentsPassOnOnlyRoomAndPersonToOtherNodes) {
  Archive a;
  MainData dept;
  dept.Set(kRoom, "1");
  dept.Set(kRabM, "2");
  dept.Set(kFio, "Boss");
  ASSERT_TRUE(WriteMainData(a.other(), a.Uno(a.dept), dept).ok());
  const MainData employee = a.Load(a.employee);
  EXPECT_EQ(employee.fields[kRoom].text, "1");
  EXPECT_EQ(employee.fields[kFio].text, "Boss");
  EXPECT_EQ(employee.fields[kRabM].text, "");
  // The computer does get the department's 2, although the employee between them shows an empty
  // field. What is passed on thus depends on the node being loaded too, and a load can't simply be
  // built on the parent's loaded result.
  EXPECT_EQ(a.Load(a.computer).fields[kRabM].text, "2");
}

// The grid uses the same positions as fields. "  Dell  " is stored as Dell, while the blank room
// and the untouched cells leave no row.
TEST(MainData, AddNodeGridIsTrimmedAndBlankCellsSkipped) {
  Archive a;
  std::array<std::string, kMainFieldNames.size()> grid;
  grid[kModel] = "  Dell  ";
  grid[kRoom] = " ";
  grid[kFio] = "Petrov";
  ASSERT_TRUE(WriteAddNodeValues(a.other(), a.Uno(a.computer), grid).ok());
  EXPECT_EQ(a.Stored(a.computer), (std::vector<std::string>{"Main|aModel|Dell", "Main|aFIO|Petrov"}));
}

// A refused write must fail before it removes anything: if the old rows were deleted first, the
// node would end up with neither Old nor New.
TEST(MainData, ReadOnlyTableKeepsTheOldRows) {
  Archive a;
  MainData data;
  data.Set(kModel, "Old");
  ASSERT_TRUE(WriteMainData(a.other(), a.Uno(a.computer), data).ok());
  a.core->tables().ReopenReadOnly();
  data.Set(kModel, "New");
  EXPECT_FALSE(WriteMainData(a.other(), a.Uno(a.computer), data).ok());
  EXPECT_EQ(a.Stored(a.computer), std::vector<std::string>{"Main|aModel|Old"});
}

// The edit keys count on through the user journals, four columns each: key 3 is the last column of
// the first one, key 4 the first column of the second. Keys 1 and 2 are not set, so those columns
// show Error_7. An empty icon text gives 0. Key 0 means the first user journal, at index 2 of the
// result, so the defaults of the built-in journal 0 stay empty.
TEST(Journals, UserJournalsFollowTheTwoBuiltInOnes) {
  Settings settings;
  settings.repair_tree = {{"Cartridges", "12"}, {"Moves", ""}};
  settings.repair_tree_edit = {{"0", "Date"}, {"3", "Who"}, {"4", "From"}};
  settings.repair_tree_edit_default = {{"0", "%DATE% %USER%"}};
  const std::vector<Journal> journals = BuildJournals(settings);
  ASSERT_EQ(journals.size(), 4u);
  EXPECT_EQ(journals[0].name, shared::text::Ru("Ремонты"));
  EXPECT_EQ(journals[1].icon, 36);
  EXPECT_EQ(journals[2].icon, 12);
  EXPECT_EQ(journals[2].captions, (std::array<std::string, 4>{"Date", "Error_7", "Error_7", "Who"}));
  EXPECT_EQ(journals[2].defaults[0], "%DATE% %USER%");
  EXPECT_EQ(journals[3].icon, 0);
  EXPECT_EQ(journals[3].captions[0], "From");
  EXPECT_EQ(journals[0].defaults, (std::array<std::string, 4>{}));
}

TEST(Journals, RenamedEntryKeepsItsRowsUntilWrittenAndEntriesNeverShareRows) {
  Archive a;
  const std::string uno = a.Uno(a.computer);
  std::set<std::string> taken;
  const std::string caption = "N1 , 05.03.2024 power supply";
  const std::string first = UniqueJournalGroup(0, caption, taken);
  taken.insert(first);
  const std::string second = UniqueJournalGroup(0, caption + " again", taken);
  // The empty third argument is the old group: a new entry has no earlier rows to replace.
  ASSERT_TRUE(WriteJournalEntry(a.other(), uno, "", first, {{"Service Ltd", "no power", "", "01.04.2024"}, ""}).ok());
  ASSERT_TRUE(WriteJournalEntry(a.other(), uno, "", second, {{"Other Ltd"}, "/docs/act.pdf"}).ok());
  MainData main;
  main.Set(kModel, "Dell");
  ASSERT_TRUE(WriteMainData(a.other(), uno, main).ok());

  // The main rows under the same UNO are not taken for an entry, hence two and not three.
  std::vector<JournalEntry> entries = JournalEntries(a.other().Rows(uno), 2);
  ASSERT_EQ(entries.size(), 2u);
  // The 22 caption characters that fit end with the blank after "power", which is missing from the
  // caption read back.
  EXPECT_EQ(entries[0].caption, "N1 , 05.03.2024 power");
  EXPECT_NE(entries[0].group, entries[1].group);
  EXPECT_EQ(LoadJournalValues(a.other().Rows(uno), second).fields[0], "Other Ltd");
  EXPECT_EQ(LoadJournalValues(a.other().Rows(uno), second).file, "/docs/act.pdf");

  // Renamed in place: the rows stay where they are until the write moves them.
  const std::string renamed = UniqueJournalGroup(0, "Repair 1", taken);
  EXPECT_EQ(LoadJournalValues(a.other().Rows(uno), first).fields[1], "no power");
  JournalValues edited = LoadJournalValues(a.other().Rows(uno), first);
  edited.fields[2] = "100";
  // Given both names, the write removes the rows under first and stores the values under renamed.
  // Loading a group without rows gives four empty fields, which is how the check on first below
  // shows that nothing stayed behind.
  ASSERT_TRUE(WriteJournalEntry(a.other(), uno, first, renamed, edited).ok());
  EXPECT_EQ(LoadJournalValues(a.other().Rows(uno), renamed).fields,
            (std::array<std::string, 4>{"Service Ltd", "no power", "100", "01.04.2024"}));
  EXPECT_EQ(LoadJournalValues(a.other().Rows(uno), first).fields, (std::array<std::string, 4>{}));
  EXPECT_EQ(LoadJournalValues(a.other().Rows(uno), second).fields[0], "Other Ltd");

  // Deleting one entry leaves the other and the main data.
  ASSERT_TRUE(ClearOtherTable2(a.other(), uno, renamed).ok());
  entries = JournalEntries(a.other().Rows(uno), 2);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].group, second);
  EXPECT_EQ(a.Load(a.computer).fields[kModel].text, "Dell");
}

// Values and a file made only of blanks count as empty, so nothing is stored. With three journals
// the valid numbers are 0 to 2; an entry of journal 7 is listed under 0 so that it stays
// reachable, with its caption intact.
TEST(Journals, EntryWithoutValuesLeavesNoRowsAndUnknownJournalsShowUnderTheFirst) {
  Archive a;
  const std::string uno = a.Uno(a.computer);
  ASSERT_TRUE(WriteJournalEntry(a.other(), uno, "", "1;N1 , x", {{" ", ""}, " "}).ok());
  EXPECT_TRUE(a.Stored(a.computer).empty());
  ASSERT_TRUE(WriteJournalEntry(a.other(), uno, "", "7;N1 , y", {{"v"}, ""}).ok());
  const std::vector<JournalEntry> entries = JournalEntries(a.other().Rows(uno), 3);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].journal, 0);
  EXPECT_EQ(entries[0].caption, "N1 , y");
}

// The user is asked only when the write is automatic and auto-write is off. Answering no still
// returns ok and drops the pending changes, whereas a protected archive fails without a question
// and keeps them pending. The button and auto-write rows script the answer kNo to prove that it
// has no influence there.
TEST(AddWriteClick, AsksBeforeAnAutomaticWriteAndKeepsWhatFailed) {
  struct Case {
    const char* name;
    bool automatic;
    bool auto_write;
    bool writable;
    Answer answer;
    bool expect_ok;
    std::vector<std::string> stored;
    size_t asked;
    bool still_pending;
  };
  const std::vector<std::string> written = {"Main|aModel|Dell", "0;N1|Edit1|fixed"};
  const Case cases[] = {
      {"button", false, false, true, Answer::kNo, true, written, 0, false},
      {"automatic, auto-write", true, true, true, Answer::kNo, true, written, 0, false},
      {"automatic, yes", true, false, true, Answer::kYes, true, written, 1, false},
      {"automatic, no", true, false, true, Answer::kNo, true, {}, 1, false},
      {"protected", false, false, false, Answer::kYes, false, {}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new archive for each case, so that rows written by one can't satisfy the next.
    Archive a;
    PendingAdditional pending;
    pending.main_changed = true;
    pending.main.Set(kModel, "Dell");
    pending.entry = PendingAdditional::Entry{"", "0;N1", {{"fixed"}, ""}};
    ScriptedQuestions questions(c.answer);
    std::vector<std::string> logged;
    const shared::Status status =
        AddWriteClick(pending, c.automatic, c.auto_write, c.writable, "PC", a.Uno(a.computer), a.other(), questions,
                      [&logged](const std::string& line) { logged.push_back(line); });
    EXPECT_EQ(status.ok(), c.expect_ok);
    EXPECT_EQ(a.Stored(a.computer), c.stored);
    EXPECT_EQ(questions.asked().size(), c.asked);
    EXPECT_EQ(pending.Any(), c.still_pending);
    // One log line for each part written: the main data and the journal entry.
    EXPECT_EQ(logged.size(), c.stored.empty() ? 0u : 2u);
  }
}

// The third argument is the number of entries so far, so 1 yields N2. That group is already taken,
// as happens when N1 was deleted and N2 remains. Only the stored group gets ~2; the caption shown
// stays plain.
TEST(Journals, NewEntryIsNumberedDatedAndFilledWithExpandedDefaults) {
  Journal journal{"Moves", 3, {"A", "B", "C", "D"}, {"%DATE% %USER%", "", "by %USER%", "x"}};
  std::string caption;
  const PendingAdditional::Entry entry =
      NewJournalEntry(2, journal, 1, "05.03.2024", "ivanov", {"2;N2 , 05.03.2024"}, &caption);
  EXPECT_EQ(caption, "N2 , 05.03.2024");
  EXPECT_EQ(entry.group, "2;N2 , 05.03.2024~2");
  EXPECT_TRUE(entry.old_group.empty());
  EXPECT_EQ(entry.values.fields, (std::array<std::string, 4>{"05.03.2024 ivanov", "", "by ivanov", "x"}));
  EXPECT_EQ(ReplaceQuestion(shared::text::Ru("Модель"), "Dell"), shared::text::Ru("Модель : Заменить\r\nна Dell ?"));
  // Without a field name the " : " in front is dropped as well.
  EXPECT_EQ(ReplaceQuestion("", "Dell"), shared::text::Ru("Заменить\r\nна Dell ?"));
}

}  // namespace
}  // namespace console::archive

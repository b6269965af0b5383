/*
 * Builds small company trees in memory and checks how computers in the holding place are handed to
 * employees. For a computer found there, MoveData fetches its device rows by MAC, reduces them to
 * six values, compares one of them with the computer's name, builds a search pattern from the
 * others and moves the computer to the first later employee whose text contains it. The helpers
 * are tested one by one first, then the whole pass, which is also compared with a plain reference
 * walk on random trees. Tree texts, patterns and protocol lines are in code page 1251, so literals
 * pass through Ru.
 */
#include "console/update/placement.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/api/file_system.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"
#include "shared/util/clock.h"
#include "tests/support/fake_questions.h"
#include "tests/support/temp_dir.h"

namespace console::update {
namespace {

using console::archive::NewCompDistrib;
using console::archive::TableRow;
using console::archive::tree::kKindComputer;
using console::archive::tree::kKindDepartment;
using console::archive::tree::kKindEmployee;
using console::archive::tree::kKindMac;
using console::archive::tree::kNoNode;
using console::archive::tree::NodeHandle;
using console::archive::tree::TreeModel;
using shared::text::Ru;
using test_support::TempDir;

using test_support::FakeQuestions;

// The position in the result is the number that surname_source and its fellows use: 0 to 3 for
// Param_1 to Param_4, 4 for the logged-on user, 5 for the computer name. Reordering the arguments
// would shift these sources.
CollectedValues Values(const std::string& p1, const std::string& p2, const std::string& p3, const std::string& p4,
                       const std::string& user = "", const std::string& computer = "") {
  return {Ru(p1), Ru(p2), Ru(p3), Ru(p4), Ru(user), Ru(computer)};
}

// The rows an update leaves for a computer whose agent ran with four parameters.
std::vector<TableRow> AgentRows(const std::string& mac, const std::string& computer, const std::string& p1,
                                const std::string& p2, const std::string& p3, const std::string& p4) {
  std::vector<TableRow> rows;
  auto add = [&](const std::string& name, const std::string& text) {
    // An empty value leaves no row, so a test that passes "" checks a parameter that was never
    // recorded, not one recorded as empty.
    if (!text.empty()) rows.push_back({0, mac, "Info", name, Ru(text)});
  };
  add("Computer_Name", computer);
  add("Param_1", p1);
  add("Param_2", p2);
  add("Param_3", p3);
  add("Param_4", p4);
  return rows;
}

struct World {
  TreeModel model;
  NodeHandle holding = kNoNode;
  std::map<std::string, std::vector<TableRow>> rows;
  std::vector<std::string> protocol;

  // The holding place must be the first top-level node, because the pass takes its computers from
  // the first top-level branch. Creating it in the constructor keeps it ahead of any department a
  // test adds.
  World() { holding = model.AddChild(kNoNode, Ru("Неоприходованная техника"), kKindDepartment); }

  // The MAC is a child node of the computer and is the key into rows. Computers share the same
  // text, so tests tell them apart by handle or MAC.
  NodeHandle Computer(NodeHandle parent, const std::string& mac) {
    NodeHandle c = model.AddChild(parent, Ru("Компьютер"), kKindComputer);
    model.AddChild(c, mac, kKindMac);
    return c;
  }
  NodeHandle Employee(NodeHandle parent, const std::string& utf8) {
    return model.AddChild(parent, Ru(utf8), kKindEmployee);
  }
  DeviceRows Source() {
    // Looks the rows up when it is called, so a test may fill rows after taking the source. It
    // holds a pointer to this World, which therefore has to outlive it and stay where it is. An
    // unknown MAC gives an empty list, which the pass treats as a computer without data.
    return [this](const std::string& mac) {
      auto it = rows.find(mac);
      return it == rows.end() ? std::vector<TableRow>{} : it->second;
    };
  }
  MoveOutcome Run(PlacementRules rules = PlacementRules{}, bool answer = true) {
    FakeQuestions questions(answer);
    return MoveData(model, Source(), rules, questions, protocol);
  }
};

std::vector<std::string> Lines(const std::vector<std::string>& utf8) {
  std::vector<std::string> out;
  for (const auto& line : utf8) out.push_back(Ru(line));
  return out;
}

TEST(Placement, BuildsTheShortenedEmployeePatternOfTheExample) {
  PlacementRules rules;
  // The six numbers are three pairs of first and last character, for surname, first name and
  // patronymic. 0, 0 keeps the surname whole; 1, 1 cuts Петр to П and Сергеевич to С, and dot puts
  // a full stop after a shortened name.
  rules.ranges = {0, 0, 1, 1, 1, 1};
  rules.dot = true;
  EXPECT_EQ(BuildPattern(Values("PC1", "Иванов", "Петр", "Сергеевич"), rules), Ru("Иванов П.С."));
}

TEST(Placement, BuildsThePatternByEachRule) {
  struct Case {
    const char* what;
    std::array<int, 6> ranges;
    bool dot, case_sensitive, first, patronymic;
    int surname_source;
    CollectedValues values;
    const char* expected;
  };
  const CollectedValues ivanov = Values("PC1", "Иванов", "Иван", "Иванович", "ёлкин", "PC1");
  // Ranges count from 1 and include both ends, so 2, 4 takes "ван" out of Иванов; a zero at either
  // end of a pair keeps the name whole. A surname cut to nothing leaves no blank in front, but a
  // first name that is empty or switched off leaves its place, which is why two blanks stand
  // before the patronymic. Outer blanks are trimmed: "Иванов И И" has none at its end. A pattern
  // built without regard to case is raised to capitals, with ё left as it is.
  const std::vector<Case> cases = {
      {"defaults", {0, 0, 0, 0, 0, 0}, true, true, true, true, 1, ivanov, "Иванов Иван Иванович"},
      {"blank separator", {0, 0, 1, 1, 1, 1}, false, true, true, true, 1, ivanov, "Иванов И И"},
      {"surname range", {2, 4, 0, 0, 0, 0}, true, true, true, true, 1, ivanov, "ван Иван Иванович"},
      {"surname range past its end", {9, 9, 0, 0, 0, 0}, true, true, true, true, 1, ivanov, "Иван Иванович"},
      {"a zero end means whole", {0, 3, 0, 2, 2, 0}, true, true, true, true, 1, ivanov, "Иванов Иван Иванович"},
      {"only the first name shortened", {0, 0, 1, 1, 0, 0}, true, true, true, true, 1, ivanov, "Иванов И. Иванович"},
      {"only the patronymic shortened", {0, 0, 0, 0, 1, 2}, true, true, true, true, 1, ivanov, "Иванов Иван Ив."},
      {"first name off", {0, 0, 0, 0, 0, 0}, true, true, false, true, 1, ivanov, "Иванов  Иванович"},
      {"patronymic off", {0, 0, 0, 0, 0, 0}, true, true, true, false, 1, ivanov, "Иванов Иван"},
      {"both off", {0, 0, 1, 1, 1, 1}, true, true, false, false, 1, ivanov, "Иванов"},
      {"case off raises letters", {0, 0, 1, 1, 1, 1}, true, false, true, true, 1, ivanov, "ИВАНОВ И.И."},
      {"case off keeps ё", {0, 0, 0, 0, 0, 0}, true, false, false, false, 4, ivanov, "ёЛКИН"},
      {"surname from the computer name", {0, 0, 0, 0, 0, 0}, true, true, false, false, 5, ivanov, "PC1"},
      {"empty first name before a patronymic",
       {0, 0, 0, 0, 0, 0},
       true,
       true,
       true,
       true,
       1,
       Values("PC1", "Иванов", "", "Иванович"),
       "Иванов  Иванович"},
      {"nothing recorded", {0, 0, 0, 0, 0, 0}, true, true, true, true, 1, Values("", "", "", ""), ""},
      {"a source outside list B", {0, 0, 0, 0, 0, 0}, true, true, false, false, 6, ivanov, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlacementRules rules;
    rules.ranges = c.ranges;
    rules.dot = c.dot;
    rules.case_sensitive = c.case_sensitive;
    rules.first_name = c.first;
    rules.patronymic = c.patronymic;
    rules.surname_source = c.surname_source;
    EXPECT_EQ(BuildPattern(c.values, rules), Ru(c.expected));
  }
}

TEST(Placement, DecodesTheSettingsKeys) {
  struct Case {
    const char* what;
    int nc1, nc2, nc3, nc4, nc5;
    bool name_check;
    int name_source, surname_source;
    bool first;
    int first_source;
    bool patronymic;
    int patronymic_source;
    bool dot, case_sensitive;
  };
  // The keys pack a switch and a source into one number. For nc1, nc3 and nc4 the tens hold the
  // switch and the units the source: 14 is on with source 4, 5 is off with source 5. From a value
  // above 99 a hundred is taken first, so 112 reads as 12, on with source 2, and 103 as 3, off
  // with source 3. In nc5 the tens stand for the dot and the units for case: 10 is dot without
  // case, 1 is case without dot.
  const std::vector<Case> cases = {
      {"defaults", 10, 1, 12, 13, 11, true, 0, 1, true, 2, true, 3, true, true},
      {"switches off", 3, 4, 5, 2, 0, false, 3, 4, false, 5, false, 2, false, false},
      {"above 99 loses 100", 14, 0, 112, 103, 10, true, 4, 0, true, 2, false, 3, true, false},
      {"case only", 10, 1, 12, 13, 1, true, 0, 1, true, 2, true, 3, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewCompDistrib nc;
    nc.nc1 = c.nc1, nc.nc2 = c.nc2, nc.nc3 = c.nc3, nc.nc4 = c.nc4, nc.nc5 = c.nc5;
    nc.values = {1, 2, 3, 4, 5, 6};
    const PlacementRules r = PlacementRules::FromSettings(nc);
    EXPECT_EQ(r.name_check, c.name_check);
    EXPECT_EQ(r.name_source, c.name_source);
    EXPECT_EQ(r.surname_source, c.surname_source);
    EXPECT_EQ(r.first_name, c.first);
    EXPECT_EQ(r.first_name_source, c.first_source);
    EXPECT_EQ(r.patronymic, c.patronymic);
    EXPECT_EQ(r.patronymic_source, c.patronymic_source);
    EXPECT_EQ(r.dot, c.dot);
    EXPECT_EQ(r.case_sensitive, c.case_sensitive);
    EXPECT_EQ(r.ranges, nc.values);
  }
}

TEST(Placement, NormalizeRangesRaisesToUpToFrom) {
  PlacementRules rules;
  // Only the pair 3, 1 is out of order, and its end rises to 3. The pairs 0, 0 and 2, 5 must stay
  // as they are.
  rules.ranges = {3, 1, 0, 0, 2, 5};
  rules.NormalizeRanges();
  EXPECT_EQ(rules.ranges, (std::array<int, 6>{3, 3, 0, 0, 2, 5}));
}

TEST(Placement, CollectValuesTakesTheLastRowOfEachNameWhateverItsGroup) {
  // Param_1 appears twice, and the later row wins although its group differs; its blanks are
  // trimmed. The user is looked up under the 16-character name Current_User_Nam, so the row with
  // the full name is passed over, even though it comes later. Param_5 has no place among the six
  // values.
  const std::vector<TableRow> rows = {
      {1, "M", "Info", "Param_1", "first"},         {2, "M", "Other", "Param_1", "  second  "},
      {3, "M", "Info", "Current_User_Nam", "user"}, {4, "M", "Info", "Current_User_Name", "uncut"},
      {5, "M", "Info", "Computer_Name", "PC"},      {6, "M", "Info", "Param_5", "five"},
  };
  const CollectedValues v = CollectValues(rows);
  EXPECT_EQ(v, (CollectedValues{"second", "", "", "", "user", "PC"}));
}

TEST(Placement, NameCheckComparesTheComputerNameWithoutCase) {
  struct Case {
    const char* what;
    bool check;
    int source;
    CollectedValues values;
    bool passes;
  };
  // A missing computer name is replaced by "1" before the comparison. That is why a Param_3 of "1"
  // passes, while an empty source, compared with "1", does not. Source 5 fails even though that
  // position holds the computer name itself: the check accepts 0 to 4.
  const std::vector<Case> cases = {
      {"same name", true, 0, Values("pc-иван", "", "", "", "", "PC-ИВАН"), true},
      {"other name", true, 0, Values("PC2", "", "", "", "", "PC1"), false},
      {"check off", false, 0, Values("PC2", "", "", "", "", "PC1"), true},
      {"no computer name counts as 1", true, 2, Values("", "", "1", "", "", ""), true},
      {"no computer name and an empty source", true, 0, Values("", "", "", "", "", ""), false},
      {"the logged-on user", true, 4, Values("", "", "", "", "pc1", "PC1"), true},
      {"a source outside list A", true, 5, Values("", "", "", "", "", "PC1"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlacementRules rules;
    rules.name_check = c.check;
    rules.name_source = c.source;
    EXPECT_EQ(PassesNameCheck(c.values, rules), c.passes);
  }
}

TEST(Placement, GetNewNameFollowsTheNamingRule) {
  struct Case {
    const char* what;
    int ncn1, ncn23;
    const char* base;
    const char* file;
    const char* expected;
  };
  // In ncn1 a hundred switches appending on and the rest is the position of the value: 105 appends
  // Computer_Name, 106 MAC_Addr, and 5 alone appends nothing. In ncn23 a thousand switches the
  // inventory number on and a hundred the second value: 1107 is both, with position 7, IP_Addr. An
  // inventory number that is present replaces the whole name. In the 1107 case there is none, the
  // first value is empty, and so the address is appended to the base name.
  const std::vector<Case> cases = {
      {"inventory number", 0, 1001, "Компьютер", "[Info]\nInventoryNumber=INV-7\n", "INV-7"},
      {"no inventory number", 0, 1001, "Компьютер", "[Info]\nComputer_Name=PC1\n", "Компьютер"},
      {"inventory switch off", 0, 1, "Компьютер", "[Info]\nInventoryNumber=INV-7\n", "Компьютер"},
      {"append the computer name", 105, 1, "Компьютер", "[Info]\nComputer_Name=PC1\n", "Компьютер PC1"},
      {"append an empty value", 100, 1001, "Компьютер", "[Info]\nComputer_Name=PC1\n", "Компьютер"},
      {"second value for an empty first", 100, 1107, "Компьютер", "[Info]\nIP_Addr=10.0.0.1\n", "Компьютер 10.0.0.1"},
      {"second value unused when the first has one", 105, 107, "Комп", "[Info]\nComputer_Name=PC1\nIP_Addr=10.0.0.1\n",
       "Комп PC1"},
      {"second switch off", 100, 7, "Комп", "[Info]\nIP_Addr=10.0.0.1\n", "Комп"},
      {"append switch off keeps the position", 5, 0, "Комп", "[Info]\nComputer_Name=PC1\n", "Комп"},
      {"blanks kept by the caret are trimmed", 0, 0, "^  Комп  ", "", "Комп"},
      {"blanks inside stay", 106, 0, "^ Мой  ПК", "[Info]\nMAC_Addr=00AA\n", "Мой  ПК 00AA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewCompDistrib nc;
    nc.ncn1 = c.ncn1;
    nc.ncn23 = c.ncn23;
    nc.ncn_edit = Ru(c.base);
    auto file = console::util::TuxIniFile::Create("", true);
    // ASSERT and not EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(file.ok());
    (*file)->LoadFromText(Ru(c.file));
    EXPECT_EQ(GetNewName(**file, NamingRules::FromSettings(nc)), Ru(c.expected));
  }
}

TEST(Placement, NamingDefaultsGiveTheBaseNameOrTheInventoryNumber) {
  const NamingRules rules = NamingRules::Defaults();
  EXPECT_EQ(rules.base_name, Ru("Компьютер"));
  EXPECT_TRUE(rules.inventory_number);
  EXPECT_FALSE(rules.append);
  EXPECT_FALSE(rules.second_value);
}

TEST(Placement, AttachesAComputerToTheFirstEmployeeContainingThePattern) {
  World w;
  NodeHandle pc = w.Computer(w.holding, "00AA");
  w.rows["00AA"] = AgentRows("00AA", "PC1", "pc1", "Иванов", "Иван", "Иванович");
  NodeHandle dept = w.model.AddChild(kNoNode, Ru("Бухгалтерия"), kKindDepartment);
  // Three employees come close. This one differs in case, which counts by default, so it is passed
  // over. The next contains the pattern in the middle of its text and wins; the last one equals
  // the pattern but comes too late.
  w.Employee(dept, "иванов иван иванович");
  NodeHandle target = w.Employee(dept, "Главный бухгалтер Иванов Иван Иванович");
  w.model.AddChild(target, Ru("Принтер"), 10);
  w.Employee(dept, "Иванов Иван Иванович");

  const MoveOutcome out = w.Run();
  EXPECT_TRUE(out.ran);
  EXPECT_EQ(out.placed, 1);
  EXPECT_EQ(w.model.Parent(pc), target);
  // The target already has a printer, so being last shows that the computer is added behind
  // existing children.
  EXPECT_EQ(w.model.Children(target).back(), pc);
  EXPECT_EQ(w.model.ComputerMac(pc), "00AA");
  EXPECT_TRUE(w.model.Children(w.holding).empty());
  EXPECT_TRUE(w.model.changed());
  EXPECT_EQ(w.protocol, Lines({"Распределение неучтенных компьютеров...",
                               "Компьютер 00AA закреплен за Главный бухгалтер Иванов Иван Иванович",
                               "Распределено компьютеров 1"}));
}

TEST(Placement, LeavesAComputerThatNeedNotOrCannotBeChecked) {
  struct Case {
    const char* what;
    bool has_rows;
    const char* first_param;
  };
  const std::vector<Case> cases = {
      {"first parameter is not the computer's name", true, "PC2"},
      {"no device rows", false, "PC1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    NodeHandle pc = w.Computer(w.holding, "00AA");
    if (c.has_rows) w.rows["00AA"] = AgentRows("00AA", "PC1", c.first_param, "Иванов", "Иван", "Иванович");
    NodeHandle dept = w.model.AddChild(kNoNode, Ru("Отдел"), kKindDepartment);
    w.Employee(dept, "Иванов Иван Иванович");
    // The tree as loaded.
    w.model.SetChanged(false);
    EXPECT_EQ(w.Run().placed, 0);
    EXPECT_EQ(w.model.Parent(pc), w.holding);
    // Building the tree marks it as changed, so the mark is cleared before the run; otherwise this
    // line could not tell whether the pass touched the tree. The employee would fit in both cases,
    // and the protocol gets no failure lines, only its opening.
    EXPECT_FALSE(w.model.changed());
    EXPECT_EQ(w.protocol, Lines({"Распределение неучтенных компьютеров..."}));
  }
}

TEST(Placement, WritesThreeLinesForAComputerThatMatchesNobody) {
  World w;
  NodeHandle pc = w.Computer(w.holding, "00AA");
  w.rows["00AA"] = AgentRows("00AA", "PC1", "PC1", "Петров", "Иван", "");
  NodeHandle dept = w.model.AddChild(kNoNode, Ru("Отдел"), kKindDepartment);
  w.Employee(dept, "Иванов Иван Иванович");
  w.Run();
  EXPECT_EQ(w.model.Parent(pc), w.holding);
  // The empty patronymic leaves no blank at the end of the pattern, and Param_4 is still listed
  // with nothing after the sign. The closing count is absent because nothing was placed.
  EXPECT_EQ(w.protocol, Lines({"Распределение неучтенных компьютеров...", ">>> Не смог автораспределить компьютер 00AA",
                               "шаблон поиска в структуре предприятия - \"Петров Иван\"",
                               "сформирован из Param_1=PC1, Param_2=Петров, Param_3=Иван, Param_4="}));
}

TEST(Placement, MatchesEmployeesByTheCaseRule) {
  struct Case {
    const char* what;
    bool case_sensitive;
    const char* surname;
    const char* employee;
    bool placed;
  };
  // With case off both sides are raised, but ё is not: ёлкин becomes ёЛКИН, which ЁЛКИН does not
  // contain. "Ёлкин ёлкин" is raised to "ЁЛКИН ёЛКИН" and matches through its second word.
  const std::vector<Case> cases = {
      {"case off, lower pattern, upper employee", false, "иванов", "ИВАНОВ И.И.", true},
      {"case on, lower pattern, upper employee", true, "иванов", "ИВАНОВ И.И.", false},
      {"case off, ё against Ё", false, "ёлкин", "ЁЛКИН", false},
      {"case off, ё against ё", false, "ёлкин", "Ёлкин ёлкин", true},
      {"case on, exact", true, "Иванов", "Иванов", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    NodeHandle pc = w.Computer(w.holding, "00AA");
    w.rows["00AA"] = AgentRows("00AA", "PC1", "PC1", c.surname, "", "");
    NodeHandle employee = w.Employee(kNoNode, c.employee);
    PlacementRules rules;
    rules.case_sensitive = c.case_sensitive;
    EXPECT_EQ(w.Run(rules).placed, c.placed ? 1 : 0);
    EXPECT_EQ(w.model.Parent(pc), c.placed ? employee : w.holding);
  }
}

TEST(Placement, NeverGivesAComputerToAnEmployeeBeforeIt) {
  World w;
  // The search for an employee starts at the computer and goes forward in pre-order, so this one,
  // added first, is out of reach though the name fits. The four protocol lines are the opening and
  // the three of a failure.
  NodeHandle early = w.Employee(w.holding, "Иванов Иван Иванович");
  NodeHandle pc = w.Computer(w.holding, "00AA");
  w.rows["00AA"] = AgentRows("00AA", "PC1", "PC1", "Иванов", "Иван", "Иванович");
  w.Run();
  EXPECT_EQ(w.model.Parent(pc), w.holding);
  EXPECT_TRUE(w.model.Children(early).empty());
  EXPECT_EQ(w.protocol.size(), 4u);
}

TEST(Placement, SkipsComputersOutsideTheHoldingPlace) {
  World w;
  NodeHandle dept = w.model.AddChild(kNoNode, Ru("Отдел"), kKindDepartment);
  // Rows, name check and pattern would all fit the employee below. What keeps this computer in
  // place is its branch: it stands under the second top-level node, where the pass for unplaced
  // computers has already ended.
  NodeHandle placed = w.Computer(dept, "00BB");
  w.rows["00BB"] = AgentRows("00BB", "PC1", "PC1", "Иванов", "", "");
  w.Employee(dept, "Иванов");
  EXPECT_EQ(w.Run().placed, 0);
  EXPECT_EQ(w.model.Parent(placed), dept);
  EXPECT_EQ(w.protocol, Lines({"Распределение неучтенных компьютеров..."}));
}

TEST(Placement, RepeatsTheFailureLinesAfterEveryLaterPlacement) {
  World w;
  w.Computer(w.holding, "0001");
  w.rows["0001"] = AgentRows("0001", "PC1", "PC1", "Петров", "", "");
  NodeHandle second = w.Computer(w.holding, "0002");
  w.rows["0002"] = AgentRows("0002", "PC2", "PC2", "Иванов", "", "");
  NodeHandle third = w.Computer(w.holding, "0003");
  w.rows["0003"] = AgentRows("0003", "PC3", "PC3", "Сидоров", "", "");
  NodeHandle dept = w.model.AddChild(kNoNode, Ru("Отдел"), kKindDepartment);
  NodeHandle ivanov = w.Employee(dept, "Иванов");
  NodeHandle sidorov = w.Employee(dept, "Сидоров");

  EXPECT_EQ(w.Run().placed, 2);
  EXPECT_EQ(w.model.Parent(second), ivanov);
  EXPECT_EQ(w.model.Parent(third), sidorov);
  const std::vector<std::string> failure =
      Lines({">>> Не смог автораспределить компьютер 0001", "шаблон поиска в структуре предприятия - \"Петров\"",
             "сформирован из Param_1=PC1, Param_2=Петров, Param_3=, Param_4="});
  std::vector<std::string> expected = Lines({"Распределение неучтенных компьютеров..."});
  // The walk starts again from the top after a placement and meets computer 0001 each time. Round
  // 0 fails on it and places 0002, round 1 fails and places 0003, round 2 fails and reaches the
  // end: 1 + 3 * 3 + 2 + 1 = 13 lines.
  for (int round = 0; round < 3; ++round) {
    expected.insert(expected.end(), failure.begin(), failure.end());
    if (round == 0) expected.push_back(Ru("Компьютер 0002 закреплен за Иванов"));
    if (round == 1) expected.push_back(Ru("Компьютер 0003 закреплен за Сидоров"));
  }
  expected.push_back(Ru("Распределено компьютеров 2"));
  EXPECT_EQ(w.protocol, expected);
}

// The pass exactly as the rules read, walking the tree again after every placement:
// the reference the placement must agree with on any tree.
MoveOutcome ReferencePass(TreeModel& model, const DeviceRows& rows, PlacementRules rules,
                          std::vector<std::string>& protocol) {
  MoveOutcome outcome;
  outcome.ran = true;
  protocol.push_back(PlacementText(kMsgMoving));
  rules.NormalizeRanges();
  // The walk ends at the second top-level node, so it covers the holding branch alone. With a
  // single top-level node this gives kNoNode and the whole tree is walked.
  const auto end = [&model] {
    const auto& top = model.Children(kNoNode);
    return top.size() > 1 ? top[1] : kNoNode;
  };
  NodeHandle node = model.First();
  while (node != kNoNode && node != end()) {
    if (!model.IsComputer(node)) {
      node = model.Next(node);
      continue;
    }
    const std::string mac = model.ComputerMac(node);
    const std::vector<TableRow> found = rows(mac);
    const CollectedValues values = CollectValues(found);
    const std::string pattern = BuildPattern(values, rules);
    // A computer without rows or with a failed name check is passed over silently. The three
    // failure lines are for one that passed the check and found no employee.
    if (found.empty() || !PassesNameCheck(values, rules)) {
      node = model.Next(node);
      continue;
    }
    NodeHandle employee = kNoNode;
    // Starts at the computer and is not bounded by end(), because employees normally stand in
    // later branches. The test for an empty pattern is essential: find returns 0 for an empty
    // string, so the first employee met would take the computer.
    for (NodeHandle n = node; n != kNoNode && !pattern.empty(); n = model.Next(n)) {
      // The node's text alone is raised here, since BuildPattern has already raised the pattern
      // under the same rule.
      const std::string text = rules.case_sensitive ? model.Text(n) : shared::text::UpperCaseConsole(model.Text(n));
      if (model.Kind(n) == kKindEmployee && text.find(pattern) != std::string::npos) {
        employee = n;
        break;
      }
    }
    // A move that the tree refuses falls through to the failure lines, just like a search without
    // a result.
    if (employee != kNoNode && model.Move(node, employee, -1)) {
      protocol.push_back(PlacementText(kMsgComputer) + mac + PlacementText(kMsgAttachedTo) + model.Text(employee));
      ++outcome.placed;
      // Restarting repeats the failure lines of computers that stand earlier, and the protocol
      // must show that. It still comes to an end: a move carries a computer behind an employee
      // that followed it, so a computer that stays in the holding branch has fewer employees ahead
      // of it next time.
      node = model.First();
      continue;
    }
    protocol.push_back(PlacementText(kMsgCannotPlace) + mac);
    protocol.push_back(PlacementText(kMsgPattern) + " - \"" + pattern + "\"");
    protocol.push_back(PlacementText(kMsgFormedFrom) + " Param_1=" + values[0] + ", Param_2=" + values[1] +
                       ", Param_3=" + values[2] + ", Param_4=" + values[3]);
    node = model.Next(node);
  }
  if (outcome.placed > 0) protocol.push_back(PlacementText(kMsgPlacedCount) + std::to_string(outcome.placed));
  return outcome;
}

// Every node with its parent's text and its own, in pre-order.
std::vector<std::string> Shape(const TreeModel& model) {
  std::vector<std::string> shape;
  // Handles belong to one model, so two trees are compared by text. Pre-order together with the
  // parent's text shows a node that hangs elsewhere or stands in another order.
  for (NodeHandle n : model.PreOrder()) {
    const NodeHandle parent = model.Parent(n);
    shape.push_back((parent == kNoNode ? std::string("-") : model.Text(parent)) + " > " + model.Text(n));
  }
  return shape;
}

TEST(Placement, AgreesWithTheRulesWalkOnRandomTrees) {
  const char* const surnames[] = {"Иванов", "Петров", "Сидоров", "Козлов"};
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Takes the remainder instead of using a standard distribution: the numbers of mt19937 are
    // fixed by the C++ standard, those of the distributions are not. A seed named in a failure
    // therefore rebuilds the same tree anywhere.
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Two worlds built alike: one for the placement, one for the reference walk.
    World worlds[2];
    for (World& w : worlds) w.model.SetText(w.holding, "H");
    const int computers = 1 + pick(12);
    const bool employees_inside = pick(4) == 0;
    std::vector<std::pair<int, std::string>> layout;  // 0 computer in holding, 1 employee in holding, 2 nested
    // The draws are stored in layout before a world is built, so both worlds get the same tree.
    // Braces evaluate from left to right, which fixes the order of the draws. An entry becomes an
    // employee only in a tree where employees_inside holds; otherwise one computer in six, on
    // average, is nested.
    for (int i = 0; i < computers; ++i) layout.push_back({employees_inside && pick(3) == 0 ? 1 : pick(6) == 0 ? 2 : 0,
                                                          surnames[pick(4)]});
    const int departments = pick(3);
    std::vector<std::string> staff;
    // Each department contributes up to three surnames and then a bar. The bar opens the next
    // department when the tree is built, so the staff a, |, b, | gives D0 with a, D1 with b and an
    // empty D2. D0 exists even when staff is empty, which keeps the end of the holding branch
    // defined.
    for (int d = 0; d < departments; ++d) {
      for (int e = pick(4); e > 0; --e) staff.push_back(surnames[pick(4)]);
      staff.push_back("|");
    }
    for (World& w : worlds) {
      NodeHandle last_computer = kNoNode;
      int number = 0;
      for (const auto& [where, surname] : layout) {
        const std::string mac = "M" + std::to_string(number++);
        if (where == 1) {
          w.Employee(w.holding, surname);
          continue;
        }
        // A nested entry goes under the computer before it and moves along when that one is
        // placed. If there is no computer yet, it goes straight into the holding place.
        const NodeHandle parent = where == 2 && last_computer != kNoNode ? last_computer : w.holding;
        last_computer = w.Computer(parent, mac);
        // The MAC replaces the common text, so Shape can tell one computer from another.
        w.model.SetText(last_computer, mac);
        // The number has already been raised, so the fifth and tenth entries, M4 and M9, get a
        // first parameter that fails the name check if they are computers. This mixes silent skips
        // into the walk.
        const bool named = number % 5 != 0;
        w.rows[mac] = AgentRows(mac, "PC" + mac, named ? "PC" + mac : "other", surname, "", "");
      }
      NodeHandle dept = w.model.AddChild(kNoNode, "D0", kKindDepartment);
      int d = 0;
      for (const std::string& name : staff) {
        if (name == "|") {
          dept = w.model.AddChild(kNoNode, "D" + std::to_string(++d), kKindDepartment);
        } else {
          w.Employee(dept, name);
        }
      }
    }
    const MoveOutcome fast = worlds[0].Run();
    const MoveOutcome reference = ReferencePass(worlds[1].model, worlds[1].Source(), PlacementRules{}, worlds[1].protocol);
    EXPECT_EQ(fast.placed, reference.placed);
    // Equal protocols show more than equal trees: the same computers failed and were placed in the
    // same order, with the same repeats.
    EXPECT_EQ(worlds[0].protocol, worlds[1].protocol);
    EXPECT_EQ(Shape(worlds[0].model), Shape(worlds[1].model));
  }
}

TEST(Placement, AnEmptyPatternNeverMatches) {
  World w;
  NodeHandle pc = w.Computer(w.holding, "00AA");
  w.rows["00AA"] = AgentRows("00AA", "PC1", "PC1", "", "", "");
  w.Employee(kNoNode, "Иванов");
  w.Run();
  EXPECT_EQ(w.model.Parent(pc), w.holding);
  // The pattern line is the third, after the opening and the line that names the computer. It
  // shows that the failure came from an empty pattern and not from the name check, which would
  // have written nothing.
  EXPECT_EQ(w.protocol[2], Ru("шаблон поиска в структуре предприятия - \"\""));
}

TEST(Placement, NoToTheQuestionChangesNothing) {
  World w;
  NodeHandle pc = w.Computer(w.holding, "00AA");
  w.rows["00AA"] = AgentRows("00AA", "PC1", "PC1", "Иванов", "", "");
  w.Employee(kNoNode, "Иванов");
  PlacementRules rules;
  // NormalizeRanges would turn the pair 3, 1 into 3, 3, so the 1 still found at the end shows that
  // the caller's rules were left alone after the answer no.
  rules.ranges = {3, 1, 0, 0, 0, 0};
  FakeQuestions questions(false);
  const MoveOutcome out = MoveData(w.model, w.Source(), rules, questions, w.protocol);
  EXPECT_FALSE(out.ran);
  EXPECT_EQ(questions.asked, Lines({"Попытаться распределить неучтенные компьютеры ?"}));
  EXPECT_EQ(w.model.Parent(pc), w.holding);
  EXPECT_TRUE(w.protocol.empty());
  EXPECT_EQ(rules.ranges[1], 1);
}

TEST(Placement, ReadsTheComputerFromTheDeviceTable) {
  TempDir dir;
  ASSERT_TRUE(console::archive::CreateEmptyTables(dir.path().string(), shared::text::DateTime{2024, 1, 2}));
  shared::FixedClock clock{shared::text::DateTime{2024, 3, 5, 14, 7, 9}};
  console::archive::ArchiveTables tables(dir.File(console::archive::kDeviceTableFile),
                                         dir.File(console::archive::kOtherTableFile), clock, [](const std::string&) {});
  ASSERT_TRUE(tables.OpenTable(tables.device()));
  console::archive::ArchiveTable& device = tables.device();
  ASSERT_TRUE(device.AppendRow("00AA", "Info", "Computer_Name", "PC1"));
  ASSERT_TRUE(device.AppendRow("00AA", "Info", "Param_1", "PC1"));
  // A row of another computer stands between those of 00AA, so the lookup has to go by MAC through
  // the table and not stop at the first stranger. The user is appended under the full name
  // Current_User_Name, while CollectValues knows the name cut to 16 characters; the match below
  // depends on the table giving it back in that form.
  ASSERT_TRUE(device.AppendRow("00BB", "Info", "Current_User_Name", Ru("Чужой")));
  ASSERT_TRUE(device.AppendRow("00AA", "Info", "Current_User_Name", Ru("Петров")));

  World w;
  NodeHandle pc = w.Computer(w.holding, "00AA");
  NodeHandle employee = w.Employee(kNoNode, "Петров П.П.");
  PlacementRules rules;
  // Source 4 is the logged-on user. With both other parts off the pattern is Петров, which the
  // employee's text contains.
  rules.surname_source = 4;
  rules.first_name = false;
  rules.patronymic = false;
  FakeQuestions yes(true);
  EXPECT_EQ(MoveData(w.model, device, rules, yes, w.protocol).placed, 1);
  EXPECT_EQ(w.model.Parent(pc), employee);
}

TEST(Placement, MoveCommandSavesANonEmptyProtocolAsMoveLog) {
  TempDir dir;
  World w;
  // An old line left in the protocol must be gone before the pass writes, or it would head the
  // saved file.
  w.protocol = {"stale"};
  w.Computer(w.holding, "00AA");
  w.rows["00AA"] = AgentRows("00AA", "PC1", "PC1", "Иванов", "", "");
  w.Employee(kNoNode, "Иванов");
  PlacementRules rules;
  FakeQuestions yes(true);
  const MoveCommandOutcome out = MoveCommand(w.model, w.Source(), rules, yes, w.protocol, dir.path().string());
  EXPECT_TRUE(out.saved);
  EXPECT_TRUE(out.status.ok());
  EXPECT_EQ(out.pass.placed, 1);
  auto text = platform::ReadWholeFile((dir.path() / "move.log").string());
  ASSERT_TRUE(text.ok());
  // The file holds the protocol lines as they are, in code page 1251, with CR LF after each, the
  // last included.
  EXPECT_EQ(*text, Ru("Распределение неучтенных компьютеров...\r\nКомпьютер 00AA закреплен за Иванов\r\n"
                      "Распределено компьютеров 1\r\n"));
}

TEST(Placement, MoveCommandSavesNothingAfterNo) {
  TempDir dir;
  World w;
  w.protocol = {"stale"};
  PlacementRules rules;
  FakeQuestions no(false);
  const MoveCommandOutcome out = MoveCommand(w.model, w.Source(), rules, no, w.protocol, dir.path().string());
  EXPECT_FALSE(out.saved);
  // The protocol is emptied even when the answer is no. An empty protocol is not saved, so no
  // move.log appears; had the old line stayed, there would have been something to write.
  EXPECT_TRUE(w.protocol.empty());
  EXPECT_FALSE(platform::FileExists((dir.path() / "move.log").string()));
}

}  // namespace
}  // namespace console::update

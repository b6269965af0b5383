/*
 * Checks how inventory numbers travel between the enterprise tree, the agents' ini files and the
 * table of additional data. The numbering run takes each file's MAC address, finds the node with
 * that text in the tree and writes the text of the computer above it into the file; its tests
 * compare file bytes, protocol and messages. The second fixture pairs tree nodes with table rows
 * through the UNO of the node's record, then tests the synchronisation of both numbers and the
 * search for duplicates. A fixed clock makes the dates in the protocols predictable.
 */
#include "console/update/inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/api/file_system.h"
#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace console::update {
namespace {

using archive::ArchiveTable;
using archive::ArchiveTables;
using archive::tree::NodeHandle;
using archive::tree::TreeModel;
using shared::text::DateTime;
using shared::text::Ru;
using test_support::TempDir;

// Replies to each question with the same fixed answer and keeps the question texts, so a test can
// check what was asked. Inside this class the bare name means the class itself, which is why the
// enum is written as archive::Answer.
class Answer : public archive::Questions {
 public:
  explicit Answer(bool yes) : yes_(yes) {}
  archive::Answer Ask(const std::string& question, unsigned, archive::MessageKind) override {
    asked.push_back(question);
    return yes_ ? archive::Answer::kYes : archive::Answer::kNo;
  }
  void Show(archive::MessageKind, const std::string&) override {}
  std::vector<std::string> asked;

 private:
  bool yes_;
};

// Returns a marker for an unreadable file, so that a comparison tells a missing file from an empty
// one.
std::string Read(const std::string& path) {
  auto text = platform::ReadWholeFile(path);
  return text ? *text : std::string("<missing>");
}

TEST(InventoryNumbers, TreeNumbersAreTakenFromTheSign) {
  struct Case {
    std::string text;
    std::string with_sign;
    std::string after_sign;
  };
  // The first sign counts, so "A №1 №2" gives "№1 №2". The form with the sign keeps its blanks,
  // while the form after it is trimmed at both ends. Their length limits differ: of 300 digits the
  // first keeps 199, which is 200 bytes with the one-byte sign, and the second keeps 255.
  const std::vector<Case> cases = {
      {Ru("Компьютер №123"), Ru("№123"), "123"},
      {Ru("Компьютер"), "", ""},
      {Ru("Монитор №  45 "), Ru("№  45 "), "45"},
      {Ru("Принтер №"), Ru("№"), ""},
      {Ru("A №1 №2"), Ru("№1 №2"), Ru("1 №2")},
      {Ru("X №") + std::string(300, '7'), Ru("№") + std::string(199, '7'), std::string(255, '7')},
  };
  for (const Case& c : cases) {
    // The texts are in code page 1251; the trace is converted so that a failure message is
    // readable on a UTF-8 console.
    SCOPED_TRACE(shared::text::Cp1251ToUtf8(c.text));
    EXPECT_EQ(TreeNumberWithSign(c.text), c.with_sign);
    EXPECT_EQ(TreeNumberAfterSign(c.text), c.after_sign);
  }
}

TEST(InventoryNumbers, PlainFileNamesStayInTheirFolder) {
  // Both kinds of slash are refused whatever the platform. "x..ini" has no separator and is still
  // refused, because two dots in a row are enough.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"pc1.ini", true}, {"..", false}, {"../pc.ini", false}, {"a/b.ini", false},
      {"a\\b.ini", false}, {"", false}, {".", false}, {"x..ini", false},
  };
  for (const auto& [name, plain] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(IsPlainFileName(name), plain);
  }
}

class InventoryRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_);
    std::filesystem::create_directories(program_);
  }
  // Builds the shape the run looks for: the MAC address is a child of the computer, and the match
  // on the address leads up to the parent's text.
  NodeHandle Computer(NodeHandle parent, const std::string& text, const std::string& mac) {
    const NodeHandle pc = tree_.AddChild(parent, text, archive::tree::kKindComputer);
    tree_.AddChild(pc, mac, archive::tree::kKindMac);
    return pc;
  }
  void WriteConfig(const std::string& name, const std::string& text) {
    ASSERT_TRUE(platform::ReplaceFile(folder_ + "/" + name, text));
  }

  // Members are initialised in the order they are declared, so dir_ has to stay ahead of the two
  // paths made from it.
  TempDir dir_;
  std::string folder_ = dir_.File("share");
  std::string program_ = dir_.File("program");
  TreeModel tree_;
  shared::FixedClock clock_{DateTime{2024, 3, 5, 14, 7, 9}};
};

TEST_F(InventoryRunTest, EmptyFolderListStopsWithTheHint) {
  // FormCreate leaves the folder list empty, and the click then returns before any work: one hint,
  // and no protocol on disk.
  TInventoryNum run(tree_, clock_, program_);
  run.FormCreate();
  const InventoryRunOutcome out = run.BitBtn1Click();
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(out.messages[0], Ru("Для заполнения перечня каталогов нажмите на кнопку \"Добавить\""));
  EXPECT_FALSE(platform::FileExists(program_ + "/inventory.log"));
}

TEST_F(InventoryRunTest, WritesTheWholeComputerTextInPlaceKeepingEveryOtherByte) {
  const NodeHandle dept = tree_.AddChild(archive::tree::kNoNode, Ru("Бухгалтерия"), 1);
  Computer(dept, Ru("Компьютер №123"), "00A0C9123456");
  // The comment, the blanks around "=" and the empty line would be lost if the file were parsed
  // and written out again; the comparison below therefore covers the whole text, with the value of
  // InventoryNumber as the one difference.
  const std::string before =
      "; agent file\r\n[Info]\r\nMAC_Addr=00A0C9123456\r\nInventoryNumber=old\r\nUser = Ivanov\r\n\r\n[CPU]\r\nName=P4\r\n";
  WriteConfig("pc1.ini", before);
  TInventoryNum run(tree_, clock_, program_);
  run.FormActivate({folder_});
  const InventoryRunOutcome out = run.BitBtn1Click();
  ASSERT_TRUE(out.status.ok()) << out.status.error().Text();
  const std::string after = "; agent file\r\n[Info]\r\nMAC_Addr=00A0C9123456\r\nInventoryNumber=" +
                            Ru("Компьютер №123") + "\r\nUser = Ivanov\r\n\r\n[CPU]\r\nName=P4\r\n";
  EXPECT_EQ(Read(folder_ + "/pc1.ini"), after);
  EXPECT_EQ(out.counted, 1);
  // A protocol line holds the computer's text, a blank, a tab and the text of the node above it.
  EXPECT_EQ(out.protocol.back(), Ru("Компьютер №123 \tБухгалтерия"));
  EXPECT_EQ(out.protocol_path, program_ + "/inventory.log");
  EXPECT_EQ(Read(out.protocol_path).substr(0, 40), (Ru("Простановка инвентарных номеров 05.03.2024 14:07:09") + "\r\n" +
                                                    folder_).substr(0, 40));
  EXPECT_EQ(out.messages.back(), Ru("Обработано файлов - 1\r\nпротокол инвентаризации сохранен в\r\n") + out.protocol_path);
  EXPECT_EQ(run.cancel_caption(), Ru("Готово!"));
}

TEST_F(InventoryRunTest, FilesWithoutAUsableComputerAreLeftAlone) {
  struct Case {
    std::string name;
    std::string mac;
  };
  const NodeHandle dept = tree_.AddChild(archive::tree::kNoNode, Ru("Склад"), 1);
  tree_.AddChild(dept, "00AAAAAAAAAA", archive::tree::kKindMac);  // moved away from its computer
  Computer(dept, Ru("Компьютер №1"), "00BBBBBBBBBB");
  // Each entry misses in its own way: no address, one too short, one not in the tree, one whose
  // parent is a department, one with a path in front, and one that differs in letter case, which
  // shows that the match is exact.
  const std::vector<Case> cases = {
      {"nomac.ini", ""}, {"short.ini", "0"}, {"unknown.ini", "00CCCCCCCCCC"}, {"moved.ini", "00AAAAAAAAAA"},
      {"dotted.ini", "../00BBBBBBBBBB"}, {"case.ini", "00bbbbbbbbbb"},
  };
  for (const Case& c : cases) WriteConfig(c.name, "[Info]\r\nMAC_Addr=" + c.mac + "\r\n");
  TInventoryNum run(tree_, clock_, program_);
  run.AddFolder(folder_);
  const InventoryRunOutcome out = run.BitBtn1Click();
  ASSERT_TRUE(out.status.ok());
  // The count covers files looked at, not files changed, so these six add up although their bytes
  // stay the same.
  EXPECT_EQ(out.counted, static_cast<int>(cases.size()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(folder_ + "/" + c.name), "[Info]\r\nMAC_Addr=" + c.mac + "\r\n");
  }
}

TEST_F(InventoryRunTest, BadFileNamesAreReportedAndNothingOutsideTheFolderIsTouched) {
  const NodeHandle dept = tree_.AddChild(archive::tree::kNoNode, "D", 1);
  Computer(dept, Ru("PC №7"), "00A0C9123456");
  const std::string outside = dir_.File("outside.ini");
  // Carries the same address as the computer in the tree, so it would be given a number if the run
  // ever opened it.
  ASSERT_TRUE(platform::ReplaceFile(outside, "[Info]\r\nMAC_Addr=00A0C9123456\r\n"));
  WriteConfig("good.ini", "[Info]\r\nMAC_Addr=00A0C9123456\r\n");
  const std::vector<std::string> names = {"../outside.ini", "..", "sub/x.ini", "good.ini"};
  // The last argument replaces the folder listing, which makes it possible to feed in names that a
  // real directory listing would not return.
  TInventoryNum run(tree_, clock_, program_, [&](const std::string&) { return names; });
  run.AddFolder(folder_);
  const InventoryRunOutcome out = run.BitBtn1Click();
  ASSERT_TRUE(out.status.ok());
  EXPECT_EQ(Read(outside), "[Info]\r\nMAC_Addr=00A0C9123456\r\n");
  EXPECT_NE(Read(folder_ + "/good.ini").find(Ru("InventoryNumber=PC №7")), std::string::npos);
  // Refused names appear in the protocol but not in the count, and they do not stop the run:
  // good.ini comes last and is still numbered.
  EXPECT_EQ(out.counted, 1);
  for (const std::string bad : {"../outside.ini", "..", "sub/x.ini"}) {
    SCOPED_TRACE(bad);
    EXPECT_NE(std::find(out.protocol.begin(), out.protocol.end(), Ru("Пропущено недопустимое имя файла: ") + bad),
              out.protocol.end());
  }
}

TEST_F(InventoryRunTest, DuplicateComputerNumbersAreListedAndTheRunGoesOn) {
  const NodeHandle a = tree_.AddChild(archive::tree::kNoNode, "A", 1);
  const NodeHandle b = tree_.AddChild(archive::tree::kNoNode, "B", 1);
  Computer(a, Ru("Комп №5x"), "00A0C9000001");
  Computer(b, Ru("Ноут №5X"), "00A0C9000002");            // same number, other letter case
  tree_.AddChild(b, Ru("Монитор №5x"), 5);                  // not a computer
  Computer(b, Ru("  Без номера "), "00A0C9000003");
  tree_.AddChild(archive::tree::kNoNode, Ru("Без номера"), archive::tree::kKindComputer);  // top level
  TInventoryNum run(tree_, clock_, program_);
  // The later computer of a pair is listed, with its parent's text in front; the one at top level
  // has no parent and stands bare. Letter case and outer blanks are ignored, so №5x equals №5X.
  // Computers without a sign take part too, whereas the monitor does not.
  EXPECT_EQ(run.ComputerDuplicates(), (std::vector<std::string>{Ru("B №5X"), Ru("Без номера")}));
  WriteConfig("pc.ini", "[Info]\r\nMAC_Addr=00A0C9000002\r\n");
  run.AddFolder(folder_);
  const InventoryRunOutcome out = run.BitBtn1Click();
  EXPECT_EQ(out.messages.front(), Ru("Обнаружены дублирующиеся инвентарные номера (см.протокол)!"));
  ASSERT_GE(out.protocol.size(), 3u);
  EXPECT_EQ(out.protocol[0], Ru("ВНИМАНИЕ ! Дублируются инвентарные номера :"));
  EXPECT_EQ(out.protocol[1], Ru("B №5X"));
  // A duplicate is a warning and no obstacle: the file still receives the full text of its own
  // computer.
  EXPECT_NE(Read(folder_ + "/pc.ini").find(Ru("InventoryNumber=Ноут №5X")), std::string::npos);
}

TEST_F(InventoryRunTest, FolderWithoutFilesIsReported) {
  TInventoryNum run(tree_, clock_, program_);
  run.FormActivate({dir_.File("missing"), folder_});
  // Positions count from zero, so this drops the existing folder and leaves the missing one alone
  // in the list.
  run.RemoveFolder(1);
  bool suspended = false;
  std::vector<bool> calls;
  run.SetTreeEventsSuspender([&](bool s) { calls.push_back(s); suspended = s; });
  const InventoryRunOutcome out = run.BitBtn1Click();
  // With no file handled, the closing message about processed files is not given, although the
  // protocol is still saved.
  EXPECT_EQ(out.messages, (std::vector<std::string>{Ru("Неверный каталог ") + dir_.File("missing")}));
  EXPECT_EQ(out.counted, 0);
  EXPECT_TRUE(platform::FileExists(program_ + "/inventory.log"));
  // Tree events are switched off once and on again once; a run that ended without the second call
  // would leave them off for the caller.
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
  EXPECT_FALSE(suspended);
}

TEST_F(InventoryRunTest, ProgressCountsTheFilesOfEachFolderAndTheFolders) {
  Computer(archive::tree::kNoNode, Ru("ПК №1"), "00A0C9000001");
  WriteConfig("a.ini", "[Info]\r\nMAC_Addr=00A0C9000001\r\n");
  WriteConfig("b.ini", "[Info]\r\nMAC_Addr=00A0C9000002\r\n");
  TInventoryNum run(tree_, clock_, program_);
  run.FormActivate({dir_.File("missing"), folder_});
  std::vector<InventoryProgress> told;
  run.SetProgress([&](const InventoryProgress& progress) { told.push_back(progress); });
  EXPECT_EQ(run.BitBtn1Click().counted, 2);
  // The first pair is files done and files in the current folder, the second is folders done and
  // folders in the list. The folder position moves after its files, so {2, 2, 1, 2} comes before
  // {2, 2, 2, 2}. The address in b.ini is not in the tree, yet the file still advances the
  // position.
  const std::vector<InventoryProgress> expected = {
      {0, 0, 0, 2}, {0, 0, 1, 2},                              // the missing folder, passed over
      {0, 2, 1, 2}, {1, 2, 1, 2}, {2, 2, 1, 2}, {2, 2, 2, 2},  // two files, then the list is done
  };
  EXPECT_EQ(told, expected);
}

class InventorySinhroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // tables_ is constructed with its paths before SetUp runs, so opening has to wait until the
    // empty tables have been created. A failure here is fatal, and gtest then skips the test body.
    ASSERT_TRUE(archive::CreateEmptyTables(dir_.path().string(), DateTime{2024, 1, 2}));
    ASSERT_TRUE(tables_.OpenTable(tables_.other()));
  }
  // Adds a node of kind 5 with its own record, and stores the number in the table under that
  // record's UNO. An empty number means no row at all rather than a row with an empty value.
  NodeHandle Node(const std::string& text, const std::string& add_number) {
    const NodeHandle node = tree_.AddChild(dept_, text, 5);
    const std::string uno = tree_.NewAddData(node, clock_).UNO;
    if (!add_number.empty()) {
      EXPECT_TRUE(other().AppendRow(uno, "Main", "aInumber", add_number));
    }
    return node;
  }
  ArchiveTable& other() { return tables_.other(); }
  // Reads through the record pointer, so the node must already have a record, as those made by
  // Node do.
  std::string Uno(NodeHandle node) { return tree_.Record(node)->UNO; }

  TempDir dir_;
  shared::FixedClock clock_{DateTime{2024, 3, 5, 14, 7, 9}};
  ArchiveTables tables_{dir_.File("device.dbf"), dir_.File("other.dbf"), clock_, [](const std::string&) {}};
  TreeModel tree_;
  // The initialiser adds to tree_, so this member has to stay declared after it.
  NodeHandle dept_ = tree_.AddChild(archive::tree::kNoNode, Ru("Отдел"), 1);
};

TEST_F(InventorySinhroTest, EachAnswerOfTheChoiceDialogKeepsItsNumber) {
  struct Case {
    AskInvAnswer answer;
    std::string text;
    std::string add_number;
  };
  // The chosen number overwrites the other side: the tree's 10 goes into the table, or the table's
  // 20 goes into the node text. Skipping leaves the two different.
  const std::vector<Case> cases = {
      {AskInvAnswer::kTreeNumber, Ru("Монитор №10"), "10"},
      {AskInvAnswer::kAddDataNumber, Ru("Монитор №20"), "20"},
      {AskInvAnswer::kSkip, Ru("Монитор №10"), "20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    tree_.Clear();
    // Clearing the tree removes the department as well, so its handle must be taken again before
    // Node adds below it.
    dept_ = tree_.AddChild(archive::tree::kNoNode, Ru("Отдел"), 1);
    const NodeHandle node = Node(Ru("Монитор №10"), "20");
    std::vector<AskInvQuestion> asked;
    TInvVedom vedom(tree_, other(), clock_, dir_.path().string());
    Answer yes(true);
    const SinhroOutcome out = vedom.MakeSinhroInv(yes, [&](const AskInvQuestion& q) {
      asked.push_back(q);
      return c.answer;
    });
    ASSERT_TRUE(out.ran);
    ASSERT_TRUE(out.status.ok()) << out.status.error().Text();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].tree_number, "10");
    EXPECT_EQ(asked[0].add_data_number, "20");
    EXPECT_EQ(asked[0].node_text, Ru("Монитор №10"));
    EXPECT_EQ(tree_.Text(node), c.text);
    EXPECT_EQ(AddDataNumber(other(), Uno(node)), c.add_number);
    ASSERT_EQ(out.export_lines.size(), 2u);
    EXPECT_EQ(out.export_lines[0], "Index\t" + Ru("Инвентарный") + "\tRemark");
    // The number column shows the table's value after the synchronisation. In the skipped case the
    // line therefore holds 20 next to a text that still says №10.
    EXPECT_EQ(out.export_lines[1], Uno(node) + "\t" + c.add_number + "\t" + c.text);
  }
}

TEST_F(InventorySinhroTest, MissingNumbersAreFilledFromTheOtherPlace) {
  struct Case {
    std::string text;
    std::string add_number;
    std::string new_text;
    std::string new_add_number;
  };
  // A missing number is appended to the text with a blank and a sign. "Монитор №" has a sign but
  // no number, so it counts as missing and ends up with two signs. In the other direction, 9 is
  // copied from the text into the table.
  const std::vector<Case> cases = {
      {Ru("Монитор"), "7", Ru("Монитор №7"), "7"},
      {Ru("Монитор №"), "8", Ru("Монитор № №8"), "8"},
      {Ru("Монитор №9"), "", Ru("Монитор №9"), "9"},
      {Ru("Монитор №3"), "3", Ru("Монитор №3"), "3"},
      {Ru("Монитор"), "", Ru("Монитор"), ""},
  };
  std::vector<NodeHandle> nodes;
  for (const Case& c : cases) nodes.push_back(Node(c.text, c.add_number));
  TInvVedom vedom(tree_, other(), clock_, dir_.path().string());
  int steps = 0;
  vedom.SetProgress([&](int, int maximum) {
    // One step is reported for each node of the tree, the department included: six here, for five
    // monitors.
    ++steps;
    EXPECT_EQ(maximum, static_cast<int>(tree_.Count()));
  });
  Answer yes(true);
  int asked = 0;
  const SinhroOutcome out = vedom.MakeSinhroInv(yes, [&](const AskInvQuestion&) {
    ++asked;
    return AskInvAnswer::kSkip;
  });
  // The choice is put to the user when both numbers exist and differ; filling a gap or finding
  // them equal needs no question.
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(steps, static_cast<int>(tree_.Count()));
  EXPECT_EQ(yes.asked, (std::vector<std::string>{
                           Ru("Синхронизировать инвентарные номера оргтехники\r\nв структуре предприятия и в базе доп.данных ?")}));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tree_.Text(nodes[i]), cases[i].new_text);
    EXPECT_EQ(AddDataNumber(other(), Uno(nodes[i])), cases[i].new_add_number);
  }
  // The header and four nodes: the fifth has no number on either side and is left out of the list.
  EXPECT_EQ(out.export_lines.size(), 1u + 4u);
  EXPECT_TRUE(tree_.Record(dept_) != nullptr);
  const std::string path = dir_.File(kInventoryExportProposedName);
  ASSERT_TRUE(SaveExportList(path, out.export_lines));
  // Twenty-six bytes are exactly the header line: 5 + 1 + 11 + 1 + 6 characters, one byte each,
  // and the two of the line end.
  EXPECT_EQ(Read(path).substr(0, 26), "Index\t" + Ru("Инвентарный") + "\tRemark\r\n");
}

TEST_F(InventorySinhroTest, NoMeansNothingChanges) {
  const NodeHandle node = Node(Ru("Монитор №1"), "");
  TInvVedom vedom(tree_, other(), clock_, dir_.path().string());
  Answer no(false);
  // A refusal ends the call before any choice is needed, so the callback may be empty. The node
  // has a number in its text alone, which a positive answer would have copied into the table.
  const SinhroOutcome out = vedom.MakeSinhroInv(no, {});
  EXPECT_FALSE(out.ran);
  EXPECT_EQ(AddDataNumber(other(), Uno(node)), "");
}

TEST_F(InventorySinhroTest, DuplicateTestComparesKindNameAndNumber) {
  const NodeHandle pc = tree_.AddChild(dept_, Ru("Компьютер №5"), 3);
  tree_.AddChild(dept_, Ru("Монитор №5"), 5);
  tree_.AddChild(dept_, Ru("Монитор №5"), 5);
  tree_.AddChild(dept_, Ru("Монитор №5"), 5);
  tree_.AddChild(dept_, Ru("Монитор №6"), 5);
  tree_.AddChild(dept_, Ru("Монитор №06"), 5);
  tree_.AddChild(pc, Ru("Принтер  №X "), 6);
  tree_.AddChild(pc, Ru("Принтер №x"), 6);  // case counts
  tree_.AddChild(dept_, Ru("Сотрудник №5"), 2);  // below kind 3
  TInvVedom vedom(tree_, other(), clock_, dir_.path().string());
  const TestOutcome out = vedom.MakeTest();
  // Eight nodes of kind 3 and above carry a number; the employee of kind 2 is not compared. The
  // second and third "Монитор №5" make the two duplicates. Numbers are compared as text, so 6 and
  // 06 differ, and so do X and x, unlike in ComputerDuplicates. The computer shares №5 with the
  // monitors but not their kind and name.
  EXPECT_EQ(out.keys, 8);
  EXPECT_EQ(out.duplicates, 2);
  const std::string monitor = Ru("\\\\Отдел\\Монитор №5");
  const std::vector<std::string> expected = {
      Ru("Результаты проверки инвентарных номеров"), "05.03.2024 14:07:09",
      "", "1" + Ru(".Инв.№ ") + monitor + Ru(" дублируется с :"), "- " + monitor,
      "", "2" + Ru(".Инв.№ ") + monitor + Ru(" дублируется с :"), "- " + monitor,
  };
  EXPECT_EQ(out.report, expected);
  EXPECT_EQ(out.report_path, dir_.File("error.log"));
  EXPECT_EQ(out.message, Ru("Обнаружены дублирующиеся инвентарные номера !\r\nПодробности смотри в \r\n") +
                             dir_.File("error.log"));
  // The saved file must hold the report lines and nothing more, each followed by a two-byte line
  // end.
  EXPECT_EQ(Read(out.report_path).size(), [&] {
    size_t size = 0;
    for (const std::string& line : expected) size += line.size() + 2;
    return size;
  }());
}

TEST_F(InventorySinhroTest, DuplicateTestWithoutMatchesSavesNothing) {
  // Four records are checked, the department among them, and two have numbers. These share №5 but
  // differ in kind and name, so no duplicate is found, and the monitor without a number is not
  // compared.
  tree_.AddChild(dept_, Ru("Компьютер №5"), 3);
  tree_.AddChild(dept_, Ru("Монитор №5"), 5);
  tree_.AddChild(dept_, Ru("Монитор"), 5);
  TInvVedom vedom(tree_, other(), clock_, dir_.path().string());
  const TestOutcome out = vedom.MakeTest();
  EXPECT_EQ(out.message, Ru("Проверено 4 записей.\r\nиз них содержат инвентарные номера - 2\r\n\r\nОшибок не обнаружено."));
  EXPECT_TRUE(out.report_path.empty());
  EXPECT_FALSE(platform::FileExists(dir_.File("error.log")));
}

}  // namespace
}  // namespace console::update

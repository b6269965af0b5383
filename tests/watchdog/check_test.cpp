/*
 * Runs whole checks over files in a temporary folder with a fixed clock, then compares the result
 * tree, messages, questions, log and files left on disk. A test builds a Fixture, writes
 * configuration files, adjusts settings and calls Check or StartCheck, which append their nodes to
 * the fixture's one tree. Tests that check more than once note the tree size first and look only
 * at nodes from there on. Remembered keys reach the next check through garvel.ini and file counts
 * through the settings, so the order of writes and checks matters. GetImage and ReadChangeLines
 * are also tested directly.
 */
#include "watchdog/core/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/api/file_times.h"
#include "shared/ini/profile_file.h"
#include "shared/signature/make_signature.h"
#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"
#include "watchdog/core/amnesty.h"

namespace watchdog::core {
namespace {

using shared::text::Cp1251ToUtf8;
using shared::text::DateTime;
using shared::text::Ru;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

using Changes = std::vector<std::pair<std::string, std::string>>;  // UTF-8 key, value

// A configuration file as the agent leaves it, in code page 1251.
std::string Config(const std::string& computer, const Changes& changes, const std::string& extra = {}) {
  // Everything is joined as UTF-8 and converted in one go by the final Ru, so callers must pass
  // UTF-8; a part converted earlier would be encoded twice.
  std::string text = "[Info]\r\nRecord_Date=6.03.2004\r\nComputer_Name=" + computer +
                     "\r\nParam_1=Иванов\r\nParam_2=Иван\r\nParam_3=Иванович\r\nParam_4=ОТК\r\n" + extra;
  // Without changes the section header is left out too, which gives a file that counts as checked
  // but reports nothing.
  if (!changes.empty()) text += "[Config_changes]\r\n";
  for (const auto& [key, value] : changes) text += key + "=" + value + "\r\n";
  return Ru(text);
}

// Computes the signature over the content parsed without a [Signature] section, then appends it
// there as key 0. The content must already be in code page 1251 and end with a line break, or the
// section header would join its last line.
std::string Signed(const std::string& content) {
  return content + "[Signature]\r\n0=" +
         shared::signature::MakeSignature(shared::ini::ProfileFile::FromText(content)) + "\r\n";
}

// One watchdog over one folder "cfg" of a temporary folder, on 6 March 2004 at noon.
struct Fixture {
  // Members are initialised in the order they are declared: the paths and settings need dir, and
  // watchdog needs settings, ini and clock, so each has to stand above its users.
  TempDir dir;
  std::string folder = dir.File("cfg");
  std::string ini = dir.File("garvel.ini");
  shared::FixedClock clock{DateTime{2004, 3, 6, 12, 0, 0}};
  // The watchdog works on this very object: tests change it after construction and the next check
  // follows, and a check writes the new file count of a folder back into it.
  Settings settings = Initial(dir);
  Watchdog watchdog{settings, ini, "/opt/garvel/garvel", Ru("Проверка изменений конфигураций компьютеров v.1.08"),
                    clock};
  // Keeps the nodes of earlier checks; a second Check adds its own after them.
  ResultTree tree;
  std::vector<std::string> questions;  // UTF-8
  std::vector<std::string> messages;   // UTF-8
  // Given as the reply to every question, so a test has to set it before the check starts.
  bool answer = true;
  // The callbacks hold the address of this fixture, so it must not be copied or moved. They
  // convert the texts to UTF-8, which lets tests compare them with plain literals. The two null
  // hooks are optional; single tests set progress or background.
  CheckHooks hooks{[this](const std::string& q) {
                     questions.push_back(Cp1251ToUtf8(q));
                     return answer;
                   },
                   [this](const std::string& m) { messages.push_back(Cp1251ToUtf8(m)); }, nullptr, nullptr};

  // Static because it runs while the fixture is still being built and may use nothing but dir. It
  // creates the folder so that a check can open it, and clears the log name so that a log is
  // written only where a test asks for one. The folder count starts at 0, so a first check that
  // finds files also reports a count change.
  static Settings Initial(const TempDir& dir) {
    Settings s = DefaultSettings(dir.File("program") + "/", dir.File("data") + "/");
    s.folders = {{dir.File("cfg"), 0}};
    s.log_file_name.clear();
    s.smart_file = dir.File("Smart");
    std::filesystem::create_directories(dir.File("cfg"));
    return s;
  }
  // Joined with a slash, the form in which the tree nodes give their file, so the two can be
  // compared directly.
  std::string File(const std::string& name) const { return folder + "/" + name; }
  void Write(const std::string& name, const std::string& content) const { WriteBytes(File(name), content); }
  CheckOutcome Check() { return watchdog.CheckFiles(tree, hooks); }

  // Here from is a node index, which grows as nodes are added, while the texts come out in the
  // order of TreeOrder. Nodes of earlier checks are dropped by index, wherever they stand in that
  // order.
  std::vector<std::string> Texts(int from = 0) const {
    std::vector<std::string> texts;
    for (int node : tree.TreeOrder())
      if (node >= from) texts.push_back(Cp1251ToUtf8(tree[node].text));
    return texts;
  }
  // Passing the tree size taken before a check yields the computers of that check alone, in the
  // order they were added.
  std::vector<int> ComputerNodes(int from = 0) const {
    std::vector<int> nodes;
    for (int i = from; i < tree.size(); ++i)
      if (tree[i].icon == kIconComputer) nodes.push_back(i);
    return nodes;
  }
  // Takes direct children only, which are the change lines shown under a computer.
  std::vector<std::string> LinesOf(int computer) const {
    std::vector<std::string> lines;
    for (int child : tree.Children(computer)) lines.push_back(Cp1251ToUtf8(tree[child].text));
    return lines;
  }
};

TEST(CheckFiles, ReportsTheNewestDayOfAComputerWithItsFramingNodes) {
  Fixture f;
  // The newest key is 06.03.2004 09:00:00 1, so both lines of 6 March are shown and the line of 5
  // March is left out.
  f.Write("PC1", Config("PC1", {{"05.03.2004 10:00:00 0", "ADDED in Windows_Soft : Far"},
                                {"06.03.2004 09:00:00 0", "Windows_Soft counter has changed FROM :1 TO :2"},
                                {"06.03.2004 09:00:00 1", "REMOVED from Current_Config : Net card"}}));
  const CheckOutcome outcome = f.Check();
  EXPECT_TRUE(outcome.ran);
  EXPECT_EQ(outcome.files_checked, 1);
  EXPECT_EQ(outcome.violators, 1);
  EXPECT_TRUE(outcome.findings);
  // The order is fixed: start, folder, computer, its lines, the count change of the folder, end.
  // The count goes from 0 to 1 because the fixture starts the folder at 0.
  const std::vector<std::string> expected = {
      "Начало проверки 06.03.2004 12:00:00",
      f.folder,
      "Компьютер :PC1, Пользователь :Иванов Иван Иванович ОТК",
      "06.03.2004 09:00:00 0=Windows_Soft counter has changed FROM :1 TO :2",
      "06.03.2004 09:00:00 1=REMOVED from Current_Config : Net card",
      "Число файлов в " + f.folder + " увеличилось с 0 до 1",
      "Окончание проверки 06.03.2004 12:00:00, проверено 1 конф., обнаружено нарушителей : 1"};
  EXPECT_EQ(f.Texts(), expected);
  const int computer = f.ComputerNodes().at(0);
  EXPECT_EQ(f.tree[computer].file, f.File("PC1"));
  EXPECT_EQ(f.tree[f.tree[computer].parent].icon, kIconFolder);
  // The folder node above a computer carries the path of the configuration file as well, not that
  // of the folder.
  EXPECT_EQ(f.tree[f.tree[computer].parent].file, f.File("PC1"));
  const std::vector<int> lines = f.tree.Children(computer);
  EXPECT_EQ(f.tree[lines.at(0)].icon, kIconCounter);
  EXPECT_EQ(f.tree[lines.at(1)].icon, kIconRemoved);
}

TEST(CheckFiles, HidesComputerWhenNewestKeyEqualsTheRememberedOne) {
  Fixture f;
  f.Write("PC1", Config("PC1", {{"05.03.2004 10:00:00 0", "ADDED in Windows_Soft : Far"},
                                {"06.03.2004 09:00:00 0", "ADDED in Windows_Soft : Word"}}));
  // This check stores 06.03.2004 09:00:00 0 as the newest key of PC1, which the next one compares
  // with.
  EXPECT_EQ(f.Check().violators, 1);
  // An older line changed, the newest did not.
  f.Write("PC1", Config("PC1", {{"05.03.2004 10:00:00 0", "ADDED in Windows_Soft : Excel"},
                                {"06.03.2004 09:00:00 0", "ADDED in Windows_Soft : Word"}}));
  // Marks where the nodes of the second check begin; the computer node of the first is still in
  // the tree.
  const int second = f.tree.size();
  const CheckOutcome outcome = f.Check();
  EXPECT_EQ(outcome.violators, 0);
  EXPECT_FALSE(outcome.findings);
  EXPECT_TRUE(f.ComputerNodes(second).empty());
  // The memory sits in garvel.ini under the folder as read.
  auto ini = shared::ini::ProfileFile::Open(f.ini);
  ASSERT_TRUE(ini.ok());
  // The section is the folder path and the entry is the file name.
  EXPECT_EQ(ini->ReadString(f.folder, "PC1", ""), "06.03.2004 09:00:00 0");

  // The newest key is now 11:00:00 0 instead of the remembered 09:00:00 0, so the computer appears
  // again although its older line is unchanged.
  f.Write("PC1", Config("PC1", {{"06.03.2004 09:00:00 0", "ADDED in Windows_Soft : Word"},
                                {"06.03.2004 11:00:00 0", "ADDED in Windows_Soft : Visio"}}));
  EXPECT_EQ(f.Check().violators, 1);
}

TEST(CheckFiles, ShowsComputerWithoutLinesWhenKeyHasNoBlank) {
  Fixture f;
  // The key is a bare date with no time after it. The computer still counts as a violator and gets
  // its node, but no line is placed under it.
  f.Write("PC1", Config("PC1", {{"06.03.2004", "ADDED in Windows_Soft : Word"}}));
  EXPECT_EQ(f.Check().violators, 1);
  const std::vector<int> computers = f.ComputerNodes();
  ASSERT_EQ(computers.size(), 1u);
  EXPECT_TRUE(f.tree.Children(computers[0]).empty());
}

TEST(CheckFiles, DefaultsComputerNameAndTrimsTheNodeText) {
  Fixture f;
  // With no [Info] section the computer name falls back to a question mark and the four user
  // fields are empty. The blanks that would separate those fields must not remain at the end of
  // the node text.
  WriteBytes(f.File("PC1"), "[Config_changes]\r\n06.03.2004 09:00:00 0=x\r\n");
  f.Check();
  ASSERT_EQ(f.ComputerNodes().size(), 1u);
  EXPECT_EQ(Cp1251ToUtf8(f.tree[f.ComputerNodes()[0]].text), "Компьютер :?, Пользователь :");
}

TEST(CheckFiles, AppliesTheFirstMatchingStringRule) {
  // An ignored line vanishes, but its computer node stays, so the computer columns are compared in
  // every case while the line mark counts only when shown is true.
  struct Case {
    const char* name;
    std::vector<StringRule> rules;  // UTF-8 texts
    bool shown;
    int line_mark;
    int computer_mark;
    bool expanded;
  };
  // The order of the rules decides. The line holds both ADDED and Word: with Word ignored first it
  // is dropped, with ADDED marked first it stays and its computer is flagged. An expand rule marks
  // the line and opens the computer without flagging it.
  const std::vector<Case> cases = {
      {"no rules", {}, true, kNoMark, kNoMark, false},
      {"ignore before mark", {{"Word", kIgnore}, {"ADDED", kMark}}, false, kNoMark, kNoMark, false},
      {"mark before ignore", {{"ADDED", kMark}, {"Word", kIgnore}}, true, kMarkRuleMatched, kMarkFlagged, false},
      {"expand", {{"Windows_Soft", kExpand}}, true, kMarkRuleMatched, kNoMark, true},
      {"case-sensitive", {{"word", kIgnore}}, true, kNoMark, kNoMark, false},
      {"empty text never matches", {{"", kIgnore}, {"Word", kMark}}, true, kMarkRuleMatched, kMarkFlagged, false},
      {"cyrillic text", {{"Отчёт", kIgnore}}, true, kNoMark, kNoMark, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // Rule texts are stored in code page 1251, the same as the lines they are searched in; a
    // Cyrillic rule left in UTF-8 could not match.
    for (StringRule rule : c.rules) f.settings.rules.push_back({Ru(rule.text), rule.mode});
    f.Write("PC1", Config("PC1", {{"06.03.2004 09:00:00 0", "ADDED in Windows_Soft : Word"}}));
    f.Check();
    const std::vector<int> computers = f.ComputerNodes();
    ASSERT_EQ(computers.size(), 1u);
    const std::vector<int> lines = f.tree.Children(computers[0]);
    // Has to stop the case on a mismatch, because lines[0] is read next.
    ASSERT_EQ(lines.size(), c.shown ? 1u : 0u);
    if (c.shown) {
      EXPECT_EQ(f.tree[lines[0]].mark, c.line_mark);
    }
    EXPECT_EQ(f.tree[computers[0]].mark, c.computer_mark);
    EXPECT_EQ(f.tree[computers[0]].expand, c.expanded);
  }
}

TEST(CheckFiles, ReportsUnsignedFileOnEveryCheckWithTheSignatureItShouldCarry) {
  Fixture f;
  // The fixture's default skips signatures, so the check has to be switched on here.
  f.settings.no_signature_check = false;
  const std::string unsigned_file = Config("PC1", {{"06.03.2004 09:00:00 0", "ADDED in Windows_Soft : Word"}});
  f.Write("PC1", unsigned_file);
  // PC2 carries a valid signature, so only its change line can bring it into the report.
  f.Write("PC2", Signed(Config("PC2", {{"05.03.2004 09:00:00 0", "ADDED in Windows_Soft : Word"}})));
  const std::string should_carry = shared::signature::MakeSignature(shared::ini::ProfileFile::FromText(unsigned_file));

  // The third check runs within the same second as the second: its line has the
  // same key as the one remembered, and the file is reported all the same.
  for (int check = 0; check < 3; ++check) {
    SCOPED_TRACE(check);
    // Gives minutes 0, 1 and 1 for the three checks, so the last two share the time 12:01:00.
    const int minute = std::min(check, 1);
    f.clock.Set(DateTime{2004, 3, 6, 12, minute, 0});
    const int from = f.tree.size();
    const CheckOutcome outcome = f.Check();
    // The signed file is reported for its changes at the first check only.
    EXPECT_EQ(outcome.violators, check == 0 ? 2 : 1);
    const std::vector<int> computers = f.ComputerNodes(from);
    ASSERT_FALSE(computers.empty());
    EXPECT_EQ(f.tree[computers[0]].file, f.File("PC1"));
    // The signature line follows the file's own line. Both are dated 6 March, so both belong to
    // the newest day and are shown together; the signature key takes its time from the clock and
    // has no number after it.
    const std::vector<std::string> expected = {
        "06.03.2004 09:00:00 0=ADDED in Windows_Soft : Word",
        "06.03.2004 12:0" + std::to_string(minute) + ":00=Garvel : нет или неверна подпись файла " + should_carry};
    EXPECT_EQ(f.LinesOf(computers[0]), expected);
    EXPECT_EQ(f.tree[f.tree.Children(computers[0]).back()].icon, kIconOther);
  }
}

TEST(CheckFiles, ReportsFolderWhoseFilesWereAllRemovedAsStale) {
  Fixture f;
  f.settings.delete_old = true;
  f.settings.delete_old_silence = true;
  f.settings.delete_old_copy = true;
  // The copy folder has to exist before the check, since a file whose copy fails is not removed.
  f.settings.delete_old_copy_path = f.dir.File("removed");
  std::filesystem::create_directories(f.settings.delete_old_copy_path);
  for (const char* name : {"PC1", "PC2"}) {
    f.Write(name, Config(name, {{"01.12.2003 09:00:00 0", "x"}}));
    // The time is set after the content, because writing the file would renew it. 1 December 2003
    // lies well before the limit of 77 days.
    ASSERT_TRUE(platform::SetFileTimeOf(f.File(name), platform::FileTimeFromLocal(DateTime{2003, 12, 1, 9, 0, 0})).ok());
  }
  const CheckOutcome outcome = f.Check();
  EXPECT_EQ(outcome.files_checked, 0);
  // Once both files are gone the folder is empty, and an empty folder gets the same text as an
  // invalid one. No count line appears, since the count was 0 and stays 0.
  const std::vector<std::string> expected = {"Начало проверки 06.03.2004 12:00:00",
                                             "Удален файл " + f.File("PC1"),
                                             "Удален файл " + f.File("PC2"),
                                             "Неверный каталог " + f.folder,
                                             "Окончание проверки 06.03.2004 12:00:00, проверено 0 конф., "
                                             "обнаружено нарушителей : 0"};
  EXPECT_EQ(f.Texts(), expected);
  EXPECT_EQ(f.messages, std::vector<std::string>{"Неверный каталог " + f.folder});
  // Silent deletion removes the files without asking, though the folder message is still given.
  EXPECT_TRUE(f.questions.empty());
  EXPECT_FALSE(std::filesystem::exists(f.File("PC1")));
  EXPECT_TRUE(std::filesystem::exists(f.dir.File("removed/PC1")));
  EXPECT_EQ(f.settings.folders[0].count, 0);
}

TEST(CheckFiles, RemovesStaleFileOnlyAsTheAnswerAndTheCopyAllow) {
  struct Case {
    const char* name;
    bool answer;
    bool copy;
    bool copy_folder_exists;
    bool removed;
  };
  // A file goes only if the answer is yes and, where a copy is wanted, the copy succeeds. In the
  // last case the copy folder is missing, so the file stays despite the yes.
  const std::vector<Case> cases = {
      {"yes without copy", true, false, false, true},
      {"no", false, false, false, false},
      {"yes with copy", true, true, true, true},
      {"copy cannot be made", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.answer = c.answer;
    f.settings.delete_old = true;
    f.settings.delete_old_copy = c.copy;
    f.settings.delete_old_copy_path = f.dir.File("removed");
    if (c.copy_folder_exists) std::filesystem::create_directories(f.settings.delete_old_copy_path);
    f.Write("OLD", Config("OLDPC", {{"01.12.2003 09:00:00 0", "x"}}));
    f.Write("NEW", Config("NEWPC", {}));
    // 77 days before 6 March 2004 is 20 December 2003: the day before is stale, that day is not.
    ASSERT_TRUE(platform::SetFileTimeOf(f.File("OLD"), platform::FileTimeFromLocal(DateTime{2003, 12, 19, 23, 59, 0})).ok());
    ASSERT_TRUE(platform::SetFileTimeOf(f.File("NEW"), platform::FileTimeFromLocal(DateTime{2003, 12, 20, 0, 0, 0})).ok());
    const CheckOutcome outcome = f.Check();
    // Exactly one question shows that NEW, at the first minute of the limit day, is not taken for
    // stale.
    ASSERT_EQ(f.questions.size(), 1u);
    EXPECT_EQ(f.questions[0], f.File("OLD") +
                                  "\r\nКомпьютер : OLDPC,посл.регистрация : 6.03.2004 Иванов Иван Иванович ОТК\r\n"
                                  "Дата последнего изменения файла - 19.12.2003 23:59:00\r\nУдалить файл конфигурации ?");
    EXPECT_EQ(std::filesystem::exists(f.File("OLD")), !c.removed);
    // A stale file that stays is still checked like the others, so the count is 2 unless OLD was
    // removed.
    EXPECT_EQ(outcome.files_checked, c.removed ? 1 : 2);
    const std::vector<std::string> texts = f.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Удален файл " + f.File("OLD")), c.removed ? 1 : 0);
  }
}

TEST(CheckFiles, StopsAtTheKeyListBoundOf8192Bytes) {
  Fixture f;
  Changes changes;
  size_t bytes = 1;  // the zero byte ending the list
  // Goes 200 bytes past the bound, so that several keys at the end do not fit. Each key takes its
  // length plus a zero byte: 20 characters and the number, hence 22 bytes for 0 to 9, 23 for 10 to
  // 99 and 24 from 100 on.
  for (int n = 0; bytes < shared::ini::kListingBufferBytes + 200; ++n) {
    const std::string key = "06.03.2004 09:00:00 " + std::to_string(n);
    changes.push_back({key, "ADDED in Windows_Soft : Program " + std::to_string(n)});
    bytes += key.size() + 1;
  }
  f.Write("PC1", Config("PC1", changes));
  EXPECT_EQ(f.Check().violators, 1);
  auto ini = shared::ini::ProfileFile::Open(f.ini);
  ASSERT_TRUE(ini.ok());
  const std::string remembered = ini->ReadString(f.folder, "PC1", "");
  // The remembered key is the last one inside the bound, not the last of the file. The 20
  // characters compared next are date, time and the blank before the number.
  EXPECT_NE(remembered, changes.back().first);
  EXPECT_EQ(remembered.substr(0, 20), "06.03.2004 09:00:00 ");

  // This newer key lies beyond the bound as well, so the newest key seen is the same as before and
  // the computer stays hidden.
  changes.push_back({"06.03.2004 11:00:00 0", "ADDED in Windows_Soft : Visio"});
  f.Write("PC1", Config("PC1", changes));
  EXPECT_EQ(f.Check().violators, 0);
}

TEST(CheckFiles, DecodesSmartAttributeFromTheCodeFileOfEachCheck) {
  Fixture f;
  // ParamName names the section from which the attribute names are read.
  WriteBytes(f.settings.smart_file, "[Main]\r\nParamName=ENG\r\n[ENG]\r\n5=Reallocated Sectors Count\r\n");
  f.Write("PC1", Config("PC1", {{"06.03.2004 09:00:00 0", "ATTENTION! SMART attribute <5> has changed value FROM 100 TO 98"}}));
  f.Check();
  ASSERT_EQ(f.ComputerNodes().size(), 1u);
  const int line = f.tree.Children(f.ComputerNodes()[0]).at(0);
  EXPECT_EQ(Cp1251ToUtf8(f.tree[line].text),
            "06.03.2004 09:00:00 0=ATTENTION! SMART attribute [5] Reallocated Sectors Count has changed value FROM 100 TO 98");
  EXPECT_EQ(f.tree[line].icon, kIconWarning);

  // An edit of the code file counts from the next check on.
  WriteBytes(f.settings.smart_file, "[Main]\r\nParamName=ENG\r\n[ENG]\r\n5=Reallocated\r\n");
  // The key moves from 09:00 to 10:00; with the old key the computer would be hidden and there
  // would be no line to decode.
  f.Write("PC1", Config("PC1", {{"06.03.2004 10:00:00 0", "ATTENTION! SMART attribute <5> has changed value FROM 98 TO 97"}}));
  const int from = f.tree.size();
  f.Check();
  ASSERT_EQ(f.ComputerNodes(from).size(), 1u);
  EXPECT_EQ(Cp1251ToUtf8(f.tree[f.tree.Children(f.ComputerNodes(from)[0]).at(0)].text),
            "06.03.2004 10:00:00 0=ATTENTION! SMART attribute [5] Reallocated has changed value FROM 98 TO 97");
}

TEST(CheckFiles, ReportsTheCountChangeOfAFolder) {
  Fixture f;
  f.Write("PC1", Config("PC1", {}));
  f.Write("PC2", Config("PC2", {}));
  f.Check();
  // Node 1 directly follows the start node: without changes there is neither a folder nor a
  // computer node.
  EXPECT_EQ(f.Texts().at(1), "Число файлов в " + f.folder + " увеличилось с 0 до 2");
  EXPECT_EQ(f.settings.folders[0].count, 2);

  int from = f.tree.size();
  f.Check();
  // The count is now 2 on both sides, so only the start and end nodes are added.
  EXPECT_EQ(f.tree.size() - from, 2);

  std::filesystem::remove(f.File("PC2"));
  from = f.tree.size();
  f.Check();
  // Index from is the start node of this check, so from + 1 is the count line.
  EXPECT_EQ(Cp1251ToUtf8(f.tree[from + 1].text), "Число файлов в " + f.folder + " уменьшилось с 2 до 1");
  EXPECT_EQ(f.settings.folders[0].count, 1);
}

TEST(CheckFiles, WritesTheLogHeaderOnlyWhenTheLogIsNew) {
  Fixture f;
  f.settings.log_file_name = f.dir.File("garvel.log");
  f.Write("PC1", Config("PC1", {}));
  f.Check();
  // An entry lists the tree from start to end and closes with an empty line, hence the doubled
  // line break.
  const std::string first = "Начало проверки 06.03.2004 12:00:00\r\n"
                            "Число файлов в " + f.folder + " увеличилось с 0 до 1\r\n"
                            "Окончание проверки 06.03.2004 12:00:00, проверено 1 конф., обнаружено нарушителей : 0\r\n\r\n";
  EXPECT_EQ(Cp1251ToUtf8(ReadBytes(f.settings.log_file_name)),
            "Проверка изменений конфигураций компьютеров v.1.08\r\n/opt/garvel/garvel\r\n\r\n" + first);
  // The tree keeps the checks of the run, and so does every log entry after the first.
  f.Check();
  // The second entry repeats the lines of the first check and goes straight on with those of the
  // second. Cutting two characters off first drops its closing empty line, which belongs only
  // after the last check. The entry is written although the second check adds nothing but its
  // start and end.
  EXPECT_EQ(Cp1251ToUtf8(ReadBytes(f.settings.log_file_name)),
            "Проверка изменений конфигураций компьютеров v.1.08\r\n/opt/garvel/garvel\r\n\r\n" + first +
                first.substr(0, first.size() - 2) +
                "Начало проверки 06.03.2004 12:00:00\r\n"
                "Окончание проверки 06.03.2004 12:00:00, проверено 1 конф., обнаружено нарушителей : 0\r\n\r\n");
}

TEST(CheckFiles, WritesNoLogWhenOnlyTheFramingNodesStand) {
  Fixture f;
  f.settings.log_file_name = f.dir.File("garvel.log");
  // Matches the one file written below, so no count line arises and only the start and end nodes
  // remain.
  f.settings.folders[0].count = 1;
  f.Write("PC1", Config("PC1", {}));
  const CheckOutcome outcome = f.Check();
  EXPECT_FALSE(outcome.findings);
  EXPECT_EQ(f.tree.size(), 2);
  EXPECT_FALSE(std::filesystem::exists(f.settings.log_file_name));
}

TEST(CheckFiles, StopsWithAMessageWhenNoFolderIsListed) {
  Fixture f;
  f.settings.folders.clear();
  const CheckOutcome outcome = f.Check();
  EXPECT_FALSE(outcome.ran);
  // The check stops before it adds even the start node.
  EXPECT_TRUE(f.tree.empty());
  EXPECT_EQ(f.messages, std::vector<std::string>{"Для заполнения перечня каталогов нажмите на кнопку \"Добавить\""});
}

TEST(CheckFiles, ReadsANetworkFolderAsItIsWhenTheDriveCannotBeConnected) {
  Fixture f;
  f.settings.map_work_drive = true;
  // Drives count from A: as 0, so 5 is the F: named in the message.
  f.settings.work_drive = 5;
  f.settings.folders = {{"\\\\server\\share", 0}};
  f.Check();
  // The failed connection does not end the check: the folder is then tried under its network path,
  // which gives the second message.
  const std::vector<std::string> expected = {"Не могу назначить F:=\\\\server\\share",
                                             "Неверный каталог \\\\server\\share"};
  EXPECT_EQ(f.messages, expected);
}

TEST(StartCheck, AsksToCreateTheMissingWorkFolder) {
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer);
    Fixture f;
    f.answer = answer;
    f.settings.use_work_dir = true;
    f.settings.work_dir = f.dir.File("work");
    f.Write("PC1", Config("PC1", {{"06.03.2004 09:00:00 0", "x"}}));
    // StartCheck settles the work folder before any checking. After a no it neither creates the
    // folder nor runs the check.
    const CheckOutcome outcome = f.watchdog.StartCheck(f.tree, f.hooks);
    EXPECT_EQ(f.questions, std::vector<std::string>{"Создать каталог\r\n" + f.settings.work_dir});
    EXPECT_EQ(outcome.ran, answer);
    EXPECT_EQ(std::filesystem::exists(f.settings.work_dir), answer);
    // After a refusal there is no computer node to look at.
    if (!answer) continue;
    // Read from the copy, linked to the file in its folder, and the copy gone afterwards.
    ASSERT_EQ(f.ComputerNodes().size(), 1u);
    EXPECT_EQ(f.tree[f.ComputerNodes()[0]].file, f.File("PC1"));
    EXPECT_TRUE(test_support::FolderEntries(f.settings.work_dir).empty());
  }
}

TEST(StartCheck, ReportsAWorkFolderThatCannotBeCreated) {
  Fixture f;
  f.settings.use_work_dir = true;
  WriteBytes(f.dir.File("plain"), "a file");
  // A path below a plain file cannot be created whatever rights the test runs with. The fixture's
  // answer stays yes, so a refusal is not what stops this check.
  f.settings.work_dir = f.dir.File("plain") + "/work";
  f.Write("PC1", Config("PC1", {}));
  EXPECT_FALSE(f.watchdog.StartCheck(f.tree, f.hooks).ran);
  EXPECT_EQ(f.messages, std::vector<std::string>{"Ошибочный каталог\r\n" + f.settings.work_dir});
}

TEST(CheckFiles, CallsProgressAfterEveryFile) {
  Fixture f;
  std::vector<std::string> seen;
  f.hooks.progress = [&](const CheckProgress& p) {
    seen.push_back(std::to_string(p.folder) + "/" + std::to_string(p.folders) + " " + std::to_string(p.file) + "/" +
                   std::to_string(p.files));
  };
  f.Write("PC1", Config("PC1", {}));
  f.Write("PC2", Config("PC2", {}));
  f.Check();
  // Folders and files both count from 1, so the last call for a folder shows file equal to files.
  EXPECT_EQ(seen, (std::vector<std::string>{"1/1 1/2", "1/1 2/2"}));
}

TEST(ReadChangeLines, ListsTheSectionAsTheProfileFunctionsDo) {
  const std::string long_value(1500, 'v');
  // Covers three rules at once: A 1 repeats a 1 in another case and is dropped, b 1 has an empty
  // value and is left out, and the value of c 1 is cut from 1500 to 1023 characters.
  const std::string head = "[Config_changes]\r\na 1=one\r\nA 1=again\r\nb 1=\r\nc 1=" + long_value + "\r\n";
  std::string filler;
  // The 600 keys need 220 + 2070 + 12000 = 14290 bytes with their zero bytes, well over 8192, so
  // the list is sure to be cut.
  for (int n = 0; n < 600; ++n) filler += "06.03.2004 09:00:00 " + std::to_string(n) + "=x\r\n";
  for (const bool bounded : {false, true}) {
    SCOPED_TRACE(bounded);
    const std::vector<std::string> lines =
        ReadChangeLines(shared::ini::ProfileView::FromText(head + (bounded ? filler : "")));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "a 1=one");
    EXPECT_EQ(lines[1], "c 1=" + long_value.substr(0, 1023));
    // Some filler keys fit into the 8192 bytes, the rest stay unseen.
    const size_t filler_seen = lines.size() - 2;
    // Without filler the count is 0 and the left side is false, so one comparison serves both
    // rounds; with filler some lines, but not all, must have been listed.
    EXPECT_EQ(filler_seen > 0 && filler_seen < 600, bounded);
  }
}

TEST(CheckFiles, ForgetsAComputerAfterAmnestyUnlessTheSignatureIsChecked) {
  for (const bool signature_check : {false, true}) {
    SCOPED_TRACE(signature_check);
    Fixture f;
    f.settings.no_signature_check = !signature_check;
    f.Write("PC1", Signed(Config("PC1", {{"06.03.2004 09:00:00 0", "ADDED in Windows_Soft : Word"}})));
    f.Check();
    ASSERT_EQ(f.ComputerNodes().size(), 1u);
    // Amnesty takes a computer node, so it can run only after a check has put one into the tree.
    ASSERT_TRUE(Amnesty(f.tree, f.ComputerNodes()[0], f.hooks).ok());
    f.clock.Set(DateTime{2004, 3, 6, 12, 30, 0});
    // With the signature check on, the file is reported again after the amnesty, although it was
    // properly signed before.
    EXPECT_EQ(f.Check().violators, signature_check ? 1 : 0);
  }
}

TEST(CheckFiles, TellsTheWindowWhenABackgroundCheckBeginsAndEnds) {
  Fixture f;
  f.settings.low_priority = true;
  std::vector<bool> calls;
  f.hooks.background = [&](bool on) { calls.push_back(on); };
  f.Write("PC1", Config("PC1", {}));
  EXPECT_TRUE(f.Check().ran);
  // Exactly two calls, and the closing one has arrived by the time Check returns.
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST(GetImage, TakesTheFirstTextOfTheTableAfterTheFirstCharacter) {
  // More specific texts win over general ones: a line with ADDED in Remote_Access gets the remote
  // icon, not the added one. A text at the very first character does not count, so ADDED without
  // the leading 1= gives the other icon, as does an empty line.
  const std::vector<std::pair<std::string, int>> cases = {
      {"1=Windows_Soft counter has changed", kIconCounter},
      {"1=#$#$ ADDED x", kIconOther},
      {"1=ADDED in Remote_Access : x", kIconRemote},
      {"1=ADDED in Current_Config : Modem", kIconModem},
      {"1=ATTENTION! SMART attribute <5>", kIconWarning},
      {"1=ADDED in Sharing : DOCS", kIconShareAdded},
      {"1=Drive SMART changed", kIconSmart},
      {"1=REMOVED from Windows_Soft : x", kIconRemoved},
      {"1=ADDED in Windows_Soft : x", kIconAdded},
      {"ADDED in Windows_Soft : x", kIconOther},
      {"1=Drive C: Free 10 Mb", kIconOther},
      {"", kIconOther},
  };
  for (const auto& [line, icon] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(GetImage(line), icon);
  }
}

}  // namespace
}  // namespace watchdog::core

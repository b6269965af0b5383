/*
 * Runs ConsoleCore through whole sessions in a temporary program folder and checks what it leaves
 * in the log, the settings file and the base folder. A session goes through StartUp,
 * FirstActivation, work on the tree and Close, and Close saves the tree only if FirstActivation
 * has run. ProgramFolder supplies the files, clock, sleeper and answers that the sessions of one
 * test share, so a later core sees what an earlier one wrote. Other consoles are played by open
 * tables or held locks, and their release is driven from a Sleeper, so waiting is tested in one
 * thread.
 */
#include "console/archive/console_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "console/archive/dbf/dbf_table.h"
#include "platform/api/file_system.h"
#include "platform/api/process_lock.h"
#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace console::archive {
namespace {

using shared::text::Ru;

// The fixed time keeps the log stamps and the table dates the same on each run.
constexpr shared::text::DateTime kNow{2024, 3, 5, 14, 7, 0, 0};

// Waiting loops call this between tries. Returning at once keeps the tests fast, but a wait that
// depends on someone else letting go needs a sleeper that does the release, as two tests below
// define.
struct NoSleep : tree::Sleeper {
  void Sleep(int) override {}
};

// The default answer is no, so a first run declines the example tree and starts empty. The
// questions are kept so that a test can count them.
struct Answers : Questions {
  bool answer = false;
  std::vector<std::string> asked;
  Answer Ask(const std::string& question, unsigned, MessageKind) override {
    asked.push_back(question);
    return answer ? Answer::kYes : Answer::kNo;
  }
  void Show(MessageKind, const std::string&) override {}
};

// A program folder with its base folder "BASE" and a settings file of this version.
struct ProgramFolder {
  ProgramFolder() {
    std::filesystem::create_directories(base);
    EXPECT_TRUE(CreateEmptyTables(base, kNow).ok());
    // The version in MainProgram is the present one, so a start does not count as a new version.
    // ADMIN=0 gives full access; tests change it to 1 for read-only and 2 for no access.
    WriteIni("[Program]\r\nMainProgram=" + program + "ordla " + std::string(kVersion) +
             "\r\n[Setup]\r\nLogOfMovingSize=10\r\n[Users]\r\nADMIN=0\r\n");
  }
  void WriteIni(const std::string& text) const {
    ASSERT_TRUE(platform::ReplaceFile(program + std::string(kSettingsFileName), text).ok());
  }
  // Changes one key and leaves the rest of the file alone. Use it between sessions: a core reads
  // the settings at its start, and its Close writes the file again.
  void SetIni(const std::string& section, const std::string& key, const std::string& value) const {
    auto ini = shared::ini::ProfileFile::Open(program + std::string(kSettingsFileName));
    ASSERT_TRUE(ini.ok());
    ini->WriteString(section, key, value);
    ASSERT_TRUE(ini->Flush().ok());
  }
  ConsoleEnvironment Environment() const {
    ConsoleEnvironment environment;
    // The names are in lower case on purpose. The log and current_user are expected to show ADMIN
    // and PC1, and the [Users] key is ADMIN.
    environment.logon_name = "admin";
    environment.computer_name = "pc1";
    // The lock lies inside the temporary folder, so two cores of one ProgramFolder compete for it
    // while separate tests do not disturb each other.
    environment.lock_folder = program + "lock";
    environment.executable_path = program + "ordla";
    environment.defaults = PlatformDefaults{program + "ordla.tmp", program + "DATA"};
    return environment;
  }
  // The log's lines without their time stamps.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    auto text = platform::ReadWholeFile(program + std::string(kLogFileName));
    // With no log file yet the result is empty, so a caller may count the lines before the first
    // session.
    if (!text) return lines;
    size_t start = 0;
    for (size_t end; (end = text->find("\r\n", start)) != std::string::npos; start = end + 2) {
      // The stamp takes the first 20 characters of a line, and each line is expected to have them.
      // Text after the last line end is not returned.
      lines.push_back(text->substr(start + 20, end - start - 20));
    }
    return lines;
  }
  // Maps each file name to its content, so comparing two results finds added and missing files as
  // well as changed ones.
  std::map<std::string, std::string> BaseFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(base)) {
      files[entry.path().filename().string()] = *platform::ReadWholeFile(entry.path().string());
    }
    return files;
  }

  // The order of these members matters: program is made from dir and base from program, and the
  // constructor body needs all of them ready.
  test_support::TempDir dir;
  std::string program = dir.path().string() + "/";
  std::string base = program + "BASE/";
  shared::FixedClock clock{kNow};
  NoSleep sleeper;
  Answers answers;
};

// `expected` appear in `lines` in this order, other lines between them allowed.
void ExpectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  // The position only moves forward. With lines a, b, c, expecting a then c passes, while c then a
  // fails because the search for a starts behind c. Once a text is missing the position stays at
  // the end, so the texts after it are reported as well.
  size_t at = 0;
  for (const std::string& want : expected) {
    while (at < lines.size() && lines[at] != want) ++at;
    EXPECT_LT(at, lines.size()) << "missing or out of order: " << shared::text::Cp1251ToUtf8(want);
    // Stepping past the match makes a text expected twice need two separate lines.
    if (at < lines.size()) ++at;
  }
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A full-access run that leaves the tree with one department.
void FirstRun(ProgramFolder& folder) {
  ConsoleCore core(folder.program, folder.clock, folder.sleeper, folder.answers, folder.Environment());
  ASSERT_TRUE(core.StartUp().go_on);
  // Without this call Close would save nothing, and the tests that start from this folder would
  // find no tree.
  core.FirstActivation();
  tree::AddRequest request;
  request.name = "Holding";
  request.kind = tree::kKindDepartment;
  ASSERT_FALSE(core.editor().AddNodes(tree::kNoNode, request).empty());
  core.Close();
}

TEST(ConsoleCore, BaseFolderWithoutTablesIsChosenByTheWindow) {
  ProgramFolder folder;
  const std::string other = folder.program + "OTHER/";
  std::filesystem::create_directories(other);
  ASSERT_TRUE(CreateEmptyTables(other, kNow).ok());
  // The folder is emptied by removing and creating it again, so the base folder exists and only
  // its tables are missing.
  std::filesystem::remove_all(folder.base);
  std::filesystem::create_directories(folder.base);
  ConsoleEnvironment environment = folder.Environment();
  std::vector<std::string> offered;
  // The callback stands in for the window's folder dialog: it gets the present base and the
  // warning, and the path it returns becomes the new base. The test keeps both arguments to check
  // them after the start.
  environment.choose_base = [&](const std::string& base, const std::string& warning) -> std::optional<std::string> {
    offered = {base, warning};
    return other;
  };
  ConsoleCore core(folder.program, folder.clock, folder.sleeper, folder.answers, environment);
  const CoreOutcome started = core.StartUp();
  ASSERT_TRUE(started.go_on);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0], folder.base);
  EXPECT_EQ(offered[1], Ru("Не могу найти dbf-файлы с данными !\r\nУкажите путь к базам данных программы"));
  // The warning was already given to the callback, so it must not be shown a second time through
  // the messages.
  EXPECT_FALSE(Contains(started.messages, offered[1]));
  EXPECT_EQ(core.settings().base_folder(), other);
  EXPECT_TRUE(core.tables().device().IsOpen());
  EXPECT_TRUE(Contains(folder.LogLines(), "ADMIN Patch to bases changed to " + other));
  // The file is read while the core is still running, which shows that the new path is written
  // during StartUp and does not wait for Close.
  const std::string ini = *platform::ReadWholeFile(folder.program + "ordla.ini");
  EXPECT_NE(ini.find("OTHER/"), std::string::npos) << ini;
}

TEST(ConsoleCore, WholeRunOnFreshBaseLogsAndSaves) {
  ProgramFolder folder;
  {
    ConsoleCore core(folder.program, folder.clock, folder.sleeper, folder.answers, folder.Environment());
    const CoreOutcome started = core.StartUp();
    ASSERT_TRUE(started.go_on);
    EXPECT_EQ(core.current_user(), "ADMIN");
    ASSERT_EQ(folder.answers.asked.size(), 1u);  // the example tree of a first run
    EXPECT_FALSE(started.messages.empty());
    EXPECT_FALSE(core.protection().protected_data);
    // StartUp alone does not make a session correct. FirstActivation sets the flag, and Close
    // relies on it before saving.
    EXPECT_FALSE(core.state().started_correctly);
    EXPECT_TRUE(core.FirstActivation().go_on);
    EXPECT_TRUE(core.state().started_correctly);
    tree::AddRequest request;
    request.name = "Holding";
    request.kind = tree::kKindDepartment;
    ASSERT_FALSE(core.editor().AddNodes(tree::kNoNode, request).empty());
    core.Close();
  }
  // The order shows the course of Close: the end of work is logged first, then the settings are
  // written, and the log is closed last so that it can record both.
  ExpectInOrder(folder.LogLines(), {
                                       "--- LOG File is open for PC1",
                                       Ru("ADMIN начал работу . Компьютер PC1"),
                                       Ru("ADMIN закончил работу"),
                                       Ru("ADMIN Запись ") + folder.program + "ordla.ini",
                                       "--- LOG File is closed for PC1",
                                   });
  for (const char* file : {"struct", "image", "add_Data"}) {
    EXPECT_TRUE(platform::FileExists(folder.base + file)) << file;
  }
  // A new core on the same folder has only the files to go by, so finding the department proves
  // that the tree was saved and can be read back.
  ConsoleCore again(folder.program, folder.clock, folder.sleeper, folder.answers, folder.Environment());
  ASSERT_TRUE(again.StartUp().go_on);
  EXPECT_FALSE(again.state().new_version);
  bool found = false;
  for (tree::NodeHandle node : again.model().PreOrder()) found = found || again.model().Text(node) == "Holding";
  EXPECT_TRUE(found);
  again.Close();
}

TEST(ConsoleCore, SecondInstanceIsRefused) {
  ProgramFolder folder;
  // The first core stays open until the end of the test, since its Close would let the second one
  // start.
  ConsoleCore first(folder.program, folder.clock, folder.sleeper, folder.answers, folder.Environment());
  ASSERT_TRUE(first.StartUp().go_on);
  ConsoleCore second(folder.program, folder.clock, folder.sleeper, folder.answers, folder.Environment());
  const CoreOutcome refused = second.StartUp();
  EXPECT_FALSE(refused.go_on);
  EXPECT_EQ(refused.messages, std::vector<std::string>{"Program already works !"});
  EXPECT_FALSE(second.started());
  first.Close();
}

TEST(ConsoleCore, ReadOnlyUserChangesNothing) {
  ProgramFolder folder;
  FirstRun(folder);
  folder.SetIni("Users", "ADMIN", "1");
  // Taken after the first session, so the saved tree is part of the comparison and a rewrite of it
  // by the read-only session would show.
  const auto before = folder.BaseFiles();
  {
    ConsoleCore core(folder.program, folder.clock, folder.sleeper, folder.answers, folder.Environment());
    ASSERT_TRUE(core.StartUp().go_on);
    EXPECT_EQ(core.state().access_level, 1);
    EXPECT_TRUE(core.protection().protected_data);
    EXPECT_EQ(core.protection().label, Ru("Включена защита данных"));
    // The tables themselves are reopened read-only, whatever tries to write them.
    EXPECT_TRUE(core.tables().device().read_only());
    EXPECT_TRUE(core.tables().other().read_only());
    core.FirstActivation();
    tree::AddRequest request;
    request.name = "Other";
    // An empty result means that no node was made: the editor refuses the command itself, before
    // anything reaches the files.
    EXPECT_TRUE(core.editor().AddNodes(tree::kNoNode, request).empty());
    core.Close();
  }
  EXPECT_EQ(folder.BaseFiles(), before);
  // The protection label appears inside the start line, between the user's text and the computer
  // name.
  ExpectInOrder(folder.LogLines(), {Ru("ADMIN начал работу Включена защита данных. Компьютер PC1")});
}

TEST(ConsoleCore, NoAccessEndsWithMessage) {
  ProgramFolder folder;
  folder.SetIni("Users", "ADMIN", "2");
  ConsoleCore core(folder.program, folder.clock, folder.sleeper, folder.answers, folder.Environment());
  const CoreOutcome outcome = core.StartUp();
  EXPECT_FALSE(outcome.go_on);
  ASSERT_FALSE(outcome.messages.empty());
  // The refusal comes last because other messages of the start may stand before it.
  EXPECT_EQ(outcome.messages.back(), "Excuse, you do not have rights for usage this program.");
  // The log is already closed although the test does not call Close, so a refused start ends its
  // own log.
  ExpectInOrder(folder.LogLines(), {"ADMIN not have rights for usage this program", "--- LOG File is closed for PC1"});
  // The folder is fresh and FirstRun was not used, so a struct file here could only come from this
  // refused start.
  EXPECT_FALSE(platform::FileExists(folder.base + "struct"));
  EXPECT_FALSE(platform::FileExists(folder.base + "help_rus.bak"));  // the tree was never loaded
}

struct OldRows {
  std::string device_group;
  std::vector<std::string> other_names;
};

// The rows an older version left: a journal row under the old group and additional data
// under old names.
void WriteOldRows(const ProgramFolder& folder) {
  // Both tables are local and go out of scope on return. One left open would make the next core
  // start in multi-user mode.
  auto device = dbf::DbfTable::Open(folder.base + kDeviceTableFile);
  ASSERT_TRUE(device.ok());
  ASSERT_TRUE(device->Append({"001122334455", OldJournalGroup(), "05.03.2004 14:07", "row"}).ok());
  auto other = dbf::DbfTable::Open(folder.base + kOtherTableFile);
  ASSERT_TRUE(other.ok());
  // The first two names have new forms that the migration writes. Edit1 has none and shows that
  // other rows are left as they are.
  for (const char* name : {"Модель", "Файл_2", "Edit1"}) {
    ASSERT_TRUE(other->Append({"UNO1", "Main", Ru(name), "value"}).ok());
  }
}

// The tables are opened read-only, so looking at the result can't change it. A table that fails to
// open leaves its field empty, which then fails the caller's comparison.
OldRows ReadRows(const ProgramFolder& folder) {
  OldRows rows;
  auto device = dbf::DbfTable::Open(folder.base + kDeviceTableFile, {dbf::Access::kReadOnly, "MAC_ADR", nullptr});
  if (device.ok() && device->FindKey("001122334455")) rows.device_group = device->Value("GROUP");
  auto other = dbf::DbfTable::Open(folder.base + kOtherTableFile, {dbf::Access::kReadOnly, "", nullptr});
  if (other.ok()) {
    for (bool row = other->First(); row; row = other->Next()) rows.other_names.push_back(other->Value("NAME"));
  }
  return rows;
}

TEST(ConsoleCore, MigrationRenamesOldRows) {
  ProgramFolder folder;
  FirstRun(folder);
  WriteOldRows(folder);
  // The old version has to be set after FirstRun, because Close writes the present version into
  // the settings and would overwrite it.
  folder.SetIni("Program", "MainProgram", folder.program + "ordla 2.18.01");
  {
    ConsoleCore core(folder.program, folder.clock, folder.sleeper, folder.answers, folder.Environment());
    ASSERT_TRUE(core.StartUp().go_on);
    EXPECT_TRUE(core.state().new_version);
    const CoreOutcome activated = core.FirstActivation();
    EXPECT_TRUE(Contains(activated.messages, NewVersionMessage()));
    EXPECT_FALSE(Contains(activated.messages, MigrationErrorMessage()));
    core.Close();
  }
  const OldRows rows = ReadRows(folder);
  EXPECT_EQ(rows.device_group, "_Config_log_");
  // Two names are renamed in place, the third is kept, and the order of the rows stays the same.
  EXPECT_EQ(rows.other_names, (std::vector<std::string>{"aModel", "File_2", "Edit1"}));
  ConsoleCore next(folder.program, folder.clock, folder.sleeper, folder.answers, folder.Environment());
  ASSERT_TRUE(next.StartUp().go_on);
  EXPECT_FALSE(next.state().new_version);  // the save wrote this version
  next.Close();
}

TEST(ConsoleCore, ProtectedRunRefusesMigration) {
  ProgramFolder folder;
  FirstRun(folder);
  WriteOldRows(folder);
  folder.SetIni("Program", "MainProgram", folder.program + "ordla 2.18.01");
  // ADMIN still has full access here. The protection comes from this setting, so the test shows
  // that it blocks the migration by itself.
  folder.SetIni("Setup", "ProtectStructTree", "1");
  {
    ConsoleCore core(folder.program, folder.clock, folder.sleeper, folder.answers, folder.Environment());
    ASSERT_TRUE(core.StartUp().go_on);
    const CoreOutcome activated = core.FirstActivation();
    EXPECT_TRUE(Contains(activated.messages, MigrationErrorMessage()));
    // The refused migration marks the session as failed, and the label changes to say so.
    EXPECT_TRUE(core.state().failure);
    EXPECT_EQ(core.protection().label, Ru("СБОЙ! Включена защита данных"));
    core.Close();
  }
  const OldRows rows = ReadRows(folder);
  // The rows must still hold the old group and names, the third one included: a refused migration
  // may not leave a part of them renamed.
  EXPECT_EQ(rows.device_group, OldJournalGroup());
  EXPECT_EQ(rows.other_names, (std::vector<std::string>{Ru("Модель"), Ru("Файл_2"), "Edit1"}));
}

TEST(ConsoleCore, MultiUserCloseWithoutChangesDoesNotSave) {
  ProgramFolder folder;
  FirstRun(folder);
  const auto tree_before = *platform::ReadWholeFile(folder.base + "struct");
  // Another console keeps the device table open.
  auto other_console = dbf::DbfTable::Open(folder.base + kDeviceTableFile);
  ASSERT_TRUE(other_console.ok());
  // FirstRun has already logged a save of the settings. Counting its lines here and cutting them
  // off below keeps that entry from failing the check that this session did not save.
  const size_t lines_before = folder.LogLines().size();
  {
    ConsoleCore core(folder.program, folder.clock, folder.sleeper, folder.answers, folder.Environment());
    ASSERT_TRUE(core.StartUp().go_on);
    // Nothing in the settings asks for this mode. The core finds it out because the table is held
    // open by other_console, which therefore lives to the end of the test.
    EXPECT_TRUE(core.state().multi_user);
    core.FirstActivation();
    core.Close();
  }
  std::vector<std::string> lines = folder.LogLines();
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(lines_before));
  ExpectInOrder(lines, {Ru("ADMIN закончил работу"), Ru("ADMIN Многопользовательский доступ - no changes,no save"),
                        "--- LOG File is closed for PC1"});
  EXPECT_FALSE(Contains(lines, Ru("ADMIN Запись ") + folder.program + "ordla.ini"));
  EXPECT_EQ(*platform::ReadWholeFile(folder.base + "struct"), tree_before);
}

TEST(ConsoleCore, MultiUserCloseSavesTheIdentifiersItMade) {
  ProgramFolder folder;
  FirstRun(folder);
  // Tree files of an older version: the node's line carries its kind only.
  ASSERT_TRUE(platform::ReplaceFile(folder.base + "image", "1\r\n").ok());
  // The open table makes the session multi-user, where a Close without changes normally skips the
  // save.
  auto other_console = dbf::DbfTable::Open(folder.base + kDeviceTableFile);
  ASSERT_TRUE(other_console.ok());
  std::string uno;
  {
    ConsoleCore core(folder.program, folder.clock, folder.sleeper, folder.answers, folder.Environment());
    ASSERT_TRUE(core.StartUp().go_on);
    EXPECT_TRUE(core.state().multi_user);
    core.FirstActivation();
    // The additional data may be written under the identifier the load made.
    uno = core.model().NodeUno(core.model().First(), folder.clock);
    // Making identifiers does not mark the model as changed, so the test for changes alone would
    // skip this save. Close must save for the new identifiers too, or data stored under them would
    // no longer match the node after the next start.
    EXPECT_FALSE(core.model().changed());
    core.Close();
  }
  // A later start would make another identifier.
  folder.clock.Set(shared::text::DateTime{2024, 3, 6, 9, 0, 0, 0});
  ConsoleCore next(folder.program, folder.clock, folder.sleeper, folder.answers, folder.Environment());
  ASSERT_TRUE(next.StartUp().go_on);
  // The stored UNO is compared with the one from the first session. With the clock moved on,
  // equality shows that it was read from the file and not made anew.
  EXPECT_EQ(next.model().Record(next.model().First())->UNO, uno);
  next.Close();
}

TEST(ConsoleCore, StartWaitsWhileAnotherConsoleHoldsATableExclusively) {
  ProgramFolder folder;
  FirstRun(folder);
  dbf::OpenOptions exclusive;
  exclusive.access = dbf::Access::kExclusive;
  // Another console packs the device table; its pack ends after three seconds.
  std::optional<dbf::DbfTable> packing = *dbf::DbfTable::Open(folder.base + kDeviceTableFile, exclusive);
  struct PackEnds : tree::Sleeper {
    std::optional<dbf::DbfTable>* packing = nullptr;
    int slept = 0;
    void Sleep(int) override {
      // Counts calls and ignores the time asked for, so the third wait ends the hold without any
      // real delay.
      if (++slept == 3) packing->reset();
    }
  } waiting;
  waiting.packing = &packing;
  {
    ConsoleCore core(folder.program, folder.clock, waiting, folder.answers, folder.Environment());
    const CoreOutcome started = core.StartUp();
    ASSERT_TRUE(started.go_on);
    EXPECT_TRUE(core.tables().device().IsOpen());
    // The core must wait for the table and then open it for writing, not settle for a read-only
    // open while it is held.
    EXPECT_FALSE(core.tables().device().read_only());
    EXPECT_GE(waiting.slept, 3);
    core.FirstActivation();
    core.Close();
  }
  EXPECT_TRUE(Contains(folder.LogLines(), Ru("ADMIN Ожидание: база открыта монопольно другой программой ") +
                                              folder.base + kDeviceTableFile));
}

TEST(ConsoleCore, DailyBackupWaitsForAnotherConsoleHoldingTheBaseFolder) {
  ProgramFolder folder;
  FirstRun(folder);
  folder.SetIni("Setup", "CreateBackup", "1");
  // Copies from the first session would satisfy the checks below, so they are removed. Finding
  // them again proves that this session made them.
  std::filesystem::remove(folder.base + "device.bak");
  std::filesystem::remove(folder.base + "struct.bak");
  // Another console is saving its tree (or making its own backups) for two seconds.
  auto other = platform::ProcessLock::TryAcquire(folder.base + "struct.lck");
  ASSERT_TRUE(other.ok() && other->held());
  struct SaveEnds : tree::Sleeper {
    platform::ProcessLock* other = nullptr;
    std::string bak;
    int slept = 0;
    bool copied_beside_it = false;
    void Sleep(int) override {
      // Looks for the copy before releasing the lock, so each call checks a moment when the other
      // console still holds it. The flag stays set once a copy has been seen.
      copied_beside_it = copied_beside_it || platform::FileExists(bak);
      if (++slept == 2) other->Release();
    }
  } waiting;
  waiting.other = &*other;
  waiting.bak = folder.base + "device.bak";
  {
    ConsoleCore core(folder.program, folder.clock, waiting, folder.answers, folder.Environment());
    ASSERT_TRUE(core.StartUp().go_on);
    // The copies were made after the other console let go, not beside it.
    EXPECT_GE(waiting.slept, 2);
    EXPECT_FALSE(waiting.copied_beside_it);
    // The copies are expected before FirstActivation, so the backup belongs to StartUp.
    EXPECT_TRUE(platform::FileExists(folder.base + "device.bak"));
    EXPECT_TRUE(platform::FileExists(folder.base + "struct.bak"));
    core.FirstActivation();
    core.Close();
  }
}

TEST(ConsoleCore, CloseWithoutActivationWarnsAndSavesNothing) {
  ProgramFolder folder;
  FirstRun(folder);
  const auto tree_before = *platform::ReadWholeFile(folder.base + "struct");
  {
    ConsoleCore core(folder.program, folder.clock, folder.sleeper, folder.answers, folder.Environment());
    ASSERT_TRUE(core.StartUp().go_on);
    // Changes the model directly so that there is something to lose. Without a change, an
    // unchanged struct file would prove nothing about the skipped save.
    core.model().AddChild(tree::kNoNode, "Unsaved", tree::kKindDepartment);
    core.Close();
  }
  ExpectInOrder(folder.LogLines(), {Ru("ADMIN закончил работу"),
                                    "ADMIN WARNING: Program has started incorrectly - the data are not saved !"});
  EXPECT_EQ(*platform::ReadWholeFile(folder.base + "struct"), tree_before);
}

}  // namespace
}  // namespace console::archive

/*
 * Checks the tab that shows a computer's current configuration file and the actions that work on
 * the file shown. The first tests build small folders by hand and look at which file the tab finds
 * for a MAC address or an archived name. The action tests load one generated computer into an
 * archive, show its file in the tab and run an action with a context of tables, questions, user
 * and write permission. They then compare three places that must agree: the outcome returned, the
 * file on disk and the journal or archive tables.
 */
#include "console/view/current_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/archive/questions.h"
#include "console/util/tux_ini_file.h"
#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "shared/text/dos_name.h"
#include "tests/console_view/view_world.h"
#include "tests/support/temp_dir.h"

namespace console::view {
namespace {

using archive::Answer;
using archive::ScriptedQuestions;
using archive::tree::NodeHandle;
using shared::text::Ru;
using test_support::ReadBytes;
using testing::ViewWorld;

constexpr char kMac[] = "00A0C9123456";
constexpr char kFile[] =
    "[Info]\r\nMAC_Addr=00A0C9123456\r\nComputer_Name=PC-01\r\n[Config_changes]\r\n"
    "5.3.2024 10:00:00 0=ATTENTION! MAC_Addr has changed\r\n[Remote_Access]\r\nEntry_0=Dial-up\r\n"
    "[Post_Accounts]\r\nAccount_0=POP3 ivanov\r\n[Mevrix_Log]\r\n5.3.2024 10:00:00=ivanov\r\n";

// Joins the texts of the top-level nodes in order, so one comparison covers both which sections
// are shown and their sequence.
std::string Top(const CurrentConfigTab& tab) {
  std::string out;
  for (const auto& node : tab.tree()) out += node.text + ";";
  return out;
}

TEST(CurrentConfigTab, FindsTheFileByItsNameItsShortNameOrTheArchivedName) {
  test_support::TempDir dir;
  const std::string folder = dir.File("DATE/");
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(dir.File("other"));
  std::filesystem::create_directories(dir.File("short"));
  const std::string dos = shared::text::ConvertToDOS(kMac);
  // The short form drops the first character and splits the remaining eleven into eight and three:
  // 0A0C9123 and 456. The cases below rely on it differing from the MAC itself.
  ASSERT_EQ(dos, "0A0C9123.456");
  struct Case {
    std::string what;
    std::string file;  // written into the folder
    std::string archive_name;
    bool found;
  };
  const std::vector<Case> cases = {
      {"named by the MAC", kMac, "", true},
      {"the 8.3 name", dos, "", true},
      {"named otherwise, remembered by the archive", "PC-01", "PC-01", true},
      {"missing", "", "PC-01", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is emptied for each case, so a file left by the previous one cannot be found by
    // mistake.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    if (!c.file.empty()) test_support::WriteBytes(folder + c.file, kFile);
    CurrentConfigTab tab(folder);
    tab.Show(kMac, c.archive_name);
    EXPECT_EQ(tab.shows_file(), c.found);
    EXPECT_EQ(tab.ActionsEnabled(true), c.found);
    // Actions need both a file on show and the caller's consent; false switches them off even when
    // a file was found.
    EXPECT_FALSE(tab.ActionsEnabled(false));
    if (!c.found) {
      // Without a file the tree holds a single node with the message, and FindIniFile gives an
      // empty string.
      EXPECT_EQ(Top(tab), Ru("Не найден файл конфигурации !") + ";");
      EXPECT_EQ(tab.FindIniFile(), "");
      continue;
    }
    EXPECT_EQ(tab.file(), folder + c.file);
    EXPECT_EQ(Top(tab), "Info;Config_changes;Remote_Access;Post_Accounts;Mevrix_Log;");
    EXPECT_EQ(tab.tree()[0].children[1].text, "Computer_Name : PC-01");
    EXPECT_EQ(tab.FindIniFile(), folder + c.file);
  }
  // The remembered name in another folder, else its 8.3 form there, else nothing.
  test_support::WriteBytes(dir.File("short/") + dos, kFile);
  CurrentConfigTab tab(folder);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  test_support::WriteBytes(folder + kMac, kFile);
  tab.Show(kMac, "");
  // Show has remembered the name kMac from the first folder. The new folder contains only the 8.3
  // form, so the search falls back to it. The folder is given without a slash at its end, yet the
  // resulting path has one.
  tab.set_folder(dir.File("short"));
  EXPECT_EQ(tab.FindIniFile(), dir.File("short/") + dos);
  tab.set_folder(dir.File("other"));
  EXPECT_EQ(tab.FindIniFile(), "");
}

TEST(CurrentConfigTab, NamesFromOutsideNeverLeaveTheFolder) {
  test_support::TempDir dir;
  const std::string folder = dir.File("DATE/");
  std::filesystem::create_directories(folder);
  // This file really exists next to the folder, so ../outside would find it if the name were
  // simply joined to the path.
  test_support::WriteBytes(dir.File("outside"), kFile);
  // This one lies inside the folder, which shows that x:y is refused for its form and not because
  // the file is absent.
  test_support::WriteBytes(folder + "x:y", kFile);
  for (const std::string& name : {std::string("../outside"), std::string("..\\outside"), std::string("x:y"),
                                  std::string("a\tb"), std::string(".."), dir.File("outside")}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsPlainFileName(name));
    CurrentConfigTab tab(folder);
    // The name is passed both as the MAC and as the archived name, so each way of finding a file
    // has to refuse it.
    tab.Show(name, name);
    EXPECT_FALSE(tab.shows_file());
    EXPECT_EQ(tab.FindIniFile(), "");
  }
  EXPECT_TRUE(IsPlainFileName("0A0C9123.456"));
}

// One computer with its file loaded into an archive, plus what the actions need. Its nodes are
// looked up after loading, because they do not exist before.
struct ActionWorld : ViewWorld {
  ActionWorld() {
    test_support::fleet::FleetOptions options;
    // The fixed seed makes the same fleet on every run. Two computers are generated, but only the
    // first is loaded.
    options.computers = 2;
    options.seed = 5;
    file = test_support::fleet::MakeFleet(options)[0];
    Load({file});
    computer = Computer(file.mac);
    mac_node = core->model().Next(computer);
  }
  // Each context refers to the same questions and tables, so an answer changed in a test applies
  // to the actions that follow. False for writable stands for a run that may not change anything.
  ActionContext Context(bool writable = true) {
    return ActionContext{core->tables(), questions, core->current_user(), writable};
  }
  std::vector<std::string> Journal() {
    std::vector<std::string> out;
    for (const archive::TableRow& row : core->tables().JournalRows(file.mac)) out.push_back(row.text);
    return out;
  }
  // Opens the file anew each time, so it sees what is on disk and not what the tab holds. "-"
  // means that the entry is missing, "?" that the file could not be opened.
  std::string Read(const std::string& section, const std::string& key) {
    auto ini = shared::ini::ProfileFile::Open(collection + file.name, shared::ini::ProfileFile::Mode::kReadOnly);
    return ini ? ini->ReadString(section, key, "-") : "?";
  }

  test_support::fleet::FleetFile file;
  NodeHandle computer = archive::tree::kNoNode;
  NodeHandle mac_node = archive::tree::kNoNode;
  ScriptedQuestions questions{Answer::kYes};
};

TEST(CurrentConfigActions, InventarizeWritesTheComputerTextEvenFromItsMacNode) {
  ActionWorld world;
  CurrentConfigTab tab(world.collection);
  tab.Show(world.file.mac, "");
  ASSERT_TRUE(tab.shows_file());
  const std::string text = world.core->model().Text(world.computer);
  ActionContext protected_run = world.Context(false);
  // A run without write permission must refuse before it touches the file, so the entry is still
  // missing afterwards.
  EXPECT_FALSE(Inventarize(tab, world.core->model(), world.mac_node, protected_run).done);
  EXPECT_EQ(world.Read("Info", "InventoryNumber"), "-");
  // Whichever of the two nodes is selected, the text written is that of the computer, not that of
  // its MAC node.
  for (NodeHandle selected : {world.mac_node, world.computer}) {
    ActionContext context = world.Context();
    const ActionOutcome done = Inventarize(tab, world.core->model(), selected, context);
    EXPECT_TRUE(done.done);
    EXPECT_EQ(done.message, Ru("Готово!") + "\r\n" + text);
    EXPECT_EQ(world.Read("Info", "InventoryNumber"), text);
  }
  EXPECT_TRUE(tab.shows_file());
}

TEST(CurrentConfigActions, AmnestyErasesTheThreeSectionsAndNamesThemInTheJournal) {
  ActionWorld world;
  CurrentConfigTab tab(world.collection);
  tab.Show(world.file.mac, "");
  const size_t journal_before = world.Journal().size();
  world.questions.set_default(Answer::kNo);
  ActionContext context = world.Context();
  // With the answer No the file must stay the same to the last byte, not merely keep its sections.
  EXPECT_FALSE(Amnesty(tab, context).done);
  EXPECT_EQ(ReadBytes(world.collection + world.file.name), world.file.content);

  world.questions.set_default(Answer::kYes);
  {
    // Another writer holds the file: nothing is erased, nothing journalled.
    auto holder = util::TuxIniFile::Create(world.collection + world.file.name, false);
    ASSERT_TRUE(holder.ok());
    const ActionOutcome refused = Amnesty(tab, context);
    EXPECT_FALSE(refused.done);
    EXPECT_FALSE(refused.status.ok());
    EXPECT_EQ(world.Journal().size(), journal_before);
  }
  EXPECT_EQ(ReadBytes(world.collection + world.file.name), world.file.content);
  const ActionOutcome done = Amnesty(tab, context);
  EXPECT_TRUE(done.done);
  EXPECT_TRUE(done.status.ok());
  EXPECT_EQ(done.message, Ru("Готово!"));
  EXPECT_EQ(world.questions.AskedTexts().back(),
            Ru("Удалить секции [Config changes],[Post_Accounts] и [Remote Access] ?"));
  const std::string content = ReadBytes(world.collection + world.file.name);
  for (const char* section : {"[Config_changes]", "[Remote_Access]", "[Post_Accounts]"}) {
    EXPECT_EQ(content.find(section), std::string::npos) << section;
  }
  // Sections outside the three named ones have to survive the rewrite.
  EXPECT_NE(content.find("[Mevrix_Log]"), std::string::npos);
  const std::vector<std::string> journal = world.Journal();
  // Exactly one row is added for all three sections together, and neither the refusal nor the
  // answer No has added one.
  ASSERT_EQ(journal.size(), journal_before + 1);
  EXPECT_EQ(journal.back(),
            "Section [Config changes], [Remote Access] & [Post_Accounts] deleted " + world.core->current_user());
}

TEST(CurrentConfigActions, DeleteFileJournalsUnderTheComputersMacWhateverTheFileName) {
  ActionWorld world;
  // The agent's 8.3 name holds a ".": the journal row is written all the same.
  const std::string dos = shared::text::ConvertToDOS(world.file.mac);
  std::filesystem::rename(world.collection + world.file.name, world.collection + dos);
  CurrentConfigTab tab(world.collection);
  // The archived name no longer exists in the folder after the renaming above, so the tab has to
  // arrive at the file through the 8.3 form of the MAC.
  tab.Show(world.file.mac, world.file.name);
  ASSERT_EQ(tab.file(), world.collection + dos);
  const size_t journal_before = world.Journal().size();
  ActionContext context = world.Context();
  // The MAC for the journal comes from the model and not from the file name, which here differs
  // from it. Journal() selects rows by that MAC, so a row under any other key would not be
  // counted.
  const ActionOutcome done = DeleteCfgFile(tab, world.core->model(), world.mac_node, context);
  EXPECT_TRUE(done.done);
  EXPECT_EQ(done.message, Ru("Файл удален !"));
  EXPECT_FALSE(std::filesystem::exists(world.collection + dos));
  EXPECT_FALSE(tab.shows_file());
  const std::vector<std::string> journal = world.Journal();
  ASSERT_EQ(journal.size(), journal_before + 1);
  EXPECT_EQ(journal.back(), Ru("Файл ") + world.collection + dos + Ru(" удален ") + world.core->current_user());
  // Nothing shown: nothing to delete.
  EXPECT_FALSE(DeleteCfgFile(tab, world.core->model(), world.mac_node, context).done);
}

TEST(CurrentConfigActions, UpdateArchiveLoadsTheShownFileAgain) {
  ActionWorld world;
  std::string content = world.file.content;
  const std::string old_system = "System=Windows XP build 2600/Service Pack 2,Russian";
  const size_t at = content.find(old_system);
  // Stops the test if the generated file no longer contains this text; replace would otherwise
  // throw on the missing position.
  ASSERT_NE(at, std::string::npos);
  content.replace(at, old_system.size(), "System=Windows XP build 2600/Service Pack 3,Russian");
  // The file changes after the archive was loaded, so the archive still has Service Pack 2 until
  // the update reads the file again.
  ViewWorld::Write(world.collection + world.file.name, content);
  CurrentConfigTab tab(world.collection);
  tab.Show(world.file.mac, "");
  ActionContext context = world.Context();
  // The action receives the loading step as a function, and the test passes the archive's own
  // UpdateComputer so that real rows are written.
  const UpdateComputerFunction update = [&](NodeHandle node, const std::string& folder, shared::Status* status) {
    return world.inf->UpdateComputer(node, folder, status);
  };
  // Only for the computer node itself.
  EXPECT_FALSE(UpdateArchive(tab, world.core->model(), world.mac_node, context, update).done);
  const ActionOutcome done = UpdateArchive(tab, world.core->model(), world.computer, context, update);
  EXPECT_TRUE(done.done);
  EXPECT_EQ(done.message, world.core->model().Text(world.computer) + Ru(" -\r\nданные в архиве обновлены !"));
  std::string system;
  for (const archive::TableRow& row : world.core->tables().device().Rows(world.file.mac)) {
    if (row.name == "System") system = row.text;
  }
  EXPECT_EQ(system, "Windows XP build 2600/Service Pack 3,Russian");
  // The update also leaves the folder of the shown file in the settings.
  EXPECT_EQ(world.core->settings().values().setup.ini_path, world.collection);
}

}  // namespace
}  // namespace console::view

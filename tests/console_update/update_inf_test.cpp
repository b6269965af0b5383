/*
 * Tests loading computer configuration files into an archive and checks what a load leaves behind:
 * table rows, journal entries, tree nodes, counters and protocol lines. A test builds its own
 * console on a fresh base in a temporary folder, writes input files, and then either loads named
 * files directly or starts a whole run over a list of folders. Results are read back through small
 * helpers that query the device table, the tree and the protocol. The clock is fixed and the
 * questions are answered by a fake, so times and dialogue are exact. Expected Russian texts are
 * converted to cp1251 before comparing, because the protocol and the rows hold that encoding.
 */
#include "console/update/update_inf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/archive/console_core.h"
#include "console/archive/tables.h"
#include "console/update/mac_vendor_list.h"
#include "platform/api/file_system.h"
#include "shared/text/codepage.h"
#include "shared/util/clock.h"
#include "tests/support/failing_writer.h"
#include "tests/support/fake_questions.h"
#include "tests/support/temp_dir.h"
#include "tests/support/crlf_text.h"

namespace console::update {
namespace {

using archive::TableRow;
using archive::tree::kKindComputer;
using archive::tree::kKindMac;
using archive::tree::NodeHandle;
using shared::text::Ru;

// Shows up in the journal as "05.03.2024 14:07", so a change here must be repeated in the journal
// test.
constexpr shared::text::DateTime kNow{2024, 3, 5, 14, 7, 0, 0};
// Its first six characters, 00A0C9, begin a line of the vendor list that World writes.
constexpr char kMac[] = "00A0C9123456";

struct NoSleep : archive::tree::Sleeper {
  void Sleep(int) override {}
};

// A cp1251 text with CR LF line ends from a UTF-8 literal with "\n".
using test_support::Crlf;

// The extra text goes straight after the MAC_Addr line, so without a section header of its own it
// still belongs to [Info]: "InventoryNumber=INV-7" becomes an Info value, while text starting with
// "[Computer]" opens a new section.
std::string Config(const std::string& mac, const std::string& more = "") {
  return "[Info]\nParam_0=mevrix.exe\nMAC_Addr=" + mac + "\n" + more;
}

// A started console on a fresh base in a temporary program folder, and its update.
struct World {
  // The order matters: the base, the settings and the lookup lists must be on disk before the
  // console starts, and the console must be running before the update object is built on it. The
  // answer is what the update's questions get; questions at start-up have their own fake.
  explicit World(bool answer = true) : questions(answer) {
    std::filesystem::create_directories(base);
    // EXPECT is used because the fatal ASSERT macros contain a return and cannot be used in a
    // constructor. A failure here is recorded, but construction carries on.
    EXPECT_TRUE(archive::CreateEmptyTables(base, kNow).ok());
    Write(program + "ordla.ini", "[Program]\nMainProgram=" + program + "ordla " + std::string(archive::kVersion) +
                                     "\n[Setup]\nLogOfMovingSize=10\n[Users]\nADMIN=0\n");
    // The two lines differ on purpose: one has a space after the prefix and another at its end,
    // the other has no space at all. The vendor hint test depends on both forms.
    Write(base + "maclist", "00A0C9 Intel Corp \n00A0C8Other\n");
    // The key is in capitals while the motherboard test loads "My Bios 1.0", so that test also
    // covers a lookup that ignores case.
    Write(base + "winbios", "MY BIOS 1.0=Super Board\n");
    archive::ConsoleEnvironment environment;
    environment.logon_name = "admin";
    environment.computer_name = "pc1";
    environment.lock_folder = program + "lock";
    environment.executable_path = program + "ordla";
    environment.defaults = archive::PlatformDefaults{program + "ordla.tmp", program + "DATA"};
    // No sample tree: the tree starts with the holding place alone.
    core = std::make_unique<archive::ConsoleCore>(program, clock, sleeper, startup_questions, environment);
    EXPECT_TRUE(core->StartUp().go_on);
    inf = std::make_unique<TUpdateInf>(*core, clock, questions);
    inf->FormCreate();
    inf->FormActivate();
    // Set after both form calls, so that nothing those calls put into the options can replace the
    // test's values. With copying off, files are read from their own folder.
    inf->options().copy_files = false;
    inf->options().work_dir = program + "work";
  }
  static void Write(const std::string& path, const std::string& utf8) {
    // A failed ASSERT returns from this helper only; the calling test goes on with the file
    // missing.
    ASSERT_TRUE(platform::ReplaceFile(path, Crlf(utf8)).ok());
  }
  // A folder of configuration files (name, UTF-8 text).
  std::string Folder(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files = {}) {
    // The name may be nested, as in "in/deep", and the folder may already exist. The returned path
    // has no slash at its end, so callers add one before a file name.
    const std::string folder = program + name;
    std::filesystem::create_directories(folder);
    for (const auto& [file, text] : files) Write(folder + "/" + file, text);
    return folder;
  }
  shared::Status Load(const std::string& folder, const std::vector<std::string>& files) {
    // The names given to AddNew are taken relative to this folder, so it has to be set first.
    inf->set_current_folder(folder);
    return inf->AddNew(files);
  }
  std::vector<TableRow> Rows(const std::string& mac = kMac) { return core->tables().device().Rows(mac); }
  // Gives the first row with this group and name, or null. The pointer leads into rows_, which
  // every call refills, so use one result before asking for the next.
  const TableRow* Row(const std::string& group, const std::string& name, const std::string& mac = kMac) {
    rows_ = Rows(mac);
    for (const TableRow& row : rows_) {
      if (row.group == group && row.name == name) return &row;
    }
    return nullptr;
  }
  // Writes to the table directly, past the update, so the MAC gets rows but no tree node and no
  // protocol line.
  void AddRow(const std::string& mac, const std::string& group, const std::string& name, const std::string& text) {
    ASSERT_TRUE(core->tables().device().AppendRow(mac, group, name, text).ok());
  }
  // Collects every node with this MAC, not just the first, so that tests can tell one node from
  // duplicates.
  std::vector<NodeHandle> MacNodes(const std::string& mac = kMac) {
    std::vector<NodeHandle> nodes;
    for (NodeHandle node : core->model().PreOrder()) {
      if (core->model().Kind(node) == kKindMac && core->model().Text(node) == mac) nodes.push_back(node);
    }
    return nodes;
  }
  // Compares whole lines, so a caller must give the complete text in cp1251, not a fragment.
  bool ProtocolHas(const std::string& line) const {
    for (const std::string& l : inf->protocol()) {
      if (l == line) return true;
    }
    return false;
  }

  // The declaration order is part of the fixture: program is built from dir and base from program.
  // Destruction runs backwards, so inf goes before core, and both go before the clock, the sleeper
  // and the question fakes they were given; dir goes last.
  test_support::TempDir dir;
  std::string program = dir.path().string() + "/";
  std::string base = program + "BASE/";
  shared::FixedClock clock{kNow};
  NoSleep sleeper;
  test_support::FakeQuestions questions;
  // Kept apart from questions so that questions.asked lists only what the update itself asked.
  test_support::FakeQuestions startup_questions{false};
  std::unique_ptr<archive::ConsoleCore> core;
  std::unique_ptr<TUpdateInf> inf;
  std::vector<TableRow> rows_;
};

TEST(TUpdateInf, JournalKeepsTheNewestEntriesPlusTheLoadEvent) {
  struct Case {
    bool trim;
    int keep;
    int old_entries;
    size_t expected;
  };
  // With trimming on, the result is the smaller of keep and the old entries, plus one for the load
  // event: 10 of 15 gives 11, 0 of 5 gives 1, 3 of 3 gives 4. With trimming off all 15 stay and
  // the event makes 16.
  for (const Case& c : std::vector<Case>{{true, 10, 15, 11}, {true, 0, 5, 1}, {true, 10, 3, 4}, {false, 10, 15, 16}}) {
    SCOPED_TRACE(std::to_string(c.keep) + "/" + std::to_string(c.old_entries));
    World w;
    for (int i = 0; i < c.old_entries; ++i)
      w.AddRow(kMac, "_Config_log_", "d" + std::to_string(i), "e" + std::to_string(i));
    const std::string folder = w.Folder("in", {{"f1", Config(kMac)}});
    w.inf->options().trim_journal = c.trim;
    w.inf->options().keep_entries = c.keep;
    ASSERT_TRUE(w.Load(folder, {"f1"}).ok());
    const std::vector<TableRow> journal = w.core->tables().JournalRows(kMac);
    ASSERT_EQ(journal.size(), c.expected);
    // With a single entry, the front is the load event itself and there is no old entry to check.
    if (c.expected > 1) {
      // The index of the oldest survivor: for 15 old entries and 11 expected it is 15 - 11 + 1 =
      // 5, so e0 to e4 were dropped. Without trimming it is 15 - 16 + 1 = 0.
      EXPECT_EQ(journal.front().text, "e" + std::to_string(c.old_entries - static_cast<int>(c.expected) + 1));
    }
    EXPECT_EQ(journal.back().text, Ru("Загружено ") + w.core->current_user() + Ru(" из ") + folder);
    EXPECT_EQ(journal.back().name, "05.03.2024 14:07");
  }
}

// The limit is on length, not on meaning: "1" and "0" are dropped just like an empty value, while
// "12" and "ab" are stored. The file name is kept as a row of its own with an empty name.
TEST(TUpdateInf, ValuesShorterThanTwoCharactersAreNotStored) {
  World w;
  const std::string folder =
      w.Folder("in", {{"f1", Config(kMac, "[Computer]\nOne=1\nTwo=12\nEmpty=\n[Other]\nZero=0\nName=ab\n")}});
  ASSERT_TRUE(w.Load(folder, {"f1"}).ok());
  struct Case {
    const char* group;
    const char* name;
    const char* text;  // nullptr: no row
  };
  for (const Case& c : std::vector<Case>{{"Computer", "One", nullptr},
                                         {"Computer", "Two", "12"},
                                         {"Computer", "Empty", nullptr},
                                         {"Other", "Zero", nullptr},
                                         {"Other", "Name", "ab"},
                                         {"File_Name", "", "f1"},
                                         {"Info", "MAC_Addr", kMac}}) {
    SCOPED_TRACE(std::string(c.group) + "/" + c.name);
    const TableRow* row = w.Row(c.group, c.name);
    if (c.text == nullptr) {
      EXPECT_EQ(row, nullptr);
    } else {
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->text, c.text);
    }
  }
}

TEST(TUpdateInf, ConfigChangesGiveAttentionRowsAndTheirOwnRowsOnlyWhenLoaded) {
  for (bool load_changes : {false, true}) {
    SCOPED_TRACE(load_changes);
    World w;
    const std::string folder = w.Folder(
        "in", {{"f1", Config(kMac, "[Config_changes]\n12.03.2024=plain change\n13.03.2024=ATTENTION! disk gone\n")}});
    w.inf->options().load_changes = load_changes;
    ASSERT_TRUE(w.Load(folder, {"f1"}).ok());
    const TableRow* attention = w.Row("Attention", "Att_1");
    ASSERT_NE(attention, nullptr);
    EXPECT_EQ(attention->text, "13.03.2024=ATTENTION! disk gone");
    EXPECT_EQ(w.Row("Attention", "Att_0"), nullptr);
    // The option governs only the copies of the change lines; the attention row above appears
    // either way.
    EXPECT_EQ(w.Row("Config_changes", "12.03.2024") != nullptr, load_changes);
  }
}

TEST(TUpdateInf, KnownRowsWithoutNodeAreNotNewButGetANode) {
  struct Case {
    bool had_rows;
    int new_configs;
  };
  for (const Case& c : std::vector<Case>{{true, 0}, {false, 1}}) {
    SCOPED_TRACE(c.had_rows);
    World w;
    // A single row of any kind is enough for the MAC to count as known, although the tree has no
    // node for it.
    if (c.had_rows) w.AddRow(kMac, "Info", "Old", "old value");
    const std::string folder = w.Folder("in", {{"f1", Config(kMac, "InventoryNumber=INV-7\n")}});
    ASSERT_TRUE(w.Load(folder, {"f1"}).ok());
    EXPECT_EQ(w.inf->counters().new_configs, c.new_configs);
    EXPECT_EQ(w.inf->counters().configs, 1);
    EXPECT_EQ(w.ProtocolHas(Ru("Новый МАС-адрес ") + kMac), !c.had_rows);
    EXPECT_EQ(w.Row("Info", "Old"), nullptr) << "the old rows are replaced";
    const std::vector<NodeHandle> macs = w.MacNodes();
    ASSERT_EQ(macs.size(), 1u);
    // The MAC node hangs under a computer node named after the inventory number, and that one
    // under the first node of the tree, the holding place for computers not yet assigned.
    const NodeHandle computer = w.core->model().Parent(macs[0]);
    EXPECT_EQ(w.core->model().Kind(computer), kKindComputer);
    EXPECT_EQ(w.core->model().Text(computer), "INV-7");
    EXPECT_EQ(w.core->model().Parent(computer), w.core->model().First());
    EXPECT_TRUE(w.ProtocolHas(Ru("Добавлено в \"Неоприходованная техника\" новых компьютеров : 1")));
    // A second load knows the node.
    ASSERT_TRUE(w.Load(folder, {"f1"}).ok());
    EXPECT_EQ(w.MacNodes().size(), 1u);
  }
}

// Two computers share one MAC. The check reports this but leaves both nodes alone, and the purge
// removes only rows whose MAC has no node in the tree.
TEST(TUpdateInf, DuplicateMacNodesAreReportedAndPurgeKeepsRowsOfAnyMacNode) {
  World w;
  archive::tree::TreeModel& model = w.core->model();
  for (int i = 0; i < 2; ++i) {
    const NodeHandle c = model.AddChild(model.First(), "PC", kKindComputer);
    model.AddChild(c, kMac, kKindMac);
  }
  w.AddRow(kMac, "Info", "A", "aa");
  w.AddRow("GONE00000001", "Info", "A", "aa");
  w.AddRow("GONE00000001", "Info", "B", "bb");
  w.inf->options().purge = true;
  w.inf->CheckCurrent();
  EXPECT_TRUE(w.ProtocolHas(Ru("!!! Дублируется MAC-адрес :\\Неоприходованная техника\\PC\\") + kMac));
  EXPECT_EQ(w.Rows().size(), 1u);
  EXPECT_TRUE(w.Rows("GONE00000001").empty());
  int reported = 0;
  // Adds 1 for each matching line. The MAC has two rows but must be announced once, so the purge
  // has to work by MAC and not by row.
  for (const std::string& line : w.inf->protocol())
    reported += line == Ru("- удаляем записи для MAC-адреса GONE00000001");
  EXPECT_EQ(reported, 1);
  // The purge is good for one check; the option is switched off afterwards and must be set again
  // for another.
  EXPECT_FALSE(w.inf->options().purge);
  EXPECT_EQ(w.MacNodes().size(), 2u) << "nothing merged";
}

TEST(TUpdateInf, RunSkipsUncheckedFoldersReportsEmptyOnesAndSavesTheProtocol) {
  World w;
  const std::string empty = w.Folder("empty");
  const std::string unchecked = w.Folder("unchecked", {{"u1", Config("00A0C9000001")}});
  const std::string good = w.Folder("good", {{"f1", Config(kMac)}, {"nomac", "[Info]\nParam_0=mevrix.exe\n"}});
  w.inf->options().folders = {{empty, true}, {unchecked, false}, {good, true}};
  std::vector<UpdateProgress> seen;
  w.inf->set_progress([&](const UpdateProgress& p) { seen.push_back(p); });
  const StartResult result = w.inf->Start();
  ASSERT_TRUE(result.ran);
  ASSERT_TRUE(result.status.ok()) << result.message;
  // The unchecked folder adds nothing. The empty folder is still counted as visited although it
  // yields no file, and the file without a MAC does not count as a loaded configuration.
  EXPECT_EQ(w.inf->counters(), (UpdProtokol{2, 2, 1, 1, 0}));
  EXPECT_TRUE(w.ProtocolHas(Ru("Неверный каталог ") + empty));
  EXPECT_FALSE(w.ProtocolHas(Ru("Поиск файлов в ") + unchecked));
  // A configuration without MAC_Addr is reported with "?" in place of the address.
  EXPECT_TRUE(w.ProtocolHas(Ru("Ошибочный MAC-адрес : \"?\", ->nomac")));
  EXPECT_TRUE(w.Rows("00A0C9000001").empty());
  EXPECT_EQ(w.inf->state(), UpdateState::kFinished);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().folders_done, 2);
  // The total covers checked folders only: two of the three in the list.
  EXPECT_EQ(seen.back().folders_total, 2);
  EXPECT_EQ(w.questions.asked.back(), Ru("Попытаться распределить неучтенные компьютеры ?"));

  const std::string path = w.program + "Update.log";
  EXPECT_EQ(w.inf->protocol().back(), Ru("Протокол сохранен в ") + path);
  auto saved = platform::ReadWholeFile(path);
  ASSERT_TRUE(saved.ok());
  std::string expected;
  // The line that names the saved file is added to the protocol after saving, so it is missing
  // from the file and the loop stops one short.
  for (size_t i = 0; i + 1 < w.inf->protocol().size(); ++i) expected += w.inf->protocol()[i] + "\r\n";
  EXPECT_EQ(*saved, expected);
  // The heading is 23 characters plus CR LF. In cp1251 each character is one byte, which makes 25.
  EXPECT_EQ(saved->substr(0, 25), Ru("Ход обновления данных :\r\n"));
  EXPECT_NE(saved->find("====<< END >>====\r\n"), std::string::npos);
}

TEST(TUpdateInf, VendorListGivesMacHintAndNetUnknownDevice) {
  struct Case {
    std::string current_config;
    bool net_unknown;
  };
  // Neither device in the first case names a network card, so one is added under the next free
  // number, Device_2. In the second case "Net card x" is already there and nothing is added.
  for (const Case& c : std::vector<Case>{{"Device_0=Sound card\nDevice_1=Video\n", true},
                                         {"Device_0=Net card x\nDevice_1=Video\n", false}}) {
    SCOPED_TRACE(c.current_config);
    World w;
    const std::string folder = w.Folder(
        "in", {{"f1", Config("00a0c9123456", "MAC_Addr1=00A0C8000001\n[Current_Config]\n" + c.current_config)}});
    ASSERT_TRUE(w.Load(folder, {"f1"}).ok());
    const std::string mac = "00a0c9123456";
    const TableRow* hint = w.Row("Info", "MAC_Hint", mac);
    ASSERT_NE(hint, nullptr);
    // The file gives the MAC in small letters, yet the line in capitals is found. The hint is the
    // whole line, prefix included, without the space at its end.
    EXPECT_EQ(hint->text, "00A0C9 Intel Corp");
    const TableRow* hint1 = w.Row("Info", "MAC_Hint1", mac);
    ASSERT_NE(hint1, nullptr);
    EXPECT_EQ(hint1->text, "00A0C8Other");
    const TableRow* device = w.Row("Current_Config", "Device_2", mac);
    EXPECT_EQ(device != nullptr, c.net_unknown);
    if (device != nullptr) {
      // Here the vendor name is used without its prefix, unlike in the hint.
      EXPECT_EQ(device->text, "Net Unknown Intel Corp");
    }
  }
}

TEST(TUpdateInf, MotherBoardRowFollowsTheBiosRow) {
  World w;
  const std::string folder = w.Folder("in", {{"f1", Config(kMac, "[Computer]\nBIOS=My Bios 1.0\nCPU=Fast\n")}});
  ASSERT_TRUE(w.Load(folder, {"f1"}).ok());
  std::vector<std::string> names;
  for (const TableRow& row : w.Rows()) {
    if (row.group == "Computer") names.push_back(row.name + "=" + row.text);
  }
  // The order is the point of the test: the derived row goes in directly after BIOS and before
  // CPU, not at the end of the group.
  EXPECT_EQ(names, (std::vector<std::string>{"BIOS=My Bios 1.0", "MotherBoard=Super Board", "CPU=Fast"}));
}

TEST(TUpdateInf, StartChecksTheListAndTheWorkFolder) {
  struct Case {
    bool answer;
    bool with_folders;
    bool ran;
    std::string message;  // UTF-8
  };
  // The first case stops on the empty list with a message, the second on the refusal to create the
  // work folder, without one. Only the third runs.
  for (const Case& c :
       std::vector<Case>{{true, false, false, "Кнопками \"Добавить\"-\"Удалить\"\r\nзаполните перечень каталогов !"},
                         {false, true, false, ""},
                         {true, true, true, ""}}) {
    SCOPED_TRACE(c.message + (c.answer ? "yes" : "no"));
    World w(c.answer);
    const std::string work = w.program + "new/work";
    const std::string folder = w.Folder("in", {{"f1", Config(kMac)}});
    if (c.with_folders) w.inf->options().folders = {{folder, true}};
    w.inf->options().copy_files = true;
    w.inf->options().work_dir = work + "/";
    const StartResult result = w.inf->Start();
    EXPECT_EQ(result.ran, c.ran);
    EXPECT_EQ(result.message, Ru(c.message));
    // The settings are stored in all three cases, even when the run is refused, and the slash at
    // the end of the path is dropped.
    EXPECT_EQ(w.core->settings().values().setup.work_dir, work);
    EXPECT_TRUE(w.core->settings().values().setup.use_work_dir);
    if (c.with_folders) {
      ASSERT_FALSE(w.questions.asked.empty());
      EXPECT_EQ(w.questions.asked.front(), Ru("Создать каталог\r\n") + work);
    }
    // In the first case the answer would be yes, yet no folder appears: an empty list must stop
    // the start before anything is created.
    EXPECT_EQ(platform::FolderExists(work), c.ran);
    EXPECT_EQ(w.Rows().empty(), !c.ran);
    if (c.ran) {
      EXPECT_TRUE(w.ProtocolHas(Ru("Перенос данных во временный каталог")));
      EXPECT_FALSE(platform::FileExists(work + "/f1")) << "the copies are removed after the folder";
    }
  }
}

TEST(TUpdateInf, CopyIsReadInsteadOfTheOriginalWhileItExists) {
  World w;
  const std::string folder = w.Folder("in", {{"f1", Config(kMac, "[Computer]\nFrom=original\n")}});
  // Load goes straight to AddNew, so the test places the copy itself. The two files differ in one
  // value, which tells which of them was read.
  const std::string work = w.Folder("work", {{"f1", Config(kMac, "[Computer]\nFrom=copy\n")}});
  w.inf->options().copy_files = true;
  w.inf->options().work_dir = work;
  ASSERT_TRUE(w.Load(folder, {"f1"}).ok());
  ASSERT_NE(w.Row("Computer", "From"), nullptr);
  EXPECT_EQ(w.Row("Computer", "From")->text, "copy");
}

TEST(TUpdateInf, NamesAndMacsThatLeadOutsideAreReportedAndNeverUsed) {
  World w;
  // The depth is chosen so that the bad names hit real files: "../evil" from here is in/evil,
  // which has a valid MAC, and "../../victim" is the file in the program folder. "../victim"
  // reaches the same file from the work folder.
  const std::string folder = w.Folder("in/deep");
  w.Write(w.program + "in/evil", Config("00A0C9EEEEEE"));
  w.Write(w.program + "victim", "keep me\n");
  // The m4 literal is split because a hexadecimal escape takes in all hex digits that follow, so
  // "\x01CDEF" in one piece would be a single oversized character.
  const std::vector<std::pair<std::string, std::string>> bad_macs = {{"m1", "../../x1"},
                                                                     {"m2", "AA\\BBCC"},
                                                                     {"m3", "C:DDDDDD"},
                                                                     {"m4", std::string("AB\x01") + "CDEF"},
                                                                     {"m5", "a/b/c"}};
  for (const auto& [name, mac] : bad_macs) w.Write(folder + "/" + name, Config(mac));
  w.inf->options().copy_files = true;
  w.inf->options().work_dir = w.Folder("work");
  const std::vector<std::string> bad_names = {"../evil", "..", "a/b", "x:y", "..\\evil", std::string("c\x02")};
  w.inf->set_current_folder(folder);
  // The first call must not delete the victim through either path; the second must not copy
  // in/evil out of the work folder to the program folder.
  w.inf->MoveToTempDir(false, {"../victim", "../../victim"});
  EXPECT_TRUE(platform::FileExists(w.program + "victim"));
  w.inf->MoveToTempDir(true, bad_names);
  EXPECT_FALSE(platform::FileExists(w.program + "evil"));
  std::vector<std::string> names = bad_names;
  for (const auto& entry : bad_macs) names.push_back(entry.first);
  ASSERT_TRUE(w.Load(folder, names).ok());
  // The protocol shows the control characters of a name or a MAC as "\xNN".
  const auto shown = [](std::string text) {
    // The first pair spells out its type so that the type of the list can be deduced. The inner
    // loop ends because the replacement text holds no control character itself.
    for (const auto& [raw, escaped] : {std::pair<std::string, std::string>{"\x01", "\\x01"}, {"\x02", "\\x02"}})
      for (size_t at = text.find(raw); at != std::string::npos; at = text.find(raw)) text.replace(at, 1, escaped);
    return text;
  };
  for (const std::string& name : bad_names) {
    SCOPED_TRACE(name);
    // The name is refused before any MAC is known, hence "?". For the files below, the name is
    // fine and the refused MAC itself is shown.
    EXPECT_TRUE(w.ProtocolHas(Ru("Ошибочный MAC-адрес : \"?\", ->") + shown(name)));
  }
  for (const auto& [name, mac] : bad_macs) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(w.ProtocolHas(Ru("Ошибочный MAC-адрес : \"") + shown(mac) + "\", ->" + name));
    EXPECT_TRUE(w.Rows(mac).empty());
  }
  for (const std::string& line : w.inf->protocol())
    EXPECT_EQ(line.find_first_of(std::string("\x01\x02", 2)), std::string::npos) << line;
  EXPECT_TRUE(w.Rows("00A0C9EEEEEE").empty());
  EXPECT_EQ(w.inf->counters().configs, 0);
  // The one node left is the holding place that the tree started with.
  EXPECT_EQ(w.core->model().Count(), 1u) << "no node for any of them";
}

TEST(TUpdateInf, FailingTableKeepsTheOldRowsOfTheComputer) {
  World w;
  w.AddRow(kMac, "Info", "Old", "old value");
  w.AddRow(kMac, "_Config_log_", "d0", "e0");
  const std::vector<TableRow> before = w.Rows();
  std::string many = "[Computer]\n";
  // The values alone take at least 14 bytes each, 2800 in all, which is more than the 2000 bytes
  // of growth allowed below. The write therefore fails part way through and not at the first row.
  for (int i = 0; i < 200; ++i) many += "Key" + std::to_string(i) + "=value number " + std::to_string(i) + "\n";
  const std::string folder = w.Folder("in", {{"f1", Config(kMac, many)}});
  const auto size = platform::FileSize(w.base + "device.dbf");
  ASSERT_TRUE(size.has_value());
  shared::Status status;
  {
    // The limit lasts only for this block, so the later load of the same file can write freely.
    test_support::FileSizeLimit limit(*size + 2000);
    status = w.Load(folder, {"f1"});
  }
  EXPECT_FALSE(status.ok());
  // Compares all rows, journal included: a failed load may neither remove old rows nor leave new
  // ones visible.
  EXPECT_EQ(w.Rows(), before);
  EXPECT_TRUE(w.MacNodes().empty()) << "no node for a computer that did not load";
  ASSERT_TRUE(w.Load(folder, {"f1"}).ok()) << "the table works on afterwards";
  EXPECT_EQ(w.Row("Info", "Old"), nullptr);
  EXPECT_NE(w.Row("Computer", "Key199"), nullptr);
}

// Another console died between appending a computer's new rows and marking its old
// ones, while this one had the table open: the reload takes the newer generation's
// journal alone and leaves one generation.
TEST(TUpdateInf, ReloadOfAComputerLeftWithTwoGenerationsKeepsTheNewerOneAndItsJournal) {
  World w;
  // Load A leaves five rows for the MAC: address, file name and the journal entries d0 to d2. Load
  // B repeats them all and adds d3, as if A had never been marked as removed.
  for (const char* load : {"A", "B"}) {
    w.AddRow(kMac, "Info", "MAC_Addr", kMac);
    w.AddRow(kMac, "File_Name", "", "f1");
    w.AddRow(kMac, "_Config_log_", "d0", "e0");
    if (std::string(load) == "B") {
      w.AddRow(kMac, "_Config_log_", "d1", "loaded A");
      w.AddRow(kMac, "_Config_log_", "d2", "repair");
    }
    w.AddRow(kMac, "_Config_log_", load == std::string("A") ? "d1" : "d3", std::string("loaded ") + load);
    if (std::string(load) == "A") {
      // A row of another computer splits A's rows, so its last journal entry is not next to the
      // others. The older generation cannot be taken as one unbroken run.
      w.AddRow("000000000001", "Info", "MAC_Addr", "000000000001");
      w.AddRow(kMac, "_Config_log_", "d2", "repair");
    }
  }
  const std::string folder = w.Folder("in", {{"f1", Config(kMac)}});
  ASSERT_TRUE(w.Load(folder, {"f1"}).ok());
  std::vector<std::string> journal;
  int file_names = 0;
  for (const TableRow& row : w.Rows()) {
    if (row.group == "_Config_log_") journal.push_back(row.text);
    if (row.group == "File_Name") ++file_names;
  }
  EXPECT_EQ(file_names, 1);
  // Only B's journal plus the new event: were both generations read, e0, "loaded A" and "repair"
  // would each appear twice.
  EXPECT_EQ(journal, (std::vector<std::string>{"e0", "loaded A", "repair", "loaded B",
                                                Ru("Загружено ADMIN из ") + folder}));
  (void)w.core->log().Flush();
  const std::string log = test_support::ReadBytes(w.program + "ordla.log");
  // The five are the rows of load A; the rows of B are replaced by the reload itself and not
  // counted here.
  EXPECT_NE(log.find(Ru("Прерванная загрузка компьютера ") + kMac + Ru(": удалено записей прежней загрузки: 5")),
            std::string::npos)
      << shared::text::Cp1251ToUtf8(log);
}

TEST(TUpdateInf, UpdateComputerReloadsTheRememberedFileOfAComputerOnly) {
  World w;
  const std::string folder = w.Folder("in", {{"f1", Config(kMac, "[Computer]\nCPU=Slow\n")}});
  ASSERT_TRUE(w.Load(folder, {"f1"}).ok());
  const NodeHandle computer = w.core->model().Parent(w.MacNodes().at(0));
  // The holding place is not a computer, so there is no result at all. The status argument may be
  // left out.
  EXPECT_FALSE(w.inf->UpdateComputer(w.core->model().First(), folder).has_value());
  const std::string other = w.Folder("other", {{"f1", Config(kMac, "[Computer]\nCPU=Fast\n")}});
  shared::Status status;
  // Only the folder is passed; the file name f1 comes from the row stored by the first load.
  const auto message = w.inf->UpdateComputer(computer, other, &status);
  ASSERT_TRUE(message.has_value());
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(*message, w.core->model().Text(computer) + Ru(" -\r\nданные в архиве обновлены !"));
  EXPECT_EQ(w.Row("Computer", "CPU")->text, "Fast");
  // The folder given is remembered in the settings.
  EXPECT_EQ(w.core->settings().values().setup.ini_path, other);
}

TEST(MacVendorList, IsReadOnceAndMatchesTheLineBeginningAsItStands) {
  test_support::TempDir dir;
  const std::string path = dir.path().string() + "/maclist";
  ASSERT_TRUE(platform::ReplaceFile(path, "00A0C9Intel\r\n00a0c8lower\r\n").ok());
  MacVendorList list(path);
  ASSERT_NE(list.Find("00A0C9"), nullptr);
  EXPECT_EQ(*list.Find("00A0C9"), "00A0C9Intel");
  // The line for this prefix is in small letters, and the list compares exactly. Ignoring case is
  // up to the caller.
  EXPECT_EQ(list.Find("00A0C8"), nullptr);
  // Every line begins with an empty text, so without this rule the first line would be returned.
  EXPECT_EQ(list.Find(""), nullptr);
  ASSERT_TRUE(platform::ReplaceFile(path, "00A0C8New\r\n").ok());
  EXPECT_EQ(list.Find("00A0C8"), nullptr) << "kept from the first use";
}

}  // namespace
}  // namespace console::update

namespace console::update {
namespace {

TEST(TUpdateInf, ForeignReportIsConvertedByTheRulesOfTheBase) {
  World w;
  w.inf->options().copy_files = true;
  // The converted file is written to the work folder, so it must exist before the load.
  std::filesystem::create_directories(w.program + "work");
  // In a rule the target section and key stand on the left, the source section and key of the
  // foreign report on the right.
  World::Write(w.base + "cfg_conv",
               "[aida32]\n[Info]MAC_Addr=[Network AIDA32 ]<Primary MAC>\n"
               "[Computer]Memory_in_Mb=[Summary AIDA32 ]<Memory>\n");
  const std::string folder = w.Folder("in", {{"report.ini", "[Summary AIDA32 ]\nMemory=512 MB\n"
                                                            "[Network AIDA32 ]\nPrimary MAC=00-a0-c9-12-34-56\n"}});
  ASSERT_TRUE(w.Load(folder, {"report.ini"}).ok());
  // Found under kMac, although the report writes the address in small letters with dashes.
  const TableRow* memory = w.Row("Computer", "Memory_in_Mb");
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->text, "512 MB");
  const TableRow* file = w.Row("File_Name", "");
  ASSERT_NE(file, nullptr);
  // The row names the original report, not the converted temporary file that was actually read.
  EXPECT_EQ(file->text, "report.ini");
  EXPECT_TRUE(platform::FileExists(w.program + "work/ordlatmp.ini"));
}

TEST(TUpdateInf, CancelStopsBeforeTheNextFileAndKeepsTheLoadedComputers) {
  World w;
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 6; ++i) files.push_back({"f" + std::to_string(i), Config("00A0C912345" + std::to_string(i))});
  const std::string folder = w.Folder("in", files);
  w.inf->options().folders = {{folder, true}, {w.Folder("second", {{"g", Config("00A0C9999999")}}), true}};
  int seen = 0;
  w.inf->set_progress([&](const UpdateProgress& p) {
    seen = p.counters.configs;
    // Cancelling from the progress callback takes effect between files: the third is complete and
    // the fourth is not begun.
    if (p.files_done == 3) w.inf->Cancel();
  });
  const StartResult started = w.inf->Start();
  ASSERT_TRUE(started.ran);
  ASSERT_TRUE(started.status.ok());
  EXPECT_TRUE(w.inf->cancelled());
  EXPECT_EQ(w.inf->counters().configs, 3);
  EXPECT_EQ(w.inf->counters().folders, 1);
  EXPECT_EQ(seen, 3);
  EXPECT_TRUE(w.ProtocolHas(Ru("Обновление прервано пользователем")));
  int loaded = 0;
  for (int i = 0; i < 6; ++i) {
    // Counts the loaded computers without assuming which three they are, so the order in which
    // files are found does not matter.
    const std::vector<TableRow> rows = w.Rows("00A0C912345" + std::to_string(i));
    if (rows.empty()) continue;
    ++loaded;
    EXPECT_NE(w.Row("Info", "MAC_Addr", "00A0C912345" + std::to_string(i)), nullptr);
  }
  EXPECT_EQ(loaded, 3);
  EXPECT_TRUE(w.Rows("00A0C9999999").empty());
  // The next run starts afresh and loads the rest.
  w.inf->set_progress({});
  ASSERT_TRUE(w.inf->Start().status.ok());
  EXPECT_FALSE(w.inf->cancelled());
  EXPECT_FALSE(w.Rows("00A0C9999999").empty());
}

}  // namespace
}  // namespace console::update

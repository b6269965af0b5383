// Names and files that other computers leave in the collected folders, through the real
// programs: `garvel --batch` and `ordla --batch update` show every name on one line with
// its control characters as "\xNN", remember what they reported under keys that read
// back as written, and say so for what they cannot read, instead of passing it by.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "console/archive/run_state.h"
#include "console/archive/tables.h"
#include "shared/ini/profile_file.h"
#include "shared/text/codepage.h"
#include "shared/util/config_file_limit.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"
#include "watchdog/core/remembered_key.h"

namespace {

using shared::ini::ProfileFile;
using shared::text::Cp1251ToUtf8;
using shared::text::Ru;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

// The console tables take this moment, both when CreateEmptyTables makes them and when Rows opens
// them through a FixedClock, so these steps do not depend on the day the test runs. The started
// programs are not given it.
constexpr shared::text::DateTime kNow{2024, 3, 5, 14, 7, 0, 0};

// Single quotes for the shell without any escaping, so the text must not hold a single quote
// itself. The paths of the test folder and the binaries go through here; the hostile file names
// reach the disk through WriteBytes and never stand on a command line.
std::string Quote(const std::string& text) { return "'" + text + "'"; }
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Splits at "\n" only and keeps a "\r" before it: "a\r\nb" gives "a\r" and "b". A last line
// without a line end counts, an empty rest does not, so "a\n" is one line and an empty text is
// none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // In the step `start` moves behind the line end first and the next search begins there; the
  // other way round the same line end would be found again.
  for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start))
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Every line holds printable text only; `tabs_ok` allows the tree's leading tabs.
void ExpectNoControlCharacters(const std::string& text, bool tabs_ok) {
  // The line is a copy, because the end and the leading tabs are cut off it before the check.
  for (std::string line : Lines(text)) {
    // Just one "\r" is taken off as part of the line end. A second one, or one in the middle of
    // the line, is still found as a control byte.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // For a line of tabs alone, or an empty one, the search gives npos and erase clears the whole
    // line. A tab behind the first other character stays and fails the check.
    if (tabs_ok) line.erase(0, line.find_first_not_of('\t'));
    // Without the cast a signed char would make the bytes of Cyrillic UTF-8 negative (0xD0 is
    // -48), and each of them would count as less than 0x20.
    const auto bad = std::find_if(line.begin(), line.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte < 0x20 || byte == 0x7F;
    });
    // The message is put together only when the check fails, but it still asks for the end again,
    // so that `bad` is not read where there is no byte.
    EXPECT_EQ(bad, line.end()) << "control byte " << (bad == line.end() ? 0 : int(*bad)) << " in: " << line;
  }
}

// Folders and files a test takes away from the program it runs: as root (who reads
// everything) the programs run as "nobody", otherwise as the test's own user.
std::string Unprivileged() { return ::geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : ""; }
// The program as "nobody" can start it: the build folder may lie below a folder that only
// its owner enters (a clone in a fresh temporary folder), so a copy in the test's own
// folder, which the test opens to all, is run instead.
std::string Reachable(const std::string& binary, const std::filesystem::path& folder) {
  // The copy lies directly in the test's folder. OpenToAll has already run when Check or Update
  // comes here, so it does not reach the copy, which gets its own rights below.
  const std::filesystem::path copy = folder / std::filesystem::path(binary).filename();
  // Overwriting lets one test start the program several times; a second copy to the same name
  // would otherwise throw.
  std::filesystem::copy_file(binary, copy, std::filesystem::copy_options::overwrite_existing);
  // Mode 0755: the other user can read and start the copy, but not change it.
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
  return copy.string();
}
// Call this when all files are written and before single ones are closed with mode 0000: it sets
// the mode of everything below the root and would open them again.
void OpenToAll(const std::filesystem::path& root) {
  ::chmod(root.c_str(), 0777);
  // A folder needs the execute bit to be entered, hence 0777 for folders and 0666 for files. A
  // program file below the root would lose its right to be started.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    ::chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
}

// An agent's file of one computer with one change line.
std::string AgentFile(const std::string& computer, const std::string& mac, const std::string& change) {
  // The texts are joined as std::string, so a NUL inside a name or MAC address gets into the file.
  // The change line splits at its "=": the left part, "05.03.2004 09:07:03 1", is the value
  // garvel.ini is later expected to hold for this file.
  return "[Info]\r\nParam_0=mevrix.exe v.1.33\r\nComputer_Name=" + computer + "\r\nMAC_Addr=" + mac +
         "\r\nParam_1=user\r\n[Computer]\r\nMemory_in_Mb=512\r\n[Config_changes]\r\n05.03.2004 09:07:03 1=ADDED " +
         change + "\r\n";
}

// A file of more than the limit that is otherwise an agent's file.
std::string OversizedFile(const std::string& mac) {
  // It starts with complete agent's sections, so a program that did read it would find a computer
  // and a change to report. Lines are added until the size is above the limit; a file of exactly
  // the limit still gets one more.
  std::string text = AgentFile("BIG", mac, "big");
  for (int n = 0; text.size() <= shared::kMaxConfigFileBytes; ++n)
    text += "Device_" + std::to_string(n) + "=a device line of a file nobody wrote\r\n";
  return text;
}

// One case for both programs. `computer` goes into the file in the programs' code page, while the
// shown texts are UTF-8, as the tests convert what they read before they compare. `shown` differs
// from `name` just where bytes have to be escaped, and the update test derives from this which
// files are refused.
struct Hostile {
  const char* what;
  std::string name;      // the file's name as the disk holds it
  std::string shown;     // how the report shows it (UTF-8)
  std::string computer;  // Computer_Name
  std::string computer_shown;
};

// Names the programs can open. Each file has its own MAC address and computer name.
std::vector<Hostile> OpenableNames() {
  // The computer name with a NUL needs its length, 2 + 1 + 6 = 9, or the string would end at "PC".
  // "%41" must come back as these three characters and not as the "A" that a percent escape would
  // make of it. The very long name has 200 + 1 + 49 = 250 bytes, within the 255 that common Linux
  // file systems allow, with its "=" far behind the start.
  return {
      {"NUL in the computer name", "000000000001", "000000000001", std::string("PC\0HIDDEN", 9), "PC\\x00HIDDEN"},
      {"equals sign", "a=b", "a=b", "PC-EQ", "PC-EQ"},
      {"CR LF", "cr\r\nlf", "cr\\x0D\\x0Alf", "PC-CRLF", "PC-CRLF"},
      {"LF", "lf\nonly", "lf\\x0Aonly", "PC-LF", "PC-LF"},
      {"semicolon first", ";semi", ";semi", "PC-SEMI", "PC-SEMI"},
      {"bracket first", "[sect]", "[sect]", "PC-SECT", "PC-SECT"},
      {"blanks at the ends", " blank ", " blank ", "PC-BLANK", "PC-BLANK"},
      {"tab", "tab\tname", "tab\\x09name", "PC\tTAB", "PC\\x09TAB"},
      {"escape sequence", "esc\x1B[2J", "esc\\x1B[2J", "PC-ESC", "PC-ESC"},
      {"percent first", "%41", "%41", "PC-PCT", "PC-PCT"},
      {"Cyrillic", "Бухгалтерия", "Бухгалтерия", Ru("ПК-БУХ"), "ПК-БУХ"},
      {"very long", std::string(200, 'x') + "=" + std::string(49, 'y'),
       std::string(200, 'x') + "=" + std::string(49, 'y'), "PC-LONG", "PC-LONG"},
  };
}

// Names that have no form in the programs' code page.
std::vector<Hostile> UnnamedNames() {
  return {
      {"not UTF-8",
       "\xFF\xFE"
       "bad",
       "\\xFF\\xFEbad", "PC-BAD", ""},
      {"Latin-1", "caf\xE9", "caf\\xE9", "PC-CAFE", ""},
      {"no code-page form", "日本", "\\u65E5\\u672C", "PC-JP", ""},
  };
}

// Twelve digits: the fixed first six, then n + 1 padded with zeros, so 0 gives 00A0C9000001 and 11
// gives 00A0C9000012. n + 1 may have six digits at most, as the padding length would otherwise
// wrap around.
std::string MacOf(size_t n) {
  std::string digits = std::to_string(n + 1);
  return "00A0C9" + std::string(6 - digits.size(), '0') + digits;
}

// Runs garvel on a folder, settings and log of its own. Call Settings before the first Check. The
// settings file then stays between the runs, so a later Check meets what the earlier one
// remembered there.
class Watchdog {
 public:
  Watchdog() {
    std::filesystem::create_directories(folder_);
    std::filesystem::create_directories(home_);
  }
  // Writes the whole file anew, so whatever garvel had remembered in it is gone. Count_n=0 is the
  // number of files the first run compares with, and its report "увеличилось с 0 до ..." starts
  // from there.
  void Settings(const std::vector<std::string>& folders) {
    std::string ini = "[Config]\r\nNoSignatureCheck=1\r\nLOG_FileName=" + log_ + "\r\n[CheckDirs]\r\n";
    for (size_t n = 0; n < folders.size(); ++n)
      ini += "Path_" + std::to_string(n) + "=" + folders[n] + "\r\nCount_" + std::to_string(n) + "=0\r\n";
    WriteBytes(ini_, ini);
  }
  // `as` is a command prefix and stands before `env`, because setpriv starts a program and does
  // not understand a bare HOME=... assignment. The home folders point into the test's folder, so
  // the user's own are left alone. Standard error is dropped: the expected texts have to be on
  // standard output.
  test_support::RunResult Check(const std::string& as = "") const {
    return test_support::RunCommand(as + "env HOME=" + Quote(home_) + " XDG_DATA_HOME=" + Quote(home_ + "/data") + " " +
                                    Quote(as.empty() ? GARVEL_BINARY : Reachable(GARVEL_BINARY, dir_.path())) +
                                    " --batch --ini " + Quote(ini_) + " 2>/dev/null");
  }
  const std::string& folder() const { return folder_; }
  const std::string& ini() const { return ini_; }
  const std::string& log() const { return log_; }
  const TempDir& dir() const { return dir_; }

 private:
  // Must stay the first member: the paths below are built from it, and members are initialised in
  // the order of their declaration.
  TempDir dir_;
  std::string folder_ = dir_.File("cfg");
  std::string home_ = dir_.File("home");
  std::string ini_ = dir_.File("garvel.ini");
  std::string log_ = dir_.File("garvel.log");
};

// The first run has to report every file (status 1). Three more runs over the same folder must
// find nothing new (status 0), which works only if each name was remembered in a form that garvel
// reads back unchanged.
TEST(GarvelHostileNames, EveryNameIsShownOnItsLineAndRememberedOnceUnderAKeyThatReadsBack) {
  Watchdog watchdog;
  const std::vector<Hostile> names = OpenableNames();
  // Each file carries its own MAC address, and its `what` as the change text, so a line of the
  // report can be traced to one file.
  for (size_t n = 0; n < names.size(); ++n)
    WriteBytes(watchdog.folder() + "/" + names[n].name, AgentFile(names[n].computer, MacOf(n), names[n].what));
  watchdog.Settings({watchdog.folder()});

  const auto first = watchdog.Check();
  ASSERT_EQ(first.status, 1) << first.output;
  ExpectNoControlCharacters(first.output, true);
  // The log is turned from the code page to UTF-8 first; control characters stay the same bytes in
  // this. Unlike the report it may not even begin a line with a tab.
  ExpectNoControlCharacters(shared::text::Cp1251ToUtf8(ReadBytes(watchdog.log())), false);
  const std::vector<std::string> lines = Lines(first.output);
  for (const Hostile& h : names) {
    SCOPED_TRACE(h.what);
    // Compared with whole lines and counted: a name broken over two lines gives 0, a computer
    // reported twice gives 2.
    const std::string computer = "\tКомпьютер :" + h.computer_shown + ", Пользователь :user";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), computer), 1) << first.output;
    EXPECT_TRUE(Contains(first.output, std::string("\t\t05.03.2004 09:07:03 1=ADDED ") + h.what)) << first.output;
  }
  // All twelve names count as files, the odd ones too: the number rises from the Count_0=0 of
  // Settings to 12.
  EXPECT_TRUE(Contains(first.output, "увеличилось с 0 до " + std::to_string(names.size()))) << first.output;

  // The remembered changes: one key per file, each naming its file exactly.
  const std::string remembered = ReadBytes(watchdog.ini());
  const ProfileFile ini = ProfileFile::FromText(remembered);
  std::set<std::string> keyed;
  // The section is named after the watched folder, and each of its keys stands for one file.
  for (const std::string& key : ini.ReadKeys(watchdog.folder())) {
    // Decoding the key has to give the name as the disk holds it, so that it can be compared with
    // `name` and not with `shown`.
    keyed.insert(Cp1251ToUtf8(watchdog::core::NameOfRememberedKey(key)));
    EXPECT_EQ(ini.ReadString(watchdog.folder(), key, ""), "05.03.2004 09:07:03 1") << key;
  }
  std::set<std::string> files;
  for (const Hostile& h : names) files.insert(h.name);
  // Comparing the sets finds a lost name, an altered one and one that no file has.
  EXPECT_EQ(keyed, files) << remembered;

  // A key that did not read back as written would show here: its change would be reported again,
  // or garvel.ini would differ from the bytes kept after the first run.
  for (int again = 0; again < 3; ++again) {
    SCOPED_TRACE(again);
    const auto next = watchdog.Check();
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_FALSE(Contains(next.output, "Компьютер :")) << next.output;
    EXPECT_EQ(ReadBytes(watchdog.ini()), remembered) << "garvel.ini stays as it was";
  }
}

// One run meets a usable file, a file and a folder it may not read, a file above the limit and
// three names without a code-page form. Each of them has to be named in the report, and the usable
// file must still be handled.
TEST(GarvelHostileNames, UnusableNamesUnreadableFilesAndFoldersAndOversizedFilesAreReported) {
  Watchdog watchdog;
  const std::string closed = watchdog.dir().File("closed");
  std::filesystem::create_directories(closed);
  WriteBytes(closed + "/000000000009", AgentFile("PC-CLOSED", MacOf(9), "closed"));
  WriteBytes(watchdog.folder() + "/good", AgentFile("PC-GOOD", MacOf(0), "good"));
  WriteBytes(watchdog.folder() + "/locked", AgentFile("PC-LOCKED", MacOf(1), "locked"));
  WriteBytes(watchdog.folder() + "/big", OversizedFile(MacOf(2)));
  for (const Hostile& h : UnnamedNames())
    WriteBytes(watchdog.folder() + "/" + h.name, AgentFile(h.computer, MacOf(3), "x"));
  watchdog.Settings({watchdog.folder(), closed});
  // After the last write and before the two chmod calls, which it would undo. The settings file
  // and the home folder are opened by it too, as the run may go on as "nobody".
  OpenToAll(watchdog.dir().path());
  ::chmod((watchdog.folder() + "/locked").c_str(), 0000);
  ::chmod(closed.c_str(), 0000);

  // The folder is opened again directly after the run, before any check: with mode 0000 an
  // ordinary user could neither list nor empty it any more.
  const auto run = watchdog.Check(Unprivileged());
  ::chmod(closed.c_str(), 0777);
  // The good file has a new change, which alone gives status 1 as in the test before. What could
  // not be read outranks it and makes 3.
  EXPECT_EQ(run.status, 3) << run.output;
  ExpectNoControlCharacters(run.output, true);
  const std::string& out = run.output;
  EXPECT_TRUE(Contains(out, "\tКомпьютер :PC-GOOD, Пользователь :user")) << out;
  for (const Hostile& h : UnnamedNames()) {
    SCOPED_TRACE(h.what);
    // The "\n" behind the name ties down its end, so nothing may follow it on the line.
    EXPECT_TRUE(Contains(out, "Файл с нечитаемым именем не проверен : " + watchdog.folder() + "/" + h.shown + "\n"))
        << out;
    // The computer name stands only inside the file, so its absence shows that nothing from the
    // content was reported.
    EXPECT_FALSE(Contains(out, h.computer)) << out;
  }
  EXPECT_TRUE(
      Contains(out, "Ошибка чтения файла " + watchdog.folder() + "/locked : Cannot open file (Permission denied)"))
      << out;
  EXPECT_FALSE(Contains(out, "PC-LOCKED")) << out;
  // The size is taken from the disk, since the message has to give the exact number of bytes and
  // the generated text goes beyond the limit by a varying amount.
  const std::string big = std::to_string(std::filesystem::file_size(watchdog.folder() + "/big"));
  EXPECT_TRUE(Contains(
      out, "Файл слишком велик для файла конфигурации (" + big + " байт), не проверен : " + watchdog.folder() + "/big"))
      << out;
  EXPECT_FALSE(Contains(out, "Компьютер :BIG")) << out;
  // A folder that cannot be listed is reported with the system's reason, and the check below keeps
  // it apart from the message for an invalid folder.
  EXPECT_TRUE(Contains(out, "Ошибка чтения каталога " + closed + " : Cannot read folder (Permission denied)")) << out;
  EXPECT_FALSE(Contains(out, "Неверный каталог " + closed)) << "the folder is not empty" << out;
  EXPECT_FALSE(Contains(out, "PC-CLOSED")) << out;
}

// The console's program folder with a fresh base that the test's user and "nobody"
// may both use.
class Console {
 public:
  // The folders come first, because the tables are created inside BASE. They are made in this
  // process, so the first `ordla` run of a test is already the update it looks at.
  Console() {
    std::filesystem::create_directories(base_);
    std::filesystem::create_directories(home_);
    EXPECT_TRUE(console::archive::CreateEmptyTables(base_, kNow).ok());
    WriteBytes(program_ + "ordla.ini", "[Program]\r\nMainProgram=" + program_ + "ordla " +
                                           std::string(console::archive::kVersion) +
                                           "\r\n[Users]\r\nADMIN=0\r\nROOT=0\r\nNOBODY=0\r\n"
                                           // New computers are named "Компьютер" + Computer_Name.
                                           "[NewCompDistrib]\r\nNCN1=105\r\n");
  }
  // Here standard error is joined to the output, as messages may come on either. Standard input is
  // empty, so a question cannot stop the run, and --home leads the program to the folder of this
  // object even when a copy of it is started.
  test_support::RunResult Update(const std::vector<std::string>& folders, const std::string& as = "") const {
    std::string command = as + "env HOME=" + Quote(home_) + " XDG_DATA_HOME=" + Quote(home_ + "/share") + " " +
                          Quote(as.empty() ? ORDLA_BINARY : Reachable(ORDLA_BINARY, dir_.path())) +
                          " --batch update --no-workdir";
    for (const std::string& folder : folders) command += " " + Quote(folder);
    return test_support::RunCommand(command + " --home " + Quote(program_) + " </dev/null 2>&1");
  }
  // Tables that cannot be opened look the same as a MAC address without rows: both give an empty
  // list. A test that expects no rows should therefore also expect some for another address, as
  // both tests below do.
  std::vector<console::archive::TableRow> Rows(const std::string& mac) const {
    shared::FixedClock clock{kNow};
    console::archive::ArchiveTables tables(base_ + console::archive::kDeviceTableFile,
                                           base_ + console::archive::kOtherTableFile, clock, [](const std::string&) {});
    if (!tables.OpenTable(tables.device())) return {};
    return tables.device().Rows(mac);
  }
  // The name under which the computer's file was loaded, in the code page and without the padding.
  // An empty result means that no File_Name row exists for this address.
  std::string FileNameOf(const std::string& mac) const {
    for (const auto& row : Rows(mac)) {
      std::string group = row.group;
      while (!group.empty() && group.back() == ' ') group.pop_back();
      // For a text of blanks alone the search gives npos, and npos + 1 is 0, so the result is
      // empty.
      if (group == "File_Name") return row.text.substr(0, row.text.find_last_not_of(' ') + 1);
    }
    return {};
  }
  std::string Protocol() const { return shared::text::Cp1251ToUtf8(ReadBytes(program_ + "Update.log")); }
  std::string Tree() const { return shared::text::Cp1251ToUtf8(ReadBytes(base_ + "struct")); }
  std::string Folder(const std::string& name) const {
    const std::string folder = dir_.File(name);
    std::filesystem::create_directories(folder);
    return folder;
  }
  const TempDir& dir() const { return dir_; }

 private:
  // Declared first for the same reason as in Watchdog; `base_` in turn needs `program_` before it.
  TempDir dir_;
  std::string program_ = dir_.path().string() + "/program/";
  std::string base_ = program_ + "BASE/";
  std::string home_ = dir_.path().string() + "/home";
};

// Follows each name through the update to the three places where it may turn up: the protocol, the
// tables and the tree file.
TEST(UpdateHostileNames, NamesReachTheProtocolOnOneLineAndTheUnusableOnesAreReported) {
  Console console;
  const std::string in = console.Folder("in");
  const std::vector<Hostile> names = OpenableNames();
  for (size_t n = 0; n < names.size(); ++n)
    WriteBytes(in + "/" + names[n].name, AgentFile(names[n].computer, MacOf(n), names[n].what));
  // The length is 6 + 1 + 4 = 11. A reader that stopped at the NUL would see just "00A0C9"; the
  // whole text has to appear in the protocol, with the NUL escaped.
  WriteBytes(in + "/nulmac", AgentFile("PC-NULMAC", std::string("00A0C9\0EVIL", 11), "nul"));
  // All of these share one MAC address that no other file has, so a single look into the table at
  // the end shows that none was loaded.
  for (const Hostile& h : UnnamedNames()) WriteBytes(in + "/" + h.name, AgentFile(h.computer, "00A0C9FFFFFF", "x"));

  const auto run = console.Update({in});
  // Refused and skipped files alone do not fail the update. A folder that cannot be read does, as
  // the next test shows.
  ASSERT_EQ(run.status, 0) << run.output;
  ExpectNoControlCharacters(run.output, false);
  const std::string protocol = console.Protocol();
  ExpectNoControlCharacters(protocol, false);
  for (size_t n = 0; n < names.size(); ++n) {
    const Hostile& h = names[n];
    SCOPED_TRACE(h.what);
    // Names that could lead elsewhere (a control character) are refused and shown;
    // the others are loaded under their own name.
    const bool refused = h.shown != h.name;
    // Checked in both directions: the line must be there for the four names with control
    // characters and must be missing for the others. The computer name plays no part, so the file
    // with a NUL in it is still loaded.
    EXPECT_EQ(Contains(protocol, "Ошибочный MAC-адрес : \"?\", ->" + h.shown + "\r\n"), refused) << protocol;
    // The table gives back code-page bytes, so the expected name is brought to the same form.
    std::string stored = Ru(h.name);
    // " blank " is expected as " blank": the blank in front stays, the one at the end cannot be
    // told from the padding.
    stored.erase(stored.find_last_not_of(' ') + 1);  // the table pads its texts with blanks
    EXPECT_EQ(console.FileNameOf(MacOf(n)), refused ? "" : stored);
  }
  const std::string tree = console.Tree();
  ExpectNoControlCharacters(tree, true);
  EXPECT_TRUE(Contains(tree, "Компьютер PC\\x00HIDDEN\r\n")) << tree;
  EXPECT_TRUE(Contains(protocol, "Ошибочный MAC-адрес : \"00A0C9\\x00EVIL\", ->nulmac\r\n")) << protocol;
  for (const Hostile& h : UnnamedNames()) {
    SCOPED_TRACE(h.what);
    EXPECT_TRUE(Contains(protocol, "Файл с нечитаемым именем пропущен : " + in + "/" + h.shown + "\r\n")) << protocol;
  }
  EXPECT_TRUE(console.Rows("00A0C9FFFFFF").empty());
}

// The same obstacles for the update. Single files that cannot be used are reported, while the
// closed folder is expected to end the run with status 1; the good file must be loaded all the
// same.
TEST(UpdateHostileNames, UnreadableFilesAndFoldersAndOversizedFilesAreReportedAndTheFolderFailsTheRun) {
  Console console;
  const std::string in = console.Folder("in");
  const std::string closed = console.Folder("closed");
  WriteBytes(in + "/good", AgentFile("PC-GOOD", MacOf(0), "good"));
  WriteBytes(in + "/locked", AgentFile("PC-LOCKED", MacOf(1), "locked"));
  WriteBytes(in + "/big", OversizedFile(MacOf(2)));
  WriteBytes(closed + "/closed", AgentFile("PC-CLOSED", MacOf(3), "closed"));
  // This reaches the program folder and BASE as well, where the run as "nobody" has to write.
  OpenToAll(console.dir().path());
  ::chmod((in + "/locked").c_str(), 0000);
  ::chmod(closed.c_str(), 0000);

  const auto run = console.Update({in, closed}, Unprivileged());
  ::chmod(closed.c_str(), 0777);
  EXPECT_EQ(run.status, 1) << run.output;
  const std::string& out = run.output;
  EXPECT_TRUE(Contains(out, "Ошибка чтения файла locked : Cannot open file " + in + "/locked\n")) << out;
  // "->" and the file name is how a refused MAC address is reported. A file that could not be
  // opened has no address to judge and must not appear that way.
  EXPECT_FALSE(Contains(out, "->locked")) << "not a bad MAC address" << out;
  const std::string big = std::to_string(std::filesystem::file_size(in + "/big"));
  EXPECT_TRUE(
      Contains(out, "Файл слишком велик для файла конфигурации (" + big + " байт), пропущен : " + in + "/big\n"))
      << out;
  const std::string unreadable = "Ошибка чтения каталога " + closed + " : Cannot read folder (Permission denied)";
  EXPECT_TRUE(Contains(out, unreadable + "\n")) << out;
  EXPECT_FALSE(Contains(out, "Неверный каталог " + closed)) << out;
  EXPECT_FALSE(console.Rows(MacOf(0)).empty()) << "the readable file is loaded";
  // The addresses of the locked file, the big one and the one in the closed folder, in this order.
  // The check above has shown that the tables can be opened, so empty means not loaded.
  for (size_t n : {1, 2, 3}) EXPECT_TRUE(console.Rows(MacOf(n)).empty()) << MacOf(n);
}

}  // namespace

/*
 * Runs the same registry calls against three stores: one in memory, one kept in Linux user and
 * machine files, and one opened over a folder of base exports. Export text passes through
 * ParseRegFile into MemoryRegistry::Load and returns through Export and WriteRegFile, which lets
 * two trees be compared. The stores with files are tested by opening another instance over the
 * same folder and by limiting the file size to make a save fail. Registry names and strings are
 * CP1251, built with Ru, while file names and desktop entries on disk are UTF-8.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>

#include "platform/common/memory_registry.h"
#include "platform/common/reg_file.h"
#include "platform/fixture/fixture_registry.h"
#include "platform/linux/linux_registry.h"
#include "shared/text/codepage.h"
#include "tests/support/failing_writer.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using shared::text::Ru;
using test_support::FileSizeLimit;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

using Names = std::vector<std::string>;

constexpr RegRoot kLm = RegRoot::kLocalMachine;
constexpr RegRoot kCu = RegRoot::kCurrentUser;
constexpr char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kComputerName[] = "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName";

std::string DataFile(const std::string& name) { return std::string(TEST_DATA_DIR) + "/registry/" + name; }

// Merges the parsed text into what the registry already holds, so a test can call it repeatedly. A
// failed ASSERT leaves this helper but not the calling test, which then goes on with the registry
// unchanged.
void LoadText(MemoryRegistry& registry, const std::string& text) {
  const auto file = ParseRegFile(text);
  ASSERT_TRUE(file.ok()) << file.error().Text();
  registry.Load(*file);
}

TEST(MemoryRegistry, FindsKeysAndValuesWhateverTheirCase) {
  MemoryRegistry registry;
  ASSERT_TRUE(registry.CreateKey(kCu, Ru("Software\\Фирма Ёлка\\App")));
  ASSERT_TRUE(registry.WriteValue(kCu, Ru("Software\\Фирма Ёлка\\App"), Ru("Версия"), RegValue::String("1.0")));
  struct Case {
    std::string path;
    std::string name;
    bool found;
  };
  // The second row shows that leading, doubled and trailing backslashes do not matter. The third
  // shows that Ё and Е stay different letters, although each matches its own lower case.
  const std::vector<Case> cases = {
      {Ru("software\\фирма ёлка\\APP"), Ru("ВЕРСИЯ"), true},
      {Ru("\\Software\\\\ФИРМА ЁЛКА\\app\\"), Ru("версия"), true},
      {Ru("Software\\Фирма Елка\\App"), Ru("Версия"), false},
      {Ru("Software\\Фирма Ёлка\\App\\X"), Ru("Версия"), false},
      {Ru("Software\\Фирма Ёлка\\App"), "", false},
  };
  for (const auto& c : cases) {
    // The trace is converted to UTF-8 because the CP1251 bytes would be unreadable in the test
    // output.
    SCOPED_TRACE(shared::text::Cp1251ToUtf8(c.path + " / " + c.name));
    // An empty name marks the row whose key exists but has no unnamed value. There found is false,
    // yet KeyExists must be true and ReadValue must still give nothing.
    EXPECT_EQ(registry.KeyExists(kCu, c.path), c.found || c.name.empty());
    EXPECT_EQ(registry.ReadValue(kCu, c.path, c.name).has_value(), c.found);
  }
  EXPECT_FALSE(registry.KeyExists(kLm, "Software"));
}

TEST(MemoryRegistry, ListsInCreationOrderWithTheFirstSpelling) {
  MemoryRegistry registry;
  // The last path names K\b again in another case. CreateKey reports success for an existing key,
  // adds no second entry and keeps the spelling b.
  for (const char* key : {"K\\b", "K\\A", "K\\c", "k\\B"}) ASSERT_TRUE(registry.CreateKey(kLm, key));
  EXPECT_EQ(registry.Subkeys(kLm, "k"), (Names{"b", "A", "c"}));

  for (const char* name : {"z", "a", "M"}) ASSERT_TRUE(registry.WriteValue(kLm, "K", name, RegValue::String(name)));
  // Overwriting a as A changes its type and data but neither its place nor its spelling. Deleting
  // z and writing Z makes a new value, which goes to the end with the new spelling: z, a, M
  // becomes a, M, Z.
  ASSERT_TRUE(registry.WriteValue(kLm, "K", "A", RegValue::Dword(7)));
  ASSERT_TRUE(registry.DeleteValue(kLm, "K", "Z"));
  ASSERT_TRUE(registry.WriteValue(kLm, "K", "Z", RegValue::String("again")));
  EXPECT_EQ(registry.ValueNames(kLm, "K"), (Names{"a", "M", "Z"}));
  EXPECT_EQ(registry.ReadValue(kLm, "K", "a"), RegValue::Dword(7));
}

TEST(MemoryRegistry, RefusesChangesWhereThereIsNothingToChange) {
  struct Case {
    std::string name;
    std::function<bool(MemoryRegistry&)> change;
  };
  // These changes must return false instead of creating missing parents or reporting success for
  // absent targets. The lone backslash in the last one is a path with no key names, so it means
  // the root itself.
  const std::vector<Case> cases = {
      {"write into a missing key",
       [](MemoryRegistry& r) { return r.WriteValue(kLm, "K\\Missing", "v", RegValue::String("x")); }},
      {"write into the other root",
       [](MemoryRegistry& r) { return r.WriteValue(kCu, "K", "v", RegValue::String("x")); }},
      {"delete a missing value", [](MemoryRegistry& r) { return r.DeleteValue(kLm, "K", "missing"); }},
      {"delete a missing key", [](MemoryRegistry& r) { return r.DeleteKey(kLm, "K\\Missing"); }},
      {"delete the root", [](MemoryRegistry& r) { return r.DeleteKey(kLm, "\\"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryRegistry registry;
    ASSERT_TRUE(registry.CreateKey(kLm, "K"));
    // The snapshot catches a change that returns false but has already altered the tree. A new
    // registry for each case keeps one case from affecting the next.
    const RegFile before = registry.Export();
    EXPECT_FALSE(c.change(registry));
    EXPECT_EQ(registry.Export(), before);
    EXPECT_TRUE(registry.KeyExists(kLm, "K"));
  }
}

TEST(MemoryRegistry, DeleteKeyTakesEverythingBelow) {
  MemoryRegistry registry;
  ASSERT_TRUE(registry.CreateKey(kLm, "A\\B\\C"));
  ASSERT_TRUE(registry.WriteValue(kLm, "A\\B\\C", "v", RegValue::Dword(1)));
  ASSERT_TRUE(registry.DeleteKey(kLm, "a\\b"));
  EXPECT_TRUE(registry.KeyExists(kLm, "A"));
  EXPECT_FALSE(registry.KeyExists(kLm, "A\\B"));
  // Creating B again checks that its old child C was really removed and does not reappear with its
  // parent.
  ASSERT_TRUE(registry.CreateKey(kLm, "A\\B"));
  EXPECT_EQ(registry.Subkeys(kLm, "A\\B"), Names{});
}

TEST(MemoryRegistry, LoadAppliesExportsInOrder) {
  MemoryRegistry registry;
  LoadText(registry, test_support::ReadBytes(DataFile("hardware-description-system.reg")));
  const std::string cpu = "hardware\\description\\system\\centralprocessor";
  EXPECT_EQ(registry.ReadValue(kLm, cpu + "\\0", "~mhz"), RegValue::Dword(2445));
  // The order of the file, which is not the order of the names.
  const Names subkeys = registry.Subkeys(kLm, cpu);
  // This must be an ASSERT, since the next check indexes up to subkeys[7] and would read past the
  // end of a shorter list.
  ASSERT_EQ(subkeys.size(), 15u);
  // Numeric order would put 2 at index 2. Here 10 stands there and 2 comes at index 7.
  EXPECT_EQ((Names{subkeys[0], subkeys[1], subkeys[2], subkeys[7]}), (Names{"0", "1", "10", "2"}));

  // The second load edits the first tree. A minus before the key path deletes that key, a minus as
  // the data deletes one value, and a plain value overwrites. HKLM is accepted as the short form
  // of the root name.
  LoadText(
      registry,
      "REGEDIT4\r\n[-HKLM\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\1]\r\n"
      "[HKLM\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0]\r\n\"FeatureSet\"=-\r\n\"~MHZ\"=dword:00000001\r\n");
  EXPECT_FALSE(registry.KeyExists(kLm, cpu + "\\1"));
  // FeatureSet is gone, and the value written as ~MHZ keeps its first spelling, ~MHz, while its
  // data changes from 2445 to 1.
  EXPECT_EQ(registry.ValueNames(kLm, cpu + "\\0"),
            (Names{"Identifier", "ProcessorNameString", "VendorIdentifier", "~MHz"}));
  EXPECT_EQ(registry.ReadValue(kLm, cpu + "\\0", "~MHz"), RegValue::Dword(1));
}

TEST(MemoryRegistry, ExportLoadsBackIntoTheSameTree) {
  MemoryRegistry registry;
  LoadText(registry, test_support::ReadBytes(DataFile("control-print.reg")));
  // These additions cover what an exporter could easily drop: values directly under a root, a key
  // with no values, and an unnamed value.
  ASSERT_TRUE(registry.WriteValue(kCu, "", "root value", RegValue::String("x")));
  ASSERT_TRUE(registry.CreateKey(kCu, Ru("Software\\Пустой")));
  // The explicit length 5 keeps the embedded nulls: a, null, b, null, null. Built from the literal
  // alone, the string would end after a.
  ASSERT_TRUE(registry.WriteValue(kLm, "", "", RegValue{RegType::kMultiString, std::string("a\0b\0\0", 5)}));

  MemoryRegistry copy;
  // The copy goes through the written text, so this checks the writer and the parser together, not
  // merely Export and Load.
  LoadText(copy, WriteRegFile(registry.Export()));
  EXPECT_EQ(copy.Export(), registry.Export());
  EXPECT_TRUE(copy.KeyExists(kCu, Ru("software\\пустой")));
}

// Gives each test its own config and machine folders. The dir member must stay first, because
// members are initialized in declaration order and the two others build their paths from it.
struct LinuxFolders {
  TempDir dir;
  LinuxRegistryFolders folders{dir.File("config"), dir.File("var/lib/mevrix")};
  std::string autostart = dir.File("config/autostart");
};

TEST(LinuxRegistry, KeepsChangesInItsFilesAcrossInstances) {
  LinuxFolders place;
  {
    // The first instance lives in its own block, so it is destroyed before the second one opens
    // and the values read later must come from the files.
    LinuxRegistry registry(place.folders);
    ASSERT_TRUE(registry.CreateKey(kCu, "Software\\Mevrix\\Agent"));
    ASSERT_TRUE(registry.WriteValue(kCu, "Software\\Mevrix\\Agent", "Last", RegValue::String(Ru("вчера"))));
    ASSERT_TRUE(registry.WriteValue(kCu, "Software\\Mevrix\\Agent", "Gone", RegValue::Dword(1)));
    // The name differs in case from the one written, so the deletion has to match without regard
    // to case and then be saved.
    ASSERT_TRUE(registry.DeleteValue(kCu, "Software\\Mevrix\\Agent", "gone"));
    ASSERT_TRUE(registry.CreateKey(kLm, "Software\\Mevrix"));
    ASSERT_TRUE(registry.WriteValue(kLm, "Software\\Mevrix", "Id", RegValue::Dword(42)));
    ASSERT_TRUE(registry.CreateKey(kLm, "Software\\Mevrix\\Old"));
    ASSERT_TRUE(registry.DeleteKey(kLm, "Software\\Mevrix\\Old"));
  }
  // The header is 8 letters and digits plus the two line-end bytes, which makes the 10 bytes
  // compared here.
  EXPECT_EQ(ReadBytes(place.dir.File("config/mevrix/registry.reg")).substr(0, 10), "REGEDIT4\r\n");
  EXPECT_TRUE(fs::exists(place.dir.File("var/lib/mevrix/registry.reg")));

  LinuxRegistry registry(place.folders);
  EXPECT_EQ(registry.ReadValue(kCu, "software\\mevrix\\agent", "last"), RegValue::String(Ru("вчера")));
  EXPECT_EQ(registry.ValueNames(kCu, "Software\\Mevrix\\Agent"), Names{"Last"});
  EXPECT_EQ(registry.ReadValue(kLm, "Software\\Mevrix", "Id"), RegValue::Dword(42));
  EXPECT_EQ(registry.Subkeys(kLm, "Software\\Mevrix"), Names{});
  // The roots are apart: each file holds its own.
  EXPECT_FALSE(registry.KeyExists(kLm, "Software\\Mevrix\\Agent"));
}

TEST(LinuxRegistry, CreatesNothingUntilTheFirstChange) {
  LinuxFolders place;
  LinuxRegistry registry(place.folders);
  EXPECT_FALSE(registry.KeyExists(kLm, "Software\\Microsoft\\Windows NT\\CurrentVersion"));
  EXPECT_EQ(registry.ReadValue(kLm, "Software\\Microsoft\\Windows NT\\CurrentVersion", "ProductName"), std::nullopt);
  // Changes that find nothing to change must not create a file as a side effect.
  EXPECT_FALSE(registry.DeleteValue(kCu, "Software", "x"));
  EXPECT_FALSE(registry.DeleteKey(kLm, "Software\\Missing"));
  // The empty path is the root, which already exists. The call succeeds with nothing to save, so
  // the folder must still be empty afterwards.
  EXPECT_TRUE(registry.CreateKey(kCu, ""));
  EXPECT_EQ(test_support::FolderEntries(place.dir.path()), Names{});
}

// Covers the fallback for machine keys at both moments when the folder can turn out to be
// unusable: before the registry is constructed, and between construction and the first write. The
// second case fails if the location is settled for good in the constructor.
TEST(LinuxRegistry, KeepsMachineKeysInTheUserFolderWhenTheMachineFolderCannotBeMade) {
  for (const bool blocked_before_start : {true, false}) {
    SCOPED_TRACE(blocked_before_start ? "blocked before the start" : "blocked while running");
    LinuxFolders place;
    place.folders.machine = place.dir.File("blocker/mevrix");
    // A plain file in place of a parent folder makes creating the folder fail for root too, which
    // removing permissions would not do.
    auto block = [&] { WriteBytes(place.dir.File("blocker"), "a file where a folder should be"); };
    if (blocked_before_start) block();
    {
      LinuxRegistry registry(place.folders);
      if (!blocked_before_start) block();
      ASSERT_TRUE(registry.CreateKey(kLm, "Software\\Mevrix"));
      ASSERT_TRUE(registry.WriteValue(kLm, "Software\\Mevrix", "Id", RegValue::Dword(7)));
      // After the fallback, machine_file() must report the path really in use. The name differs
      // from registry.reg, so machine keys do not mix with the user's own in the same folder.
      EXPECT_EQ(registry.machine_file(), place.dir.File("config/mevrix/registry-machine.reg"));
    }
    EXPECT_TRUE(fs::exists(place.dir.File("config/mevrix/registry-machine.reg")));
    // A new instance meets the same blocked folder and must look in the fallback file to find the
    // value.
    LinuxRegistry registry(place.folders);
    EXPECT_EQ(registry.ReadValue(kLm, "Software\\Mevrix", "Id"), RegValue::Dword(7));
  }
}

// When a save fails, the change must be taken back in memory and the earlier file must survive
// byte for byte. Otherwise the running instance and the next one would disagree.
TEST(LinuxRegistry, UndoesAChangeItsFileCannotTake) {
  LinuxFolders place;
  LinuxRegistry registry(place.folders);
  // Both files are filled before the limit is set, so there is earlier content that a failed save
  // could damage.
  for (RegRoot root : {kLm, kCu}) {
    ASSERT_TRUE(registry.CreateKey(root, "Software\\Mevrix"));
    ASSERT_TRUE(registry.WriteValue(root, "Software\\Mevrix", "Kept", RegValue::Dword(1)));
  }
  const std::string machine_before = ReadBytes(registry.machine_file());
  const std::string user_before = ReadBytes(registry.user_file());
  {
    // The header alone takes 10 of the 16 bytes, so a file with these keys cannot fit. The limit
    // lasts to the end of this block.
    const FileSizeLimit full_disk(16);
    for (RegRoot root : {kLm, kCu}) {
      SCOPED_TRACE(root == kLm ? "machine" : "user");
      EXPECT_FALSE(registry.WriteValue(root, "Software\\Mevrix", "Lost", RegValue::String(std::string(100, 'x'))));
      EXPECT_EQ(registry.ValueNames(root, "Software\\Mevrix"), Names{"Kept"});
    }
  }
  EXPECT_EQ(ReadBytes(registry.machine_file()), machine_before);
  EXPECT_EQ(ReadBytes(registry.user_file()), user_before);
  // A failed write is not a reason to move to the fallback file, which is meant for a machine
  // folder that cannot be made.
  EXPECT_EQ(registry.machine_file(), place.dir.File("var/lib/mevrix/registry.reg"));
}

// Passing one byte less than the size leaves the last zero in place, so the text is terminated
// even if gethostname cuts the name. EXPECT is used because ASSERT cannot stand in a function that
// returns a value.
std::string HostName() {
  std::array<char, 256> name{};
  EXPECT_EQ(::gethostname(name.data(), name.size() - 1), 0);
  return name.data();
}

TEST(LinuxRegistry, ComputerNameKeyGivesTheHostNameReadOnly) {
  LinuxFolders place;
  {
    LinuxRegistry registry(place.folders);
    EXPECT_EQ(
        registry.ReadValue(kLm, "\\SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", "computername"),
        RegValue::String(HostName()));
    // The parents of the computer name key must exist and list it although nothing has been saved
    // yet.
    EXPECT_TRUE(registry.KeyExists(kLm, "System\\CurrentControlSet"));
    EXPECT_EQ(registry.Subkeys(kLm, "System\\CurrentControlSet\\Control"), Names{"ComputerName"});
    EXPECT_FALSE(registry.WriteValue(kLm, kComputerName, "ComputerName", RegValue::String("OTHER")));
    EXPECT_FALSE(registry.DeleteValue(kLm, kComputerName, "ComputerName"));
    // Deleting an ancestor would take the read-only value with it, so that is refused as well.
    EXPECT_FALSE(registry.DeleteKey(kLm, "System"));
    // Other values of the key are the agent's to keep.
    EXPECT_TRUE(registry.WriteValue(kLm, kComputerName, "Note", RegValue::String("mine")));
  }
  LinuxRegistry registry(place.folders);
  // The second instance joins the host name, which is supplied at run time, with the saved Note.
  EXPECT_EQ(registry.ValueNames(kLm, kComputerName), (Names{"ComputerName", "Note"}));
  EXPECT_EQ(registry.ReadValue(kLm, kComputerName, "ComputerName"), RegValue::String(HostName()));
  // The key now has a saved value as well as the supplied one, and must still be listed once.
  EXPECT_EQ(registry.Subkeys(kLm, "System\\CurrentControlSet\\Control"), Names{"ComputerName"});
}

TEST(LinuxRegistry, RunKeyValuesAreAutostartEntries) {
  LinuxFolders place;
  LinuxRegistry registry(place.folders);
  // The command holds a percent sign, quotes, a backslash and Cyrillic letters, so that escaping
  // and the change of encoding are both tested.
  const RegValue command = RegValue::String(Ru("/opt/mevrix/agent --каждые 50% \"C:\\Папка\""));
  EXPECT_FALSE(registry.KeyExists(kCu, kRun));
  // The Run key is missing until its folder is made, and a write must not make it, just as with an
  // ordinary key.
  EXPECT_FALSE(registry.WriteValue(kCu, kRun, "Mevrix", command));

  ASSERT_TRUE(registry.CreateKey(kCu, kRun));
  EXPECT_TRUE(fs::is_directory(place.autostart));
  EXPECT_TRUE(registry.KeyExists(kCu, "software\\microsoft\\windows\\currentversion\\run"));
  EXPECT_EQ(registry.Subkeys(kCu, "Software\\Microsoft\\Windows\\CurrentVersion"), Names{"Run"});

  ASSERT_TRUE(registry.WriteValue(kCu, kRun, Ru("Mevrix Агент"), command));
  // The file name is the value name in lower case, which makes spellings that differ only in case
  // lead to the same file. The original spelling is kept in the Name line.
  const std::string file = place.autostart + "/mevrix агент.desktop";
  const std::string entry = ReadBytes(file);
  for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Mevrix Агент\n",
                           "\nExec=/opt/mevrix/agent --каждые 50%% \"C:\\\\Папка\"\n"}) {
    EXPECT_NE(entry.find(line), std::string::npos) << line << " in\n" << entry;
  }
  EXPECT_EQ(registry.ValueNames(kCu, kRun), Names{Ru("Mevrix Агент")});
  // Reading must undo both escapes and the encoding, giving back the exact command that was
  // written.
  EXPECT_EQ(registry.ReadValue(kCu, kRun, Ru("MEVRIX АГЕНТ")), command);

  // A new value of that name replaces the entry instead of adding one.
  ASSERT_TRUE(registry.WriteValue(kCu, kRun, Ru("mevrix агент"), RegValue::String("/bin/true")));
  EXPECT_EQ(test_support::FolderEntries(place.autostart), Names{"mevrix агент.desktop"});
  EXPECT_EQ(registry.ReadValue(kCu, kRun, Ru("Mevrix Агент")), RegValue::String("/bin/true"));

  // An autostart entry holds a command line, so a number is refused. A folder of entries has no
  // place for subkeys, and the Run key itself cannot be deleted.
  EXPECT_FALSE(registry.WriteValue(kCu, kRun, "Number", RegValue::Dword(1)));
  EXPECT_FALSE(registry.CreateKey(kCu, std::string(kRun) + "\\Sub"));
  EXPECT_FALSE(registry.DeleteKey(kCu, kRun));

  ASSERT_TRUE(registry.DeleteValue(kCu, kRun, Ru("MEVRIX агент")));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(registry.ValueNames(kCu, kRun), Names{});
  EXPECT_FALSE(registry.DeleteValue(kCu, kRun, Ru("Mevrix Агент")));
  // The Run key is the folder, not a key of the registry file.
  EXPECT_FALSE(fs::exists(place.dir.File("config/mevrix")));
}

TEST(LinuxRegistry, RunKeyListsTheDesktopEntriesOfOtherPrograms) {
  LinuxFolders place;
  fs::create_directories(place.autostart);
  struct Entry {
    std::string file;
    std::string content;
  };
  // Each entry tests one rule: Name[ru] does not replace Name, Hidden=true leaves the entry out,
  // and a file without the .desktop ending is ignored. In noname.desktop, the Name in the comment
  // and the one in the other group do not count, so the value is named after the file.
  const std::vector<Entry> entries = {
      {"firefox.desktop", "[Desktop Entry]\nName=Firefox\nName[ru]=Огнелис\nExec=firefox %u\n"},
      {"hidden.desktop", "[Desktop Entry]\nName=Hidden\nExec=hidden\nHidden=true\n"},
      {"notes.txt", "[Desktop Entry]\nName=Notes\nExec=notes\n"},
      {"noname.desktop",
       "# no Name=\n[Desktop Entry]\r\nExec = tool\\s--flag 100%%\r\n[Desktop Action New]\nName=Action\n"},
      {"Загрузка.desktop", "[Desktop Entry]\nName=Загрузка\nExec=/usr/bin/загрузка\n"},
  };
  for (const auto& e : entries) WriteBytes(place.autostart + "/" + e.file, e.content);

  LinuxRegistry registry(place.folders);
  EXPECT_EQ(registry.ValueNames(kCu, kRun), (Names{"Firefox", "noname", Ru("Загрузка")}));
  struct Read {
    std::string name;
    std::optional<RegValue> value;
  };
  // The noname command has spaces around the equals sign and a carriage return at the end, both
  // dropped. Its \s turns into a space and its %% into %, while the %u of Firefox stays. Entries
  // left out of the list cannot be read by name either.
  const std::vector<Read> reads = {
      {"firefox", RegValue::String("firefox %u")},
      {"NONAME", RegValue::String("tool --flag 100%")},
      {Ru("загрузка"), RegValue::String(Ru("/usr/bin/загрузка"))},
      {"Hidden", std::nullopt},
      {"Notes", std::nullopt},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(shared::text::Cp1251ToUtf8(r.name));
    EXPECT_EQ(registry.ReadValue(kCu, kRun, r.name), r.value);
  }
  // The entry was not written by this registry, yet deleting its value removes the file. The
  // lookup goes by the Name line.
  ASSERT_TRUE(registry.DeleteValue(kCu, kRun, "Firefox"));
  EXPECT_FALSE(fs::exists(place.autostart + "/firefox.desktop"));
}

// A fixture folder with base exports, written as the tests need them.
struct Fixture {
  TempDir dir;
  // Built from dir, so it must be declared after it.
  std::string folder = dir.path().string();

  // Writing the same name again replaces the export on disk. It does not affect a registry that is
  // already open.
  void Base(const std::string& name, const std::string& bytes) const {
    fs::create_directories(dir.path() / "registry");
    WriteBytes(folder + "/registry/" + name, bytes);
  }
  // A failure is reported here but the test goes on with a null pointer, so callers must check the
  // result before using it.
  std::unique_ptr<FixtureRegistry> Open() const {
    auto registry = FixtureRegistry::Open(folder);
    EXPECT_TRUE(registry.ok()) << registry.error().Text();
    return registry.ok() ? std::move(*registry) : nullptr;
  }
};

TEST(FixtureRegistry, LoadsTheBaseExportsInNameOrder) {
  const Fixture fixture;
  // The files are written as b, a, c, so creation order cannot pass for name order. If a-real.reg
  // were applied after this one, Identifier would change back and CentralProcessor would return.
  fixture.Base("b-override.reg",
               "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System]\r\n\"Identifier\"=\"Later\"\r\n"
               "[-HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor]\r\n");
  fixture.Base("a-real.reg", ReadBytes(DataFile("hardware-description-system.reg")));
  fixture.Base("c-print.reg", ReadBytes(DataFile("control-print.reg")));
  // Parsing this text would make Open fail, so success shows that files without the .reg ending
  // are skipped.
  fixture.Base("notes.txt", "not an export");
  const auto registry = fixture.Open();
  ASSERT_TRUE(registry);
  EXPECT_EQ(registry->ReadValue(kLm, "Hardware\\Description\\System", "Identifier"), RegValue::String("Later"));
  EXPECT_FALSE(registry->KeyExists(kLm, "Hardware\\Description\\System\\CentralProcessor"));
  EXPECT_EQ(registry->ReadValue(kLm, "Hardware\\Description\\System\\BIOS", "BiosMajorRelease"), RegValue::Dword(0xff));
  EXPECT_EQ(registry->ReadValue(kLm, "System\\CurrentControlSet\\Control\\Print\\Monitors\\Local Port", "Driver"),
            RegValue::String("localspl.dll"));
  // Opening and reading must not write the state file; that is left to the first change.
  EXPECT_FALSE(fs::exists(registry->state_file()));
}

TEST(FixtureRegistry, SecondInstanceSeesWhatTheFirstLeft) {
  const Fixture fixture;
  const std::string base = ReadBytes(DataFile("control-print.reg"));
  fixture.Base("print.reg", base);
  const std::string monitors = "System\\CurrentControlSet\\Control\\Print\\Monitors";
  {
    const auto registry = fixture.Open();
    ASSERT_TRUE(registry);
    ASSERT_TRUE(registry->DeleteKey(kLm, monitors + "\\Local Port"));
    ASSERT_TRUE(
        registry->DeleteValue(kLm, "System\\CurrentControlSet\\Control\\Print\\Printers", "DefaultSpoolDirectory"));
    ASSERT_TRUE(registry->CreateKey(kCu, "Software\\Mevrix"));
    ASSERT_TRUE(registry->WriteValue(kCu, "Software\\Mevrix", "Runs", RegValue::Dword(1)));
    EXPECT_EQ(registry->state_file(), fixture.folder + "/registry.state.reg");
  }
  // Once there is a state, the base files are history.
  fixture.Base("print.reg", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\Software\\Late]\r\n");
  const auto registry = fixture.Open();
  ASSERT_TRUE(registry);
  EXPECT_FALSE(registry->KeyExists(kLm, monitors + "\\Local Port"));
  EXPECT_TRUE(registry->KeyExists(kLm, monitors));
  EXPECT_EQ(registry->ValueNames(kLm, "System\\CurrentControlSet\\Control\\Print\\Printers"), Names{});
  EXPECT_EQ(registry->ReadValue(kCu, "Software\\Mevrix", "Runs"), RegValue::Dword(1));
  EXPECT_FALSE(registry->KeyExists(kLm, "Software\\Late"));
  // This value was not touched by the first instance and is no longer in any base file. Finding it
  // shows that the state holds the whole tree and not just the changes.
  EXPECT_EQ(registry->ReadValue(
                kLm, "System\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Print Processors\\wineps",
                "Driver"),
            RegValue::String("wineps.drv"));
}

TEST(FixtureRegistry, UndoesAChangeTheStateFileCannotTake) {
  const Fixture fixture;
  fixture.Base("base.reg", "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Mevrix]\r\n\"Kept\"=\"1\"\r\n");
  const auto registry = fixture.Open();
  ASSERT_TRUE(registry);
  {
    // No state file exists yet, so both changes fail while creating the first one. The undo must
    // restore a deleted key together with its value, and no partial state may remain, since a
    // later Open would take it in place of the base.
    const FileSizeLimit full_disk(16);
    EXPECT_FALSE(registry->WriteValue(kCu, "Software\\Mevrix", "Lost", RegValue::String(std::string(100, 'x'))));
    EXPECT_FALSE(registry->DeleteKey(kCu, "Software\\Mevrix"));
  }
  EXPECT_EQ(registry->ValueNames(kCu, "Software\\Mevrix"), Names{"Kept"});
  EXPECT_FALSE(fs::exists(registry->state_file()));
}

TEST(FixtureRegistry, OpenFailsOnAFileThatIsNoExport) {
  const Fixture fixture;
  // An export with a header and no keys is valid, so the error must name bad.reg and not this
  // file.
  fixture.Base("good.reg", "REGEDIT4\r\n");
  fixture.Base("bad.reg", "\x01\x02 garbage");
  const auto registry = FixtureRegistry::Open(fixture.folder);
  ASSERT_FALSE(registry.ok());
  EXPECT_EQ(registry.error().where, fixture.folder + "/registry/bad.reg");

  // With no registry subfolder at all, Open succeeds and gives an empty tree, so base exports are
  // optional.
  const TempDir empty;
  const auto nothing = FixtureRegistry::Open(empty.path().string());
  ASSERT_TRUE(nothing.ok());
  EXPECT_EQ((*nothing)->Subkeys(kLm, ""), Names{});
}

}  // namespace
}  // namespace platform

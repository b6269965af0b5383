// The INI layer against the Windows profile functions: every sequence of operations of
// the table runs once through ProfileFile and once through GetPrivateProfileStringA,
// WritePrivateProfileStringA and GetPrivateProfileSectionNamesA, each on its own copy
// of the same file, and what they read and the bytes they leave must agree (the
// watchdog's ProfileView reads ProfileFile's copy alongside). A case where the two
// part on purpose says why, and the test checks that they still part there (so that
// the mark cannot outlive the difference) and, where only the look of lines differs,
// that both files still mean the same to the profile functions. Under another system
// code page than 1251 (run_under_wine.sh sets 1251) the one case that goes through it
// is left out.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "shared/ini/profile_file.h"
#include "shared/ini/profile_view.h"
#include "shared/text/codepage.h"

namespace shared::ini {
namespace {

enum class Op { kRead, kReadWide, kWrite, kDeleteKey, kEraseSection, kListKeys, kListSections, kListEntries, kReload };

struct Step {
  Op op;
  std::string section;
  std::string key;
  std::string value;  // the value written, or the default of a read
};

Step Read(std::string section, std::string key, std::string default_value = "<default>") {
  return {Op::kRead, std::move(section), std::move(key), std::move(default_value)};
}
// A read into a buffer far larger than the programs' 1024 bytes.
Step ReadWide(std::string section, std::string key) { return {Op::kReadWide, std::move(section), std::move(key), ""}; }
Step Write(std::string section, std::string key, std::string value) {
  return {Op::kWrite, std::move(section), std::move(key), std::move(value)};
}
Step DeleteKey(std::string section, std::string key) {
  return {Op::kDeleteKey, std::move(section), std::move(key), ""};
}
Step EraseSection(std::string section) { return {Op::kEraseSection, std::move(section), "", ""}; }
Step ListKeys(std::string section) { return {Op::kListKeys, std::move(section), "", ""}; }
Step ListEntries(std::string section) { return {Op::kListEntries, std::move(section), "", ""}; }
Step ListSections() { return {Op::kListSections, "", "", ""}; }
// Opens the file anew (ProfileFile) or drops the cached copy (the profile functions).
Step Reload() { return {Op::kReload, "", "", ""}; }

// Why the two part on purpose.
enum class Differs {
  kNo,
  // The programs fold every Cyrillic letter of code page 1251 when they look up names;
  // the profile functions under Wine fold Latin letters only.
  kCyrillicCase,
  // A line break inside a written value would split the entry (or smuggle in a section);
  // ProfileFile writes blanks in its place.
  kLineBreaks,
  // The profile functions rewrite every line of the file in their own form (blanks
  // around "=" dropped, blank lines dropped); ProfileFile changes only the lines it
  // writes, so a hand-edited file keeps its look, and puts a new key after the last
  // entry of its section, so a comment or blank line in front of the next header stays
  // with that header. What the lines mean stays the same.
  kUntouchedLines,
  // Erasing a section removes every section of that name: under Wine only the first
  // goes, and a later copy (an old [Config_changes] left by a hand edit) would take
  // its place.
  kRepeatedSections,
  // Blanks behind a written value are not written: no reader sees them. Wine writes
  // them and drops them at its next rewrite of the file.
  kValueTrailingBlanks,
  // A new section or key is written with its name trimmed, as every reader sees it;
  // Wine drops only the leading blanks. What the lines mean stays the same.
  kWrittenNames,
  // A line that begins with "=" has an empty key, and in the zero-separated key listing
  // of the profile functions the empty name ends the list. ProfileFile leaves the empty
  // name out and lists the keys behind it, so a stray hand-made line hides nothing.
  kEmptyName,
  // The profile functions return as much of a value as the caller's buffer holds; the
  // programs read into 1024 bytes, so ProfileFile returns at most 1023 characters.
  kReadLimit,
  // A line that is no UTF-8 in a file with the byte-order mark is code page 1251 text
  // (put there by a program that knew no better): ProfileFile reads it so and keeps
  // its bytes; Wine reads "?" and writes U+FFFD in their place, losing the text.
  kNoUtf8Line,
  // A line that begins with ";" is a comment to the programs. The profile functions
  // leave it out of the key listing too, yet find it under a key that begins with ";",
  // which no program asks for.
  kComments,
  // A default made of blanks only: the trailing blanks go, all of them; Wine keeps the
  // first character.
  kBlankDefault,
};

struct Case {
  const char* name;
  std::optional<std::string> file;  // nothing: the file does not exist
  std::vector<Step> steps;
  Differs differs = Differs::kNo;
  // The profile functions convert the file's UTF-8 through the system code page, so the
  // case holds where that is 1251 and is left out elsewhere.
  bool needs_code_page_1251 = false;
};

// What one side saw: a line per read or listing, then the file's bytes.
struct Outcome {
  std::vector<std::string> seen;
  std::string bytes;
};

constexpr const char* kNoFile = "<no file>";
constexpr size_t kWideBuffer = 65536;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return kNoFile;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += "|" + name;
  return out;
}

std::string Observation(const Step& step, const std::string& result) {
  switch (step.op) {
    case Op::kRead:
    case Op::kReadWide:
      return "read [" + step.section + "] " + step.key + " -> " + result;
    case Op::kListKeys:
      return "keys [" + step.section + "] -> " + result;
    case Op::kListEntries:
      return "entries [" + step.section + "] -> " + result;
    case Op::kListSections:
      return "sections -> " + result;
    default:
      return "";
  }
}

Outcome RunProfileFile(const Case& c, const std::string& path) {
  Outcome outcome;
  if (c.file) WriteBytes(path, *c.file);
  auto opened = ProfileFile::Open(path);
  EXPECT_TRUE(opened.ok());
  if (!opened.ok()) return outcome;
  ProfileFile file = std::move(*opened);
  for (const Step& step : c.steps) {
    switch (step.op) {
      case Op::kRead:
      case Op::kReadWide: {
        const std::string value = file.ReadString(step.section, step.key, step.value);
        // The watchdog reads the same files through ProfileView.
        const auto view = ProfileView::Open(path);
        EXPECT_EQ(view->ReadString(step.section, step.key, step.value), value);
        outcome.seen.push_back(Observation(step, value));
        break;
      }
      case Op::kWrite:
        file.WriteString(step.section, step.key, step.value);
        break;
      case Op::kDeleteKey:
        file.DeleteKey(step.section, step.key);
        break;
      case Op::kEraseSection:
        file.EraseSection(step.section);
        break;
      case Op::kListKeys: {
        const std::vector<std::string> keys = file.ReadKeys(step.section, kListingBufferBytes);
        const auto view = ProfileView::Open(path);
        const std::vector<std::string_view> viewed = view->ReadKeys(step.section, kListingBufferBytes);
        EXPECT_EQ(std::vector<std::string>(viewed.begin(), viewed.end()), keys);
        outcome.seen.push_back(Observation(step, Joined(keys)));
        break;
      }
      case Op::kListEntries:
        outcome.seen.push_back(Observation(step, Joined(file.ReadEntries(step.section))));
        break;
      case Op::kListSections:
        outcome.seen.push_back(Observation(step, Joined(file.ReadSections(kListingBufferBytes))));
        break;
      case Op::kReload: {
        auto again = ProfileFile::Open(path);
        EXPECT_TRUE(again.ok());
        if (again.ok()) file = std::move(*again);
        break;
      }
    }
    // The profile functions write through at once; so does the layer's user.
    EXPECT_TRUE(file.Flush().ok());
  }
  outcome.bytes = ReadBytes(path);
  return outcome;
}

std::vector<std::string> ZeroSeparated(const std::vector<char>& buffer, DWORD length) {
  std::vector<std::string> names;
  for (size_t pos = 0; pos < length && buffer[pos] != '\0';) {
    const std::string name(&buffer[pos]);
    names.push_back(name);
    pos += name.size() + 1;
  }
  return names;
}

std::string ProfileRead(const std::string& section, const std::string& key, const std::string& default_value,
                        const std::string& path, size_t buffer_bytes = kMaxValueLength + 1) {
  // The programs read a value into a buffer of 1024 bytes.
  std::vector<char> buffer(buffer_bytes);
  const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), default_value.c_str(), buffer.data(),
                                                static_cast<DWORD>(buffer.size()), path.c_str());
  return std::string(buffer.data(), length);
}

std::vector<std::string> ProfileKeys(const std::string& section, const std::string& path) {
  std::vector<char> buffer(kListingBufferBytes);
  const DWORD length = GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(),
                                                static_cast<DWORD>(buffer.size()), path.c_str());
  return ZeroSeparated(buffer, length);
}

std::vector<std::string> ProfileSections(const std::string& path) {
  std::vector<char> buffer(kListingBufferBytes);
  const DWORD length = GetPrivateProfileSectionNamesA(buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
  std::vector<std::string> names = ZeroSeparated(buffer, length);
  // The programs also list sections by reading without a section name.
  std::vector<char> other(kListingBufferBytes);
  const DWORD other_length =
      GetPrivateProfileStringA(nullptr, nullptr, "", other.data(), static_cast<DWORD>(other.size()), path.c_str());
  EXPECT_EQ(ZeroSeparated(other, other_length), names);
  return names;
}

// The entry listing as the agent builds it over the profile functions: the key list,
// each key read, empty values left out, a repeated key listed once.
std::vector<std::string> ProfileEntries(const std::string& section, const std::string& path) {
  std::vector<std::string> entries;
  std::vector<std::string> done;
  for (const std::string& key : ProfileKeys(section, path)) {
    bool repeated = false;
    for (const std::string& earlier : done) repeated = repeated || lstrcmpiA(earlier.c_str(), key.c_str()) == 0;
    if (repeated) continue;
    done.push_back(key);
    const std::string value = ProfileRead(section, key, "", path);
    if (!value.empty()) entries.push_back(key + "=" + value);
  }
  return entries;
}

void ProfileFlushCache(const std::string& path) { WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str()); }

Outcome RunProfileFunctions(const Case& c, const std::string& path) {
  Outcome outcome;
  if (c.file) WriteBytes(path, *c.file);
  for (const Step& step : c.steps) {
    const char* section = step.section.c_str();
    switch (step.op) {
      case Op::kRead:
        outcome.seen.push_back(Observation(step, ProfileRead(step.section, step.key, step.value, path)));
        break;
      case Op::kReadWide:
        outcome.seen.push_back(Observation(step, ProfileRead(step.section, step.key, step.value, path, kWideBuffer)));
        break;
      case Op::kWrite:
        EXPECT_TRUE(WritePrivateProfileStringA(section, step.key.c_str(), step.value.c_str(), path.c_str()));
        break;
      case Op::kDeleteKey:
        WritePrivateProfileStringA(section, step.key.c_str(), nullptr, path.c_str());
        break;
      case Op::kEraseSection:
        WritePrivateProfileStringA(section, nullptr, nullptr, path.c_str());
        break;
      case Op::kListKeys:
        outcome.seen.push_back(Observation(step, Joined(ProfileKeys(step.section, path))));
        break;
      case Op::kListEntries:
        outcome.seen.push_back(Observation(step, Joined(ProfileEntries(step.section, path))));
        break;
      case Op::kListSections:
        outcome.seen.push_back(Observation(step, Joined(ProfileSections(path))));
        break;
      case Op::kReload:
        ProfileFlushCache(path);
        break;
    }
  }
  ProfileFlushCache(path);
  outcome.bytes = ReadBytes(path);
  return outcome;
}

// What a file means to the profile functions: every section with every key and value.
std::vector<std::string> Meaning(const std::string& bytes, const std::string& path) {
  std::vector<std::string> meaning;
  if (bytes == kNoFile) return meaning;
  WriteBytes(path, bytes);
  ProfileFlushCache(path);
  for (const std::string& section : ProfileSections(path)) {
    meaning.push_back("[" + section + "]");
    for (const std::string& key : ProfileKeys(section, path))
      meaning.push_back(key + "=" + ProfileRead(section, key, "", path));
  }
  return meaning;
}

// The same through ProfileFile.
std::vector<std::string> OurMeaning(const std::string& bytes) {
  std::vector<std::string> meaning;
  if (bytes == kNoFile) return meaning;
  const ProfileFile file = ProfileFile::FromText(bytes);
  for (const std::string& section : file.ReadSections(kListingBufferBytes)) {
    meaning.push_back("[" + section + "]");
    for (const std::string& key : file.ReadKeys(section, kListingBufferBytes))
      meaning.push_back(key + "=" + file.ReadString(section, key, ""));
  }
  return meaning;
}

class ProfileCompat : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() / ("ini-profile-compat-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // A fresh name for every file, so that no cached copy of an earlier case is seen.
  std::string NewFile() { return (folder_ / ("f" + std::to_string(files_++) + ".ini")).string(); }

  std::filesystem::path folder_;
  int files_ = 0;
};

using text::Ru;

const std::string kLong(2000, 'x');

std::vector<Case> Cases() {
  const std::string bom = "\xEF\xBB\xBF";
  std::string many_sections;
  for (int i = 0; i < 1500; ++i) many_sections += "[S" + std::to_string(100000 + i) + "]\r\nk=v\r\n";
  std::string many_keys = "[Config_changes]\r\n";
  for (int i = 0; i < 700; ++i) many_keys += "21.12.2026 10:00:" + std::to_string(10000 + i) + "=m\r\n";
  return {
      {"plain reads, a missing key and a missing section give the default",
       "[Info]\r\nMAC_Addr=00A0C9123456\r\nComputer_Name=PC1\r\n",
       {Read("Info", "MAC_Addr"), Read("Info", "Computer_Name"), Read("Info", "IP_Addr"), Read("Computer", "CPU")}},
      {"a write replaces in place, a new key goes to the end of its section, a new section to the end of the file",
       "[Info]\r\nRecord_Date=1.12.2026\r\nSystem=old\r\n[Computer]\r\nCPU=486\r\n",
       {Write("Info", "Record_Date", "21.12.2026"), Write("Info", "InventoryNumber", "77"),
        Write("Sharing", "Docs", "C:\\Docs"), Read("Info", "InventoryNumber"), ListSections()}},
      {"the first write creates a missing file",
       std::nullopt,
       {Read("Info", "k"), ListSections(), Write("Info", "Record_Date", "write test"), Read("Info", "Record_Date")}},
      {"nothing but reads leaves a missing file missing", std::nullopt, {Read("Info", "k"), ListKeys("Info")}},
      {"a deleted key is gone; deleting a missing key or in a missing section changes nothing",
       "[S]\r\na=1\r\nb=2\r\nc=3\r\n",
       {DeleteKey("S", "b"), DeleteKey("S", "zz"), DeleteKey("T", "a"), Read("S", "b"), ListKeys("S")}},
      {"deleting the last key leaves the empty section",
       "[S]\r\nk=1\r\n[T]\r\nx=2\r\n",
       {DeleteKey("S", "k"), ListSections(), ListKeys("S")}},
      {"an erased section goes with all its lines; erasing a missing one changes nothing",
       "[A]\r\na=1\r\n[Gone]\r\nx=1\r\ny=2\r\n[B]\r\nb=1\r\n",
       {EraseSection("gone"), EraseSection("missing"), ListSections(), Read("Gone", "x")}},
      {"a repeated key: the first one is read, written and deleted; the listing shows both",
       "[S]\r\nk=first\r\nK=second\r\nother=3\r\n",
       {Read("S", "k"), ListKeys("S"), ListEntries("S"), Write("S", "K", "changed"), Read("S", "k"),
        DeleteKey("S", "k"), Read("S", "k")}},
      {"a repeated section: the first one is read and written, the listing names both",
       "[S]\r\nk=first\r\n[T]\r\nt=1\r\n[s]\r\nk=second\r\nonly=later\r\n",
       {Read("S", "k"), Read("S", "only"), ListSections(), ListKeys("S"), Write("s", "k", "new"),
        Write("S", "added", "1"), Read("s", "k")}},
      {"a repeated section: erasing removes every one of them",
       "[S]\r\nk=1\r\n[T]\r\nt=1\r\n[s]\r\nk=2\r\n",
       {EraseSection("S"), ListSections(), Read("S", "k")},
       Differs::kRepeatedSections},
      {"Latin letters are found without regard to case; a write keeps the spelling in the file",
       "[Info]\r\nMAC_Addr=1\r\n",
       {Read("INFO", "mac_addr"), Write("iNFO", "MAC_ADDR", "2"), Write("info", "New_Key", "3"), ListKeys("Info")}},
      {"Cyrillic names are found without regard to case",
       Ru("[Отдел]\r\nКлюч=1\r\n"),
       {Read(Ru("оТДЕЛ"), Ru("кЛЮЧ")), Write(Ru("ОТДЕЛ"), Ru("КЛЮЧ"), "2")},
       Differs::kCyrillicCase},
      {"ё and the Ukrainian and Belarusian letters are folded too",
       Ru("[Ёлка]\r\nїжак=1\r\nЎ=2\r\n"),
       {Read(Ru("ёлка"), Ru("ЇЖАК")), Read(Ru("ЁЛКА"), Ru("ў"))},
       Differs::kCyrillicCase},
      {"Cyrillic text in the exact case is read and written byte for byte",
       Ru("[Отдел]\r\nКлюч=значение\r\n"),
       {Read(Ru("Отдел"), Ru("Ключ")), Write(Ru("Отдел"), Ru("Ключ"), Ru("новое значение ё")),
        Write(Ru("Раздел"), Ru("Имя"), Ru("Иванов И.И.")), Read(Ru("Отдел"), Ru("Ключ")), ListSections()}},
      {"blanks around names and values are no part of them",
       "[S]\r\n  key \t=  some value \t\r\n\t other=x\r\n",
       {Read("S", "key"), Read(" S ", " key "), Read("S", "other"), ListKeys("S"), ListEntries("S")}},
      {"a header with blanks inside the brackets", "[ S ]\r\nk=v\r\n", {Read("S", "k"), ListSections()}},
      {"a value in quotes loses them on reading, a lone or mismatched quote stays",
       "[S]\r\na=\" padded \"\r\nb='x'\r\nc=\"x'\r\nd=\"\r\ne=\"\"\r\n",
       {Read("S", "a"), Read("S", "b"), Read("S", "c"), Read("S", "d"), Read("S", "e"), ListEntries("S")}},
      {"blanks in front of a written value are not written",
       "[S]\r\nold=1\r\n",
       {Write("S", "k", "  v"), Read("S", "k"), Write("S", "t", "\t v w"), Write("S", "old", " 1"),
        Write("S", "q", "\" quoted \""), Read("S", "q"), Write("S", "blank", "   "), Read("S", "blank", "d")}},
      {"blanks behind a written value are not written",
       "[S]\r\nold=1\r\n",
       {Write("S", "old", "1 "), Write("S", "k", "v \t"), Read("S", "k")},
       Differs::kValueTrailingBlanks},
      {"blanks behind a written value go when the profile functions rewrite the file",
       "[S]\r\n",
       {Write("S", "k", "v  "), Read("S", "k"), Write("S", "n", "1")}},
      {"blanks around a written section and key are not written",
       "[S]\r\nk=1\r\n",
       {Write(" S ", " k ", "2"), Write(" T\t", "\tn ", "3"), ListSections(), ListKeys("T"), Read("T", "n")},
       Differs::kWrittenNames},
      {"only the first = separates key and value",
       "[S]\r\nk=a=b\r\n",
       {Read("S", "k"), Write("S", "x", "1=2"), Read("S", "x")}},
      {"a key containing = reads the same before and after the file is opened again",
       "[S]\r\n",
       {Write("S", "a=b", "c"), Read("S", "a=b"), Read("S", "a"), ListKeys("S"), Reload(), Read("S", "a=b"),
        Read("S", "a")}},
      {"an empty value is read as empty, counts among the keys and not among the entries",
       "[S]\r\nempty=\r\nk=v\r\n",
       {Read("S", "empty"), ListKeys("S"), ListEntries("S"), Write("S", "cleared", ""), Read("S", "cleared"),
        ListKeys("S")}},
      {"a long value is written whole and read back cut to 1023 characters",
       "[S]\r\n",
       {Write("S", "k", kLong), Read("S", "k"), Read("S", "missing", kLong)}},
      {"a long value in quotes", "[S]\r\nk=\"" + kLong + "\"\r\n", {Read("S", "k")}},
      {"a long value is read cut whatever the buffer",
       "[S]\r\nk=" + kLong + "\r\n",
       {ReadWide("S", "k")},
       Differs::kReadLimit},
      {"the section listing holds what fits into 8192 bytes", many_sections, {ListSections(), Read("S101499", "k")}},
      {"the key listing holds what fits into 8192 bytes",
       many_keys,
       {ListKeys("Config_changes"), Read("Config_changes", "21.12.2026 10:00:10699")}},
      {"a last line without its end is read and ended by a write",
       "[S]\r\nk=v",
       {Read("S", "k"), Write("S", "n", "1"), Read("S", "n")}},
      {"a last header without its end takes a new key", "[A]\r\na=1\r\n[S]", {Write("S", "n", "1"), ListKeys("S")}},
      {"a file of LF line ends", "[S]\nk=v\nx=y\n", {Read("S", "x"), ListKeys("S")}},
      {"a UTF-8 byte-order mark hides no section",
       bom + "[Info]\r\nk=v\r\n[B]\r\nb=1\r\n",
       {Read("Info", "k"), ListSections(), ListKeys("Info")}},
      {"a UTF-8 byte-order mark stays in front when a key is written",
       bom + "[Info]\r\nk=v\r\n",
       {Write("Info", "k", "w"), Write("Info", "added", "1"), Read("Info", "added")}},
      {"a file with the mark is UTF-8: it is read in 1251 and written in UTF-8",
       bom + "[Info]\r\nk=\xD0\xB4\xD0\xB0\r\ncjk=\xE4\xB8\xAD\r\n[\xD0\x9E\xD1\x82\xD0\xB4\xD0\xB5\xD0\xBB]\r\n"
             "\xD0\x98\xD0\xBC\xD1\x8F=\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\r\n",
       {Read("Info", "k"), Read("Info", "cjk"), ListSections(), ListKeys(Ru("Отдел")), Read(Ru("Отдел"), Ru("Имя")),
        Write("Info", "n", Ru("ещё")), Write(Ru("Отдел"), Ru("Имя"), Ru("Петров")), Write(Ru("Новый"), "k", "1"),
        Write("Info", "k", Ru("да")), Read("Info", "n")},
       Differs::kNo,
       true},
      {"a 1251 line in a file with the mark",
       bom + "[Info]\r\nk=" + Ru("да") + "\r\n",
       {Read("Info", "k"), Write("Info", "n", "1")},
       Differs::kNoUtf8Line},
      {"a default loses its trailing spaces, not its tabs or leading blanks",
       "[S]\r\nk=v\r\n",
       {Read("S", "missing", "def  "), Read("T", "k", "  padded  "), Read("S", "missing", "tab\t"),
        Read("S", "missing", "")}},
      {"a default of blanks only", "[S]\r\nk=v\r\n", {Read("S", "missing", "   ")}, Differs::kBlankDefault},
      {"writing the stored value leaves a hand-formatted line as it stands",
       "[S]\r\nk = v \r\nq  =\t'x'\r\n",
       {Write("S", "k", "v"), Write("S", "q", "'x'"), Read("S", "k")}},
      {"lines a write does not touch keep their look",
       "; written by hand\r\n[S]\r\nk = v \r\n\r\nx=1\r\n",
       {Write("S", "x", "2"), Read("S", "k"), Read("S", "x")},
       Differs::kUntouchedLines},
      {"a line break inside a value cannot split the entry",
       "[S]\r\n",
       {Write("S", "k", "one\r\n[Injected]\r\nx=1"), Reload(), ListSections(), Read("S", "k")},
       Differs::kLineBreaks},
      {"a comment line is no entry in the key listing",
       "[S]\r\n;k=v\r\nk2=v2\r\n",
       {ListKeys("S"), ListEntries("S"), Read("S", "k")}},
      {"a comment line is not read under its key", "[S]\r\n;k=v\r\n", {Read("S", ";k")}, Differs::kComments},
      {"a line without = is no key of the listing and reads as the default",
       "[S]\r\nno equals here\r\nk=v\r\n",
       {ListKeys("S"), Read("S", "no equals here"), Write("S", "n", "1")}},
      {"a line that begins with =",
       "[S]\r\n=v\r\nk=1\r\n",
       {ListKeys("S"), Read("S", ""), ListEntries("S")},
       Differs::kEmptyName},
      {"entries before the first header belong to no section",
       "k=v\r\n[S]\r\nx=1\r\n",
       {ListSections(), Read("S", "k"), Write("S", "y", "2")}},
      {"a header followed by other text",
       "[S] trailing\r\nk=v\r\n[T\r\nt=1\r\n",
       {ListSections(), Read("S", "k"), Read("S", "t"), Read("T", "t")}},
      {"a new key goes after the last entry of its section, before the blank line",
       "[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n",
       {Write("A", "a2", "2"), ListKeys("A")},
       Differs::kUntouchedLines},
      {"a repeated section: a key is deleted from the first one only",
       "[S]\r\nk=1\r\n[s]\r\nk=2\r\n",
       {DeleteKey("S", "k"), Read("S", "k"), ListKeys("s")}},
      {"a repeated section: a key only the later one holds is written into the first",
       "[S]\r\na=1\r\n[s]\r\nk=2\r\n",
       {Read("S", "k"), Write("S", "k", "3"), Read("s", "k")}},
      {"a key standing alone on its line",
       "[S]\r\nk\r\nx=1\r\n",
       {Read("S", "k"), ListKeys("S"), Write("S", "K", "v"), Read("S", "k"), ListKeys("S")}},
      {"a key alone on its line hides a later entry of it",
       "[S]\r\nk\r\nk=v\r\nx=1\r\n",
       {Read("S", "k"), ListKeys("S"), ListEntries("S"), DeleteKey("S", "K"), Read("S", "k"), ListKeys("S")}},
      {"an empty file takes a write", "", {ListSections(), Write("S", "k", "v"), Read("S", "k")}},
      {"a file of CR line ends", "[S]\rk=v\rx=y\r", {Read("S", "x"), ListKeys("S")}},
      {"a new key goes after the last entry, before a comment that ends the section",
       "[S]\r\nk=1\r\n; note\r\n[T]\r\nt=1\r\n",
       {Write("S", "n", "2"), ListKeys("S")},
       Differs::kUntouchedLines},
      {"a header with nothing between the brackets starts a section no name reaches",
       "[S]\r\na=1\r\n[]\r\nb=2\r\n[ ]\r\nc=3\r\n[][\r\nd=4\r\n",
       {Read("S", "b"), Read("S", "d"), ListKeys("S"), ListSections()}},
      {"an empty section takes a new key", "[A]\r\n[B]\r\nb=1\r\n", {Write("A", "a", "1"), ListKeys("A")}},
  };
}

TEST_F(ProfileCompat, OperationSequencesAgreeWithTheProfileFunctions) {
  // The case rules and the 1251 bytes of the table hold when the system code page is 1251.
  RecordProperty("AnsiCodePage", static_cast<int>(GetACP()));
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    if (c.needs_code_page_1251 && GetACP() != 1251) {
      std::cout << "left out (the system code page is " << GetACP() << ", not 1251): " << c.name << "\n";
      continue;
    }
    const Outcome ours = RunProfileFile(c, NewFile());
    const Outcome theirs = RunProfileFunctions(c, NewFile());
    // Whatever ProfileFile leaves, the profile functions read as ProfileFile does, but
    // where the two read a line apart on purpose.
    if (c.differs != Differs::kEmptyName && c.differs != Differs::kNoUtf8Line) {
      EXPECT_EQ(Meaning(ours.bytes, NewFile()), OurMeaning(ours.bytes));
    }
    switch (c.differs) {
      case Differs::kNo:
        EXPECT_EQ(ours.seen, theirs.seen);
        EXPECT_EQ(ours.bytes, theirs.bytes);
        break;
      case Differs::kUntouchedLines:
      case Differs::kWrittenNames:
      case Differs::kValueTrailingBlanks:
        EXPECT_EQ(ours.seen, theirs.seen);
        EXPECT_NE(ours.bytes, theirs.bytes) << "the two agree now; the case needs no mark";
        EXPECT_EQ(Meaning(ours.bytes, NewFile()), Meaning(theirs.bytes, NewFile()));
        break;
      case Differs::kCyrillicCase:
      case Differs::kLineBreaks:
      case Differs::kRepeatedSections:
      case Differs::kComments:
      case Differs::kBlankDefault:
      case Differs::kEmptyName:
      case Differs::kNoUtf8Line:
      case Differs::kReadLimit:
        EXPECT_TRUE(ours.seen != theirs.seen || ours.bytes != theirs.bytes)
            << "the two agree now; the case needs no mark";
        break;
    }
  }
}

// Files in the form the agent writes (no blanks around "=", no comments, no blank lines,
// no section twice) and random operations on them: here the two must agree on every
// read and every byte.
TEST_F(ProfileCompat, RandomOperationsOnAgentFilesAgreeWithTheProfileFunctions) {
  const std::vector<std::string> sections = {"Info", "INFO", "Computer", "Config_changes", "A", "a"};
  const std::vector<std::string> keys = {"MAC_Addr", "mac_addr", "k", "K", "Drive_3", "a=b", "x"};
  const std::vector<std::string> values = {"1", "v", "a=b", "\"q\"", "'q'", "", "two words", "C:\\", kLong, "0x1F"};
  std::mt19937 random(18);
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  for (int round = 0; round < 80; ++round) {
    Case c{"random", std::string(), {}};
    for (const char* section : {"Info", "Computer", "A"}) {
      if (random() % 3 == 0) continue;
      *c.file += std::string("[") + section + "]\r\n";
      for (unsigned n = random() % 4; n > 0; --n) {
        const std::string key = pick(keys);
        if (key.find('=') == std::string::npos) *c.file += key + "=" + pick(values) + "\r\n";
      }
    }
    for (unsigned n = 4 + random() % 8; n > 0; --n) {
      switch (random() % 8) {
        case 0:
        case 1:
          c.steps.push_back(Read(pick(sections), pick(keys)));
          break;
        case 2:
        case 3:
          c.steps.push_back(Write(pick(sections), pick(keys), pick(values)));
          break;
        case 4:
          c.steps.push_back(DeleteKey(pick(sections), pick(keys)));
          break;
        case 5:
          c.steps.push_back(EraseSection(pick(sections)));
          break;
        case 6:
          c.steps.push_back(ListKeys(pick(sections)));
          break;
        default:
          c.steps.push_back(random() % 2 ? ListSections() : ListEntries(pick(sections)));
          break;
      }
    }
    SCOPED_TRACE("round " + std::to_string(round) + ", file:\n" + *c.file);
    const Outcome ours = RunProfileFile(c, NewFile());
    const Outcome theirs = RunProfileFunctions(c, NewFile());
    EXPECT_EQ(ours.seen, theirs.seen);
    EXPECT_EQ(ours.bytes, theirs.bytes);
  }
}

const std::vector<std::string> kOddPieces = {"[", "]", "=", " ", "\t",   "\"", "'",  "a", "A",
                                             "b", "S", "s", "k", "\r\n", "\n", "\r", ";"};

std::string OddText(std::mt19937& random) {
  std::string text = "[S]\r\n";
  for (int n = static_cast<int>(random() % 60); n > 0; --n) text += kOddPieces[random() % kOddPieces.size()];
  return text;
}

// An empty key ends the profile functions' key listing on purpose (Differs::kEmptyName).
bool HasEmptyKey(const std::string& text) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
    const size_t first = text.find_first_not_of(" \t", pos);
    if (first < end && text[first] == '=') return true;
    pos = end + 1;
  }
  return false;
}

// Hand-made text of every odd shape: the profile functions and ProfileFile list and read
// it alike.
TEST_F(ProfileCompat, RandomTextReadsAsTheProfileFunctionsReadIt) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const std::string text = OddText(random);
    if (HasEmptyKey(text)) continue;
    SCOPED_TRACE("round " + std::to_string(round) + ", text: " + ::testing::PrintToString(text));
    EXPECT_EQ(Meaning(text, NewFile()), OurMeaning(text));
  }
}

// Lines whose meaning Wine changes when it rewrites a file (Differs::kUntouchedLines): a
// header with nothing between its brackets is dropped, so the lines under it join the
// section before; a line that begins with "[" and has no "]" is written back in a form
// that reads otherwise.
bool WineRewriteChangesMeaning(const std::string& text) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
    const std::string line = text.substr(pos, end - pos);
    const size_t open = line.find_first_not_of(" \t");
    if (open != std::string::npos && line[open] == '[') {
      const size_t close = line.rfind(']');
      if (close == std::string::npos || close < open || line.find_first_not_of(" \t", open + 1) == close) return true;
    }
    pos = end + 1;
  }
  return false;
}

// Writes and deletes into hand-made text: the lines may keep another look, but each side
// reads the file it left as the other reads its own.
TEST_F(ProfileCompat, WritesIntoRandomTextMeanTheSameAsTheProfileFunctionsWrites) {
  const std::vector<std::string> sections = {"S", "s", "a", "A b", "k"};
  const std::vector<std::string> keys = {"a", "A", "b", "k", "S", "a b", "ab"};
  std::mt19937 random(9);
  for (int round = 0; round < 200; ++round) {
    Case c{"random", OddText(random), {}};
    if (HasEmptyKey(*c.file) || WineRewriteChangesMeaning(*c.file)) continue;
    for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) {
      const std::string section = sections[random() % sections.size()];
      const std::string key = keys[random() % keys.size()];
      if (random() % 4 == 0)
        c.steps.push_back(DeleteKey(section, key));
      else
        c.steps.push_back(Write(section, key, "v" + std::to_string(n)));
      c.steps.push_back(Read(section, key));
    }
    SCOPED_TRACE("round " + std::to_string(round) + ", text: " + ::testing::PrintToString(*c.file));
    const Outcome ours = RunProfileFile(c, NewFile());
    const Outcome theirs = RunProfileFunctions(c, NewFile());
    EXPECT_EQ(ours.seen, theirs.seen);
    EXPECT_EQ(OurMeaning(ours.bytes), Meaning(theirs.bytes, NewFile()));
  }
}

}  // namespace
}  // namespace shared::ini

/*
 * Checks the translation between .reg files and the RegFile model in both directions. Parsing is
 * compared with hand-built models for REGEDIT4 and version 5 input, fed with damaged bytes, and
 * run on real exports. Writing is compared with exact text and then parsed again, which must give
 * an equal model. Small builders such as Key, Set and Deleted keep the expected models short,
 * while Crlf and Utf16File turn source literals into the bytes a file would hold. Order counts
 * throughout: keys and values are compared in file order.
 */
#include "platform/common/reg_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>

#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace platform {

// Failures show the model, not a byte dump.
void PrintTo(const RegFile& file, std::ostream* out) {
  // Shows bytes outside printable ASCII as \xNN, so code page letters stay readable in any
  // terminal.
  auto text = [](const std::string& bytes) {
    std::string shown;
    // unsigned char matters: as a negative char, 0xDF would be widened and print as ffffffdf,
    // overrunning the two digits expected.
    for (unsigned char c : bytes) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    return shown;
  };
  for (const auto& key : file.keys) {
    *out << "\n[" << (key.remove ? "-" : "") << (key.root == RegRoot::kLocalMachine ? "LM" : "CU") << ":"
         << text(key.path) << "]";
    for (const auto& entry : key.entries) {
      *out << "\n  '" << text(entry.name) << "' ";
      // A missing value means the entry deletes that name; a present one with empty data is
      // printed as '' and is a different thing.
      if (entry.value) {
        *out << "type " << static_cast<int>(entry.value->type) << " '" << text(entry.value->data) << "'";
      } else {
        *out << "deleted";
      }
    }
  }
}

namespace {

using shared::text::Ru;
using namespace std::string_literals;

constexpr RegRoot kLm = RegRoot::kLocalMachine;
constexpr RegRoot kCu = RegRoot::kCurrentUser;

// The `false` is the `remove` flag; Removed builds the same struct with `true` and no entries.
RegFileKey Key(RegRoot root, std::string path, std::vector<RegFileEntry> entries = {}) {
  return {root, std::move(path), false, std::move(entries)};
}
RegFileKey Removed(RegRoot root, std::string path) { return {root, std::move(path), true, {}}; }
RegFileEntry Set(std::string name, RegValue value) { return {std::move(name), std::move(value)}; }
// Plain text means a string value; other types go through the RegValue overload. An empty name is
// the key's default value, written as @ in the file.
RegFileEntry Set(std::string name, std::string text) { return {std::move(name), RegValue::String(std::move(text))}; }
// No value at all marks a deletion, the `"name"=-` line.
RegFileEntry Deleted(std::string name) { return {std::move(name), std::nullopt}; }
// The data is taken as the model holds it, so string types are given without a terminating NUL,
// while multi-strings keep theirs.
RegValue Typed(RegType type, std::string data) { return {type, std::move(data)}; }
std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

// A regedit 5 file: UTF-16LE with byte-order mark and CR LF line ends.
std::string Utf16File(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  // Low byte first, as the FF FE mark announces.
  auto unit = [&](char32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells the length of the UTF-8 sequence. Input has to be valid UTF-8, since
    // continuation bytes are not checked.
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    // Each further byte adds six bits: E4 B8 AD starts with 4, becomes 0x138 and then 0x4E2D.
    for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    // Literals in this source end lines with a bare LF, so the CR is added here; Crlf does the
    // same for one-byte text.
    if (code == '\n') unit('\r');
    // Code points beyond 16 bits take two units: U+1F600 leaves 0xF600, which splits into D83D and
    // DE00.
    if (code >= 0x10000) {
      unit(0xD800 + ((code - 0x10000) >> 10));
      unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      unit(code);
    }
  }
  return out;
}

std::string Crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// TEST_DATA_DIR is a macro supplied by the build; it must expand to a string literal.
std::string ReadData(const std::string& name) {
  return test_support::ReadBytes(std::string(TEST_DATA_DIR) + "/registry/" + name);
}

struct ParseCase {
  std::string name;
  std::string bytes;
  RegFile expected;
};

TEST(RegFile, ParseGivesTheModelOfEveryLineForm) {
  // In version 5 files, hex strings are UTF-16 and shrink on conversion: 2f,04 is U+042F, byte
  // 0xDF in code page 1251, so ten bytes of hex(7) become five. A character the code page lacks
  // turns into one question mark, even when it took two UTF-16 units. In the garbage case "y" has
  // nine digits, one too many for a dword, while dword:1 in an earlier case shows that fewer than
  // eight are accepted.
  const std::vector<ParseCase> cases = {
      {"string escapes and the default value",
       Crlf(R"(REGEDIT4

[HKEY_CURRENT_USER\Software\Test]
"quote \"name\""="C:\\dir\\"
"unknown escape"="a\nb"
@="default"
)"),
       {{Key(kCu, "Software\\Test",
             {Set("quote \"name\"", "C:\\dir\\"), Set("unknown escape", "a\\nb"), Set("", "default")})}}},
      {"dwords in either case and short",
       Crlf("REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=dword:0000abcd\n\"b\"=DWORD:FFFFFFFF\n\"c\"=dword:1\n"),
       {{Key(
           kLm, "A",
           {Set("a", RegValue::Dword(0xabcd)), Set("b", RegValue::Dword(0xffffffff)), Set("c", RegValue::Dword(1))})}}},
      {"hex types with code page 1251 text",
       Crlf(R"(REGEDIT4
[HKEY_LOCAL_MACHINE\A]
"bin"=hex:01,02,\
    03,ff
"empty"=hex:
"exp"=hex(2):25,53,59,53,25,00
"multi"=hex(7):61,00,e0,00,00
"sz"=hex(1):61,0d,0a,62,00
"dw"=hex(4):01,02,00,00
"qword"=hex(b):01,00,00,00,00,00,00,00
"none"=hex(0):
)"),
       {{Key(kLm, "A",
             {Set("bin", Typed(RegType::kBinary, Bytes({1, 2, 3, 0xff}))), Set("empty", Typed(RegType::kBinary, "")),
              Set("exp", Typed(RegType::kExpandString, "%SYS%")),
              Set("multi", Typed(RegType::kMultiString, Bytes({'a', 0, 0xe0, 0, 0}))),
              Set("sz", Typed(RegType::kString, "a\r\nb")), Set("dw", RegValue::Dword(0x201)),
              Set("qword", Typed(RegType::kOther, Bytes({1, 0, 0, 0, 0, 0, 0, 0}))),
              Set("none", Typed(RegType::kOther, ""))})}}},
      {"continuation on the last line",
       "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:01,\\",
       {{Key(kLm, "A", {Set("a", Typed(RegType::kBinary, "\x01"))})}}},
      {"deletions; values after a deleted key belong to no key",
       Crlf(R"(REGEDIT4
[HKEY_LOCAL_MACHINE\Software\A]
"gone"=-
@=-
[-HKEY_LOCAL_MACHINE\Software\B]
"orphan"="dropped"
)"),
       {{Key(kLm, "Software\\A", {Deleted("gone"), Deleted("")}), Removed(kLm, "Software\\B")}}},
      {"abbreviated roots, empty path parts, other roots skipped",
       Ru(R"(REGEDIT4
[HKLM\Software\\X\]
"a"="1"
[hkcu]
"b"="2"
[HKEY_CLASSES_ROOT\.txt]
"c"="3"
[HKEY_CURRENT_USER\Ключ]
"Имя"="Значение"
)"),
       {{Key(kLm, "Software\\X", {Set("a", "1")}), Key(kCu, "", {Set("b", "2")}),
         Key(kCu, Ru("Ключ"), {Set(Ru("Имя"), Ru("Значение"))})}}},
      {"comments, blanks and LF line ends",
       "REGEDIT4\n; comment\n  [HKEY_CURRENT_USER\\A]  \n\t\"a\" = \"1\"\n;\"b\"=\"2\"\n   \n",
       {{Key(kCu, "A", {Set("a", "1")})}}},
      {"garbage lines are skipped",
       Crlf(R"(REGEDIT4
"early"="before any key"
[HKEY_CURRENT_USER\A]
"ok"="1"
"open"="no end
"x"=dword:xyz
"y"=dword:123456789
"z"=hex:1,zz
"w"=hex(2:00
"v"=hex:01,,02
"u"="b" trailing
"t"
"s"=unknown:1
random text
=
"r"="2"
[HKEY_CURRENT_USER\B
"lost"="after a broken key line"
)"),
       {{Key(kCu, "A", {Set("ok", "1"), Set("r", "2")})}}},
      {"version 5: UTF-16 text, unmappable characters, UTF-16 hex data",
       Utf16File(R"(Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Программы]
"Имя"="Значение 中😀"
"exp"=hex(2):25,00,41,00,25,00,00,00
"multi"=hex(7):2f,04,00,00,62,00,00,00,00,00
)"),
       {{Key(kCu, Ru("Программы"),
             {Set(Ru("Имя"), Ru("Значение ??")), Set("exp", Typed(RegType::kExpandString, "%A%")),
              Set("multi", Typed(RegType::kMultiString, Bytes({0xdf, 0, 'b', 0, 0})))})}}},
      {"UTF-8 with byte-order mark",
       "\xEF\xBB\xBFREGEDIT4\r\n[HKEY_CURRENT_USER\\\xD0\xAF]\r\n",
       {{Key(kCu, Ru("Я"))}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = ParseRegFile(c.bytes);
    // ASSERT, because dereferencing a failed result below would have no model to compare.
    ASSERT_TRUE(parsed.ok()) << parsed.error().Text();
    EXPECT_EQ(*parsed, c.expected);
  }
}

TEST(RegFile, ParseFailsWhenTheHeaderIsMissing) {
  // A file with a mark but no text counts as having no header, just like an empty one. Keys alone
  // are not enough either: without a header the whole file is refused, while bad lines after a
  // header are merely skipped.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"blank lines only", "\r\n  \r\n"},
      {"keys without header", "[HKEY_CURRENT_USER\\A]\r\n\"a\"=\"1\"\r\n"},
      {"unknown version", "REGEDIT5\r\n"},
      {"byte-order mark only", "\xFF\xFE"},
      {"UTF-16 text without header", Utf16File("[HKEY_CURRENT_USER\\A]\n")},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ParseRegFile(bytes).ok());
  }
}

// The parser reads exports written by anything; a broken file must never take the
// agent down.
TEST(RegFile, ParseSurvivesTruncatedAndMangledFiles) {
  const std::string real = ReadData("control-print.reg");
  ASSERT_FALSE(real.empty());
  // Steps of 3 reach odd and even sizes, so two-byte units also get cut in half. Results are
  // dropped here and below: failing to parse is allowed, and the test passes if the calls return.
  for (size_t size = 0; size <= real.size(); size += 3) (void)ParseRegFile(real.substr(0, size));

  // Written output gives a second starting point, in one-byte text, so the damage reaches that
  // reading path as well.
  const std::string ansi = WriteRegFile(*ParseRegFile(real));
  // The fixed seed makes a crash repeatable: std::mt19937 gives the same sequence on every
  // platform.
  std::mt19937 random(12345);
  for (int round = 0; round < 2000; ++round) {
    // Even rounds damage the real export, odd rounds the rewritten one.
    std::string bytes = round % 2 ? ansi : real;
    // One to eight bytes are overwritten in place. Length stays the same, and one position may be
    // hit twice.
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i) {
      const size_t at = random() % bytes.size();
      // Characters with a meaning in the format. About half of the changes draw from these, since
      // purely random bytes would seldom disturb quoting or brackets.
      static constexpr char kTricky[] = {'\\', '"', '[', ']', '=', ',', '\n', '\0', '(', ')', ':', '-', '@'};
      bytes[at] = random() % 2 ? kTricky[random() % sizeof kTricky] : static_cast<char>(random());
    }
    (void)ParseRegFile(bytes);
  }
}

TEST(RegFile, WriteGivesRegedit4Text) {
  const RegFile file{{Key(kCu, "Software\\A", {Set("", "x"), Set("n", RegValue::Dword(0xabcd)), Deleted("old")}),
                      Removed(kLm, "Software\\B"),
                      Key(kLm, "", {Set("bin", Typed(RegType::kBinary, Bytes({0, 0xff})))})}};
  // A blank line precedes each key and another ends the file. Dwords are padded to eight
  // lower-case digits, and a key without a path is just its root.
  EXPECT_EQ(WriteRegFile(file),
            "REGEDIT4\r\n"
            "\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n@=\"x\"\r\n\"n\"=dword:0000abcd\r\n\"old\"=-\r\n"
            "\r\n[-HKEY_LOCAL_MACHINE\\Software\\B]\r\n"
            "\r\n[HKEY_LOCAL_MACHINE]\r\n\"bin\"=hex:00,ff\r\n"
            "\r\n");
}

TEST(RegFile, WriteThenParseGivesTheSameModel) {
  std::string long_binary;
  // 300 values wrap past 255, so all byte values occur, and the list is long enough to need
  // continuation lines.
  for (int i = 0; i < 300; ++i) long_binary += static_cast<char>(i);
  // At 90 characters the name alone exceeds the 80 columns, so its line cannot be wrapped to fit.
  const std::string long_name(90, 'n');
  // Chosen for what can get lost on the way: quotes and backslashes in names and paths, line
  // breaks and a NUL inside a string, empty data of several types, deletions, and a key with an
  // empty path. The last key repeats the path of the first and must come back as a separate entry,
  // not merged with it.
  const RegFile file{{
      Key(kLm, "Software\\Quotes \"and\" \\ slashes",
          {Set("", "default"), Set("a\\\"b", "C:\\dir\\\"x\""), Set(Ru("Имя"), Ru("Значение ёЁ")),
           Set("lines", "one\r\ntwo\nthree\0four"s), Set("dword", RegValue::Dword(0xfffffffe)),
           Set("bin", Typed(RegType::kBinary, long_binary)), Set("empty bin", Typed(RegType::kBinary, "")),
           Set(long_name, Typed(RegType::kBinary, long_binary)),
           Set("expand", Typed(RegType::kExpandString, Ru("%ПУТЬ%\\x"))),
           Set("multi", Typed(RegType::kMultiString, "a\0b\0\0"s)),
           Set("empty multi", Typed(RegType::kMultiString, "")), Set("other", Typed(RegType::kOther, Bytes({1, 2, 3}))),
           Deleted("gone"), Deleted("")}),
      Removed(kCu, "Software\\Old"),
      Key(kCu, ""),
      Key(kCu, Ru("Программы\\Ключ"), {Set("a", "1")}),
      Key(kLm, "Software\\Quotes \"and\" \\ slashes", {Set("again", "2")}),
  }};
  const std::string text = WriteRegFile(file);
  const auto parsed = ParseRegFile(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error().Text();
  // Equality covers order and types too, so a string that had to be written in another form must
  // still come back as a string.
  EXPECT_EQ(*parsed, file);

  // Regedit's own limits: CR LF everywhere, hex lists wrapped near 80 columns.
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    // ASSERT ends the loop here: with npos, the line and the next start would be computed from a
    // wrapped number.
    ASSERT_NE(end, std::string::npos) << "line without CR LF at " << start;
    const std::string line = text.substr(start, end - start);
    // Finds an LF without its CR, since the search above stops only at the full pair.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    // Exempts just the first line of the overlong name; its continuation lines do not contain the
    // name and are still measured.
    if (line.find(long_name) == std::string::npos) {
      EXPECT_LE(line.size(), 80u) << line;
    }
    // Skips the CR LF pair. The text ends with one, so `start` finally equals the size and the
    // loop stops.
    start = end + 2;
  }
}

TEST(RegFile, ParseReadsRealExports) {
  const auto print = ParseRegFile(ReadData("control-print.reg"));
  ASSERT_TRUE(print.ok()) << print.error().Text();
  // The count comes first and is an ASSERT, because the fixed indexes below would run past a
  // shorter list.
  ASSERT_EQ(print->keys.size(), 13u);
  // A key listed without values of its own is kept as an entry with none.
  EXPECT_EQ(print->keys[0], Key(kLm, "SYSTEM\\CurrentControlSet\\Control\\Print"));
  EXPECT_EQ(print->keys[5],
            Key(kLm, "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows 4.0\\Print Processors\\winprint",
                {Set("Driver", "winprint.dll")}));
  EXPECT_EQ(print->keys.back(), Key(kLm, "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers",
                                    {Set("DefaultSpoolDirectory", "C:\\windows\\system32\\spool\\printers")}));

  const auto hardware = ParseRegFile(ReadData("hardware-description-system.reg"));
  ASSERT_TRUE(hardware.ok()) << hardware.error().Text();
  ASSERT_EQ(hardware->keys.size(), 34u);
  // The total over all keys catches lines dropped in places that the spot checks below do not
  // touch.
  size_t values = 0;
  for (const auto& key : hardware->keys) values += key.entries.size();
  EXPECT_EQ(values, 106u);
  EXPECT_EQ(hardware->keys[0], Key(kLm, "HARDWARE\\DESCRIPTION\\System", {Set("Identifier", "AT compatible")}));
  const auto& bios = hardware->keys[1];
  EXPECT_EQ(bios.path, "HARDWARE\\DESCRIPTION\\System\\BIOS");
  // An empty string is a value, not a deletion.
  EXPECT_EQ(bios.entries[0], Set("BaseBoardManufacturer", ""));
  EXPECT_EQ(bios.entries[3], Set("BiosMajorRelease", RegValue::Dword(0xff)));
  const auto& cpu = hardware->keys[3];
  EXPECT_EQ(cpu, Key(kLm, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                     {Set("FeatureSet", RegValue::Dword(0xe3f9bfff)),
                      Set("Identifier", "AMD64 Family 25 Model 1 Stepping 1"), Set("ProcessorNameString", "AMD EPYC"),
                      Set("VendorIdentifier", "AuthenticAMD"), Set("~MHz", RegValue::Dword(2445))}));

  // Pointers, because an initializer list of the models themselves would copy them. Both exports
  // must survive being written as REGEDIT4 and read again without any difference.
  for (const auto* file : {&*print, &*hardware}) {
    const auto again = ParseRegFile(WriteRegFile(*file));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *file);
  }
}

}  // namespace
}  // namespace platform

/*
 * Turns the bytes of a registry export into a RegFile and a RegFile back into REGEDIT4 text.
 * Reading brings the bytes to code page 1251, cuts them into lines, checks the header and hands
 * the rest to Parser, which moves one cursor over the lines and adds values to the block opened
 * last. The header, not the encoding of the file, decides whether text in hex lists is UTF-16LE.
 * Writing goes block by block, and a value that fits neither quotes nor "dword:" becomes a wrapped
 * hex list.
 */
#include "platform/common/reg_file.h"

#include <cstdio>

#include "platform/common/reg_path.h"
#include "shared/text/codepage.h"
#include "shared/text/upper_case.h"

namespace platform {
namespace {

using shared::text::EqualNoCase;

constexpr std::string_view kHeader4 = "REGEDIT4";
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kLocalMachine = "HKEY_LOCAL_MACHINE";
constexpr std::string_view kCurrentUser = "HKEY_CURRENT_USER";
constexpr std::string_view kDynData = "HKEY_DYN_DATA";
// Regedit wraps a hex list once a line has reached this column.
constexpr size_t kHexWrapColumn = 77;

// Code units of the Basic Multilingual Plane only: surrogates never get here.
char UnicodeToCp1251(char32_t code) {
  // Built on the first call by turning Cp1251ToUnicode round for the 256 bytes; a code unit that
  // no byte maps to keeps its "?".
  static const auto table = [] {
    std::vector<char> bytes(0x10000, '?');
    for (int byte = 0; byte < 256; ++byte) {
      const char32_t unicode = shared::text::Cp1251ToUnicode(static_cast<unsigned char>(byte));
      if (unicode < bytes.size()) bytes[unicode] = static_cast<char>(byte);
    }
    return bytes;
  }();
  return code < table.size() ? table[code] : '?';
}

// Surrogate pairs stand for characters far outside code page 1251: one "?" each.
std::string Utf16LeToCp1251(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() / 2);
  // An odd byte at the end is dropped. The low byte comes first: 10 04 is the unit 0x0410, which
  // becomes the single byte C0.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char32_t unit = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t next = static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
      // The second unit is skipped only when it is a low surrogate, so a lone high one costs one
      // "?" and the unit after it is still decoded.
      if (next >= 0xDC00 && next <= 0xDFFF) i += 2;
      out += '?';
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      out += '?';
    } else {
      out += UnicodeToCp1251(unit);
    }
  }
  return out;
}

struct DecodedText {
  std::string text;
  bool unicode_values = false;  // hex(1), hex(2), hex(7) data is UTF-16LE
};

// The first bytes alone tell the encoding; what matches none of the tests is taken as code page
// 1251 and copied unchanged. A byte-order mark is cut off, since it would otherwise stand before
// the header and make the comparison in ParseRegFile fail.
DecodedText Decode(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    return {Utf16LeToCp1251(bytes.substr(2))};
  }
  // A UTF-16 file that lost its byte-order mark still starts with an ASCII letter.
  if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0') return {Utf16LeToCp1251(bytes)};
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return {shared::text::Utf8ToCp1251(bytes.substr(3))};
  return {std::string(bytes)};
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Takes CR along with the blanks, so that SplitLines can cut at "\n" alone and lines of a CR LF
// file still end in "]" or a continuation backslash.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The views point into `text`, which must outlive them. Empty lines are kept, but a closing "\n"
// adds none: "a\n\nb\n" gives three lines.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1 to `max_digits` hexadecimal digits and nothing else.
std::optional<unsigned> ParseHexNumber(std::string_view text, size_t max_digits) {
  if (text.empty() || text.size() > max_digits) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    // Callers allow at most 8 digits, so no bits are shifted out of a 32-bit value; "1f" gives 1,
    // then 0x1f.
    value = (value << 4) | static_cast<unsigned>(digit);
  }
  return value;
}

std::optional<RegRoot> ParseRoot(std::string_view name) {
  if (EqualNoCase(name, kLocalMachine) || EqualNoCase(name, "HKLM")) return RegRoot::kLocalMachine;
  if (EqualNoCase(name, kCurrentUser) || EqualNoCase(name, "HKCU")) return RegRoot::kCurrentUser;
  if (EqualNoCase(name, kDynData) || EqualNoCase(name, "HKDD")) return RegRoot::kDynData;
  return std::nullopt;
}

// A quoted text starting at text[0] == '"'; `end` receives the position after the
// closing quote. Only \\ and \" are escapes; any other backslash stands for itself.
std::optional<std::string> ParseQuoted(std::string_view text, size_t& end) {
  std::string out;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      end = i + 1;
      return out;
    }
    // The text "C:\\a\b" gives C:\a\b: the doubled backslash shrinks to one, the one before "b"
    // stays.
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
      out += text[++i];
    } else {
      out += c;
    }
  }
  // The closing quote is missing: `end` is left untouched and the caller must drop the value.
  return std::nullopt;
}

std::optional<std::string> ParseHexBytes(std::string_view list) {
  std::string bytes;
  size_t start = 0;
  // The list "01,ff," gives the bytes 01 and ff and then an empty last token, which passes;
  // "01,,ff" fails as a whole.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    const bool last = comma == std::string_view::npos;
    if (last) comma = list.size();
    const std::string_view token = Trim(list.substr(start, comma - start));
    if (token.empty()) {
      // Only a trailing comma (or an empty list) leaves an empty token.
      if (!last) return std::nullopt;
    } else {
      const auto byte = ParseHexNumber(token, 2);
      if (!byte) return std::nullopt;
      bytes += static_cast<char>(*byte);
    }
    start = comma + 1;
  }
  return bytes;
}

std::string DecodeValueText(std::string_view bytes, bool unicode) {
  return unicode ? Utf16LeToCp1251(bytes) : std::string(bytes);
}

// Takes off one zero at most, the terminator stored with the text; ValueText puts it back when it
// writes hex(1) or hex(2).
std::string WithoutClosingZero(std::string text) {
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// Type 4 with four bytes equals a "dword:" value, low byte first: 10,00,00,00 is 0x10. With
// another length it becomes kOther, as do types not listed here. A multi-string keeps its zeros,
// because they separate its strings.
RegValue HexValue(unsigned type, std::string bytes, bool unicode) {
  switch (type) {
    case 1:
      return {RegType::kString, WithoutClosingZero(DecodeValueText(bytes, unicode))};
    case 2:
      return {RegType::kExpandString, WithoutClosingZero(DecodeValueText(bytes, unicode))};
    case 3:
      return {RegType::kBinary, std::move(bytes)};
    case 4:
      return {bytes.size() == 4 ? RegType::kDword : RegType::kOther, std::move(bytes)};
    case 7:
      return {RegType::kMultiString, DecodeValueText(bytes, unicode)};
    default:
      return {RegType::kOther, std::move(bytes)};
  }
}

// Makes one pass and gives its result away, so an object serves for one Run. The lines are views,
// so the decoded text must stay alive until Run returns.
class Parser {
 public:
  Parser(std::vector<std::string_view> lines, bool unicode_values)
      : lines_(std::move(lines)), unicode_values_(unicode_values) {}

  RegFile Run(size_t first_line) {
    for (line_ = first_line; line_ < lines_.size(); ++line_) {
      const std::string_view line = Trim(lines_[line_]);
      if (line.empty() || line.front() == ';') continue;
      if (line.front() == '[') {
        KeyLine(line);
      } else if (line.front() == '"' || line.front() == '@') {
        // A value is read (with its continuation lines) even without a key to go to,
        // so that its continuation lines are not taken for lines of their own.
        auto entry = ValueLine(line);
        if (entry && current_) file_.keys[*current_].entries.push_back(std::move(*entry));
      }
    }
    return std::move(file_);
  }

 private:
  void KeyLine(std::string_view line) {
    // Reset before any check, so that values below a malformed line, an unknown root or a removal
    // are skipped and do not land in the block before.
    current_.reset();
    if (line.size() < 2 || line.back() != ']') return;
    std::string_view inner = line.substr(1, line.size() - 2);
    const bool remove = !inner.empty() && inner.front() == '-';
    if (remove) inner.remove_prefix(1);
    const size_t slash = inner.find('\\');
    // Without a backslash `slash` is npos and the whole inner text is the root's name; the path
    // then stays empty.
    const auto root = ParseRoot(inner.substr(0, slash));
    if (!root) return;
    RegFileKey key;
    key.root = *root;
    key.remove = remove;
    if (slash != std::string_view::npos) key.path = JoinRegPath(SplitRegPath(inner.substr(slash + 1)));
    file_.keys.push_back(std::move(key));
    if (!remove) current_ = file_.keys.size() - 1;
  }

  std::optional<RegFileEntry> ValueLine(std::string_view line) {
    RegFileEntry entry;
    // One step passes the "@" of the default value, whose name stays empty; for a quoted name
    // ParseQuoted sets the position after its closing quote.
    size_t pos = 1;
    if (line.front() == '"') {
      auto name = ParseQuoted(line, pos);
      if (!name) return std::nullopt;
      entry.name = std::move(*name);
    }
    std::string_view rest = Trim(line.substr(pos));
    if (rest.empty() || rest.front() != '=') return std::nullopt;
    rest = Trim(rest.substr(1));
    if (rest == "-") return entry;
    if (!rest.empty() && rest.front() == '"') {
      size_t end = 0;
      auto text = ParseQuoted(rest, end);
      // Anything but blanks after the closing quote makes the whole value invalid.
      if (!text || !Trim(rest.substr(end)).empty()) return std::nullopt;
      entry.value = RegValue::String(std::move(*text));
      return entry;
    }
    if (StartsWithNoCase(rest, "dword:")) {
      // Fewer than eight digits will do ("dword:1f" is 31), but a blank after the colon fails.
      const auto number = ParseHexNumber(rest.substr(6), 8);
      if (!number) return std::nullopt;
      entry.value = RegValue::Dword(*number);
      return entry;
    }
    if (StartsWithNoCase(rest, "hex")) {
      auto value = HexData(rest.substr(3));
      if (!value) return std::nullopt;
      entry.value = std::move(*value);
      return entry;
    }
    return std::nullopt;
  }

  // `text` follows "hex": either ":list" or "(type):list".
  std::optional<RegValue> HexData(std::string_view text) {
    // Plain "hex:" is binary data, type 3; a number in parentheses, itself hexadecimal, replaces
    // it.
    unsigned type = 3;
    if (!text.empty() && text.front() == '(') {
      const size_t close = text.find(')');
      if (close == std::string_view::npos) return std::nullopt;
      const auto number = ParseHexNumber(text.substr(1, close - 1), 8);
      if (!number) return std::nullopt;
      type = *number;
      text.remove_prefix(close + 1);
    }
    if (text.empty() || text.front() != ':') return std::nullopt;
    std::string list(Trim(text.substr(1)));
    // "hex:01,\" followed by "  02" gives the list "01,02". Moving `line_` here makes Run go on
    // after the last line used. A backslash on the file's last line is dropped and the list ends
    // there.
    while (!list.empty() && list.back() == '\\') {
      list.pop_back();
      if (line_ + 1 >= lines_.size()) break;
      list += Trim(lines_[++line_]);
    }
    auto bytes = ParseHexBytes(list);
    if (!bytes) return std::nullopt;
    return HexValue(type, std::move(*bytes), unicode_values_);
  }

  std::vector<std::string_view> lines_;
  bool unicode_values_;
  size_t line_ = 0;
  RegFile file_;
  // The block that takes values, held as an index because growing `file_.keys` may move its
  // elements; empty when values have no key to go to.
  std::optional<size_t> current_;
};

// The reverse of ParseQuoted: C:\a is written as "C:\\a".
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// `column` is the width the name and type already take on the first line.
void AppendHex(std::string& out, size_t column, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(bytes[i]));
    out += digits;
    // The last byte gets neither comma nor wrap, so a list never ends in a continuation backslash.
    if (i + 1 == bytes.size()) break;
    out += ',';
    column += 3;
    // A byte counts three columns with its comma. After the 8 characters of "a"=hex: the first
    // line takes 23 bytes (8 + 69 = 77); later lines start at 2 for their indent and take 25.
    if (column >= kHexWrapColumn) {
      out += "\\\r\n  ";
      column = 2;
    }
  }
}

std::string ValueText(const std::string& prefix, const RegValue& value) {
  std::string type;
  std::string bytes;
  switch (value.type) {
    case RegType::kString:
      // The length is given because a view made from the bare literal would stop at its zero, and
      // text with a zero inside would then go out in quotes.
      if (value.data.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos)
        return prefix + Quoted(value.data);
      // A line break cannot stand between quotes; hex(1) keeps the text whole.
      type = "hex(1):";
      bytes = value.data + '\0';
      break;
    case RegType::kDword:
      // "dword:" can hold just four bytes; data of another length goes out byte by byte as hex(4).
      if (value.data.size() == 4) {
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08x", value.AsDword());
        return prefix + text;
      }
      type = "hex(4):";
      bytes = value.data;
      break;
    case RegType::kExpandString:
      type = "hex(2):";
      // The terminator goes back on as one byte, since text under a REGEDIT4 header has one byte
      // per character.
      bytes = value.data + '\0';
      break;
    case RegType::kBinary:
      type = "hex:";
      bytes = value.data;
      break;
    case RegType::kMultiString:
      type = "hex(7):";
      bytes = value.data;
      break;
    case RegType::kOther:
      // The type number is not kept by RegValue; REG_NONE reads back as kOther.
      type = "hex(0):";
      bytes = value.data;
      break;
  }
  std::string out = prefix + type;
  AppendHex(out, out.size(), bytes);
  return out;
}

}  // namespace

shared::Result<RegFile> ParseRegFile(std::string_view bytes) {
  // The lines and the parser hold views into this text, so it must live until the function
  // returns.
  const DecodedText decoded = Decode(bytes);
  const auto lines = SplitLines(decoded.text);
  size_t first = 0;
  while (first < lines.size() && Trim(lines[first]).empty()) ++first;
  if (first == lines.size()) return shared::Error{"Not a registry export file (no header line)", ""};
  const std::string_view header = Trim(lines[first]);
  bool unicode_values = false;
  // Unlike key roots, the header must match in case too; only blanks around it and empty lines
  // before it are forgiven.
  if (header == kHeader5) {
    unicode_values = true;
  } else if (header != kHeader4) {
    return shared::Error{"Not a registry export file (no header line)", ""};
  }
  return Parser(lines, unicode_values).Run(first + 1);
}

std::string WriteRegFile(const RegFile& file) {
  std::string out(kHeader4);
  out += "\r\n";
  for (const auto& key : file.keys) {
    out += "\r\n[";
    if (key.remove) out += '-';
    out += key.root == RegRoot::kLocalMachine ? kLocalMachine : key.root == RegRoot::kCurrentUser ? kCurrentUser : kDynData;
    if (!key.path.empty()) out += '\\' + key.path;
    out += "]\r\n";
    // A removal is its key line alone; entries the block may hold are not written.
    if (key.remove) continue;
    for (const auto& entry : key.entries) {
      const std::string prefix = (entry.name.empty() ? std::string("@") : Quoted(entry.name)) + "=";
      out += entry.value ? ValueText(prefix, *entry.value) : prefix + "-";
      out += "\r\n";
    }
  }
  out += "\r\n";
  return out;
}

}  // namespace platform

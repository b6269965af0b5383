/*
 * Turns RTF bytes into a RichText in one left-to-right scan. Run splits the input into braces,
 * control words, symbols and text bytes; Word acts on control words, and Byte decodes a byte for
 * Char, which files it by the destination of the current group: body text, font table, colour
 * table or picture. A stack of State copies gives groups their scope. Body text gathers in
 * pending_ until Flush appends it, which has to happen before the format changes. Fonts, colours
 * and lists are looked up by number when text or a paragraph end is emitted, so their tables must
 * come before their use.
 */
#include "console/reports/rtf_reader.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "shared/text/codepage.h"

namespace console::reports {
namespace {

using shared::text::Ru;

// 0x80..0x9F of code page 1252; the rest of its upper half is Latin-1.
constexpr std::array<char16_t, 32> kCp1252Low = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

enum class CodePage { k1251, k1252, k866, kSymbol };

// Bytes below 0x80 stay as they are in symbol fonts too, so just the upper half depends on the
// page: 0xB7 becomes 0xF0B7 in a symbol font, and 0x80 in code page 1252 takes entry 0 of the
// table, 0x20AC.
char32_t Decode(unsigned char byte, CodePage cp) {
  if (byte < 0x80) return byte;
  switch (cp) {
    case CodePage::k1251:
      return shared::text::Cp1251ToUnicode(byte);
    case CodePage::k866:
      return shared::text::Cp866ToUnicode(byte);
    case CodePage::kSymbol:
      return 0xF000 + byte;  // the private-use glyph numbers Word gives symbol fonts
    case CodePage::k1252:
      break;
  }
  return byte < 0xA0 ? kCp1252Low[byte - 0x80] : byte;
}

CodePage FromAnsiCodePage(long long cp) {
  switch (cp) {
    case 1251:
      return CodePage::k1251;
    case 866:
      return CodePage::k866;
    default:
      return CodePage::k1252;
  }
}

// -1: the document's code page.
int CharsetCodePage(long long charset) {
  // The result is an int rather than a CodePage so that -1 can mean "no choice"; CurrentCodePage
  // and Byte test for it before they cast back. A \fcharset without a number arrives as 0 and
  // gives 1252.
  switch (charset) {
    case 204:
      return static_cast<int>(CodePage::k1251);
    case 255:
      return static_cast<int>(CodePage::k866);
    case 2:
      return static_cast<int>(CodePage::kSymbol);
    case 1:
    case -1:
      return -1;
    default:
      return static_cast<int>(CodePage::k1252);
  }
}

// A result of 0 from UnicodeToCp1251 is taken as "no such byte" and replaced, so the output keeps
// one byte per character and holds no zero bytes from failed lookups.
std::string ToCp1251(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    const unsigned char b = UnicodeToCp1251(c);
    out += b == 0 ? kSubstituteChar : static_cast<char>(b);
  }
  return out;
}

// Groups whose content is not part of the text.
const std::unordered_set<std::string>& SkippedDestinations() {
  // Built once, on the first call. A word listed here silences the rest of its group and the
  // groups inside it, because they copy the state; the closing brace brings the parent's
  // destination back. A word whose group carries body text must therefore stay out of this list.
  static const std::unordered_set<std::string> kSkipped = {
      "stylesheet",
      "info",
      "header",
      "headerl",
      "headerr",
      "headerf",
      "footer",
      "footerl",
      "footerr",
      "footerf",
      "footnote",
      "pntext",
      "listtext",
      "fldinst",
      "objdata",
      "objclass",
      "nonshppict",
      "shpinst",
      "xe",
      "tc",
      "txe",
      "rxe",
      "annotation",
      "atnid",
      "atnauthor",
      "atntime",
      "atnicn",
      "atnref",
      "do",
      "ftnsep",
      "ftnsepc",
      "ftncn",
      "aftnsep",
      "aftnsepc",
      "aftncn",
      "revtbl",
      "private",
      "pgptbl",
      "listname",
      "rsidtbl",
      "generator",
      "themedata",
      "colorschememapping",
      "latentstyles",
      "datastore",
      "xmlnstbl",
      "docvar",
      "template",
      "nonesttables",
      "pntxta",
      "pntxtb",
      "blipuid",
      "picprop",
      "bkmkstart",
      "bkmkend",
      "fldtype",
      "userprops",
      "filetbl",
      "comment",
      "title",
      "subject",
      "author",
      "operator",
      "keywords",
      "doccomm",
      "company",
      "manager",
      "category",
      "hlinkbase",
      "buptim",
      "creatim",
      "revtim",
      "printim",
      "mmathPr",
      "pgdsctbl",
      "panose",
      "falt",
      "fname",
      "sp",
      "sn",
      "sv",
      "nesttableprops",
      "pnseclvl",
      "formfield",
      "datafield",
      "ffname",
      "fontemb",
      "fontfile",
      "passwordhash",
      "wgrffmtfilter",
      "ud",
      "upr",
      "background",
      "macpicture",
      "expandedcolortbl",
      "leveltext",
      "levelnumbers",
  };
  return kSkipped;
}

// Groups that only wrap text or pictures of the document.
const std::unordered_set<std::string>& TransparentDestinations() {
  // Consulted for words after \*, where a word that is not known means "skip the group".
  // {\*\shppict{\pict ...}} thus stays readable, while nonshppict, the wrapper of a second
  // rendering of the same picture, is in the skipped set, so the picture is not read twice.
  static const std::unordered_set<std::string> kTransparent = {"field",   "fldrslt", "result", "object",
                                                               "shppict", "shp",     "shprslt"};
  return kTransparent;
}

constexpr size_t kMaxRowDefinition = 16384;  // characters of words in one row definition
constexpr size_t kMaxFontName = 255;

// What the content of a group feeds. Char and Word both switch on it, so a new value needs a look
// at both: Char drops characters for a value it has no case for, but Word would treat the words as
// body formatting.
enum class Dest { kBody, kSkip, kFontTable, kColorTable, kPict, kPn, kListTable, kListOverrides };

// The destination and formatting in force in one group. Run copies it at an opening brace and Pop
// removes it at the closing one, so a change ends with its group; what must outlive the group is
// handed to the parent by Pop.
struct State {
  Dest dest = Dest::kBody;
  CharFormat chr;
  long long font = -1;  // the \f number, -1 for \deff
  long long color = 0;  // the \cf number
  ParaFormat para;
  long long uc = 1;
  // Marks the group that held \pict itself. Copies for inner groups have it cleared, so Pop adds
  // the picture once, when that very group closes.
  bool pict_root = false;
  bool pn_root = false;
  ListKind pn_kind = ListKind::kNone;
  long long ls = -1;  // the \ls list of the paragraph, resolved through the list tables at its end
  long long ilvl = 0;
};

// A list of the list table: the number format (\levelnfc) of each level; 23 is a bullet,
// 255 no label at all.
struct ListDef {
  long long id = 0;
  std::vector<long long> formats;
};

// code_page is a CodePage cast to int, or -1 for a font that follows the document's code page.
struct FontEntry {
  Font font;
  int code_page = -1;
};

// Good for one Run, which moves doc_ out at its end. in_ is a view, so the caller's bytes must
// stay alive until Run returns.
class Reader {
 public:
  explicit Reader(std::string_view rtf) : in_(rtf) {}

  shared::Result<RichText> Run();

 private:
  State& Top() { return stack_.back(); }
  void Flush();
  CharFormat Effective(const State& s) const;
  CodePage CurrentCodePage() const;
  void Char(char32_t c);
  void Byte(unsigned char b);
  void Word(const std::string& word, bool has_param, long long param);
  void ParagraphEnd(UnitKind kind);
  ListKind ListOf(const State& s) const;
  void Row();
  bool Pop();
  void EndFontEntry();
  void TableWord(const std::string& word, const std::string& text);

  std::string_view in_;
  size_t pos_ = 0;
  std::vector<State> stack_;
  RichText doc_;
  std::u32string pending_;
  CharFormat pending_format_;
  // Set by \* and consumed by Word, which skips the group if it does not know the word that
  // follows.
  bool star_ = false;
  long long uc_skip_ = 0;
  char32_t high_surrogate_ = 0;
  CodePage doc_cp_ = CodePage::k1252;
  long long deff_ = 0;
  std::map<long long, FontEntry> fonts_;
  std::vector<std::int32_t> colors_;
  // The font table and colour table entry being read.
  bool font_open_ = false;
  long long font_number_ = 0;
  FontEntry font_entry_;
  std::u32string font_name_;
  bool color_set_ = false;
  int red_ = 0, green_ = 0, blue_ = 0;
  // The picture being read.
  Picture pict_;
  // The first hex digit of a byte whose second digit has not come yet, or -1.
  int nibble_ = -1;
  // The row definition, open for words from \trowd to the row's first content.
  RowDef row_;
  bool row_open_ = false;
  // Tells where words such as \brdrs go, which do not name their target: the last row or cell word
  // before them decides.
  enum class Owner { kNone, kRow, kCell } owner_ = Owner::kNone;
  std::string cell_props_;
  // Cell ends since the last row end or the last paragraph outside a table.
  size_t cells_in_row_ = 0;
  // The definitions made of row_ so far, by their number of cells; cleared when row_ changes.
  std::map<size_t, std::shared_ptr<const RowDef>> row_shapes_;
  size_t row_text_ = 0;
  // Set by \page. It lives here and not in State so that \pard and closing braces leave it alone
  // until the next paragraph end takes it.
  bool page_break_ = false;
  // The state of the outermost group, saved when it closes because Run may still have to end the
  // last paragraph with it.
  State final_state_;
  std::vector<ListDef> lists_;
  std::map<long long, size_t> list_index_;    // \listid -> its place in lists_
  std::map<long long, long long> overrides_;  // \ls number -> \listid
  long long override_list_ = 0;
  long long override_ls_ = -1;
};

CodePage Reader::CurrentCodePage() const {
  const State& s = stack_.back();
  auto it = fonts_.find(s.font < 0 ? deff_ : s.font);
  if (it != fonts_.end() && it->second.code_page >= 0) return static_cast<CodePage>(it->second.code_page);
  return doc_cp_;
}

CharFormat Reader::Effective(const State& s) const {
  CharFormat f = s.chr;
  auto it = fonts_.find(s.font < 0 ? deff_ : s.font);
  if (it != fonts_.end()) f.font = it->second.font;
  // Entry 0 of the table is never looked up: \cf0, a negative number and a number past the table
  // all give kAutoColor.
  f.color =
      s.color > 0 && static_cast<size_t>(s.color) < colors_.size() ? colors_[static_cast<size_t>(s.color)] : kAutoColor;
  return f;
}

void Reader::Flush() {
  if (pending_.empty()) return;
  doc_.AppendText(pending_, pending_format_);
  pending_.clear();
}

void Reader::Char(char32_t c) {
  State& s = Top();
  switch (s.dest) {
    case Dest::kBody: {
      // Control characters are no text: a line break in the text would break the rule
      // that every line ends with a paragraph end or a line break.
      if (c < 0x20 && c != '\t') return;
      // Content closes the row definition: table words after it are no longer collected until the
      // next \trowd.
      row_open_ = false;
      if (c >= 0xD800 && c <= 0xDBFF) {
        high_surrogate_ = c;
        return;
      }
      if (c >= 0xDC00 && c <= 0xDFFF) {
        // A second half with no first half before it is no character and is dropped.
        if (high_surrogate_ == 0) return;
        c = 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (c - 0xDC00);
      }
      high_surrogate_ = 0;
      // Every control word and group flushes the text first, so the format cannot change
      // within what is pending.
      if (pending_.empty()) pending_format_ = Effective(s);
      pending_ += c;
      return;
    }
    case Dest::kFontTable:
      if (c == ';') {
        EndFontEntry();
      } else if (font_open_ && font_name_.size() < kMaxFontName) {
        font_name_ += c;
      }
      return;
    case Dest::kColorTable:
      if (c == ';') {
        // The usual table opens with a bare ';'. No component was set, so it stores kAutoColor as
        // entry 0, and the first real colour becomes entry 1, which is how \cf counts. Colours are
        // packed as 0xRRGGBB.
        colors_.push_back(color_set_ ? (red_ << 16) | (green_ << 8) | blue_ : kAutoColor);
        color_set_ = false;
        red_ = green_ = blue_ = 0;
      }
      return;
    case Dest::kPict: {
      int v = -1;
      if (c >= '0' && c <= '9') v = static_cast<int>(c - '0');
      if (c >= 'a' && c <= 'f') v = static_cast<int>(c - 'a' + 10);
      if (c >= 'A' && c <= 'F') v = static_cast<int>(c - 'A' + 10);
      // Anything but a hex digit is passed over without disturbing a half-read byte, so '8', ' ',
      // '9' still gives 0x89.
      if (v < 0) return;
      if (nibble_ < 0) {
        nibble_ = v;
      } else {
        pict_.data += static_cast<char>((nibble_ << 4) | v);
        nibble_ = -1;
      }
      return;
    }
    default:
      return;
  }
}

void Reader::Byte(unsigned char b) {
  const Dest dest = Top().dest;
  if (dest == Dest::kPict) return Char(b);
  if (dest == Dest::kFontTable) {
    // Font names are text even in a symbol font; the writer gives them in code page 1251.
    const int cp = font_entry_.code_page;
    const CodePage page = cp < 0 ? doc_cp_ : static_cast<CodePage>(cp);
    return Char(Decode(b, page == CodePage::kSymbol ? CodePage::k1251 : page));
  }
  Char(Decode(b, CurrentCodePage()));
}

void Reader::EndFontEntry() {
  // Called at the ';', at the next \f and at the end of the table, so an entry that lacks its ';'
  // is stored too. The flag stops a second call from storing the same entry again with an empty
  // name.
  if (!font_open_) return;
  std::string name = ToCp1251(font_name_);
  while (!name.empty() && (name.back() == ' ' || name.back() == ';')) name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(name.begin());
  font_entry_.font.name = name;
  // A repeated font number replaces the earlier font.
  fonts_[font_number_] = font_entry_;
  font_open_ = false;
  font_name_.clear();
}

ListKind Reader::ListOf(const State& s) const {
  // Without \ls, the kind that a \pn group left in the paragraph format counts.
  if (s.ls < 0) return s.para.list;
  const auto over = overrides_.find(s.ls);
  // Both lookups report a miss with the same end value, so an unknown \ls and an unknown \listid
  // end up in the fallback below.
  const auto list = over == overrides_.end() ? list_index_.end() : list_index_.find(over->second);
  if (list != list_index_.end() && !lists_[list->second].formats.empty()) {
    const std::vector<long long>& formats = lists_[list->second].formats;
    // The level is clamped to those the list has: with formats {23, 0}, \ilvl5 uses entry 1,
    // format 0, and the paragraph is numbered.
    const long long format =
        formats[static_cast<size_t>(std::clamp<long long>(s.ilvl, 0, static_cast<long long>(formats.size()) - 1))];
    return format == 23 ? ListKind::kBullet : format == 255 ? ListKind::kNone : ListKind::kNumbered;
  }
  return ListKind::kBullet;  // a list the tables do not describe
}

void Reader::ParagraphEnd(UnitKind kind) {
  // The text has to be in the document before the unit that ends its paragraph.
  Flush();
  row_open_ = false;
  State& s = Top();
  ParaFormat p = s.para;
  p.list = ListOf(s);
  if (page_break_) p.page_break_before = true;
  page_break_ = false;
  if (kind == UnitKind::kCellEnd) ++cells_in_row_;
  // A paragraph outside a table cuts off cells that never got their \row, so they are not counted
  // into a later row.
  if (kind == UnitKind::kParagraphEnd && !p.in_table) cells_in_row_ = 0;
  doc_.AppendParagraphEnd(kind, p, Effective(s));
}

void Reader::Row() {
  Flush();
  State& s = Top();
  const auto& units = doc_.Units();
  // The last cell may lack its own \cell. Both "a\cell b\cell\row" (2 + 0) and "a\cell b\row" (1 +
  // 1) count two cells.
  const size_t cells = cells_in_row_ + (units.empty() || units.back().kind != UnitKind::kCellEnd ? 1 : 0);
  // Rows of one definition share it: a document of many rows under one long definition
  // keeps one copy of it, not one per row.
  std::shared_ptr<const RowDef>& shared = row_shapes_[cells];
  if (!shared) {
    RowDef row;
    row.props = row_.props;
    row.cells.assign(row_.cells.begin(),
                     row_.cells.begin() + static_cast<std::ptrdiff_t>(std::min(cells, row_.cells.size())));
    // Cells beyond the definition get a width of 1440 each: one defined cell ending at 3000 in a
    // row of three gives the edges 3000, 4440 and 5880.
    for (size_t i = row.cells.size(); i < cells; ++i) {
      row.cells.push_back(CellDef{"", (i == 0 ? 0 : row.cells[i - 1].right) + 1440});
    }
    shared = std::make_shared<const RowDef>(std::move(row));
  }
  ParaFormat p = s.para;
  p.list = ListOf(s);
  p.in_table = true;
  doc_.EndRow(shared, p, Effective(s));
  // row_ itself is kept, so a following row without a \trowd of its own takes the same definition.
  cells_in_row_ = 0;
  row_open_ = false;
  owner_ = Owner::kNone;
}

void Reader::TableWord(const std::string& word, const std::string& text) {
  // The shared copies were made before this word and would lack it.
  row_shapes_.clear();
  // A definition longer than any producer writes is cut, so that rows of different cell
  // counts cannot make many copies of a long one.
  if (row_text_ + text.size() > kMaxRowDefinition) return;
  row_text_ += text.size();
  if (word == "cellx") {
    CellDef cell;
    // A cell's properties stand before the \cellx that closes it, so what has gathered until now
    // belongs to this cell.
    cell.props = cell_props_;
    cell.right = 0;
    row_.cells.push_back(cell);
    cell_props_.clear();
    owner_ = Owner::kRow;
    return;
  }
  if (word.rfind("cl", 0) == 0) owner_ = Owner::kCell;
  if (word.rfind("tr", 0) == 0 || word.rfind("tbl", 0) == 0) owner_ = Owner::kRow;
  // In \clbrdrt\brdrs both words go to the cell; in \trbrdrt\brdrs both go to the row, since
  // \brdrs leaves the owner as it was.
  if (owner_ == Owner::kCell) {
    cell_props_ += text;
  } else {
    row_.props += text;
  }
}

void Reader::Word(const std::string& word, bool has_param, long long param) {
  State& s = Top();
  const bool star = star_;
  star_ = false;

  if (uc_skip_ > 0) {
    --uc_skip_;
    return;
  }
  if (s.dest == Dest::kSkip) return;

  // Destinations.
  if (word == "listtable" || word == "listoverridetable") {
    s.dest = word == "listtable" ? Dest::kListTable : Dest::kListOverrides;
    return;
  }
  if (word == "fonttbl" || word == "colortbl" || word == "pict" || word == "pn") {
    Flush();
    if (word == "fonttbl") s.dest = Dest::kFontTable;
    if (word == "colortbl") s.dest = Dest::kColorTable;
    if (word == "pict") {
      // A \pict inside a picture is skipped; starting it would throw away the outer picture's
      // data.
      if (s.dest == Dest::kPict) {
        s.dest = Dest::kSkip;
      } else {
        s.dest = Dest::kPict;
        s.pict_root = true;
        pict_ = Picture{};
        nibble_ = -1;
      }
    }
    if (word == "pn") {
      s.dest = Dest::kPn;
      s.pn_root = true;
      s.pn_kind = ListKind::kNone;
    }
    return;
  }
  // A word that is not known is merely ignored further down when it stands alone; after \* it
  // takes its whole group with it.
  if (SkippedDestinations().count(word) != 0 || (star && TransparentDestinations().count(word) == 0)) {
    Flush();
    s.dest = Dest::kSkip;
    return;
  }

  // Rebuilds the word with its number for the parts that are kept as RTF words: row and cell
  // properties, picture type and size.
  auto text = [&] { return "\\" + word + (has_param ? std::to_string(param) : std::string()); };
  switch (s.dest) {
    case Dest::kFontTable:
      if (word == "f") {
        EndFontEntry();
        font_open_ = true;
        font_number_ = param;
        // A fresh entry keeps the charset and pitch of the previous font from leaking in. The
        // family is preset because the writer puts it after a backslash and needs a word there.
        font_entry_ = FontEntry{};
        font_entry_.font.family = "fnil";
      } else if (word == "fcharset") {
        font_entry_.code_page = CharsetCodePage(param);
        font_entry_.font.symbol = param == 2;
      } else if (word == "fprq") {
        font_entry_.font.pitch = static_cast<int>(std::clamp(param, 0LL, 2LL));
      } else if (word == "fnil" || word == "froman" || word == "fswiss" || word == "fmodern" || word == "fscript" ||
                 word == "fdecor" || word == "ftech" || word == "fbidi") {
        font_entry_.font.family = word;
      }
      return;
    case Dest::kColorTable:
      if (word == "red" || word == "green" || word == "blue") {
        const int v = static_cast<int>(std::clamp(param, 0LL, 255LL));
        (word == "red" ? red_ : word == "green" ? green_ : blue_) = v;
        color_set_ = true;
      }
      return;
    case Dest::kPict:
      if (word == "pngblip" || word == "jpegblip" || word == "emfblip" || word == "wmetafile" || word == "macpict" ||
          word == "pmmetafile" || word == "dibitmap" || word == "wbitmap") {
        // Stored without the backslash but with the number, as in "wmetafile8"; the writer puts
        // the backslash back.
        pict_.type_word = text().substr(1);
        pict_.type = word == "pngblip"     ? PictureType::kPng
                     : word == "jpegblip"  ? PictureType::kJpeg
                     : word == "emfblip"   ? PictureType::kEmf
                     : word == "wmetafile" ? PictureType::kWmf
                                           : PictureType::kUnknown;
      } else {
        pict_.size_words += text();
      }
      return;
    case Dest::kListTable:
      // Level words apply to the list opened last, and the tests for empty vectors let stray ones
      // pass without effect. A level that has no \levelnfc keeps format 0, which ListOf takes as
      // numbered.
      if (word == "list") lists_.push_back(ListDef{});
      if (!lists_.empty() && word == "listlevel") lists_.back().formats.push_back(0);
      if (!lists_.empty() && (word == "levelnfc" || word == "levelnfcn") && !lists_.back().formats.empty()) {
        lists_.back().formats.back() = param;
      }
      if (!lists_.empty() && word == "listid") {
        lists_.back().id = param;
        // emplace keeps the first list if an id is repeated.
        list_index_.emplace(param, lists_.size() - 1);
      }
      return;
    case Dest::kListOverrides:
      if (word == "listoverride") {
        override_list_ = 0;
        override_ls_ = -1;
      }
      if (word == "listid") override_list_ = param;
      if (word == "ls") override_ls_ = param;
      // Stored again at each word once \ls is known, so the two words may come in either order:
      // \ls1\listid7 first stores 0 for list 1, then 7.
      if (override_ls_ >= 0) overrides_[override_ls_] = override_list_;
      return;
    case Dest::kPn:
      if (word == "pnlvlblt") s.pn_kind = ListKind::kBullet;
      if (word == "pnlvlbody" || word == "pnlvlcont" || word == "pndec" || word == "pnlvl") {
        // \pnlvlcont leaves a kind that is already set, so a bullet stays a bullet; the other
        // words make it numbered.
        if (s.pn_kind == ListKind::kNone || word != "pnlvlcont") s.pn_kind = ListKind::kNumbered;
      }
      return;
    default:
      break;
  }

  // The text of the document.
  if (word == "par") return ParagraphEnd(UnitKind::kParagraphEnd);
  if (word == "sect") return ParagraphEnd(UnitKind::kParagraphEnd);
  if (word == "page") {
    ParagraphEnd(UnitKind::kParagraphEnd);
    // Set after the call, because ParagraphEnd would put the break on the paragraph that ends here
    // and clear the flag.
    page_break_ = true;
    return;
  }
  if (word == "cell") return ParagraphEnd(UnitKind::kCellEnd);
  if (word == "nestcell") {
    // A cell of an inner table becomes a plain paragraph of the outer cell. It bypasses
    // ParagraphEnd, so cells_in_row_ and the outer row's cell count do not change.
    Flush();
    State& t = Top();
    ParaFormat p = t.para;
    p.list = ListOf(t);
    p.in_table = true;
    doc_.AppendParagraphEnd(UnitKind::kParagraphEnd, p, Effective(t));
    return;
  }
  if (word == "row") return Row();
  if (word == "line") {
    Flush();
    doc_.AppendLineBreak(Effective(s));
    return;
  }
  if (word == "tab") return Char('\t');
  if (word == "u") {
    long long code = param;
    // The number is a signed 16-bit value in RTF: -10179 stands for 55357, which is 0xD83D.
    if (code < 0) code += 65536;
    if (code > 0 && code <= 0x10FFFF) Char(static_cast<char32_t>(code));
    uc_skip_ = s.uc;
    return;
  }
  static const std::map<std::string, char32_t> kSymbols = {
      {"emdash", 0x2014},    {"endash", 0x2013},    {"bullet", 0x2022},  {"lquote", 0x2018},  {"rquote", 0x2019},
      {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002}, {"qmspace", 0x2005}};
  if (auto it = kSymbols.find(word); it != kSymbols.end()) return Char(it->second);

  Flush();
  if (word == "trowd") {
    row_ = RowDef{};
    row_shapes_.clear();
    row_text_ = 0;
    row_open_ = true;
    owner_ = Owner::kRow;
    cell_props_.clear();
    return;
  }
  if (row_open_ && (word == "cellx" || word.rfind("tr", 0) == 0 || word.rfind("tbl", 0) == 0 ||
                    word.rfind("cl", 0) == 0 || word.rfind("brdr", 0) == 0 || word == "brsp" || word == "box")) {
    if (word == "cellx") {
      const size_t before = row_.cells.size();
      TableWord(word, text());
      // TableWord drops a \cellx past the size limit; without this test the edge of the cell
      // before it would be overwritten.
      if (row_.cells.size() > before)
        row_.cells.back().right = static_cast<int>(std::clamp(param, -1000000LL, 1000000LL));
    } else {
      TableWord(word, text());
    }
    return;
  }

  // \b and \b1 switch on, \b0 switches off.
  const bool on = !has_param || param != 0;
  const int value = static_cast<int>(std::clamp(param, -1000000LL, 1000000LL));
  if (word == "plain") {
    s.chr = CharFormat{};
    s.font = -1;
    s.color = 0;
  } else if (word == "b") {
    s.chr.bold = on;
  } else if (word == "i") {
    s.chr.italic = on;
  } else if (word == "ul" || word == "uld" || word == "uldash" || word == "uldashd" || word == "uldashdd" ||
             word == "uldb" || word == "ulth" || word == "ulw" || word == "ulwave") {
    s.chr.underline = on;
  } else if (word == "ulnone") {
    s.chr.underline = false;
  } else if (word == "f") {
    s.font = param;
  } else if (word == "fs") {
    // Half points: a missing, zero or negative size becomes 24, which is 12 points.
    s.chr.size_half_points = has_param && param > 0 ? std::min(value, 3276) : 24;
  } else if (word == "cf") {
    s.color = param;
  } else if (word == "pard") {
    s.para = ParaFormat{};
    // The list reference goes with the paragraph format; otherwise ListOf would go on giving later
    // paragraphs the old list.
    s.ls = -1;
    s.ilvl = 0;
  } else if (word == "ql") {
    s.para.align = Align::kLeft;
  } else if (word == "qc") {
    s.para.align = Align::kCenter;
  } else if (word == "qr") {
    s.para.align = Align::kRight;
  } else if (word == "qj") {
    s.para.align = Align::kJustify;
  } else if (word == "li") {
    s.para.left_indent = value;
  } else if (word == "ri") {
    s.para.right_indent = value;
  } else if (word == "fi") {
    s.para.first_indent = value;
  } else if (word == "sb") {
    s.para.space_before = value;
  } else if (word == "sa") {
    s.para.space_after = value;
  } else if (word == "pagebb") {
    s.para.page_break_before = on;
  } else if (word == "intbl") {
    s.para.in_table = true;
  } else if (word == "itap") {
    s.para.in_table = param > 0;
  } else if (word == "ls") {
    s.ls = param;
  } else if (word == "ilvl") {
    s.ilvl = param;
  } else if (word == "uc") {
    s.uc = std::clamp(param, 0LL, 10LL);
  } else if (word == "ansicpg") {
    doc_cp_ = FromAnsiCodePage(param);
  } else if (word == "deff") {
    deff_ = param;
  }
}

bool Reader::Pop() {
  Flush();
  State popped = std::move(stack_.back());
  stack_.pop_back();
  // The inner groups of the font table have its destination as well, so a font still open is
  // stored when the parent is no longer part of the table.
  if (popped.dest == Dest::kFontTable && (stack_.empty() || Top().dest != Dest::kFontTable)) EndFontEntry();
  if (stack_.empty()) {
    final_state_ = std::move(popped);
    return false;
  }
  State& parent = Top();
  // pict_ is shared by the whole reader and is emptied after the hand-over. The picture takes the
  // format of the group around it, not the one inside \pict.
  if (popped.pict_root && parent.dest == Dest::kBody) {
    doc_.AppendPicture(std::move(pict_), Effective(parent));
    pict_ = Picture{};
    row_open_ = false;
  }
  // The kind lands in the paragraph format of the surrounding group, so \pard has to stand before
  // the \pn group; after it, it would erase the kind.
  if (popped.pn_root && popped.pn_kind != ListKind::kNone) parent.para.list = popped.pn_kind;
  return true;
}

shared::Result<RichText> Reader::Run() {
  size_t start = 0;
  while (start < in_.size() && (in_[start] == ' ' || in_[start] == '\r' || in_[start] == '\n' || in_[start] == '\t')) {
    ++start;
  }
  if (in_.substr(start, 5) != "{\\rtf") return shared::Error{Ru("Файл не в формате RTF"), ""};
  pos_ = start;
  const size_t n = in_.size();
  while (pos_ < n) {
    const char c = in_[pos_];
    if (c == '{') {
      Flush();
      uc_skip_ = 0;
      if (stack_.size() >= kMaxGroupDepth) {
        return shared::Error{Ru("Слишком глубокая вложенность групп RTF"), std::to_string(pos_)};
      }
      State next = stack_.empty() ? State{} : stack_.back();
      next.pict_root = false;
      next.pn_root = false;
      stack_.push_back(std::move(next));
      ++pos_;
      continue;
    }
    if (c == '}') {
      ++pos_;
      uc_skip_ = 0;
      // The end of the outermost group ends the document; bytes after it are not read.
      if (!Pop()) break;
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++pos_;
      continue;
    }
    if (c != '\\') {
      ++pos_;
      if (uc_skip_ > 0) {
        --uc_skip_;
        continue;
      }
      const auto b = static_cast<unsigned char>(c);
      if (b == '\t') {
        Char('\t');
      } else if (b >= 0x20) {
        Byte(b);
      }
      continue;
    }
    // A control word or symbol.
    ++pos_;
    if (pos_ >= n) break;
    const char d = in_[pos_];
    if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) {
      std::string word;
      while (pos_ < n && ((in_[pos_] >= 'a' && in_[pos_] <= 'z') || (in_[pos_] >= 'A' && in_[pos_] <= 'Z'))) {
        // Letters past 32 are consumed but not stored, so the word stays short and reading goes on
        // behind it.
        if (word.size() < 32) word += in_[pos_];
        ++pos_;
      }
      bool negative = false;
      bool has_param = false;
      long long param = 0;
      if (pos_ < n && in_[pos_] == '-') {
        negative = true;
        ++pos_;
      }
      while (pos_ < n && in_[pos_] >= '0' && in_[pos_] <= '9') {
        has_param = true;
        // Further digits are consumed but not added, which holds the number to twelve digits, well
        // within long long.
        if (param < 100000000000LL) param = param * 10 + (in_[pos_] - '0');
        ++pos_;
      }
      if (negative) param = -param;
      // One space belongs to the control word as its delimiter; a second one is text.
      if (pos_ < n && in_[pos_] == ' ') ++pos_;
      if (word == "bin") {
        // Raw bytes follow; they may hold braces and backslashes, so they are never parsed.
        const size_t count = has_param && param > 0 ? std::min(static_cast<size_t>(param), n - pos_) : 0;
        if (uc_skip_ > 0) {
          --uc_skip_;
        } else if (!stack_.empty() && Top().dest == Dest::kPict) {
          pict_.data.append(in_.substr(pos_, count));
        }
        // The block is passed over even when its bytes are not wanted, or they would be parsed as
        // RTF.
        pos_ += count;
        continue;
      }
      if (stack_.empty()) continue;
      Flush();
      Word(word, has_param, param);
      continue;
    }
    ++pos_;
    if (stack_.empty()) continue;
    switch (d) {
      case '\'': {
        auto hex = [](char h) {
          if (h >= '0' && h <= '9') return h - '0';
          if (h >= 'a' && h <= 'f') return h - 'a' + 10;
          if (h >= 'A' && h <= 'F') return h - 'A' + 10;
          return -1;
        };
        int value = 0;
        int digits = 0;
        while (digits < 2 && pos_ < n && hex(in_[pos_]) >= 0) {
          // At most two digits are taken: \'cf gives 12 * 16 + 15 = 207, the letter U+041F in code
          // page 1251.
          value = value * 16 + hex(in_[pos_]);
          ++pos_;
          ++digits;
        }
        star_ = false;
        if (uc_skip_ > 0) {
          --uc_skip_;
        } else if (digits > 0 && Top().dest != Dest::kSkip) {
          Byte(static_cast<unsigned char>(value));
        }
        break;
      }
      case '*':
        star_ = true;
        break;
      case '\\':
      case '{':
      case '}':
        star_ = false;
        if (uc_skip_ > 0) {
          --uc_skip_;
        } else {
          Byte(static_cast<unsigned char>(d));
        }
        break;
      case '~':
        star_ = false;
        if (uc_skip_ > 0) {
          --uc_skip_;
        } else {
          Char(0x00A0);
        }
        break;
      case '_':
        star_ = false;
        if (uc_skip_ > 0) {
          --uc_skip_;
        } else {
          // The non-breaking hyphen becomes an ordinary one.
          Char('-');
        }
        break;
      case '\r':
      case '\n':
        star_ = false;
        // A backslash before a line break means \par. With \r\n the \n is then passed over as a
        // raw line break, so one paragraph ends and not two.
        if (Top().dest == Dest::kBody) ParagraphEnd(UnitKind::kParagraphEnd);
        break;
      case '\t':
        star_ = false;
        Char('\t');
        break;
      default:
        // Symbols without a case, such as the optional hyphen \-, add no text but still count as a
        // fallback character.
        star_ = false;
        if (uc_skip_ > 0) --uc_skip_;
        break;
    }
  }
  Flush();
  // An unclosed document keeps what it had; its last paragraph is closed.
  const auto& units = doc_.Units();
  if (!units.empty() && !IsParagraphEnd(units.back().kind)) {
    // After a complete document the stack is empty and the saved state applies; input that was cut
    // off still has its innermost group on the stack.
    const State& last = stack_.empty() ? final_state_ : stack_.back();
    ParaFormat p = last.para;
    p.list = ListOf(last);
    if (page_break_) p.page_break_before = true;
    doc_.AppendParagraphEnd(UnitKind::kParagraphEnd, p, Effective(last));
  }
  doc_.Normalize();
  // doc_ is a member, so without std::move it would be copied.
  return std::move(doc_);
}

}  // namespace

shared::Result<RichText> ReadRtf(std::string_view rtf) { return Reader(rtf).Run(); }

}  // namespace console::reports

#pragma once

// The rich-text document of the reports: what a template holds and what a report is
// built into. It is kept as a stream of units, one unit per position, so that the
// positions the template engine counts are indexes into it:
// - a character (a code point: text read from \uN keeps characters that code page 1251
//   cannot hold), a tab is the character 9;
// - a line break inside a paragraph;
// - a picture (one position, so a copied range takes it along);
// - a paragraph end, which carries the paragraph's format; a paragraph inside a table
//   cell ends with a paragraph end marked "in table", the last paragraph of a cell with
//   a cell end, the last cell of a row with a row end, which carries the row's
//   definition (cell boundaries and the cell and row properties as read).
// PlainText() gives one character per unit in code page 1251: "\n" for every paragraph,
// cell and row end and for every line break, kPictureChar for a picture, and
// kSubstituteChar for a character outside code page 1251. Length() is the number of
// units, so the length of a text is the sum over its lines of (line length + 1).
// A document read from RTF ends with a paragraph end; a fragment copied from the middle
// of a paragraph may end without one (an open last paragraph), and inserting it joins
// its last paragraph to the text after the insertion point.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace console::reports {

inline constexpr char kPictureChar = '\x01';
inline constexpr char kSubstituteChar = '?';
inline constexpr std::int32_t kAutoColor = -1;

struct Font {
  std::string name = "Times New Roman";  // code page 1251
  std::string family = "froman";         // the RTF family word: fnil, froman, fswiss, fmodern, fscript, fdecor, ftech
  int pitch = 0;                         // \fprq
  bool symbol = false;                   // \fcharset2: its bytes are glyph numbers, not text

  bool operator==(const Font&) const = default;
};

struct CharFormat {
  Font font;
  int size_half_points = 24;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::int32_t color = kAutoColor;  // 0xRRGGBB or kAutoColor

  bool operator==(const CharFormat&) const = default;
};

enum class Align { kLeft, kCenter, kRight, kJustify };
enum class ListKind { kNone, kBullet, kNumbered };

struct ParaFormat {
  Align align = Align::kLeft;
  int left_indent = 0;  // twips
  int right_indent = 0;
  int first_indent = 0;
  int space_before = 0;
  int space_after = 0;
  ListKind list = ListKind::kNone;
  bool page_break_before = false;
  bool in_table = false;

  bool operator==(const ParaFormat&) const = default;
};

enum class PictureType { kPng, kJpeg, kWmf, kEmf, kUnknown };

// A picture is kept as read: its data and the words that size it are written back as
// they came, whether or not anything can show it.
struct Picture {
  PictureType type = PictureType::kUnknown;
  std::string type_word;   // the RTF word of the type with its parameter: "pngblip", "wmetafile8", "dibitmap0"
  std::string size_words;  // \picw, \pich, \picwgoal, \pichgoal, \picscalex, \piccrop... as read, in order
  std::string data;        // the bytes of the picture

  bool operator==(const Picture&) const = default;
};

struct CellDef {
  std::string props;  // the \cl... words before the cell's \cellx, as read
  int right = 0;      // \cellx: the cell's right boundary in twips

  bool operator==(const CellDef&) const = default;
};

struct RowDef {
  std::string props;  // the row's own words after \trowd (\trgaph, \trleft, \trbrdr...), as read
  std::vector<CellDef> cells;

  bool operator==(const RowDef&) const = default;
};

enum class UnitKind : std::uint8_t { kChar, kLineBreak, kPicture, kParagraphEnd, kCellEnd, kRowEnd };

struct Unit {
  UnitKind kind = UnitKind::kChar;
  char32_t code = 0;         // kChar: the code point
  std::uint32_t format = 0;  // the index of the character format (paragraph ends: of their mark)
  std::uint32_t para = 0;    // paragraph ends: the index of the paragraph format
  std::uint32_t object = 0;  // kPicture: the picture index; kRowEnd: the row definition index
};

inline bool IsParagraphEnd(UnitKind kind) {
  return kind == UnitKind::kParagraphEnd || kind == UnitKind::kCellEnd || kind == UnitKind::kRowEnd;
}

// One line of the text as the report window's text saves walk it: a paragraph, or the
// part of one between line breaks, with its paragraph's format.
struct Line {
  std::string text;  // code page 1251, pictures left out
  ParaFormat format;
};

class RichText {
 public:
  RichText();

  size_t Length() const { return units_.size(); }
  bool Empty() const { return units_.empty(); }
  std::string PlainText() const;
  std::string Text(size_t from, size_t to) const;  // PlainText().substr(from, to - from)
  std::vector<Line> Lines() const;

  const std::vector<Unit>& Units() const { return units_; }
  const CharFormat& FormatOf(const Unit& unit) const { return char_formats_[unit.format]; }
  const ParaFormat& ParaOf(const Unit& unit) const { return para_formats_[unit.para]; }
  const Picture& PictureOf(const Unit& unit) const { return *pictures_[unit.object]; }
  const RowDef& RowOf(const Unit& unit) const { return *rows_[unit.object]; }
  // The character format that text typed at `at` takes: that of the character there, or
  // of the one before it in the same paragraph, or of the paragraph's mark.
  CharFormat FormatAt(size_t at) const;
  // The format of the paragraph that holds `at` (the default past the last paragraph end).
  ParaFormat ParaFormatAt(size_t at) const;
  // The format of the unit at `at` itself, a paragraph's mark included; past the end
  // that of the last unit (the default in an empty document).
  CharFormat CharFormatAt(size_t at) const;

  // Changes the format of the characters, line breaks and pictures in [from, to) by
  // `change`, which is called once per distinct format and must depend on its argument
  // only. A paragraph's mark changes only when the range holds the whole paragraph,
  // from its first unit to its end: the mark is what text typed into the paragraph's
  // end takes, so a selection that merely runs over the end of a paragraph leaves it.
  // Positions past the end are taken as the end; an empty range changes nothing.
  void ApplyCharFormat(size_t from, size_t to, const std::function<void(CharFormat&)>& change);
  // Changes by `change` the format of every paragraph that [from, to) touches (an empty
  // range: the paragraph at `from`), the paragraphs of table cells included. Whether a
  // paragraph lies in a table is the table's to say: `change` cannot alter in_table.
  // Positions past the end are taken as the end; an open last paragraph has no format
  // to change.
  void ApplyParaFormat(size_t from, size_t to, const std::function<void(ParaFormat&)>& change);

  // Building, as the reader does it: text goes in with `format`; a paragraph end closes
  // the paragraph with `para`.
  void AppendText(std::u32string_view text, const CharFormat& format);
  void AppendLineBreak(const CharFormat& format);
  void AppendPicture(Picture picture, const CharFormat& format);
  void AppendParagraphEnd(UnitKind kind, const ParaFormat& para, const CharFormat& mark);
  // Turns the cell end just appended into the end of a row with `row` (a cell end is
  // appended first when the last unit is not one).
  void EndRow(std::shared_ptr<const RowDef> row, const ParaFormat& para, const CharFormat& mark);
  // Makes the document well formed: a row whose cells do not all lie in the document,
  // or whose definition does not match its cells, becomes plain paragraphs.
  void Normalize() { NormalizeAround(0, units_.size()); }

  // The range [from, to) with its formatting, pictures and whole table rows; the parts
  // of rows cut by the range become plain paragraphs.
  RichText CopyRange(size_t from, size_t to) const;
  // Inserts a copy of `fragment` at `at`; inside a table cell its tables become
  // paragraphs of the cell.
  void InsertFragment(size_t at, const RichText& fragment);
  void Append(const RichText& fragment) { InsertFragment(Length(), fragment); }
  void RemoveRange(size_t from, size_t to);
  // Replaces [from, to) by `text_cp1251` in the character format at `from`; each line
  // break in the text ("\r\n", "\r" or "\n") becomes a paragraph end with the format of
  // the paragraph at `from`; other control characters than the tab are left out.
  void ReplaceRange(size_t from, size_t to, std::string_view text_cp1251);

  // Same text, formats, pictures and tables (the numbering of the format tables aside).
  bool operator==(const RichText& other) const;

 private:
  std::uint32_t Intern(const CharFormat& format);
  std::uint32_t Intern(const ParaFormat& format);
  std::uint32_t InternKeyed(const CharFormat& format);
  std::uint32_t InternKeyed(const ParaFormat& format);
  Unit Translate(const RichText& from, const Unit& unit);
  void NormalizeAround(size_t from, size_t to);

  std::vector<Unit> units_;
  std::vector<CharFormat> char_formats_;
  std::vector<ParaFormat> para_formats_;
  // Shared, so that a detail copied once per node does not copy its pictures' data.
  std::vector<std::shared_ptr<const Picture>> pictures_;
  std::vector<std::shared_ptr<const RowDef>> rows_;  // shared by the rows of one definition
  std::unordered_map<std::string, std::uint32_t> char_index_;
  std::unordered_map<std::string, std::uint32_t> para_index_;
  std::uint32_t last_char_ = 0;
  std::uint32_t last_para_ = 0;
};

// The code page 1251 byte of a code point, or 0 when the code page has none.
unsigned char UnicodeToCp1251(char32_t code);

// The text as the "Только текст" save writes it: every line in code page 1251 ending
// with CR LF.
std::string PlainTextFile(const RichText& text);

// The text for a spreadsheet import (".imp"): centred lines become the title, other
// lines the heading (a row "0" tab title tab heading), bulleted lines are gathered
// after `separator` into one row "1" tab title tab heading tab list; rows end with CR LF.
std::string ImpFile(const RichText& text, char separator);

}  // namespace console::reports

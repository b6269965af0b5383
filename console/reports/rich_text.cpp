/*
 * Holds formatted text as one vector of units that refer by index to tables of formats, pictures
 * and row definitions, and edits it by position. Intern gives equal formats one index. An index
 * has meaning only in the document that owns the table, so units pass between documents through
 * Translate. CopyRange, InsertFragment, RemoveRange and ReplaceRange end in NormalizeAround, which
 * turns broken table rows into plain paragraphs. AppendText, AppendParagraphEnd, EndRow and the
 * like do not, so whoever builds a document with them calls Normalize afterwards. The two text
 * exports at the end work from Lines.
 */
#include "console/reports/rich_text.h"

#include <algorithm>
#include <array>

#include "shared/text/codepage.h"

namespace console::reports {
namespace {

// The key has to cover every field that operator== compares, or two different formats would share
// one index. The NUL bytes stop a name from running into the family, and the flags have fixed
// places: pitch 0, size 24, no styles and automatic colour end in "0t24----1", where the last "-1"
// is the colour.
std::string Key(const CharFormat& f) {
  std::string key = f.font.name;
  key += '\0';
  key += f.font.family;
  key += '\0';
  key += std::to_string(f.font.pitch) + (f.font.symbol ? "s" : "t") + std::to_string(f.size_half_points) +
         (f.bold ? "b" : "-") + (f.italic ? "i" : "-") + (f.underline ? "u" : "-") + std::to_string(f.color);
  return key;
}

// The commas keep neighbouring numbers apart, so indents 1 and 23 do not give the same key as 12
// and 3. A field added to ParaFormat must be added here too.
std::string Key(const ParaFormat& p) {
  return std::to_string(static_cast<int>(p.align)) + ',' + std::to_string(p.left_indent) + ',' +
         std::to_string(p.right_indent) + ',' + std::to_string(p.first_indent) + ',' + std::to_string(p.space_before) +
         ',' + std::to_string(p.space_after) + ',' + std::to_string(static_cast<int>(p.list)) + ',' +
         (p.page_break_before ? "p" : "-") + (p.in_table ? "t" : "-");
}

// Exactly one byte comes out for each unit, which is what makes an offset in PlainText() a valid
// unit index.
char PlainChar(const Unit& unit) {
  switch (unit.kind) {
    case UnitKind::kChar: {
      if (unit.code < 0x80) return static_cast<char>(unit.code);
      const unsigned char byte = UnicodeToCp1251(unit.code);
      // Codes below 0x80, zero included, have returned already, so a 0 here can only mean that the
      // code page lacks the character.
      return byte == 0 ? kSubstituteChar : static_cast<char>(byte);
    }
    case UnitKind::kPicture:
      return kPictureChar;
    default:
      return '\n';
  }
}

}  // namespace

unsigned char UnicodeToCp1251(char32_t code) {
  // The reverse table is built from Cp1251ToUnicode once, on the first call, and then shared by
  // later calls.
  static const std::unordered_map<char32_t, unsigned char> map = [] {
    std::unordered_map<char32_t, unsigned char> m;
    for (int b = 0x80; b < 0x100; ++b) {
      // 0x98 is unassigned in the code page; its stand-in U+0098 is no character to keep.
      if (b != 0x98) m[shared::text::Cp1251ToUnicode(static_cast<unsigned char>(b))] = static_cast<unsigned char>(b);
    }
    return m;
  }();
  // Code 0 gives 0, the same answer as a character without a byte; a caller that must tell them
  // apart tests the code first.
  if (code < 0x80) return static_cast<unsigned char>(code);
  const auto it = map.find(code);
  return it == map.end() ? 0 : it->second;
}

// The default formats take index 0 in both tables, so the zero `para` of a character unit still
// points at an entry that exists.
RichText::RichText() {
  Intern(CharFormat{});
  Intern(ParaFormat{});
}

// The bound check is needed for the constructor's call, when the table is still empty and
// last_char_ is already 0.
std::uint32_t RichText::Intern(const CharFormat& format) {
  // Text mostly goes on in the format it had, which spares building the key.
  if (last_char_ < char_formats_.size() && char_formats_[last_char_] == format) return last_char_;
  last_char_ = InternKeyed(format);
  return last_char_;
}

std::uint32_t RichText::InternKeyed(const CharFormat& format) {
  // The index offered is the table's size before the push, so with three formats stored a new one
  // gets 3. A known key keeps its old index and nothing is pushed; the map and the vector must
  // grow together.
  const auto [it, added] = char_index_.emplace(Key(format), static_cast<std::uint32_t>(char_formats_.size()));
  if (added) char_formats_.push_back(format);
  return it->second;
}

std::uint32_t RichText::Intern(const ParaFormat& format) {
  if (last_para_ < para_formats_.size() && para_formats_[last_para_] == format) return last_para_;
  last_para_ = InternKeyed(format);
  return last_para_;
}

std::uint32_t RichText::InternKeyed(const ParaFormat& format) {
  const auto [it, added] = para_index_.emplace(Key(format), static_cast<std::uint32_t>(para_formats_.size()));
  if (added) para_formats_.push_back(format);
  return it->second;
}

std::string RichText::PlainText() const { return Text(0, units_.size()); }

// Positions past the end are cut to the length, and an empty or reversed range gives an empty
// string rather than an exception.
std::string RichText::Text(size_t from, size_t to) const {
  to = std::min(to, units_.size());
  std::string out;
  if (from >= to) return out;
  out.reserve(to - from);
  for (size_t i = from; i < to; ++i) out += PlainChar(units_[i]);
  return out;
}

std::vector<Line> RichText::Lines() const {
  std::vector<Line> lines;
  Line current;
  // A paragraph's format is known only at its end. For "ab", a line break, "c" and a paragraph
  // end, indexes 0 and 1 wait here and both lines then get that paragraph's format.
  std::vector<size_t> open;  // the lines of the paragraph being read, to take its format at its end
  for (const Unit& unit : units_) {
    if (unit.kind == UnitKind::kChar) {
      current.text += PlainChar(unit);
    } else if (unit.kind == UnitKind::kLineBreak || IsParagraphEnd(unit.kind)) {
      open.push_back(lines.size());
      lines.push_back(std::move(current));
      // The line has just been moved from, so it is set afresh before more text is added.
      current = Line{};
      if (IsParagraphEnd(unit.kind)) {
        for (size_t i : open) lines[i].format = ParaOf(unit);
        open.clear();
      }
    }
  }
  // Text after the last paragraph end, or after a line break that no paragraph end follows, still
  // makes a line, with the default paragraph format. A document that ends with a paragraph end
  // gets no extra empty line.
  if (!current.text.empty() || !open.empty()) lines.push_back(std::move(current));
  return lines;
}

// For "ab" and a paragraph end, position 0 gives the format of "a", position 2 (the mark) that of
// "b", and position 3 that of the mark, since the unit before it closes another paragraph.
CharFormat RichText::FormatAt(size_t at) const {
  if (at < units_.size() && (units_[at].kind == UnitKind::kChar || units_[at].kind == UnitKind::kPicture)) {
    return char_formats_[units_[at].format];
  }
  if (at > 0 && at <= units_.size() && !IsParagraphEnd(units_[at - 1].kind)) {
    return char_formats_[units_[at - 1].format];
  }
  if (at < units_.size()) return char_formats_[units_[at].format];
  if (!units_.empty()) return char_formats_[units_.back().format];
  return CharFormat{};
}

// Only paragraph ends carry a paragraph format, so the search runs forward to the next one.
ParaFormat RichText::ParaFormatAt(size_t at) const {
  for (size_t i = at; i < units_.size(); ++i) {
    if (IsParagraphEnd(units_[i].kind)) return para_formats_[units_[i].para];
  }
  return ParaFormat{};
}

// On a paragraph end this gives the mark's own format, where FormatAt prefers that of the
// character before it.
CharFormat RichText::CharFormatAt(size_t at) const {
  if (units_.empty()) return CharFormat{};
  return char_formats_[units_[std::min(at, units_.size() - 1)].format];
}

void RichText::ApplyCharFormat(size_t from, size_t to, const std::function<void(CharFormat&)>& change) {
  to = std::min(to, units_.size());
  if (from >= to) return;
  std::unordered_map<std::uint32_t, std::uint32_t> changed;  // old format index -> new
  auto apply = [&](Unit& u) {
    // The 0 is a placeholder, overwritten below when the old index is new to the map.
    auto [it, added] = changed.emplace(u.format, 0);
    if (added) {
      // The change is made on a copy, because units outside the range may share the table entry
      // and Intern may reallocate the table.
      CharFormat format = char_formats_[u.format];
      change(format);
      it->second = Intern(format);
    }
    u.format = it->second;
  };
  // Whether units_[from] starts a paragraph: a mark in range belongs to a whole paragraph
  // when its paragraph started at or after `from`.
  bool whole = from == 0 || IsParagraphEnd(units_[from - 1].kind);
  for (size_t i = from; i < to; ++i) {
    Unit& u = units_[i];
    if (!IsParagraphEnd(u.kind)) {
      apply(u);
      continue;
    }
    // With "ab", end, "cd", end and the range [1, 6), the mark at 2 stays because its paragraph
    // began before the range, while the mark at 5 changes.
    if (whole) apply(u);
    whole = true;
  }
}

void RichText::ApplyParaFormat(size_t from, size_t to, const std::function<void(ParaFormat&)>& change) {
  from = std::min(from, units_.size());
  // A reversed range becomes an empty one at `from`.
  to = std::max(std::min(to, units_.size()), from);
  // The paragraph that holds the last position of the range (or `from` when it is
  // empty) ends at the first paragraph end at or after that position.
  const size_t last = to > from ? to - 1 : from;
  std::unordered_map<std::uint32_t, std::uint32_t> changed;
  // The loop may run past `to`, since the format to change sits at the paragraph's end. With ends
  // at 2 and 5, [0, 3) changes only the first, while [0, 4) changes both.
  for (size_t i = from; i < units_.size(); ++i) {
    Unit& u = units_[i];
    if (!IsParagraphEnd(u.kind)) continue;
    auto [it, added] = changed.emplace(u.para, 0);
    if (added) {
      ParaFormat format = para_formats_[u.para];
      const bool in_table = format.in_table;
      change(format);
      // NormalizeAround finds the limits of rows by in_table, so the old value is put back
      // whatever `change` did.
      format.in_table = in_table;
      it->second = Intern(format);
    }
    u.para = it->second;
    if (i >= last) break;
  }
}

void RichText::AppendText(std::u32string_view text, const CharFormat& format) {
  const std::uint32_t index = Intern(format);
  // Nothing is filtered or split: a newline code in `text` becomes a character unit and not a
  // paragraph end.
  for (char32_t c : text) units_.push_back(Unit{UnitKind::kChar, c, index, 0, 0});
}

void RichText::AppendLineBreak(const CharFormat& format) {
  units_.push_back(Unit{UnitKind::kLineBreak, 0, Intern(format), 0, 0});
}

void RichText::AppendPicture(Picture picture, const CharFormat& format) {
  pictures_.push_back(std::make_shared<const Picture>(std::move(picture)));
  units_.push_back(Unit{UnitKind::kPicture, 0, Intern(format), 0, static_cast<std::uint32_t>(pictures_.size() - 1)});
}

void RichText::AppendParagraphEnd(UnitKind kind, const ParaFormat& para, const CharFormat& mark) {
  ParaFormat p = para;
  // Cell and row ends lie in a table by their kind; for a plain paragraph end the caller's flag
  // decides.
  p.in_table = kind != UnitKind::kParagraphEnd || para.in_table;
  units_.push_back(Unit{kind, 0, Intern(mark), Intern(p), 0});
}

// The row end takes the place of the last cell's end, so a row of two cells is one kCellEnd and
// one kRowEnd. `row` must not be null, as later steps dereference it. When a cell end is already
// there, `para` and `mark` are not used.
void RichText::EndRow(std::shared_ptr<const RowDef> row, const ParaFormat& para, const CharFormat& mark) {
  if (units_.empty() || units_.back().kind != UnitKind::kCellEnd) AppendParagraphEnd(UnitKind::kCellEnd, para, mark);
  rows_.push_back(std::move(row));
  units_.back().kind = UnitKind::kRowEnd;
  units_.back().object = static_cast<std::uint32_t>(rows_.size() - 1);
}

// Copies a unit of `from` with its indexes rewritten for this document's tables. Pictures and row
// definitions get a new slot but share the object itself. The unit is only returned; the caller
// has to put it in units_.
Unit RichText::Translate(const RichText& from, const Unit& unit) {
  Unit out = unit;
  out.format = Intern(from.char_formats_[unit.format]);
  if (IsParagraphEnd(unit.kind)) out.para = Intern(from.para_formats_[unit.para]);
  if (unit.kind == UnitKind::kPicture) {
    pictures_.push_back(from.pictures_[unit.object]);
    out.object = static_cast<std::uint32_t>(pictures_.size() - 1);
  } else if (unit.kind == UnitKind::kRowEnd) {
    rows_.push_back(from.rows_[unit.object]);
    out.object = static_cast<std::uint32_t>(rows_.size() - 1);
  }
  return out;
}

void RichText::NormalizeAround(size_t from, size_t to) {
  // A row runs from the unit after the last paragraph end outside it (or after the
  // previous row end) to its row end; widen the range to whole rows on both sides.
  auto row_boundary = [&](size_t i) {  // true when a row cannot continue across units_[i]
    const Unit& u = units_[i];
    return u.kind == UnitKind::kRowEnd || (u.kind == UnitKind::kParagraphEnd && !para_formats_[u.para].in_table);
  };
  to = std::min(to, units_.size());
  from = std::min(from, to);
  while (from > 0 && !row_boundary(from - 1)) --from;
  while (to < units_.size() && !row_boundary(to)) ++to;
  // The boundary unit is taken in as well, because a row end has to be seen for its row to be
  // judged.
  if (to < units_.size()) ++to;

  // Only the kinds and formats of paragraph ends change; no unit is added or removed, so positions
  // held by callers stay valid.
  auto flatten = [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      Unit& u = units_[i];
      if (!IsParagraphEnd(u.kind)) continue;
      ParaFormat p = para_formats_[u.para];
      p.in_table = false;
      u.kind = UnitKind::kParagraphEnd;
      u.para = Intern(p);
      u.object = 0;
    }
  };
  size_t start = from;  // where the row being examined began
  size_t cells = 0;
  bool table_marks = false;
  for (size_t i = from; i < to; ++i) {
    const Unit& u = units_[i];
    if (!IsParagraphEnd(u.kind)) continue;
    const bool in_table = u.kind != UnitKind::kParagraphEnd || para_formats_[u.para].in_table;
    if (!in_table) {
      if (table_marks) flatten(start, i);  // table paragraphs that no row end closes
      start = i + 1;
      cells = 0;
      table_marks = false;
      continue;
    }
    table_marks = true;
    if (u.kind == UnitKind::kCellEnd) ++cells;
    if (u.kind == UnitKind::kRowEnd) {
      ++cells;
      // A row cut at its start has fewer cells than its definition.
      const bool whole = start == 0 || row_boundary(start - 1);
      // The row end counts as a cell too. If one cell end of a three-cell row was removed, `cells`
      // is 2 against 3 and the row becomes plain paragraphs.
      if (!whole || cells != rows_[u.object]->cells.size()) flatten(start, i + 1);
      start = i + 1;
      cells = 0;
      table_marks = false;
    }
  }
  // Elsewhere the widened range stops at a boundary, which has reset table_marks; only at the end
  // of the document can table paragraphs remain without a row end.
  if (table_marks && to == units_.size()) flatten(start, to);
}

RichText RichText::CopyRange(size_t from, size_t to) const {
  RichText out;
  to = std::min(to, units_.size());
  if (from >= to) return out;
  out.units_.reserve(to - from);
  for (size_t i = from; i < to; ++i) out.units_.push_back(out.Translate(*this, units_[i]));
  // The rows of the copy are judged by what lies in it: a row whose start lies before
  // `from` has lost cells, and one whose end lies past `to` has lost its row end.
  if (from > 0) {
    const Unit& before = units_[from - 1];
    const bool row_starts_here = before.kind == UnitKind::kRowEnd ||
                                 (before.kind == UnitKind::kParagraphEnd && !para_formats_[before.para].in_table);
    // Counting cells would miss a cut inside the first cell: a two-cell row copied from its second
    // character still has two ends. Hence this separate step. If `from` lies in an ordinary
    // paragraph, the scan stops at that paragraph's end and nothing really changes.
    if (!row_starts_here) {
      // The first units belong to a cut row: make them plain up to that row's end.
      size_t i = 0;
      while (i < out.units_.size() && out.units_[i].kind != UnitKind::kRowEnd &&
             !(out.units_[i].kind == UnitKind::kParagraphEnd && !out.para_formats_[out.units_[i].para].in_table)) {
        ++i;
      }
      if (i < out.units_.size()) ++i;
      for (size_t k = 0; k < i; ++k) {
        Unit& u = out.units_[k];
        if (!IsParagraphEnd(u.kind)) continue;
        ParaFormat p = out.para_formats_[u.para];
        p.in_table = false;
        u.kind = UnitKind::kParagraphEnd;
        u.para = out.Intern(p);
      }
    }
  }
  // This deals with the other side, a last row whose row end lies past `to`.
  out.Normalize();
  return out;
}

void RichText::InsertFragment(size_t at, const RichText& fragment) {
  at = std::min(at, units_.size());
  if (fragment.units_.empty()) return;
  // The first position of a row already counts as inside its first cell. At the end of the
  // document this is false, so appended tables stay tables.
  const bool into_cell = ParaFormatAt(at).in_table && at < units_.size();
  // The units are gathered apart, so units_ stays unchanged while the fragment is read, even if
  // the fragment is this same document.
  std::vector<Unit> added;
  added.reserve(fragment.units_.size());
  for (const Unit& unit : fragment.units_) {
    Unit u = Translate(fragment, unit);
    if (into_cell && IsParagraphEnd(u.kind)) {
      ParaFormat p = para_formats_[u.para];
      p.in_table = true;
      // The fragment's cell and row ends become paragraph ends within the cell, so the cell count
      // of the surrounding row still matches its definition.
      u.kind = UnitKind::kParagraphEnd;
      u.para = Intern(p);
    }
    added.push_back(u);
  }
  units_.insert(units_.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
  NormalizeAround(at, at + added.size());
}

void RichText::RemoveRange(size_t from, size_t to) {
  to = std::min(to, units_.size());
  if (from >= to) return;
  units_.erase(units_.begin() + static_cast<std::ptrdiff_t>(from), units_.begin() + static_cast<std::ptrdiff_t>(to));
  // The range is empty after the erase, but NormalizeAround widens it to the rows that meet at the
  // joint. If a paragraph end was removed, the joined text takes the format of the next one left.
  NormalizeAround(from, from);
}

void RichText::ReplaceRange(size_t from, size_t to, std::string_view text_cp1251) {
  to = std::min(to, units_.size());
  from = std::min(from, to);
  // The format has to be read before the erase, while the unit at `from` is still there.
  const std::uint32_t format = Intern(FormatAt(from));
  units_.erase(units_.begin() + static_cast<std::ptrdiff_t>(from), units_.begin() + static_cast<std::ptrdiff_t>(to));
  // The new paragraphs take the format of the paragraph at `from`, or past the last
  // paragraph end that of the last paragraph.
  ParaFormat para;
  bool found = false;
  // This search runs after the erase, so if the replaced range held its paragraph's end, the next
  // end that remains gives the format.
  for (size_t i = from; i < units_.size() && !found; ++i) {
    if (IsParagraphEnd(units_[i].kind)) {
      para = para_formats_[units_[i].para];
      found = true;
    }
  }
  for (size_t i = from; !found && i-- > 0;) {
    if (IsParagraphEnd(units_[i].kind)) {
      para = para_formats_[units_[i].para];
      // Past the last paragraph end the new text lies outside any row, even when the paragraph
      // before it closes one.
      para.in_table = false;
      found = true;
    }
  }
  // Without this, each line of a text of several lines would begin a new page.
  para.page_break_before = false;
  const std::uint32_t para_index = Intern(para);
  std::vector<Unit> added;
  added.reserve(text_cp1251.size());
  for (size_t i = 0; i < text_cp1251.size(); ++i) {
    const char c = text_cp1251[i];
    if (c == '\r' || c == '\n') {
      // CR LF counts as one break: "a\r\nb" gives three units, and "\r\r\n" gives two paragraph
      // ends.
      if (c == '\r' && i + 1 < text_cp1251.size() && text_cp1251[i + 1] == '\n') ++i;
      added.push_back(Unit{UnitKind::kParagraphEnd, 0, format, para_index, 0});
    } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
      // Other control characters are no text, as the reader has it.
      added.push_back(
          Unit{UnitKind::kChar, shared::text::Cp1251ToUnicode(static_cast<unsigned char>(c)), format, 0, 0});
    }
  }
  units_.insert(units_.begin() + static_cast<std::ptrdiff_t>(from), added.begin(), added.end());
  NormalizeAround(from, from + added.size());
}

// Indexes depend on the order in which formats were first met, so the entries behind them are
// compared, and pictures and rows by content rather than by pointer.
bool RichText::operator==(const RichText& other) const {
  if (units_.size() != other.units_.size()) return false;
  for (size_t i = 0; i < units_.size(); ++i) {
    const Unit& a = units_[i];
    const Unit& b = other.units_[i];
    if (a.kind != b.kind || a.code != b.code) return false;
    if (!(char_formats_[a.format] == other.char_formats_[b.format])) return false;
    if (IsParagraphEnd(a.kind) && !(para_formats_[a.para] == other.para_formats_[b.para])) return false;
    if (a.kind == UnitKind::kPicture && !(*pictures_[a.object] == *other.pictures_[b.object])) return false;
    if (a.kind == UnitKind::kRowEnd && !(*rows_[a.object] == *other.rows_[b.object])) return false;
  }
  return true;
}

std::string PlainTextFile(const RichText& text) {
  std::string out;
  // An open last line gets its CR LF as well.
  for (const Line& line : text.Lines()) out += line.text + "\r\n";
  return out;
}

// A centred "T", a plain "H" and bullets "a" and "b" with separator ";" give the row 0, T, H and
// then the row 1, T, H, ";a;b", tabs between the fields. The separator also stands before the
// first item.
std::string ImpFile(const RichText& text, char separator) {
  std::string out, title, heading, list;
  auto flush = [&] {
    if (list.empty()) return;
    out += "1\t" + title + "\t" + heading + "\t" + list + "\r\n";
    list.clear();
  };
  for (const Line& line : text.Lines()) {
    // Empty lines are passed over without a flush, so a list goes on across them.
    if (line.text.empty()) continue;
    // The list test comes first, so a centred list item is still gathered and does not become the
    // title.
    if (line.format.list != ListKind::kNone) {
      list += separator;
      list += line.text;
      continue;
    }
    // The gathered list must be written before title or heading changes, because its row carries
    // those in force while it was read.
    flush();
    if (line.format.align == Align::kCenter) {
      title = line.text;
    } else {
      heading = line.text;
      out += "0\t" + title + "\t" + heading + "\r\n";
    }
  }
  // A list that ends the text has no later line to trigger its row.
  flush();
  return out;
}

}  // namespace console::reports

/*
 * Serialises a RichText as RTF that the reader beside it understands. Writer::Run walks the units
 * once and builds the body: ParagraphStart opens a paragraph, runs of one format become brace
 * groups, and a paragraph end closes it. FontNumber and ColorNumber hand out table numbers while
 * the body grows, so the header with both tables is put together last and set in front.
 */
#include "console/reports/rtf_writer.h"

#include <map>
#include <vector>

namespace console::reports {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendByte(std::string& out, unsigned char b) {
  out += "\\'";
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

void AppendUnicode(std::string& out, char32_t code) {
  auto one = [&](unsigned value) {
    const int n = value > 32767 ? static_cast<int>(value) - 65536 : static_cast<int>(value);
    out += "\\u" + std::to_string(n) + "?";
  };
  if (code > 0xFFFF) {
    const char32_t v = code - 0x10000;
    one(0xD800 + (v >> 10));
    one(0xDC00 + (v & 0x3FF));
  } else {
    one(code);
  }
}

// A symbol font's bytes are glyph numbers, so only text fonts take code page bytes.
void AppendChar(std::string& out, char32_t c, bool symbol_font) {
  if (c == '\t') {
    out += "\\tab ";
  } else if (c == '\\' || c == '{' || c == '}') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c >= 0x20 && c < 0x80) {
    out += static_cast<char>(c);
  } else if (symbol_font && c >= 0xF000 && c <= 0xF0FF) {
    // Reverses the reader's shift for symbol fonts: 0xF0B7 is written as \'b7.
    AppendByte(out, static_cast<unsigned char>(c - 0xF000));
  } else if (const unsigned char b = c >= 0x80 && !symbol_font ? UnicodeToCp1251(c) : 0; b != 0) {
    AppendByte(out, b);
  } else {
    AppendUnicode(out, c);
  }
}

void AppendName(std::string& out, const std::string& name) {
  // The name is already in code page bytes, so high bytes are escaped as they are. Backslashes and
  // braces need their own escape or they would be read as syntax.
  for (char ch : name) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80 || b < 0x20 || ch == ';') {
      AppendByte(out, b);
    } else if (ch == '\\' || ch == '{' || ch == '}') {
      out += '\\';
      out += ch;
    } else {
      out += ch;
    }
  }
}

class Writer {
 public:
  explicit Writer(const RichText& text) : text_(text) {}
  std::string Run();

 private:
  // Returns the place of an equal font or adds a new one, so a call can change the font table; the
  // table may be written only after the last call.
  int FontNumber(const Font& font) {
    for (size_t i = 0; i < fonts_.size(); ++i) {
      if (fonts_[i] == font) return static_cast<int>(i);
    }
    fonts_.push_back(font);
    return static_cast<int>(fonts_.size() - 1);
  }
  int ColorNumber(std::int32_t color) {
    // Table numbers start at 1, because the colour table opens with an empty entry 0 for the
    // automatic colour.
    if (color == kAutoColor) return 0;
    for (size_t i = 0; i < colors_.size(); ++i) {
      if (colors_[i] == color) return static_cast<int>(i + 1);
    }
    colors_.push_back(color);
    return static_cast<int>(colors_.size());
  }
  std::string FormatWords(const CharFormat& f) {
    // \plain clears what earlier words set, so just the properties that are on need a word.
    std::string w = "\\plain\\f" + std::to_string(FontNumber(f.font)) + "\\fs" + std::to_string(f.size_half_points);
    if (f.bold) w += "\\b";
    if (f.italic) w += "\\i";
    if (f.underline) w += "\\ul";
    if (f.color != kAutoColor) w += "\\cf" + std::to_string(ColorNumber(f.color));
    return w;
  }
  void ParagraphStart(const ParaFormat& p);
  // The method's name hides the type within the class, hence the qualified parameter type.
  void Picture(const console::reports::Picture& picture);

  const RichText& text_;
  std::vector<Font> fonts_;
  std::vector<std::int32_t> colors_;
  std::string body_;
};

void Writer::ParagraphStart(const ParaFormat& p) {
  // \pard resets the paragraph, so only values that differ from the default follow. It must also
  // precede the \pn group, whose list kind it would otherwise erase.
  body_ += "\\pard";
  if (p.in_table) body_ += "\\intbl";
  switch (p.align) {
    case Align::kLeft:
      break;
    case Align::kCenter:
      body_ += "\\qc";
      break;
    case Align::kRight:
      body_ += "\\qr";
      break;
    case Align::kJustify:
      body_ += "\\qj";
      break;
  }
  if (p.left_indent != 0) body_ += "\\li" + std::to_string(p.left_indent);
  if (p.right_indent != 0) body_ += "\\ri" + std::to_string(p.right_indent);
  if (p.first_indent != 0) body_ += "\\fi" + std::to_string(p.first_indent);
  if (p.space_before != 0) body_ += "\\sb" + std::to_string(p.space_before);
  if (p.space_after != 0) body_ += "\\sa" + std::to_string(p.space_after);
  if (p.page_break_before) body_ += "\\pagebb";
  if (p.list == ListKind::kBullet) {
    Font symbol;
    symbol.name = "Symbol";
    symbol.family = "ftech";
    symbol.symbol = true;
    const std::string f = std::to_string(FontNumber(symbol));
    // \pntext is the visible bullet for readers without lists; \pn is the list itself.
    body_ += "{\\pntext\\f" + f + "\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf" + f + "\\pnindent0{\\pntxtb\\'b7}}";
  } else if (p.list == ListKind::kNumbered) {
    body_ += "{\\*\\pn\\pnlvlbody\\pndec\\pnstart1\\pnindent0{\\pntxta.}}";
  }
}

void Writer::Picture(const console::reports::Picture& picture) {
  body_ += "{\\pict";
  if (!picture.type_word.empty()) body_ += "\\" + picture.type_word;
  body_ += picture.size_words;
  // The line break also ends the last control word: without it, \pichgoal300 followed by the
  // digits 89 would read as 30089.
  body_ += "\r\n";
  const std::string& data = picture.data;
  // Two digits per byte and two characters per 64 bytes for line breaks: 6400 bytes need 12800 +
  // 200, plus a few to spare.
  body_.reserve(body_.size() + data.size() * 2 + data.size() / 32 + 8);
  for (size_t i = 0; i < data.size(); ++i) {
    const auto b = static_cast<unsigned char>(data[i]);
    body_ += kHex[b >> 4];
    body_ += kHex[b & 15];
    if (i % 64 == 63) body_ += "\r\n";
  }
  body_ += "}";
}

std::string Writer::Run() {
  // The first font asked for becomes number 0, which \deff0 names; an empty text still gets one
  // font.
  FontNumber(text_.Empty() ? Font{} : text_.FormatOf(text_.Units().front()).font);
  const std::vector<Unit>& units = text_.Units();
  bool paragraph_open = false;
  bool in_row = false;
  size_t i = 0;
  while (i < units.size()) {
    if (!paragraph_open) {
      // The paragraph's format sits on its end; an open last paragraph has the default.
      size_t end = i;
      while (end < units.size() && !IsParagraphEnd(units[end].kind)) ++end;
      const ParaFormat para = end < units.size() ? text_.ParaOf(units[end]) : ParaFormat{};
      if (para.in_table && !in_row) {
        // The row's definition hangs on its end unit, but \trowd has to come before the first
        // cell, so the end is looked up ahead. in_row keeps it from being repeated for later
        // cells.
        size_t row_end = end;
        while (row_end < units.size() && units[row_end].kind != UnitKind::kRowEnd) ++row_end;
        if (row_end < units.size()) {
          const RowDef& row = text_.RowOf(units[row_end]);
          body_ += "\\trowd" + row.props;
          for (const CellDef& cell : row.cells) body_ += cell.props + "\\cellx" + std::to_string(cell.right);
          body_ += "\r\n";
          in_row = true;
        }
      }
      ParagraphStart(para);
      paragraph_open = true;
    }
    const Unit& u = units[i];
    if (IsParagraphEnd(u.kind)) {
      body_ += FormatWords(text_.FormatOf(u)) + ' ';
      if (u.kind == UnitKind::kParagraphEnd) body_ += "\\par\r\n";
      if (u.kind == UnitKind::kCellEnd) body_ += "\\cell\r\n";
      if (u.kind == UnitKind::kRowEnd) {
        // The row end also stands for the end of its last cell, so both words are written.
        body_ += "\\cell\\row\r\n";
        in_row = false;
      }
      paragraph_open = false;
      ++i;
      continue;
    }
    // A run: the units up to the next change of format.
    const std::uint32_t format = u.format;
    const CharFormat& f = text_.FormatOf(u);
    body_ += "{" + FormatWords(f) + ' ';
    // The first unit meets the condition by the checks above, so each run moves i on by at least
    // one.
    while (i < units.size() && units[i].format == format && !IsParagraphEnd(units[i].kind)) {
      const Unit& r = units[i];
      if (r.kind == UnitKind::kChar) AppendChar(body_, r.code, f.font.symbol);
      if (r.kind == UnitKind::kLineBreak) body_ += "\\line ";
      if (r.kind == UnitKind::kPicture) Picture(text_.PictureOf(r));
      ++i;
    }
    body_ += "}";
  }
  // The last paragraph had no end unit of its own.
  if (paragraph_open) body_ += "\\par\r\n";

  std::string out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\uc1\r\n{\\fonttbl";
  for (size_t f = 0; f < fonts_.size(); ++f) {
    const Font& font = fonts_[f];
    out += "{\\f" + std::to_string(f) + "\\" + font.family;
    if (font.pitch != 0) out += "\\fprq" + std::to_string(font.pitch);
    out += font.symbol ? "\\fcharset2 " : "\\fcharset204 ";
    AppendName(out, font.name);
    out += ";}";
  }
  out += "}\r\n{\\colortbl ;";
  for (std::int32_t c : colors_) {
    // Unpacks 0xRRGGBB: 0xFF8000 gives \red255\green128\blue0.
    out += "\\red" + std::to_string((c >> 16) & 255) + "\\green" + std::to_string((c >> 8) & 255) + "\\blue" +
           std::to_string(c & 255) + ";";
  }
  out += "}\r\n";
  out += body_;
  out += "}\r\n";
  return out;
}

}  // namespace

std::string WriteRtf(const RichText& text) { return Writer(text).Run(); }

}  // namespace console::reports

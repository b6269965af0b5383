/*
 * Converts the RichText model to a QTextDocument and back, and makes model pictures from files. On
 * the way out, Items groups the units into paragraphs and table rows, and Builder writes them
 * through a cursor. What the document cannot hold stays in format properties, or in the original
 * text under a picture or row index. Reader walks the edited document and looks those indexes up,
 * so it needs the same text the document was built from. DocumentPosition and TextPosition
 * translate positions between the two, leaving out the empty blocks around tables.
 */
#include "console/ui/reports/rich_text_document.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/api/file_system.h"
#include "shared/qt/qt_text.h"

namespace console::ui::reports {
namespace {

using console::reports::Align;
using console::reports::CharFormat;
using console::reports::kAutoColor;
using console::reports::ListKind;
using console::reports::ParaFormat;
using console::reports::Picture;
using console::reports::PictureType;
using console::reports::RichText;
using console::reports::RowDef;
using console::reports::Unit;
using console::reports::UnitKind;

// What QTextDocument has no place for travels in properties of the formats.
enum Property {
  kFontNameProperty = QTextFormat::UserProperty + 1,  // the font name the RTF words below belong to
  kFontFamilyWordProperty,
  kFontPitchProperty,
  kFontSymbolProperty,
  kCodePointProperty,       // a character shown as U+FFFD
  kListLeftIndentProperty,  // a list paragraph's indents in twips, shown with room for the bullet
  kListFirstIndentProperty,
  kFrameNeighbourProperty,  // the empty block QTextDocument keeps before or after a table
  kMarkProperty,            // a paragraph mark that the block's own character format cannot carry
  kRowProperty,             // a table cell: the index of its row in the model
  kOpenEndProperty,         // the root frame: the last paragraph has no paragraph end
};

constexpr double kTwipsPerPixel = 15.0;  // 1440 twips an inch, 96 pixels an inch
constexpr int kBulletRoomTwips = 300;    // the least left indent that leaves the bullet visible
const QString kPictureScheme = QStringLiteral("rtfpicture");
// The limit for rows times columns of one table; Groups starts another table before a row would
// take the product above it.
constexpr size_t kMaxGridCells = 20000;
// So many tables go into one document before Build starts a separate part for what follows.
constexpr size_t kTablesPerPart = 32;  // the cells of one table, covered ones counted

// Rounding to the nearest twip makes the trip through pixels exact for whole twips: 100 twips are
// shown as 6.67 pixels and come back as 100.
int ToTwips(qreal pixels) { return static_cast<int>(std::lround(pixels * kTwipsPerPixel)); }
qreal ToPixels(int twips) { return twips / kTwipsPerPixel; }

// Tells which characters may join a text run as they are. The others are inserted by Content as a
// single U+FFFD that keeps the real code in kCodePointProperty. A code above 0xFFFF is among them
// because as a surrogate pair it would take two document positions for one unit of the model.
bool IsPlainCharacter(char32_t code) {
  if (code > 0xFFFF || code == 0) return false;
  if (code < 0x20) return code == '\t';
  if (code >= 0xD800 && code <= 0xDFFF) return false;
  switch (code) {
    case QChar::LineSeparator:
    case QChar::ParagraphSeparator:
    case QChar::ObjectReplacementCharacter:
    case QChar::ReplacementCharacter:
    case 0xFDD0:  // the frame marks of QTextDocument
    case 0xFDD1:
    case QChar::Nbsp:  // QTextDocument's plain text gives it as a blank
      return false;
    default:
      return true;
  }
}

QTextCharFormat QtCharFormat(const CharFormat& f) {
  QTextCharFormat q;
  const QString name = shared::qt::FromCp1251(f.font.name);
  q.setFontFamilies({name});
  // The model counts half points: 25 is shown as 12.5 points.
  q.setFontPointSize(f.size_half_points / 2.0);
  q.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
  q.setFontItalic(f.italic);
  q.setFontUnderline(f.underline);
  // An automatic colour leaves the foreground unset, which ModelCharFormat reads back by not
  // touching the model's colour.
  if (f.color != kAutoColor) q.setForeground(QColor(QRgb(0xFF000000u | static_cast<std::uint32_t>(f.color))));
  q.setProperty(kFontNameProperty, name);
  q.setProperty(kFontFamilyWordProperty, QString::fromStdString(f.font.family));
  q.setProperty(kFontPitchProperty, f.font.pitch);
  q.setProperty(kFontSymbolProperty, f.font.symbol);
  return q;
}

// The reverse of QtCharFormat. What a fragment does not say, such as its font name or size, is
// taken from the document's default font.
CharFormat ModelCharFormat(const QTextCharFormat& q, const QFont& default_font) {
  CharFormat f;
  const QStringList families = q.fontFamilies().toStringList();
  QString name = families.isEmpty() ? q.stringProperty(QTextFormat::FontFamily) : families.first();
  if (name.isEmpty()) name = default_font.family();
  f.font.name = shared::qt::ToCp1251(name);
  // The stored RTF words hold just for the font they were read with. Choosing another font in the
  // window leaves these properties in the format, so the name stored beside them is compared with
  // the present one; on a mismatch the words are dropped, and a former symbol font does not mark
  // its successor as one.
  if (q.hasProperty(kFontFamilyWordProperty) && q.stringProperty(kFontNameProperty) == name) {
    f.font.family = q.stringProperty(kFontFamilyWordProperty).toStdString();
    f.font.pitch = q.intProperty(kFontPitchProperty);
    f.font.symbol = q.boolProperty(kFontSymbolProperty);
  } else {
    // A font chosen in the window: nothing is known of it but its name.
    f.font.family = "fnil";
    f.font.pitch = 0;
    f.font.symbol = false;
  }
  qreal points = q.fontPointSize();
  if (points <= 0) points = default_font.pointSizeF();
  // At least one half point, so that a tiny size does not round to 0.
  f.size_half_points = std::max(1, static_cast<int>(std::lround(points * 2)));
  f.bold = q.fontWeight() >= QFont::DemiBold;
  f.italic = q.fontItalic();
  f.underline = q.fontUnderline();
  if (q.hasProperty(QTextFormat::ForegroundBrush) && q.foreground().style() != Qt::NoBrush) {
    f.color = static_cast<std::int32_t>(q.foreground().color().rgb() & 0xFFFFFFu);
  }
  return f;
}

// A list paragraph with a left indent of 0 is shown at 300 twips, or 20 pixels; one with 720 keeps
// its 720.
int ShownLeftIndent(const ParaFormat& p) {
  return p.list == ListKind::kNone ? p.left_indent : std::max(p.left_indent, kBulletRoomTwips);
}
// The bullet stands in the hanging part of the first line, as in the word processors.
int ShownFirstIndent(const ParaFormat& p) {
  // A hanging first line of -360 twips is shown as 0 in a list, as the bullet already stands in
  // that space; a positive indent stays.
  return p.list == ListKind::kNone ? p.first_indent : std::max(p.first_indent, 0);
}

QTextBlockFormat QtBlockFormat(const ParaFormat& p) {
  QTextBlockFormat b;
  switch (p.align) {
    case Align::kLeft:
      b.setAlignment(Qt::AlignLeft);
      break;
    case Align::kCenter:
      b.setAlignment(Qt::AlignHCenter);
      break;
    case Align::kRight:
      b.setAlignment(Qt::AlignRight);
      break;
    case Align::kJustify:
      b.setAlignment(Qt::AlignJustify);
      break;
  }
  b.setLeftMargin(ToPixels(ShownLeftIndent(p)));
  b.setRightMargin(ToPixels(p.right_indent));
  b.setTextIndent(ToPixels(ShownFirstIndent(p)));
  b.setTopMargin(ToPixels(p.space_before));
  b.setBottomMargin(ToPixels(p.space_after));
  if (p.page_break_before) b.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  // The margins above may differ from the model's indents in a list, so the real values travel
  // along for ModelParaFormat.
  if (p.list != ListKind::kNone) {
    b.setProperty(kListLeftIndentProperty, p.left_indent);
    b.setProperty(kListFirstIndentProperty, p.first_indent);
  }
  return b;
}

// Reads a block's margins back into twips. Its list kind comes from the QTextList it belongs to,
// not from a property, so bullets set or removed in the window count.
ParaFormat ModelParaFormat(const QTextBlock& block, bool in_table) {
  const QTextBlockFormat b = block.blockFormat();
  ParaFormat p;
  const Qt::Alignment align = b.alignment() & Qt::AlignHorizontal_Mask;
  if (align & Qt::AlignJustify) {
    p.align = Align::kJustify;
  } else if (align & Qt::AlignHCenter) {
    p.align = Align::kCenter;
  } else if (align & Qt::AlignRight) {
    p.align = Align::kRight;
  }
  p.left_indent = ToTwips(b.leftMargin());
  p.right_indent = ToTwips(b.rightMargin());
  p.first_indent = ToTwips(b.textIndent());
  p.space_before = ToTwips(b.topMargin());
  p.space_after = ToTwips(b.bottomMargin());
  p.page_break_before = (b.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) != 0;
  p.in_table = in_table;
  if (const QTextList* list = block.textList()) {
    const QTextListFormat::Style style = list->format().style();
    p.list = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                     style == QTextListFormat::ListSquare
                 ? ListKind::kBullet
                 : ListKind::kNumbered;
    // The indents as read come back unless the window changed what they showed.
    if (b.hasProperty(kListLeftIndentProperty)) {
      ParaFormat kept = p;
      kept.left_indent = b.intProperty(kListLeftIndentProperty);
      kept.first_indent = b.intProperty(kListFirstIndentProperty);
      // Each indent is judged by itself. A stored left indent of 0 is shown as 300: a block still
      // at 300 gets its 0 back, while one moved to 600 keeps 600.
      if (ShownLeftIndent(kept) == p.left_indent) p.left_indent = kept.left_indent;
      if (ShownFirstIndent(kept) == p.first_indent) p.first_indent = kept.first_indent;
    }
  }
  return p;
}

// The size a picture is shown in, in pixels: its goal size scaled, as the word
// processors show it, else the size of its image or of its metafile.
QSize ShownSize(const Picture& picture, const QImage& image) {
  std::map<std::string, int> words;
  const std::string& s = picture.size_words;
  // Collects each control word with its number, so "\picwgoal2880" gives picwgoal = 2880. A word
  // without a number is passed over, and a repeated word keeps its last value.
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '\\') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
    const std::string word = s.substr(i + 1, j - i - 1);
    size_t k = j;
    // The sign and digits together stop at 9 characters, so the value fits an int however long the
    // number in the text is.
    if (k < s.size() && s[k] == '-') ++k;
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])) && k - j < 9) ++k;
    if (k > j) words[word] = std::atoi(s.substr(j, k - j).c_str());
    i = k > j ? k : j;
  }
  // A missing, zero or negative value counts as not given, so sizes and scales used below are
  // positive.
  auto word = [&](const char* name, int fallback) {
    const auto it = words.find(name);
    return it == words.end() || it->second <= 0 ? fallback : it->second;
  };
  const bool metafile = picture.type == PictureType::kWmf || picture.type == PictureType::kEmf;
  double width = 0, height = 0;
  // The goal size counts when both directions are given. For example, \picwgoal2880 is 192 pixels,
  // and \picscalex50 then halves it to 96.
  if (word("picwgoal", 0) > 0 && word("pichgoal", 0) > 0) {
    width = ToPixels(word("picwgoal", 0));
    height = ToPixels(word("pichgoal", 0));
  } else if (!image.isNull()) {
    width = image.width();
    height = image.height();
  } else if (metafile) {  // \picw and \pich of a metafile are hundredths of a millimetre
    // 2540 hundredths of a millimetre are an inch, so that width gives 96 pixels; it is also the
    // fallback.
    width = word("picw", 2540) * 96.0 / 2540.0;
    height = word("pich", 2540) * 96.0 / 2540.0;
  } else {
    width = word("picw", 96);
    height = word("pich", 96);
  }
  width *= word("picscalex", 100) / 100.0;
  height *= word("picscaley", 100) / 100.0;
  // Hostile sizes stay within a page.
  return QSize(std::clamp(static_cast<int>(std::lround(width)), 1, 4000),
               std::clamp(static_cast<int>(std::lround(height)), 1, 4000));
}

// The box is drawn at most 512 pixels wide or high and scaled to the picture's size, so
// that many large metafiles cost little memory.
QImage Placeholder(QSize size) {
  // A 2000 by 1000 picture gets a 512 by 256 box. Very flat sizes can shrink to nothing, as 4000
  // by 1 becomes 512 by 0, and the next step brings that back to one pixel.
  if (size.width() > 512 || size.height() > 512) size = size.scaled(QSize(512, 512), Qt::KeepAspectRatio);
  size = size.expandedTo(QSize(1, 1));
  QImage box(size, QImage::Format_RGB32);
  box.fill(QColor(0xF2, 0xF2, 0xF2));
  QPainter painter(&box);
  painter.setPen(QColor(0x80, 0x80, 0x80));
  painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
  painter.drawLine(0, 0, size.width() - 1, size.height() - 1);
  painter.drawLine(0, size.height() - 1, size.width() - 1, 0);
  return box;
}

// One paragraph as the half-open range of units [begin, end), without the unit that ends it.
struct Paragraph {
  size_t begin = 0;  // the units of its content
  size_t end = 0;
  const Unit* end_unit = nullptr;  // nothing for an open last paragraph
};

// One finished table row: its cells in order, each with at least one paragraph, as Items closes a
// cell with a paragraph end in hand.
struct Row {
  std::vector<std::vector<Paragraph>> cells;
  const Unit* row_end = nullptr;
  size_t index = 0;  // among the rows of the model
};

// A plain paragraph, or a run of table rows shown as one table.
struct Item {
  Paragraph paragraph;
  std::vector<Row> rows;
};

// Cuts the units at each paragraph end and sorts the pieces into plain paragraphs and runs of
// rows. A row end also closes the row's last cell: "a", cell end, "b", row end make one row of two
// cells. The result points into text.Units(), so the text has to outlive it unchanged.
std::vector<Item> Items(const RichText& text) {
  const std::vector<Unit>& units = text.Units();
  std::vector<Item> items;
  Row row;
  std::vector<Paragraph> cell;
  std::vector<Paragraph> pending;  // table paragraphs whose row has not ended yet
  size_t rows_seen = 0;
  bool previous_was_row = false;
  size_t begin = 0;
  auto flush_pending_as_plain = [&] {
    for (const Paragraph& p : pending) items.push_back(Item{p, {}});
    pending.clear();
    row = Row{};
    cell.clear();
  };
  for (size_t i = 0; i < units.size(); ++i) {
    const Unit& u = units[i];
    if (!console::reports::IsParagraphEnd(u.kind)) continue;
    const Paragraph p{begin, i, &u};
    begin = i + 1;
    // A cell or row end belongs to a table by its kind; an ordinary paragraph end does so by its
    // paragraph format.
    const bool in_table = u.kind != UnitKind::kParagraphEnd || text.ParaOf(u).in_table;
    if (!in_table) {
      // Table paragraphs whose row did not end before this plain one become plain paragraphs too,
      // so that their text is not lost.
      flush_pending_as_plain();
      items.push_back(Item{p, {}});
      previous_was_row = false;
      continue;
    }
    pending.push_back(p);
    cell.push_back(p);
    // Just another paragraph within the same cell; the cell goes on.
    if (u.kind == UnitKind::kParagraphEnd) continue;
    row.cells.push_back(std::move(cell));
    cell.clear();
    if (u.kind == UnitKind::kRowEnd) {
      row.row_end = &u;
      // Counts the row ends in the order of the model. Reader lists the row definitions in the
      // same order, which lets the number stored in a cell find its definition again.
      row.index = rows_seen++;
      // A row right after another one joins its table; after a plain paragraph, or at the start, a
      // new item is opened.
      if (!previous_was_row) items.push_back(Item{});
      items.back().rows.push_back(std::move(row));
      row = Row{};
      pending.clear();
      previous_was_row = true;
    }
  }
  flush_pending_as_plain();
  // Units after the last paragraph end form an open paragraph, recognised later by its null
  // end_unit.
  if (begin < units.size()) items.push_back(Item{Paragraph{begin, units.size(), nullptr}, {}});
  return items;
}

int RowLeft(const RowDef& row) {
  const size_t at = row.props.find("\\trleft");
  if (at == std::string::npos) return 0;
  // Skips the 7 characters of "\trleft"; atoi takes a sign and stops at the next word, so
  // "\trleft-108\trgaph108" gives -108.
  return std::atoi(row.props.c_str() + at + 7);
}

// Whether the words give the border `word` ("\\clbrdrt") a line: a border style other
// than none follows it before the next border.
bool HasBorder(const std::string& props, const std::string& word) {
  // Searches on past longer control words that merely begin with `word`; the first exact match
  // decides. In "\clbrdrt\brdrs\clbrdrb\brdrnone" the top border has a line and the bottom one has
  // none.
  for (size_t at = props.find(word); at != std::string::npos; at = props.find(word, at + 1)) {
    const size_t after = at + word.size();
    if (after < props.size() && std::isalpha(static_cast<unsigned char>(props[after]))) continue;
    // npos is the largest size_t, so min picks the nearer next border, or npos when this one is
    // the last.
    const size_t end = std::min(props.find("\\clbrdr", after), props.find("\\trbrdr", after));
    const std::string words = props.substr(after, end == std::string::npos ? std::string::npos : end - after);
    return words.find("\\brdr") != std::string::npos && words.find("\\brdrnone") == std::string::npos &&
           words.find("\\brdrnil") == std::string::npos;
  }
  return false;
}

bool InTable(const QTextBlock& block) { return block.isValid() && QTextCursor(block).currentTable() != nullptr; }

// The empty blocks that QTextDocument keeps before a table at the start, after one at
// the end and between two tables: no paragraphs of the model.
bool IsFrameNeighbour(const QTextBlock& block) {
  // A length of 1 is a block with nothing but its separator. As soon as the user types into such a
  // block it counts as a real paragraph, though the property is still there.
  if (block.length() != 1 || !block.blockFormat().boolProperty(kFrameNeighbourProperty) || InTable(block)) {
    return false;
  }
  // The property alone is not enough, as a block split off from a marked one inherits it; the
  // block must also stand next to a table in one of the three places.
  const bool table_before = InTable(block.previous());
  const bool table_after = InTable(block.next());
  const QTextDocument* document = block.document();
  return (block == document->firstBlock() && table_after) || (block == document->lastBlock() && table_before) ||
         (table_before && table_after);
}

// The positions of those blocks, in order.
std::vector<int> FrameNeighbours(const QTextDocument& document) {
  std::vector<int> positions;
  for (QTextFrame::iterator it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
    if (it.currentFrame() == nullptr && IsFrameNeighbour(it.currentBlock())) {
      positions.push_back(it.currentBlock().position());
    }
  }
  return positions;
}

struct Borders {
  bool top = false, bottom = false, left = false, right = false;
};

// Where a cell of the model stands in the table: its columns and the borders it draws.
struct CellPlace {
  int first = 0;
  int last = 0;
  Borders borders;
};

// Writes the items in order through one cursor. cursor_ is the insertion point shared by all
// methods, which stands in document_ or in a separate part; list_ is the list that a following
// paragraph of the same kind joins. Both the text and the document are held by reference and must
// outlive the builder.
class Builder {
 public:
  Builder(const RichText& text, QTextDocument& document) : text_(text), document_(document), cursor_(&document) {}

  void Build() {
    const std::vector<Item> items = Items(text_);
    bool fresh = true;  // the cursor stands in an empty block that the next paragraph takes
    bool first = true;
    size_t tables = 0;  // in the part being built
    std::unique_ptr<QTextDocument> part;
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& item = items[i];
      // QTextDocument looks its frames over again after every table it takes, which
      // makes a document of many tables slow to build; so after some tables the rest is
      // built in a document of its own and appended whole. A part begins at a plain
      // paragraph after a table, where the block QTextDocument keeps after the table
      // takes it, as it would in one document.
      if (tables >= kTablesPerPart && fresh && !first && item.rows.empty() &&
          text_.ParaOf(*item.paragraph.end_unit).list == ListKind::kNone) {
        // The first time there is no part yet and this does nothing, as the opening tables were
        // built straight into document_.
        AppendPart(part);
        part = std::make_unique<QTextDocument>();
        part->setDefaultFont(document_.defaultFont());
        cursor_ = QTextCursor(part.get());
        tables = 0;
      }
      if (item.rows.empty()) {
        Paragraph(item.paragraph, fresh, first, false);
        fresh = false;
      } else {
        // A grid too large for the layout is cut into tables of their own; QTextDocument
        // keeps an empty block between two tables, one position more in each cut.
        bool first_group = true;
        for (const std::vector<Row>& group : Groups(item.rows)) {
          // At the start of the document and between two cut tables the cursor's empty block stays
          // in front of the table, so it is marked for Reader to skip. After a plain paragraph
          // there is no such block.
          if (first || !first_group) MarkNeighbour();
          Table(group);
          ++tables;
          first_group = false;
        }
        // The cursor now stands in the block behind the table, which the next paragraph takes over
        // instead of inserting one.
        fresh = true;
      }
      first = false;
    }
    // With no paragraph after the last table, the block behind it stays empty and is not part of
    // the model. It is marked before AppendPart moves the part's content.
    if (!items.empty() && !items.back().rows.empty()) MarkNeighbour();
    AppendPart(part);
    // QTextDocument has at least one block, even for an empty text. The flag tells Reader that the
    // last block ends without a paragraph end; otherwise each round trip would add one.
    if (items.empty() || (items.back().rows.empty() && items.back().paragraph.end_unit == nullptr)) {
      QTextFrameFormat root = document_.rootFrame()->frameFormat();
      root.setProperty(kOpenEndProperty, true);
      document_.rootFrame()->setFrameFormat(root);
    }
  }

 private:
  void AppendPart(std::unique_ptr<QTextDocument>& part) {
    if (part == nullptr) return;
    QTextCursor end(&document_);
    end.movePosition(QTextCursor::End);
    // The part's first block goes into the block after the last table, which keeps its
    // own format: it gets the part's.
    const QTextBlockFormat first = part->firstBlock().blockFormat();
    // Taken before the insertion, which moves `end` behind the new content, to find the first
    // inserted block again.
    const int at = end.position();
    end.insertFragment(QTextDocumentFragment(part.get()));
    QTextCursor block(&document_);
    block.setPosition(at);
    block.setBlockFormat(first);
    part.reset();
  }

  // Splits a run of rows so that rows times columns of each table stays within kMaxGridCells. The
  // columns are estimated as the distinct cell boundaries so far: with 100 of them, 200 rows make
  // 20000 cells and fit, and the next row opens a second group.
  std::vector<std::vector<Row>> Groups(const std::vector<Row>& rows) const {
    std::vector<std::vector<Row>> groups(1);
    std::set<int> bounds;
    for (const Row& row : rows) {
      std::set<int> with = bounds;
      const RowDef& def = text_.RowOf(*row.row_end);
      for (const console::reports::CellDef& cell : def.cells) with.insert(cell.right);
      const size_t columns = std::max(with.size(), row.cells.size());
      // An empty group takes its row whatever the width, so a single very wide row still gets its
      // table.
      if (!groups.back().empty() && (groups.back().size() + 1) * columns > kMaxGridCells) {
        groups.emplace_back();
        with.clear();
        for (const console::reports::CellDef& cell : def.cells) with.insert(cell.right);
      }
      bounds = std::move(with);
      groups.back().push_back(row);
    }
    return groups;
  }

  // Converts each format index once. `f` must be the format belonging to `index`, as it is ignored
  // when the index is known. The returned reference survives later calls, because an unordered_map
  // does not move its elements when it grows.
  const QTextCharFormat& Format(std::uint32_t index, const CharFormat& f) {
    auto it = formats_.find(index);
    if (it == formats_.end()) it = formats_.emplace(index, QtCharFormat(f)).first;
    return it->second;
  }

  void MarkNeighbour() {
    QTextBlockFormat b = cursor_.blockFormat();
    b.setProperty(kFrameNeighbourProperty, true);
    cursor_.setBlockFormat(b);
  }

  // `fresh`: the paragraph takes the cursor's block; `first`: that block is the
  // document's first; `cell_start`: it is the first block of a table cell, whose mark
  // the cell's format carries.
  void Paragraph(const struct Paragraph& p, bool fresh, bool first, bool cell_start) {
    // An open paragraph has no end unit to carry its formats, so they are taken at its first
    // position.
    const ParaFormat para = p.end_unit ? text_.ParaOf(*p.end_unit) : text_.ParaFormatAt(p.begin);
    const CharFormat mark = p.end_unit ? text_.FormatOf(*p.end_unit) : text_.FormatAt(p.begin);
    QTextBlockFormat block = QtBlockFormat(para);
    const QTextCharFormat mark_format = p.end_unit ? Format(p.end_unit->format, mark) : QtCharFormat(mark);
    if (!fresh) {
      cursor_.insertBlock(block, mark_format);
    } else {
      // This is the block behind a table. Its mark format goes into a property of the block
      // format, from which Reader's Block takes it in preference to the block's own character
      // format.
      if (!first && !cell_start) block.setProperty(kMarkProperty, QVariant(static_cast<QTextFormat>(mark_format)));
      cursor_.setBlockFormat(block);
      if (first) cursor_.setBlockCharFormat(mark_format);
    }
    // Joins the list after the block format is set, since setting a format without a list would
    // take the block out again.
    Lists(para.list);
    Content(p.begin, p.end);
  }

  void Lists(ListKind kind) {
    if (kind == ListKind::kNone) {
      list_ = nullptr;
      return;
    }
    // Neighbouring paragraphs of one kind share a QTextList, which is what lets their numbers run
    // on; a paragraph without a list ends the run.
    if (list_ != nullptr && list_kind_ == kind) {
      list_->add(cursor_.block());
      return;
    }
    QTextListFormat format;
    format.setStyle(kind == ListKind::kBullet ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal);
    // The paragraph's margin already holds the indent; a list indent would be added on top of it.
    format.setIndent(0);
    list_ = cursor_.createList(format);
    list_kind_ = kind;
  }

  // Inserts the units from begin up to end, gathering plain characters of one format into a single
  // insertion. Each unit takes one document position, whether it is a character, a line break or a
  // picture.
  void Content(size_t begin, size_t end) {
    const std::vector<Unit>& units = text_.Units();
    QString run;
    size_t run_start = begin;  // the unit that gives the run its format
    auto flush = [&] {
      if (run.isEmpty()) return;
      cursor_.insertText(run, Format(units[run_start].format, text_.FormatOf(units[run_start])));
      run.clear();
    };
    for (size_t i = begin; i < end; ++i) {
      const Unit& u = units[i];
      if (u.kind == UnitKind::kChar && IsPlainCharacter(u.code)) {
        if (!run.isEmpty() && u.format != units[run_start].format) flush();
        if (run.isEmpty()) run_start = i;
        run += QChar(static_cast<char16_t>(u.code));
        continue;
      }
      // The gathered text has to go in before the special unit, or the two would change places.
      flush();
      const QTextCharFormat& format = Format(u.format, text_.FormatOf(u));
      if (u.kind == UnitKind::kChar) {
        QTextCharFormat kept = format;
        kept.setProperty(kCodePointProperty, static_cast<qlonglong>(u.code));
        cursor_.insertText(QString(QChar::ReplacementCharacter), kept);
      } else if (u.kind == UnitKind::kLineBreak) {
        cursor_.insertText(QString(QChar::LineSeparator), format);
      } else if (u.kind == UnitKind::kPicture) {
        InsertPicture(text_.PictureOf(u), format);
      }
    }
    flush();
  }

  // Pictures are numbered in the order they occur. Reader numbers those of the original text
  // alike, so the name alone leads back to the original bytes, including metafiles that are shown
  // as a box.
  void InsertPicture(const Picture& picture, const QTextCharFormat& format) {
    const QString name = PictureName(pictures_++);
    QImage image;
    if (picture.type == PictureType::kPng || picture.type == PictureType::kJpeg) {
      image.loadFromData(reinterpret_cast<const uchar*>(picture.data.data()), static_cast<int>(picture.data.size()),
                         picture.type == PictureType::kPng ? "PNG" : "JPEG");
    }
    const QSize size = ShownSize(picture, image);
    // The image is registered with document_ even while a part is being built: the part is thrown
    // away after its content is copied, and the name has to resolve in the final document.
    document_.addResource(QTextDocument::ImageResource, QUrl(name), image.isNull() ? Placeholder(size) : image);
    QTextImageFormat image_format;
    image_format.merge(format);
    image_format.setName(name);
    image_format.setWidth(size.width());
    image_format.setHeight(size.height());
    cursor_.insertImage(image_format);
  }

  void Table(const std::vector<Row>& rows) {
    // The columns are the union of the rows' cell boundaries; a cell spans the columns
    // between its boundaries and the last cell of a row reaches the table's right edge,
    // so that every cell of the model is one cell of the table.
    std::vector<std::vector<int>> rights(rows.size());
    std::set<int> bounds;
    int left = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
      const RowDef& def = text_.RowOf(*rows[r].row_end);
      left = r == 0 ? RowLeft(def) : std::min(left, RowLeft(def));
      int previous = RowLeft(def);
      for (size_t c = 0; c < rows[r].cells.size(); ++c) {
        // A cell beyond the row's definitions is given an inch of width.
        int right = c < def.cells.size() ? def.cells[c].right : previous + 1440;
        // Boundaries must rise for each cell to have a width: after 2000, a stated right edge of
        // 1500 becomes 2001.
        right = std::max(right, previous + 1);
        rights[r].push_back(right);
        previous = right;
      }
      // The last boundary of each row is left out, since the last cell is stretched to the common
      // right edge.
      bounds.insert(rights[r].begin(), rights[r].end() - 1);
    }
    int table_right = left + 1;
    for (const auto& r : rights) table_right = std::max(table_right, r.back());
    bounds.insert(table_right);
    // Rows ending their cells at 1000, 3000 and at 2000, 3100 share the columns 1000, 2000, 3100.
    // In the first row the last cell spans columns 1 and 2; in the second the first cell spans 0
    // and 1.
    std::vector<int> columns(bounds.begin(), bounds.end());
    columns.erase(std::remove_if(columns.begin(), columns.end(), [&](int b) { return b <= left; }), columns.end());
    if (columns.empty()) columns.push_back(left + 1);

    QTextTableFormat format;
    format.setBorder(0);
    format.setBorderCollapse(false);  // collapsing draws a spanning cell's edge across its neighbours
    format.setCellSpacing(0);
    // One padding serves the whole table, taken from its first row and held between 0 and an inch.
    format.setCellPadding(ToPixels(std::min(std::max(CellGap(text_.RowOf(*rows[0].row_end)), 0), 1440)));
    QList<QTextLength> widths;
    int previous = left;
    for (int b : columns) {
      widths.append(QTextLength(QTextLength::FixedLength, ToPixels(b - previous)));
      previous = b;
    }
    format.setColumnWidthConstraints(widths);
    QTextTable* table = cursor_.insertTable(static_cast<int>(rows.size()), static_cast<int>(columns.size()), format);

    // Each cell draws its own borders; an edge two cells share is drawn once, by the
    // cell before it or above it.
    std::vector<CellPlace> above;
    for (size_t r = 0; r < rows.size(); ++r) {
      const RowDef& def = text_.RowOf(*rows[r].row_end);
      std::vector<CellPlace> places;
      int column = 0;
      for (size_t c = 0; c < rows[r].cells.size(); ++c) {
        const bool last = c + 1 == rows[r].cells.size();
        // The last cell runs to the last column; any other ends at the column whose right edge is
        // its own boundary, which is in the list because it was inserted above.
        int end =
            last ? static_cast<int>(columns.size()) - 1
                 : static_cast<int>(std::lower_bound(columns.begin(), columns.end(), rights[r][c]) - columns.begin());
        end = std::max(end, column);
        CellPlace place{column, end, CellBorders(def, c, rows[r].cells.size())};
        if (!places.empty() && places.back().borders.right) place.borders.left = false;
        for (const CellPlace& over : above) {
          if (over.first <= column && column <= over.last && over.borders.bottom) place.borders.top = false;
        }
        places.push_back(place);
        // Merged before it is filled, so that cellAt below returns the spanning cell and the text
        // goes into it.
        if (end > column) table->mergeCells(static_cast<int>(r), column, 1, end - column + 1);
        FillCell(table->cellAt(static_cast<int>(r), column), rows[r], c, place.borders);
        column = end + 1;
      }
      above = std::move(places);
    }
    // From the end of the last cell, the next block is the one behind the table, where Build goes
    // on.
    cursor_ = table->lastCursorPosition();
    cursor_.movePosition(QTextCursor::NextBlock);
    // list_ may point to a list in the last cell; a list after the table must not continue it.
    list_ = nullptr;
  }

  static int CellGap(const RowDef& row) {
    const size_t at = row.props.find("\\trgaph");
    // 108 twips stand in when the row does not state a gap; 7 is the length of "\trgaph".
    return at == std::string::npos ? 108 : std::atoi(row.props.c_str() + at + 7);
  }

  static Borders CellBorders(const RowDef& def, size_t c, size_t cells) {
    const std::string props = c < def.cells.size() ? def.cells[c].props : std::string();
    Borders b;
    b.top = HasBorder(props, "\\clbrdrt") || HasBorder(def.props, "\\trbrdrt");
    b.bottom = HasBorder(props, "\\clbrdrb") || HasBorder(def.props, "\\trbrdrb");
    // Inner edges follow the row's \trbrdrv, the outer ones \trbrdrl and \trbrdrr. A line given by
    // either the cell or the row is enough.
    b.left = HasBorder(props, "\\clbrdrl") || HasBorder(def.props, c == 0 ? "\\trbrdrl" : "\\trbrdrv");
    b.right = HasBorder(props, "\\clbrdrr") || HasBorder(def.props, c + 1 == cells ? "\\trbrdrr" : "\\trbrdrv");
    return b;
  }

  void FillCell(QTextTableCell cell, const Row& row, size_t c, const Borders& borders) {
    // The word struct is needed because the method Paragraph hides the type's name inside this
    // class.
    const std::vector<struct Paragraph>& paragraphs = row.cells[c];
    const struct Paragraph& first = paragraphs.front();
    QTextTableCellFormat format;
    // The mark of the first paragraph lives in the cell's format, so Paragraph is told with
    // cell_start not to store it in the block.
    format.merge(Format(first.end_unit->format, text_.FormatOf(*first.end_unit)));
    const bool top = borders.top, bottom = borders.bottom, left = borders.left, right = borders.right;
    const QBrush line(Qt::black);
    format.setTopBorder(top ? 1 : 0);
    format.setBottomBorder(bottom ? 1 : 0);
    format.setLeftBorder(left ? 1 : 0);
    format.setRightBorder(right ? 1 : 0);
    format.setTopBorderBrush(line);
    format.setBottomBorderBrush(line);
    format.setLeftBorderBrush(line);
    format.setRightBorderBrush(line);
    format.setTopBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setLeftBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setRightBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    // Lets Reader reuse the row's original definition, with the words that the table itself cannot
    // show.
    format.setProperty(kRowProperty, static_cast<qlonglong>(row.index));
    cell.setFormat(format);
    cursor_ = cell.firstCursorPosition();
    list_ = nullptr;
    // The first paragraph takes the block the new cell already has; the others are inserted behind
    // it.
    for (size_t i = 0; i < paragraphs.size(); ++i) Paragraph(paragraphs[i], i == 0, false, i == 0);
  }

  const RichText& text_;
  QTextDocument& document_;
  QTextCursor cursor_;
  std::unordered_map<std::uint32_t, QTextCharFormat> formats_;
  QTextList* list_ = nullptr;
  ListKind list_kind_ = ListKind::kNone;
  size_t pictures_ = 0;
};

// Rebuilds a RichText from the document by appending to out_ in document order. pictures_ and
// rows_ point into the original text, which must stay alive and be the one Builder numbered. Read
// moves out_ away, so a Reader serves for one call.
class Reader {
 public:
  Reader(const QTextDocument& document, const RichText& original)
      : document_(document), default_font_(document.defaultFont()) {
    for (const Unit& u : original.Units()) {
      if (u.kind == UnitKind::kPicture) pictures_.push_back(&original.PictureOf(u));
      if (u.kind == UnitKind::kRowEnd) rows_.push_back(&original.RowOf(u));
    }
  }

  RichText Read() {
    const QTextFrame* root = document_.rootFrame();
    const bool open_end = root->frameFormat().boolProperty(kOpenEndProperty);
    for (QTextFrame::iterator it = root->begin(); !it.atEnd(); ++it) {
      if (QTextFrame* frame = it.currentFrame()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
          Table(*table);
        } else {
          // A frame that is not a table has no counterpart here; its paragraphs are taken as plain
          // ones.
          Frame(*frame, false);
        }
        continue;
      }
      const QTextBlock block = it.currentBlock();
      if (IsFrameNeighbour(block)) continue;
      // In an open-ended document the last block gives its text but no paragraph end.
      Block(block, false, UnitKind::kParagraphEnd, open_end && block == document_.lastBlock());
    }
    out_.Normalize();
    return std::move(out_);
  }

 private:
  void Frame(const QTextFrame& frame, bool in_table) {
    for (QTextFrame::iterator it = frame.begin(); !it.atEnd(); ++it) {
      if (QTextFrame* child = it.currentFrame()) {
        Frame(*child, in_table);  // a nested frame's blocks become paragraphs of the cell
      } else {
        Block(it.currentBlock(), in_table, UnitKind::kParagraphEnd, false);
      }
    }
  }

  void Table(const QTextTable& table) {
    for (int r = 0; r < table.rows(); ++r) {
      std::vector<QTextTableCell> cells;
      for (int c = 0; c < table.columns(); ++c) {
        const QTextTableCell cell = table.cellAt(r, c);
        // For a covered position cellAt returns the spanning cell, whose own row and column are
        // elsewhere; the comparison takes each cell once, at its top left corner.
        if (cell.row() == r && cell.column() == c) cells.push_back(cell);
      }
      if (cells.empty()) continue;
      for (size_t c = 0; c < cells.size(); ++c) {
        std::vector<QTextBlock> blocks;
        for (QTextFrame::iterator it = cells[c].begin(); !it.atEnd(); ++it) {
          if (it.currentFrame() == nullptr) blocks.push_back(it.currentBlock());
        }
        for (size_t b = 0; b < blocks.size(); ++b) {
          const bool last_block = b + 1 == blocks.size();
          // Within a cell the blocks end as ordinary table paragraphs, and the last one closes the
          // cell.
          Block(blocks[b], true, last_block ? UnitKind::kCellEnd : UnitKind::kParagraphEnd, false);
        }
      }
      const QTextTableCell first = cells.front();
      const QTextCharFormat cell_format = first.format();
      const qlonglong index =
          cell_format.hasProperty(kRowProperty) ? cell_format.property(kRowProperty).toLongLong() : -1;
      std::shared_ptr<const RowDef> def;
      // The original definition fits as long as the row still has as many cells. After cells were
      // added, removed or merged, or for a row without an index, a new one is made from the column
      // widths.
      if (index >= 0 && static_cast<size_t>(index) < rows_.size() && rows_[index]->cells.size() == cells.size()) {
        def = std::make_shared<const RowDef>(*rows_[index]);
      } else {
        RowDef made;
        made.props = "\\trgaph108";
        const QList<QTextLength> widths = table.format().columnWidthConstraints();
        int right = 0;
        for (const QTextTableCell& cell : cells) {
          // Adds up the columns each cell spans: with widths of 1000, 1000 and 1100 twips, a cell
          // over the first two ends at 2000 and the next at 3100. A column without a fixed width
          // counts as 1440.
          for (int k = cell.column(); k < cell.column() + cell.columnSpan(); ++k) {
            const bool fixed = k < widths.size() && widths[k].type() == QTextLength::FixedLength;
            right += fixed ? ToTwips(widths[k].rawValue()) : 1440;
          }
          made.cells.push_back(console::reports::CellDef{"", right});
        }
        def = std::make_shared<const RowDef>(std::move(made));
      }
      const Unit& end = out_.Units().back();
      // The row end gets the paragraph and character formats of the mark that closed the last
      // cell.
      out_.EndRow(std::move(def), out_.ParaOf(end), out_.FormatOf(end));
    }
  }

  // Appends one block: its fragments, each of a single character format, and then its end mark of
  // the kind `end`, unless the paragraph is open.
  void Block(const QTextBlock& block, bool in_table, UnitKind end, bool open) {
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      const CharFormat f = ModelCharFormat(format, default_font_);
      const QString text = fragment.text();
      if (format.isImageFormat()) {
        // Equal images side by side can share one fragment, so each object character in it stands
        // for a picture.
        for (QChar c : text) {
          if (c == QChar::ObjectReplacementCharacter) out_.AppendPicture(PictureFor(format.toImageFormat()), f);
        }
        continue;
      }
      std::u32string run;
      auto flush = [&] {
        if (!run.empty()) out_.AppendText(run, f);
        run.clear();
      };
      for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QChar::LineSeparator) {
          flush();
          out_.AppendLineBreak(f);
        } else if (c == QChar::ReplacementCharacter && format.hasProperty(kCodePointProperty)) {
          // The character that Content could not insert as it was gets its real code back.
          run += static_cast<char32_t>(format.property(kCodePointProperty).toLongLong());
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
          // A surrogate pair becomes one code point of the model, and the second half is skipped.
          run += static_cast<char32_t>(QChar::surrogateToUcs4(c, text[i + 1]));
          ++i;
        } else if (c == QChar::Nbsp) {
          // A no-break space of the model is stored as U+FFFD with its code, so a bare one was put
          // in later and is taken as a blank.
          run += U' ';
        } else if ((c != QChar::ObjectReplacementCharacter && c.unicode() >= 0x20) || c == QLatin1Char('\t')) {
          // Other control characters and stray object characters fall through without being added;
          // the tab is kept.
          run += static_cast<char32_t>(c.unicode());
        }
      }
      flush();
    }
    if (open) return;
    const QTextBlockFormat b = block.blockFormat();
    CharFormat mark;
    // Set for a block behind a table, whose own character format does not hold the mark.
    if (b.hasProperty(kMarkProperty)) {
      mark = ModelCharFormat(b.property(kMarkProperty).value<QTextFormat>().toCharFormat(), default_font_);
    } else {
      mark = ModelCharFormat(block.charFormat(), default_font_);
    }
    ParaFormat para = ModelParaFormat(block, in_table);
    out_.AppendParagraphEnd(end, para, mark);
  }

  Picture PictureFor(const QTextImageFormat& format) {
    const QUrl url(format.name());
    if (url.scheme() == kPictureScheme) {
      bool ok = false;
      // For "rtfpicture:3" the path is "3", and the fourth picture of the original comes back with
      // its data unchanged.
      const qulonglong index = url.path().toULongLong(&ok);
      if (ok && index < pictures_.size()) return *pictures_[index];
    }
    // A picture the window put in: kept as PNG in the size it is shown.
    QImage image;
    const QVariant resource = document_.resource(QTextDocument::ImageResource, url);
    // An image resource may be held as a decoded image or as the bytes of its file, so both are
    // tried.
    if (resource.canConvert<QImage>()) image = resource.value<QImage>();
    if (image.isNull() && resource.canConvert<QByteArray>()) image.loadFromData(resource.toByteArray());
    Picture picture;
    picture.type = PictureType::kPng;
    picture.type_word = "pngblip";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The box keeps a picture in the text, and the PNG valid, when its image cannot be found or
    // decoded.
    if (image.isNull()) image = Placeholder(QSize(32, 32));
    image.save(&buffer, "PNG");
    picture.data.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    const int width = format.width() > 0 ? static_cast<int>(format.width()) : image.width();
    const int height = format.height() > 0 ? static_cast<int>(format.height()) : image.height();
    // \picw and \pich give the image's own pixels, the goal size what the window showed: 96 pixels
    // wide is a goal of 1440 twips.
    picture.size_words = "\\picw" + std::to_string(image.width()) + "\\pich" + std::to_string(image.height()) +
                         "\\picwgoal" + std::to_string(ToTwips(width)) + "\\pichgoal" + std::to_string(ToTwips(height));
    return picture;
  }

  const QTextDocument& document_;
  QFont default_font_;
  std::vector<const Picture*> pictures_;
  std::vector<const RowDef*> rows_;
  RichText out_;
};

}  // namespace

namespace {

// Reads four bytes, lowest first. The caller must have checked that at + 4 lies within the data;
// the cast to unsigned char keeps bytes of 0x80 and above from spreading their sign.
std::int32_t Int32At(const std::string& data, size_t at) {
  std::uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + i])) << (8 * i);
  return static_cast<std::int32_t>(value);
}

// Two bytes, lowest first: 0x34 0x12 gives 0x1234. The bounds are again the caller's concern.
std::int16_t Int16At(const std::string& data, size_t at) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(data[at]) |
                                   (static_cast<unsigned char>(data[at + 1]) << 8));
}

// \picw and \pich of a metafile in hundredths of a millimetre, its goal size in twips.
std::string MetafileSizeWords(long width_hmm, long height_hmm) {
  // A box without extent, or a negative one, is raised to 1. A width of 2540 gives \picw2540 and
  // \picwgoal1440, an inch in both units.
  width_hmm = std::max(1L, width_hmm);
  height_hmm = std::max(1L, height_hmm);
  return "\\picw" + std::to_string(width_hmm) + "\\pich" + std::to_string(height_hmm) + "\\picwgoal" +
         std::to_string(width_hmm * 1440 / 2540) + "\\pichgoal" + std::to_string(height_hmm * 1440 / 2540);
}

}  // namespace

// Recognises metafiles by their headers and keeps their bytes; anything else is decoded by Qt and
// stored again as PNG, whatever its format was. A failed read returns its own error, and data that
// Qt cannot decode or save is refused with the path.
shared::Result<Picture> PictureOfFile(const std::string& path) {
  shared::Result<std::string> read = platform::ReadWholeFile(path);
  if (!read) return read.error();
  std::string data = std::move(*read);
  const auto refused = [&path] {
    return shared::Error{shared::qt::ToCp1251(shared::qt::Rus("Неизвестный формат рисунка")), path};
  };
  Picture picture;
  // EMF: the record type 1 and the signature " EMF" at 40; the frame in hundredths of a millimetre.
  if (data.size() >= 88 && Int32At(data, 0) == 1 && data.compare(40, 4, " EMF") == 0) {
    picture.type = PictureType::kEmf;
    picture.type_word = "emfblip";
    // Read from the header before the next statement moves the data away.
    picture.size_words = MetafileSizeWords(Int32At(data, 32) - Int32At(data, 24), Int32At(data, 36) - Int32At(data, 28));
    picture.data = std::move(data);
    return picture;
  }
  // WMF with the placeable header: its box in units of `inch` per inch, then the metafile.
  if (data.size() >= 22 + 18 && static_cast<std::uint32_t>(Int32At(data, 0)) == 0x9AC6CDD7u) {
    // Kept at 1 or more because it divides below; read as unsigned, so that large values do not
    // turn negative.
    const long inch = std::max<long>(1, static_cast<std::uint16_t>(Int16At(data, 14)));
    // abs accepts a box with its corners swapped. A box 1440 units wide at 1440 units per inch
    // comes to 2540 hundredths of a millimetre.
    const long width = std::abs(Int16At(data, 10) - Int16At(data, 6));
    const long height = std::abs(Int16At(data, 12) - Int16At(data, 8));
    picture.type = PictureType::kWmf;
    picture.type_word = "wmetafile8";
    picture.size_words = MetafileSizeWords(width * 2540 / inch, height * 2540 / inch);
    // The picture holds the metafile alone, without the 22 bytes of the placeable header.
    picture.data = data.substr(22);
    return picture;
  }
  // A WMF without it (type 1 or 2, header size 9 words): no size of its own, an inch square.
  if (data.size() >= 18 && (Int16At(data, 0) == 1 || Int16At(data, 0) == 2) && Int16At(data, 2) == 9) {
    picture.type = PictureType::kWmf;
    picture.type_word = "wmetafile8";
    picture.size_words = MetafileSizeWords(2540, 2540);
    picture.data = std::move(data);
    return picture;
  }
  QImage image;
  // fromRawData does not copy the bytes; `data` stays alive and unchanged during the call.
  if (!image.loadFromData(QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size())))) {
    return refused();
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return refused();
  picture.type = PictureType::kPng;
  picture.type_word = "pngblip";
  picture.data.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  picture.size_words = "\\picw" + std::to_string(image.width()) + "\\pich" + std::to_string(image.height()) +
                       "\\picwgoal" + std::to_string(ToTwips(image.width())) + "\\pichgoal" +
                       std::to_string(ToTwips(image.height()));
  return picture;
}

// Gives names such as "rtfpicture:0"; Reader's PictureFor takes them apart by scheme and path, so
// both have to change together.
QString PictureName(size_t index) { return kPictureScheme + QLatin1Char(':') + QString::number(index); }

// Replaces whatever the document held. The default font is set before Build, which copies it to
// the parts it builds separately.
void ToTextDocument(const RichText& text, QTextDocument& document) {
  document.clear();
  QFont font(QStringLiteral("Times New Roman"));
  font.setPointSizeF(12);
  document.setDefaultFont(font);
  document.setDocumentMargin(8);
  QTextOption option = document.defaultTextOption();
  option.setTabStopDistance(ToPixels(720));  // the word processors' default tab stops, half an inch
  document.setDefaultTextOption(option);
  Builder(text, document).Build();
  // Filling the document is not an edit: it starts unmodified, and undo cannot take the user back
  // to an empty text.
  document.setModified(false);
  document.clearUndoRedoStacks();
}

std::unique_ptr<QTextDocument> ToTextDocument(const RichText& text) {
  auto document = std::make_unique<QTextDocument>();
  ToTextDocument(text, *document);
  return document;
}

// `original` must be the text the document was built from, since picture names and row numbers are
// indexes into it.
RichText FromTextDocument(const QTextDocument& document, const RichText& original) {
  return Reader(document, original).Read();
}

int DocumentPosition(const QTextDocument& document, size_t position) {
  size_t at = position;
  // Each marked block before the target shifts it by one, and the comparison uses the shifted
  // value because the blocks' positions are document positions. With such blocks at 0 and 10,
  // position 9 becomes 10 and then 11, while 5 becomes 6.
  for (int neighbour : FrameNeighbours(document)) {
    if (static_cast<size_t>(neighbour) > at) break;
    ++at;
  }
  // A position beyond the text ends up at the document's last one.
  return std::min(static_cast<int>(at), document.characterCount() - 1);
}

size_t TextPosition(const QTextDocument& document, int position) {
  int before = 0;
  // The reverse count: with marked blocks at 0 and 10, document position 11 gives 9. A block at
  // the position itself is not counted.
  for (int neighbour : FrameNeighbours(document)) before += neighbour < position;
  return static_cast<size_t>(std::max(position - before, 0));
}

SelectionFont FontOfSelection(const QTextCursor& cursor) {
  QTextCursor start = cursor;
  start.setPosition(cursor.selectionStart());
  // The format of the character after the selection's start, not of the one before it.
  if (cursor.hasSelection()) start.movePosition(QTextCursor::NextCharacter);
  const QTextCharFormat format = start.charFormat();
  SelectionFont chosen;
  chosen.font = format.font();
  // Without a foreground the colour is not set, and ApplyFontToSelection reads an invalid colour
  // as automatic.
  if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush) {
    chosen.color = format.foreground().color();
  }
  return chosen;
}

void ApplyFontToSelection(QTextCursor& cursor, const SelectionFont& chosen) {
  QTextCharFormat format;
  format.setFont(chosen.font);
  if (chosen.color.isValid()) {
    format.setForeground(chosen.color);
  } else {
    format.setForeground(QBrush());  // an empty brush draws in the window's text colour
  }
  // Merging keeps the properties that `format` does not set, among them the stored RTF font words;
  // ModelCharFormat drops those when the font name no longer matches.
  cursor.mergeCharFormat(format);
}

}  // namespace console::ui::reports

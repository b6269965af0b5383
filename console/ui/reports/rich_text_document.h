#pragma once

// The report document in a QTextDocument, both ways: the report window shows the model
// and, with report editing allowed, takes the edited document back.
// Positions are kept: every unit of the model is one character of the QTextDocument at
// the same position (a paragraph end is the block separator or the frame mark that
// ends the block, a line break U+2028, a picture the object character). A character
// that the QTextDocument cannot hold as one plain character (outside the 16-bit range,
// a control character, a separator) is shown as U+FFFD and keeps its code point in its
// format. The exceptions are the empty blocks QTextDocument keeps before a table that
// begins the document and between two tables (a table whose rows' cell boundaries make
// too large a grid is shown as several): each puts the positions after it one further
// on (DocumentPosition and TextPosition convert).
// Pictures are named "rtfpicture:N" after their order in the model and registered as
// image resources: PNG and JPEG as they are, other types as a box of their size, so
// that a metafile comes back from an edit with its data unchanged.

#include <QColor>
#include <QFont>
#include <QTextCursor>
#include <QTextDocument>
#include <cstddef>
#include <memory>

#include "console/reports/rich_text.h"
#include "shared/util/result.h"

namespace console::ui::reports {

// Replaces the content of `document` by `text`.
void ToTextDocument(const console::reports::RichText& text, QTextDocument& document);
std::unique_ptr<QTextDocument> ToTextDocument(const console::reports::RichText& text);

// The model of an edited document. Pictures named after `original`'s pictures take
// their data from it; another picture (one pasted in) is kept as PNG. Rows whose cells
// still match take their definitions from `original`.
console::reports::RichText FromTextDocument(const QTextDocument& document, const console::reports::RichText& original);

// The QTextDocument position of a model position and back.
int DocumentPosition(const QTextDocument& document, size_t position);
size_t TextPosition(const QTextDocument& document, int position);

// What the font dialog of "Параметры выделенного текста" starts from (the format at
// the selection's start) and what it gives back to every character of the selection.
struct SelectionFont {
  QFont font;
  QColor color;  // invalid: the text colour of the window
};
SelectionFont FontOfSelection(const QTextCursor& cursor);
void ApplyFontToSelection(QTextCursor& cursor, const SelectionFont& chosen);

// A picture file (system text path) as the model keeps it: GIF, BMP, ICO, PNG and JPEG
// become PNG in the size of the image; EMF and WMF are kept as they are, sized from
// their headers (a WMF without its placeable header as the word processors store it).
shared::Result<console::reports::Picture> PictureOfFile(const std::string& path);

// The name under which the N-th picture of the model is registered.
QString PictureName(size_t index);

}  // namespace console::ui::reports

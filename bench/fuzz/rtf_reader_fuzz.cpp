// Feeds the input to the RTF reader, then checks what the report engine relies on: the
// plain text has one character per position, the text saves have a line per line, what the writer gives reads back to
// the same document and is written again byte for byte, a copied range has the text of the range, and inserting and
// replacing change the length by what they put in.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bench/fuzz/fuzz_support.h"
#include "console/reports/rich_text.h"
#include "console/reports/rtf_reader.h"
#include "console/reports/rtf_writer.h"

using namespace console::reports;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto read = ReadRtf(input);
  if (!read.ok()) return 0;
  RichText& doc = *read;
  const std::string plain = doc.PlainText();
  FUZZ_CHECK(plain.size() == doc.Length());
  // The text saves: one line per paragraph end and line break, each ending with CR LF.
  size_t line_ends = 0;
  for (char c : plain) line_ends += c == '\n';
  FUZZ_CHECK(doc.Lines().size() == line_ends);
  const std::string text_file = PlainTextFile(doc);
  size_t crlf = 0;
  for (size_t i = 0; i + 1 < text_file.size(); ++i) crlf += text_file[i] == '\r' && text_file[i + 1] == '\n';
  FUZZ_CHECK(crlf >= line_ends);
  const std::string imp = ImpFile(doc, ';');
  FUZZ_CHECK(imp.empty() || (imp.size() >= 2 && imp.compare(imp.size() - 2, 2, "\r\n") == 0));

  const std::string rtf = WriteRtf(doc);
  auto again = ReadRtf(rtf);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(*again == doc);
  FUZZ_CHECK(WriteRtf(*again) == rtf);

  fuzz::Picker pick(input);
  const size_t length = doc.Length();
  const size_t from = pick.Below(length + 1);
  const size_t to = from + pick.Below(length - from + 1);
  const RichText part = doc.CopyRange(from, to);
  FUZZ_CHECK(part.PlainText() == plain.substr(from, to - from));

  RichText grown = doc;
  const size_t at = pick.Below(length + 1);
  grown.InsertFragment(at, part);
  FUZZ_CHECK(grown.Length() == length + part.Length());
  FUZZ_CHECK(grown.Text(at, at + part.Length()) == part.PlainText());
  FUZZ_CHECK(ReadRtf(WriteRtf(grown)).ok());

  std::string value = pick.Fragment();
  size_t kept = 0;  // a line break of one or two characters is one position; other controls none
  for (size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
    kept += c >= 0x20 || c == '\t' || c == '\r' || c == '\n';
  }
  grown.ReplaceRange(from, to, value);
  FUZZ_CHECK(grown.Length() == length + part.Length() - (to - from) + kept);
  auto last = ReadRtf(WriteRtf(grown));
  FUZZ_CHECK(last.ok());
  // Writing closes an open last paragraph; otherwise the document comes back as it was.
  const auto& units = grown.Units();
  if (units.empty() || IsParagraphEnd(units.back().kind)) FUZZ_CHECK(*last == grown);
  return 0;
}

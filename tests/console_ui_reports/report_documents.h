#pragma once

// Report documents as the producers save them, for the Qt bridge's tests: the shared
// RTF fixtures and documents written here for what those lack (a real PNG, a page
// break, numbered lists, tables at the edges and rows of different cells).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/reports/rich_text.h"
#include "console/reports/rtf_reader.h"
#include "tests/console_reports/rich_text_support.h"
#include "tests/support/temp_dir.h"

namespace console::ui::reports {

inline std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

inline std::string PngPicture() {
  return "{\\pict\\pngblip\\picw1\\pich1\\picwgoal600\\pichgoal600 " + Hex(console::reports::TinyPng()) + "}";
}

// A report with every kind of formatting the window shows; Cyrillic in \'xx escapes.
inline std::string FullReport() {
  return "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}"
         "{\\f1\\froman\\fprq2\\fcharset204 Times New Roman;}{\\f2\\fmodern\\fcharset204 Courier New;}}"
         "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}"
         "\\pard\\qc\\f0\\fs32\\b\\ul\\cf2 \\'cf\\'e0\\'f1\\'ef\\'ee\\'f0\\'f2 \\'ea\\'ee\\'ec\\'ef\\'fc\\'fe\\'f2\\'e5"
         "\\'f0\\'e0\\b0\\ulnone\\cf0\\par"
         "\\pard\\qj\\li720\\ri360\\sb120\\sa240\\f1\\fs24 "
         "\\'c1\\'f3\\'f5\\'e3\\'e0\\'eb\\'f2\\'e5\\'f0\\'e8\\'ff:\\tab "
         "{\\i \\'c8\\'e2\\'e0\\'ed\\'ee\\'e2 \\'cf.\\'d1.}\\par"
         "\\pard\\fi-360\\li720{\\*\\pn\\pnlvlblt\\pnf0{\\pntxtb\\'b7}}\\'cf\\'f0\\'ee\\'f6\\'e5\\'f1\\'f1\\'ee\\'f0 "
         "Pentium\\line \\'e2\\'f2\\'ee\\'f0\\'e0\\'ff \\'f1\\'f2\\'f0\\'ee\\'ea\\'e0\\par"
         "\\'cf\\'e0\\'ec\\'ff\\'f2\\'fc {\\cf1 512 \\'cc\\'e1}\\par"
         "\\pard\\fi-360\\li720{\\*\\pn\\pnlvlbody\\pndec}\\'ce\\'e4\\'e8\\'ed\\par"
         "\\'c4\\'e2\\'e0\\par"
         "\\pard \\'d0\\'e8\\'f1\\'f3\\'ed\\'ee\\'ea: " +
         PngPicture() +
         " \\'ea\\'ee\\'ed\\'e5\\'f6\\par"
         "\\trowd\\trgaph108\\trleft0\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
         "\\clbrdrr\\brdrs\\brdrw10\\cellx2500\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs"
         "\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx7000"
         "\\pard\\intbl\\f2\\fs20 \\'cc\\'ee\\'e4\\'e5\\'eb\\'fc\\cell\\b HP LaserJet\\b0\\par "
         "\\'e2\\'f2\\'ee\\'f0\\'ee\\'e9"
         "\\cell\\row"
         "\\pard\\page\\f1\\fs24 \\'c2\\'f2\\'ee\\'f0\\'e0\\'ff \\'f1\\'f2\\'f0\\'e0\\'ed\\'e8\\'f6\\'e0\\par"
         "\\pard\\qr \\'c4\\'e0\\'f2\\'e0 \\'f1\\'ee\\'f1\\'f2\\'e0\\'e2\\'eb\\'e5\\'ed\\'e8\\'ff : 21.12.2026\\par}";
}

// A document that begins and ends with a table, with an empty cell.
inline std::string TablesAtTheEdges() {
  return "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}"
         "\\trowd\\cellx1000\\cellx2000\\cellx2500\\pard\\intbl\\f0 a\\cell\\cell b\\cell\\row"
         "\\pard middle\\par"
         "\\trowd\\cellx3000\\pard\\intbl c\\par d\\cell\\row}";
}

// Rows of two, three and one cell with boundaries of their own, one after another.
inline std::string RowsOfDifferentCells() {
  return "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}"
         "\\pard before\\par"
         "\\trowd\\trgaph70\\clbrdrb\\brdrs\\cellx2000\\cellx6000\\pard\\intbl r1c1\\cell r1c2\\cell\\row"
         "\\trowd\\trgaph70\\cellx1000\\cellx3000\\cellx5000\\pard\\intbl r2c1\\cell r2c2\\cell r2c3\\cell\\row"
         "\\trowd\\trgaph70\\cellx4000\\pard\\intbl r3\\cell\\row"
         "\\pard after\\par}";
}

// Rows whose cell boundaries all differ: one grid of them all would be too large.
inline std::string IrregularRows(int rows) {
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\pard\\f0 top\\par";
  for (int r = 0; r < rows; ++r) {
    rtf += "\\trowd\\cellx" + std::to_string(1000 + r) + "\\cellx" + std::to_string(5000 + r) + "\\pard\\intbl a" +
           std::to_string(r) + "\\cell b\\cell\\row";
  }
  return rtf + "\\pard end\\par}";
}

// The full report's body again and again: more tables than QTextDocument takes in one
// go, each followed by a paragraph with a page break.
inline std::string ManyTables(int copies) {
  const std::string full = FullReport();
  const size_t body = full.find("\\pard\\qc");
  std::string rtf = full.substr(0, body);
  for (int i = 0; i < copies; ++i) rtf += full.substr(body, full.rfind('}') - body);
  return rtf + "}";
}

struct DocumentCase {
  std::string name;
  std::string rtf;
  int shift = 0;  // where the QTextDocument's positions stand from the model's; -1: not everywhere the same
};

inline std::string Fixture(const std::string& name) {
  return test_support::ReadBytes(std::string(RTF_FIXTURES) + "/" + name);
}

inline std::vector<DocumentCase> DocumentCases() {
  return {
      {"rich-edit template", Fixture("rich_edit_template.rtf")},
      {"characters of \\uN outside the code page", Fixture("unicode_template.rtf")},
      {"table with two paragraphs in a cell", Fixture("table_template.rtf")},
      {"WMF picture", Fixture("wmf_picture.rtf")},
      {"full report", FullReport()},
      {"tables at both edges", TablesAtTheEdges(), 1},
      {"rows of different cells", RowsOfDifferentCells()},
      {"rows too irregular for one grid", IrregularRows(150), -1},
      {"many tables", ManyTables(40)},
      {"control characters and separators from \\uN",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0 a\\u8232?b\\u8233?c\\u65532?d\\u160?e\\u65533?f\\par}"},
  };
}

inline console::reports::RichText ReadReport(const std::string& rtf) {
  auto read = console::reports::ReadRtf(rtf);
  EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().Text());
  return read.ok() ? std::move(*read) : console::reports::RichText{};
}

}  // namespace console::ui::reports

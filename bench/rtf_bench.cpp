// Reading and writing a 5 MB report template with pictures, and expanding its detail
// the template engine's way (copy to the end of the output, replace the markers).

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "console/reports/rich_text.h"
#include "console/reports/rtf_reader.h"
#include "console/reports/rtf_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace console::reports;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A rich-edit-style template: Cyrillic in \'xx escapes, markers, bullets, a table per
// block and a 40 KB picture every 20 blocks, until it reaches `size` bytes.
std::string Template(size_t size) {
  // The fixed seed makes the picture data, and so the whole template, the same in every run.
  std::mt19937 random(7);
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}\r\n\\viewkind4\\uc1\\pard\\qc\\f0\\fs28 \\'d3\\'f7\\'e5\\'f2 "
      "[GET|CurrDate]\\par\r\n\\pard\\cf1 <DETAIL_START><A><2>\\cf0\\par\r\n";
  // The size is tested only before a block, so the text overshoots the target by up to one block
  // and the closing lines. Block 0 satisfies the modulo test below, so there is a picture from the
  // start.
  for (int block = 0; rtf.size() < size; ++block) {
    rtf +=
        "\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}\\fi-200\\li200 "
        "\\'cc\\'ee\\'e4\\'e5\\'eb\\'fc: \\b [OTHER|Main|aModel]\\b0\\par\r\n"
        "{\\pntext\\f1\\'b7\\tab}\\'c2\\'eb\\'e0\\'e4\\'e5\\'eb\\'e5\\'f6:\\tab\\i [GET|DevOvner]\\i0\\par\r\n"
        "\\pard \\u1055?\\u1088?\\u1080?\\u1085?\\u1090?\\u1077?\\u1088? [DEVICE|Computer|CPU]\\line "
        "[DEVICE|Windows_Soft|? office]\\par\r\n"
        "\\trowd\\trgaph108\\cellx3000\\cellx6000\\pard\\intbl \\'c8\\'ec\\'ff\\cell [GET|DevName]\\cell\\row\r\n";
    if (block % 20 == 0) {
      rtf += "\\pard{\\pict\\picw200\\pich200\\picwgoal3000\\pichgoal3000\\pngblip\r\n";
      // Each turn writes one picture byte as two hex digits. 40000 bytes give 80000 digits, plus
      // 625 line breaks, one after every 64 bytes. The bytes are random and do not form a real
      // image.
      for (int i = 0; i < 40000; ++i) {
        static const char* hex = "0123456789abcdef";
        rtf += hex[random() & 15];
        rtf += hex[random() & 15];
        if (i % 64 == 63) rtf += "\r\n";
      }
      rtf += "}\\par\r\n";
    }
  }
  // The final brace closes the group opened by the \rtf1 header.
  rtf += "\\pard\\cf1 <DETAIL_END>\\cf0\\par\r\n\\pard\\qr \\'c8\\'f2\\'ee\\'e3\\'ee\\par\r\n}";
  return rtf;
}

}  // namespace

int main() {
  const std::string rtf = Template(5 * 1024 * 1024);
  const auto read_start = Clock::now();
  auto read = ReadRtf(rtf);
  const auto read_end = Clock::now();
  if (!read.ok()) {
    std::printf("rtf: the template does not read: %s\n", read.error().Text().c_str());
    return 1;
  }
  size_t pictures = 0;
  // The comparison adds 1 for a picture and 0 for any other unit.
  for (const Unit& u : read->Units()) pictures += u.kind == UnitKind::kPicture;
  std::printf("rtf: read a %.1f MB template (%zu positions, %zu pictures) in %.0f ms\n", rtf.size() / 1048576.0,
              read->Length(), pictures, Ms(read_end - read_start));

  const auto write_start = Clock::now();
  const std::string written = WriteRtf(*read);
  const auto write_end = Clock::now();
  std::printf("rtf: wrote it back (%.1f MB) in %.0f ms\n", written.size() / 1048576.0, Ms(write_end - write_start));

  const auto again_start = Clock::now();
  // Reading the written text back checks the writer: the two documents must compare equal, or the
  // program exits with 1.
  auto again = ReadRtf(written);
  const auto again_end = Clock::now();
  std::printf("rtf: read what was written in %.0f ms, same document: %s\n", Ms(again_end - again_start),
              again.ok() && *again == *read ? "yes" : "NO");

  // 200 copies of a detail of 40 positions, each with its four markers replaced.
  const std::string plain = read->PlainText();
  // The detail starts after the line break that ends the <DETAIL_START> paragraph and runs through
  // the first line break after the first [GET|DevName]. Block 0 supplies that marker.
  const size_t detail_start = plain.find('\n', plain.find("<DETAIL_START>")) + 1;
  const RichText detail = read->CopyRange(detail_start, plain.find('\n', plain.find("[GET|DevName]")) + 1);
  // The output begins with everything before the detail, so the copies are appended to a document
  // that already has content.
  RichText output = read->CopyRange(0, detail_start);
  const auto expand_start = Clock::now();
  for (int node = 0; node < 200; ++node) {
    // Taken before the append, so it marks where this copy begins and the search below skips the
    // copies already expanded.
    const size_t from = output.Length();
    output.Append(detail);
    for (;;) {
      // The text is fetched again after each replacement because the new name differs in length
      // from the marker, which shifts what follows. The loop ends because "PC-" and a number never
      // contain "[GET|"; markers of other kinds stay in place.
      const std::string added = output.Text(from, output.Length());
      const size_t open = added.find("[GET|");
      if (open == std::string::npos) break;
      const size_t close = added.find(']', open);
      // Offsets in `added` are relative to the copy. With from = 1000 and [GET|DevName] at 12, its
      // bracket closes at 24 and the range is 1012 up to, but not including, 1025.
      output.ReplaceRange(from + open, from + close + 1, "PC-" + std::to_string(node));
    }
  }
  const auto expand_end = Clock::now();
  std::printf("rtf: expanded a detail of %zu positions for 200 nodes in %.0f ms (output %zu positions)\n",
              detail.Length(), Ms(expand_end - expand_start), output.Length());
  return again.ok() && *again == *read ? 0 : 1;
}

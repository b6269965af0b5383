// Feeds a structure file, an image file and a comment file (three parts of the input)
// to the tree readers, then checks what the console relies on: a failed structure
// leaves no tree, every node ends with a kind it can show and a UNO of 12 characters,
// the UNOs made for nodes are new, and what the writers give reads back to the same
// texts with no message.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bench/fuzz/fuzz_support.h"
#include "console/archive/tree/tree_files.h"
#include "console/archive/tree/tree_model.h"

namespace {

using namespace console::archive::tree;

size_t CountStructureLines(std::string_view content) {
  size_t lines = 0;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines += line != "\x1A";
    start = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> parts = fuzz::Parts(input, 3);
  const shared::FixedClock clock(shared::text::DateTime{2024, 12, 21, 10, 30, 15, 0});

  TreeModel model;
  const shared::Status read = ReadStructure(model, parts[0]);
  if (!read.ok()) {
    FUZZ_CHECK(model.Empty() && model.Count() == 0);
    return 0;
  }
  FUZZ_CHECK(model.Count() == CountStructureLines(parts[0]));

  // UNOs as the image file gives them: the readers may keep duplicates of the file,
  // but every UNO made for a node must be one the tree does not hold yet.
  (void)ReadImage(model, parts[1], "image", clock);
  (void)ReadComments(model, parts[2], "add_Data");
  std::set<std::string> unos_before;
  for (NodeHandle node : model.PreOrder()) {
    const TNodeRec* rec = model.Record(node);
    if (rec != nullptr && !rec->UNO.empty()) unos_before.insert(rec->UNO);
  }
  std::set<std::string> made;
  size_t visited = 0;
  for (NodeHandle node : model.PreOrder()) {
    const TNodeRec* rec = model.Record(node);
    const bool had = rec != nullptr && !rec->UNO.empty();
    const std::string uno = model.NodeUno(node, clock);
    FUZZ_CHECK(uno.size() == 12);
    if (!had) {
      FUZZ_CHECK(unos_before.count(uno) == 0);
      FUZZ_CHECK(made.insert(uno).second);
    }
    FUZZ_CHECK(model.Kind(node) >= 0 && model.Kind(node) <= model.HighestKind());
    // FindUno walks the tree: a sample keeps large inputs linear.
    if (++visited <= 64) FUZZ_CHECK(model.FindUno(uno) != kNoNode);
    (void)model.GetPath(node);
    (void)model.IsComputer(node);
    (void)model.ComputerMac(node);
    (void)model.OwnerText(node);
    (void)model.ParentPathReport(node);
  }

  const std::string structure = FormatStructure(model);
  const ImageAndComments image = FormatImageAndComments(model, clock);

  TreeModel again;
  FUZZ_CHECK(ReadStructure(again, structure).ok());
  FUZZ_CHECK(again.Count() == model.Count());
  FUZZ_CHECK(FormatStructure(again) == structure);
  const ImageReadResult image_read = ReadImage(again, image.image, "image", clock);
  FUZZ_CHECK(image_read.messages.empty() && !image_read.bad_uno);
  FUZZ_CHECK(ReadComments(again, image.comments, "add_Data").empty());
  const ImageAndComments image_again = FormatImageAndComments(again, clock);
  FUZZ_CHECK(image_again.image == image.image);
  FUZZ_CHECK(image_again.comments == image.comments);
  return 0;
}

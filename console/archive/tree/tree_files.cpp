/*
 * Turns the structure tree into its three texts and back. ReadStructure has to run first, because
 * the other two readers need its nodes: ReadImage pairs lines with nodes by pre-order position,
 * and ReadComments by the pre-order index written in each line. Neither compares node texts. The
 * Format functions walk the same pre-order, so their output pairs up again on reading as long as
 * the structure is unchanged. Results go into the TreeModel and the returned values; the functions
 * keep no state between calls.
 */
#include "console/archive/tree/tree_files.h"

#include <iterator>

#include "console/util/translator.h"
#include "shared/text/numbers.h"
#include "shared/text/trim.h"

namespace console::archive::tree {

using console::util::Translate;

namespace {

constexpr size_t kMaxCommentLength = 255;

// Lines split at LF with a CR before it dropped; the empty piece after the final line
// end is not a line.
std::vector<std::string_view> SplitLines(std::string_view content) {
  // The pieces are views into `content` and live only as long as it does. An empty line in the
  // middle is kept: "a\r\n\r\nb\r\n" gives "a", "" and "b".
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

using shared::text::Trim;

}  // namespace

shared::Status ReadStructure(TreeModel& model, std::string_view content) {
  model.Clear();
  // The last node on each level of the path to the previous line.
  std::vector<NodeHandle> path;
  for (std::string_view line : SplitLines(content)) {
    if (line == "\x1A") continue;
    size_t level = 0;
    while (level < line.size() && (line[level] == '\t' || line[level] == ' ')) ++level;
    const std::string text(line.substr(level));
    // With three entries in the path (levels 0 to 2), level 3 is a child of the last node and
    // level 4 is refused. The path starts empty, so the first line must be at level 0. Clearing
    // here leaves no half-built tree behind an error.
    if (level > path.size()) {
      model.Clear();
      return shared::Error{"Invalid level (" + std::to_string(level) + ") for item \"" + text + "\"", ""};
    }
    // Keeps only the ancestors of this line: after levels 0, 1 and 2, a line at level 1 cuts the
    // path to one entry and path[0] becomes its parent.
    path.resize(level);
    path.push_back(model.AddChild(level == 0 ? kNoNode : path[level - 1], text));
  }
  return {};
}

std::string FormatStructure(const TreeModel& model) {
  std::string out;
  for (NodeHandle node : model.PreOrder()) {
    out.append(static_cast<size_t>(model.Level(node)), '\t');
    out += model.Text(node);
    out += "\r\n";
  }
  return out;
}

ImageReadResult ReadImage(TreeModel& model, std::string_view content, const std::string& image_file,
                          const shared::Clock& clock) {
  ImageReadResult result;
  const std::vector<NodeHandle> nodes = model.PreOrder();
  size_t next = 0;
  for (std::string_view line : SplitLines(content)) {
    if (next >= nodes.size()) break;
    // A line starting with a semicolon uses up no node. Any other line, even an empty or
    // unreadable one, takes the next node, which keeps the later lines in step.
    if (!line.empty() && line.front() == ';') continue;
    const NodeHandle node = nodes[next++];
    const size_t first = line.find(';');
    const auto parsed = shared::text::ParseInteger(Trim(line.substr(0, first)));
    int kind = 0;
    if (!parsed) {
      result.messages.push_back(image_file + "\r\n" + Translate(1049) + "\r\n" + std::string(line));
    } else {
      // A kind without an image, above the highest or below zero, shows as "other".
      kind = *parsed > model.HighestKind() || *parsed < 0 ? kKindOther : *parsed;
    }
    // Must come before CreateUNO below, which builds the node's kind into the identifier. An
    // unreadable kind is stored as 0.
    model.SetKind(node, kind);
    std::string uno;
    bool has_uno_field = false;
    if (first != std::string_view::npos) {
      const size_t second = line.find(';', first + 1);
      if (second != std::string_view::npos) {
        has_uno_field = true;
        uno = std::string(Trim(line.substr(first + 1, second - first - 1)));
      }
    }
    // Twelve characters is the length CreateUNO gives. A line with fewer than two semicolons gets
    // a fresh identifier without a message; a field of any other length is also reported.
    if (has_uno_field && uno.size() == 12) {
      model.SetUno(node, uno);
    } else {
      // The fresh identifier stands unless the line carries a proper one.
      model.SetUno(node, model.CreateUNO(node, clock), true);
      if (has_uno_field) {
        result.bad_uno = true;
        result.messages.push_back(image_file + "\r\n" + Translate(1050) + "\r\n" + std::string(line));
      }
    }
  }
  return result;
}

std::vector<std::string> ReadComments(TreeModel& model, std::string_view content, const std::string& comment_file) {
  std::vector<std::string> messages;
  const std::vector<NodeHandle> nodes = model.PreOrder();
  // The lines of each node are gathered first and set once: setting them line by line
  // copied a node's list at every line: minutes for a node of twenty thousand lines.
  std::vector<std::vector<std::string>> added(nodes.size());
  std::vector<size_t> touched;
  for (std::string_view line : SplitLines(content)) {
    const size_t first = line.find(';');
    if (first == std::string_view::npos) continue;
    const auto index = shared::text::ParseInteger(line.substr(0, first));
    if (!index) {
      messages.push_back(comment_file + "\r\n" + " Incorrect string :\r\n" + std::string(line));
      continue;
    }
    if (line.find(";Comment;") == std::string_view::npos) continue;
    if (*index < 0 || static_cast<size_t>(*index) >= nodes.size()) continue;
    // The ";Comment;" test above guarantees a second semicolon. In "12;Comment;a;b" the text
    // starts after it, so "a;b" stays whole.
    const size_t second = line.find(';', first + 1);
    std::string text(line.substr(second + 1));
    if (text.size() > kMaxCommentLength) text.resize(kMaxCommentLength);
    std::vector<std::string>& lines = added[static_cast<size_t>(*index)];
    // Notes each node once, at its first line; an empty comment line also counts, since the list
    // then has an element.
    if (lines.empty()) touched.push_back(static_cast<size_t>(*index));
    lines.push_back(std::move(text));
  }
  for (size_t index : touched) {
    const NodeHandle node = nodes[index];
    const TNodeRec* rec = model.Record(node);
    // SetComments replaces the whole list, so the existing comments are copied and the new ones
    // appended.
    std::vector<std::string> comments = rec && rec->Comments ? *rec->Comments : std::vector<std::string>{};
    comments.insert(comments.end(), std::make_move_iterator(added[index].begin()),
                    std::make_move_iterator(added[index].end()));
    model.SetComments(node, std::move(comments));
  }
  return messages;
}

ImageAndComments FormatImageAndComments(TreeModel& model, const shared::Clock& clock) {
  ImageAndComments out;
  int index = 0;
  for (NodeHandle node : model.PreOrder()) {
    const TNodeRec& rec = model.NewAddData(node, clock);
    if (rec.Comments) {
      for (const std::string& line : *rec.Comments) out.comments += std::to_string(index) + ";Comment;" + line + "\r\n";
    }
    out.image += std::to_string(model.Kind(node)) + " ; " + rec.UNO + " ;" + model.Text(node) + "\r\n";
    // Counts nodes without comments too, because ReadComments uses the number as a position in the
    // pre-order.
    ++index;
  }
  return out;
}

}  // namespace console::archive::tree

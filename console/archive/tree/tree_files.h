#pragma once

// The three text files of the tree as texts: the structure file (TAB-indented
// texts), the image file (kind ; UNO ;text) and the comment file (index;Comment;line),
// all code page 1251 with CR LF line ends. Reading reports each bad line as a message
// for the user and goes on, as the console does.

#include <string>
#include <string_view>
#include <vector>

#include "console/archive/tree/tree_model.h"
#include "shared/util/clock.h"
#include "shared/util/result.h"

namespace console::archive::tree {

// Builds the tree from a structure file's content (the model is cleared first).
// A line deeper than its predecessor by more than one level fails with
// "Invalid level (%d) for item" and the item's text in double quotes.
shared::Status ReadStructure(TreeModel& model, std::string_view content);
std::string FormatStructure(const TreeModel& model);

struct ImageReadResult {
  std::vector<std::string> messages;  // shown and logged, one per bad line
  bool bad_uno = false;               // raises the run's failure flag
};
// Applies the image file's lines to the nodes in pre-order. `image_file` is the name
// the messages begin with.
ImageReadResult ReadImage(TreeModel& model, std::string_view content, const std::string& image_file,
                          const shared::Clock& clock);

// Applies the comment file's lines; returns the messages of bad lines.
std::vector<std::string> ReadComments(TreeModel& model, std::string_view content, const std::string& comment_file);

struct ImageAndComments {
  std::string image;
  std::string comments;
};
// Walks all nodes in pre-order, giving a record with a new UNO to any node without one.
ImageAndComments FormatImageAndComments(TreeModel& model, const shared::Clock& clock);

}  // namespace console::archive::tree

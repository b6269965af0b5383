#pragma once

// The type list of the node dialogs (the kinds a tree node can have, with their
// captions and the prompts that fill the text field) and the rules of the add-node and
// find dialogs, so that the windows only bind their controls to them.
// All text is code page 1251, translated through the console's message numbers.

#include <string>
#include <string_view>
#include <vector>

namespace console::util {

// Kinds 1 to 13 have built-in images; extra kinds follow from 14 in their order.
inline constexpr int kBuiltInKinds = 13;
// The image of a kind without one of its own.
inline constexpr int kFallbackKind = 10;

struct NodeType {
  int position = 0;
  int kind = 0;
  std::string caption;
  // What choosing the entry puts into the text field.
  std::string prompt;
  // The prompt only asks for a text and must never become a node's name.
  bool placeholder = false;
};

// The built-in entries (captions 2030 + position, prompt texts 2010 + position), then one
// entry per extra kind named `extra_names` (kinds 14, 15, ...), prompted with its name.
std::vector<NodeType> NodeTypeList(const std::vector<std::string>& extra_names = {});
// The position of the entry of `kind`, or -1.
int NodeTypePosition(const std::vector<NodeType>& list, int kind);

// The prompt of the inventory number field.
std::string InventoryPrompt();

// The node name the text field gives: leading blanks removed; a placeholder prompt of the
// list left as it was gives an empty name.
std::string NodeNameFromField(std::string_view field, const std::vector<NodeType>& list);
// The number the inventory field gives: its prompt left as it was gives an empty number.
std::string InventoryNumberFromField(std::string_view field);

// The state of the add-node dialog's check boxes and what it enables.
struct AddNodeChoices {
  bool kind_chosen = false;
  std::string name;  // after NodeNameFromField
  bool sublevel = true;
  bool inventory = false;
  bool auto_increment = false;
};
struct AddNodeEnabling {
  bool name_field = false;
  bool add_button = false;
  bool repeat = false;  // "Повторить" and its counter
  bool number_field = false;
  bool auto_increment = false;
  bool start = false;  // the counter of "+ автоприращение с"
};
AddNodeEnabling AddNodeEnabled(const AddNodeChoices& choices);

// The find dialog's history: the text joins the list unless the list holds it already
// (exact comparison); an empty text never joins.
void AddToFindHistory(std::vector<std::string>& history, const std::string& text);
// Whether "Дальше..." rather than "C начала" is the default button on activation.
bool FindContinuesByDefault(std::string_view text);

}  // namespace console::util

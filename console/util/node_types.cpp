/*
 * Builds the type list of the node dialogs and decides what their text fields mean and which
 * controls are enabled. NodeTypeList marks the entries whose prompt merely asks for a text;
 * NodeNameFromField uses that mark to turn an untouched prompt into an empty name, and an empty
 * name in turn keeps the add button disabled. Nothing is stored here: the list is built on each
 * call with the translations of that moment, so the field must be checked against the list whose
 * prompt filled it.
 */
#include "console/util/node_types.h"

#include <algorithm>
#include <array>

#include "console/util/translator.h"
#include "shared/text/codepage.h"
#include "shared/text/trim.h"

namespace console::util {

namespace {

using shared::text::Ru;

struct BuiltInType {
  int kind;
  const char* caption;
  const char* prompt;  // nullptr: the caption is the prompt
};

// The order is that of the list, not of the kinds. Message numbers follow the position, so moving
// an entry also moves it to other translations: kind 12 stands at position 9 and takes its caption
// from message 2039.
constexpr std::array<BuiltInType, 13> kBuiltIn = {{
    {1, "Отдел", "Название Отдела"},
    {2, "Сотрудник", "ФИО Сотрудника"},
    {3, "Компьютер", nullptr},
    {4, "MAC-adr", "000000000000"},
    {5, "Монитор", nullptr},
    {6, "Принтер", nullptr},
    {7, "Сканер", nullptr},
    {8, "Модем", nullptr},
    {9, "Hub", nullptr},
    {12, "Ксерокс", nullptr},
    {13, "UPS", nullptr},
    {10, "Прочее", "Описание оргтехники"},
    {11, "Примеч.", "Текст примечания"},
}};

}  // namespace

std::vector<NodeType> NodeTypeList(const std::vector<std::string>& extra_names) {
  std::vector<NodeType> list;
  list.reserve(kBuiltIn.size() + extra_names.size());
  for (std::size_t i = 0; i < kBuiltIn.size(); ++i) {
    const int position = static_cast<int>(i);
    NodeType type;
    type.position = position;
    type.kind = kBuiltIn[i].kind;
    type.caption = Translate(2030 + position, Ru(kBuiltIn[i].caption));
    if (kBuiltIn[i].prompt != nullptr) {
      type.prompt = "<< " + Translate(2010 + position, Ru(kBuiltIn[i].prompt)) + " >>";
      type.placeholder = true;
    } else {
      type.prompt = type.caption;
    }
    list.push_back(std::move(type));
  }
  for (std::size_t i = 0; i < extra_names.size(); ++i) {
    NodeType type;
    type.position = static_cast<int>(list.size());
    // The first extra name gets kind 13 + 1 + 0 = 14.
    type.kind = kBuiltInKinds + 1 + static_cast<int>(i);
    type.caption = extra_names[i];
    type.prompt = extra_names[i];
    list.push_back(std::move(type));
  }
  return list;
}

// Kinds cannot serve as indexes, since kind 10, for example, stands at position 11.
int NodeTypePosition(const std::vector<NodeType>& list, int kind) {
  const auto it = std::find_if(list.begin(), list.end(), [kind](const NodeType& type) { return type.kind == kind; });
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

std::string InventoryPrompt() { return Ru("<введите номер>"); }

std::string NodeNameFromField(std::string_view field, const std::vector<NodeType>& list) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  // Blanks around an untouched prompt (a stray space typed after it) still leave it a prompt.
  const std::string_view bare = shared::text::Trim(field);
  for (const NodeType& type : list) {
    // Entries without the mark are passed over, so an untouched "Hub" is a valid name. Trailing
    // blanks are ignored only in this comparison and stay in the returned name.
    if (type.placeholder && bare == type.prompt) return {};
  }
  return std::string(field);
}

std::string InventoryNumberFromField(std::string_view field) {
  if (shared::text::Trim(field) == InventoryPrompt()) return {};
  return std::string(field);
}

AddNodeEnabling AddNodeEnabled(const AddNodeChoices& choices) {
  AddNodeEnabling enabling;
  enabling.name_field = choices.kind_chosen;
  // A name made of blanks alone counts as empty.
  enabling.add_button = choices.kind_chosen && !shared::text::Trim(choices.name).empty();
  enabling.repeat = !choices.sublevel;
  enabling.number_field = choices.inventory;
  enabling.auto_increment = choices.inventory;
  enabling.start = choices.inventory && choices.auto_increment;
  return enabling;
}

void AddToFindHistory(std::vector<std::string>& history, const std::string& text) {
  if (text.empty() || std::find(history.begin(), history.end(), text) != history.end()) return;
  history.push_back(text);
}

bool FindContinuesByDefault(std::string_view text) { return !shared::text::Trim(text).empty(); }

}  // namespace console::util

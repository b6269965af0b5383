/*
 * Checks the list of node types, the clean-up of names and inventory numbers taken from input
 * fields, the enabling of the add-node controls and the find history. The list built by
 * NodeTypeList is the common input: NodeTypePosition searches it by kind, and NodeNameFromField
 * uses it to recognise a prompt left unchanged. Expected texts stand here in UTF-8 and go through
 * Ru first, because the functions work on code page 1251 bytes.
 */
#include "console/util/node_types.h"

#include <gtest/gtest.h>

#include "shared/text/codepage.h"

namespace console::util {
namespace {

using shared::text::Ru;

TEST(NodeTypes, ListHoldsKindsCaptionsAndPromptsInOrder) {
  struct Row {
    int kind;
    const char* caption;
    const char* prompt;
    bool placeholder;
  };
  // Kinds 12 and 13 come before 10 and 11, so a kind must not be used as an index into the list.
  // The last two rows are the extra names passed in below, which take the next free kinds, 14 and
  // 15.
  const std::vector<Row> rows = {
      {1, "Отдел", "<< Название Отдела >>", true},
      {2, "Сотрудник", "<< ФИО Сотрудника >>", true},
      {3, "Компьютер", "Компьютер", false},
      {4, "MAC-adr", "<< 000000000000 >>", true},
      {5, "Монитор", "Монитор", false},
      {6, "Принтер", "Принтер", false},
      {7, "Сканер", "Сканер", false},
      {8, "Модем", "Модем", false},
      {9, "Hub", "Hub", false},
      {12, "Ксерокс", "Ксерокс", false},
      {13, "UPS", "UPS", false},
      {10, "Прочее", "<< Описание оргтехники >>", true},
      {11, "Примеч.", "<< Текст примечания >>", true},
      {14, "Сейф", "Сейф", false},
      {15, "Device", "Device", false},
  };
  const auto list = NodeTypeList({Ru("Сейф"), "Device"});
  ASSERT_EQ(list.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].caption);
    EXPECT_EQ(list[i].position, static_cast<int>(i));
    EXPECT_EQ(list[i].kind, rows[i].kind);
    EXPECT_EQ(list[i].caption, Ru(rows[i].caption));
    EXPECT_EQ(list[i].prompt, Ru(rows[i].prompt));
    EXPECT_EQ(list[i].placeholder, rows[i].placeholder);
  }
  // Positions count from zero: kind 10 follows kinds 12 and 13 and so stands at 11. A kind that is
  // not listed gives -1.
  EXPECT_EQ(NodeTypePosition(list, 15), 14);
  EXPECT_EQ(NodeTypePosition(list, 10), 11);
  EXPECT_EQ(NodeTypePosition(list, 16), -1);
}

TEST(NodeTypes, UnchangedPlaceholderGivesNoName) {
  const auto list = NodeTypeList();
  struct Case {
    const char* field;
    const char* name;
  };
  // The whole field, without its outer blanks, must equal a prompt to count as no name. A prompt
  // with a surname typed after it is therefore kept in full.
  const std::vector<Case> cases = {
      {"<< ФИО Сотрудника >>", ""},
      {"<< Название Отдела >>", ""},
      {"<< 000000000000 >>", ""},
      {"  << Текст примечания >> ", ""},
      {"<< ФИО Сотрудника >> Иванов", "<< ФИО Сотрудника >> Иванов"},
      {"Иванов И.И.", "Иванов И.И."},
      {"   Иванов ", "Иванов "},   // leading blanks go, as "Добавить" does
      {"Компьютер", "Компьютер"},  // a caption prompt is a real name
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(NodeNameFromField(Ru(c.field), list), Ru(c.name));
  }
  EXPECT_EQ(InventoryNumberFromField(Ru("<введите номер>")), "");
  EXPECT_EQ(InventoryNumberFromField(Ru(" <введите номер> ")), "");
  EXPECT_EQ(InventoryNumberFromField("A-17"), "A-17");
}

TEST(NodeTypes, AddNodeEnabling) {
  struct Case {
    const char* what;
    AddNodeChoices choices;
    AddNodeEnabling expected;
  };
  // After the name the flags mean sublevel, inventory and auto, as the labels show. The last
  // control opens only when inventory and auto are both set.
  const std::vector<Case> cases = {
      {"no kind yet", {false, "", true, false, false}, {false, false, false, false, false, false}},
      {"kind, empty name", {true, "", true, false, false}, {true, false, false, false, false, false}},
      {"kind, blank name", {true, "  ", true, false, false}, {true, false, false, false, false, false}},
      {"sublevel", {true, "x", true, false, false}, {true, true, false, false, false, false}},
      {"sibling", {true, "x", false, false, false}, {true, true, true, false, false, false}},
      {"inventory", {true, "x", true, true, false}, {true, true, false, true, true, false}},
      {"inventory, auto", {true, "x", true, true, true}, {true, true, false, true, true, true}},
      {"auto without inventory", {true, "x", true, false, true}, {true, true, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AddNodeEnabling got = AddNodeEnabled(c.choices);
    EXPECT_EQ(got.name_field, c.expected.name_field);
    EXPECT_EQ(got.add_button, c.expected.add_button);
    EXPECT_EQ(got.repeat, c.expected.repeat);
    EXPECT_EQ(got.number_field, c.expected.number_field);
    EXPECT_EQ(got.auto_increment, c.expected.auto_increment);
    EXPECT_EQ(got.start, c.expected.start);
  }
}

TEST(NodeTypes, FindHistoryKeepsEachTextOnce) {
  std::vector<std::string> history;
  // Texts are compared exactly, so a different case or a trailing blank makes a new entry. Empty
  // text is not stored, and a repeat leaves the order as it was.
  for (const char* text : {"Иванов", "иванов", "Иванов", "", "Иванов ", "Иванов"}) AddToFindHistory(history, Ru(text));
  EXPECT_EQ(history, (std::vector<std::string>{Ru("Иванов"), Ru("иванов"), Ru("Иванов ")}));
  EXPECT_FALSE(FindContinuesByDefault("  "));
  EXPECT_TRUE(FindContinuesByDefault("a"));
}

}  // namespace
}  // namespace console::util

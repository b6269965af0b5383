/*
 * Drives the add-node dialog through its real widgets and checks the request it hands back.
 * AddNodeFixture builds and shows the form and stands in for the main window: its lambdas log each
 * question, message and book lookup, and answer from fields a test can set. A test looks widgets
 * up by object name, acts on them, then compares their state, the logs and Result(). An answer
 * field has to be set before the action that makes the form ask for it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "console/ui/nodes/t_add_node_form.h"
#include "shared/text/codepage.h"
#include "tests/console_ui/common_test_support.h"

namespace console_ui_test {
namespace {

using console::ui::AddNodeHooks;
using console::ui::MainValues;
using console::ui::TAddNodeForm;
using shared::text::Ru;

// The dialog as the main window shows it, its questions and messages answered here.
struct AddNodeFixture {
  // The three logs fill in call order, so an empty one proves that the hook was not called at all.
  std::vector<std::string> asked;
  std::vector<std::string> told;
  std::vector<std::string> looked_up;
  // Read when the question is asked, not when the form is built, so a test may change it after
  // construction.
  bool yes = true;
  // Left empty, it stands for a user who leaves the books without choosing a value.
  std::optional<std::string> book_value;
  // Copied into the hooks by the constructor, so a later change does not reach the form; pass it
  // as the argument.
  bool books = false;
  // Declared last and so destroyed first, while the logs its hooks write to still exist.
  std::unique_ptr<TAddNodeForm> form;

  explicit AddNodeFixture(bool with_books = false) : books(with_books) {
    AddNodeHooks hooks;
    // Slots 0 and 14 match the first and last grid rows, so copying these values checks both ends
    // of the range.
    hooks.selected_values = [] {
      MainValues values;
      values[0] = Ru("HP LaserJet 1100");
      values[1] = "CN12345";
      values[14] = Ru("Петров П.П.");
      return values;
    };
    hooks.books_defined = books;
    // The hooks hold this, so the fixture has to stay at the address where it was built.
    hooks.choose_from_books = [this](const std::string& current) {
      looked_up.push_back(current);
      return book_value;
    };
    hooks.ask = [this](const std::string& question) {
      asked.push_back(question);
      return yes;
    };
    hooks.tell = [this](const std::string& message) { told.push_back(message); };
    // One extra kind name, which the list shows at position 13, after its thirteen built-in rows.
    form = std::make_unique<TAddNodeForm>(std::move(hooks), std::vector<std::string>{Ru("Сейф")});
    form->SetSelectedNode(Rus("Бухгалтерия"), true);
    form->show();
    QApplication::processEvents();
  }
  template <typename W>
  W* Get(const char* name) const {
    // The object name is the one link to a widget: renaming it in the form breaks these tests at
    // run time, not at compile time.
    return Find<W>(*form, name);
  }
  // Takes the row in the list, not the kind number: row 9, for example, is kind 12.
  void Choose(int position) { Get<QListWidget>("ListView1")->item(position)->setSelected(true); }
};

// Until a kind is selected, both the name field and the button that accepts the dialog stay
// disabled.
TEST(AddNodeForm, ActivationWaitsForAKind) {
  AddNodeFixture f;
  EXPECT_EQ(f.Get<QLabel>("Label1")->text(), Rus("Бухгалтерия"));
  EXPECT_TRUE(f.Get<QListWidget>("ListView1")->selectedItems().isEmpty());
  EXPECT_FALSE(f.Get<QLineEdit>("Edit1")->isEnabled());
  EXPECT_FALSE(f.Get<QPushButton>("BitBtn1")->isEnabled());
  EXPECT_EQ(f.Get<QListWidget>("ListView1")->count(), 14);
  EXPECT_EQ(f.Get<QListWidget>("ListView1")->item(13)->text(), Rus("Сейф"));
  SaveScreenshot(*f.form, "add_node.png");

  // Hiding and showing the same form again checks that a reused dialog takes up the new node, here
  // the root, and not the earlier caption.
  f.form->SetSelectedNode({}, false);
  f.form->hide();
  f.form->show();
  QApplication::processEvents();
  EXPECT_EQ(f.Get<QLabel>("Label1")->text(), Rus("<Корень>"));
}

// A prompt in << >> only tells the user what to type: it keeps the add button disabled and gives
// an empty name. A ready name such as "Компьютер" counts as typed and can be added at once.
TEST(AddNodeForm, ChosenKindFillsThePromptWhichNeverBecomesTheName) {
  struct Case {
    int position;
    const char* field;
    bool add_enabled;  // with the field left as it was
    int kind;
  };
  // Kinds do not follow the rows: row 3 is kind 4, but row 9 is kind 12 and row 11 is kind 10, so
  // position + 1 would be wrong.
  const std::vector<Case> cases = {
      {0, "<< Название Отдела >>", false, 1},
      {1, "<< ФИО Сотрудника >>", false, 2},
      {2, "Компьютер", true, 3},
      {3, "<< 000000000000 >>", false, 4},
      {9, "Ксерокс", true, 12},
      {11, "<< Описание оргтехники >>", false, 10},
      {12, "<< Текст примечания >>", false, 11},
      {13, "Сейф", true, 14},
  };
  // One form serves every case, so each choice also has to replace the text left by the one
  // before.
  AddNodeFixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    f.Choose(c.position);
    EXPECT_TRUE(f.Get<QLineEdit>("Edit1")->isEnabled());
    EXPECT_EQ(f.Get<QLineEdit>("Edit1")->text(), Rus(c.field));
    EXPECT_EQ(f.Get<QPushButton>("BitBtn1")->isEnabled(), c.add_enabled);
    const auto result = f.form->Result();
    EXPECT_EQ(result.request.kind, c.kind);
    EXPECT_EQ(result.request.name, c.add_enabled ? Ru(c.field) : "");
  }

  f.Choose(1);
  QLineEdit* edit = f.Get<QLineEdit>("Edit1");
  // The leading blanks must be gone from the name in the request.
  edit->setText(Rus("   Иванов И.И."));
  EXPECT_TRUE(f.Get<QPushButton>("BitBtn1")->isEnabled());
  QTest::mouseClick(f.Get<QPushButton>("BitBtn1"), Qt::LeftButton);
  EXPECT_EQ(f.form->result(), QDialog::Accepted);
  EXPECT_EQ(f.form->Result().request.name, Ru("Иванов И.И."));
  EXPECT_EQ(f.form->Result().request.kind, 2);
}

// While sub-level is checked, repeating is off: the request says no repeat and a count of 1
// whatever the disabled widgets hold.
TEST(AddNodeForm, SubLevelDisablesRepeatAndThePictureToggles) {
  AddNodeFixture f;
  auto* sublevel = f.Get<QCheckBox>("CheckBox1");
  auto* repeat = f.Get<QCheckBox>("CheckBox2");
  auto* count = f.Get<QSpinBox>("RxSpinEdit1");
  f.Choose(4);
  EXPECT_TRUE(sublevel->isChecked());
  EXPECT_FALSE(repeat->isEnabled());
  EXPECT_FALSE(count->isEnabled());
  EXPECT_EQ(count->minimum(), 1);
  EXPECT_EQ(count->maximum(), 99);
  // Qt lets code change disabled widgets, so they now hold true and 5. The request must hide these
  // values until sub-level is cleared, and then report them.
  repeat->setChecked(true);
  count->setValue(5);
  auto result = f.form->Result().request;
  EXPECT_TRUE(result.sublevel);
  EXPECT_FALSE(result.repeat);
  EXPECT_EQ(result.count, 1);

  QTest::mouseClick(f.Get<QLabel>("Image1"), Qt::LeftButton);
  EXPECT_FALSE(sublevel->isChecked());
  EXPECT_TRUE(repeat->isEnabled());
  EXPECT_TRUE(count->isEnabled());
  result = f.form->Result().request;
  EXPECT_FALSE(result.sublevel);
  EXPECT_TRUE(result.repeat);
  EXPECT_EQ(result.count, 5);
  QTest::mouseClick(f.Get<QLabel>("Image1"), Qt::LeftButton);
  EXPECT_TRUE(sublevel->isChecked());
}

// The number and the auto-increment box need the inventory box; the start value needs both boxes,
// so a ticked but disabled auto-increment box does not enable it.
TEST(AddNodeForm, InventoryControlsGreyAsTheBoxesSay) {
  struct Case {
    bool inventory;
    bool auto_increment;
    bool number_enabled;
    bool auto_enabled;
    bool start_enabled;
  };
  const std::vector<Case> cases = {
      {false, false, false, false, false},
      {false, true, false, false, false},
      {true, false, true, true, false},
      {true, true, true, true, true},
  };
  AddNodeFixture f;
  f.Choose(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inventory << c.auto_increment);
    f.Get<QCheckBox>("CheckBox3")->setChecked(c.inventory);
    f.Get<QCheckBox>("CheckBox4")->setChecked(c.auto_increment);
    EXPECT_EQ(f.Get<QLineEdit>("Edit2")->isEnabled(), c.number_enabled);
    EXPECT_EQ(f.Get<QCheckBox>("CheckBox4")->isEnabled(), c.auto_enabled);
    EXPECT_EQ(f.Get<QSpinBox>("RxSpinEdit2")->isEnabled(), c.start_enabled);
  }
  // The number's prompt left as it was gives no number.
  EXPECT_EQ(f.Get<QLineEdit>("Edit2")->text(), Rus("<введите номер>"));
  // The last case left both boxes checked, which the checks from here on rely on.
  auto request = f.form->Result().request;
  EXPECT_TRUE(request.inventory);
  EXPECT_EQ(request.number, "");
  EXPECT_TRUE(request.auto_increment);
  // The typed text and the start value travel as separate fields: "PR-" and 7 are not joined into
  // one number here.
  f.Get<QLineEdit>("Edit2")->setText(QStringLiteral("PR-"));
  f.Get<QSpinBox>("RxSpinEdit2")->setValue(7);
  request = f.form->Result().request;
  EXPECT_EQ(request.number, "PR-");
  EXPECT_EQ(request.start, 7);
}

TEST(AddNodeForm, GridGrowsTheDialogAndTakesTheSelectedNodesValues) {
  AddNodeFixture f;
  f.Choose(5);
  // Baseline for two checks: how far the grid makes the dialog grow, and that hiding the grid
  // restores exactly this height.
  const int plain_height = f.form->height();
  auto* grid = f.Get<QTableWidget>("StringGrid1");
  EXPECT_FALSE(grid->isVisible());

  f.Get<QCheckBox>("CheckBox5")->setChecked(true);
  QApplication::processEvents();
  EXPECT_TRUE(grid->isVisible());
  // Fifteen rows at 10 pixels each: the dialog must grow by more than 150 pixels.
  EXPECT_GT(f.form->height(), plain_height + 15 * 10);
  ASSERT_EQ(grid->rowCount(), 15);
  EXPECT_EQ(grid->item(0, 0)->text(), Rus("Модель"));
  EXPECT_EQ(grid->item(14, 0)->text(), Rus("МатОтв"));
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), Rus("Параметр"));
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), Rus("Значение"));
  // Every row is shown without scrolling.
  EXPECT_GE(grid->viewport()->height(), grid->rowViewportPosition(14) + grid->rowHeight(14));

  // The button carries the selected node's name and copies that node's values, here those from
  // hooks.selected_values.
  auto* copy = f.Get<QPushButton>("BitBtn3");
  EXPECT_EQ(copy->text(), Rus("Бухгалтерия"));
  QTest::mouseClick(copy, Qt::LeftButton);
  EXPECT_EQ(grid->item(0, 1)->text(), Rus("HP LaserJet 1100"));
  // An edit made after the copy is kept, and the blanks around it are cut: "  0042 " gives "0042".
  grid->item(2, 1)->setText(QStringLiteral("  0042 "));
  SaveScreenshot(*f.form, "add_node_grid.png");
  const auto result = f.form->Result();
  EXPECT_TRUE(result.additional);
  EXPECT_EQ(result.values[0], Ru("HP LaserJet 1100"));
  EXPECT_EQ(result.values[1], "CN12345");
  EXPECT_EQ(result.values[2], "0042");
  EXPECT_EQ(result.values[14], Ru("Петров П.П."));

  f.Get<QCheckBox>("CheckBox5")->setChecked(false);
  QApplication::processEvents();
  EXPECT_FALSE(grid->isVisible());
  EXPECT_EQ(f.form->height(), plain_height);
  EXPECT_FALSE(f.form->Result().additional);
}

// Covers three outcomes: no books defined gives a message and no lookup, a chosen value is put in
// only after a yes, and no choice asks nothing.
TEST(AddNodeForm, ReferenceBooksReplaceTheTextAfterTheQuestion) {
  {
    AddNodeFixture f(false);
    f.Choose(1);
    f.form->BooksClick();
    EXPECT_EQ(f.told, std::vector<std::string>{Ru("Задайте справочники в Настройках программы")});
    EXPECT_TRUE(f.looked_up.empty());
  }
  struct Case {
    bool yes;
    const char* expected;
  };
  for (const Case& c : {Case{true, "Сидоров С.С."}, Case{false, "<< ФИО Сотрудника >>"}}) {
    SCOPED_TRACE(c.yes);
    // A new fixture for each case keeps the logs to one entry, so they can be compared whole.
    AddNodeFixture f(true);
    f.book_value = Ru("Сидоров С.С.");
    f.yes = c.yes;
    f.Choose(1);
    QTest::keyClick(f.Get<QLineEdit>("Edit1"), Qt::Key_F1);
    // The lookup gets the field's current text, even when that is still the prompt.
    EXPECT_EQ(f.looked_up, std::vector<std::string>{Ru("<< ФИО Сотрудника >>")});
    EXPECT_EQ(f.asked, std::vector<std::string>{Ru("Заменить\r\nна Сидоров С.С. ?")});
    EXPECT_EQ(f.Get<QLineEdit>("Edit1")->text(), Rus(c.expected));
  }
  // Nothing chosen in the books asks nothing.
  AddNodeFixture f(true);
  f.Choose(1);
  f.form->BooksClick();
  EXPECT_EQ(f.looked_up.size(), 1u);
  EXPECT_TRUE(f.asked.empty());
}

// F1 fills whichever place has the focus: the grid cell changes and the name field keeps its text.
TEST(AddNodeForm, ReferenceBooksFillTheGridCellWithTheFocus) {
  AddNodeFixture f(true);
  f.book_value = Ru("Склад №2");
  f.Choose(5);
  f.Get<QCheckBox>("CheckBox5")->setChecked(true);
  auto* grid = f.Get<QTableWidget>("StringGrid1");
  f.form->activateWindow();
  // A widget gets the keyboard focus only in an active window, so without this wait hasFocus()
  // below could fail.
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get()));
  grid->setFocus();
  // Column 1 holds the values; column 0 holds the parameter names.
  grid->setCurrentCell(10, 1);
  ASSERT_TRUE(grid->hasFocus());
  QTest::keyClick(grid, Qt::Key_F1);
  EXPECT_EQ(grid->item(10, 1)->text(), Rus("Склад №2"));
  EXPECT_EQ(f.Get<QLineEdit>("Edit1")->text(), Rus("Принтер"));
}

}  // namespace
}  // namespace console_ui_test

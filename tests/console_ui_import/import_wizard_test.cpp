// The import wizard over a demo archive made by the real mevrix and ordla: its three
// pages stepped by "Далее", the mapping grid and the preview, a run with and without
// the replace option checked by an independent reader of the table.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/archive/tables.h"
#include "console/ui/common/t_memo_form.h"
#include "console/ui/import/t_write_add_data.h"
#include "shared/qt/qt_text.h"
#include "tests/console_ui_main/demo_archive.h"
#include "tests/support/dbfread_view.h"

namespace ui_test {
namespace {

using console::archive::MessageKind;
using console::archive::tree::NodeHandle;
using console::ui::MappingGrid;
using console::ui::TMemoForm;
using console::ui::TWriteAddData;
using shared::qt::FromCp1251;
using shared::qt::Rus;

// The wizard over the window's core, its questions answered by the window's script.
class Wizard {
 public:
  // The form borrows the core, the clock and the questions of the run, so the WindowRun must be
  // declared first and outlive the wizard. It is shown without a modal loop, which lets the test
  // go on.
  explicit Wizard(WindowRun& run) : form_(run.core(), run.clock(), run.questions(), &run.window()) {
    form_.show();
    QApplication::processEvents();
  }

  TWriteAddData& form() { return form_; }
  template <typename T>
  T* Get(const char* name) {
    T* found = form_.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // One button leads through all pages: it opens the file, moves to the run page, starts the run
  // and finally closes the wizard.
  QPushButton* NextButton() { return Get<QPushButton>("BitBtn1"); }
  // click() does nothing on a disabled button, so a step that is not allowed leaves the wizard
  // where it is.
  void Next() {
    NextButton()->click();
    QApplication::processEvents();
  }
  // Step 1 with the file name typed in, then "Далее".
  void OpenFile(const std::string& path) {
    Get<QLineEdit>("FilenameEdit1")->setText(FromCp1251(path));
    Next();
  }
  QString Counter(int number) { return Get<QLabel>(("Counter" + std::to_string(number)).c_str())->text(); }

  // Picks `text` in the grid cell's list and presses Enter, as the user does.
  void Choose(int row, int column, const QString& text) {
    // The cell's editor exists only while the cell is being edited, so it is opened first and then
    // fetched by its index. The row must already exist; the grid offers one blank row after the
    // filled ones, so rows are filled from the top.
    auto* grid = Get<MappingGrid>("DBGrid1");
    const QModelIndex index = grid->model()->index(row, column);
    ASSERT_TRUE(index.isValid()) << row;
    grid->setCurrentIndex(index);
    grid->edit(index);
    auto* combo = qobject_cast<QComboBox*>(grid->indexWidget(index));
    ASSERT_NE(combo, nullptr);
    // The text must match an entry as the list shows it, which for control characters is the
    // spelled-out form.
    const int item = combo->findText(text);
    ASSERT_GE(item, 0) << text.toStdString();
    combo->setCurrentIndex(item);
    QTest::keyClick(combo, Qt::Key_Return);
    QApplication::processEvents();
  }
  void Shot(QWidget& widget, const char* name) {
    QApplication::processEvents();
    EXPECT_TRUE(widget.grab().save(QString::fromStdString(std::string(SCREENSHOT_DIR) + "/" + name + ".png")));
  }

 private:
  TWriteAddData form_;
};

// The texts of one column of a table widget.
std::vector<QString> Column(QTableWidget* table, int column) {
  // A cell without an item gives an empty text and is not skipped, so the position in the result
  // is the row number.
  std::vector<QString> texts;
  for (int row = 0; row < table->rowCount(); ++row) {
    const QTableWidgetItem* item = table->item(row, column);
    texts.push_back(item == nullptr ? QString() : item->text());
  }
  return texts;
}

std::string Uno(WindowRun& run, const std::string& mac) {
  const NodeHandle computer = run.Computer(mac);
  EXPECT_NE(computer, console::archive::tree::kNoNode) << mac;
  return run.model().NodeUno(computer, run.clock());
}

// (NAME, TEXT) of a UNO's Main rows named aModel or aPrice, as python3-dbfread reads the table.
std::vector<std::pair<std::string, std::string>> ModelAndPrice(const test_support::DbfreadView& view,
                                                               const std::string& uno) {
  // Kept as a list in table order and not as a map, so a model added beside the old one would show
  // up as an extra pair. An unknown UNO gives an empty list.
  std::vector<std::pair<std::string, std::string>> rows;
  const auto found = view.rows.find(uno);
  if (found == view.rows.end()) return rows;
  for (const auto& [group, name, text] : found->second) {
    if (group == console::archive::kMainGroup && (name == "aModel" || name == "aPrice")) rows.emplace_back(name, text);
  }
  return rows;
}

TEST(ImportWizard, ReplaceOptionDecidesWhetherAnExistingModelIsReplaced) {
  ASSERT_TRUE(test_support::HaveDbfread());
  struct Case {
    bool replace;
    const char* model_after;  // of the first computer, which had "Old"
    int replaced;
  };
  // The first computer already has a model and the second has none, so the option can change only
  // one value. All other results must be the same in both cases.
  for (const Case& c : {Case{true, "HP LaserJet 1100", 1}, Case{false, "Old", 0}}) {
    SCOPED_TRACE(c.replace);
    DemoArchive demo;
    WindowRun run(demo);
    const std::string first = Uno(run, kOffice[0].mac);
    const std::string second = Uno(run, kOffice[1].mac);
    ASSERT_TRUE(run.core().tables().other().AppendRow(first, console::archive::kMainGroup, "aModel", "Old"));
    const std::string file = demo.program() + "prices.txt";
    // Four lines: a header, a line for each computer, the second with blanks around its values,
    // and one whose index is no valid UNO.
    WriteBytes(file, Ru("UNO\tМодель\tЦена\r\n" + first + "\tHP LaserJet 1100\t1500\r\n" + second +
                        "\t Canon LBP \t 900\r\nSHORT\tX\t1\r\n"));

    Wizard wizard(run);
    EXPECT_EQ(wizard.form().windowTitle(), Rus("Заполнение дополнительных данных"));
    EXPECT_FALSE(wizard.Get<QPushButton>("BitBtn3")->isEnabled());
    wizard.Get<QLineEdit>("FilenameEdit1")->setText(FromCp1251(file));
    // Pictures are taken in one case only, as both would be saved under the same names.
    if (c.replace) wizard.Shot(wizard.form(), "import_wizard_file");
    wizard.Next();
    ASSERT_EQ(wizard.form().page(), TWriteAddData::kMappingPage);
    // The step stays closed until an index column is chosen, since without it no line could be
    // assigned to a node.
    EXPECT_FALSE(wizard.NextButton()->isEnabled());

    auto* index = wizard.Get<QComboBox>("ComboBox1");
    EXPECT_EQ(index->currentIndex(), -1);
    index->setCurrentIndex(0);
    EXPECT_TRUE(wizard.NextButton()->isEnabled());
    wizard.Get<QCheckBox>("CheckBox1")->setChecked(true);
    wizard.Get<QCheckBox>("CheckBox2")->setChecked(c.replace);
    // The first cell takes a column of the file, the second the label of the field to fill. The
    // labels stand for stored names: "Модель" ends up in aModel and "Стоимость" in aPrice.
    wizard.Choose(0, 0, Rus("Модель"));
    wizard.Choose(0, 1, Rus("Модель"));
    wizard.Choose(1, 0, Rus("Цена"));
    wizard.Choose(1, 1, Rus("Стоимость"));
    EXPECT_EQ(wizard.form().import().mapping(), (std::vector<console::update::ImportMapping>{
                                                    {Ru("Модель"), Ru("Модель")}, {Ru("Цена"), Ru("Стоимость")}}));
    if (c.replace) wizard.Shot(wizard.form(), "import_wizard_mapping");

    wizard.Next();
    ASSERT_EQ(wizard.form().page(), TWriteAddData::kRunPage);
    EXPECT_EQ(wizard.Get<QLabel>("Label6")->text(),
              Rus("Все готово для заполнения.\n Нажмите кнопку \"Далее\" для начала заполнения данных !"));
    if (c.replace) wizard.Shot(wizard.form(), "import_wizard_ready");
    wizard.Next();
    EXPECT_EQ(wizard.Counter(1), QStringLiteral("4"));  // the header line counts
    // The old model is replaced in one case and left alone in the other. The third counter is 3 in
    // both: the price of the first computer and the model and price of the second are new rows.
    EXPECT_EQ(wizard.Counter(2), QString::number(c.replaced));
    EXPECT_EQ(wizard.Counter(3), QStringLiteral("3"));
    EXPECT_EQ(wizard.Counter(4), QStringLiteral("1"));
    EXPECT_TRUE(wizard.Get<QPushButton>("BitBtn3")->isEnabled());
    if (c.replace) wizard.Shot(wizard.form(), "import_wizard_counters");

    wizard.Get<QPushButton>("BitBtn3")->click();
    TMemoForm* details = wizard.form().details();
    ASSERT_NE(details, nullptr);
    // The line number counts the header too, so the faulty line is the fourth. It matches the
    // single error in the fourth counter.
    EXPECT_EQ(details->Text(), Rus("Неверный индекс :SHORT строка 4"));
    if (c.replace) wizard.Shot(*details, "import_wizard_details");
    details->close();

    const test_support::DbfreadView view =
        test_support::ReadWithDbfread(demo.base() + console::archive::kOtherTableFile);
    EXPECT_EQ(ModelAndPrice(view, first),
              (std::vector<std::pair<std::string, std::string>>{{"aModel", c.model_after}, {"aPrice", "1500"}}));
    // The blanks around " Canon LBP " and " 900" in the file are gone from the stored values.
    EXPECT_EQ(ModelAndPrice(view, second),
              (std::vector<std::pair<std::string, std::string>>{{"aModel", "Canon LBP"}, {"aPrice", "900"}}));

    // The next "Далее" closes the wizard, and the mapping goes with it.
    wizard.Next();
    EXPECT_FALSE(wizard.form().isVisible());
    EXPECT_TRUE(wizard.form().import().mapping().empty());
  }
}

TEST(ImportWizard, TheFileNameMustBeLongerThanThreeAndAMissingFileKeepsTheFirstPage) {
  DemoArchive demo;
  WindowRun run(demo);
  Wizard wizard(run);
  struct Case {
    std::string name;
    bool next_enabled;
  };
  // "a.t" has three characters and is too short, "a.tx" has four and enables the button. Length is
  // all that counts here; whether the file exists is checked only by the click.
  const std::vector<Case> cases = {
      {"", false}, {"a.t", false}, {"a.tx", true}, {demo.program() + Ru("нет такого.txt"), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wizard.Get<QLineEdit>("FilenameEdit1")->setText(FromCp1251(c.name));
    EXPECT_EQ(wizard.NextButton()->isEnabled(), c.next_enabled);
    if (!c.next_enabled) continue;
    const size_t shown = run.questions().shown().size();
    wizard.Next();
    // Exactly one message per attempt. The page stays the same, so the next name can be entered
    // directly.
    ASSERT_EQ(run.questions().shown().size(), shown + 1);
    EXPECT_EQ(run.questions().shown().back().text, Ru("Файл не найден ") + c.name);
    EXPECT_EQ(wizard.form().page(), TWriteAddData::kFilePage);
  }
  EXPECT_TRUE(
      wizard.Get<QLabel>("Label1")->text().endsWith(Rus("Формат файла :\nLЮ}VФЕFДMQAA ; Ваши данные1 ; Ваши данные2")));
}

TEST(ImportWizard, MappingPageOffersTheColumnsAndPreviewsTheFirstLines) {
  DemoArchive demo;
  WindowRun run(demo);
  const std::string file = demo.program() + "seven.txt";
  std::string text = Ru("Номер\t UNO \tЦена\r\n");
  // Together with the header the file has seven lines, more than the preview shows. The price
  // column is present but empty, and the UNO column has blanks around its values.
  for (int line = 2; line <= 7; ++line) text += std::to_string(line) + "\t UNO" + std::to_string(line) + " \t" + "\r\n";
  WriteBytes(file, text);
  Wizard wizard(run);
  wizard.OpenFile(file);
  ASSERT_EQ(wizard.form().page(), TWriteAddData::kMappingPage);

  auto* index = wizard.Get<QComboBox>("ComboBox1");
  ASSERT_EQ(index->count(), 3);
  // The list keeps the column name as it is in the file, blanks included, while the preview shows
  // names and values trimmed.
  EXPECT_EQ(index->itemText(1), QStringLiteral(" UNO "));
  index->setCurrentIndex(1);

  auto* preview = wizard.Get<QTableWidget>("PreviewGrid");
  EXPECT_EQ(preview->rowCount(), 5);
  EXPECT_EQ(preview->columnCount(), 3);
  EXPECT_EQ(preview->horizontalHeaderItem(1)->text(), QStringLiteral("UNO"));
  EXPECT_EQ(Column(preview, 1),
            (std::vector<QString>{QStringLiteral("UNO"), QStringLiteral("UNO2"), QStringLiteral("UNO3"),
                                  QStringLiteral("UNO4"), QStringLiteral("UNO5")}));
  EXPECT_EQ(Column(preview, 0)[4], QStringLiteral("5"));
  // The chosen index column stands out.
  EXPECT_NE(preview->item(2, 1)->background(), preview->item(2, 0)->background());
  EXPECT_EQ(preview->editTriggers(), QAbstractItemView::NoEditTriggers);
  // Every previewed line is in sight, and a header line the import skips is greyed.
  QApplication::processEvents();
  EXPECT_EQ(preview->verticalScrollBar()->maximum(), 0);
  // Before the box is ticked the first line looks like data. The comparison after it shows that
  // the grey comes from the option and not from the position.
  EXPECT_EQ(preview->item(0, 0)->foreground(), preview->item(1, 0)->foreground());
  wizard.Get<QCheckBox>("CheckBox1")->setChecked(true);
  EXPECT_NE(preview->item(0, 0)->foreground(), preview->item(1, 0)->foreground());

  // A grid row is added by filling the blank last row; Ctrl+Del deletes the current row.
  auto* grid = wizard.Get<MappingGrid>("DBGrid1");
  EXPECT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(grid->toolTip(), Rus("Ctrl+Del для удаления строки"));
  wizard.Choose(0, 0, Rus("Номер"));
  EXPECT_EQ(grid->rowCount(), 2);
  wizard.Choose(0, 1, Rus("Инвентарный"));
  wizard.Choose(1, 1, Rus("Стоимость"));
  // Here the second cell is filled before the first. Either one is enough to turn the blank row
  // into a mapping and to add a new blank row below.
  wizard.Choose(1, 0, Rus("Цена"));
  wizard.Choose(2, 1, Rus("МатОтв"));
  // Three mappings, the third with a label only, and the blank row at the end.
  ASSERT_EQ(grid->rowCount(), 4);
  grid->edit(grid->model()->index(0, 1));
  auto* labels = qobject_cast<QComboBox*>(grid->indexWidget(grid->model()->index(0, 1)));
  ASSERT_NE(labels, nullptr);
  EXPECT_EQ(labels->count(), 15);
  EXPECT_EQ(labels->itemText(14), Rus("Накладная"));
  // Escape closes the list without choosing, so looking at the labels leaves the mapping as it
  // was.
  QTest::keyClick(labels, Qt::Key_Escape);
  grid->setCurrentCell(1, 0);
  QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
  // The second row is gone and the third has moved up. The mapping still holds that half-filled
  // row, with an empty column name.
  EXPECT_EQ(wizard.form().import().mapping(),
            (std::vector<console::update::ImportMapping>{{Ru("Номер"), Ru("Инвентарный")}, {"", Ru("МатОтв")}}));
  EXPECT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(Column(grid, 0), (std::vector<QString>{Rus("Номер"), QString(), QString()}));
  // The blank row is no mapping: Ctrl+Del there deletes nothing.
  grid->setCurrentCell(2, 0);
  QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(wizard.form().import().mapping().size(), 2u);
  wizard.Shot(wizard.form(), "import_wizard_mapping_preview");

  // Cancelling clears the mapping just as finishing the wizard does.
  wizard.Get<QPushButton>("BitBtn2")->click();
  EXPECT_FALSE(wizard.form().isVisible());
  EXPECT_TRUE(wizard.form().import().mapping().empty());
}

TEST(ImportWizard, ControlCharactersOfTheFileAreShownSpelledOutAndTheColumnIsStillFound) {
  DemoArchive demo;
  WindowRun run(demo);
  const std::string uno = Uno(run, kOffice[0].mac);
  const std::string file = demo.program() + "bell.txt";
  // The value is written as two literals because a hex escape takes in every hex digit after it:
  // "\x015" would be a single character and not the byte 1 followed by "5".
  WriteBytes(file, Ru("UNO\tЦе\x07на\r\n") + uno + "\t12\x01" + "5\r\n");
  Wizard wizard(run);
  wizard.OpenFile(file);
  ASSERT_EQ(wizard.form().page(), TWriteAddData::kMappingPage);
  auto* index = wizard.Get<QComboBox>("ComboBox1");
  EXPECT_EQ(index->itemText(1), Rus("Це\\x07на"));
  index->setCurrentIndex(0);
  wizard.Get<QCheckBox>("CheckBox1")->setChecked(true);
  auto* preview = wizard.Get<QTableWidget>("PreviewGrid");
  EXPECT_EQ(preview->horizontalHeaderItem(1)->text(), Rus("Це\\x07на"));
  EXPECT_EQ(preview->item(1, 1)->text(), QStringLiteral("12\\x015"));
  wizard.Choose(0, 0, Rus("Це\\x07на"));
  wizard.Choose(0, 1, Rus("Стоимость"));
  EXPECT_EQ(wizard.Get<MappingGrid>("DBGrid1")->item(0, 0)->text(), Rus("Це\\x07на"));
  // The spelled-out form is for display only. The mapping holds the raw byte, which is what the
  // import needs to find the column in the file again.
  EXPECT_EQ(wizard.form().import().mapping(),
            (std::vector<console::update::ImportMapping>{{Ru("Це\x07на"), Ru("Стоимость")}}));
  // The first step goes to the run page, the second starts the run.
  wizard.Next();
  wizard.Next();
  EXPECT_EQ(wizard.Counter(3), QStringLiteral("1"));
  std::string price;
  for (const console::archive::TableRow& row : run.core().tables().other().Rows(uno))
    if (row.group == console::archive::kMainGroup && row.name == "aPrice") price = row.text;
  // The control character reaches the table unchanged; neither the byte nor the display form has
  // been substituted.
  EXPECT_EQ(price,
            "12\x01"
            "5");
}

TEST(ImportWizard, AFailedRunShowsItsErrorAndTheWizardStillCloses) {
  DemoArchive demo;
  WindowRun run(demo);
  const std::string file = demo.program() + "gone.txt";
  WriteBytes(file, Uno(run, kOffice[0].mac) + "\tv\r\n");
  Wizard wizard(run);
  wizard.OpenFile(file);
  wizard.Get<QComboBox>("ComboBox1")->setCurrentIndex(0);
  // The step is open although no field is mapped, since only the index column is required.
  wizard.Next();
  ASSERT_EQ(wizard.form().page(), TWriteAddData::kRunPage);
  // The file is removed after its columns were read, so the failure comes from the run itself,
  // which opens the file again.
  std::filesystem::remove(file);
  wizard.Next();
  ASSERT_FALSE(run.questions().shown().empty());
  EXPECT_EQ(run.questions().shown().back().kind, MessageKind::kError);
  EXPECT_TRUE(Contains(run.questions().shown().back().text, Ru("Файл не найден ") + file));
  EXPECT_TRUE(wizard.Get<QPushButton>("BitBtn3")->isEnabled());
  // The button stays usable after the error, and the next click closes the wizard and does not
  // repeat the run.
  EXPECT_TRUE(wizard.NextButton()->isEnabled());
  wizard.Next();
  EXPECT_FALSE(wizard.form().isVisible());
}

TEST(ImportWizard, AReadOnlyUserCannotStartTheRunFromTheMenuEntry) {
  DemoArchive demo("1");
  WindowRun run(demo);
  ASSERT_FALSE(run.core().protection().editing_enabled);
  const std::string uno = Uno(run, kOffice[0].mac);
  const std::string file = demo.program() + "prices.txt";
  WriteBytes(file, uno + "\tModel\r\n");
  const size_t rows_before = run.core().tables().other().Rows(uno).size();

  bool seen = false;
  // OpenWriteAddData does not return while the dialog is open, so the steps are queued beforehand
  // and run inside the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<TWriteAddData*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    // Set only once the dialog has been found. A failed ASSERT leaves just the lambda, so the
    // check of `seen` after the call shows that the steps really ran.
    seen = true;
    EXPECT_EQ(form->windowTitle(), Rus("Заполнение дополнительных данных"));
    form->findChild<QLineEdit*>(QStringLiteral("FilenameEdit1"))->setText(FromCp1251(file));
    auto* next = form->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    next->click();
    form->findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setCurrentIndex(0);
    next->click();
    EXPECT_EQ(form->page(), TWriteAddData::kRunPage);
    EXPECT_FALSE(next->isEnabled());
    // Calls the handler directly, past the disabled button. The counter must stay at 0, so the
    // lock lies in the handler as well and not only in the button.
    form->NextClick();
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Counter1"))->text(), QStringLiteral("0"));
    EXPECT_FALSE(form->findChild<QPushButton*>(QStringLiteral("BitBtn3"))->isEnabled());
    // Closes the dialog; without this click the call below would go on waiting.
    form->findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
  });
  console::ui::OpenWriteAddData(&run.window(), run.core());
  EXPECT_TRUE(seen);
  // The number of rows is compared with the one from before the dialog, since the computer may
  // already have rows of its own.
  EXPECT_EQ(run.core().tables().other().Rows(uno).size(), rows_before);
}

}  // namespace
}  // namespace ui_test

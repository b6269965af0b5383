/*
 * Checks the import of a tab-separated text file into the Main group of the "other" table. One
 * column holds the index, a UNO, under which the mapped columns of the line are stored. A run
 * needs OpenFile, then the index column and the mappings, with the header and replace switches as
 * options; after Run the outcome is in the counters and the protocol. The fixture joins a table on
 * disk, a small tree with known UNOs and a fixed clock. The import works in code page 1251, while
 * most expected texts are compared as UTF-8.
 */
#include "console/update/additional_import.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/text/codepage.h"
#include "shared/util/clock.h"
#include "tests/support/temp_dir.h"

namespace console::update {
namespace {

using archive::TableRow;
using shared::text::Cp1251ToUtf8;
using shared::text::DateTime;
using shared::text::Ru;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

// Both are 12 characters long, the length at which the import accepts an index even if no node has
// it.
constexpr char kUnoA[] = "AAAAAAAAAAAA";
constexpr char kUnoB[] = "BBBBBBBBBBBB";

TEST(SplitImportLine, FieldsAreTrimmedAndALastTabAddsNoField) {
  struct Case {
    std::string line;
    std::vector<std::string> fields;
  };
  // A tab closes a field, and nothing is added after the last one: "a\tb\t" has two fields,
  // "a\t\t" has "a" and an empty one. An empty line still gives one empty field, so a caller can
  // read field 0.
  const std::vector<Case> cases = {
      {"a\tb", {"a", "b"}},
      {"a\tb\t", {"a", "b"}},
      {"  a \t\tb  ", {"a", "", "b"}},
      {"", {""}},
      {"\t", {""}},
      {"a\t\t", {"a", ""}},
      // "я" is byte 255: a signed comparison would take it for a blank.
      {Ru(" я Ценя \t"), {Ru("я Ценя")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitImportLine(c.line), c.fields);
  }
}

TEST(ImportColumnNames, NamesKeepTheirBlanks) {
  // Unlike the fields of a line, names are not trimmed, while the last tab again adds nothing. A
  // mapping for this column would have to say "Цена " with its blank.
  EXPECT_EQ(ImportColumnNames(" UNO\tЦена \t"), (std::vector<std::string>{" UNO", "Цена "}));
  EXPECT_EQ(ImportColumnNames("one"), (std::vector<std::string>{"one"}));
}

TEST(AdditionalFields, EveryLabelGivesItsName) {
  // Labels are matched exactly, including case, and an unknown one gives an empty name. The
  // internal name "aModel" is not itself a label.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Модель", "aModel"},
      {"ЗавНомер", "aZavNum"},
      {"Пломба", "aPlomba"},
      {"Инвентарный", "aInumber"},
      {"ВыпЗадачи", "aZadachi"},
      {"ДПрихода", "aD1"},
      {"Поставщик", "aShop"},
      {"ДГарантии", "aDend"},
      {"Помещение", "aRoom"},
      {"РабМесто", "aRabM"},
      {"Должность", "aDolgn"},
      {"Телефон", "aPhone"},
      {"МатОтв", "aFIO"},
      {"Стоимость", "aPrice"},
      {"Накладная", "aNaklad"},
      {"модель", ""},
      {"aModel", ""},
      {"", ""},
  };
  for (const auto& [label, name] : cases) {
    SCOPED_TRACE(label);
    EXPECT_EQ(AdditionalFieldName(Ru(label)), name);
  }
  // Equals the number of labels above that have a name, so a field added without a case here fails
  // the test.
  EXPECT_EQ(AdditionalFields().size(), 15u);
}

class AdditionalImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table files must exist on disk before OpenTable can open one of them.
    ASSERT_TRUE(archive::CreateEmptyTables(dir_.path().string(), DateTime{2024, 1, 2}));
    ASSERT_TRUE(tables_.OpenTable(tables_.other()));
    // Department A with employee B below it, both with a known UNO, so that tests can address
    // their rows directly.
    node_a_ = tree_.AddChild(archive::tree::kNoNode, "A", archive::tree::kKindDepartment);
    tree_.SetUno(node_a_, kUnoA);
    node_b_ = tree_.AddChild(node_a_, "B", archive::tree::kKindEmployee);
    tree_.SetUno(node_b_, kUnoB);
  }

  // Writes the file (UTF-8 text turned into code page 1251) and reads its column names.
  void Open(const std::string& utf8) {
    WriteBytes(file_, Ru(utf8));
    ASSERT_TRUE(import_.OpenFile(file_));
  }

  // Turns the protocol into UTF-8, so that it can be compared with plain literals of the source
  // file.
  std::vector<std::string> Protocol() const {
    std::vector<std::string> lines;
    for (const std::string& line : import_.protocol()) lines.push_back(Cp1251ToUtf8(line));
    return lines;
  }

  // (NAME, TEXT) of the Main rows of a UNO, in table order, TEXT in UTF-8.
  std::vector<std::pair<std::string, std::string>> MainRows(const std::string& uno) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const TableRow& row : tables_.other().Rows(uno)) {
      // Rows of other groups under the same UNO are left out; a test that needs them reads the
      // table itself.
      if (row.group == archive::kMainGroup) rows.emplace_back(row.name, Cp1251ToUtf8(row.text));
    }
    return rows;
  }

  // Converts both sides to code page 1251, as column names and labels are held. Tests with a plain
  // ASCII column name call AddMapping directly.
  void Map(const std::string& from, const std::string& to) { import_.AddMapping(Ru(from), Ru(to)); }

  // The order of the members matters: file_ and tables_ take their paths from dir_, and import_
  // comes last because it works on tables_, tree_ and clock_, which must be built before it and
  // outlive it.
  TempDir dir_;
  std::string file_ = dir_.File("data.txt");
  shared::FixedClock clock_{DateTime{2024, 3, 5, 14, 7, 9}};
  archive::ArchiveTables tables_{dir_.File(archive::kDeviceTableFile), dir_.File(archive::kOtherTableFile), clock_,
                                 [](const std::string&) {}};
  archive::tree::TreeModel tree_;
  archive::tree::NodeHandle node_a_ = archive::tree::kNoNode;
  archive::tree::NodeHandle node_b_ = archive::tree::kNoNode;
  AdditionalDataImport import_{tables_.other(), tree_, clock_};
};

TEST_F(AdditionalImportTest, OpenFileOffersTheFirstLineAsColumnNames) {
  Open("UNO\tЦена\tМодель\r\nAAAAAAAAAAAA\t10\tX\r\n");
  EXPECT_EQ(import_.column_names(), (std::vector<std::string>{"UNO", Ru("Цена"), Ru("Модель")}));
  EXPECT_FALSE(import_.IndexChosen());
  import_.SetIndexColumn(0);
  EXPECT_TRUE(import_.IndexChosen());
  // Three columns have the indexes 0 to 2, so 3 is out of range and undoes the earlier choice.
  import_.SetIndexColumn(3);
  EXPECT_FALSE(import_.IndexChosen());
}

TEST_F(AdditionalImportTest, OpenFileOfAMissingFileGivesTheMessage) {
  const std::string missing = dir_.File("none.txt");
  shared::Status status = import_.OpenFile(missing);
  ASSERT_FALSE(status);
  EXPECT_EQ(Cp1251ToUtf8(status.error().message), "Файл не найден " + missing);
  EXPECT_TRUE(import_.column_names().empty());
}

TEST(AdditionalDataImport, FileNameAcceptedWhenLongerThanThree) {
  EXPECT_FALSE(AdditionalDataImport::FileNameAccepted(""));
  // Three characters are still too few; the fourth makes the name acceptable.
  EXPECT_FALSE(AdditionalDataImport::FileNameAccepted("a.t"));
  EXPECT_TRUE(AdditionalDataImport::FileNameAccepted("a.tx"));
}

TEST_F(AdditionalImportTest, WithoutReplaceExistingValuesStayAndMissingOnesAreAdded) {
  ASSERT_TRUE(tables_.other().AppendRow(kUnoA, archive::kMainGroup, "aPrice", "5"));
  Open("AAAAAAAAAAAA\t100\tM1\r\nBBBBBBBBBBBB\t200\tM2\r\n");
  import_.SetIndexColumn(0);
  // Even without a header the columns are named by the first line, so "100" and "M1" stand for
  // columns 1 and 2 here.
  import_.AddMapping("100", Ru("Стоимость"));
  import_.AddMapping("M1", Ru("Модель"));
  ASSERT_TRUE(import_.Run());
  EXPECT_EQ(MainRows(kUnoA), (std::vector<std::pair<std::string, std::string>>{{"aPrice", "5"}, {"aModel", "M1"}}));
  EXPECT_EQ(MainRows(kUnoB), (std::vector<std::pair<std::string, std::string>>{{"aPrice", "200"}, {"aModel", "M2"}}));
  // The counters are lines read, values replaced, values added and bad indexes. Two lines with two
  // mapped columns make four values; the price of A exists and stays, so three are added.
  EXPECT_EQ(import_.counters(), (ImportCounters{2, 0, 3, 0}));
  EXPECT_EQ(Protocol(), (std::vector<std::string>{"Ошибок индекса не найдено"}));
}

TEST_F(AdditionalImportTest, WithReplaceExistingValuesAreReplacedAndCounted) {
  ASSERT_TRUE(tables_.other().AppendRow(kUnoA, archive::kMainGroup, "aPrice", "5"));
  // Same UNO and name in another group: the import must neither take this row for the existing
  // value nor change it.
  ASSERT_TRUE(tables_.other().AppendRow(kUnoA, "Other", "aPrice", "7"));
  Open("UNO\tPrice\r\nAAAAAAAAAAAA\t100\r\nBBBBBBBBBBBB\t200\r\n");
  import_.SetIndexColumn(0);
  import_.SetHasHeader(true);
  import_.SetReplace(true);
  import_.AddMapping("Price", Ru("Стоимость"));
  ASSERT_TRUE(import_.Run());
  EXPECT_EQ(MainRows(kUnoA), (std::vector<std::pair<std::string, std::string>>{{"aPrice", "100"}}));
  EXPECT_EQ(MainRows(kUnoB), (std::vector<std::pair<std::string, std::string>>{{"aPrice", "200"}}));
  // The header counts as a line, which makes three. A had a price, which is replaced, and B gets a
  // new one.
  EXPECT_EQ(import_.counters(), (ImportCounters{3, 1, 1, 0}));
  bool other_group_kept = false;
  for (const TableRow& row : tables_.other().Rows(kUnoA)) {
    if (row.group == "Other") other_group_kept = row.text == "7";
  }
  EXPECT_TRUE(other_group_kept);
}

TEST_F(AdditionalImportTest, WithoutHeaderTheFirstLineIsImportedToo) {
  Open("AAAAAAAAAAAA\tfirst\r\nBBBBBBBBBBBB\tsecond\r\n");
  import_.SetIndexColumn(0);
  // "first" is the name of the column and also the value that the first line brings for A.
  import_.AddMapping("first", Ru("Пломба"));
  ASSERT_TRUE(import_.Run());
  EXPECT_EQ(MainRows(kUnoA), (std::vector<std::pair<std::string, std::string>>{{"aPlomba", "first"}}));
  EXPECT_EQ(MainRows(kUnoB), (std::vector<std::pair<std::string, std::string>>{{"aPlomba", "second"}}));
  EXPECT_EQ(import_.counters(), (ImportCounters{2, 0, 2, 0}));
}

TEST_F(AdditionalImportTest, HeaderLineIsSkippedButCounted) {
  Open("AAAAAAAAAAAA\tfirst\r\nBBBBBBBBBBBB\tsecond\r\n");
  import_.SetIndexColumn(0);
  import_.SetHasHeader(true);
  import_.AddMapping("first", Ru("Пломба"));
  ASSERT_TRUE(import_.Run());
  EXPECT_TRUE(MainRows(kUnoA).empty());
  EXPECT_EQ(MainRows(kUnoB), (std::vector<std::pair<std::string, std::string>>{{"aPlomba", "second"}}));
  // The same file as in the test above, now with a header: still two lines, but one value, since
  // the line of A is taken for names.
  EXPECT_EQ(import_.counters(), (ImportCounters{2, 0, 1, 0}));
}

TEST_F(AdditionalImportTest, BadIndexesGoToTheProtocolWithTheFileLineNumber) {
  Open(
      "Инв\tUNO\r\n"
      "1\tAAAAAAAAAAAA\r\n"
      "2\tSHORT\r\n"
      "3\t  ZZZZZZZZZZZZ  \r\n"
      "4\tЛЮVФЕFДMQAAX\r\n"
      "\r\n"
      "6\r\n"
      "7\tTOOLONGINDEX1\r\n");
  import_.SetIndexColumn(1);
  import_.SetHasHeader(true);
  Map("Инв", "Инвентарный");
  ASSERT_TRUE(import_.Run());
  EXPECT_EQ(Protocol(),
            (std::vector<std::string>{"Неверный индекс :SHORT строка 3", "Неверный индекс : строка 6",
                                      "Неверный индекс : строка 7", "Неверный индекс :TOOLONGINDEX1 строка 8"}));
  EXPECT_EQ(import_.counters(), (ImportCounters{8, 0, 3, 4}));
  // A 12-character index that belongs to no node still gets its values.
  EXPECT_EQ(MainRows("ZZZZZZZZZZZZ"), (std::vector<std::pair<std::string, std::string>>{{"aInumber", "3"}}));
  // Twelve characters in code page 1251, one byte each. Counted in UTF-8 the index would be longer
  // and be refused.
  EXPECT_EQ(MainRows(Ru("ЛЮVФЕFДMQAAX")), (std::vector<std::pair<std::string, std::string>>{{"aInumber", "4"}}));
  EXPECT_EQ(MainRows(kUnoA), (std::vector<std::pair<std::string, std::string>>{{"aInumber", "1"}}));
}

TEST_F(AdditionalImportTest, ShortIndexOfANodeIsValidAndNodesWithoutUnoGetOne) {
  // With four characters the index is valid because node B has it. OLD8 is just as long but
  // belongs to no node, so it goes to the protocol.
  tree_.SetUno(node_b_, "OLD7");
  archive::tree::NodeHandle bare = tree_.AddChild(node_a_, "C", archive::tree::kKindOther);
  Open("OLD7\tx\r\nOLD8\ty\r\n");
  import_.SetIndexColumn(0);
  import_.AddMapping("x", Ru("Телефон"));
  ASSERT_TRUE(import_.Run());
  EXPECT_EQ(MainRows("OLD7"), (std::vector<std::pair<std::string, std::string>>{{"aPhone", "x"}}));
  EXPECT_EQ(Protocol(), (std::vector<std::string>{"Неверный индекс :OLD8 строка 2"}));
  ASSERT_NE(tree_.Record(bare), nullptr);
  // The node was added without a UNO; Run gave it one of 12 characters, though no line of the file
  // mentions it.
  EXPECT_EQ(tree_.Record(bare)->UNO.size(), 12u);
}

TEST_F(AdditionalImportTest, CyrillicValuesArriveInTheTableAsTheyWereWritten) {
  Open("UNO\tФИО\tКомната\r\nAAAAAAAAAAAA\tИванов Ёжик\tкаб. №5 Юг-ёж\r\n");
  import_.SetIndexColumn(0);
  import_.SetHasHeader(true);
  Map("ФИО", "МатОтв");
  Map("Комната", "Помещение");
  ASSERT_TRUE(import_.Run());
  EXPECT_EQ(MainRows(kUnoA),
            (std::vector<std::pair<std::string, std::string>>{{"aFIO", "Иванов Ёжик"}, {"aRoom", "каб. №5 Юг-ёж"}}));
  // The table is closed before its file is read as raw bytes, so that the check sees what was left
  // on disk.
  tables_.other().Close();
  // The table itself holds code page 866.
  const std::string bytes = ReadBytes(dir_.File(archive::kOtherTableFile));
  EXPECT_NE(bytes.find(shared::text::Cp1251ToCp866(Ru("Иванов Ёжик"))), std::string::npos);
}

TEST_F(AdditionalImportTest, MissingFieldsAreWrittenAsEmptyTexts) {
  // The line of A ends after the index. In the line of B both fields are there but blank, and the
  // last tab adds none. Either way two empty texts are written, four values in all.
  Open("UNO\tA\tB\r\nAAAAAAAAAAAA\r\nBBBBBBBBBBBB\t\t  \t\r\n");
  import_.SetIndexColumn(0);
  import_.SetHasHeader(true);
  import_.AddMapping("A", Ru("Модель"));
  import_.AddMapping("B", Ru("Накладная"));
  ASSERT_TRUE(import_.Run());
  EXPECT_EQ(MainRows(kUnoA), (std::vector<std::pair<std::string, std::string>>{{"aModel", ""}, {"aNaklad", ""}}));
  EXPECT_EQ(MainRows(kUnoB), (std::vector<std::pair<std::string, std::string>>{{"aModel", ""}, {"aNaklad", ""}}));
  EXPECT_EQ(import_.counters(), (ImportCounters{3, 0, 4, 0}));
}

TEST_F(AdditionalImportTest, UnknownColumnsAndLabelsAreSkippedAndASecondRowFindsTheFirst) {
  Open("UNO\tA\tB\r\nAAAAAAAAAAAA\tone\ttwo\r\n");
  import_.SetIndexColumn(0);
  import_.SetHasHeader(true);
  // Two columns go to the same field. The first mapping adds "one"; the second then finds that row
  // and leaves it, as replacing is off. "C" is no column and "aModel" no label, so those mappings
  // are passed over without being counted.
  import_.AddMapping("A", Ru("Модель"));
  import_.AddMapping("B", Ru("Модель"));
  import_.AddMapping("C", Ru("Пломба"));
  import_.AddMapping("A", "aModel");
  ASSERT_TRUE(import_.Run());
  EXPECT_EQ(MainRows(kUnoA), (std::vector<std::pair<std::string, std::string>>{{"aModel", "one"}}));
  EXPECT_EQ(import_.counters(), (ImportCounters{2, 0, 1, 0}));

  import_.SetReplace(true);
  ASSERT_TRUE(import_.Run());
  EXPECT_EQ(MainRows(kUnoA), (std::vector<std::pair<std::string, std::string>>{{"aModel", "two"}}));
  // The row exists now, so it is replaced twice, by "one" and then by "two", and the last mapping
  // wins. The counters start from zero with the new run.
  EXPECT_EQ(import_.counters(), (ImportCounters{2, 2, 0, 0}));
}

TEST_F(AdditionalImportTest, MappingIsCutDeletedAndEmptiedOnClose) {
  import_.AddMapping(std::string(150, 'f'), std::string(120, 't'));
  import_.AddMapping("x", "y");
  // Both sides are cut to 100 characters.
  EXPECT_EQ(import_.mapping()[0], (ImportMapping{std::string(100, 'f'), std::string(100, 't')}));
  import_.SetMapping(1, "p", "q");
  // There is no mapping 5, so this changes nothing. Deleting mapping 0 then moves "p", "q" to the
  // front.
  import_.DeleteMapping(5);
  import_.DeleteMapping(0);
  EXPECT_EQ(import_.mapping(), (std::vector<ImportMapping>{{"p", "q"}}));
  import_.Close();
  EXPECT_TRUE(import_.mapping().empty());
}

TEST_F(AdditionalImportTest, AFailingWriteStopsTheRun) {
  Open("AAAAAAAAAAAA\tv\r\nBBBBBBBBBBBB\tw\r\n");
  import_.SetIndexColumn(0);
  import_.AddMapping("v", Ru("Модель"));
  // The table is closed after the file was opened, so reading the file works and the first write
  // fails. Run ends there: one line counted, nothing added, and the line of B not reached.
  tables_.other().Close();
  shared::Status status = import_.Run();
  EXPECT_FALSE(status);
  EXPECT_EQ(import_.counters(), (ImportCounters{1, 0, 0, 0}));
}

TEST_F(AdditionalImportTest, PreviewGivesTheFirstLinesSplitAsTheImportReadsThem) {
  struct Case {
    const char* what;
    std::string file;  // UTF-8
    size_t lines;
    std::vector<std::vector<std::string>> rows;  // UTF-8
  };
  // In the first case the file has six lines and five are asked for, so the line of D is cut off;
  // the empty line counts as one and gives a single empty field. The second case shows that a lone
  // LF or CR ends a line too.
  const std::vector<Case> cases = {
      {"longer file cut, header kept, fields trimmed",
       "UNO\tЦена \r\n AAAAAAAAAAAA \t 10\t\r\nBBBBBBBBBBBB\r\n\r\nCCCCCCCCCCCC\t\t5\r\nDDDDDDDDDDDD\t6\r\n",
       5,
       {{"UNO", "Цена"}, {"AAAAAAAAAAAA", "10"}, {"BBBBBBBBBBBB"}, {""}, {"CCCCCCCCCCCC", "", "5"}}},
      {"shorter file, LF and CR ends, no end on the last line", "a\tb\nc\rd\te", 5, {{"a", "b"}, {"c"}, {"d", "e"}}},
      {"no lines asked", "a\tb\r\n", 0, {}},
      {"empty file", "", 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.file);
    // The header switch must not take the first line out of the preview.
    import_.SetHasHeader(true);
    auto preview = import_.Preview(c.lines);
    ASSERT_TRUE(preview.ok()) << preview.error().Text();
    std::vector<std::vector<std::string>> utf8;
    for (const auto& row : *preview) {
      utf8.emplace_back();
      for (const std::string& field : row) utf8.back().push_back(Cp1251ToUtf8(field));
    }
    EXPECT_EQ(utf8, c.rows);
  }
}

TEST_F(AdditionalImportTest, PreviewOfAFileGoneOrUnreadableSinceOpeningGivesTheError) {
  Open("AAAAAAAAAAAA\tv\r\n");
  // Preview reads the file again instead of keeping what OpenFile saw, so a removed file gives the
  // same message as one that never opened.
  std::filesystem::remove(file_);
  auto missing = import_.Preview(5);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(Cp1251ToUtf8(missing.error().message), "Файл не найден " + file_);

  // A socket is there and no folder, yet nothing can be read from it, even by root.
  // Its path must be short; the file is a link to it.
  char socket_dir[] = "/tmp/importXXXXXX";
  ASSERT_NE(::mkdtemp(socket_dir), nullptr);
  const std::string socket_path = std::string(socket_dir) + "/s";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // size() + 1 copies the closing zero along with the path.
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  // bind creates the entry in the file system. Closing the descriptor does not remove it, so the
  // folder is deleted below.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  // Works because file_ was removed above: a link cannot be made over an existing name.
  std::filesystem::create_symlink(socket_path, file_);
  auto unreadable = import_.Preview(5);
  ::close(fd);
  // Cleaned up before the checks, since a failing ASSERT would leave the test and the folder in
  // /tmp behind.
  std::filesystem::remove_all(socket_dir);
  ASSERT_FALSE(unreadable.ok());
  EXPECT_NE(unreadable.error().Text().find(file_), std::string::npos) << unreadable.error().Text();

  // An import on which OpenFile was not called has no file to show and must report an error
  // instead of an empty preview.
  auto unopened = AdditionalDataImport(tables_.other(), tree_, clock_).Preview(5);
  EXPECT_FALSE(unopened.ok());
}

TEST_F(AdditionalImportTest, RunOfAFileRemovedAfterOpeningGivesTheMessage) {
  Open("AAAAAAAAAAAA\tv\r\n");
  // Run opens the file anew as well, so it is the one to notice the loss, with the same message as
  // OpenFile and Preview.
  std::filesystem::remove(file_);
  shared::Status status = import_.Run();
  ASSERT_FALSE(status);
  EXPECT_EQ(Cp1251ToUtf8(status.error().message), "Файл не найден " + file_);
}

}  // namespace
}  // namespace console::update

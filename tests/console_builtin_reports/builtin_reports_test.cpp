/*
 * Checks the report builders against a small enterprise kept in memory, where the text of a
 * network card node is the key to a computer's device rows. Sources() hands both to the builders,
 * and the tests turn the resulting cp1251 text into UTF-8 and compare it with expected texts. A
 * node or row changed in Demo therefore shifts counts and lists in several expected texts at once.
 * The later tests cover paragraph formats, the file name and type of a save, and the search in a
 * tree as it is shown.
 */
#include "console/reports/builtin_reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "shared/text/codepage.h"

namespace console::reports {
namespace {

using archive::TableRow;
using archive::tree::NodeHandle;
using archive::tree::TreeModel;
using shared::text::Cp1251ToUtf8;
using shared::text::Ru;

// A small enterprise: two employees' computers with their equipment, a computer whose
// network card is not its first child, and a copier of the department after the
// employees.
struct Demo {
  TreeModel model;
  // Keyed by the text of the network card node; a computer whose card has no entry here counts as
  // one without records.
  std::map<std::string, std::vector<TableRow>> rows;
  NodeHandle pc1 = 0, pc2 = 0, pc3 = 0, pc4 = 0, lone = 0, ivanov = 0;

  // The number after a node's text is its kind. The structure counts in the summary follow from
  // it: 1 department, 2 employee, 3 computer, 4 network card, 5 monitor, 6 printer. Parent 0 puts
  // a node at the top level, and children keep the order in which they are added, which the
  // equipment lists depend on.
  Demo() {
    const NodeHandle it = model.AddChild(0, Ru("Отдел ИТ"), 1);
    ivanov = model.AddChild(it, Ru("Иванов"), 2);
    pc1 = model.AddChild(ivanov, "PC1", 3);
    model.AddChild(pc1, "00AA00000001", 4);
    model.AddChild(pc1, Ru("Samsung 753 № 12"), 5);
    model.AddChild(ivanov, "LaserJet 1100", 6);
    pc2 = model.AddChild(ivanov, "PC2", 3);
    model.AddChild(pc2, "00AA00000002", 4);
    // A node of kind 11 is not equipment: the list for PC2 passes over it and goes on to the
    // monitor behind it.
    model.AddChild(pc2, Ru("заметка"), 11);
    model.AddChild(pc2, Ru("Samsung 753 № 40"), 5);
    const NodeHandle petrov = model.AddChild(it, Ru("Петров"), 2);
    pc3 = model.AddChild(petrov, "PC3", 3);
    model.AddChild(pc3, "LG", 5);
    model.AddChild(pc3, "00AA00000003", 4);
    pc4 = model.AddChild(petrov, "PC4", 3);
    model.AddChild(pc4, "00AA00000004", 4);
    model.AddChild(it, "Xerox", 12);
    // Its card has no device rows, so it gives the error text of the card report and the one entry
    // in the summary's list of faulty records.
    lone = model.AddChild(0, "LONE", 3);
    model.AddChild(lone, "00AA00000009", 4);
    model.SetComments(pc1, std::vector<std::string>{Ru("стоит у окна")});

    // PC1 is the one computer with every field that the card report prints, so its rows feed that
    // test as well as the counts.
    Add("00AA00000001", {{"Info", "System", "Windows 98"},
                         {"Info", "Computer_Name", "ivanov-pc"},
                         {"Info", "MAC_addr", "00AA00000001"},
                         {"Info", "Record_Date", "01.12.2026"},
                         {"Computer", "BIOS", "Award 6.0"},
                         {"Computer", "MotherBoard", "ASUS P5"},
                         {"Computer", "CPU", "Pentium III"},
                         {"Computer", "Memory_in_Mb", "256"},
                         {"Computer", "Total_HDD_in_Mb", "20000"},
                         {"Computer", "Drive_D", "CDROM"},
                         {"Current_Config_1", "L1", "HDD Quantum 20G"},
                         {"Current_Config_1", "L2", "Display Riva TNT"},
                         {"Windows_Soft", "P1", "Office 97"},
                         {"Windows_Soft", "P2", "WinRAR"}});
    // No motherboard or BIOS: counted under its own empty text, not under PC1's.
    Add("00AA00000002", {{"Info", "System", "Windows 98"},
                         {"Info", "Computer_Name", "pc2"},
                         {"Computer", "CPU", "Pentium III"},
                         {"Computer", "Memory_in_Mb", "128"},
                         {"Windows_Soft", "P1", "Office 97"}});
    // Its network card is not its first child: no computer for the summaries, but
    // its programs are still its own.
    Add("00AA00000003", {{"Info", "System", "Windows 2000"}, {"Windows_Soft", "P1", "Office 97"}});
    // An empty motherboard text: counted under the BIOS.
    Add("00AA00000004", {{"Info", "System", "Windows 2000"},
                         {"Computer", "BIOS", "AMI"},
                         {"Computer", "MotherBoard", ""},
                         {"Computer", "CPU", "Celeron"}});
  }
  // The three strings of a line are group, name and text. A second call for the same address would
  // add to its rows, not replace them.
  void Add(const std::string& mac, const std::vector<std::array<std::string, 3>>& lines) {
    for (const auto& [group, name, text] : lines) rows[mac].push_back(TableRow{0, mac, group, name, text});
  }
  // The result points at this Demo's model and its callback captures this, so the Demo must
  // outlive the sources and stay where it is.
  BuiltinSources Sources() {
    BuiltinSources sources;
    sources.model = &model;
    sources.device_rows = [this](const std::string& mac) {
      const auto found = rows.find(mac);
      // An unknown address gives an empty list, which is how the builders learn that a computer
      // has no records.
      return found == rows.end() ? std::vector<TableRow>{} : found->second;
    };
    // A fixed date, so that the texts with a date in them can be compared whole.
    sources.today = "21.12.2026";
    return sources;
  }
};

std::string Utf8(const RichText& text) { return Cp1251ToUtf8(text.PlainText()); }

std::vector<std::string> Texts(const TreeModel& model, const std::vector<NodeHandle>& nodes) {
  std::vector<std::string> out;
  for (NodeHandle node : nodes) out.push_back(Cp1251ToUtf8(model.Text(node)));
  return out;
}

// The list takes a computer's own children except its network card, then the siblings after it up
// to the next computer. For PC1 that is its monitor, then the LaserJet under the same employee,
// and PC2 ends it.
TEST(CardEquipment, StaysWithTheComputersOwnChildrenAndFollowingSiblings) {
  Demo demo;
  struct Case {
    NodeHandle computer;
    std::vector<std::string> equipment;
  };
  const Case cases[] = {
      {demo.pc1, {"Samsung 753 № 12", "LaserJet 1100"}},
      // The last computer of an employee: neither the next employee's nor the
      // department's copier.
      {demo.pc2, {"Samsung 753 № 40"}},
      // The next computer under the same employee ends the list.
      {demo.pc3, {"LG"}},
      {demo.lone, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(demo.model.Text(c.computer));
    EXPECT_EQ(Texts(demo.model, CardEquipment(demo.model, c.computer)), c.equipment);
  }
}

TEST(BuiltinReports, EachReportGivesItsText) {
  Demo demo;
  const BuiltinSources sources = demo.Sources();
  // The passport takes the configuration from this view and not from the device rows: the
  // motherboard and programs that the rows hold for PC1 are absent from its expected text. The
  // comment comes from the model and the date from the sources.
  view::ComputerView pc1_view;
  pc1_view.panel(view::Panel::kCpu) = "Pentium III";
  pc1_view.panel(view::Panel::kMemory) = "256";
  pc1_view.panel(view::Panel::kOs) = "Windows 98";
  // Add returns the index that serves as parent for the next entries; -1 means the top level.
  const int info = pc1_view.tree.Add(-1, "Info", 1);
  pc1_view.tree.Add(info, "System=Windows 98", 2);
  const int computer = pc1_view.tree.Add(-1, "Computer", 1);
  pc1_view.tree.Add(computer, "CPU=Pentium III", 2);
  pc1_view.tree.Add(computer, "BIOS=Award 6.0", 2);

  // The summary counts 4 of the 5 computers, as the first child of PC3 is a monitor and not its
  // card. Of those, LONE has no rows and is listed as faulty, PC2 falls under the empty
  // motherboard text and PC4 under its BIOS, AMI. PC4 has no memory row, so the memory list has
  // two entries. Monitors are grouped without their number: "Samsung 753 № 12" and "Samsung 753 №
  // 40" make "Samsung 753 - 2".
  struct Case {
    std::string name;
    RichText text;
    std::string golden;
  };
  // The owners report sorts equipment by name under its owner and keeps the monitor numbers. A
  // computer's line joins its network name, processor, memory and disk size with backslashes and
  // drops missing values at the end: PC2 stops after 128. PC4 has no network name, so its
  // processor follows the space directly, and PC3 stands bare because its card is not the first
  // child.
  const Case cases[] = {
      {"passport", MakePasport(sources, demo.pc1, pc1_view),
       "\nПаспорт компьютера\n\n\\\\Отдел ИТ\\Иванов\\PC1\n\n"
       "Основные сведения\nОперационная система :\tWindows 98\nПроцессор :\tPentium III\n"
       "Оперативная память, Мб :\t256\n"
       "Info\nSystem=Windows 98\nComputer\nCPU=Pentium III\nBIOS=Award 6.0\n"
       "Комментарий\nстоит у окна\n\nДата составления : 21.12.2026\n"},
      {"card of a non-computer", MakeUk(sources, demo.ivanov), "Нельзя сформировать учетную карточку\n"},
      {"card without records", MakeUk(sources, demo.lone), "Ошибочный MAC-адрес 00AA00000009\n"},
      {"summary", MakeSvod(sources).text,
       "Сводные данные по предприятию\n\nНа 21.12.2026 учтено компьютеров - 4\n"
       "\nСписок материнских плат :\n - 1 шт.\nAMI - 1 шт.\nASUS P5 - 1 шт.\n"
       "\nСписок процессоров :\nCeleron - 1 шт.\nPentium III - 2 шт.\n"
       "\nРаспределение оперативной памяти :\n128 Mb - 1 шт.\n256 Mb - 1 шт.\n"
       "\nСписок операционных систем :\nWindows 2000 - 1 шт.\nWindows 98 - 2 шт.\n"
       "\nСписок мониторов :\nLG - 1 шт.\nSamsung 753 - 2 шт.\n"
       "\nСписок принтеров :\nLaserJet 1100 - 1 шт.\n"
       "\nКомпьютеров с ошибочной конфигурацией записей - 1 шт. Список :\n\\LONE MAC addr:00AA00000009\n"
       "\nПриводов CD-Rom - 1 шт. Список :\nИванов : PC1\n"
       "\nСписок по структуре предприятия :\nОтделов - 1\nСотрудников - 2\nКомпьютеров - 5\n"
       "Сетевых карт - 5\nМониторов - 3\nПринтеров - 1\n\n"},
      {"owners", MakeSvod2(sources).text,
       "Сводные данные по владельцам\n\n\n"
       "\nLONE\n"
       "Отдел ИТ\nXerox\n"
       "Отдел ИТ\\Иванов\nLaserJet 1100\nPC1 ivanov-pc\\Pentium III\\256\\20000\n"
       "PC2 pc2\\Pentium III\\128\nSamsung 753 № 12\nSamsung 753 № 40\n"
       "Отдел ИТ\\Петров\nLG\nPC3\nPC4 \\Celeron\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8(c.text), c.golden);
  }
}

TEST(BuiltinReports, CardListsTheRecordsAndTheOwnEquipment) {
  Demo demo;
  const std::string card = Utf8(MakeUk(demo.Sources(), demo.pc1));
  // Motherboard and BIOS share one line. The two configuration rows are told apart by their first
  // word, which is then cut off: "HDD Quantum 20G" fills the disk model and "Display Riva TNT" the
  // video card.
  const std::string expected_middle =
      "Подразделение\tОтдел ИТ\nФ.И.О.\t\tИванов\n\nPC1\n\n"
      "Сис.плата \tASUS P5 Award 6.0\nПроцессор \tPentium III\nПамять    \t256 Мб\n"
      "HDD размер\t20000 Мб\nHDD модель\tQuantum 20G\nВидео карта\tRiva TNT\nMAC адрес  \t00AA00000001\n"
      "Операц.сис.\tWindows 98\nИмя комп.  \tivanov-pc\nДата заполн.\t01.12.2026\n"
      "Дополнительно\tстоит у окна\n\nSamsung 753 № 12\nLaserJet 1100\n\n\n"
      "Технические средства принял(а) _____________ /\t\t\t\t/\n";
  EXPECT_NE(card.find(expected_middle), std::string::npos) << card;
  // PC2 is the next computer under the same employee, so neither it nor anything after it may
  // reach PC1's card.
  EXPECT_EQ(card.find("PC2"), std::string::npos);
  EXPECT_TRUE(
      card.starts_with("Учетная карточка технических средств\n\nN ___________\n\n\n"
                       "Дата составления : 21.12.2026\n"));
}

TEST(BuiltinReports, SoftwareSummaryNamesTheCardsComputer) {
  Demo demo;
  const SoftReport soft = MakeSoft(demo.Sources());
  // A program's line carries the number of computers that have it, and their paths follow one tab
  // deeper. Office 97 has 3 because PC3 counts here, although the summary leaves it out.
  EXPECT_EQ(Cp1251ToUtf8(IndentedText(soft.tree)),
            "Office 97 [3 польз.]\r\n\t\\\\Отдел ИТ\\Иванов\\PC1\r\n\t\\\\Отдел ИТ\\Иванов\\PC2\r\n"
            "\t\\\\Отдел ИТ\\Петров\\PC3\r\n"
            "WinRAR [1 польз.]\r\n\t\\\\Отдел ИТ\\Иванов\\PC1\r\n");
  // Stops the test before the two entries below are read from a shorter tree.
  ASSERT_GT(soft.tree.size(), 1);
  // Icon 2 marks a program and icon 4 a computer under it.
  EXPECT_EQ(soft.tree[0].icon, 2);
  EXPECT_EQ(soft.tree[1].icon, 4);
}

TEST(BuiltinReports, LongReportsStopWhenCancelled) {
  Demo demo;
  BuiltinSources sources = demo.Sources();
  size_t seen = 0;
  // Cancelling is driven by the progress: once 3 steps are reported the next question is answered
  // with yes, so the count stops at exactly 3 only if the builder asks after each step.
  sources.progress = [&seen](size_t done, size_t) { seen = done; };
  sources.cancelled = [&seen] { return seen >= 3; };
  EXPECT_TRUE(MakeSvod(sources).cancelled);
  EXPECT_EQ(seen, 3u);
  // Left at 3, the count would cancel the next report from its very start, and the check would no
  // longer show that it stops midway.
  seen = 0;
  EXPECT_TRUE(MakeSvod2(sources).cancelled);
  seen = 0;
  EXPECT_TRUE(MakeSoft(sources).cancelled);
  // An empty callback means that nothing can cancel the report. Its progress then ends at the node
  // count of the model, so steps are nodes and not computers.
  sources.cancelled = nullptr;
  EXPECT_FALSE(MakeSvod(sources).cancelled);
  EXPECT_EQ(seen, demo.model.Count());
}

}  // namespace
}  // namespace console::reports

namespace console::reports {
namespace {

// The window's .imp save and a reader of the document find the title, the headings and
// the items by their paragraphs: the title centred, headings bulleted, items indented.
TEST(BuiltinReports, PassportParagraphsTellTitleHeadingsAndItems) {
  Demo demo;
  view::ComputerView view;
  view.panel(view::Panel::kCpu) = "Pentium III";
  const int group = view.tree.Add(-1, "Computer", 1);
  view.tree.Add(group, "CPU=Pentium III", 2);
  // The lines are kept in a vector of their own, because the report they come from is a temporary
  // that is gone after this statement.
  const std::vector<Line> lines = MakePasport(demo.Sources(), demo.pc1, view).Lines();
  struct Case {
    std::string text;
    Align align;
    ListKind list;
    int indent;
  };
  // The levels differ in indent and bullet: 800 with a bullet for a heading, 1200 without one for
  // an item. Groups of the view's tree get the same format as the built-in heading.
  const Case cases[] = {
      {"Паспорт компьютера", Align::kCenter, ListKind::kNone, 0},
      {"Основные сведения", Align::kLeft, ListKind::kBullet, 800},
      {"Процессор :\tPentium III", Align::kLeft, ListKind::kNone, 1200},
      {"Computer", Align::kLeft, ListKind::kBullet, 800},
      {"CPU=Pentium III", Align::kLeft, ListKind::kNone, 1200},
      {"Дата составления : 21.12.2026", Align::kRight, ListKind::kNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Takes the first paragraph whose whole text matches, so a text used in the cases must occur
    // once in the passport.
    const auto found =
        std::find_if(lines.begin(), lines.end(), [&c](const Line& line) { return Cp1251ToUtf8(line.text) == c.text; });
    // Must end the test here, since the checks below read through the iterator.
    ASSERT_NE(found, lines.end());
    EXPECT_EQ(found->format.align, c.align);
    EXPECT_EQ(found->format.list, c.list);
    EXPECT_EQ(found->format.left_indent, c.indent);
  }
}

}  // namespace
}  // namespace console::reports

namespace console::reports {
namespace {

// The name entered in the report window's save dialog and the type chosen there.
TEST(ReportSaveTarget, ExtensionOnlyWhenTheNameHasNone) {
  struct Case {
    const char* name;
    SaveType chosen;
    // True for a report that is a tree, which is saved as text whatever type was chosen.
    bool tree;
    const char* file;
    SaveType type;
  };
  // A known extension in the name wins over the chosen type, in any letter case, and keeps its
  // spelling. An unknown one such as .v2 also stays, with the chosen type. A dot in a folder name
  // or at the very end is no extension, so "report." becomes "report..rtf". For a tree, a known
  // extension is replaced by .txt, while after .v2 it is added.
  const Case cases[] = {
      {"pasport", SaveType::kRtf, false, "pasport.rtf", SaveType::kRtf},
      {"pasport", SaveType::kImp, false, "pasport.imp", SaveType::kImp},
      {"pasport", SaveType::kText, false, "pasport.txt", SaveType::kText},
      {"/tmp/report.rtf", SaveType::kRtf, false, "/tmp/report.rtf", SaveType::kRtf},
      {"/tmp/report.TXT", SaveType::kRtf, false, "/tmp/report.TXT", SaveType::kText},
      {"/tmp/report.imp", SaveType::kText, false, "/tmp/report.imp", SaveType::kImp},
      {"/tmp/report.v2", SaveType::kRtf, false, "/tmp/report.v2", SaveType::kRtf},
      {"/tmp/dir.d/report", SaveType::kImp, false, "/tmp/dir.d/report.imp", SaveType::kImp},
      {"report.", SaveType::kRtf, false, "report..rtf", SaveType::kRtf},
      {"soft", SaveType::kRtf, true, "soft.txt", SaveType::kText},
      {"soft.rtf", SaveType::kRtf, true, "soft.txt", SaveType::kText},
      {"soft.imp", SaveType::kImp, true, "soft.txt", SaveType::kText},
      {"soft.txt", SaveType::kRtf, true, "soft.txt", SaveType::kText},
      {"soft.v2", SaveType::kRtf, true, "soft.v2.txt", SaveType::kText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SaveTarget target = ReportSaveTarget(c.name, c.chosen, c.tree);
    EXPECT_EQ(target.file, c.file);
    EXPECT_EQ(target.type, c.type);
  }
}

// The search of the window's tree goes in the shown order, from the item after the
// selected one, and is case-sensitive.
TEST(FindInTree, NextItemInShownOrder) {
  // Children of the two programs are added in turn, so the order of the indexes differs from the
  // shown order and a search by index would be caught.
  view::ViewTree tree;
  const int office = tree.Add(-1, "Office [2]", 2);
  const int rar = tree.Add(-1, "WinRAR [1]", 2);
  const int office_pc1 = tree.Add(office, "\\\\IT\\PC1", 4);
  const int rar_pc1 = tree.Add(rar, "\\\\IT\\PC1", 4);
  const int office_pc2 = tree.Add(office, "\\\\IT\\PC2", 4);
  EXPECT_EQ(TreePreOrder(tree), (std::vector<int>{office, office_pc1, office_pc2, rar, rar_pc1}));
  struct Case {
    const char* wanted;
    int after;
    std::optional<int> found;
  };
  // The start item itself is not searched: "PC" after the first Office computer gives the second
  // one, though WinRAR's computer has a lower index. From the last item the search ends without
  // wrapping round, and -1 starts at the top.
  const Case cases[] = {
      {"PC1", -1, office_pc1}, {"PC1", office_pc1, rar_pc1}, {"PC1", rar_pc1, std::nullopt},
      {"PC", office_pc1, office_pc2}, {"pc1", -1, std::nullopt},   {"WinRAR", office_pc2, rar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.wanted) + " after " + std::to_string(c.after));
    EXPECT_EQ(FindInTree(tree, c.wanted, c.after), c.found);
  }
}

}  // namespace
}  // namespace console::reports

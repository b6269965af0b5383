/*
 * Provides the archive that the report tests expand their templates against. ReportArchive fills
 * real table files in a temporary folder and builds the tree, then hands both to the engine
 * through Sources. Lines and FromRtf make the templates, and Expand loads one into the setup and
 * runs MakeUserReports on it. The device rows are tied to a computer through the text of its
 * address node, the additional data through the node's UNO. Tests name the expected texts
 * literally, so a change to a name or row here shows up in many of them.
 */
#pragma once

// A small archive for the report tests: real tables in a folder of their own, a tree
// of two departments with employees, computers (with their network-address nodes) and
// other equipment, and templates made from lines of text or from RTF.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/archive/additional_data.h"
#include "console/archive/tables.h"
#include "console/archive/tree/tree_model.h"
#include "console/reports/report_engine.h"
#include "console/reports/rtf_reader.h"
#include "console/reports/template_setup.h"
#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace console::reports {

using archive::tree::kNoNode;
using archive::tree::NodeHandle;
using shared::text::Ru;

// The cast keeps Cyrillic bytes positive: where char is signed they would be negative and turn
// into wrong code points.
inline std::u32string Wide(std::string_view cp1251) {
  std::u32string out;
  for (char c : cp1251) out += shared::text::Cp1251ToUnicode(static_cast<unsigned char>(c));
  return out;
}

// One paragraph per line, in the default formats.
inline RichText Lines(const std::vector<std::string>& lines) {
  RichText text;
  for (const std::string& line : lines) {
    text.AppendText(Wide(line), CharFormat{});
    // The paragraph end is a unit of its own and takes one offset, so with the lines "one" and
    // "two" the second starts at offset 4.
    text.AppendParagraphEnd(UnitKind::kParagraphEnd, ParaFormat{}, CharFormat{});
  }
  return text;
}

inline RichText FromRtf(const std::string& rtf) {
  shared::Result<RichText> read = ReadRtf(rtf);
  // EXPECT does not stop the test, so a failed read is reported here and an empty text is returned
  // instead of reading a value that is not there.
  EXPECT_TRUE(read.ok());
  return read.ok() ? std::move(*read) : RichText();
}

struct ReportArchive {
  static constexpr char kMac1[] = "00A0C9123456";
  static constexpr char kMac2[] = "00A0C9654321";

  // The members are built before this body runs, so the tables object already exists when its
  // files are created. They have to be created before they are opened, and opened before rows are
  // added.
  ReportArchive() {
    EXPECT_TRUE(archive::CreateEmptyTables(dir.File("") + "/", kNow).ok());
    EXPECT_TRUE(tables.OpenTable(tables.device()));
    EXPECT_TRUE(tables.OpenTable(tables.other()));
    dept = model.AddChild(kNoNode, Ru("Бухгалтерия"), archive::tree::kKindDepartment);
    ivanov = model.AddChild(dept, Ru("Иванов И.И."), archive::tree::kKindEmployee);
    pc1 = model.AddChild(ivanov, Ru("Компьютер №1234"), archive::tree::kKindComputer);
    mac1 = model.AddChild(pc1, kMac1, archive::tree::kKindMac);
    printer = model.AddChild(ivanov, "HP LaserJet", 6);
    petrov = model.AddChild(dept, Ru("Петров П.П."), archive::tree::kKindEmployee);
    pc2 = model.AddChild(petrov, "PC2", archive::tree::kKindComputer);
    mac2 = model.AddChild(pc2, kMac2, archive::tree::kKindMac);
    dept2 = model.AddChild(kNoNode, Ru("Склад"), archive::tree::kKindDepartment);
    pc3 = model.AddChild(dept2, "PC3", archive::tree::kKindComputer);  // no address node: no computer
    // Called for its effect: it gives each node its UNO, which Main and Uno later read straight
    // from the record without asking for one.
    for (NodeHandle node : model.PreOrder()) model.NodeUno(node, clock);

    Device(kMac1, "Computer", "MotherBoard", "ASUS P4B");
    Device(kMac1, "Computer", "BIOS", "Award 6.0");
    // The doubled and trailing blanks are deliberate test data: CurrHDD is expected to give
    // "ST340016A" without them.
    Device(kMac1, "Current_Config", "HDD0", "HDD  ST340016A ");
    Device(kMac1, "Current_Config", "HDD1", "HDD WDC WD400");
    Device(kMac1, "Current_Config", "CD0", "CDROM ASUS CD-S520");
    Device(kMac1, "Windows_Soft", "Soft0", "Microsoft Office 2000");
    Device(kMac1, "Windows_Soft", "Soft1", "Adobe Reader 6");
    Device(kMac1, "Windows_Soft", "Soft2", "OpenOffice.org 1.1");
    Device(kMac1, "Info", "System", "Windows 2000");
    // No MotherBoard row for the second computer, so that the BIOS text has to stand in for it.
    Device(kMac2, "Computer", "BIOS", "Phoenix 4.0");
    Device(kMac2, "Info", "System", "Windows XP");
  }

  void Device(const std::string& mac, const std::string& group, const std::string& name, const std::string& text) {
    EXPECT_TRUE(tables.device().AppendRow(mac, group, name, text).ok());
  }

  // Loads the node's data, changes one field and writes everything back, so several calls for one
  // node add up. The field is a position, such as 0 for aModel, 3 for aInumber and 14 for aFIO.
  void Main(NodeHandle node, size_t field, const std::string& value) {
    archive::MainData data =
        archive::LoadMainData(model, node, [this](const std::string& uno) { return tables.other().Rows(uno); });
    data.Set(field, value);
    EXPECT_TRUE(archive::WriteMainData(tables.other(), model.Record(node)->UNO, data).ok());
  }

  std::string Uno(NodeHandle node) const { return model.Record(node)->UNO; }

  // The result points to this object's tree and its functions capture this, so it must not be used
  // after the archive is gone. The date is a fixed text, so [GET|CurrDate] does not depend on the
  // clock.
  ReportSources Sources() {
    ReportSources sources;
    sources.model = &model;
    sources.device_rows = [this](const std::string& mac) { return tables.device().Rows(mac); };
    sources.other_rows = [this](const std::string& uno) { return tables.other().Rows(uno); };
    sources.today = "21.12.2026";
    return sources;
  }

  // Expands `text` as the loaded template with the given scope and type states.
  ExpandResult Expand(const RichText& text, NodeHandle selected, ExpandOptions options = {}) {
    setup.SetTemplate(text);
    // Overwrites a node already set in the options; the parameter decides.
    options.selected = selected;
    return MakeUserReports(setup, Sources(), options);
  }
  std::string ExpandText(const std::vector<std::string>& lines, NodeHandle selected) {
    return Expand(Lines(lines), selected).output.PlainText();
  }

  static constexpr shared::text::DateTime kNow{2026, 12, 21, 10, 0, 0, 0};
  // The folder and the clock stand before the tables because members are built in this order and
  // the tables' initializer uses both. On destruction the order is reversed, so the folder goes
  // after the tables that have files in it.
  test_support::TempDir dir;
  shared::FixedClock clock{kNow};
  std::vector<std::string> log;
  archive::ArchiveTables tables{dir.File(archive::kDeviceTableFile), dir.File(archive::kOtherTableFile), clock,
                                [this](const std::string& line) { log.push_back(line); }};
  archive::tree::TreeModel model;
  TReportsSetup setup;
  NodeHandle dept = kNoNode, ivanov = kNoNode, pc1 = kNoNode, mac1 = kNoNode, printer = kNoNode, petrov = kNoNode,
             pc2 = kNoNode, mac2 = kNoNode, dept2 = kNoNode, pc3 = kNoNode;
};

}  // namespace console::reports

#include "console/archive/additional_data.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace console::archive {
namespace {

TEST(AdditionalData, JournalDefaultsExpandEveryVariable) {
  EXPECT_EQ(ExpandJournalDefault("%DATE% %USER%", "ivanov", "21.12.2026"), "21.12.2026 ivanov");
  EXPECT_EQ(ExpandJournalDefault("%USER%/%USER% %date%", "a%USER%", "d"), "a%USER%/a%USER% %date%");
  EXPECT_EQ(ExpandJournalDefault("", "u", "d"), "");
}

TEST(AdditionalData, JournalGroupsStayUniqueWhenCaptionsAgreeInTheStoredPart) {
  const std::string caption = "N1 , 21.12.2026 repair of the";  // longer than 22 characters
  std::set<std::string> taken;
  const std::string first = UniqueJournalGroup(0, caption, taken);
  EXPECT_EQ(first, "0;N1 , 21.12.2026 repair");
  EXPECT_EQ(first.size(), kJournalGroupWidth);
  taken.insert(first);
  const std::string second = UniqueJournalGroup(0, caption + " printer", taken);
  EXPECT_EQ(second, "0;N1 , 21.12.2026 repa~2");
  taken.insert(second);
  EXPECT_EQ(UniqueJournalGroup(0, caption, taken), "0;N1 , 21.12.2026 repa~3");
  // Another journal or a short caption does not collide.
  EXPECT_EQ(UniqueJournalGroup(1, caption, taken), "1;N1 , 21.12.2026 repair");
  taken.insert("0;N2");
  EXPECT_EQ(UniqueJournalGroup(0, "N2", taken), "0;N2~2");
}

TEST(AdditionalData, DocumentsOpenAndAnythingRunnableNeedsAQuestion) {
  struct Case {
    std::string field;
    bool exists;
    bool executable_bit;
    DocumentOpen expected;
  };
  const Case cases[] = {
      {"\"ab\"", true, false, DocumentOpen::kIgnore},
      {"  \"/docs/invoice.pdf\" ", false, false, DocumentOpen::kNotFound},
      {"/docs/invoice.pdf", true, false, DocumentOpen::kOpen},
      {"/docs/scan.JPG", true, false, DocumentOpen::kOpen},
      {"/docs/readme", true, false, DocumentOpen::kOpen},
      {"/docs/setup.exe", true, false, DocumentOpen::kAsk},
      {"C:\\docs\\RUN.Bat", true, false, DocumentOpen::kAsk},
      {"/docs/fix.sh", true, false, DocumentOpen::kAsk},
      {"/docs/app.desktop", true, false, DocumentOpen::kAsk},
      {"/docs/report.pdf", true, true, DocumentOpen::kAsk},  // the executable bit decides too
      {"/docs.exe/report", true, false, DocumentOpen::kOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(DecideDocumentOpen(DocumentName(c.field), c.exists, c.executable_bit), c.expected);
  }
  EXPECT_EQ(DocumentName(" \"a b\".txt "), "a b .txt");
}

}  // namespace
}  // namespace console::archive

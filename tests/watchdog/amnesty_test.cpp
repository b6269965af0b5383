/*
 * Runs Amnesty on nodes of a ResultTree that name a file in a temporary folder, then compares the
 * bytes left in that file. The hooks come from a stub that gives a preset answer and keeps the
 * questions and messages converted to UTF-8, so the expected texts can stand as plain literals.
 */
#include "watchdog/core/amnesty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/text/codepage.h"
#include "tests/support/temp_dir.h"

namespace watchdog::core {
namespace {

using shared::text::Cp1251ToUtf8;
using test_support::ReadBytes;
using test_support::TempDir;
using test_support::WriteBytes;

// The three sections to erase stand between two that must stay, so a cut reaching too far at
// either end shows in the byte comparison.
constexpr char kFile[] =
    "[Info]\r\nComputer_Name=PC1\r\n[Config_changes]\r\n06.03.2004 09:00:00 0=x\r\n[Remote_Access]\r\n"
    "Connection_0=y\r\n[Post_Accounts]\r\nAccount_0=POP3 z\r\n[Sharing]\r\nDOCS=C:\\DOCS\r\n";

// The hooks capture this object, so it must outlive them. The answer is read when the question
// comes, not when Hooks() is called.
struct Answers {
  bool answer = true;
  std::vector<std::string> questions, messages;
  CheckHooks Hooks() {
    return {[this](const std::string& q) {
              questions.push_back(Cp1251ToUtf8(q));
              return answer;
            },
            [this](const std::string& m) { messages.push_back(Cp1251ToUtf8(m)); }, nullptr, nullptr};
  }
};

TEST(Amnesty, ErasesTheChangeSectionsOnYes) {
  TempDir dir;
  WriteBytes(dir.File("PC1"), kFile);
  ResultTree tree;
  const int node = tree.Add(-1, "x", kIconComputer, kNoMark, dir.File("PC1"));
  Answers answers;
  ASSERT_TRUE(Amnesty(tree, node, answers.Hooks()).ok());
  EXPECT_EQ(answers.questions,
            std::vector<std::string>{"Удалить секции [Config changes],[Post_Accounts] и [Remote Access] ?"});
  EXPECT_EQ(answers.messages, std::vector<std::string>{"Готово!"});
  EXPECT_EQ(ReadBytes(dir.File("PC1")), "[Info]\r\nComputer_Name=PC1\r\n[Sharing]\r\nDOCS=C:\\DOCS\r\n");
}

TEST(Amnesty, LeavesTheFileWithoutYesOrWithoutAFile) {
  TempDir dir;
  WriteBytes(dir.File("PC1"), kFile);
  ResultTree tree;
  const int with_file = tree.Add(-1, "x", kIconComputer, kNoMark, dir.File("PC1"));
  const int without_file = tree.Add(-1, "y");
  // PC2 is never written: the node names a file that does not exist.
  const int missing_file = tree.Add(-1, "z", kIconComputer, kNoMark, dir.File("PC2"));

  Answers no;
  no.answer = false;
  ASSERT_TRUE(Amnesty(tree, with_file, no.Hooks()).ok());
  EXPECT_EQ(no.questions.size(), 1u);
  EXPECT_TRUE(no.messages.empty());

  Answers yes;
  ASSERT_TRUE(Amnesty(tree, without_file, yes.Hooks()).ok());
  ASSERT_TRUE(Amnesty(tree, missing_file, yes.Hooks()).ok());
  // The preset answer was yes, so the file is intact because nothing was asked, not because of a
  // refusal.
  EXPECT_TRUE(yes.questions.empty());
  EXPECT_EQ(ReadBytes(dir.File("PC1")), kFile);
}

}  // namespace
}  // namespace watchdog::core

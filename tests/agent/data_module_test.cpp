/*
 * Checks the folding of computer names and hardware addresses into eight-dot-three file names.
 */
#include "agent/run/data_module.h"

#include <gtest/gtest.h>

namespace agent::run {
namespace {

TEST(ConvertToDOS, FoldsNamesToEightDotThree) {
  // Eleven characters fit. At most one leading zero goes first, then the surplus at the end; short
  // names keep the bare dot.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"00A0C9123456", "0A0C9123.456"},   // one leading zero dropped
      {"0000ABCDEF12", "000ABCDE.F12"},
      {"MYCOMPUTERNAME", "MYCOMPUT.ERN"},  // last characters dropped
      {"PC1", "PC1."},
      {"ABCDEFGHIJK", "ABCDEFGH.IJK"},
      {"", "."},
  };
  for (const auto& [name, folded] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TDataModule1::ConvertToDOS(name), folded);
  }
}

}  // namespace
}  // namespace agent::run

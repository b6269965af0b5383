#pragma once

// Answers every question of the console's core with one fixed answer and keeps the
// questions asked, so a test can check them.

#include <string>
#include <vector>

#include "console/archive/tables.h"

namespace test_support {

class FakeQuestions final : public console::archive::Questions {
 public:
  explicit FakeQuestions(bool answer) : answer_(answer) {}
  bool Confirm(const std::string& question) override {
    asked.push_back(question);
    return answer_;
  }
  std::vector<std::string> asked;

 private:
  bool answer_;
};

}  // namespace test_support

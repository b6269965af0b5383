#pragma once

// Answers every question of the console's core with one fixed answer and keeps the
// questions asked, so a test can check them.

#include <string>
#include <vector>

#include "console/archive/questions.h"

namespace test_support {

class FakeQuestions final : public console::archive::Questions {
 public:
  explicit FakeQuestions(bool answer) : answer_(answer) {}
  console::archive::Answer Ask(const std::string& question, unsigned buttons,
                               console::archive::MessageKind = console::archive::MessageKind::kInformation) override {
    using console::archive::Answer;
    asked.push_back(question);
    if (answer_) return (buttons & console::archive::kButtonYes) != 0 ? Answer::kYes : Answer::kYesToAll;
    return (buttons & console::archive::kButtonNo) != 0 ? Answer::kNo : console::archive::ClosedAnswer(buttons);
  }
  void Show(console::archive::MessageKind, const std::string& message) override { shown.push_back(message); }
  std::vector<std::string> asked;
  std::vector<std::string> shown;

 private:
  bool answer_;
};

}  // namespace test_support

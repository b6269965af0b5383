/*
 * Picks an answer for each question without a window and keeps a record of it.
 * ScriptedQuestions::Ask takes the first rule that yields an answer, or else the default, lets
 * Offered fit it to the buttons of that question, then records and echoes the fitted answer. Rules
 * run in the order they were added, so narrow ones must be added before broad ones.
 */
#include "console/archive/questions.h"

namespace console::archive {

Answer ClosedAnswer(unsigned buttons) { return (buttons & kButtonCancel) != 0 ? Answer::kCancel : Answer::kNo; }

namespace {

unsigned ButtonOf(Answer answer) {
  switch (answer) {
    case Answer::kYes: return kButtonYes;
    case Answer::kNo: return kButtonNo;
    case Answer::kYesToAll: return kButtonYesToAll;
    case Answer::kCancel: return kButtonCancel;
  }
  return kButtonNo;
}

// The nearest offered button to the scripted one.
Answer Offered(Answer answer, unsigned buttons) {
  if ((ButtonOf(answer) & buttons) != 0) return answer;
  // Yes and yes-to-all stand in for each other: under kYesNo a scripted kYesToAll becomes kYes.
  // Other answers that are not offered fall through to ClosedAnswer, so kCancel under kYesNo gives
  // kNo.
  if (answer == Answer::kYesToAll && (buttons & kButtonYes) != 0) return Answer::kYes;
  if (answer == Answer::kYes && (buttons & kButtonYesToAll) != 0) return Answer::kYesToAll;
  return ClosedAnswer(buttons);
}

const char* Word(Answer answer) {
  switch (answer) {
    case Answer::kYes: return "yes";
    case Answer::kNo: return "no";
    case Answer::kYesToAll: return "yes to all";
    case Answer::kCancel: return "cancel";
  }
  return "no";
}

}  // namespace

void ScriptedQuestions::AnswerContaining(std::string part, Answer answer) {
  AddRule([part = std::move(part), answer](const std::string& question) -> std::optional<Answer> {
    // An empty part is found in every question, so such a rule hides the ones added after it.
    if (question.find(part) != std::string::npos) return answer;
    return std::nullopt;
  });
}

Answer ScriptedQuestions::Ask(const std::string& question, unsigned buttons, MessageKind) {
  std::optional<Answer> ruled;
  for (const Rule& rule : rules_) {
    ruled = rule(question);
    if (ruled) break;
  }
  const Answer answer = Offered(ruled.value_or(default_), buttons);
  asked_.push_back({question, buttons, answer});
  if (echo_) echo_(question + " -> " + Word(answer));
  return answer;
}

void ScriptedQuestions::Show(MessageKind kind, const std::string& message) {
  shown_.push_back({kind, message});
  if (echo_) echo_(message);
}

std::vector<std::string> ScriptedQuestions::AskedTexts() const {
  std::vector<std::string> texts;
  for (const Asked& a : asked_) texts.push_back(a.text);
  return texts;
}

}  // namespace console::archive

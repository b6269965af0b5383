#pragma once

// The one way the console's cores ask the administrator something or tell him
// something: the window answers with message boxes, tests and batch runs with a script.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace console::archive {

enum class Answer { kYes, kNo, kYesToAll, kCancel };

// The buttons a question offers, combined with |.
enum Buttons : unsigned {
  kButtonYes = 1,
  kButtonNo = 2,
  kButtonYesToAll = 4,
  kButtonCancel = 8,
  kYesNo = kButtonYes | kButtonNo,
  kYesNoAll = kButtonYes | kButtonNo | kButtonYesToAll,
  kYesNoCancel = kButtonYes | kButtonNo | kButtonCancel,
};

enum class MessageKind { kInformation, kWarning, kError };

class Questions {
 public:
  virtual ~Questions() = default;
  // One of the offered buttons. A box closed without a button answers cancel when it
  // is offered, else no.
  virtual Answer Ask(const std::string& question, unsigned buttons, MessageKind kind = MessageKind::kInformation) = 0;
  virtual void Show(MessageKind kind, const std::string& message) = 0;
  // A yes/no question; true for yes.
  bool Confirm(const std::string& question, MessageKind kind = MessageKind::kInformation) {
    return Ask(question, kYesNo, kind) == Answer::kYes;
  }
};

// The answer a box closed without a button gives.
Answer ClosedAnswer(unsigned buttons);

// Answers from a script: the first rule that answers a question wins, else the default
// (turned into one of the offered buttons: yes-to-all asked as yes where only yes is
// offered, no as cancel where only cancel is offered). Every question and message is
// kept in order, for tests and for a batch run's report.
class ScriptedQuestions : public Questions {
 public:
  using Rule = std::function<std::optional<Answer>(const std::string& question)>;
  struct Asked {
    std::string text;
    unsigned buttons = 0;
    Answer answer = Answer::kNo;
  };
  struct Shown {
    MessageKind kind = MessageKind::kInformation;
    std::string text;
  };

  explicit ScriptedQuestions(Answer default_answer = Answer::kNo) : default_(default_answer) {}
  void set_default(Answer answer) { default_ = answer; }
  void AddRule(Rule rule) { rules_.push_back(std::move(rule)); }
  // Answers the questions containing `part` so.
  void AnswerContaining(std::string part, Answer answer);
  // Called with every question and message as it comes (a batch run prints them).
  void set_echo(std::function<void(const std::string& line)> echo) { echo_ = std::move(echo); }

  Answer Ask(const std::string& question, unsigned buttons, MessageKind kind = MessageKind::kInformation) override;
  void Show(MessageKind kind, const std::string& message) override;

  const std::vector<Asked>& asked() const { return asked_; }
  const std::vector<Shown>& shown() const { return shown_; }
  // The texts asked, in order.
  std::vector<std::string> AskedTexts() const;

 private:
  Answer default_;
  std::vector<Rule> rules_;
  std::function<void(const std::string&)> echo_;
  std::vector<Asked> asked_;
  std::vector<Shown> shown_;
};

}  // namespace console::archive

#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/dialogs.h"

namespace mivona::testing {

// Answers message boxes from a script and records what was asked.
class FakeDialogs : public Dialogs {
 public:
  struct Shown {
    std::u16string text;
    int style;
    std::u16string title;
    bool operator==(const Shown&) const = default;
  };

  explicit FakeDialogs(int defaultAnswer = kYes) : defaultAnswer_(defaultAnswer) {}
  void SetNextAnswers(std::initializer_list<int> answers) { answers_.assign(answers); }

  int MessageBox(const std::u16string& text, int style, const std::u16string& title) override {
    shown.push_back({text, style, title});
    if (answers_.empty()) return style & kStyleYesNo ? defaultAnswer_ : kOk;
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }

  std::vector<Shown> shown;

 private:
  int defaultAnswer_;
  std::deque<int> answers_;
};

}  // namespace mivona::testing

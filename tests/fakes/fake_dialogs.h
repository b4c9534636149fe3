#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/dialogs.h"

namespace mivona::testing {

// Answers message boxes from a script and records what was asked. Questions
// without a scripted answer get the default answer, every other box the
// button that Escape gives (OK or Cancel). A scripted answer that no button
// of the box gives ends the process: no real box could answer so. kNoAnswer
// stands for a box that the end of the program closed.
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
  void SetNextAnswers(const std::vector<int>& answers) { answers_.assign(answers.begin(), answers.end()); }

  int ShowBox(const std::u16string& text, int style, const std::u16string& title) override {
    if (recordShown) shown.push_back({text, style, title});
    const std::vector<int> buttons = ButtonCodes(style);
    int answer = buttons.back();
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    } else if (buttons.size() == 2 && buttons.front() == kYes) {
      answer = defaultAnswer_;
    }
    if (answer != kNoAnswer && std::find(buttons.begin(), buttons.end(), answer) == buttons.end()) {
      std::fprintf(stderr, "FakeDialogs: a box of style %d has no button that answers %d\n", style, answer);
      std::abort();
    }
    return answer;
  }

  std::vector<Shown> shown;
  bool recordShown = true;  // off where many boxes are answered and none is looked at

 private:
  int defaultAnswer_;
  std::deque<int> answers_;
};

}  // namespace mivona::testing

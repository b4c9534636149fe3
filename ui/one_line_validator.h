#pragma once

#include <QValidator>

namespace mivona {

// A slot field holds one line, whichever way text enters it: typed, pasted,
// dropped, committed by an input method or picked from the list. Qt runs a
// line edit's validator on every change and takes the text it hands back:
// line breaks at either end go, and each run of them inside becomes one
// space, with the cursor kept where the user was.
class OneLineValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override;
};

}  // namespace mivona

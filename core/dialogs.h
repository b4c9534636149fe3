#pragma once

#include <string>
#include <vector>

namespace mivona {

// Standard message box return values, and kNoAnswer for a box that ended
// with no button pressed (the program or the session ended under it).
enum ButtonCode : int { kNoAnswer = 0, kOk = 1, kCancel = 2, kRetry = 4, kYes = 6, kNo = 7 };

// Message box style values: buttons + icon + default button, as Windows adds them.
enum MessageStyle : int {
  kStyleOk = 0,
  kStyleRetryCancel = 5,
  kStyleYesNo = 4,
  kIconCritical = 16,
  kIconQuestion = 32,
  kIconExclamation = 48,
  kDefaultButton2 = 256,
  kStyleConfirm = kStyleYesNo | kDefaultButton2,            // 260
  kStyleDriveError = kStyleRetryCancel | kIconExclamation,  // 53
};

// Everything the program asks or tells in a modal box goes through here, so the
// UI answers with real message boxes and tests with a scripted fake.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows text in a modal box of the given style; returns the button code,
  // or kNoAnswer. (Not named MessageBox, which <windows.h> makes a macro.)
  virtual int ShowBox(const std::u16string& text, int style, const std::u16string& title) = 0;
};

// The codes that the buttons of a box of this style give, in the order the
// box shows them; Escape gives the last.
std::vector<int> ButtonCodes(int style);

inline constexpr char16_t kConfirmTitle[] = u"Mivona ";  // the trailing space is part of it
inline constexpr char16_t kPlainTitle[] = u"Mivona";

// Asks a Yes/No question with No as the default; true only for Yes.
bool Confirm(Dialogs& dialogs, const std::u16string& question);

// Shows a failure with an OK button and the icon (kIconCritical or kIconExclamation).
int ReportFailure(Dialogs& dialogs, const std::u16string& message, int icon, const std::u16string& title);

}  // namespace mivona

#include "core/dialogs.h"

namespace mivona {

std::vector<int> ButtonCodes(int style) {
  switch (style & 0x0F) {
    case kStyleYesNo:
      return {kYes, kNo};
    case kStyleRetryCancel:
      return {kRetry, kCancel};
    default:
      return {kOk};
  }
}

bool Confirm(Dialogs& dialogs, const std::u16string& question) {
  return dialogs.ShowBox(question, kStyleConfirm, kConfirmTitle) == kYes;
}

int ReportFailure(Dialogs& dialogs, const std::u16string& message, int icon, const std::u16string& title) {
  return dialogs.ShowBox(message, kStyleOk | icon, title);
}

}  // namespace mivona

#include "core/slot_commands.h"

#include <algorithm>
#include <exception>

namespace mivona {

void RecordInHistory(PhraseSlot& slot) {
  // Same list, text and selection as inserting the text at the top, walking
  // the older entries with Select and dropping the new copy at the first
  // older entry equal to it.
  const std::u16string phrase = slot.Text();
  const auto& entries = slot.Entries();
  const auto found = std::find(entries.begin(), entries.end(), phrase);
  if (found != entries.end()) {
    slot.Select(static_cast<std::size_t>(found - entries.begin()));
    return;
  }
  const bool hadEntries = !entries.empty();
  slot.AddEntry(phrase, 0);
  if (hadEntries) slot.Select(0);
}

void AddToHistory(PhraseSlot& slot, const std::u16string& phrase) {
  const auto& entries = slot.Entries();
  if (std::find(entries.begin(), entries.end(), phrase) == entries.end()) slot.AddEntry(phrase, 0);
}

void ClearPhraseSlots(MemoPad& pad, Dialogs& dialogs) {
  if (!Confirm(dialogs, u"選択欄に表示されているメッセージを消去しますか？")) return;
  try {
    for (Slot s : {kWho, kWho2, kNotes, kWhat, kWhich, kDoing}) pad.slot(s).SetText({});
  } catch (const std::exception&) {
    ReportFailure(dialogs, u"選択欄に表示されているメッセージを消去できませんでした。", kIconCritical,
                  kPlainTitle);
  }
}

void ToggleAllSwitches(MemoPad& pad) {
  if (pad.allChecked == 1) {
    pad.switches.fill(false);
    pad.checkCaption = kCheckAllOnCaption;
    pad.allChecked = 0;
  } else if (pad.allChecked == 0) {
    pad.switches.fill(true);
    pad.checkCaption = kCheckAllOffCaption;
    pad.allChecked = 1;
  }
}

}  // namespace mivona

#include "core/slot_commands.h"

#include <exception>

namespace mivona {

void RecordInHistory(PhraseSlot& slot) {
  // Same list, text and selection as inserting the text at the top, walking
  // the older entries with Select and dropping the new copy at the first
  // older entry equal to it.
  const std::u16string phrase = slot.Text();
  if (const auto found = slot.Find(phrase)) {
    slot.Select(*found);
    return;
  }
  const bool hadEntries = slot.EntryCount() > 0;
  slot.AddEntry(phrase, 0);
  if (hadEntries) slot.Select(0);
}

void AddToHistory(PhraseSlot& slot, const std::u16string& phrase) {
  if (!slot.Find(phrase)) slot.AddEntry(phrase, 0);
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

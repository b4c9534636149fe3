#include "core/composer.h"

#include <exception>
#include <string>
#include <vector>

#include "core/slot_commands.h"

namespace mivona {
namespace {

// Composes the message; phrases that went into their histories with
// characters the history file cannot keep are added to partlyKept.
void ComposeMessage(MemoPad& pad, std::vector<std::u16string>& partlyKept) {
  MemoText& m = pad.memo;
  auto on = [&](std::size_t sw) { return pad.switches[sw]; };
  auto filled = [&](Slot s) { return !pad.slot(s).Text().empty(); };
  // Appends the slot's text with its prefix and suffix, then records it.
  auto put = [&](Slot s, std::u16string_view before, std::u16string_view after) {
    m.Append(before);
    m.Append(pad.slot(s).Text());
    m.Append(after);
    const std::u16string& phrase = pad.slot(s).Text();
    if (RecordInHistory(pad.slot(s), pad.historyKeeps) && !CharactersLost(phrase, pad.historyKeeps).empty())
      partlyKept.push_back(phrase);
    pad.unwrittenPhrases.Add({s, phrase});
  };

  if (!m.Empty()) m.Append(kLineEnd);
  m.Append(kSeparatorLine);
  m.Append(kLineEnd);
  if (on(kDateSwitch)) {
    m.Append(pad.dateText);
    m.Append(kLineEnd);
  }
  m.Append(kSeparatorLine);
  m.Append(kLineEnd);

  if (on(SwitchOf(kWho)) && filled(kWho)) put(kWho, u"", u"から");
  // The recipient continues the caller's line whenever a caller is filled in,
  // even when the caller's switch kept it out of the message.
  if (on(SwitchOf(kWho2)) && filled(kWho2)) put(kWho2, filled(kWho) ? u"" : kLineEnd, u"に");
  if (on(SwitchOf(kNotes)) && filled(kNotes)) put(kNotes, kLineEnd, u"の件で");
  if (on(SwitchOf(kWhat)) && filled(kWhat)) put(kWhat, kLineEnd, u"");
  if (on(SwitchOf(kWhich)) && filled(kWhich)) put(kWhich, kLineEnd, u"");
  // Likewise the request continues the party's line whenever a party is filled in.
  if (on(SwitchOf(kDoing)) && filled(kDoing)) put(kDoing, filled(kWhich) ? u"" : kLineEnd, u"");
  if (on(SwitchOf(kTel)) && filled(kTel)) put(kTel, std::u16string(kLineEnd) + u"連絡先：", u"");

  m.Append(kLineEnd);
  m.Append(kSeparatorLine);
  m.Append(kLineEnd);
}

}  // namespace

void AddMessage(MemoPad& pad, Dialogs& dialogs) {
  if (!Confirm(dialogs, u"メモ内容にメッセージを追加しますか？")) return;
  std::vector<std::u16string> partlyKept;
  try {
    ComposeMessage(pad, partlyKept);
  } catch (const std::exception&) {
    ReportFailure(dialogs, u"メモ内容にメッセージを追加できませんでした。", kIconCritical, kPlainTitle);
  }
  // Told once, as the phrase goes into its history; the memo keeps it whole.
  for (const std::u16string& phrase : partlyKept)
    ReportFailure(dialogs,
                  u"履歴に保存できない文字（" + CharactersLost(phrase, pad.historyKeeps) +
                      u"）は、履歴では「?」に置き換わります（「" + KeptPhrase(phrase, pad.historyKeeps) +
                      u"」）。",
                  kIconExclamation, kPlainTitle);
}

}  // namespace mivona

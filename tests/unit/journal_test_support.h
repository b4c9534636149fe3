#pragma once

// What the journal's tests on every system and on Linux share.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/memo_pad.h"
#include "fakes/fake_dialogs.h"
#include "files/recovery_journal.h"
#include "support/test_support.h"

namespace mivona::testing {

inline const std::u16string kRestoreQuestion =
    u"前回の終了時に保存されていないメモ内容があります。復元しますか？";
inline const FakeDialogs::Shown kCannotKeepBox{
    u"このフォルダには復元用の記録を保存できません。終了前にメモを保存してください。", kIconExclamation,
    u"Mivona"};

// What the journal must hold for pad.
inline JournalState JournalExpected(const MemoPad& pad) {
  JournalState state;
  if (pad.memo.Unsaved() && !pad.memo.Empty()) state.memo = pad.memo.Text();
  state.phrases = pad.unwrittenPhrases;
  return state;
}

class NextStart : public ::testing::Test {
 protected:
  // What a run that was killed left behind.
  void LeaveJournal(const JournalState& state) {
    WriteBytes(dir / kJournalFileName, FormatJournal(state));
    std::filesystem::permissions(dir / kJournalFileName,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  TempFolder dir;
  testing::ScopedCurrentFolder inDir{dir.path()};
};

}  // namespace mivona::testing

#pragma once

// What the journal's tests on every system and on Linux share.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/memo_pad.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_file_browser.h"
#include "files/file_system.h"
#include "files/recovery_journal.h"
#include "files/session.h"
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
  state.phrases = pad.unwrittenPhrases.List();
  return state;
}

// A journal file as a run leaves it: the user's own, mode 0600.
inline void WriteJournal(const std::string& path, const JournalState& state) {
  WriteBytes(path, FormatJournal(state));
  std::filesystem::permissions(FromPathText(path),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The id of no process of this machine.
inline long EndedProcessId() {
  long pid = 0x7FFFFF00;
  while (!ProcessIsGone(pid)) pid -= 4;
  return pid;
}

// A run from its main window's first showing on, whose journals are in
// stateFolder.
inline std::unique_ptr<Session> ShownRun(MemoPad& pad, Dialogs& dialogs, const std::string& stateFolder) {
  auto run = std::make_unique<Session>(pad, dialogs, stateFolder);
  run->Shown();
  return run;
}

// The program's start in a memo folder of its own (the current folder),
// with a state folder of its own for the journals.
class NextStart : public ::testing::Test {
 protected:
  // The journal numbered number of the memo folder.
  std::string Journal(int number = 1) const { return JournalName(place.first, number); }
  // What a run that was killed left behind.
  void LeaveJournal(JournalState state, int number = 1) {
    state.folder = place.memoFolder;
    WriteJournal(Journal(number), state);
  }
  // What the earlier version left in the memo folder.
  std::string EarlierJournal(int number = 1) const { return dir / JournalName(kEarlierJournalName, number); }
  void LeaveEarlierJournal(const JournalState& state, int number = 1) {
    WriteJournal(EarlierJournal(number), state);
  }
  // What the journal numbered number holds now.
  JournalState Kept(int number = 1) const { return ParseJournal(ReadBytes(Journal(number))); }
  // What it must hold for pad.
  JournalState Expected(const MemoPad& pad) const {
    JournalState state = JournalExpected(pad);
    state.folder = place.memoFolder;
    return state;
  }
  // The names in the memo folder that the program made: none that a run
  // keeps for recovery.
  std::vector<std::string> HiddenInMemoFolder() const {
    std::vector<std::string> hidden;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = PathText(entry.path().filename());
      if (name[0] == '.') hidden.push_back(name);
    }
    return hidden;
  }

  TempFolder dir;
  ScopedCurrentFolder inDir{dir.path()};
  FakeFileBrowser browser;
  FixedClock clock;
  TempFolder states;
  const std::string stateFolder = states / "mivona";
  const JournalPlace place = PlaceJournals(stateFolder).value();
};

}  // namespace mivona::testing

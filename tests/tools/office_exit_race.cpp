// Two copies of the program ending at the same moment, round after round,
// each in a folder of its own that is the same shared folder (two mounts of
// one share, as two machines see it) or in one folder: each copy starts,
// reads "Mivona.dat", adds a message with phrases of its own and, released
// together with the other, confirms the exit. After every round the file
// must be whole, hold every phrase of every copy so far in its slot and
// nothing else, read the same through both folders, and be the only file
// left in the folder: no lock file, no temporary file.
//
// office_exit_race FOLDER_A FOLDER_B [ROUNDS]; FOLDER_A and FOLDER_B are
// empty. Exits 0 when every round passed, 1 with a line saying what failed.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/composer.h"
#include "core/memo_pad.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_file_browser.h"
#include "files/history_file.h"
#include "files/session.h"
#include "files/utf8.h"
#include "support/test_support.h"

using namespace mivona;

namespace {

// The slots a message fills, and the start of each slot's phrases.
constexpr std::array<std::pair<Slot, const char16_t*>, 3> kFilled{
    {{kWho, u"佐藤"}, {kWhat, u"電話あり"}, {kTel, u"内線"}}};

std::u16string Phrase(const char16_t* start, char copy, int round) {
  std::u16string phrase = start;
  phrase += static_cast<char16_t>(copy);
  for (const char c : std::to_string(round)) phrase += static_cast<char16_t>(c);
  return phrase;
}

[[noreturn]] void Fail(const std::string& what) {
  std::printf("FAIL: %s\n", what.c_str());
  std::exit(1);
}

// One copy's run: start, a message, and the exit once the pipe closes.
[[noreturn]] void RunCopy(const std::string& folder, char copy, int round, int go) {
  if (::chdir(folder.c_str()) != 0) _exit(3);
  MemoPad pad;
  testing::FakeDialogs dialogs;
  dialogs.recordShown = false;
  testing::FakeFileBrowser browser;
  testing::FixedClock clock;
  Session run(pad, dialogs, "");
  if (run.Start(browser, clock) != HistoryLoad::kLoaded) _exit(4);
  for (const auto& [slot, start] : kFilled) pad.slot(slot).SetText(Phrase(start, copy, round));
  AddMessage(pad, dialogs);
  char byte;
  if (::read(go, &byte, 1) != 0) _exit(5);
  _exit(run.RequestExit() == Session::Exit::kEnding ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s FOLDER_A FOLDER_B [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string folders[2] = {argv[1], argv[2]};
  const int rounds = argc == 4 ? std::atoi(argv[3]) : 100;
  const std::string file = folders[0] + "/" + kHistoryFileName;

  // A history written before: a caller and what happened, in code page 932.
  testing::WriteBytes(file, "\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n\x8C\xA9\x90\xCF\r\n,\r\n,\r\n,\r\n");
  PhraseLists expected;
  expected[kWho] = {u"田中"};
  expected[kWhat] = {u"見積"};

  for (int round = 0; round < rounds; ++round) {
    int go[2];
    if (::pipe(go) != 0) Fail("no pipe");
    pid_t copies[2];
    for (int copy = 0; copy < 2; ++copy) {
      copies[copy] = ::fork();
      if (copies[copy] < 0) Fail("no fork");
      if (copies[copy] == 0) {
        ::close(go[1]);
        RunCopy(folders[copy], copy ? 'B' : 'A', round, go[0]);
      }
    }
    ::close(go[0]);
    ::close(go[1]);  // both end now
    for (int copy = 0; copy < 2; ++copy) {
      int status = 0;
      ::waitpid(copies[copy], &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail("round " + std::to_string(round) + ": copy " + "AB"[copy] + " did not end (status " +
             std::to_string(status) + ")");
    }
    for (const char copy : {'A', 'B'})
      for (const auto& [slot, start] : kFilled) expected[slot].push_back(Phrase(start, copy, round));

    const std::string bytes = testing::ReadBytes(file);
    const std::string where = "round " + std::to_string(round) + ": ";
    if (testing::ReadBytes(folders[1] + "/" + kHistoryFileName) != bytes)
      Fail(where + "Mivona.dat reads differently through " + folders[1]);
    const PhraseLists lists = ParsePhraseHistory(bytes);
    // Whole: the file is exactly what its lists would be written as, so no
    // line and no section is cut off or doubled.
    HistoryLists written;
    for (std::size_t s = 0; s < kSlotCount; ++s)
      for (const std::u16string& entry : lists[s]) written[s].AddEntry(entry);
    if (FormatPhraseHistory(written) != bytes)
      Fail(where + "Mivona.dat is not whole (" + std::to_string(bytes.size()) + " bytes)");
    for (std::size_t s = 0; s < kSlotCount; ++s) {
      std::vector<std::u16string> have = lists[s], want = expected[s];
      std::sort(have.begin(), have.end());
      std::sort(want.begin(), want.end());
      if (have != want) {
        std::string shown;
        // Appended piece by piece: GCC 12 at -O3 warns of an overlap (a false
        // -Wrestrict) in the operator+ of a literal and a string.
        for (const std::u16string& entry : lists[s]) shown.append(" ").append(EncodeUtf8(entry));
        Fail(where + "slot " + std::to_string(s) + " holds" + (shown.empty() ? " nothing" : shown) + ", " +
             std::to_string(want.size()) + " phrases expected");
      }
    }
    for (const auto& entry : std::filesystem::directory_iterator(folders[0])) {
      const std::string name = entry.path().filename().string();
      // FUSE keeps a file replaced while still open under a hidden name of
      // its own until its last handle goes: that is the mount's, not ours.
      if (name != kHistoryFileName && name.rfind(".fuse_hidden", 0) != 0)
        Fail(where + "left behind in the folder: " + name);
    }
  }
  std::printf("%d rounds of two copies ending at once: Mivona.dat whole with every phrase of both\n", rounds);
  return 0;
}

// Kills the main window with SIGKILL at random moments of a scripted session
// (journal_kill_driver), again and again in one folder, each run starting
// from what the last one left. After each kill, the recovery journal must
// hold one of the states the session really had, no older than the last
// command finished before the kill or the last typing older than two
// seconds; and the next start must give back exactly that.
//   MIVONA_KILL_DRIVER  the driver program
//   MIVONA_KILLS        how many kills (12 unless set)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "fakes/fake_clock.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_file_browser.h"
#include "files/file_system.h"
#include "files/history_file.h"
#include "files/recovery_journal.h"
#include "files/session.h"
#include "journal_kill_state.h"
#include "support/test_support.h"

namespace mivona {
namespace {

struct Step {
  std::string token;
  long long done = -1;  // when the step was finished, or -1
  std::string kind;
};

std::vector<Step> ReadLog(const std::string& path) {
  std::vector<Step> steps;
  std::ifstream log(path);
  std::string word;
  while (log >> word) {
    if (word == "pending") {
      Step step;
      log >> step.token;
      steps.push_back(step);
    } else if (word == "done" && !steps.empty()) {
      log >> steps.back().done >> steps.back().kind;
    } else {
      break;  // a line torn by the kill
    }
  }
  return steps;
}

TEST(JournalKills, EveryKillLeavesAStateThatWasThereAndNoneOlderThanItMayBe) {
  const char* driver = std::getenv("MIVONA_KILL_DRIVER");
  ASSERT_NE(driver, nullptr) << "MIVONA_KILL_DRIVER names the driver";
  const int kills = std::getenv("MIVONA_KILLS") ? std::atoi(std::getenv("MIVONA_KILLS")) : 12;

  testing::TempFolder dir;
  const testing::ScopedCurrentFolder inDir(dir.path());
  testing::WriteBytes("Mivona.dat", "\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");  // 田中
  // The driver's journals, and the next start's, in a state folder of the test's own.
  testing::TempFolder states;
  ASSERT_EQ(::setenv("XDG_STATE_HOME", states.path().c_str(), 1), 0);
  const std::string stateFolder = UserStateFolder();
  const std::string journalPath = PlaceJournals(stateFolder).value().first;

  std::mt19937 rng(20261213);
  JournalState left;  // what the last run left
  int duringStart = 0, afterTyping = 0, afterCommand = 0;
  for (int kill = 0; kill < kills; ++kill) {
    std::filesystem::remove("log");
    const std::string seed = std::to_string(rng());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl(driver, driver, seed.c_str(), "log", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Most kills land in the session, some while the window starts.
    if (rng() % 5 != 0) {
      for (int wait = 0; wait < 300 && ReadLog("log").size() < 2; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 3500));
    const long long killedAt = testing::SteadyMilliseconds();
    ::kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the driver ended by itself, status " << WEXITSTATUS(status);

    const std::vector<Step> steps = ReadLog("log");
    // The states the journal may hold: what the last run left, then each step's.
    std::vector<Step> states{{testing::StateToken(left.memo, left.phrases), 0, "left"}};
    states.insert(states.end(), steps.begin(), steps.end());
    std::size_t oldest = 0;
    for (std::size_t i = 0; i < states.size(); ++i)
      if (states[i].done >= 0 && (states[i].kind != "typed" || states[i].done <= killedAt - 2000)) oldest = i;
    if (steps.size() > 1 && steps[0].done >= 0) {
      EXPECT_EQ(steps[0].token, states[0].token)
          << "kill " << kill << ": the start did not give back what was left";
    }

    const JournalState kept = ParseJournal(testing::ReadBytes(journalPath));
    const std::string token = testing::StateToken(kept.memo, kept.phrases);
    bool found = false;
    for (std::size_t i = oldest; i < states.size() && !found; ++i) found = states[i].token == token;
    if (!found) {
      std::ostringstream trace;
      for (std::size_t i = 0; i < states.size(); ++i)
        trace << "  " << i << (i == oldest ? " (oldest allowed) " : " ") << states[i].token << " "
              << states[i].kind << " " << (states[i].done < 0 ? -1 : killedAt - states[i].done)
              << " ms before the kill\n";
      FAIL() << "kill " << kill << " (driver seed " << seed << "): the journal holds " << token
             << ", which is none of the states allowed\n"
             << trace.str();
    }
    (steps.size() < 2 ? duringStart : states[oldest].kind == "typed" ? afterTyping : afterCommand)++;

    // The next start gives back exactly that, phrases in their lists.
    MemoPad next;
    testing::FakeDialogs yes(kYes);
    {
      testing::FakeFileBrowser browser;
      testing::FixedClock clock;
      Session run(next, yes, stateFolder);
      ASSERT_EQ(run.Start(browser, clock), HistoryLoad::kLoaded);
      run.Shown();
      ASSERT_TRUE(run.KeepsJournal());
    }
    EXPECT_EQ(next.memo.Text(), kept.memo.value_or(u""));
    EXPECT_EQ(next.unwrittenPhrases.List(), kept.phrases);
    for (const RecordedPhrase& phrase : kept.phrases) {
      const auto& entries = next.slot(phrase.slot).Entries();
      EXPECT_NE(std::find(entries.begin(), entries.end(), phrase.text), entries.end());
    }
    left = kept;
  }
  std::printf("%d kills: %d while starting, %d with typing the newest that must be kept, %d with a command\n",
              kills, duringStart, afterTyping, afterCommand);
}

}  // namespace
}  // namespace mivona

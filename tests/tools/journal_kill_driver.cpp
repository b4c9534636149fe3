// The program's main window in the current folder, used at random for the
// kill test until it is killed: messages added, text typed, the memo cleared,
// files opened and saved, with pauses between. Before each step it writes to
// the log the state the step leads to ("pending TOKEN"), and after it when
// the step was done ("done MILLISECONDS KIND"), so that whoever kills it
// knows which states the recovery journal may hold.
//   journal_kill_driver SEED LOG
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <random>
#include <string>

#include "core/composer.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_printer.h"
#include "journal_kill_state.h"
#include "support/qt_test_support.h"
#include "support/shown_window.h"
#include "support/test_support.h"
#include "ui/main_window.h"
#include "ui/memo_editor.h"
#include "ui/qt_text.h"

namespace mivona {
namespace {

class Driver {
 public:
  Driver(unsigned seed, const char* logPath)
      : rng_(seed), log_(::open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)) {}

  int Run() {
    if (!shown_.Open()) return 2;
    // The journal is taken, and the memo given back, once the window shows;
    // the state it starts from is what the last run left.
    QTest::qWait(200);
    Pending(Token(pad_.memo.Text(), pad_.memo.Unsaved(), pad_.unwrittenPhrases.List()));
    Done("start");
    memo_ = shown_.Find<MemoEditor>("txtTextHyouji");
    for (;;) {
      const unsigned step = rng_() % 20;
      if (step < 9)
        Type();
      else if (step < 16)
        AddMessage();
      else if (step < 17)
        Clear();
      else if (step < 18)
        Open();
      else
        Save();
      // Now and then a long pause, so that typing is often the newest thing
      // older than the two seconds it may take to reach the journal.
      QTest::qWait(static_cast<int>(step < 9 && rng_() % 3 == 0 ? 2000 + rng_() % 1500 : rng_() % 400));
    }
  }

 private:
  void Write(const std::string& line) { [[maybe_unused]] auto n = ::write(log_, line.data(), line.size()); }
  void Pending(const std::string& token) { Write("pending " + token + "\n"); }
  void Done(const char* kind) {
    Write("done " + std::to_string(testing::SteadyMilliseconds()) + " " + kind + "\n");
  }
  std::string Token(const std::u16string& memo, bool unsaved, const std::vector<RecordedPhrase>& phrases) {
    return testing::StateToken(testing::UnsavedMemo(memo, unsaved), phrases);
  }
  std::u16string ShownMemo() { return EditorTextToMemo(memo_->document()->toRawText()); }
  template <typename W = QWidget>
  W* Find(const char* name) {
    return shown_.Find<W>(name);
  }
  void Click(const char* name) { shown_.Click(name); }

  // Typing at the end, a key at a time: each key is a state of its own.
  void Type() {
    if (memo_->MemoLength() > 6000) return Clear();
    memo_->setFocus();
    memo_->moveCursor(QTextCursor::End);
    const int keys = 1 + static_cast<int>(rng_() % 8);
    for (int i = 0; i < keys; ++i) {
      const bool lineEnd = rng_() % 6 == 0;
      const char letter = static_cast<char>('a' + rng_() % 26);
      Pending(Token(ShownMemo() + (lineEnd ? u"\r\n" : std::u16string(1, char16_t(letter))), true,
                    pad_.unwrittenPhrases.List()));
      if (lineEnd)
        QTest::keyClick(memo_, Qt::Key_Return);
      else
        QTest::keyClick(memo_, letter);
      Done("typed");
    }
  }

  void AddMessage() {
    static const std::u16string kPhrases[] = {
        u"田中", u"山田", u"見積", u"電話がありました。", u"ABC社", u"お電話ください。", u"内線12", u""};
    const auto& combos = testing::kSlotComboNames;
    MemoPad next = pad_;  // what the command will make of the pad
    next.memo.Set(ShownMemo());
    next.dateText = shown_.clock.text;
    for (std::size_t s = 0; s < kSlotCount; ++s) {
      std::u16string text = kPhrases[rng_() % std::size(kPhrases)];
      if (rng_() % 4 == 0) text += FromQt(QString::number(++unique_));
      Find<QComboBox>(combos[s])->setEditText(ToQt(text));
      next.slots[s].SetText(text);
    }
    testing::FakeDialogs yes(kYes);
    mivona::AddMessage(next, yes);
    Pending(Token(next.memo.Text(), true, next.unwrittenPhrases.List()));
    Click("btnInput");
    Done("cmd");
  }

  void Clear() {
    Pending(Token(u"", false, pad_.unwrittenPhrases.List()));
    Click("btnClear");
    Done("cmd");
  }

  void Open() {
    testing::WriteBytes("in.txt", "opened " + std::to_string(rng_()) + "\r\n");
    Find<QLineEdit>("txtFileName")->setText("in.txt");
    Pending(Token(u"", false, pad_.unwrittenPhrases.List()));
    Click("btnOpen");
    Done("cmd");
  }

  void Save() {
    if (pad_.writeLock == 1) Click("btnFileEnable");
    Find<QLineEdit>("txtFileName")->setText("out.txt");
    Pending(Token(u"", false, pad_.unwrittenPhrases.List()));
    Click("btnSave");
    Done("cmd");
  }

  std::mt19937 rng_;
  int log_;
  // Works in the current folder, where the kill test keeps its journal.
  testing::ShownWindow<> shown_;
  MemoPad& pad_ = shown_.pad;
  MemoEditor* memo_ = nullptr;
  int unique_ = 0;
};

}  // namespace
}  // namespace mivona

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  mivona::Driver driver(static_cast<unsigned>(std::stoul(argv[1])), argv[2]);
  return driver.Run();
}

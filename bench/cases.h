#pragma once

#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>

#include "core/memo_pad.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_printer.h"
#include "ui/main_window.h"
#include "ui/memo_editor.h"

// The cases that run alike on Linux and on Windows (under Wine), each
// against its baseline in the same run: bench.cpp and windows_bench.cpp
// run them beside their own.
namespace mivona::bench {

// The data every case reads, made once in dir: 7 × 100,000 history
// entries, memos of 20, 5 and 1 MB, all in code page 932.
void GenerateData(const std::filesystem::path& dir);

// Each case finds its folder as a first start does: a recovery journal that
// an earlier case left (a memo typed into, phrases recorded) would be
// restored, and measured with it.
void ForgetJournal(const std::filesystem::path& folder);

// Waits until the window is there to be seen.
bool WaitExposed(QWidget* window);

// A main window working in folder, as the program makes it, with its memo
// read from memoFile (when given) through the open command, printing on
// printer (when given) or a fake; every question answered Yes.
struct RealWindow {
  MemoPad pad;
  testing::FakeDialogs dialogs{kYes};
  testing::FixedClock clock;
  testing::FakePrinter fakePrinter;
  std::unique_ptr<MainWindow> window;

  RealWindow(const std::filesystem::path& folder, const std::filesystem::path& memoFile,
             Printer* printer = nullptr);
  void SetPath(const std::filesystem::path& file);
  void OpenMemo(const std::filesystem::path& file);
  void Click(const char* name);
  MemoEditor* Memo();
};

// The history file read (against the converter decoding it), saved by a
// copy alone in its folder (against the converter encoding the same text)
// and saved where another desk wrote it meanwhile, merging (against the
// converter decoding that file and encoding the result).
void HistoryCases(const std::filesystem::path& dir);
// The 20 MB memo opened into the window, against the converter and a bare
// editor given the text.
void MemoOpen(const std::filesystem::path& dir);
// A message added with 7 × 100,000 entries and a 5 MB memo, against the
// list scans and the append it needs.
void AddMessage(const std::filesystem::path& dir);
// A keystroke at the end of a 1 MB memo, against a bare editor.
void Typing(const std::filesystem::path& dir);

// The start-up: the program in a folder of 7 × 10,000 entries to its main
// window shown, less the 1500 ms splash, against a bare window of the same
// size showing the main window's labels and captions in its font, and
// against an empty bare window; with memory, also the peak memory of the
// first two.
void StartUp(const std::filesystem::path& dir, const std::string& program, const std::string& bare,
             bool memory);

}  // namespace mivona::bench

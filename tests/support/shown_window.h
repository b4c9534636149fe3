#pragma once

#include <QPushButton>
#include <QString>
#include <QTest>
#include <array>
#include <memory>

#include "core/memo_pad.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_printer.h"
#include "ui/main_window.h"

namespace mivona::testing {

// The seven slot fields' names, in slot order.
inline constexpr std::array<const char*, kSlotCount> kSlotComboNames{
    "cmbWho", "cmbWho2", "cmbNotes", "cmbWhat", "cmbWhich", "cmbDoing", "cmbTel"};

// The main window as the program makes it, over a pad of its own, with fakes
// for its boxes, its clock and its printer, working in the current folder:
// what the widget tests, the soak, the kill driver and the benchmarks drive.
// A test that notes more than the fakes do gives its own kinds.
template <typename DialogsT = FakeDialogs, typename PrinterT = FakePrinter>
struct ShownWindow {
  MemoPad pad;
  DialogsT dialogs{kYes};
  FixedClock clock;
  PrinterT printer;
  std::unique_ptr<MainWindow> window;

  // Makes and loads the window, printing on other when given; then shows it
  // and waits until it is there to be seen, unless show is false. False
  // when it never showed.
  bool Open(bool show = true, Printer* other = nullptr) {
    window = std::make_unique<MainWindow>(pad, dialogs, clock, other ? *other : printer);
    window->LoadMainWindow();
    if (!show) return true;
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
  }
  template <typename W = QWidget>
  W* Find(const char* name) const {
    return window->findChild<W*>(QString::fromLatin1(name));
  }
  void Click(const char* name) const { QTest::mouseClick(Find<QPushButton>(name), Qt::LeftButton); }
};

}  // namespace mivona::testing

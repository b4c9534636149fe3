#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/printer.h"

namespace mivona::testing {

// A clock that always reads the same time, or whatever a test sets.
class FixedClock : public Clock {
 public:
  std::u16string text = u"2026/12/13 9:05:07";
  std::u16string GeneralDateText() override { return text; }
};

// A printer that keeps what it is given, or fails when told to.
class FakePrinter : public Printer {
 public:
  bool works = true;
  std::vector<std::u16string> printed;
  bool PrintDocument(const std::u16string& text) override {
    if (works) printed.push_back(text);
    return works;
  }
};

// The main of a widget test: a QApplication around the tests, on the
// offscreen platform unless another is set.
inline int RunWidgetTests(int argc, char** argv) {
  // Listing the tests at build time runs without the test environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace mivona::testing

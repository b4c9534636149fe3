#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <clocale>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/shown_window.h"
#include "test_support.h"

// Failed comparisons show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace mivona::testing {

// Answers the next modal window of type W as soon as it shows. When none
// comes in time the test fails instead of hanging: a modal window of another
// kind that came instead is closed. The answerer waits for its answer when it
// goes, so a failure lands in the test that made it.
template <typename W>
class ModalAnswer {
 public:
  explicit ModalAnswer(std::function<void(W*)> answer, int timeoutMs = 5000)
      : answer_(std::move(answer)), timeoutMs_(timeoutMs), deadline_(timeoutMs) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  ~ModalAnswer() { Wait(); }
  ModalAnswer(const ModalAnswer&) = delete;
  ModalAnswer& operator=(const ModalAnswer&) = delete;

  // Returns once the window was answered or the time is up.
  void Wait() {
    while (timer_.isActive()) QTest::qWait(10);
  }
  bool answered() const { return answered_; }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (W* window = qobject_cast<W*>(modal)) {
      timer_.stop();
      answered_ = true;
      answer_(window);
    } else if (deadline_.hasExpired()) {
      timer_.stop();
      ADD_FAILURE() << "no modal " << W::staticMetaObject.className() << " came within " << timeoutMs_
                    << " ms";
      if (modal) modal->close();
    }
  }

  std::function<void(W*)> answer_;
  int timeoutMs_;
  QDeadlineTimer deadline_;
  QTimer timer_;
  bool answered_ = false;
};

// A folder of its own that is the current folder while it lives.
struct FolderOfItsOwn {
  TempFolder dir;
  ScopedCurrentFolder inDir{dir.path()};
};

// The shown window in a folder of its own, for a test fixture to derive
// from: the folder is made first and goes last, after the window.
template <typename DialogsT = FakeDialogs, typename PrinterT = FakePrinter>
struct WindowInFolder : FolderOfItsOwn, ShownWindow<DialogsT, PrinterT> {};

// Every text field of the main and help windows: the help text, the memo,
// the path field, the date and the seven slot fields.
inline std::vector<QWidget*> TextFields(const QWidget* main, const QWidget* help) {
  std::vector<QWidget*> fields{help->findChild<QPlainTextEdit*>("txtHelp")};
  for (const char* name : {"txtTextHyouji", "txtFileName", "txtDate"})
    fields.push_back(main->findChild<QWidget*>(name));
  for (const char* slot : kSlotComboNames) fields.push_back(main->findChild<QComboBox*>(slot)->lineEdit());
  return fields;
}

// The text of a one-line or a multi-line field, and setting it.
inline QString TextOf(QWidget* field) {
  if (auto* edit = qobject_cast<QPlainTextEdit*>(field)) return edit->toPlainText();
  return qobject_cast<QLineEdit*>(field)->text();
}
inline void SetTextOf(QWidget* field, const QString& text) {
  if (auto* edit = qobject_cast<QPlainTextEdit*>(field))
    edit->setPlainText(text);
  else
    qobject_cast<QLineEdit*>(field)->setText(text);
}

// The name a field goes by in a failure: a slot field's is its combo box's.
inline std::string NameOf(const QWidget* field) {
  return (field->objectName().isEmpty() ? field->parentWidget()->objectName() : field->objectName())
      .toStdString();
}

// A state folder of the tests' own for the windows' recovery journals,
// never the user's, while it lives.
class ScopedStateFolder {
 public:
  ScopedStateFolder() { qputenv("XDG_STATE_HOME", QByteArray::fromStdString(PathText(folder_.path()))); }
  ~ScopedStateFolder() { qunsetenv("XDG_STATE_HOME"); }
  ScopedStateFolder(const ScopedStateFolder&) = delete;
  ScopedStateFolder& operator=(const ScopedStateFolder&) = delete;

 private:
  TempFolder folder_;
};

// The main of a widget test: a QApplication around the tests, on the
// offscreen platform unless another is set, with a state folder of its own.
inline int RunWidgetTests(int argc, char** argv) {
  // Listing the tests at build time runs without the test environment, and
  // the tests CTest discovers keep only the first variable of theirs: the
  // display and the Japanese locale are set here, before Qt reads them.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("LANG", "ja_JP.UTF-8");
  qputenv("LC_ALL", "ja_JP.UTF-8");
  std::setlocale(LC_ALL, "");
  const ScopedStateFolder state;
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace mivona::testing

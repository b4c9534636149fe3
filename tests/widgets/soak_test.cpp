// Adds many messages through the real window: the memo must come out exact,
// and memory must grow with the text, not with the number of commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <filesystem>
#include <fstream>

#include "fakes/fake_clock.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_printer.h"
#include "support/qt_test_support.h"
#include "support/test_support.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"

namespace mivona {
namespace {

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

int MessageCount() {
  const QByteArray count = qgetenv("MIVONA_SOAK_MESSAGES");
  return count.isEmpty() ? 10000 : count.toInt();
}

TEST(Soak, ManyMessagesThroughTheWindow) {
  testing::WindowInFolder<> shown;
  ASSERT_TRUE(shown.Open());
  MainWindow& window = *shown.window;
  MemoPad& pad = shown.pad;
  const auto& combos = testing::kSlotComboNames;
  auto* input = window.findChild<QPushButton*>("btnInput");
  const std::u16string sep = u"--------------------";
  std::u16string expected;
  const int count = MessageCount();
  long halfwayKb = 0;
  std::size_t halfwayChars = 0;
  for (int i = 0; i < count; ++i) {
    // Phrases repeat every 50 messages, so the histories stop growing.
    const std::u16string n = FromQt(QString::number(i % 50));
    const std::u16string phrases[kSlotCount] = {u"田中" + n,  u"山田" + n,
                                                u"見積" + n,  u"電話がありました。" + n,
                                                u"ABC社" + n, u"に折り返しお電話ください。",
                                                u"内線" + n};
    for (std::size_t s = 0; s < kSlotCount; ++s)
      window.findChild<QComboBox*>(combos[s])->setEditText(ToQt(phrases[s]));
    QTest::mouseClick(input, Qt::LeftButton);

    if (!expected.empty()) expected += u"\r\n";
    expected += sep + u"\r\n2026/12/13 9:05:07\r\n" + sep + u"\r\n" + phrases[0] + u"から" + phrases[1] +
                u"に\r\n" + phrases[2] + u"の件で\r\n" + phrases[3] + u"\r\n" + phrases[4] + phrases[5] +
                u"\r\n連絡先：" + phrases[6] + u"\r\n" + sep + u"\r\n";
    if (i == count / 2) {
      QApplication::processEvents();
      halfwayKb = ResidentKb();
      halfwayChars = expected.size();
    }
  }
  QApplication::processEvents();
  const long endKb = ResidentKb();

  ASSERT_EQ(pad.memo.Text(), expected);
  EXPECT_EQ(EditorTextToMemo(window.findChild<QPlainTextEdit*>("txtTextHyouji")->document()->toRawText()),
            expected);
  EXPECT_EQ(window.findChild<QComboBox*>("cmbWho")->count(), 50);

#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer keeps freed memory in quarantine: resident sizes say
  // nothing about what the program holds.
  std::printf("memory not compared under AddressSanitizer\n");
  return;
#endif
  // Memory grows with the memo: the pad holds it once as UTF-16 and the
  // editor's document holds it as lines, each a block with its own layout.
  // Measure what a bare editor needs for the same appends (the window stays
  // open, so its memory is not reused), and allow the pad's copy on top:
  // anything past that would be memory kept per command.
  QPlainTextEdit bare;
  bare.resize(321, 321);
  bare.show();
  long bareHalfwayKb = 0;
  std::size_t from = 0;
  for (int i = 0; i < count; ++i) {
    const std::size_t next = expected.find(u"\r\n" + sep + u"\r\n2026", from + 1);
    const std::size_t end = next == std::u16string::npos ? expected.size() : next;
    QTextCursor cursor(bare.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(MemoToEditorText(std::u16string_view(expected).substr(from, end - from)));
    from = end;
    if (i % 100 == 0) QApplication::processEvents();
    if (i == count / 2) {
      QApplication::processEvents();
      bareHalfwayKb = ResidentKb();
    }
  }
  QApplication::processEvents();
  const double bareKb = static_cast<double>(ResidentKb() - bareHalfwayKb);
  const double textKb = static_cast<double>((expected.size() - halfwayChars) * sizeof(char16_t)) / 1024;
  const double grownKb = static_cast<double>(endKb - halfwayKb);
  std::printf("second half: %.0f KiB of text; the window grew %.0f KiB, a bare editor %.0f KiB\n", textKb,
              grownKb, bareKb);
  EXPECT_LT(grownKb, bareKb + 4 * textKb + 2048);
}

}  // namespace
}  // namespace mivona

int main(int argc, char** argv) { return mivona::testing::RunWidgetTests(argc, argv); }

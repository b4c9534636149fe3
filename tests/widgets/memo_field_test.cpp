// The memo field: its typing limit, pastes, drops and line ends.

#include "widgets/main_window_fixture.h"

namespace mivona {
namespace {

TEST_F(MainWindowTest, TypingStopsAtTheLimitButCommandsDoNot) {
  auto* memo = Find<MemoEditor>("txtTextHyouji");
  pad.memo.Set(std::u16string(9998, u'x') + u"\r\n");
  dialogs.SetNextAnswers({kNo});
  Click("btnClear");  // a command that changes nothing shows the pad again
  memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo, "abc");
  EXPECT_EQ(memo->MemoLength(), 10000);
  EXPECT_TRUE(MemoShown().endsWith("\n"));
  Click("btnInput");
  EXPECT_GT(pad.memo.Text().size(), 10000u);
  EXPECT_EQ(pad.memo.Text().substr(0, 10000), std::u16string(9998, u'x') + u"\r\n");
}

TEST_F(MainWindowTest, PastingIsCutToTheLimit) {
  auto* memo = Find<MemoEditor>("txtTextHyouji");
  pad.memo.Set(std::u16string(9990, u'x'));
  dialogs.SetNextAnswers({kNo});
  Click("btnClear");
  memo->moveCursor(QTextCursor::End);
  QApplication::clipboard()->setText("01234\n6789abc");
  memo->paste();
  EXPECT_EQ(memo->MemoLength(), 10000);
  // Ten characters of room: "01234", a line end (CR LF, two), then "678".
  EXPECT_TRUE(MemoShown().endsWith("xx01234\n678")) << MemoShown().right(20).toStdString();
}

// Drags mime onto the memo as a drop would come; true when the memo took it.
bool DropOnto(MemoEditor* memo, const QMimeData& mime) {
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(memo->viewport(), &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(memo->viewport(), &drop);
  return enter.isAccepted() && drop.isAccepted();
}

// What a paste may find on the clipboard besides text. With no owner, X11
// hands over mime data without any format; an owner that goes away between
// listing its formats and sending one leaves formats that hold nothing.
class FormatsWithoutData : public QMimeData {
 public:
  QStringList formats() const override { return {"text/plain", "text/html"}; }

 protected:
  QVariant retrieveData(const QString&, QMetaType) const override { return {}; }
};

TEST_F(MainWindowTest, PastingNothingOrNoTextLeavesEveryFieldAsItWas) {
  testing::WriteBytes(dir / "Readme.txt", "help\r\n");
  window->findChild<QAction*>("meiHelp")->trigger();
  auto* help = window->findChild<HelpWindow*>("Helper");
  ASSERT_NE(help, nullptr);
  const std::vector<QWidget*> fields = testing::TextFields(window.get(), help);
  auto toEnd = [](QWidget* field) {
    if (auto* edit = qobject_cast<QPlainTextEdit*>(field))
      edit->moveCursor(QTextCursor::End);
    else
      qobject_cast<QLineEdit*>(field)->end(false);
  };

  struct Clip {
    const char* name;
    std::function<QMimeData*()> make;  // null: the clipboard is cleared
    QString pastes;
  };
  const std::vector<Clip> clips{
      {"no owner", [] { return new QMimeData; }, ""},
      {"cleared", nullptr, ""},
      {"image only",
       [] {
         auto* mime = new QMimeData;
         mime->setImageData(QImage(8, 8, QImage::Format_RGB32));
         return mime;
       },
       ""},
      {"rich text only",
       [] {
         auto* mime = new QMimeData;
         mime->setHtml("<b>太字</b>");
         return mime;
       },
       ""},
      {"owner gone after listing", [] { return new FormatsWithoutData; }, ""},
      // The keys do reach the fields: text is pasted.
      {"text",
       [] {
         auto* mime = new QMimeData;
         mime->setText("貼付");
         return mime;
       },
       "貼付"},
  };
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_V, Qt::ControlModifier},
                                                            {Qt::Key_Insert, Qt::ShiftModifier}};
  for (const Clip& clip : clips) {
    for (const auto& [key, modifiers] : keys) {
      for (QWidget* field : fields) {
        if (clip.make)
          QApplication::clipboard()->setMimeData(clip.make());
        else
          QApplication::clipboard()->clear();
        const QString before = testing::TextOf(field);
        field->setFocus();
        toEnd(field);
        QTest::keyClick(field, key, modifiers);
        EXPECT_EQ(testing::TextOf(field), before + clip.pastes)
            << clip.name << " into " << testing::NameOf(field);
        testing::SetTextOf(field, before);
      }
    }
  }
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainWindowTest, DateDropAppendsOnANewLine) {
  auto* memo = Find<MemoEditor>("txtTextHyouji");
  const ControlDrag date(Find("txtDate"));
  QTest::mouseClick(Find<QCheckBox>("chkSelect(0)"), Qt::LeftButton);  // switches do not matter
  EXPECT_TRUE(DropOnto(memo, date));
  EXPECT_EQ(pad.memo.Text(), u"2026/12/13 9:05:07");
  Find<QLineEdit>("txtDate")->setText("later");  // the text as it is at the drop
  EXPECT_TRUE(DropOnto(memo, date));
  EXPECT_EQ(pad.memo.Text(), u"2026/12/13 9:05:07\r\nlater");
  EXPECT_EQ(MemoShown(), "2026/12/13 9:05:07\nlater");
  for (const char* name : {"cmbWho", "cmbWho2", "cmbTel"})
    EXPECT_EQ(Find<QComboBox>(name)->count(), name == std::string("cmbWho") ? 2 : 0);
}

TEST_F(MainWindowTest, MemoRefusesDropsFromOtherPrograms) {
  auto* memo = Find<MemoEditor>("txtTextHyouji");
  QMimeData text;
  text.setText("dropped text");
  QMimeData uris;
  uris.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "a.txt"))});
  // Another Mivona's date field: the same type, but not a drag of this program.
  QMimeData otherMivona;
  otherMivona.setData("application/x-mivona-control", "txtDate");
  for (const QMimeData* mime : {&text, &uris, &otherMivona}) {
    EXPECT_FALSE(DropOnto(memo, *mime)) << mime->formats().join(' ').toStdString();
  }
  EXPECT_EQ(MemoShown(), "");
  EXPECT_EQ(pad.memo.Text(), u"");
}

TEST_F(MainWindowTest, PressingOnTheMemoSelectionSelectsAnewInsteadOfDragging) {
  auto* memo = Find<MemoEditor>("txtTextHyouji");
  QTest::keyClicks(memo, "abcdefghijklmnop");
  memo->selectAll();
  const QRect line = memo->cursorRect(QTextCursor(memo->document()));
  const QPoint inside(line.left() + memo->fontMetrics().horizontalAdvance("abcd"), line.center().y());
  const QPoint further(line.left() + memo->fontMetrics().horizontalAdvance("abcdefgh"), line.center().y());
  QTest::mousePress(memo->viewport(), Qt::LeftButton, {}, inside);
  QTest::mouseMove(memo->viewport(), inside + QPoint(QApplication::startDragDistance() + 2, 0));
  QTest::mouseMove(memo->viewport(), further);
  QTest::mouseRelease(memo->viewport(), Qt::LeftButton, {}, further);
  EXPECT_EQ(memo->textCursor().selectedText(), "efgh");
  EXPECT_EQ(MemoShown(), "abcdefghijklmnop");
}

TEST_F(MainWindowTest, EveryLineBreakInTheMemoIsCrLf) {
  auto* memo = Find<MemoEditor>("txtTextHyouji");
  QTest::keyClicks(memo, "a");
  QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(memo, "b");
  QApplication::clipboard()->setText("\u2028c\u2029d\re");
  memo->paste();
  QInputMethodEvent event;
  event.setCommitString("\u2028f");
  QApplication::sendEvent(memo, &event);
  dialogs.SetNextAnswers({kNo});
  Click("btnClear");  // takes the memo from the editor
  EXPECT_EQ(pad.memo.Text(), u"a\r\nb\r\nc\r\nd\r\ne\r\nf");
  EXPECT_EQ(memo->MemoLength(), static_cast<int>(pad.memo.Text().size()));
}

}  // namespace
}  // namespace mivona

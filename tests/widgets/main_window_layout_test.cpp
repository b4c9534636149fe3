// The main window as drawn: its controls, lines, labels, date field, menus and focus order.

#include "widgets/main_window_fixture.h"

namespace mivona {
namespace {

TEST_F(MainWindowTest, LoadsInTheDocumentedState) {
  EXPECT_EQ(window->windowTitle(), "Mivona");
  EXPECT_EQ(window->centralWidget()->size(), QSize(634, 428));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(Find("btnSave")->isEnabled());
  EXPECT_EQ(Find<QLineEdit>("txtDate")->text(), "2026/12/13 9:05:07");
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(Find<QCheckBox>(QString("chkSelect(%1)").arg(i).toLatin1())->isChecked());
  auto* who = Find<QComboBox>("cmbWho");
  ASSERT_EQ(who->count(), 2);
  EXPECT_EQ(who->itemText(0), "田中");
  EXPECT_EQ(who->currentText(), "");
  EXPECT_EQ(who->currentIndex(), -1);  // so that Down picks the top entry
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text(), QString::fromStdString(dir.path().string() + "/"));
  auto* files = Find<QListWidget>("objFileBox");
  ASSERT_EQ(files->count(), 2);
  EXPECT_EQ(files->item(0)->text(), "a.txt");
  EXPECT_EQ(QApplication::focusWidget(), Find("txtTextHyouji"));
}

// One control as drawn, in twips: a line's width and height are its right
// end and zero.
struct Design {
  std::string name;
  int left, top, width, height;
  QString caption;  // null: not compared
};

// The text a control shows, whatever its kind.
QString CaptionOf(const QWidget* control) {
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
  if (auto* text = qobject_cast<const QPlainTextEdit*>(control)) return text->toPlainText();
  return {};
}

// Every control of form where it was drawn. A label may have grown to its
// text, never shrunk.
void ExpectLayout(const QWidget* form, const std::vector<Design>& designs) {
  const int t = 15;  // twips to a pixel
  for (const Design& d : designs) {
    const auto* control = form->findChild<const QWidget*>(QString::fromStdString(d.name));
    ASSERT_NE(control, nullptr) << d.name;
    const QRect at = control->geometry();
    if (d.height == 0) {  // a line from left to width, one pixel high
      EXPECT_EQ(at, QRect(d.left / t, d.top / t, (d.width - d.left) / t, 1)) << d.name;
    } else if (qobject_cast<const QLabel*>(control) && !d.caption.isEmpty()) {
      const QRect drawn(d.left / t, d.top / t, d.width / t, d.height / t);
      EXPECT_TRUE(at.contains(drawn)) << d.name;
    } else {
      EXPECT_EQ(at, QRect(d.left / t, d.top / t, d.width / t, d.height / t)) << d.name;
    }
    if (!d.caption.isNull()) {
      EXPECT_EQ(CaptionOf(control), d.caption) << d.name;
    }
  }
}

TEST_F(MainWindowTest, EveryControlOfTheThreeWindowsAsDrawn) {
  EXPECT_EQ(window->windowTitle(), "Mivona");
  EXPECT_EQ(window->centralWidget()->size(), QSize(634, 428));
  std::vector<Design> main{
      {"Label1", 240, 120, 855, 255, "ドライブ"},
      {"objDriveBox", 120, 360, 1935, 300, QString()},  // the start drive
      {"Label2", 240, 720, 735, 255, "フォルダ"},
      {"objDirBox", 120, 960, 1935, 930, ""},
      {"Label3", 240, 1920, 975, 255, "ファイル名"},
      {"objFileBox", 120, 2160, 1935, 2610, ""},
      {"btnOpen", 240, 4920, 1575, 375, "ファイルを開く"},
      {"btnSave", 240, 5400, 1575, 375, "ファイルを保存"},
      {"btnFileEnable", 240, 5880, 1575, 375, "書き込み許可"},
      {"Label4", 2160, 120, 1215, 255, "メモの内容"},
      {"txtTextHyouji", 2160, 360, 4815, 4815, ""},
      {"Label5", 2160, 5280, 1695, 255, "ファイル保存場所"},
      {"txtFileName", 2160, 5520, 3615, 270, QString::fromStdString(dir.path().string() + "/")},
      {"btnPrint", 2040, 5880, 1575, 375, "印刷"},
      {"btnClear", 4440, 5880, 1575, 375, "メモ内容消去"},
      {"btnInput", 6120, 5880, 1575, 375, "<<メッセージ追加"},
      {"Label6", 7440, 120, 855, 255, "いつ？"},
      {"txtDate", 7440, 360, 1935, 270, "2026/12/13 9:05:07"},
      {"Label10", 7440, 720, 1095, 255, "どなたから？"},
      {"cmbWho", 7440, 960, 1935, 300, ""},
      {"Label12", 7440, 1320, 1095, 255, "どなたに"},
      {"cmbWho2", 7440, 1560, 1935, 300, ""},
      {"Line1(0)", 7320, 1920, 9360, 0, ""},
      {"Label13", 7440, 2040, 1095, 255, "～の件で"},
      {"cmbNotes", 7440, 2280, 1935, 300, ""},
      {"Label7", 7440, 2640, 1335, 255, "～がありました。"},
      {"cmbWhat", 7440, 2880, 1935, 300, ""},
      {"Line1(1)", 7320, 3240, 9360, 0, ""},
      {"Label9", 7440, 3360, 855, 255, "相手先"},
      {"cmbWhich", 7440, 3600, 1935, 300, ""},
      {"Label8", 7440, 3960, 1575, 255, "～ください。/します。"},
      {"cmbDoing", 7440, 4200, 1935, 300, ""},
      {"Line1(2)", 7320, 4560, 9360, 0, ""},
      {"Label11", 7440, 4680, 975, 255, "連絡先"},
      {"cmbTel", 7440, 4920, 1935, 300, ""},
      {"btnCheck", 6120, 5400, 1575, 375, "チェック全解除"},
      {"btnNew", 7800, 5400, 1575, 375, "選択欄クリア"},
      {"btnExit", 7800, 5880, 1575, 375, "閉じる"},
  };
  const int switchTops[] = {360, 960, 1560, 2280, 2880, 3600, 4200, 4920};
  for (int i = 0; i < 8; ++i)
    main.push_back({"chkSelect(" + std::to_string(i) + ")", 7080, switchTops[i], 255, 255, ""});
  ExpectLayout(window->centralWidget(), main);

  // The menus, item by item, separators as "-".
  auto captions = [](const QMenu* menu) {
    QStringList items{menu->objectName() + " " + menu->title()};
    for (const QAction* a : menu->actions())
      items << a->objectName() + " " + (a->isSeparator() ? "-" : a->text());
    return items;
  };
  EXPECT_EQ(captions(window->findChild<QMenu*>("memFile")),
            QStringList({"memFile ﾌｧｲﾙ(&F)", "meiSearch メモを検索(&F)...", "meiPrint 印刷(&P)", "meiLine1 -",
                         "meiExit 終了(&X)"}));
  EXPECT_EQ(
      captions(window->findChild<QMenu*>("memHelp")),
      QStringList({"memHelp ﾍﾙﾌﾟ(&H)", "meiHelp ﾍﾙﾌﾟ（&H)", "meiLine2 -", "meiVaresion ﾊﾞｰｼﾞｮﾝ情報(&S)"}));

  testing::WriteBytes(dir / "Readme.txt", "");
  window->findChild<QAction*>("meiHelp")->trigger();
  auto* help = window->findChild<HelpWindow*>("Helper");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->windowTitle(), "ﾍﾙﾌﾟ");
  EXPECT_EQ(help->size(), QSize(435, 294));
  ExpectLayout(help, {{"txtHelp", 240, 120, 6015, 3495, ""}, {"cmdExit", 2640, 3840, 1215, 375, "閉じる"}});

  VersionDialog version(window.get());
  EXPECT_EQ(version.windowTitle(), "ﾊﾞｰｼﾞｮﾝ情報");
  EXPECT_EQ(version.size(), QSize(383, 144));
  ExpectLayout(&version, {{"Image1", 720, 240, 480, 480, ""},
                          {"Line1", 120, 840, 5640, 0, ""},
                          {"labByName", 1200, 1080, 3015, 255, "Mivona 開発チーム　2026年12月"},
                          {"Label1", 1320, 1440, 2535, 255, "URL:https://mivona.example.org/"},
                          {"Label2", 1320, 1680, 2415, 255, "e-mail:mivona@example.org"},
                          {"btnVerOk", 4080, 1680, 1335, 375, "OK"}});
  // labPrName sizes itself to its text.
  const auto* name = version.findChild<QLabel*>("labPrName");
  EXPECT_EQ(name->pos(), QPoint(104, 16));
  EXPECT_EQ(name->text(), "Mivona  ver1.3");
  EXPECT_GE(name->width(), name->sizeHint().width());
}

// The rows of form, around the middle of the line, that are drawn in another
// colour than the background just above them.
QList<int> DrawnRows(QWidget* form, const char* line) {
  const QRect at = form->findChild<QWidget*>(line)->geometry();
  const QImage image = form->grab().toImage();
  const QRgb background = image.pixel(at.center().x(), at.top() - 4);
  QList<int> rows;
  for (int y = at.top() - 3; y <= at.top() + 3; ++y)
    if (image.pixel(at.center().x(), y) != background) rows << y;
  return rows;
}

TEST_F(MainWindowTest, LinesAreOnePixel) {
  EXPECT_EQ(DrawnRows(window->centralWidget(), "Line1(0)"), QList<int>{128});
  EXPECT_EQ(DrawnRows(window->centralWidget(), "Line1(1)"), QList<int>{216});
  EXPECT_EQ(DrawnRows(window->centralWidget(), "Line1(2)"), QList<int>{304});
  VersionDialog version(window.get());
  EXPECT_EQ(DrawnRows(&version, "Line1"), QList<int>{56});
}

// Where the substitute font is wider than the one the windows were drawn
// with, every label still shows its whole text, inside its window, and runs
// under no other control: two controls may share no more than the one-pixel
// seam that rounding twips to pixels leaves.
TEST(Labels, FitTheirTextWithoutRunningUnderNeighbours) {
  TempFolder dir;
  const testing::ScopedCurrentFolder inDir(dir.path());
  const QFont old = QApplication::font();
  FakeDialogs dialogs;
  FixedClock clock;
  FakePrinter printer;
  for (const QFont& font : {old, QFont("IPAGothic", 12), QFont("IPAGothic", 16)}) {
    QApplication::setFont(font);
    MemoPad pad;
    MainWindow main(pad, dialogs, clock, printer);
    HelpWindow help(dialogs, nullptr);
    VersionDialog version(nullptr);
    SplashWindow splash;
    splash.show();  // its fonts are set when it shows
    for (QWidget* form : {main.centralWidget(), static_cast<QWidget*>(&help), static_cast<QWidget*>(&version),
                          splash.findChild<QWidget*>("fmTitle")}) {
      const QList<QWidget*> controls = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
      for (const QLabel* label : form->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->text().isEmpty()) continue;
        const std::string where = label->objectName().toStdString() + " at " + font.toString().toStdString();
        EXPECT_GE(label->width(), label->sizeHint().width()) << where;
        EXPECT_GE(label->height(), label->sizeHint().height()) << where;
        EXPECT_TRUE(form->contentsRect().contains(label->geometry())) << where;
        for (const QWidget* other : controls) {
          const QRect shared = label->geometry() & other->geometry();
          // The splash's name and version were drawn with their boxes overlapping.
          const QStringList pair{label->objectName(), other->objectName()};
          if (other == label || shared.isEmpty() ||
              (pair.contains("lblTitle") && pair.contains("lblVersion")))
            continue;
          EXPECT_TRUE(shared.width() <= 1 || shared.height() <= 1)
              << where << " runs under " << other->objectName().toStdString();
        }
      }
    }
    splash.close();
  }
  QApplication::setFont(old);
}

// The date field is a text box with its frame where the widest date fits
// inside the frame in the face in use, and drops the frame only where it
// does not (the design font's substitute here); either way the widest date
// shows whole: the field does not scroll it, whether the cursor stands at
// its start or end, and none of it is cut at the edges.
TEST(DateField, KeepsItsFrameWhereTheWidestDateFitsAndShowsItWhole) {
  TempFolder dir;
  const testing::ScopedCurrentFolder inDir(dir.path());
  const QFont old = QApplication::font();
  const QLocale oldLocale;
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  FakeDialogs dialogs;
  FixedClock clock;
  FakePrinter printer;
  for (const auto& [font, framed] :
       {std::pair{DesignFont(9), false}, std::pair{QFont("IPAGothic", 9), true}}) {
    SCOPED_TRACE(font.toString().toStdString());
    QApplication::setFont(font);
    MemoPad pad;
    MainWindow main(pad, dialogs, clock, printer);
    auto* date = main.findChild<QLineEdit*>("txtDate");
    EXPECT_EQ(date->hasFrame(), framed);
    const QString widest = WidestGeneralDate(QFontMetricsF(date->font()), QLocale());
    const QImage empty = date->grab().toImage();
    date->setText(widest);
    date->setCursorPosition(0);
    const QImage fromStart = date->grab().toImage();
    date->setCursorPosition(date->text().size());
    const QImage fromEnd = date->grab().toImage();
    EXPECT_TRUE(fromStart == fromEnd)
        << widest.toStdString() << ": " << QFontMetrics(date->font()).horizontalAdvance(widest)
        << " px in a field of " << date->width() << " px";
    // It leaves as much ink as the text drawn with room to spare, give or
    // take the antialiasing.
    auto ink = [](const QImage& image) {
      qint64 sum = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += 255 - qGray(image.pixel(x, y));
      return sum;
    };
    QImage free(date->width() + 40, date->height(), QImage::Format_RGB32);
    free.fill(date->palette().color(QPalette::Base));
    {
      QPainter painter(&free);
      painter.setFont(date->font());
      painter.setPen(date->palette().color(QPalette::Text));
      painter.drawText(free.rect(), Qt::AlignCenter, widest);
    }
    EXPECT_NEAR(ink(fromEnd) - ink(empty), ink(free), ink(free) / 50);
  }
  QApplication::setFont(old);
  QLocale::setDefault(oldLocale);
}

// Opens a menu of the menu bar with Alt and its access key, then presses the
// item's access key in it.
void PressMenuKeys(QWidget* window, Qt::Key menu, Qt::Key item) {
  QTest::keyClick(window, menu, Qt::AltModifier);
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr) << "Alt+" << QKeySequence(menu).toString().toStdString() << " opened no menu";
  QTest::keyClick(popup, item);
}

TEST_F(MainWindowTest, MenuAccessKeysReachTheirCommands) {
  dialogs = FakeDialogs(kNo);
  PressMenuKeys(window.get(), Qt::Key_F, Qt::Key_P);
  PressMenuKeys(window.get(), Qt::Key_F, Qt::Key_X);
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].text, u"印刷をしますか？");
  EXPECT_EQ(dialogs.shown[1].text, u"Mivonaを終了しますか？");

  testing::WriteBytes(dir / "Readme.txt", "");
  PressMenuKeys(window.get(), Qt::Key_H, Qt::Key_H);
  auto* help = window->findChild<HelpWindow*>("Helper");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  help->close();

  testing::ModalAnswer<QDialog> version([](QDialog* dialog) {
    EXPECT_EQ(dialog->objectName(), "dlgVersion");
    dialog->accept();
  });
  PressMenuKeys(window.get(), Qt::Key_H, Qt::Key_S);
  version.Wait();
  EXPECT_TRUE(version.answered());
  // The keys went to the menus only.
  EXPECT_EQ(MemoShown(), "");
}

TEST_F(MainWindowTest, TabWalksTheDocumentedOrder) {
  Click("btnFileEnable");  // btnSave takes the focus only while enabled
  Find("txtTextHyouji")->setFocus();
  const QStringList expected{"objDriveBox",  "objDirBox",    "btnOpen",      "objFileBox",   "btnSave",
                             "txtFileName",  "cmbWhat",      "cmbDoing",     "cmbWhich",     "btnFileEnable",
                             "btnExit",      "txtDate",      "btnInput",     "cmbWho",       "cmbNotes",
                             "cmbWho2",      "btnNew",       "btnClear",     "cmbTel",       "chkSelect(0)",
                             "chkSelect(1)", "chkSelect(2)", "chkSelect(3)", "chkSelect(4)", "chkSelect(5)",
                             "chkSelect(6)", "chkSelect(7)", "btnCheck",     "btnPrint",     "txtTextHyouji"};
  QStringList seen;
  for (qsizetype i = 0; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    // An editable combo box gives the focus to its line edit.
    if (focus && focus->objectName().isEmpty() && focus->parentWidget()) focus = focus->parentWidget();
    seen << (focus ? focus->objectName() : QString("(none)"));
  }
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace mivona

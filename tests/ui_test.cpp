// Drives the real widgets of the main window with the dialogs, the clock and
// the printer answered by fakes.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <set>

#include "fakes/fake_clock.h"
#include "fakes/fake_dialogs.h"
#include "fakes/fake_printer.h"
#include "files/history_file.h"
#include "files/recovery_journal.h"
#include "qt_test_support.h"
#include "test_support.h"
#include "ui/application.h"
#include "ui/control_drag.h"
#include "ui/design_font.h"
#include "ui/help_window.h"
#include "ui/main_window.h"
#include "ui/memo_editor.h"
#include "ui/qt_clock.h"
#include "ui/qt_dialogs.h"
#include "ui/qt_text.h"
#include "ui/splash_window.h"
#include "ui/version_dialog.h"

namespace mivona {
namespace {

using testing::FakeDialogs;
using testing::FakePrinter;
using testing::FixedClock;
using testing::TempFolder;

// Returns the inode number of path, or 0 when stat fails. The tests compare it before and after a
// command: a different number means another file now stands at the path, so a save replaced it,
// and the same number means nothing replaced it.
ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A desktop that activates list items with one click.
class SingleClickStyle : public QProxyStyle {
 public:
  // Answers 1 only for the hint that makes item views activate on one click, and passes every
  // other hint to the base style. One test installs it on the lists to check that they still need
  // a double click or Enter.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    // A nonzero answer turns the hint on, so a single click emits activated as well as clicked.
    if (hint == SH_ItemView_ActivateItemOnSingleClick) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

// Each test gets a fresh temporary folder holding a history file and two memo files, with the main
// window opened over it and the dialogs, clock and printer answered by the fixture's fakes.
class MainWindowTest : public ::testing::Test, protected testing::WindowInFolder<> {
 protected:
  void SetUp() override {
    // The history written here gives cmbWho two entries and leaves the other slots empty.
    // LoadsInTheDocumentedState and DateDropAppendsOnANewLine count on exactly two entries in
    // cmbWho and none in cmbWho2 or cmbTel.
    testing::WriteBytes(dir / "Mivona.dat",
                        "\x93\x63\x92\x86\r\n\x97\xE9\x96\xD8\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");
    // b.txt is written before a.txt, so finding a.txt first in the list shows the list is sorted
    // by name, not kept in creation order.
    testing::WriteBytes(dir / "b.txt", "b\r\n");
    testing::WriteBytes(dir / "a.txt", "a\r\n");
    // Without the window no test can run, so a failed open stops the test here.
    ASSERT_TRUE(Open());
  }
  // The list style goes after the window.
  void TearDown() override { window.reset(); }

  // A failed lookup records a non-fatal failure that names the object, and still returns null to
  // the caller.
  template <typename W = QWidget>
  W* Find(const char* name) {
    // The base lookup does the searching; this wrapper only adds the reported name.
    W* w = WindowInFolder::Find<W>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Only for push buttons; menu items are QActions and are triggered instead.
  void Click(const char* name) { QTest::mouseClick(Find<QPushButton>(name), Qt::LeftButton); }
  // The editor shows line ends as "\n", while pad.memo.Text() holds the same memo with CR LF.
  // Tests compare the two forms separately.
  QString MemoShown() { return Find<MemoEditor>("txtTextHyouji")->toPlainText(); }

  // Used only by ListsTakeADoubleClickOrEnterAlsoWhereOneClickActivates. Derived-class members are
  // destroyed before base members, so without TearDown's reset this style would die before the
  // lists that use it.
  std::unique_ptr<QProxyStyle> listStyle = std::make_unique<SingleClickStyle>();
};

// The state the window must have right after it opens, before any input.
TEST_F(MainWindowTest, LoadsInTheDocumentedState) {
  EXPECT_EQ(window->windowTitle(), "Mivona");
  // The client area measures 634 by 428 pixels, the design's twips divided by 15.
  EXPECT_EQ(window->centralWidget()->size(), QSize(634, 428));
  // Equal minimum and maximum sizes mean the window cannot be resized.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  // Saving starts locked: btnSave stays disabled until btnFileEnable unlocks it.
  EXPECT_FALSE(Find("btnSave")->isEnabled());
  // The date field shows whatever the fixed clock gives.
  EXPECT_EQ(Find<QLineEdit>("txtDate")->text(), "2026/12/13 9:05:07");
  // All eight switches start checked.
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(Find<QCheckBox>(QString("chkSelect(%1)").arg(i).toLatin1())->isChecked());
  auto* who = Find<QComboBox>("cmbWho");
  ASSERT_EQ(who->count(), 2);
  EXPECT_EQ(who->itemText(0), "田中");
  EXPECT_EQ(who->currentText(), "");
  EXPECT_EQ(who->currentIndex(), -1);  // so that Down picks the top entry
  // Before a file is picked, the path field holds the start folder followed by "/".
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text(), QString::fromStdString(dir.path().string() + "/"));
  auto* files = Find<QListWidget>("objFileBox");
  // Only the two .txt files are listed, not the history file, and a.txt comes first.
  ASSERT_EQ(files->count(), 2);
  EXPECT_EQ(files->item(0)->text(), "a.txt");
  // The memo has the focus at start.
  EXPECT_EQ(QApplication::focusWidget(), Find("txtTextHyouji"));
}

// One control as drawn, in twips: a line's width and height are its right
// end and zero.
struct Design {
  // The control's objectName, the key that findChild uses.
  std::string name;
  // These are twips, as in the design. ExpectLayout turns them into pixels by integer division by
  // 15.
  int left, top, width, height;
  // An empty string is not null, so "" is compared. QString also counts null and empty as equal,
  // so a control CaptionOf knows nothing about still passes with "".
  QString caption;  // null: not compared
};

// The text a control shows, whatever its kind.
QString CaptionOf(const QWidget* control) {
  // The casts run from most specific to least. A QLabel is neither a button nor an edit, so the
  // first cast that succeeds names the kind.
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  // For a combo box, the caption is the text in its edit field, not its list.
  if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
  // Multi-line text comes from the plain-text editors: the memo and the help text.
  if (auto* text = qobject_cast<const QPlainTextEdit*>(control)) return text->toPlainText();
  // A default QString, which is null, for kinds without a caption such as the line widgets.
  return {};
}

// Every control of form where it was drawn. A label may have grown to its
// text, never shrunk.
void ExpectLayout(const QWidget* form, const std::vector<Design>& designs) {
  // Integer division truncates. For example 1935 twips gives 129 pixels and 255 gives 17.
  const int t = 15;  // twips to a pixel
  for (const Design& d : designs) {
    // Only controls found under form are checked. A list entry that names a control elsewhere
    // fails the next assertion.
    const auto* control = form->findChild<const QWidget*>(QString::fromStdString(d.name));
    // ASSERT in a void helper returns from ExpectLayout, so the entries after a missing control go
    // unchecked.
    ASSERT_NE(control, nullptr) << d.name;
    const QRect at = control->geometry();
    if (d.height == 0) {  // a line from left to width, one pixel high
      // Worked example: Line1(0) with left 7320, top 1920 and right end 9360 becomes QRect(488,
      // 128, 136, 1).
      EXPECT_EQ(at, QRect(d.left / t, d.top / t, (d.width - d.left) / t, 1)) << d.name;
    } else if (qobject_cast<const QLabel*>(control) && !d.caption.isEmpty()) {
      const QRect drawn(d.left / t, d.top / t, d.width / t, d.height / t);
      // Label1 is drawn as (16, 8, 57, 17). Its real geometry must cover that rectangle, and may
      // be larger.
      EXPECT_TRUE(at.contains(drawn)) << d.name;
    } else {
      EXPECT_EQ(at, QRect(d.left / t, d.top / t, d.width / t, d.height / t)) << d.name;
    }
    // A null caption, such as objDriveBox's, skips the text check because the drive shown depends
    // on the machine.
    if (!d.caption.isNull()) {
      EXPECT_EQ(CaptionOf(control), d.caption) << d.name;
    }
  }
}

// Checks every control's place and caption in the main window, the help window and the version
// dialog against the design, plus the menus item by item.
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
  // Each switch's top equals the top of the field beside it: 360 is txtDate, 960 cmbWho, 1560
  // cmbWho2, 2280 cmbNotes, 2880 cmbWhat, 3600 cmbWhich, 4200 cmbDoing and 4920 cmbTel.
  const int switchTops[] = {360, 960, 1560, 2280, 2880, 3600, 4200, 4920};
  for (int i = 0; i < 8; ++i)
    main.push_back({"chkSelect(" + std::to_string(i) + ")", 7080, switchTops[i], 255, 255, ""});
  // The main window's controls are children of the central widget, so that is the form searched,
  // not the window.
  ExpectLayout(window->centralWidget(), main);

  // The menus, item by item, separators as "-".
  auto captions = [](const QMenu* menu) {
    // The first element holds the menu's own name and title, and each later element holds one
    // action's name and its text.
    QStringList items{menu->objectName() + " " + menu->title()};
    for (const QAction* a : menu->actions())
      items << a->objectName() + " " + (a->isSeparator() ? "-" : a->text());
    return items;
  };
  // An action's text keeps its "&" access-key marker, so the expected strings keep it too.
  EXPECT_EQ(captions(window->findChild<QMenu*>("memFile")),
            QStringList({"memFile ﾌｧｲﾙ(&F)", "meiPrint 印刷(&P)", "meiLine1 -", "meiExit 終了(&X)"}));
  EXPECT_EQ(
      captions(window->findChild<QMenu*>("memHelp")),
      QStringList({"memHelp ﾍﾙﾌﾟ(&H)", "meiHelp ﾍﾙﾌﾟ（&H)", "meiLine2 -", "meiVaresion ﾊﾞｰｼﾞｮﾝ情報(&S)"}));

  // The help window reads this file when it opens. With no file, the window would open a
  // missing-file box, as MissingHelpFileSaysSoAndOpensEmpty shows.
  testing::WriteBytes(dir / "Readme.txt", "");
  window->findChild<QAction*>("meiHelp")->trigger();
  // The help window is created as a child of the main window under the name "Helper", so it can be
  // found there after the trigger.
  auto* help = window->findChild<HelpWindow*>("Helper");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->windowTitle(), "ﾍﾙﾌﾟ");
  EXPECT_EQ(help->size(), QSize(435, 294));
  // The help window is the form itself, so its controls are searched directly under it.
  ExpectLayout(help, {{"txtHelp", 240, 120, 6015, 3495, ""}, {"cmdExit", 2640, 3840, 1215, 375, "閉じる"}});

  // Built directly and never exec'd, so no modal loop blocks the test.
  VersionDialog version(window.get());
  EXPECT_EQ(version.windowTitle(), "ﾊﾞｰｼﾞｮﾝ情報");
  EXPECT_EQ(version.size(), QSize(383, 144));
  // 840 twips for Line1 gives row 56, the row LinesAreOnePixel expects.
  ExpectLayout(&version, {{"Image1", 720, 240, 480, 480, ""},
                          {"Line1", 120, 840, 5640, 0, ""},
                          {"labByName", 1200, 1080, 3015, 255, "Mivona 開発チーム　2026年12月"},
                          {"Label1", 1320, 1440, 2535, 255, "URL:https://mivona.example.org/"},
                          {"Label2", 1320, 1680, 2415, 255, "e-mail:mivona@example.org"},
                          {"btnVerOk", 4080, 1680, 1335, 375, "OK"}});
  // labPrName sizes itself to its text.
  const auto* name = version.findChild<QLabel*>("labPrName");
  // These are pixels, not twips: the label's place is fixed, but its size follows its text, so it
  // is left out of ExpectLayout.
  EXPECT_EQ(name->pos(), QPoint(104, 16));
  EXPECT_EQ(name->text(), "Mivona  ver1.3");
  // Its width must be at least what its text needs.
  EXPECT_GE(name->width(), name->sizeHint().width());
}

// The rows of form, around the middle of the line, that are drawn in another
// colour than the background just above them.
QList<int> DrawnRows(QWidget* form, const char* line) {
  // The line's own geometry gives the column to sample (its centre) and the rows to look at.
  const QRect at = form->findChild<QWidget*>(line)->geometry();
  // Grabbing renders the form off screen, so the form need not be shown.
  const QImage image = form->grab().toImage();
  // The colour four rows above the line's top is taken as the background. The scan below starts
  // one row lower, so this pixel is never counted.
  const QRgb background = image.pixel(at.center().x(), at.top() - 4);
  QList<int> rows;
  // Seven rows, from top-3 to top+3. For Line1(0) at top 128 these are rows 125 to 131, and only
  // 128 may differ from the background.
  for (int y = at.top() - 3; y <= at.top() + 3; ++y)
    if (image.pixel(at.center().x(), y) != background) rows << y;
  return rows;
}

// Each line must paint exactly its one row: 1920, 3240 and 4560 twips over 15 give 128, 216 and
// 304.
TEST_F(MainWindowTest, LinesAreOnePixel) {
  EXPECT_EQ(DrawnRows(window->centralWidget(), "Line1(0)"), QList<int>{128});
  EXPECT_EQ(DrawnRows(window->centralWidget(), "Line1(1)"), QList<int>{216});
  EXPECT_EQ(DrawnRows(window->centralWidget(), "Line1(2)"), QList<int>{304});
  VersionDialog version(window.get());
  // In the version dialog, 840 twips gives row 56.
  EXPECT_EQ(DrawnRows(&version, "Line1"), QList<int>{56});
}

// Where the substitute font is wider than the one the windows were drawn
// with, every label still shows its whole text, inside its window, and runs
// under no other control: two controls may share no more than the one-pixel
// seam that rounding twips to pixels leaves.
TEST(Labels, FitTheirTextWithoutRunningUnderNeighbours) {
  // The windows read and write files relative to the current folder, so each test moves into an
  // empty temporary folder for its lifetime.
  TempFolder dir;
  const testing::ScopedCurrentFolder inDir(dir.path());
  // The application font is process-wide, so it is kept here and put back at the end.
  const QFont old = QApplication::font();
  FakeDialogs dialogs;
  FixedClock clock;
  FakePrinter printer;
  // The application's own font, then a substitute at 12 and at 16 points, the larger sizes making
  // every text wider.
  for (const QFont& font : {old, QFont("IPAGothic", 12), QFont("IPAGothic", 16)}) {
    QApplication::setFont(font);
    // The pad and all four windows are built anew under each font, so their labels are sized with
    // that font.
    MemoPad pad;
    MainWindow main(pad, dialogs, clock, printer);
    HelpWindow help(dialogs, nullptr);
    VersionDialog version(nullptr);
    SplashWindow splash;
    splash.show();  // its fonts are set when it shows
    // fmTitle is the splash's inner frame; its labels are its direct children.
    for (QWidget* form : {main.centralWidget(), static_cast<QWidget*>(&help), static_cast<QWidget*>(&version),
                          splash.findChild<QWidget*>("fmTitle")}) {
      // Only direct children are compared: a control nested deeper is neither checked nor used as
      // a neighbour.
      const QList<QWidget*> controls = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
      for (const QLabel* label : form->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        // Labels with no text have nothing to fit and are skipped.
        if (label->text().isEmpty()) continue;
        const std::string where = label->objectName().toStdString() + " at " + font.toString().toStdString();
        // A label narrower or shorter than its size hint would cut its text.
        EXPECT_GE(label->width(), label->sizeHint().width()) << where;
        EXPECT_GE(label->height(), label->sizeHint().height()) << where;
        // contentsRect leaves out the form's frame, so a label touching the frame also fails.
        EXPECT_TRUE(form->contentsRect().contains(label->geometry())) << where;
        for (const QWidget* other : controls) {
          // QRect's & gives the overlap of the two rectangles, which is empty when they do not
          // meet.
          const QRect shared = label->geometry() & other->geometry();
          // The splash's name and version were drawn with their boxes overlapping.
          const QStringList pair{label->objectName(), other->objectName()};
          if (other == label || shared.isEmpty() ||
              (pair.contains("lblTitle") && pair.contains("lblVersion")))
            continue;
          // Overlap one pixel wide or high is the rounding seam. For example, a label at x 16 with
          // width 57 ends at column 72, and a neighbour that starts at 72 shares that one column.
          EXPECT_TRUE(shared.width() <= 1 || shared.height() <= 1)
              << where << " runs under " << other->objectName().toStdString();
        }
      }
    }
    // Closing the splash here keeps it from overlapping the next font's run.
    splash.close();
  }
  // Put back so later tests lay out with the usual font.
  QApplication::setFont(old);
}

// The widest date shows whole in the date field in the design font: the
// field does not scroll it, whether the cursor stands at its start or end.
TEST(DateField, ShowsTheWidestDateWholeInTheDesignFont) {
  TempFolder dir;
  const testing::ScopedCurrentFolder inDir(dir.path());
  const QFont old = QApplication::font();
  // The design font at 9 points, the font the field's size was chosen for.
  QApplication::setFont(DesignFont(9));
  FakeDialogs dialogs;
  FixedClock clock;
  FakePrinter printer;
  MemoPad pad;
  MainWindow main(pad, dialogs, clock, printer);
  auto* date = main.findChild<QLineEdit*>("txtDate");
  // Two-digit month, day and hour make this the widest text the date takes.
  date->setText("2026/12/31 23:59:59");
  // With the cursor at the start and then at the end, a line edit that cannot show all its text
  // scrolls to keep the cursor visible, so the two grabs would differ.
  date->setCursorPosition(0);
  const QImage fromStart = date->grab().toImage();
  date->setCursorPosition(date->text().size());
  const QImage fromEnd = date->grab().toImage();
  // On failure, the message gives the text's width in pixels beside the field's width.
  EXPECT_TRUE(fromStart == fromEnd) << "text " << QFontMetrics(date->font()).horizontalAdvance(date->text())
                                    << " px in a field of " << date->width() << " px";
  // Nor is any of it cut at the field's edges: it leaves as much ink as
  // the text drawn with room to spare, give or take the antialiasing.
  auto ink = [](const QImage& image) {
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) sum += 255 - qGray(image.pixel(x, y));
    return sum;
  };
  // The reference is 40 pixels wider than the field and has the field's base colour, so centred
  // text is drawn whole.
  QImage free(date->width() + 40, date->height(), QImage::Format_RGB32);
  free.fill(date->palette().color(QPalette::Base));
  {
    // The painter is scoped so it ends before free is measured.
    QPainter painter(&free);
    painter.setFont(date->font());
    painter.setPen(date->palette().color(QPalette::Text));
    painter.drawText(free.rect(), Qt::AlignCenter, date->text());
  }
  // A two percent margin (ink/50) absorbs antialiasing. Text cut at an edge loses more ink than
  // that.
  EXPECT_NEAR(ink(fromEnd), ink(free), ink(free) / 50);
  // Not reached if an earlier ASSERT returns; only EXPECTs come before it here.
  QApplication::setFont(old);
}

// Opens a menu of the menu bar with Alt and its access key, then presses the
// item's access key in it.
void PressMenuKeys(QWidget* window, Qt::Key menu, Qt::Key item) {
  // Alt plus the menu's access key opens that menu from the menu bar as a popup.
  QTest::keyClick(window, menu, Qt::AltModifier);
  // The open menu is the active popup, so the item key must go to it, not to the window.
  QWidget* popup = QApplication::activePopupWidget();
  // ASSERT in this helper returns before the item key is sent.
  ASSERT_NE(popup, nullptr) << "Alt+" << QKeySequence(menu).toString().toStdString() << " opened no menu";
  // The item's access key runs its action, as Enter on the item would.
  QTest::keyClick(popup, item);
}

// Every access key of both menus must reach its command, and none of the keys may reach the memo.
TEST_F(MainWindowTest, MenuAccessKeysReachTheirCommands) {
  // No to every question, so printing and exiting stop after their question.
  dialogs = FakeDialogs(kNo);
  PressMenuKeys(window.get(), Qt::Key_F, Qt::Key_P);
  PressMenuKeys(window.get(), Qt::Key_F, Qt::Key_X);
  // Print and Exit each asked one question, and nothing else came.
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].text, u"印刷をしますか？");
  EXPECT_EQ(dialogs.shown[1].text, u"Mivonaを終了しますか？");

  // An empty help file, so the help opens without a missing-file box.
  testing::WriteBytes(dir / "Readme.txt", "");
  PressMenuKeys(window.get(), Qt::Key_H, Qt::Key_H);
  auto* help = window->findChild<HelpWindow*>("Helper");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  // Closed so the next Alt key reaches the main window's menu bar.
  help->close();

  // The version dialog is modal. This answer accepts it when it comes, so the exec inside the key
  // press returns.
  testing::ModalAnswer<QDialog> version([](QDialog* dialog) {
    EXPECT_EQ(dialog->objectName(), "dlgVersion");
    dialog->accept();
  });
  PressMenuKeys(window.get(), Qt::Key_H, Qt::Key_S);
  // Waits until the dialog has been answered or the answer has timed out.
  version.Wait();
  EXPECT_TRUE(version.answered());
  // The keys went to the menus only.
  EXPECT_EQ(MemoShown(), "");
}

// The clock's text is read on a timer, and each tick overwrites the date field and the pad's copy.
TEST_F(MainWindowTest, TheClockRefreshesTheDateEverySecond) {
  auto* date = Find<QLineEdit>("txtDate");
  // Text typed into the field does not survive the next tick.
  date->setText("typed");
  clock.text = u"2026/12/13 9:05:08";
  // 1500 ms is more than one tick of one second.
  EXPECT_TRUE(QTest::qWaitFor([&] { return date->text() != "typed"; }, 1500));
  EXPECT_EQ(date->text(), "2026/12/13 9:05:08");
  // The pad keeps the same date text as the field.
  EXPECT_EQ(pad.dateText, u"2026/12/13 9:05:08");
}

// Every command asks its own question, with the same style and title for all, and nothing runs
// when the answer is No.
TEST_F(MainWindowTest, EveryCommandAsksItsOwnQuestion) {
  struct Row {
    const char* control;
    const char16_t* question;
  };
  // No to every box, so no command goes past its question.
  dialogs = FakeDialogs(kNo);
  for (const Row& row :
       {Row{"btnInput", u"メモ内容にメッセージを追加しますか？"},
        Row{"btnNew", u"選択欄に表示されているメッセージを消去しますか？"},
        Row{"btnOpen", u"ファイルを読み込みますか？"}, Row{"btnPrint", u"印刷をしますか？"},
        Row{"btnClear", u"メモ内容を消去しますか？"}, Row{"btnExit", u"Mivonaを終了しますか？"},
        Row{"meiPrint", u"印刷をしますか？"}, Row{"meiExit", u"Mivonaを終了しますか？"}}) {
    // Cleared for each row, so each command is judged by the boxes it alone opened.
    dialogs.shown.clear();
    // meiPrint and meiExit are menu actions; the other rows are push buttons.
    if (auto* action = window->findChild<QAction*>(row.control))
      action->trigger();
    else
      Click(row.control);
    ASSERT_EQ(dialogs.shown.size(), 1u) << row.control;
    // Shown compares text, style and title together. The title keeps its trailing space.
    EXPECT_EQ(dialogs.shown[0], (FakeDialogs::Shown{row.question, 260, u"Mivona "})) << row.control;
  }
  // Unlocked, the save button asks too.
  Click("btnFileEnable");
  dialogs.shown.clear();
  // Only reachable after the unlock, since a disabled button takes no click.
  Click("btnSave");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, u"ファイルを書き込みますか？");
  // Each answer was No: nothing printed and the window still open.
  EXPECT_TRUE(printer.printed.empty());
  EXPECT_TRUE(window->isVisible());
}

// Adding a message builds it from the slot fields and appends it to the memo, and each new text
// becomes the top entry of its slot's list.
TEST_F(MainWindowTest, AddMessageComposesFromTheWidgets) {
  QTest::keyClicks(Find<QComboBox>("cmbWho"), "Tanaka");
  QTest::keyClicks(Find<QComboBox>("cmbTel"), "123");
  // All switches start checked, so this click unchecks switch 0, the date field's switch. The
  // message below has no date line.
  QTest::mouseClick(Find<QCheckBox>("chkSelect(0)"), Qt::LeftButton);
  QTest::keyClicks(Find<MemoEditor>("txtTextHyouji"), "note");
  Click("btnInput");
  // The memo typed before the message, then dashed rows around the parts of the filled slots. The
  // empty slots show no line of their own.
  EXPECT_EQ(
      MemoShown(),
      "note\n--------------------\n--------------------\nTanakaから\n連絡先：123\n--------------------\n");
  // The same message in the pad, with CR LF line ends.
  EXPECT_EQ(pad.memo.Text(),
            u"note\r\n--------------------\r\n--------------------\r\nTanakaから\r\n連絡先：123\r\n----------"
            u"----------\r\n");
  auto* who = Find<QComboBox>("cmbWho");
  // Tanaka is added at the top of cmbWho's two entries, making three.
  ASSERT_EQ(who->count(), 3);
  EXPECT_EQ(who->itemText(0), "Tanaka");
  EXPECT_EQ(who->currentText(), "Tanaka");
  EXPECT_EQ(Find<QComboBox>("cmbTel")->itemText(0), "123");

  // Picking an older entry keeps the list as it is.
  who->setCurrentIndex(2);
  Click("btnInput");
  EXPECT_EQ(who->count(), 3);
  EXPECT_EQ(who->itemText(2), "鈴木");
  EXPECT_EQ(who->currentText(), "鈴木");
}

TEST_F(MainWindowTest, TogglesAndClear) {
  // One button toggles all eight switches, and its caption says what the next press will do.
  Click("btnCheck");
  EXPECT_EQ(Find<QPushButton>("btnCheck")->text(), "チェック全選択");
  for (int i = 0; i < 8; ++i)
    EXPECT_FALSE(Find<QCheckBox>(QString("chkSelect(%1)").arg(i).toLatin1())->isChecked());
  Click("btnCheck");
  EXPECT_EQ(Find<QPushButton>("btnCheck")->text(), "チェック全解除");
  EXPECT_TRUE(Find<QCheckBox>("chkSelect(7)")->isChecked());

  // Unlocking enables btnSave and turns the caption into the lock command.
  Click("btnFileEnable");
  EXPECT_TRUE(Find("btnSave")->isEnabled());
  EXPECT_EQ(Find<QPushButton>("btnFileEnable")->text(), "書き込み禁止");
  // The pad keeps the lock as a float; 0 means unlocked.
  EXPECT_EQ(pad.writeLock, 0.0f);
  Click("btnFileEnable");
  EXPECT_FALSE(Find("btnSave")->isEnabled());
  EXPECT_EQ(Find<QPushButton>("btnFileEnable")->text(), "書き込み許可");

  QTest::keyClicks(Find<QComboBox>("cmbWho"), "A");
  QTest::keyClicks(Find<QComboBox>("cmbTel"), "T");
  // btnNew empties cmbWho but leaves cmbTel as typed.
  Click("btnNew");
  EXPECT_EQ(Find<QComboBox>("cmbWho")->currentText(), "");
  EXPECT_EQ(Find<QComboBox>("cmbTel")->currentText(), "T");

  QTest::keyClicks(Find<MemoEditor>("txtTextHyouji"), "memo");
  // Clears both the editor and the pad's memo.
  Click("btnClear");
  EXPECT_EQ(MemoShown(), "");
  EXPECT_EQ(pad.memo.Text(), u"");
}

// The printer gets the memo with CR LF line ends and one CR LF added after it, while the memo
// itself keeps none at its end.
TEST_F(MainWindowTest, PrintingSendsTheTypedMemoAndOneLineEnd) {
  auto* memo = Find<MemoEditor>("txtTextHyouji");
  QTest::keyClicks(memo, "abc");
  // Return in the editor gives the line end that becomes CR LF in the pad.
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClicks(memo, "def");
  Click("btnPrint");
  // The printed text ends in CR LF although the pad's memo does not.
  EXPECT_EQ(printer.printed, std::vector<std::u16string>{u"abc\r\ndef\r\n"});
  EXPECT_EQ(pad.memo.Text(), u"abc\r\ndef");

  // A printer that fails: the box, and its answer kept.
  printer.works = false;
  dialogs.shown.clear();
  window->findChild<QAction*>("meiPrint")->trigger();
  // The question first, then the failure box.
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[1], (FakeDialogs::Shown{u"印刷ができませんでした。", 48, u"印刷エラー"}));
  // The pad keeps the answer of the last box, here the failure box's.
  EXPECT_EQ(pad.lastAnswer, 1.0f);
  // The failed print adds nothing to printed, so only the first print remains.
  EXPECT_EQ(printer.printed.size(), 1u);
}

// No to the clear question keeps both the editor's text and the pad's.
TEST_F(MainWindowTest, ClearingAnsweredNoKeepsTheMemo) {
  QTest::keyClicks(Find<MemoEditor>("txtTextHyouji"), "keep me");
  // One No, for the clear question alone.
  dialogs.SetNextAnswers({kNo});
  Click("btnClear");
  EXPECT_EQ(MemoShown(), "keep me");
  EXPECT_EQ(pad.memo.Text(), u"keep me");
  // Only the question came, with no second box.
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

// Tab walks the controls in the documented order, which is not their order on screen, and wraps
// back to the memo.
TEST_F(MainWindowTest, TabWalksTheDocumentedOrder) {
  Click("btnFileEnable");  // btnSave takes the focus only while enabled
  // The walk starts from the memo, the last entry of the list.
  Find("txtTextHyouji")->setFocus();
  const QStringList expected{"objDriveBox",  "objDirBox",    "btnOpen",      "objFileBox",   "btnSave",
                             "txtFileName",  "cmbWhat",      "cmbDoing",     "cmbWhich",     "btnFileEnable",
                             "btnExit",      "txtDate",      "btnInput",     "cmbWho",       "cmbNotes",
                             "cmbWho2",      "btnNew",       "btnClear",     "cmbTel",       "chkSelect(0)",
                             "chkSelect(1)", "chkSelect(2)", "chkSelect(3)", "chkSelect(4)", "chkSelect(5)",
                             "chkSelect(6)", "chkSelect(7)", "btnCheck",     "btnPrint",     "txtTextHyouji"};
  QStringList seen;
  // One Tab per expected stop. After the last one the focus is back on the memo.
  for (qsizetype i = 0; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    // An editable combo box gives the focus to its line edit.
    if (focus && focus->objectName().isEmpty() && focus->parentWidget()) focus = focus->parentWidget();
    seen << (focus ? focus->objectName() : QString("(none)"));
  }
  EXPECT_EQ(seen, expected);
}

// The editor refuses typing past 10000 UTF-16 units with CR LF counted as two, but a command may
// still make the pad's memo longer.
TEST_F(MainWindowTest, TypingStopsAtTheLimitButCommandsDoNot) {
  auto* memo = Find<MemoEditor>("txtTextHyouji");
  // 9998 x's and CR LF make exactly 10000 units.
  pad.memo.Set(std::u16string(9998, u'x') + u"\r\n");
  dialogs.SetNextAnswers({kNo});
  Click("btnClear");  // a command that changes nothing shows the pad again
  memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo, "abc");
  // The three typed letters were refused, and the memo keeps its length of 10000.
  EXPECT_EQ(memo->MemoLength(), 10000);
  // The line end at the end is kept whole.
  EXPECT_TRUE(MemoShown().endsWith("\n"));
  // Adding a message is a command, so the limit does not stop it.
  Click("btnInput");
  EXPECT_GT(pad.memo.Text().size(), 10000u);
  // The first 10000 units are the memo as it stood, with the message after them.
  EXPECT_EQ(pad.memo.Text().substr(0, 10000), std::u16string(9998, u'x') + u"\r\n");
}

// Pasting into a memo near the limit takes only what fits and drops the rest.
TEST_F(MainWindowTest, PastingIsCutToTheLimit) {
  auto* memo = Find<MemoEditor>("txtTextHyouji");
  // 9990 units leave ten units of room.
  pad.memo.Set(std::u16string(9990, u'x'));
  dialogs.SetNextAnswers({kNo});
  Click("btnClear");
  memo->moveCursor(QTextCursor::End);
  QApplication::clipboard()->setText("01234\n6789abc");
  memo->paste();
  // The memo is full after the paste.
  EXPECT_EQ(memo->MemoLength(), 10000);
  // Ten characters of room: "01234", a line end (CR LF, two), then "678".
  EXPECT_TRUE(MemoShown().endsWith("xx01234\n678")) << MemoShown().right(20).toStdString();
}

// Drags mime onto the memo as a drop would come; true when the memo took it.
bool DropOnto(MemoEditor* memo, const QMimeData& mime) {
  // Synthetic events on the viewport, where a text editor takes drags, with no real drag under
  // way.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(memo->viewport(), &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(memo->viewport(), &drop);
  // A drop counts only if the enter event was accepted too.
  return enter.isAccepted() && drop.isAccepted();
}

// What a paste may find on the clipboard besides text. With no owner, X11
// hands over mime data without any format; an owner that goes away between
// listing its formats and sending one leaves formats that hold nothing.
class FormatsWithoutData : public QMimeData {
 public:
  // Lists two formats so that a paste looks for text in them.
  QStringList formats() const override { return {"text/plain", "text/html"}; }

 protected:
  // Every format yields an empty QVariant, so nothing is delivered.
  QVariant retrieveData(const QString&, QMetaType) const override { return {}; }
};

// Paste keys in every text field, with a clipboard that holds no text or nothing at all, must
// change nothing, open no box and end nothing.
TEST_F(MainWindowTest, PastingNothingOrNoTextLeavesEveryFieldAsItWas) {
  // Help is opened so that its text field is among the fields tried.
  testing::WriteBytes(dir / "Readme.txt", "help\r\n");
  window->findChild<QAction*>("meiHelp")->trigger();
  auto* help = window->findChild<HelpWindow*>("Helper");
  ASSERT_NE(help, nullptr);
  // The text fields of both windows, from the shared test support.
  const std::vector<QWidget*> fields = testing::TextFields(window.get(), help);
  // The paste goes at the end, so the expected text is the old text followed by what was pasted.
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
  // Only the last clip holds text. It shows that the keys do paste when there is text to paste.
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
  // Ctrl+V and Shift+Insert are both paste keys.
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_V, Qt::ControlModifier},
                                                            {Qt::Key_Insert, Qt::ShiftModifier}};
  for (const Clip& clip : clips) {
    for (const auto& [key, modifiers] : keys) {
      for (QWidget* field : fields) {
        // The clipboard takes ownership of the mime data it is given, so a new object is made for
        // every field.
        if (clip.make)
          QApplication::clipboard()->setMimeData(clip.make());
        else
          QApplication::clipboard()->clear();
        const QString before = testing::TextOf(field);
        field->setFocus();
        toEnd(field);
        // The key goes to the field directly, which has the focus from the setFocus just before.
        QTest::keyClick(field, key, modifiers);
        EXPECT_EQ(testing::TextOf(field), before + clip.pastes)
            << clip.name << " into " << testing::NameOf(field);
        // Restored so that each clip starts from the same text.
        testing::SetTextOf(field, before);
      }
    }
  }
  // No paste closed the window or opened a box.
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(dialogs.shown.empty());
}

// Dropping the date field on the memo appends the date text as it stands at the drop, on a line of
// its own after any text.
TEST_F(MainWindowTest, DateDropAppendsOnANewLine) {
  auto* memo = Find<MemoEditor>("txtTextHyouji");
  // The drag's mime data is built from the date field.
  const ControlDrag date(Find("txtDate"));
  QTest::mouseClick(Find<QCheckBox>("chkSelect(0)"), Qt::LeftButton);  // switches do not matter
  EXPECT_TRUE(DropOnto(memo, date));
  // Into an empty memo, the first drop adds no line end before the date.
  EXPECT_EQ(pad.memo.Text(), u"2026/12/13 9:05:07");
  Find<QLineEdit>("txtDate")->setText("later");  // the text as it is at the drop
  EXPECT_TRUE(DropOnto(memo, date));
  // The second drop starts on a new line, with CR LF in the pad.
  EXPECT_EQ(pad.memo.Text(), u"2026/12/13 9:05:07\r\nlater");
  EXPECT_EQ(MemoShown(), "2026/12/13 9:05:07\nlater");
  // Drops add no history entries: cmbWho keeps its two entries, and cmbWho2 and cmbTel stay empty.
  for (const char* name : {"cmbWho", "cmbWho2", "cmbTel"})
    EXPECT_EQ(Find<QComboBox>(name)->count(), name == std::string("cmbWho") ? 2 : 0);
}

// Only a drag started in this program may drop on the memo. Plain text, file URLs and the
// program's own type from another process are all refused.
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
    // Each mime's formats are printed when it was taken.
    EXPECT_FALSE(DropOnto(memo, *mime)) << mime->formats().join(' ').toStdString();
  }
  // A refused drop changes neither the editor nor the pad.
  EXPECT_EQ(MemoShown(), "");
  EXPECT_EQ(pad.memo.Text(), u"");
}

// Pressing inside a selection and moving starts a new selection instead of dragging the selected
// text.
TEST_F(MainWindowTest, PressingOnTheMemoSelectionSelectsAnewInsteadOfDragging) {
  auto* memo = Find<MemoEditor>("txtTextHyouji");
  QTest::keyClicks(memo, "abcdefghijklmnop");
  memo->selectAll();
  // The cursor rectangle at the document's start gives the first line's left edge and its middle
  // height.
  const QRect line = memo->cursorRect(QTextCursor(memo->document()));
  // The press lands after four characters and the release after eight.
  const QPoint inside(line.left() + memo->fontMetrics().horizontalAdvance("abcd"), line.center().y());
  const QPoint further(line.left() + memo->fontMetrics().horizontalAdvance("abcdefgh"), line.center().y());
  QTest::mousePress(memo->viewport(), Qt::LeftButton, {}, inside);
  // The first move goes past the drag distance, far enough that a drag of the selection would
  // start.
  QTest::mouseMove(memo->viewport(), inside + QPoint(QApplication::startDragDistance() + 2, 0));
  QTest::mouseMove(memo->viewport(), further);
  QTest::mouseRelease(memo->viewport(), Qt::LeftButton, {}, further);
  // The new selection runs from the press to the release, characters five to eight, and the text
  // is unchanged.
  EXPECT_EQ(memo->textCursor().selectedText(), "efgh");
  EXPECT_EQ(MemoShown(), "abcdefghijklmnop");
}

// A file list click sets the path, activation opens the file once saving is unlocked, and typing
// in the path field sets where a save goes.
TEST_F(MainWindowTest, FilesOpenAndSaveThroughTheLists) {
  auto* files = Find<QListWidget>("objFileBox");
  // Row 1 is b.txt in the sorted list.
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(1)).center());
  const QString bPath = QString::fromStdString(dir / "b.txt");
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text(), bPath);

  // Moving the selection with the keys counts as a click.
  files->setFocus();
  // Up moves to a.txt, and the path follows, as a click would make it.
  QTest::keyClick(files, Qt::Key_Up);
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text(), QString::fromStdString(dir / "a.txt"));

  // Locked: the second event only sets the path.
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(0)).center());
  // Still locked, the double click asks nothing and only sets the path again.
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(0)).center());
  EXPECT_EQ(pad.memoPath, FromQt(QString::fromStdString(dir / "a.txt")));
  EXPECT_TRUE(dialogs.shown.empty());
  Click("btnFileEnable");
  // Unlocked, Return on the highlighted file opens a.txt into the memo.
  QTest::keyClick(files, Qt::Key_Return);
  EXPECT_EQ(MemoShown(), "a\n");

  // Typing a path changes memoPath with each key; saving lists the new file.
  auto* path = Find<QLineEdit>("txtFileName");
  path->clear();
  // Each key updates the pad's path, so the final path is the whole typed path.
  QTest::keyClicks(path, QString::fromStdString(dir / "new.txt"));
  EXPECT_EQ(pad.memoPath, FromQt(QString::fromStdString(dir / "new.txt")));
  Click("btnSave");
  // The file gets the memo plus one CR LF, just as the printer did.
  EXPECT_EQ(testing::ReadBytes(dir / "new.txt"), "a\r\n\r\n");
  // The file list is refreshed after the save to show new.txt.
  EXPECT_EQ(files->count(), 3);

  // A failed open leaves the memo.
  path->setText(QString::fromStdString(dir.path().string()));
  Click("btnOpen");
  EXPECT_EQ(MemoShown(), "a\n");
  // The failure box is the last one shown, with its read-error title.
  EXPECT_EQ(dialogs.shown.back().title, u"読み込みエラー");
}

// The names of a folder that are not shown by a hidden dot.
std::set<std::string> VisibleNames(const std::filesystem::path& folder) {
  // A set, so two listings compare without regard to order.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string()[0] != '.') names.insert(entry.path().filename().string());
  return names;
}

// Names from a Windows archive keep their code page 932 bytes; others may
// hold bytes that no encoding decodes. Each is listed, opens and saves back
// to its own file.
TEST_F(MainWindowTest, NamesInCodePage932OrOtherBytesAreListedOpenedAndSavedInPlace) {
  // A folder name given as raw bytes, not as UTF-8.
  const std::string folder = dir / "\x83\x74\x83\x48\x83\x8B\x83\x5F";  // フォルダ
  std::filesystem::create_directory(folder);
  testing::WriteBytes(folder + "/c.txt", "c\r\n");
  testing::WriteBytes(dir / "\x83\x81\x83\x82.txt", "\x83\x81\x83\x82\r\n");  // メモ.txt holding メモ
  // 0xFF never occurs in UTF-8, so this name cannot be decoded.
  testing::WriteBytes(dir / "x\xFF.txt", "bad\r\n");
  auto* dirs = Find<QListWidget>("objDirBox");
  auto* files = Find<QListWidget>("objFileBox");
  auto* path = Find<QLineEdit>("txtFileName");
  const QString shownDir = QString::fromStdString(dir.path().string());
  // Choosing the shown folder again reads it anew.
  dirs->setFocus();
  // Activating the current folder re-reads it, so the files written after the window opened are
  // listed.
  QTest::keyClick(dirs, Qt::Key_Return);
  // Unlocked, so files can be opened and saved.
  Click("btnFileEnable");

  const struct {
    QString shown;
    std::string bytes;
    QString memo;
    std::string saved;
  } rows[] = {{"メモ.txt", dir / "\x83\x81\x83\x82.txt", "メモ\n", "\x83\x81\x83\x82\r\n\r\n"},
              {"x?.txt", dir / "x\xFF.txt", "bad\n", "bad\r\n\r\n"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.shown.toStdString());
    // Each row's shown name appears exactly once.
    const QList<QListWidgetItem*> found = files->findItems(row.shown, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    files->setFocus();
    files->setCurrentItem(found[0]);
    // The path field shows the folder and the shown name.
    EXPECT_EQ(path->text(), shownDir + "/" + row.shown);
    QTest::keyClick(files, Qt::Key_Return);
    EXPECT_EQ(MemoShown(), row.memo);
    // The visible names before the save.
    const std::set<std::string> before = VisibleNames(dir.path());
    Click("btnSave");
    // The save wrote the memo plus CR LF back to the file with the original bytes.
    EXPECT_EQ(testing::ReadBytes(row.bytes), row.saved);
    // The save made no new visible file beside the original.
    EXPECT_EQ(VisibleNames(dir.path()), before);
    // Four files: a.txt, b.txt and the two tested here.
    EXPECT_EQ(files->count(), 4);
  }

  // Matched by its end, as folder rows may carry leading spaces before the name.
  const QList<QListWidgetItem*> sub = dirs->findItems("フォルダ", Qt::MatchEndsWith);
  ASSERT_EQ(sub.size(), 1);
  dirs->setCurrentItem(sub[0]);
  QTest::keyClick(dirs, Qt::Key_Return);
  EXPECT_EQ(path->text(), shownDir + "/フォルダ");
  // The subfolder holds only c.txt.
  ASSERT_EQ(files->count(), 1);
  files->setCurrentRow(0);
  QTest::keyClick(files, Qt::Key_Return);
  EXPECT_EQ(MemoShown(), "c\n");
}

// Entering a listed subfolder lists its files. A drive that cannot be listed asks Retry or Cancel
// until cancelled, then everything is put back as it was.
TEST_F(MainWindowTest, FolderListChangesFolderAndDriveErrorRetries) {
  std::filesystem::create_directory(dir.path() / "sub");
  testing::WriteBytes(dir / "sub/c.txt", "c");
  auto* dirs = Find<QListWidget>("objDirBox");
  auto* drives = Find<QComboBox>("objDriveBox");
  QListWidgetItem* current = dirs->currentItem();
  ASSERT_NE(current, nullptr);
  QTest::keyClick(dirs, Qt::Key_Return);  // re-opens the current folder, which lists "sub"
  // The new subfolder is the last row of the list.
  QListWidgetItem* sub = dirs->item(dirs->count() - 1);
  // Trimmed because folder rows may be indented.
  ASSERT_TRUE(sub->text().trimmed() == "sub");
  dirs->setCurrentItem(sub);
  QTest::keyClick(dirs, Qt::Key_Return);
  // After entering a folder, the path field shows it without a trailing "/".
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text(), QString::fromStdString((dir.path() / "sub").string()));
  EXPECT_EQ(Find<QListWidget>("objFileBox")->count(), 1);

  // A drive that cannot be listed: Retry twice, then Cancel.
  const QString before = drives->currentText();
  const int folderRows = dirs->count();
  // A drive entry that names a folder which does not exist.
  drives->addItem("/nonexistent-drive");
  // Two Retries and then Cancel, so three error boxes in all.
  dialogs.SetNextAnswers({kRetry, kRetry, kCancel});
  dialogs.shown.clear();
  // Choosing the drive starts the listing and its error loop at once.
  drives->setCurrentIndex(drives->count() - 1);
  ASSERT_EQ(dialogs.shown.size(), 3u);
  // The error box has the same text and title, with style 53.
  EXPECT_EQ(dialogs.shown[2], (FakeDialogs::Shown{u"ドライブエラー", 53, u"ドライブエラー"}));
  // On Cancel the drive list goes back to the drive it showed before.
  EXPECT_EQ(drives->currentText(), before);
  EXPECT_EQ(dirs->count(), folderRows);
  // The Cancel answer is kept as 2.
  EXPECT_EQ(pad.lastAnswer, 2.0f);
}

// A cancelled drive error leaves the folder rows, the path, the pad's path and the file selection
// as they were.
TEST_F(MainWindowTest, DriveErrorCancelledKeepsTheListsThePathAndTheSelection) {
  auto* files = Find<QListWidget>("objFileBox");
  auto* drives = Find<QComboBox>("objDriveBox");
  auto* dirs = Find<QListWidget>("objDirBox");
  // Selects b.txt, row 1.
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(files->item(1)).center());
  const QString bPath = QString::fromStdString(dir / "b.txt");
  ASSERT_EQ(Find<QLineEdit>("txtFileName")->text(), bPath);
  QStringList folderRows;
  for (int i = 0; i < dirs->count(); ++i) folderRows << dirs->item(i)->text();
  const QString drive = drives->currentText();

  drives->addItem("/nonexistent-drive");
  dialogs.SetNextAnswers({kCancel});
  drives->setCurrentIndex(drives->count() - 1);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  // Cancel is kept as 2.
  EXPECT_EQ(pad.lastAnswer, 2.0f);
  EXPECT_EQ(drives->currentText(), drive);
  QStringList folderRowsAfter;
  for (int i = 0; i < dirs->count(); ++i) folderRowsAfter << dirs->item(i)->text();
  EXPECT_EQ(folderRowsAfter, folderRows);
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text(), bPath);
  EXPECT_EQ(pad.memoPath, FromQt(bPath));
  ASSERT_EQ(files->count(), 2);
  // The file list still highlights b.txt.
  EXPECT_TRUE(files->item(1)->isSelected());
  EXPECT_EQ(files->currentRow(), 1);
}

// Returning to the start drive shows the start folder, even when another folder on that drive was
// open before the drive changed.
TEST_F(MainWindowTest, BackOnTheStartDriveShowsTheStartFolder) {
  auto* drives = Find<QComboBox>("objDriveBox");
  auto* dirs = Find<QListWidget>("objDirBox");
  auto* files = Find<QListWidget>("objFileBox");
  auto* path = Find<QLineEdit>("txtFileName");
  const QString startDrive = drives->currentText();
  const QString start = QString::fromStdString(dir.path().string());
  // Somewhere else on the start drive first: going back shows the start
  // folder all the same, as a drive's current folder does.
  std::filesystem::create_directory(dir.path() / "sub");
  QTest::keyClick(dirs, Qt::Key_Return);  // re-reads the current folder, which now lists "sub"
  dirs->setCurrentRow(dirs->count() - 1);
  // Enters sub, so the start drive's last folder is no longer the start folder.
  QTest::keyClick(dirs, Qt::Key_Return);
  ASSERT_EQ(path->text(), start + "/sub");

  TempFolder other;
  testing::WriteBytes(other / "x.txt", "x");
  const QString otherRoot = QString::fromStdString(other.path().string());
  // A second temporary folder offered as another drive.
  drives->addItem(otherRoot);
  drives->setCurrentIndex(drives->count() - 1);
  // On the other drive, the path field shows its root.
  EXPECT_EQ(path->text(), otherRoot);
  ASSERT_EQ(files->count(), 1);
  EXPECT_EQ(files->item(0)->text(), "x.txt");

  // Back to the drive the window opened on.
  drives->setCurrentIndex(drives->findText(startDrive));
  // The path is the start folder, not sub.
  EXPECT_EQ(path->text(), start);
  EXPECT_EQ(pad.memoPath, FromQt(start));
  ASSERT_EQ(files->count(), 2);
  EXPECT_EQ(files->item(0)->text(), "a.txt");
  // The folder list highlights the start folder.
  EXPECT_EQ(dirs->currentItem()->text().trimmed(), QString::fromStdString(dir.path().filename().string()));
  EXPECT_TRUE(dialogs.shown.empty());
}

// With a style where one click activates items, the lists still take one click as selection only,
// and a double click or Enter as activation.
TEST_F(MainWindowTest, ListsTakeADoubleClickOrEnterAlsoWhereOneClickActivates) {
  auto* files = Find<QListWidget>("objFileBox");
  auto* dirs = Find<QListWidget>("objDirBox");
  // The fixture owns the style, so it outlives both lists.
  files->setStyle(listStyle.get());
  dirs->setStyle(listStyle.get());
  Click("btnFileEnable");  // unlocked, the second event asks to read the file
  const QPoint a = files->visualItemRect(files->item(0)).center();

  // One click only sets the path and opens nothing.
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, a);
  EXPECT_EQ(pad.memoPath, FromQt(QString::fromStdString(dir / "a.txt")));
  EXPECT_TRUE(dialogs.shown.empty()) << "one click opened the file";

  // No to every question, so opening stops at its question.
  dialogs = FakeDialogs(kNo);
  // The double click asks to read the file.
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, a);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, u"ファイルを読み込みますか？");
  // Enter asks the same question, a second box.
  QTest::keyClick(files, Qt::Key_Enter);
  EXPECT_EQ(dialogs.shown.size(), 2u);

  std::filesystem::create_directory(dir.path() / "sub");
  // Return re-reads the current folder, so "sub" appears as its last row.
  QTest::keyClick(dirs, Qt::Key_Return);  // re-reads the current folder, which now lists "sub"
  QListWidgetItem* sub = dirs->item(dirs->count() - 1);
  ASSERT_EQ(sub->text().trimmed(), "sub");
  const QPoint subPoint = dirs->visualItemRect(sub).center();
  // One click on the folder row does not enter it, so the path stays the start folder.
  QTest::mouseClick(dirs->viewport(), Qt::LeftButton, {}, subPoint);
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text(), QString::fromStdString(dir.path().string()));
  // The double click enters sub.
  QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, subPoint);
  EXPECT_EQ(Find<QLineEdit>("txtFileName")->text(), QString::fromStdString((dir.path() / "sub").string()));
}

// The exit command writes the histories only when it ends the program, and a close after it writes
// nothing more.
TEST_F(MainWindowTest, ExitButtonSavesOnceAndTheCloseAfterItNothing) {
  QSignalSpy ending(window.get(), &MainWindow::programEnding);
  const ino_t before = InodeOf(dir / "Mivona.dat");
  // Answered No, the program goes on and the history file is untouched.
  dialogs.SetNextAnswers({kNo});
  Click("btnExit");
  EXPECT_EQ(ending.count(), 0);
  EXPECT_EQ(InodeOf(dir / "Mivona.dat"), before);

  // A new entry makes the next save differ from the file read at start.
  QTest::keyClicks(Find<QComboBox>("cmbWho"), "new");
  Click("btnInput");
  Click("btnExit");
  // Answered by the default fake, the exit ends the program once.
  EXPECT_EQ(ending.count(), 1);
  const ino_t saved = InodeOf(dir / "Mivona.dat");
  EXPECT_NE(saved, before);
  // The new entry heads the saved file.
  EXPECT_EQ(testing::ReadBytes(dir / "Mivona.dat").substr(0, 5), "new\r\n");
  window->close();
  // The close after the exit leaves the file alone.
  EXPECT_EQ(InodeOf(dir / "Mivona.dat"), saved);
}

// The window's close button saves the history with no question and no box.
TEST_F(MainWindowTest, ClosingThroughTheFrameSavesOnceWithoutAsking) {
  const ino_t before = InodeOf(dir / "Mivona.dat");
  window->close();
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_NE(InodeOf(dir / "Mivona.dat"), before);
}

// A history that cannot be read is reported once, after the window shows, and is not written over
// at exit.
TEST_F(MainWindowTest, UnreadableHistoryIsReportedOnceShownAndNotOverwrittenAtExit) {
  // The fixture's window is destroyed first, so it does not save over the file.
  window.reset();
  std::filesystem::remove(dir / "Mivona.dat");
  // A directory where the history file should be makes the history unreadable.
  std::filesystem::create_directory(dir / "Mivona.dat");
  MemoPad fresh;
  MainWindow second(fresh, dialogs, clock, printer);
  // Loading finds the failure but opens no box yet.
  second.Load();
  EXPECT_TRUE(dialogs.shown.empty()) << "told before the window shows";
  second.show();
  // The box comes after the window shows, through the event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.shown.empty(); }, 2000));
  EXPECT_EQ(
      dialogs.shown[0],
      (FakeDialogs::Shown{u"履歴ファイル（Mivona.dat）が読み込めませんでした。終了時にも書き込みません。", 48,
                          u"読み込みエラー"}));
  // Closing opens no second box and leaves the directory in place.
  second.close();
  EXPECT_EQ(dialogs.shown.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Mivona.dat"));
}

// A failed history save is reported when the program's exit or close fails, but not when the
// session ends.
TEST_F(MainWindowTest, HistoriesThatCannotBeWrittenAreReportedAtTheFrameCloseButNotAtTheSessionEnd) {
  // The file was read at start; now nothing can be written in its place.
  std::filesystem::remove(dir / "Mivona.dat");
  // The file was read at start, so the window tries to save here.
  std::filesystem::create_directory(dir / "Mivona.dat");
  auto* who = Find<QComboBox>("cmbWho");
  QTest::keyClicks(who, "typed");
  // Yes to the exit question, so the save is tried and fails.
  dialogs.SetNextAnswers({kYes});
  Click("btnExit");
  ASSERT_EQ(dialogs.shown.size(), 2u);
  // Style 16, with the title the questions use.
  EXPECT_EQ(dialogs.shown[1], (FakeDialogs::Shown{u"終了できません。", 16, u"Mivona "}));
  EXPECT_EQ(who->currentText(), "typed") << "a failed save moved the field";

  QSignalSpy ending(window.get(), &MainWindow::programEnding);
  // At the session's end the save fails without a box, but the program still ends.
  window->SessionEnds();
  EXPECT_EQ(dialogs.shown.size(), 2u) << "a box at the session's end";
  EXPECT_EQ(ending.count(), 1);

  std::filesystem::remove(dir / "Mivona.dat");
  MemoPad other;
  MainWindow closed(other, dialogs, clock, printer);
  // This window loads while no history file exists.
  closed.Load();
  std::filesystem::create_directory(dir / "Mivona.dat");
  dialogs.shown.clear();
  // Closed through its frame, it tries to save and fails.
  closed.close();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  // This title lacks the trailing space of the questions' title.
  EXPECT_EQ(dialogs.shown[0], (FakeDialogs::Shown{u"履歴を保存できませんでした。", 16, u"Mivona"}));
}

// The session's end saves the histories once and closes the help window; a second session end
// after a close writes nothing.
TEST_F(MainWindowTest, TheSessionEndSavesTheHistoriesOnceAndClosesTheHelp) {
  QTest::keyClicks(Find<QComboBox>("cmbWho"), "new");
  Click("btnInput");
  // The help is opened so that the session end has it to close.
  window->findChild<QAction*>("meiHelp")->trigger();
  // The help's missing-file box is cleared.
  dialogs.shown.clear();
  QSignalSpy ending(window.get(), &MainWindow::programEnding);
  const ino_t before = InodeOf(dir / "Mivona.dat");
  window->SessionEnds();
  // The session end ends the program once.
  EXPECT_EQ(ending.count(), 1);
  EXPECT_NE(InodeOf(dir / "Mivona.dat"), before);
  // The saved file starts with the new entry.
  EXPECT_EQ(testing::ReadBytes(dir / "Mivona.dat").substr(0, 5), "new\r\n");
  EXPECT_FALSE(window->findChild<HelpWindow*>("Helper") &&
               window->findChild<HelpWindow*>("Helper")->isVisible());
  const ino_t saved = InodeOf(dir / "Mivona.dat");
  window->close();
  // A second session end after the close saves nothing more.
  window->SessionEnds();
  EXPECT_EQ(InodeOf(dir / "Mivona.dat"), saved) << "saved a second time";
}

// A message is written to the recovery journal before the next event, and typing follows within
// two seconds.
TEST_F(MainWindowTest, AMessageIsInTheJournalAtOnceAndTypingSoonAfter) {
  // Reads and parses the journal afresh on every call.
  auto kept = [&] { return ParseJournal(testing::ReadBytes(dir / kJournalFileName)); };
  // The journal file is created once the window has started.
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(dir / kJournalFileName); }, 2000));
  QTest::keyClicks(Find<QComboBox>("cmbWho"), "Kato");
  Click("btnInput");
  // Before any other event is handled.
  ASSERT_TRUE(kept().memo.has_value());
  // The journal's memo equals the pad's memo.
  EXPECT_EQ(*kept().memo, pad.memo.Text());
  // The one new phrase, in the who slot.
  EXPECT_EQ(kept().phrases, (std::vector<RecordedPhrase>{{kWho, u"Kato"}}));

  auto* memo = Find<MemoEditor>("txtTextHyouji");
  memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo, "typed");
  // The typing is not yet in the journal.
  EXPECT_EQ(*kept().memo, pad.memo.Text()) << "written on the keystroke's own path";
  const std::u16string typed = pad.memo.Text() + u"typed";
  QElapsedTimer since;
  since.start();
  // The typing reaches the journal within two seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return kept().memo == typed; }, 2000));
  EXPECT_LT(since.elapsed(), 2000);
}

// Shift+Delete in the open list removes the highlighted entry from the history, with one
// rowsRemoved and a single highlight move; plain Delete does nothing.
TEST_F(MainWindowTest, ShiftDeleteInTheOpenListRemovesTheHighlightedEntry) {
  auto kept = [&] { return ParseJournal(testing::ReadBytes(dir / kJournalFileName)).phrases; };
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(dir / kJournalFileName); }, 2000));
  // Added to the pad's slot directly; the combo box shows it only once the pad is shown again.
  pad.slots[kWho].AddEntry(u"佐藤");
  dialogs.SetNextAnswers({kNo});
  Click("btnClear");  // shows the pad, and with it the new entry
  auto* who = Find<QComboBox>("cmbWho");
  // Two history entries and the new one.
  ASSERT_EQ(who->count(), 3);
  who->lineEdit()->setFocus();
  // Typed text that the removals must not disturb.
  QTest::keyClicks(who->lineEdit(), "Kato");

  who->showPopup();
  QAbstractItemView* list = who->view();
  // The popup shows through the event loop, so the test waits for it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 2000));
  // Row 1 is highlighted, the entry to remove.
  list->setCurrentIndex(who->model()->index(1, 0));
  // Screen readers hear what the list view tells them of its model and its
  // highlight: one row removed, then the one entry highlighted after it.
  QSignalSpy removedRows(who->model(), &QAbstractItemModel::rowsRemoved);
  // A reset would stand for a rebuilt model rather than one row removed.
  QSignalSpy reset(who->model(), &QAbstractItemModel::modelReset);
  std::vector<int> highlights;
  QObject::connect(list->selectionModel(), &QItemSelectionModel::currentChanged, list,
                   [&](const QModelIndex& now) { highlights.push_back(now.row()); });
  QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
  // Row 1 is gone, and the entry that was after it moves up into its place.
  EXPECT_EQ(pad.slots[kWho].Entries(), (std::vector<std::u16string>{u"田中", u"佐藤"}));
  // The journal holds the removed text and its row.
  EXPECT_EQ(kept(), (std::vector<RecordedPhrase>{{kWho, u"鈴木", 1}})) << "not on disk before the next event";
  ASSERT_EQ(who->count(), 2);
  EXPECT_TRUE(list->isVisible());
  // The list stays open and highlights the entry that moved into row 1.
  EXPECT_EQ(list->currentIndex().row(), 1) << "the next entry is highlighted";
  // The field keeps the typed text.
  EXPECT_EQ(who->currentText(), "Kato");
  ASSERT_EQ(removedRows.count(), 1);
  // The removed row is 1.
  EXPECT_EQ(removedRows[0][1].toInt(), 1);
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(highlights.back(), 1);
  // Exactly one real row was highlighted on the way, not a passing highlight of another entry.
  EXPECT_EQ(std::count_if(highlights.begin(), highlights.end(), [](int row) { return row >= 0; }), 1)
      << "another entry was highlighted on the way";

  // Delete without Shift removes nothing; at the end the entry before is highlighted.
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(who->count(), 2);
  // Row 1, now the last row, is removed, so the highlight moves to row 0.
  QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(pad.slots[kWho].Entries(), std::vector<std::u16string>{u"田中"});
  EXPECT_EQ(list->currentIndex().row(), 0);
  // The only entry: the list is empty, and closes.
  QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
  EXPECT_EQ(pad.slots[kWho].EntryCount(), 0u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 2000));
  EXPECT_EQ(who->currentText(), "Kato");
  // Three removals, three journal records.
  EXPECT_EQ(kept().size(), 3u);

  // Ctrl+Z still undoes the typing, not a removal.
  QTest::keyClick(who->lineEdit(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NE(who->currentText(), "Kato");
  EXPECT_EQ(pad.slots[kWho].EntryCount(), 0u);

  // The exit writes the lists without the entries.
  Click("btnExit");
  MemoPad reloaded;
  // A fresh pad loaded from disk has no entries in the who slot.
  ASSERT_EQ(LoadPhraseHistory(reloaded), HistoryLoad::kLoaded);
  EXPECT_EQ(reloaded.slots[kWho].EntryCount(), 0u);
}

// The field's context menu adds an item that removes the entry equal to the field's text and one
// that puts the last removed entry back, after Qt's own items.
TEST_F(MainWindowTest, TheFieldMenuRemovesTheEntryOfItsTextAndPutsItBack) {
  // The toolkit's own texts in Japanese, as the program loads them.
  const QLocale old;
  // The locale is set only while the application prepares its translations, then put back.
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  PrepareApplication(*qApp);
  QLocale::setDefault(old);
  auto kept = [&] { return ParseJournal(testing::ReadBytes(dir / kJournalFileName)).phrases; };
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(dir / kJournalFileName); }, 2000));
  auto* who = Find<QComboBox>("cmbWho");
  QLineEdit* field = who->lineEdit();
  // Opens the field's menu as a right click does; gives its items' texts
  // and whether each is enabled.
  auto openMenu = [&]() -> QMenu* {
    QContextMenuEvent event(QContextMenuEvent::Mouse, field->rect().center(),
                            field->mapToGlobal(field->rect().center()));
    QApplication::sendEvent(field, &event);
    // The menu shown is the active popup.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  };
  auto items = [](const QMenu* menu) {
    // Separators are left out, so only the items and whether each is enabled are compared.
    std::vector<std::pair<QString, bool>> texts;
    for (const QAction* action : menu->actions())
      if (!action->isSeparator()) texts.emplace_back(action->text(), action->isEnabled());
    return texts;
  };
  // The expected item texts, with their "&" access keys.
  const QString removeItem = "この候補を履歴から削除(&D)";
  const QString undoItem = "削除した候補を元に戻す(&Z)";

  field->setFocus();
  QInputMethodEvent typed;  // Japanese comes from an input method
  typed.setCommitString("鈴木");
  // The commit string puts the text in the field as a finished input-method result.
  QApplication::sendEvent(field, &typed);
  QMenu* menu = openMenu();
  ASSERT_NE(menu, nullptr);
  auto shown = items(menu);
  // Qt's own items first, as Qt gives them.
  std::unique_ptr<QMenu> standard(field->createStandardContextMenu());
  auto expected = items(standard.get());
  EXPECT_TRUE(std::any_of(expected.begin(), expected.end(),
                          [](const auto& item) { return item.first.contains("コピー"); }))
      << "the standard items are not in Japanese: " << expected.front().first.toStdString();
  // After Qt's items, removal is enabled because the text is in the list, and undo is disabled
  // because nothing has been removed yet.
  expected.emplace_back(removeItem, true);
  expected.emplace_back(undoItem, false);
  EXPECT_EQ(shown, expected);
  // 'd' is the removal item's access key.
  QTest::keyClick(menu, 'd');
  EXPECT_EQ(pad.slots[kWho].Entries(), std::vector<std::u16string>{u"田中"});
  EXPECT_EQ(who->count(), 1);
  // The field keeps its text; only the list entry goes.
  EXPECT_EQ(field->text(), "鈴木");
  // The journal records the removed text and its row.
  EXPECT_EQ(kept(), (std::vector<RecordedPhrase>{{kWho, u"鈴木", 1}}));

  menu = openMenu();
  ASSERT_NE(menu, nullptr);
  shown = items(menu);
  // The second last item is removal, now disabled because the text is no longer in the list.
  EXPECT_EQ(shown[shown.size() - 2], std::make_pair(removeItem, false)) << "the text is in the list no more";
  EXPECT_EQ(shown.back(), std::make_pair(undoItem, true));
  // 'z' restores the entry.
  QTest::keyClick(menu, 'z');
  EXPECT_EQ(pad.slots[kWho].Entries(), (std::vector<std::u16string>{u"田中", u"鈴木"}));
  EXPECT_EQ(who->count(), 2);
  // The entry returns to row 1, where it was.
  EXPECT_EQ(who->itemText(1), "鈴木");
  EXPECT_EQ(field->text(), "鈴木");
  // Undoing the removal takes its record off the journal.
  EXPECT_TRUE(kept().empty());

  // Another slot has nothing to undo; the field's text decides what the item removes.
  auto* tel = Find<QComboBox>("cmbTel");
  field = tel->lineEdit();
  menu = openMenu();
  ASSERT_NE(menu, nullptr);
  shown = items(menu);
  // cmbTel's field is empty, and no entry matches it, so removal is disabled.
  EXPECT_EQ(shown[shown.size() - 2], std::make_pair(removeItem, false));
  // This slot has removed nothing, so its undo is disabled.
  EXPECT_EQ(shown.back(), std::make_pair(undoItem, false));
  menu->close();
}

// Text reaches a slot field by every way a user has; none leaves a line break in it.
TEST_F(MainWindowTest, SlotFieldsHoldOneLineHoweverTextArrives) {
  // Paste, drop, input-method commit and a pick from the list all go through the same rule for
  // line breaks.
  auto* who = Find<QComboBox>("cmbWho");
  struct Case {
    const char* way;
    QString text;
    QString expected;
  };
  // Each way puts the text into cmbWho's field.
  const auto paste = [&](const QString& text) {
    QApplication::clipboard()->setText(text);
    who->lineEdit()->paste();
  };
  // A drop onto the combo box's line edit.
  const auto drop = [&](const QString& text) {
    QMimeData mime;
    mime.setText(text);
    const QPoint at = who->lineEdit()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(who->lineEdit(), &enter);
    QDropEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(who->lineEdit(), &event);
  };
  // The commit string as an input method sends it.
  const auto commit = [&](const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(who->lineEdit(), &event);
  };
  // Adds an entry at the top with the given text, shows the pad again, and picks that entry.
  const auto pick = [&](const QString& text) {
    // AddEntry inserts at row 0, so index 0 is the entry just made.
    pad.slots[kWho].AddEntry(FromQt(text), 0);
    dialogs.SetNextAnswers({kNo});
    Click("btnClear");  // shows the pad, and with it the new entry
    who->setCurrentIndex(0);
  };
  for (const auto& [way, act] : std::vector<std::pair<const char*, std::function<void(const QString&)>>>{
           {"paste", paste}, {"drop", drop}, {"commit", commit}, {"pick", pick}}) {
    // A trailing break is dropped ("田中\n" gives "田中"), a CR LF pair becomes one space ("x\r\n,"
    // gives "x ,"), and a run of breaks likewise becomes one space, with leading and trailing
    // breaks dropped.
    for (const Case& c : {Case{way, "田中\n", "田中"}, Case{way, "x\r\n,", "x ,"},
                          Case{way, "\u2028a\u2029\n\rb\r", "a b"}}) {
      // Each case starts from an empty field.
      who->clearEditText();
      act(c.text);
      EXPECT_EQ(who->currentText(), c.expected) << way << ": " << c.text.toStdString();
    }
  }

  // The list entries made up above have line breaks no real entry can have.
  while (pad.slots[kWho].EntryCount() > 2) pad.slots[kWho].RemoveEntry(0);

  // A pasted line end never reaches the message or the history file.
  who->clearEditText();
  // The pasted break becomes a space, so the slot's text is "x ,".
  paste("x\n,");
  // A phone entry, so cmbTel has something to save.
  Find<QComboBox>("cmbTel")->setEditText("内線5");
  Click("btnInput");
  // The message has no break inside the name line.
  EXPECT_NE(pad.memo.Text().find(u"\r\nx ,から\r\n"), std::u16string::npos);
  EXPECT_EQ(pad.slots[kWho].Entry(0), u"x ,");
  // The exit writes the history file.
  Click("btnExit");
  MemoPad reloaded;
  ASSERT_EQ(LoadPhraseHistory(reloaded), HistoryLoad::kLoaded);
  // The saved entry kept its space and has no break.
  EXPECT_EQ(reloaded.slots[kWho].Entry(0), u"x ,");
  EXPECT_EQ(reloaded.slots[kTel].Entries(), std::vector<std::u16string>{u"内線5"});
}

// Every way a line break enters the memo ends as CR LF in the pad.
TEST_F(MainWindowTest, EveryLineBreakInTheMemoIsCrLf) {
  auto* memo = Find<MemoEditor>("txtTextHyouji");
  QTest::keyClicks(memo, "a");
  // Shift+Return puts a line separator, not a paragraph break, into the editor.
  QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(memo, "b");
  // A line separator, a paragraph separator and a bare CR, each of which becomes CR LF.
  QApplication::clipboard()->setText("\u2028c\u2029d\re");
  memo->paste();
  QInputMethodEvent event;
  event.setCommitString("\u2028f");
  QApplication::sendEvent(memo, &event);
  dialogs.SetNextAnswers({kNo});
  Click("btnClear");  // takes the memo from the editor
  EXPECT_EQ(pad.memo.Text(), u"a\r\nb\r\nc\r\nd\r\ne\r\nf");
  // The editor's length counts each line end as two, the same as the pad's text.
  EXPECT_EQ(memo->MemoLength(), static_cast<int>(pad.memo.Text().size()));
}

// The help window reads its file when it is created, not when it is brought forward; after it is
// closed and deleted, opening it again reads the file anew.
TEST_F(MainWindowTest, HelpReadsTheFileWhenItOpensNotWhenRaised) {
  testing::WriteBytes(dir / "Readme.txt", "\x83\x77\x83\x8B\x83\x76\r\nline 2");  // ヘルプ
  window->findChild<QAction*>("meiHelp")->trigger();
  // The pad marks the help as open.
  EXPECT_EQ(pad.hlp, 1.0f);
  auto* help = window->findChild<HelpWindow*>("Helper");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_FALSE(help->isModal());
  auto* text = help->findChild<QPlainTextEdit*>("txtHelp");
  // The file's CR LF shows as a newline, and one newline is added at the end.
  EXPECT_EQ(text->toPlainText(), "ヘルプ\nline 2\n");

  testing::WriteBytes(dir / "Readme.txt", "changed");
  // A second trigger raises the same window and does not re-read the changed file.
  window->findChild<QAction*>("meiHelp")->trigger();
  EXPECT_EQ(window->findChildren<HelpWindow*>().size(), 1);
  EXPECT_EQ(text->toPlainText(), "ヘルプ\nline 2\n");

  QTest::mouseClick(help->findChild<QPushButton*>("cmdExit"), Qt::LeftButton);
  QTest::qWait(0);
  // Closing the window schedules its deletion; the deferred deletes run here.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window->findChild<HelpWindow*>("Helper"), nullptr);
  // The pad's help mark is unchanged after the close.
  EXPECT_EQ(pad.hlp, 1.0f);
  window->findChild<QAction*>("meiHelp")->trigger();
  // The new window reads the changed file.
  EXPECT_EQ(window->findChild<HelpWindow*>("Helper")->findChild<QPlainTextEdit*>("txtHelp")->toPlainText(),
            "changed\n");
  // Neither reading opened a box.
  EXPECT_TRUE(dialogs.shown.empty());

  // Both exit paths close it.
  window->close();
  EXPECT_FALSE(window->findChild<HelpWindow*>("Helper") &&
               window->findChild<HelpWindow*>("Helper")->isVisible());
}

// Tab in the help text moves the focus to the close button and types no tab character.
TEST_F(MainWindowTest, TabInTheHelpTextMovesTheFocus) {
  testing::WriteBytes(dir / "Readme.txt", "help\r\n");
  window->findChild<QAction*>("meiHelp")->trigger();
  auto* help = window->findChild<HelpWindow*>("Helper");
  ASSERT_NE(help, nullptr);
  auto* text = help->findChild<QPlainTextEdit*>("txtHelp");
  EXPECT_EQ(help->focusWidget(), text);
  QTest::keyClick(text, Qt::Key_Tab);
  EXPECT_EQ(help->focusWidget(), help->findChild<QPushButton*>("cmdExit"));
  EXPECT_EQ(text->toPlainText(), "help\n");
}

// A missing help file opens a read-error box, and the help window still opens with empty text.
TEST_F(MainWindowTest, MissingHelpFileSaysSoAndOpensEmpty) {
  // No Readme.txt was written in this folder.
  window->findChild<QAction*>("meiHelp")->trigger();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0],
            (FakeDialogs::Shown{u"ファイルが読み込めませんでした。", 48, u"読み込みエラー"}));
  auto* help = window->findChild<HelpWindow*>("Helper");
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->findChild<QPlainTextEdit*>("txtHelp")->toPlainText(), "");
}

// The version dialog is modal and names the version in a 20.25-point font; once it is closed, no
// modal window is left.
TEST_F(MainWindowTest, VersionDialogIsModalAndNamesTheVersion) {
  QString name, title;
  double points = 0;
  bool modal = false;
  // Runs inside the dialog's modal loop, reads what it needs, then presses OK.
  testing::ModalAnswer<QDialog> answer([&](QDialog* dialog) {
    modal = dialog->isModal();
    title = dialog->windowTitle();
    auto* label = dialog->findChild<QLabel*>("labPrName");
    name = label->text();
    points = label->font().pointSizeF();
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnVerOk"), Qt::LeftButton);
  });
  // The trigger returns only after the answer ends the modal loop.
  window->findChild<QAction*>("meiVaresion")->trigger();
  EXPECT_TRUE(answer.answered());
  EXPECT_TRUE(modal);
  EXPECT_EQ(title, "ﾊﾞｰｼﾞｮﾝ情報");
  EXPECT_EQ(name, "Mivona  ver1.3");
  EXPECT_DOUBLE_EQ(points, 20.25);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The cursor the program shows over its windows: the override cursor's
// shape, or -1 for none.
int ShownCursor() {
  // The shape of the top override cursor, or -1 when none is set.
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor ? cursor->shape() : -1;
}

// Answers as FakeDialogs does and notes the cursor shown as each box comes.
class CursorNotingDialogs : public FakeDialogs {
 public:
  using FakeDialogs::FakeDialogs;
  // Notes the cursor at the moment each box comes, then answers as the base fake does.
  int MessageBox(const std::u16string& text, int style, const std::u16string& title) override {
    cursors.push_back(ShownCursor());
    return FakeDialogs::MessageBox(text, style, title);
  }
  std::vector<int> cursors;
};

// A printer that fails, noting the cursor shown while it is printing.
class CursorNotingPrinter : public FakePrinter {
 public:
  // Starts as a failing printer, so each print is followed by its failure box.
  CursorNotingPrinter() { works = false; }
  // Notes the cursor while printing, then lets the base record the attempt.
  bool PrintDocument(const std::u16string& text) override {
    cursors.push_back(ShownCursor());
    return FakePrinter::PrintDocument(text);
  }
  std::vector<int> cursors;
};

// Uses the cursor-noting fakes, so each box and each print records the cursor shown at that
// moment.
class WaitCursorTest : public ::testing::Test,
                       protected testing::WindowInFolder<CursorNotingDialogs, CursorNotingPrinter> {
 protected:
  void SetUp() override {
    // A shorter history than MainWindowTest's, and a.txt for the file-list case to open.
    testing::WriteBytes(dir / "Mivona.dat", "\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n");
    testing::WriteBytes(dir / "a.txt", "a\r\n");
    ASSERT_TRUE(Open());
  }
  // A shorthand over the base lookup.
  QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
};

// Every command that can take long on a large memo shows the wait cursor
// from its question to its end, failures included, and leaves none behind;
// the others show none.
TEST_F(WaitCursorTest, LongCommandsShowItUntilTheyEndAndOthersNever) {
  // Commands that can take long on a big memo show the wait cursor from their question to their
  // end, failures included; btnNew shows none, and none is left behind.
  auto* path = window->findChild<QLineEdit*>("txtFileName");
  auto* files = window->findChild<QListWidget*>("objFileBox");
  // Triggers a menu action by its name.
  auto trigger = [this](const char* name) { window->findChild<QAction*>(name)->trigger(); };
  struct Case {
    const char* command;
    std::function<void()> give;
    bool takesLong;
  };
  const Case cases[] = {
      {"btnInput", [&] { Click("btnInput"); }, true},
      // A path that is a folder: opening fails and says so.
      {"btnOpen",
       [&] {
         path->setText(QString::fromStdString(dir.path().string()));
         Click("btnOpen");
       },
       true},
      {"btnSave",
       [&] {
         // Unlocked only for this case and locked again, so the later cases start locked.
         Click("btnFileEnable");
         path->setText(QString::fromStdString(dir.path().string()));
         Click("btnSave");
         Click("btnFileEnable");
       },
       true},
      {"btnPrint", [&] { Click("btnPrint"); }, true},
      {"meiPrint", [&] { trigger("meiPrint"); }, true},
      {"btnClear", [&] { Click("btnClear"); }, true},
      // Answered No: the program goes on.
      {"btnExit",
       [&] {
         dialogs.SetNextAnswers({kNo});
         Click("btnExit");
       },
       true},
      {"meiExit",
       [&] {
         dialogs.SetNextAnswers({kNo});
         trigger("meiExit");
       },
       true},
      // Enter on a file opens it once saving is unlocked.
      {"objFileBox",
       [&] {
         // Unlocked to open and locked again afterwards.
         Click("btnFileEnable");
         files->setCurrentRow(0);
         QTest::keyClick(files, Qt::Key_Return);
         Click("btnFileEnable");
       },
       true},
      {"btnNew", [&] { Click("btnNew"); }, false},
  };
  // Counts print attempts over all the cases.
  std::size_t printed = 0;
  for (const Case& c : cases) {
    dialogs.cursors.clear();
    printer.cursors.clear();
    c.give();
    // A case that asks nothing would pass its cursor checks without checking anything.
    ASSERT_FALSE(dialogs.cursors.empty()) << c.command << " asked nothing";
    // -1: no override cursor.
    const int during = c.takesLong ? Qt::WaitCursor : -1;
    for (int cursor : dialogs.cursors) EXPECT_EQ(cursor, during) << c.command;
    for (int cursor : printer.cursors) EXPECT_EQ(cursor, during) << c.command;
    printed += printer.cursors.size();
    // The wait cursor was taken down after the command ended.
    EXPECT_EQ(ShownCursor(), -1) << c.command << " left a cursor behind";
  }
  // Two prints, from btnPrint and meiPrint.
  EXPECT_EQ(printed, 2u);
  // After the file-list case, the pad holds a.txt's content, so that case did open the file.
  EXPECT_EQ(pad.memo.Text(), u"a\r\n") << "the file list did not open the file";
}

// A real box that a long command opens shows the normal cursor over the wait
// cursor, which comes back for the rest of the work.
TEST_F(WaitCursorTest, ItsBoxesShowTheNormalCursor) {
  // Real message boxes, answered by the timer below.
  QtDialogs real;
  MemoPad otherPad;
  MainWindow other(otherPad, real, clock, printer);
  // Boxes open over this window.
  real.SetParent(&other);
  other.Load();
  std::vector<int> inBoxes;
  QElapsedTimer time;
  time.start();
  // Polls every 10 ms for the active modal box.
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    // The cursor seen inside the box.
    inBoxes.push_back(ShownCursor());
    // Yes to the question, OK to the failure; anything else is closed after a while.
    if (auto* yes = box->findChild<QAbstractButton*>(QString::number(kYes)))
      yes->click();
    else if (auto* ok = box->findChild<QAbstractButton*>(QString::number(kOk)))
      ok->click();
    else if (time.elapsed() > 5000)
      box->close();
  });
  answerer.start(10);
  // The click returns once printing and both boxes are done.
  QTest::mouseClick(other.findChild<QPushButton*>("btnPrint"), Qt::LeftButton);
  answerer.stop();
  // Both boxes show the arrow over the wait cursor.
  EXPECT_EQ(inBoxes, (std::vector<int>{Qt::ArrowCursor, Qt::ArrowCursor}));  // the question, the failure
  // The wait cursor is back while the printer works.
  EXPECT_EQ(printer.cursors, std::vector<int>{Qt::WaitCursor});
  EXPECT_EQ(ShownCursor(), -1);
}

// With a Japanese default locale, preparing the application loads Qt's own translations, so a Qt
// text such as the line edit's Copy becomes Japanese.
TEST(Application, ToolkitTextsAreJapaneseUnderAJapaneseLocale) {
  const QLocale old;
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  PrepareApplication(*qApp);
  const QString copy = QCoreApplication::translate("QLineEdit", "&Copy");
  // Put back before checking, so a failure cannot leave the locale changed.
  QLocale::setDefault(old);
  EXPECT_TRUE(copy.contains("コピー")) << copy.toStdString();
}

// The general date follows the locale. The Japanese form is year/month/day with the time after it,
// and the US form is a short date with a 12-hour clock.
TEST(GeneralDate, FollowsTheLocale) {
  const QLocale japanese(QLocale::Japanese, QLocale::Japan);
  EXPECT_EQ(FormatGeneralDate(QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7)), japanese),
            "2026/12/13 9:05:07");
  // Month and day keep two digits; the hour has none to spare.
  EXPECT_EQ(FormatGeneralDate(QDateTime(QDate(2027, 1, 2), QTime(8, 4, 3)), japanese), "2027/01/02 8:04:03");
  // A time of exactly midnight drops the time part.
  EXPECT_EQ(FormatGeneralDate(QDateTime(QDate(2026, 12, 13), QTime(0, 0, 0)), japanese), "2026/12/13");
  // One second past midnight shows the time with hour 0.
  EXPECT_EQ(FormatGeneralDate(QDateTime(QDate(2026, 12, 13), QTime(0, 0, 1)), japanese),
            "2026/12/13 0:00:01");
  EXPECT_EQ(FormatGeneralDate(QDateTime(QDate(2026, 1, 2), QTime(15, 4, 5)),
                              QLocale(QLocale::English, QLocale::UnitedStates)),
            "1/2/26 3:04:05 PM");
}

// CR LF becomes "\n" for the editor, and the editor's raw text converts back to the same memo.
TEST(MemoText, ConvertsLineEndsBothWays) {
  const std::u16string memo = u"a\r\n\r\n田中\r\nb";
  EXPECT_EQ(MemoToEditorText(memo), "a\n\n田中\nb");
  QPlainTextEdit editor;
  editor.setPlainText(MemoToEditorText(memo));
  // The raw text has the document's paragraph separators, which EditorTextToMemo turns back into
  // CR LF.
  EXPECT_EQ(EditorTextToMemo(editor.document()->toRawText()), memo);
}

using MessageBoxAnswer = testing::ModalAnswer<QMessageBox>;

// A ModalAnswer fails the test when no box of its type comes within its wait, here 100 ms.
TEST(ModalAnswer, FailsTheTestWhenNoBoxComes) {
  EXPECT_NONFATAL_FAILURE({ MessageBoxAnswer answer([](QMessageBox*) {}, 100); },
                          "no modal QMessageBox came");
  // A modal window of another kind is closed rather than waited on for ever.
  EXPECT_NONFATAL_FAILURE(
      {
        MessageBoxAnswer answer([](QMessageBox*) {}, 100);
        QDialog other;
        other.exec();
      },
      "no modal QMessageBox came");
}

// Each style's buttons map to their return codes and icons, whether a button is clicked or Return
// or Escape is pressed.
TEST(QtDialogs, ReturnCodesFollowTheButtons) {
  struct Case {
    int style;
    QString button;  // clicked; empty: the key is pressed
    int key;
    int code;
    QMessageBox::Icon icon;
  };
  QtDialogs dialogs;
  // Return takes the default button, No for style 260 and OK for 16. Escape gives Cancel for 53
  // and OK for 48.
  for (const Case& c : {Case{260, "はい(&Y)", 0, kYes, QMessageBox::NoIcon},
                        Case{260, "", Qt::Key_Return, kNo, QMessageBox::NoIcon},
                        Case{53, "再試行(&R)", 0, kRetry, QMessageBox::Warning},
                        Case{53, "", Qt::Key_Escape, kCancel, QMessageBox::Warning},
                        Case{16, "", Qt::Key_Return, kOk, QMessageBox::Critical},
                        Case{48, "", Qt::Key_Escape, kOk, QMessageBox::Warning}}) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    MessageBoxAnswer answer([&icon, c](QMessageBox* box) {
      icon = box->icon();
      if (c.button.isEmpty()) {
        QTest::keyClick(box, static_cast<Qt::Key>(c.key));
        return;
      }
      // Clicks the button whose text matches.
      for (QAbstractButton* b : box->buttons())
        if (b->text() == c.button) b->click();
    });
    EXPECT_EQ(dialogs.MessageBox(u"text", c.style, u"title"), c.code) << c.style << " " << c.key;
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(icon, c.icon) << c.style;
  }
}

// The program's end closes a box under way, as a termination signal does:
// that is no answer, not the Escape button's.
TEST(QtDialogs, ABoxEndedByTheProgramsEndIsNoAnswer) {
  // Ending the application's loop closes the box without any button, so the result is kNoAnswer.
  QtDialogs dialogs;
  MessageBoxAnswer answer([](QMessageBox*) { QCoreApplication::exit(0); });
  EXPECT_EQ(dialogs.MessageBox(u"text", kStyleYesNo | kIconQuestion, u"title"), kNoAnswer);
  EXPECT_TRUE(answer.answered());
}

// Confirm is false on Escape. Its box has the Japanese Yes and No buttons, No as the default, and
// the title with its trailing space.
TEST(QtDialogs, ConfirmHasTheJapaneseButtonsWithNoAsDefault) {
  QtDialogs dialogs;
  QString title, defaultButton;
  QStringList buttons;
  MessageBoxAnswer answer([&](QMessageBox* box) {
    title = box->windowTitle();
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
    defaultButton = box->defaultButton()->text();
    QTest::keyClick(box, Qt::Key_Escape);
  });
  EXPECT_FALSE(Confirm(dialogs, u"印刷をしますか？"));
  EXPECT_EQ(title, "Mivona ");
  // Sorted, because the button order follows the platform style.
  buttons.sort();
  EXPECT_EQ(buttons, QStringList({"いいえ(&N)", "はい(&Y)"}));
  EXPECT_EQ(defaultButton, "いいえ(&N)");
}

}  // namespace
}  // namespace mivona

// The shared support runs the tests with a widget application.
int main(int argc, char** argv) { return mivona::testing::RunWidgetTests(argc, argv); }

#include "ui/main_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QWindow>
#include <optional>

#include "core/composer.h"
#include "core/date_field.h"
#include "core/line_ends.h"
#include "core/memo_commands.h"
#include "core/slot_commands.h"
#include "core/write_lock.h"
#include "files/memo_file.h"
#include "files/memo_path.h"
#include "files/native_names.h"
#include "ui/centre.h"
#include "ui/file_browser_widgets.h"
#include "ui/help_window.h"
#include "ui/label_fit.h"
#include "ui/one_line_validator.h"
#include "ui/phrase_list_model.h"
#include "ui/program_icon.h"
#include "ui/qt_clock.h"
#include "ui/qt_text.h"
#include "ui/search_window.h"
#include "ui/twips.h"
#include "ui/version_dialog.h"
#include "ui/wait_cursor.h"

namespace mivona {
namespace {

// Runs an action once its window has been drawn for the first time: after
// the expose that paints it has been handled. A window not exposed within
// a second (shown where no one sees it) runs it then all the same.
class WhenFirstDrawn : public QObject {
 public:
  WhenFirstDrawn(QWidget* window, std::function<void()> action)
      : QObject(window), action_(std::move(action)) {
    window->windowHandle()->installEventFilter(this);
    QTimer::singleShot(1000, this, [this] { RunOnce(); });
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
      QTimer::singleShot(0, this, [this] { RunOnce(); });  // once the expose has been handled
    return false;
  }

 private:
  void RunOnce() {
    if (!action_) return;
    const std::function<void()> action = std::exchange(action_, nullptr);
    action();
  }
  std::function<void()> action_;
};

QLabel* Label(QWidget* parent, const char* name, const char16_t* text, int left, int top, int width,
              int height) {
  return Place(new QLabel(QString::fromUtf16(text), parent), name, left, top, width, height);
}

QPushButton* Button(QWidget* parent, const char* name, const char16_t* text, int left, int top) {
  auto* button = Place(new QPushButton(QString::fromUtf16(text), parent), name, left, top, 1575, 375);
  // Enter and the keypad's Enter press the focused button, as on Windows
  // and most Linux desktops; Qt does so by itself only in a dialog.
  button->setAutoDefault(true);
  return button;
}

// Shift+Delete, the key that takes an entry out of a suggestion list.
class ShiftDeleteKey : public QObject {
 public:
  ShiftDeleteKey(QWidget* target, std::function<void()> pressed)
      : QObject(target), pressed_(std::move(pressed)) {
    target->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() != Qt::Key_Delete || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
      return false;
    pressed_();
    return true;
  }

 private:
  std::function<void()> pressed_;
};

QComboBox* SlotCombo(QWidget* parent, const char* name, int top, const PhraseSlot& slot) {
  auto* combo = Place(new QComboBox(parent), name, 7440, top, 1935, 300);
  combo->setEditable(true);
  // The lists change only through the program's rules: Enter adds nothing,
  // and nothing completes the typed text behind the user's back.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setCompleter(nullptr);
  combo->setValidator(new OneLineValidator(combo));
  combo->setMaxVisibleItems(20);
  // Histories grow for years: the list reads the slot's own entries, and
  // neither the box nor its drop-down measures every one of them.
  combo->setModel(new PhraseListModel(slot, combo));
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  if (auto* list = qobject_cast<QListView*>(combo->view())) list->setUniformItemSizes(true);
  return combo;
}

}  // namespace

MainWindow::MainWindow(MemoPad& pad, Dialogs& dialogs, Clock& clock, Printer& printer, QWidget* parent)
    : QMainWindow(parent),
      pad_(pad),
      dialogs_(dialogs),
      clock_(clock),
      printer_(printer),
      session_(pad, dialogs) {
  setObjectName(QStringLiteral("Mivona"));
  setWindowTitle(QStringLiteral("Mivona"));
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  BuildControls();
  NameControls();
  BuildMenus();
  SetTabOrder();
  Wire();
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildControls() {
  auto* client = new QWidget(this);
  client->setFixedSize(9510 / kTwipsPerPixel, 6420 / kTwipsPerPixel);
  setCentralWidget(client);

  // The file browser.
  Label(client, "Label1", u"ドライブ", 240, 120, 855, 255);
  driveBox_ = Place(new QComboBox(client), "objDriveBox", 120, 360, 1935, 300);
  Label(client, "Label2", u"フォルダ", 240, 720, 735, 255);
  dirBox_ = Place(new EntryList(client), "objDirBox", 120, 960, 1935, 930);
  Label(client, "Label3", u"ファイル名", 240, 1920, 975, 255);
  fileBox_ = Place(new EntryList(client), "objFileBox", 120, 2160, 1935, 2610);
  btnOpen_ = Button(client, "btnOpen", u"ファイルを開く", 240, 4920);
  btnSave_ = Button(client, "btnSave", u"ファイルを保存", 240, 5400);
  btnFileEnable_ = Button(client, "btnFileEnable", kUnlockCaption, 240, 5880);
  browser_ = new FileBrowserWidgets(driveBox_, dirBox_, fileBox_, this);

  // The memo.
  Label(client, "Label4", u"メモの内容", 2160, 120, 1215, 255);
  memo_ = Place(new MemoEditor(client), "txtTextHyouji", 2160, 360, 4815, 4815);
  Label(client, "Label5", u"ファイル保存場所", 2160, 5280, 1695, 255);
  filePath_ = Place(new QLineEdit(client), "txtFileName", 2160, 5520, 3615, 270);
  btnPrint_ = Button(client, "btnPrint", u"印刷", 2040, 5880);
  btnClear_ = Button(client, "btnClear", u"メモ内容消去", 4440, 5880);
  btnInput_ = Button(client, "btnInput", u"<<メッセージ追加", 6120, 5880);

  // The date, the slots and their switches.
  Label(client, "Label6", u"いつ？", 7440, 120, 855, 255);
  struct SlotPlace {
    const char* label;
    const char16_t* caption;
    int labelWidth;
    const char* combo;
    int top;
  };
  static constexpr int kDateTop = 360;
  date_ = Place(new DragLineEdit(client), "txtDate", 7440, kDateTop, 1935, 270);
  date_->FitFrameTo(WidestGeneralDate(QFontMetricsF(date_->font()), QLocale()));
  const SlotPlace places[kSlotCount] = {
      {"Label10", u"どなたから？", 1095, "cmbWho", 960},
      {"Label12", u"どなたに", 1095, "cmbWho2", 1560},
      {"Label13", u"～の件で", 1095, "cmbNotes", 2280},
      {"Label7", u"～がありました。", 1335, "cmbWhat", 2880},
      {"Label9", u"相手先", 855, "cmbWhich", 3600},
      {"Label8", u"～ください。/します。", 1575, "cmbDoing", 4200},
      {"Label11", u"連絡先", 975, "cmbTel", 4920},
  };
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    const SlotPlace& p = places[s];
    Label(client, p.label, p.caption, 7440, p.top - 240, p.labelWidth, 255);
    slots_[s] = SlotCombo(client, p.combo, p.top, pad_.slots[s]);
  }
  Line(client, "Line1(0)", 7320, 1920, 9360);
  Line(client, "Line1(1)", 7320, 3240, 9360);
  Line(client, "Line1(2)", 7320, 4560, 9360);
  // Each switch stands level with what it puts into the message.
  auto placeSwitch = [&](std::size_t i, int top) {
    const std::string name = "chkSelect(" + std::to_string(i) + ")";
    switches_[i] = Place(new QCheckBox(client), name.c_str(), 7080, top, 255, 255);
    switches_[i]->setChecked(true);
  };
  placeSwitch(kDateSwitch, kDateTop);
  for (std::size_t s = 0; s < kSlotCount; ++s) placeSwitch(SwitchOf(static_cast<Slot>(s)), places[s].top);
  btnCheck_ = Button(client, "btnCheck", kCheckAllOffCaption, 6120, 5400);
  btnNew_ = Button(client, "btnNew", u"選択欄クリア", 7800, 5400);
  btnExit_ = Button(client, "btnExit", u"閉じる", 7800, 5880);
  FitLabels(client);

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setInterval(1000);
  journalTimer_ = new QTimer(this);
  journalTimer_->setSingleShot(true);
  journalTimer_->setInterval(1000);
}

void MainWindow::NameControls() {
  // A screen reader announces a field by its label's text; the label is its
  // buddy too, so an access key on the label would move to the field.
  const std::pair<const char*, QWidget*> labelled[] = {
      {"Label1", driveBox_},     {"Label2", dirBox_},        {"Label3", fileBox_},
      {"Label4", memo_},         {"Label5", filePath_},      {"Label6", date_},
      {"Label10", slots_[kWho]}, {"Label12", slots_[kWho2]}, {"Label13", slots_[kNotes]},
      {"Label7", slots_[kWhat]}, {"Label9", slots_[kWhich]}, {"Label8", slots_[kDoing]},
      {"Label11", slots_[kTel]},
  };
  for (const auto& [name, field] : labelled) {
    auto* label = centralWidget()->findChild<QLabel*>(QString::fromLatin1(name));
    label->setBuddy(field);
    field->setAccessibleName(label->text());
  }
  // A switch is named after what it puts into the message.
  switches_[kDateSwitch]->setAccessibleName(date_->accessibleName() + QStringLiteral("を含める"));
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    const Slot slot = static_cast<Slot>(s);
    switches_[SwitchOf(slot)]->setAccessibleName(slots_[s]->accessibleName() + QStringLiteral("を含める"));
  }
}

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
  file->setObjectName(QStringLiteral("memFile"));
  meiSearch_ = file->addAction(QStringLiteral("メモを検索(&F)..."));
  meiSearch_->setObjectName(QStringLiteral("meiSearch"));
  meiSearch_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  meiPrint_ = file->addAction(QStringLiteral("印刷(&P)"));
  meiPrint_->setObjectName(QStringLiteral("meiPrint"));
  file->addSeparator()->setObjectName(QStringLiteral("meiLine1"));
  meiExit_ = file->addAction(QStringLiteral("終了(&X)"));
  meiExit_->setObjectName(QStringLiteral("meiExit"));

  QMenu* help = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
  help->setObjectName(QStringLiteral("memHelp"));
  meiHelp_ = help->addAction(QStringLiteral("ﾍﾙﾌﾟ（&H)"));
  meiHelp_->setObjectName(QStringLiteral("meiHelp"));
  help->addSeparator()->setObjectName(QStringLiteral("meiLine2"));
  meiVaresion_ = help->addAction(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&S)"));
  meiVaresion_->setObjectName(QStringLiteral("meiVaresion"));
}

void MainWindow::SetTabOrder() {
  std::vector<QWidget*> order{memo_,          driveBox_,     dirBox_,       btnOpen_,       fileBox_,
                              btnSave_,       filePath_,     slots_[kWhat], slots_[kDoing], slots_[kWhich],
                              btnFileEnable_, btnExit_,      date_,         btnInput_,      slots_[kWho],
                              slots_[kNotes], slots_[kWho2], btnNew_,       btnClear_,      slots_[kTel]};
  for (QCheckBox* sw : switches_) order.push_back(sw);
  order.push_back(btnCheck_);
  order.push_back(btnPrint_);
  for (std::size_t i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
  memo_->setFocus();
}

void MainWindow::Wire() {
  auto onClick = [this](QPushButton* b, std::function<void()> op, Takes takes) {
    connect(b, &QPushButton::clicked, this, [this, op, takes] { Run(op, takes); });
  };
  auto onTrigger = [this](QAction* a, std::function<void()> op, Takes takes) {
    connect(a, &QAction::triggered, this, [this, op, takes] { Run(op, takes); });
  };

  // The commands that read, write, print or show the whole memo, or write
  // every history, take long on a large memo: they run under the wait
  // cursor (their boxes show the normal one).
  const auto addMessage = [this] { AddMessage(pad_, dialogs_); };
  const auto print = [this] { PrintMemo(pad_, dialogs_, printer_); };
  const auto requestExit = [this] {
    const Session::Exit exit = session_.RequestExit();
    if (exit == Session::Exit::kEnding) Q_EMIT programEnding();
    // The user chose to end: the help window goes even where the histories
    // then could not be written.
    if (exit == Session::Exit::kFailed) CloseHelpWindow();
  };
  onClick(btnInput_, addMessage, Takes::kLong);
  onClick(
      btnCheck_, [this] { ToggleAllSwitches(pad_); }, Takes::kMoment);
  onClick(
      btnNew_, [this] { ClearPhraseSlots(pad_, dialogs_); }, Takes::kMoment);
  onClick(
      btnOpen_, [this] { OpenMemoFile(pad_, dialogs_, session_.memoStamps()); }, Takes::kLong);
  onClick(
      btnSave_, [this] { SaveMemoFile(pad_, dialogs_, *browser_, session_.memoStamps()); }, Takes::kLong);
  onClick(
      btnFileEnable_, [this] { ToggleWriteLock(pad_); }, Takes::kMoment);
  onClick(btnPrint_, print, Takes::kLong);
  onTrigger(meiPrint_, print, Takes::kLong);
  onClick(
      btnClear_, [this] { ClearMemo(pad_, dialogs_); }, Takes::kLong);
  onClick(btnExit_, requestExit, Takes::kLong);
  onTrigger(meiExit_, requestExit, Takes::kLong);
  connect(meiHelp_, &QAction::triggered, this, &MainWindow::ShowHelp);
  // The help window, where it was opened, goes when the run ends.
  connect(this, &MainWindow::programEnding, this, &MainWindow::CloseHelpWindow);
  connect(meiVaresion_, &QAction::triggered, this, &MainWindow::ShowVersion);
  connect(meiSearch_, &QAction::triggered, this, &MainWindow::ShowSearch);

  connect(browser_, &FileBrowserWidgets::driveChanged, this,
          [this] { Run([this] { DriveChanged(pad_, dialogs_, *browser_); }); });
  connect(browser_, &FileBrowserWidgets::folderChanged, this,
          [this] { Run([this] { FolderChanged(pad_, *browser_); }); });
  connect(browser_, &FileBrowserWidgets::fileClicked, this,
          [this] { Run([this] { ComposeSelectedPath(pad_, *browser_); }); });
  connect(browser_, &FileBrowserWidgets::fileActivated, this, [this] {
    Run([this] { ActivateFileEntry(pad_, dialogs_, *browser_, session_.memoStamps()); }, Takes::kLong);
  });
  connect(filePath_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // What the user left of the shown path keeps its names' bytes.
    if (!settingWidgets_) pad_.SetFilePathText(EditedPath(pad_.FilePathText(), FromQt(text)));
  });
  // The tick touches only the date: it need not take or show the rest.
  connect(timer_, &QTimer::timeout, this, [this] {
    TickClock(pad_, clock_);
    ShowDate();
  });
  memo_->SetControlDropHandler([this](QObject* control) {
    // The dropped control's text is read now, by its property "text".
    const std::u16string text = FromQt(control->property("text").toString());
    Run([this, text] { DropOnMemo(pad_, text); });
  });
  connect(memo_->document(), &QTextDocument::contentsChange, this, [this] {
    if (settingWidgets_) return;
    memoEdited_ = true;
    // Typing is kept in the journal a moment later, never on the keystroke's own path.
    if (session_.KeepsJournal() && !journalTimer_->isActive()) journalTimer_->start();
  });
  connect(journalTimer_, &QTimer::timeout, this, [this] { Run([] {}); });

  for (std::size_t s = 0; s < kSlotCount; ++s) {
    const Slot slot = static_cast<Slot>(s);
    QComboBox* combo = slots_[s];
    new ShiftDeleteKey(combo->view(), [this, slot, combo] {
      const QModelIndex highlighted = combo->view()->currentIndex();
      if (highlighted.isValid()) RemoveListEntry(slot, static_cast<std::size_t>(highlighted.row()));
    });
    combo->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(combo->lineEdit(), &QWidget::customContextMenuRequested, this,
            [this, slot](const QPoint& at) { ShowSlotMenu(slot, at); });
  }
}

void MainWindow::LoadMainWindow() {
  browser_->ShowCurrentFolder();
  Run([this] { session_.Start(*browser_, clock_); });
  // Centred on the screen with the menu bar and the frame counted in.
  adjustSize();
  CentreOnceFramed(this);
  timer_->start();
}

void MainWindow::Run(const std::function<void()>& operation, Takes takes) {
  // Back to the normal cursor on every way out, failures included.
  std::optional<WaitCursor> wait;
  if (takes == Takes::kLong) wait.emplace();
  TakeFromWidgets();
  operation();
  ShowPad();
  session_.AfterEvent();
}

void MainWindow::TakeFromWidgets() {
  if (memoEdited_) {
    pad_.memo.Set(EditorTextToMemo(memo_->document()->toRawText()));
    // The view shows it already.
    memoShown_ = pad_.memo.Now();
    memoEdited_ = false;
  }
  pad_.dateText = FromQt(date_->text());
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    PhraseSlot& slot = pad_.slots[s];
    const QComboBox* combo = slots_[s];
    const int picked = combo->currentIndex();
    TakeFieldText(slot, FromQt(combo->currentText()),
                  picked >= 0 ? std::optional<std::size_t>(static_cast<std::size_t>(picked)) : std::nullopt);
  }
  for (std::size_t i = 0; i < kSwitchCount; ++i) pad_.switches[i] = switches_[i]->isChecked();
}

void MainWindow::ShowPad() {
  const QScopedValueRollback setting(settingWidgets_, true);
  const MemoText::Change change = pad_.memo.ChangeSince(memoShown_);
  memoShown_ = pad_.memo.Now();
  if (change.kind == MemoText::Change::kReplaced) {
    memo_->setPlainText(MemoToEditorText(pad_.memo.Text()));
  } else if (change.kind == MemoText::Change::kAppended) {
    // Append only what was appended; the view keeps its scroll position.
    QTextCursor end(memo_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(MemoToEditorText(std::u16string_view(pad_.memo.Text()).substr(change.from)));
  }
  ShowDate();
  for (std::size_t s = 0; s < kSlotCount; ++s) ShowSlot(s);
  for (std::size_t i = 0; i < kSwitchCount; ++i) switches_[i]->setChecked(pad_.switches[i]);
  const QString path = ToQt(ShownPath(pad_.FilePathText()));
  if (filePath_->text() != path) filePath_->setText(path);
  btnCheck_->setText(ToQt(pad_.checkCaption));
  btnFileEnable_->setText(ToQt(pad_.fileEnableCaption));
  btnSave_->setEnabled(pad_.saveEnabled);
}

void MainWindow::ShowDate() {
  const QString text = ToQt(pad_.dateText);
  if (date_->text() == text) return;
  date_->setText(text);
  // Where a face draws the date wider than the field, the field shows its
  // start, as a text box given a text does, not the end where the cursor went.
  if (!date_->hasFocus()) date_->setCursorPosition(0);
}

void MainWindow::ShowSlot(std::size_t index) {
  QComboBox* combo = slots_[index];
  PhraseSlot& slot = pad_.slots[index];
  if (slot.TakeListChanged()) static_cast<PhraseListModel*>(combo->model())->Refresh();
  // Qt moves the current item as the list changes; the pad's selection and
  // text stand.
  const int selected = slot.Selection() ? static_cast<int>(*slot.Selection()) : -1;
  if (combo->currentIndex() != selected) combo->setCurrentIndex(selected);
  const QString text = ToQt(slot.Text());
  if (combo->currentText() != text) combo->setEditText(text);
}

void MainWindow::RemoveListEntry(Slot slot, std::size_t row) {
  QComboBox* combo = slots_[slot];
  auto* model = static_cast<PhraseListModel*>(combo->model());
  QAbstractItemView* list = combo->view();
  // Qt would first move the highlight to the entry above: the one entry a
  // screen reader announces is the one highlighted after the removal.
  list->selectionModel()->clearCurrentIndex();
  std::optional<std::size_t> next;
  Run([&] {
    model->RemoveRow(static_cast<int>(row), [&] { next = RemoveFromHistory(pad_, slot, row); });
    pad_.slot(slot).TakeListChanged();
  });
  if (!list->isVisible()) return;
  if (next)
    list->setCurrentIndex(model->index(static_cast<int>(*next)));
  else
    combo->hidePopup();
}

void MainWindow::UndoListRemoval(Slot slot) {
  const std::optional<std::size_t> position = UndoPosition(pad_, slot);
  if (!position) return;
  auto* model = static_cast<PhraseListModel*>(slots_[slot]->model());
  Run([&] {
    model->InsertRow(static_cast<int>(*position), [&] { UndoRemoval(pad_, slot); });
    pad_.slot(slot).TakeListChanged();
  });
}

void MainWindow::ShowSlotMenu(Slot slot, const QPoint& at) {
  QLineEdit* field = slots_[slot]->lineEdit();
  // The items follow the field's text as it is now.
  TakeFromWidgets();
  QMenu* menu = field->createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addSeparator();
  QAction* remove = menu->addAction(QStringLiteral("この候補を履歴から削除(&D)"));
  remove->setObjectName(QStringLiteral("meiRemoveEntry"));
  remove->setEnabled(EntryOfFieldText(pad_, slot).has_value());
  connect(remove, &QAction::triggered, this, [this, slot] {
    if (const auto row = EntryOfFieldText(pad_, slot)) RemoveListEntry(slot, *row);
  });
  QAction* undo = menu->addAction(QStringLiteral("削除した候補を元に戻す(&Z)"));
  undo->setObjectName(QStringLiteral("meiUndoRemoval"));
  undo->setEnabled(UndoPosition(pad_, slot).has_value());
  connect(undo, &QAction::triggered, this, [this, slot] { UndoListRemoval(slot); });
  menu->popup(field->mapToGlobal(at));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  Run([this] { session_.CloseMainWindow(); }, Takes::kLong);
  event->accept();
  Q_EMIT programEnding();
}

void MainWindow::DesktopSessionEnds() {
  Run([this] { session_.DesktopSessionEnds(); }, Takes::kLong);
  Q_EMIT programEnding();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (hasBeenShown_) return;
  hasBeenShown_ = true;
  // The journal is taken and the last run's offered once the window has
  // been drawn: the user sees it whole first (the journal's folder may be
  // slow to answer), and its boxes have it there behind them.
  new WhenFirstDrawn(this, [this] { Run([this] { session_.Shown(); }); });
}

void MainWindow::ShowHelp() {
  pad_.hlp = 1;
  if (!help_) {
    help_ = new HelpWindow(dialogs_, this);
    help_->setAttribute(Qt::WA_DeleteOnClose);
  }
  help_->show();
  help_->raise();
  help_->activateWindow();
}

void MainWindow::CloseHelpWindow() {
  if (pad_.hlp == 1 && help_) help_->close();
}

void MainWindow::ShowVersion() {
  VersionDialog dialog(this);
  dialog.exec();
}

void MainWindow::ShowSearch() {
  if (!search_) {
    search_ = new SearchWindow(this);
    connect(search_, &SearchWindow::openRequested, this, &MainWindow::OpenFound);
  }
  // It searches the folder the file list shows as it opens, and keeps it
  // while open: a memo opened from it moves the lists into its subfolder.
  if (!search_->isVisible()) search_->SetFolder(browser_->FolderPath());
  search_->show();
  search_->raise();
  search_->activateWindow();
  search_->FocusField();
}

void MainWindow::OpenFound(const std::shared_ptr<const SearchedMemo>& memo, const MemoMessage& message) {
  std::optional<std::size_t> line;
  Run([&] { line = OpenFoundMessage(pad_, dialogs_, *browser_, session_.memoStamps(), *memo, message); },
      Takes::kLong);
  if (!line) return;
  // The cursor at the start of the message, the message at the top of the memo.
  const QTextBlock block = memo_->document()->findBlockByNumber(static_cast<int>(*line));
  if (block.isValid()) {
    memo_->setTextCursor(QTextCursor(block));
    memo_->verticalScrollBar()->setValue(static_cast<int>(*line));
  }
  activateWindow();
  raise();
  memo_->setFocus();
}

}  // namespace mivona

#pragma once

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <functional>

#include "core/clock.h"
#include "core/memo_pad.h"
#include "core/printer.h"
#include "files/memo_search.h"
#include "files/session.h"
#include "ui/drag_line_edit.h"
#include "ui/memo_editor.h"

namespace mivona {

class EntryList;
class FileBrowserWidgets;
class HelpWindow;
class SearchWindow;

// The main window, form "Mivona". It shows the MemoPad and forwards each
// event to its operation: the widgets' state is taken into the pad before an
// operation runs and the pad is shown again after it.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow(MemoPad& pad, Dialogs& dialogs, Clock& clock, Printer& printer, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The window's Load (LoadMainWindow): runs before it is first shown.
  void LoadMainWindow();

  MemoPad& pad() { return pad_; }

  // The desktop session ends (or the program was told to end): the
  // histories are saved as for a close through the frame, with no box, and
  // programEnding is raised.
  void DesktopSessionEnds();

 Q_SIGNALS:
  // The run ended: RequestExit decided to end the program now, the window
  // was closed through its frame, or the desktop session ended. The help
  // window goes with it.
  void programEnding();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void NameControls();
  void BuildMenus();
  void SetTabOrder();
  void Wire();

  // How long a command may take: a long one shows the wait cursor while it runs.
  enum class Takes { kMoment, kLong };
  // Runs an operation between taking the widgets' state and showing the
  // pad; what it changed then goes to the session's journal.
  void Run(const std::function<void()>& operation, Takes takes = Takes::kMoment);
  void TakeFromWidgets();
  void ShowPad();
  void ShowDate();
  void ShowSlot(std::size_t index);

  // A slot list's own commands: Shift+Delete on the highlighted entry of the
  // open list, and the items the field's menu adds to the standard ones.
  void RemoveListEntry(Slot slot, std::size_t row);
  void UndoListRemoval(Slot slot);
  void ShowSlotMenu(Slot slot, const QPoint& at);

  void ShowHelp();
  void CloseHelpWindow();
  void ShowVersion();

  // メモを検索: the search window over the folder the file list shows, and
  // the memo of a message found there opened at that message.
  void ShowSearch();
  void OpenFound(const std::shared_ptr<const SearchedMemo>& memo, const MemoMessage& message);

  MemoPad& pad_;
  Dialogs& dialogs_;
  Clock& clock_;
  Printer& printer_;

  MemoEditor* memo_ = nullptr;
  DragLineEdit* date_ = nullptr;
  QLineEdit* filePath_ = nullptr;
  std::array<QComboBox*, kSlotCount> slots_{};
  std::array<QCheckBox*, kSwitchCount> switches_{};
  QPushButton* btnOpen_ = nullptr;
  QPushButton* btnSave_ = nullptr;
  QPushButton* btnFileEnable_ = nullptr;
  QPushButton* btnPrint_ = nullptr;
  QPushButton* btnClear_ = nullptr;
  QPushButton* btnInput_ = nullptr;
  QPushButton* btnCheck_ = nullptr;
  QPushButton* btnNew_ = nullptr;
  QPushButton* btnExit_ = nullptr;
  QAction* meiSearch_ = nullptr;
  QAction* meiPrint_ = nullptr;
  QAction* meiExit_ = nullptr;
  QAction* meiHelp_ = nullptr;
  QAction* meiVaresion_ = nullptr;
  QComboBox* driveBox_ = nullptr;
  EntryList* dirBox_ = nullptr;
  EntryList* fileBox_ = nullptr;
  FileBrowserWidgets* browser_ = nullptr;
  QTimer* timer_ = nullptr;
  QTimer* journalTimer_ = nullptr;  // typing reaches the journal when it fires
  QPointer<HelpWindow> help_;
  QPointer<SearchWindow> search_;

  Session session_;

  bool memoEdited_ = false;      // the user changed the memo since the pad last took it
  MemoText::Mark memoShown_;     // the pad's memo as the view last showed it
  bool settingWidgets_ = false;  // the program is showing the pad in the widgets, not the user typing
  bool hasBeenShown_ = false;
};

}  // namespace mivona

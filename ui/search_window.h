#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeView>
#include <memory>

#include "files/memo_search.h"

namespace mivona {

// The found messages as rows: the date, the first line, the file.
class FoundMessagesModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;

  void SetResults(SearchResults results);
  const SearchResults& results() const { return results_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  SearchResults results_;
};

// The window "メモの検索": modeless, owned by the main window. What is typed
// is searched for in the memo files of a folder and its subfolders as the
// user types, off the window's thread; the list shows the messages found,
// the newest first, and the text below the whole of the highlighted one.
// Enter or a double-click asks the main window to open it; Escape closes.
class SearchWindow : public QDialog {
  Q_OBJECT
 public:
  // limits: how much of a folder is read (the tests give small ones).
  explicit SearchWindow(QWidget* owner, SearchLimits limits = {});
  ~SearchWindow() override;

  // The folder searched, shown in the window: the file list's when the
  // window is opened. What is typed is searched for there again.
  void SetFolder(const std::u16string& folder);
  // Puts the focus in the search field with its text selected.
  void FocusField();

 Q_SIGNALS:
  // A found message is to be opened: that of memo, as it was read.
  void openRequested(std::shared_ptr<const SearchedMemo> memo, MemoMessage message);
  // Results of what was typed last were shown (for the tests and the
  // benchmark): at once from the memos as last read, then up to date.
  void resultsShown(bool upToDate);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Search();
  void Show(SearchResults results);
  void ShowStatus();
  void ShowCurrent();
  void OpenCurrent();

  QLineEdit* field_;
  QLabel* folderLabel_;
  QTreeView* list_;
  QPlainTextEdit* preview_;
  QLabel* status_;
  FoundMessagesModel* model_;
  std::u16string folder_;
  std::uint64_t awaited_ = 0;  // the search whose results are to be shown
  bool placed_ = false;
  std::unique_ptr<MemoSearch> search_;
};

}  // namespace mivona

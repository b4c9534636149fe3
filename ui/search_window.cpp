#include "ui/search_window.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBlock>
#include <QVBoxLayout>

#include "files/native_names.h"
#include "ui/centre.h"
#include "ui/program_icon.h"
#include "ui/qt_text.h"

namespace mivona {
namespace {

enum Column { kDate, kFirstLine, kFile, kColumns };

// Where a place in text with CR LF line ends is in the editor, whose lines
// end in one character.
int EditorPlace(std::u16string_view text, std::size_t place) {
  std::size_t pairs = 0;
  for (std::size_t i = 0; i + 1 < place && i + 1 < text.size(); ++i)
    if (text[i] == u'\r' && text[i + 1] == u'\n') ++pairs;
  return static_cast<int>(place - pairs);
}

}  // namespace

void FoundMessagesModel::SetResults(SearchResults results) {
  beginResetModel();
  results_ = std::move(results);
  endResetModel();
}

int FoundMessagesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(results_.Count());
}

int FoundMessagesModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant FoundMessagesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  const FoundMessage found = results_.At(static_cast<std::size_t>(index.row()));
  switch (index.column()) {
    case kDate:
      return ToQt(found.DateText());
    case kFirstLine:
      return ToQt(found.FirstLine());
    default:
      return ToQt(ShownName(found.memo->relative));
  }
}

QVariant FoundMessagesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kDate:
      return QStringLiteral("日時");
    case kFirstLine:
      return QStringLiteral("内容");
    default:
      return QStringLiteral("ファイル名");
  }
}

SearchWindow::SearchWindow(QWidget* owner, SearchLimits limits) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSearch"));
  setWindowTitle(QStringLiteral("メモの検索"));
  setWindowIcon(ProgramIcon());
  setModal(false);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  resize(600, 520);

  auto* layout = new QVBoxLayout(this);
  auto* fieldLabel = new QLabel(QStringLiteral("検索する語(&S):"), this);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("txtSearch"));
  field_->setAccessibleName(QStringLiteral("検索する語"));
  field_->setAccessibleDescription(
      QStringLiteral("スペースで区切った語をすべて含むメッセージを探します。↓↑で選び、Enter で開きます。"));
  fieldLabel->setBuddy(field_);
  folderLabel_ = new QLabel(this);
  folderLabel_->setObjectName(QStringLiteral("lblFolder"));
  folderLabel_->setTextFormat(Qt::PlainText);

  auto* listLabel = new QLabel(QStringLiteral("見つかったメッセージ(&L):"), this);
  model_ = new FoundMessagesModel(this);
  list_ = new QTreeView(this);
  list_->setObjectName(QStringLiteral("lstFound"));
  list_->setAccessibleName(QStringLiteral("見つかったメッセージ"));
  list_->setModel(model_);
  list_->setRootIsDecorated(false);
  list_->setItemsExpandable(false);
  list_->setUniformRowHeights(true);  // years of messages: no row is measured
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionResizeMode(kFirstLine, QHeaderView::Stretch);
  // The widest date whole, in whatever face the desktop has.
  list_->setColumnWidth(kDate,
                        list_->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00 00:00:00")) + 16);
  list_->setColumnWidth(kFile, 140);
  listLabel->setBuddy(list_);

  auto* previewLabel = new QLabel(QStringLiteral("メッセージの内容(&M):"), this);
  preview_ = new QPlainTextEdit(this);
  preview_->setObjectName(QStringLiteral("txtFoundMessage"));
  preview_->setAccessibleName(QStringLiteral("メッセージの内容"));
  preview_->setReadOnly(true);
  preview_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  preview_->setLineWrapMode(QPlainTextEdit::NoWrap);
  preview_->setTabChangesFocus(true);
  previewLabel->setBuddy(preview_);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("lblSearchStatus"));

  layout->addWidget(fieldLabel);
  layout->addWidget(field_);
  layout->addWidget(folderLabel_);
  layout->addWidget(listLabel);
  layout->addWidget(list_, 3);
  layout->addWidget(previewLabel);
  layout->addWidget(preview_, 2);
  layout->addWidget(status_);
  setTabOrder(field_, list_);
  setTabOrder(list_, preview_);

  connect(field_, &QLineEdit::textChanged, this, &SearchWindow::Search);
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &SearchWindow::ShowCurrent);
  connect(list_, &QAbstractItemView::doubleClicked, this, &SearchWindow::OpenCurrent);
  field_->installEventFilter(this);
  list_->installEventFilter(this);
  auto* find = new QAction(this);
  find->setShortcut(QKeySequence::Find);
  connect(find, &QAction::triggered, this, &SearchWindow::FocusField);
  addAction(find);

  // Results come on the search's thread and are shown on the window's.
  search_ = std::make_unique<MemoSearch>(
      [this](SearchResults results) {
        QMetaObject::invokeMethod(
            this, [this, results = std::move(results)]() mutable { Show(std::move(results)); },
            Qt::QueuedConnection);
      },
      limits);
  field_->setFocus();
}

SearchWindow::~SearchWindow() {
  // The search thread ends before anything it reports to goes.
  search_.reset();
}

void SearchWindow::SetFolder(const std::u16string& folder) {
  folderLabel_->setText(QStringLiteral("フォルダ: ") + ToQt(ShownName(folder)));
  folder_ = folder;
  // Searched again: other desks may have saved memos since it was last open.
  Search();
}

void SearchWindow::FocusField() {
  field_->setFocus();
  field_->selectAll();
}

void SearchWindow::Search() {
  // The next keystroke's search ends this one: only the last is shown.
  awaited_ = search_->Search(folder_, FromQt(field_->text()));
  ShowStatus();
}

void SearchWindow::Show(SearchResults results) {
  if (results.request != awaited_) return;
  const bool upToDate = results.upToDate;
  if (upToDate) awaited_ = 0;
  const SearchResults& shown = model_->results();
  // Results that only confirm what shows leave the list and its highlight alone.
  if (results.folder != shown.folder || results.found != shown.found || results.typed != shown.typed) {
    model_->SetResults(std::move(results));
    if (model_->rowCount() > 0)
      list_->setCurrentIndex(model_->index(0, 0));
    else
      ShowCurrent();
  }
  ShowStatus();
  Q_EMIT resultsShown(upToDate);
}

void SearchWindow::ShowStatus() {
  const SearchResults& results = model_->results();
  QString text;
  if (awaited_ != 0 && !field_->text().isEmpty())
    text = QStringLiteral("検索しています...");
  else if (!results.typed.empty())
    text = QStringLiteral("%1 件").arg(results.Count());
  if (results.Unreadable() > 0) {
    if (!text.isEmpty()) text += QStringLiteral("　");
    text += QStringLiteral("読めなかったファイル: %1").arg(results.Unreadable());
  }
  if (results.Partial()) {
    if (!text.isEmpty()) text += QStringLiteral("　");
    text += QStringLiteral("フォルダが大きすぎるため、新しいファイルから一部だけを検索しました");
  }
  status_->setText(text);
}

void SearchWindow::ShowCurrent() {
  const QModelIndex current = list_->currentIndex();
  if (!current.isValid()) {
    preview_->clear();
    return;
  }
  const SearchResults& results = model_->results();
  const std::u16string_view text = results.At(static_cast<std::size_t>(current.row())).Text();
  preview_->setPlainText(MemoToEditorText(text));
  // The words found are marked, and the first of them is in view.
  QList<QTextEdit::ExtraSelection> marks;
  for (const auto& [begin, end] : MatchedRanges(text, SearchQuery(results.typed))) {
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(preview_->document());
    mark.cursor.setPosition(EditorPlace(text, begin));
    mark.cursor.setPosition(EditorPlace(text, end), QTextCursor::KeepAnchor);
    mark.format.setBackground(QColor(0xFF, 0xE0, 0x60));
    mark.format.setForeground(Qt::black);
    marks.append(mark);
  }
  preview_->setExtraSelections(marks);
  QTextCursor start(preview_->document());
  if (!marks.isEmpty()) start.setPosition(marks.front().cursor.selectionStart());
  preview_->setTextCursor(start);
  preview_->ensureCursorVisible();
}

void SearchWindow::OpenCurrent() {
  const QModelIndex current = list_->currentIndex();
  if (!current.isValid()) return;
  const SearchResults& results = model_->results();
  const auto row = static_cast<std::size_t>(current.row());
  // Copied: the question the opening asks lets new results replace these.
  Q_EMIT openRequested(results.MemoAt(row), *results.At(row).message);
}

void SearchWindow::showEvent(QShowEvent* event) {
  // First beside the main window where the screen has room, so that the
  // memo opened from it is not hidden behind it; else over it.
  if (!placed_ && parentWidget()) {
    placed_ = true;
    const QRect owner = parentWidget()->frameGeometry();
    const QRect screen = parentWidget()->screen()->availableGeometry();
    const QSize size = frameGeometry().size();
    if (owner.right() + size.width() < screen.right())
      move(owner.right() + 1, owner.top());
    else if (owner.left() - size.width() > screen.left())
      move(owner.left() - size.width(), owner.top());
    else
      Centre(this, parentWidget());
  }
  QDialog::showEvent(event);
}

bool SearchWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    OpenCurrent();
    return true;
  }
  // The arrows and page keys in the field move through the list, so that
  // typing and choosing go together.
  if (watched == field_) {
    switch (key->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        QApplication::sendEvent(list_, key);
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace mivona

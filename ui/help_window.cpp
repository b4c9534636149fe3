#include "help_window.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <tuple>

#include "help_text.h"
#include "program_icon.h"
#include "qt_text.h"
#include "twips.h"

namespace mivona {
namespace {

void FixDialog(QDialog* dialog, const char* name, const QString& caption, int width, int height) {
  dialog->setObjectName(QString::fromLatin1(name));
  dialog->setWindowTitle(caption);
  dialog->setWindowIcon(ProgramIcon());
  dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  dialog->setFixedSize(width / kTwipsPerPixel, height / kTwipsPerPixel);
}

}  // namespace

QFont DesignFont(qreal pointSize, bool bold) {
  const QString design = QStringLiteral("ＭＳ Ｐゴシック");
  QFont font(QFontDatabase::hasFamily(design) ? design : QStringLiteral("IPAPGothic"));
  font.setPointSizeF(pointSize);
  font.setBold(bold);
  return font;
}

HelpWindow::HelpWindow(Dialogs& dialogs, QWidget* owner) : QDialog(owner) {
  FixDialog(this, "Helper", QStringLiteral("ﾍﾙﾌﾟ"), 6525, 4410);
  setModal(false);
  text_ = Place(new QPlainTextEdit(this), "txtHelp", 240, 120, 6015, 3495);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* close = Place(new QPushButton(QStringLiteral("閉じる"), this), "cmdExit", 2640, 3840, 1215, 375);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  text_->setPlainText(MemoToEditorText(LoadHelpText(dialogs)));
  text_->setFocus();
}

void HelpWindow::showEvent(QShowEvent* event) {
  if (!centred_) {
    Centre(this, parentWidget());
    centred_ = true;
  }
  QDialog::showEvent(event);
}

VersionDialog::VersionDialog(QWidget* owner) : QDialog(owner) {
  FixDialog(this, "dlgVersion", QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"), 5745, 2160);
  auto* image = Place(new QLabel(this), "Image1", 720, 240, 480, 480);
  image->setPixmap(ProgramIcon().pixmap(32, 32));
  auto* name = Place(new QLabel(QStringLiteral("Mivona  ver1.3"), this), "labPrName", 1560, 240, 2670, 405);
  name->setFont(DesignFont(20.25));
  name->adjustSize();
  auto* line = Place(new QFrame(this), "Line1", 120, 825, 5520, 30);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  for (auto [text, name, left, top, width] :
       {std::tuple{u"Mivona 開発チーム　2026年12月", "labByName", 1200, 1080, 3015},
        std::tuple{u"URL:https://mivona.example.org/", "Label1", 1320, 1440, 2535},
        std::tuple{u"e-mail:mivona@example.org", "Label2", 1320, 1680, 2415}})
    Unclipped(Place(new QLabel(QString::fromUtf16(text), this), name, left, top, width, 255));
  auto* ok = Place(new QPushButton(QStringLiteral("OK"), this), "btnVerOk", 4080, 1680, 1335, 375);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  if (owner) Centre(this, owner);
}

}  // namespace mivona

#include "ui/version_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <tuple>

#include "ui/centre.h"
#include "ui/design_font.h"
#include "ui/label_fit.h"
#include "ui/program_icon.h"
#include "ui/twips.h"
#include "ui/version.h"

namespace mivona {

VersionDialog::VersionDialog(QWidget* owner) : QDialog(owner) {
  FixDialog(this, "dlgVersion", QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"), 5745, 2160);
  setWindowIcon(ProgramIcon());
  auto* image = Place(new QLabel(this), "Image1", 720, 240, 480, 480);
  image->setPixmap(ProgramIcon().pixmap(32, 32));
  auto* name = Place(new QLabel(QStringLiteral("Mivona  ver") + QString::fromLatin1(kShortVersion), this),
                     "labPrName", 1560, 240, 2670, 405);
  name->setFont(DesignFont(20.25));
  name->adjustSize();
  Line(this, "Line1", 120, 840, 5640);
  for (auto [text, name, left, top, width] :
       {std::tuple{u"Mivona 開発チーム　2026年12月", "labByName", 1200, 1080, 3015},
        std::tuple{u"URL:https://mivona.example.org/", "Label1", 1320, 1440, 2535},
        std::tuple{u"e-mail:mivona@example.org", "Label2", 1320, 1680, 2415}})
    Place(new QLabel(QString::fromUtf16(text), this), name, left, top, width, 255);
  auto* ok = Place(new QPushButton(QStringLiteral("OK"), this), "btnVerOk", 4080, 1680, 1335, 375);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  FitLabels(this);
  if (owner) CentreOnceFramed(this, owner);
}

}  // namespace mivona

// The start-up baselines: bare Qt Widgets programs with a window of the main
// window's size.
//   bare_window                         an empty window (the start-up time)
//   bare_window --labels WIDTH HEIGHT   a window of that size showing every label and
//                                       caption of the main window, where it shows
//                                       them, in its font (the start-up memory)
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

struct Text {
  const char16_t* text;
  int left, top, width, height;  // twips, in the client area
  bool centred;                  // a button's caption
};

// The main window's labels, then its buttons' captions.
constexpr Text kTexts[] = {
    {u"ドライブ", 240, 120, 855, 255, false},
    {u"フォルダ", 240, 720, 735, 255, false},
    {u"ファイル名", 240, 1920, 975, 255, false},
    {u"メモの内容", 2160, 120, 1215, 255, false},
    {u"ファイル保存場所", 2160, 5280, 1695, 255, false},
    {u"いつ？", 7440, 120, 855, 255, false},
    {u"どなたから？", 7440, 720, 1095, 255, false},
    {u"どなたに", 7440, 1320, 1095, 255, false},
    {u"～の件で", 7440, 2040, 1095, 255, false},
    {u"～がありました。", 7440, 2640, 1335, 255, false},
    {u"相手先", 7440, 3360, 855, 255, false},
    {u"～ください。/します。", 7440, 3960, 1575, 255, false},
    {u"連絡先", 7440, 4680, 975, 255, false},
    {u"ファイルを開く", 240, 4920, 1575, 375, true},
    {u"ファイルを保存", 240, 5400, 1575, 375, true},
    {u"書き込み許可", 240, 5880, 1575, 375, true},
    {u"印刷", 2040, 5880, 1575, 375, true},
    {u"メモ内容消去", 4440, 5880, 1575, 375, true},
    {u"<<メッセージ追加", 6120, 5880, 1575, 375, true},
    {u"チェック全解除", 6120, 5400, 1575, 375, true},
    {u"選択欄クリア", 7800, 5400, 1575, 375, true},
    {u"閉じる", 7800, 5880, 1575, 375, true},
};
constexpr int kClientHeight = 6420 / 15;

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const bool labels = argc == 4 && std::strcmp(argv[1], "--labels") == 0;
  if (labels) {
    // The main window's font, as the program sets it.
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    app.setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
  }
  QWidget window;
  window.setWindowTitle(QStringLiteral("Bare"));
  if (labels) {
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    // The menu bar's captions in the strip above the client area.
    const int menuHeight = height - kClientHeight;
    auto* file = new QLabel(QStringLiteral("ﾌｧｲﾙ(F)"), &window);
    file->move(6, 0);
    file->setFixedHeight(menuHeight);
    auto* help = new QLabel(QStringLiteral("ﾍﾙﾌﾟ(H)"), &window);
    help->move(file->x() + file->sizeHint().width() + 12, 0);
    help->setFixedHeight(menuHeight);
    for (const Text& t : kTexts) {
      auto* label = new QLabel(QString::fromUtf16(t.text), &window);
      label->setGeometry(t.left / 15, menuHeight + t.top / 15, t.width / 15, t.height / 15);
      if (t.centred) label->setAlignment(Qt::AlignCenter);
      // As in the main window, a label grows rather than clip its text.
      label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
    }
    window.setFixedSize(width, height);
  } else {
    window.setFixedSize(634, 450);
  }
  window.show();
  return app.exec();
}

#include "office.h"

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/composer.h"
#include "files/cp932.h"

namespace mivona::bench {
namespace {

constexpr int kYears = 10;
constexpr std::size_t kFiles = 2500;
constexpr std::size_t kMessagesPerFile = 30;

using Words = std::vector<std::u16string>;
const Words kSurnames{u"田中", u"鈴木", u"佐藤", u"高橋", u"渡辺", u"伊藤",   u"山本",
                      u"中村", u"小林", u"加藤", u"吉田", u"山田", u"佐々木", u"山口",
                      u"松本", u"井上", u"木村", u"林",   u"斎藤", u"清水"};
// The same people as a caller may give them: in kana, in half-width kana.
const Words kSurnamesKana{u"たなか", u"すずき",   u"さとう",   u"たかはし", u"わたなべ",
                          u"いとう", u"やまもと", u"なかむら", u"こばやし", u"かとう"};
const Words kSurnamesHalf{u"ﾀﾅｶ", u"ｽｽﾞｷ", u"ｻﾄｳ",  u"ﾀｶﾊｼ",  u"ﾜﾀﾅﾍﾞ",
                          u"ｲﾄｳ", u"ﾔﾏﾓﾄ", u"ﾅｶﾑﾗ", u"ｺﾊﾞﾔｼ", u"ｶﾄｳ"};
const Words kTitles{u"様", u"さん", u"部長", u"課長", u"係長", u"主任", u"社長"};
const Words kCompanies{u"ABC",    u"ＸＹＺ", u"東京", u"大阪", u"日本",    u"富士",
                       u"みらい", u"さくら", u"青葉", u"北斗", u"Sunrise", u"ｱｵﾊﾞ"};
const Words kCompanyKinds{u"商事", u"工業", u"物産", u"電機", u"製作所", u"システム", u"運輸", u"建設"};
const Words kStaff{u"山田", u"中島", u"森", u"池田", u"橋本", u"石川", u"前田", u"藤田", u"Yamada", u"Mori"};
const Words kSubjects{u"見積",     u"納期", u"請求書",       u"打ち合わせ", u"契約更新", u"発注",
                      u"会議日程", u"修理", u"サンプル送付", u"支払い",     u"在庫確認", u"新製品説明会"};
const Words kEvents{u"電話がありました。",         u"来社されました。",       u"ファックスが届きました。",
                    u"お問い合わせがありました。", u"メールが届いています。", u"変更のご連絡がありました。"};
const Words kRequests{u"に折り返しお電話ください。", u"からまたお電話します。",
                      u"にご連絡をお願いします。",   u"へ資料を送ってください。",
                      u"に確認してください。",       u"の件、至急ご対応ください。"};
const Words kNotes{u"先方は午後不在とのこと。",
                   u"担当者変更の件も話したいそうです。",
                   u"前回の見積書を見ながら話したいとのことでした。",
                   u"資料は総務部の棚にあります。",
                   u"急ぎではないそうです。",
                   u"明日の午前中なら会社にいらっしゃるそうです。携帯は夕方以降がよいとのこと。",
                   u"請求書の金額が注文書と合わないとのお問い合わせ。経理部にも確認が必要です。"};

template <typename Rng>
const std::u16string& Pick(const Words& words, Rng& rng) {
  return words[rng() % words.size()];
}

std::u16string Digits(unsigned value, int width, bool fullWidth) {
  std::u16string digits(static_cast<std::size_t>(width), u'0');
  for (int i = width - 1; i >= 0; --i, value /= 10)
    digits[static_cast<std::size_t>(i)] = static_cast<char16_t>((fullWidth ? u'０' : u'0') + value % 10);
  return digits;
}

// A phone number in one of the forms people write them.
template <typename Rng>
std::u16string Phone(Rng& rng) {
  const unsigned area = rng() % 3 == 0 ? 3 : 40 + rng() % 60;
  const unsigned a = 1000 + rng() % 9000, b = rng() % 10000;
  // Appended piece by piece: GCC 12 warns falsely on long chains of + with -O3.
  std::u16string phone;
  switch (rng() % 4) {
    case 0:
      phone += u"0";
      phone += Digits(area, area < 10 ? 1 : 2, false);
      phone += u"-";
      phone += Digits(a, 4, false);
      phone += u"-";
      phone += Digits(b, 4, false);
      break;
    case 1:
      phone += u"（０";
      phone += Digits(area, area < 10 ? 1 : 2, true);
      phone += u"）";
      phone += Digits(a, 4, true);
      phone += u"－";
      phone += Digits(b, 4, true);
      break;
    case 2:
      phone += u"0";
      phone += Digits(area, area < 10 ? 1 : 2, false);
      phone += Digits(a, 4, false);
      phone += Digits(b, 4, false);
      break;
    default:
      phone += u"内線";
      phone += Digits(rng() % 900 + 100, 3, false);
  }
  return phone;
}

template <typename Rng>
std::u16string Caller(Rng& rng) {
  const unsigned form = rng() % 10;
  const std::u16string& name = form < 6   ? Pick(kSurnames, rng)
                               : form < 8 ? Pick(kSurnamesKana, rng)
                                          : Pick(kSurnamesHalf, rng);
  return Pick(kCompanies, rng) + Pick(kCompanyKinds, rng) + u"の" + name + Pick(kTitles, rng);
}

}  // namespace

Office MakeOffice(const std::filesystem::path& folder, unsigned seed) {
  std::mt19937 rng(seed);
  Office office;
  const std::u16string separator = kSeparatorLine;
  for (std::size_t f = 0; f < kFiles; ++f) {
    // Oldest first: ten years of months, the files of a month in its folder.
    const std::size_t month = f * kYears * 12 / kFiles;
    const int year = 2016 + static_cast<int>(month / 12);
    const unsigned monthOfYear = static_cast<unsigned>(month % 12) + 1;
    const std::filesystem::path sub =
        folder / std::to_string(year) /
        std::filesystem::path(std::to_string(monthOfYear) + "\xE6\x9C\x88");  // 月
    std::filesystem::create_directories(sub);
    std::u16string memo;
    for (std::size_t m = 0; m < kMessagesPerFile; ++m) {
      const unsigned day = 1 + static_cast<unsigned>(m * 28 / kMessagesPerFile);
      if (!memo.empty()) memo += kLineEnd;
      memo += separator + kLineEnd;
      memo += Digits(static_cast<unsigned>(year), 4, false) + u"/" + Digits(monthOfYear, 2, false) + u"/" +
              Digits(day, 2, false) + u" " + Digits(8 + rng() % 10, 1, false) + u":" +
              Digits(rng() % 60, 2, false) + u":" + Digits(rng() % 60, 2, false) + kLineEnd;
      memo += separator + kLineEnd;
      memo += Caller(rng) + u"から" + Pick(kStaff, rng) + u"に" + kLineEnd;
      memo += Pick(kSubjects, rng) + u"（案件" + Digits(static_cast<unsigned>(f * 30 + m), 5, false) +
              u"）の件で" + kLineEnd;
      memo += Pick(kEvents, rng) + kLineEnd;
      memo +=
          u"株式会社" + Pick(kCompanies, rng) + Pick(kCompanyKinds, rng) + Pick(kRequests, rng) + kLineEnd;
      memo += u"連絡先：" + Phone(rng) + kLineEnd;
      memo += Pick(kNotes, rng) + Pick(kNotes, rng) + kLineEnd;
      memo += u"受付：" + Pick(kStaff, rng) + u"　" + Pick(kNotes, rng) + kLineEnd;
      memo += separator + kLineEnd;
      ++office.messages;
    }
    const std::string bytes = EncodeCp932(memo);
    std::ofstream(sub / ("memo" + std::to_string(f % 100) + ".txt"), std::ios::binary | std::ios::trunc)
        << bytes;
    office.bytes += bytes.size();
    ++office.files;
  }
  return office;
}

}  // namespace mivona::bench

#include "data.h"

#include <random>
#include <unordered_set>
#include <vector>

#include "core/composer.h"

namespace mivona::bench {
namespace {

const std::vector<std::u16string> kSurnames{u"田中",   u"鈴木", u"佐藤", u"高橋", u"渡辺", u"伊藤",
                                            u"山本",   u"中村", u"小林", u"加藤", u"吉田", u"山田",
                                            u"佐々木", u"山口", u"松本", u"井上", u"木村", u"林",
                                            u"斎藤",   u"清水", u"髙橋", u"森",   u"池田", u"橋本"};
const std::vector<std::u16string> kGiven{u"太郎", u"花子", u"一郎", u"美咲", u"健",   u"直樹",
                                         u"由美", u"翔太", u"陽子", u"誠",   u"大輔", u"愛",
                                         u"裕子", u"拓也", u"恵",   u"浩二"};
const std::vector<std::u16string> kTitles{u"様", u"さん", u"部長", u"課長", u"係長", u"主任", u"社長"};
const std::vector<std::u16string> kDepartments{u"営業部", u"総務部", u"経理部",     u"開発部",
                                               u"購買部", u"人事部", u"品質保証部", u"第二営業課"};
const std::vector<std::u16string> kCompanies{u"ABC",    u"東京",   u"大阪", u"日本", u"富士",
                                             u"みらい", u"さくら", u"青葉", u"北斗", u"光"};
const std::vector<std::u16string> kCompanyKinds{u"商事",   u"工業",     u"物産", u"電機",
                                                u"製作所", u"システム", u"運輸", u"建設"};
const std::vector<std::u16string> kSubjects{u"見積",         u"納期",   u"請求書",   u"打ち合わせ",
                                            u"契約更新",     u"発注",   u"会議日程", u"修理",
                                            u"サンプル送付", u"支払い", u"在庫確認", u"新製品説明会"};
const std::vector<std::u16string> kEvents{u"電話がありました。",       u"来社されました。",
                                          u"ファックスが届きました。", u"お問い合わせがありました。",
                                          u"メールが届いています。",   u"変更のご連絡がありました。"};
const std::vector<std::u16string> kRequests{u"に折り返しお電話ください。", u"からまたお電話します。",
                                            u"にご連絡をお願いします。",   u"へ資料を送ってください。",
                                            u"に確認してください。",       u"の件、至急ご対応ください。"};

std::u16string Number(std::size_t n) {
  std::u16string s;
  do {
    s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n > 0);
  return s;
}

template <typename Rng>
const std::u16string& Pick(const std::vector<std::u16string>& list, Rng& rng) {
  return list[rng() % list.size()];
}

// One phrase for a slot; i makes it distinct where parts run out.
template <typename Rng>
std::u16string Phrase(std::size_t slot, std::size_t i, Rng& rng) {
  const std::u16string serial = Number(i);
  switch (slot) {
    case kWho:
    case kWho2:
      return Pick(kCompanies, rng) + Pick(kCompanyKinds, rng) + u"の" + Pick(kSurnames, rng) +
             Pick(kGiven, rng) + Pick(kTitles, rng) + u"（" + serial + u"）";
    case kNotes:
      return Pick(kSubjects, rng) + u"（案件" + serial + u"）";
    case kWhat:
      return Pick(kDepartments, rng) + u"から" + Pick(kEvents, rng) + u"No." + serial;
    case kWhich:
      return u"株式会社" + Pick(kCompanies, rng) + Pick(kCompanyKinds, rng) + u" " + Pick(kDepartments, rng) +
             serial;
    case kDoing:
      return Pick(kRequests, rng) + u"（" + serial + u"）";
    default:
      return u"03-" + Number(1000 + rng() % 9000) + u"-" + Number(1000 + i % 9000) + u" 内線" + serial;
  }
}

}  // namespace

PhraseLists MakeHistories(std::size_t entriesPerSlot, unsigned seed) {
  std::mt19937 rng(seed);
  PhraseLists lists;
  for (std::size_t s = 0; s < kSlotCount; ++s) {
    lists[s].reserve(entriesPerSlot);
    for (std::size_t i = 0; i < entriesPerSlot; ++i) lists[s].push_back(Phrase(s, i, rng));
  }
  return lists;
}

std::u16string MakeMemo(std::size_t bytes, unsigned seed) {
  std::mt19937 rng(seed);
  std::u16string memo;
  memo.reserve(bytes);
  std::size_t approxBytes = 0;
  for (std::size_t i = 0; approxBytes < bytes; ++i) {
    const std::size_t before = memo.size();
    if (!memo.empty()) memo += kLineEnd;
    memo += std::u16string(kSeparatorLine) + kLineEnd + u"2026/12/13 9:05:07" + kLineEnd + kSeparatorLine +
            kLineEnd;
    memo += Phrase(kWho, i, rng) + u"から" + Phrase(kWho2, i, rng) + u"に" + kLineEnd;
    memo += Phrase(kNotes, i, rng) + u"の件で" + kLineEnd + Phrase(kWhat, i, rng) + kLineEnd;
    memo += Phrase(kWhich, i, rng) + Phrase(kDoing, i, rng) + kLineEnd;
    memo += u"連絡先：" + Phrase(kTel, i, rng) + kLineEnd + kSeparatorLine + kLineEnd;
    approxBytes += (memo.size() - before) * 2;  // mostly double-byte characters
  }
  return memo;
}

}  // namespace mivona::bench

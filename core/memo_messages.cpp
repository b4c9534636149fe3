#include "core/memo_messages.h"

#include <algorithm>

#include "core/composer.h"

namespace mivona {
namespace {

bool IsBlank(std::u16string_view line) {
  return std::all_of(line.begin(), line.end(),
                     [](char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000; });
}

std::uint32_t Place(std::size_t at) { return static_cast<std::uint32_t>(at); }

}  // namespace

std::vector<MemoMessage> SplitIntoMessages(std::u16string_view memo) {
  std::vector<MemoMessage> messages;
  enum { kOutside, kLoose, kHeader, kBody } state = kOutside;
  MemoMessage open;
  bool dateTaken = false;
  std::uint32_t lineNumber = 0;
  const std::u16string_view separator = kSeparatorLine;
  for (std::size_t start = 0; start < memo.size(); ++lineNumber) {
    std::size_t end = start;
    while (end < memo.size() && memo[end] != u'\r' && memo[end] != u'\n') ++end;
    const std::u16string_view line = memo.substr(start, end - start);
    std::size_t next = end;
    if (next < memo.size())
      next += memo[next] == u'\r' && next + 1 < memo.size() && memo[next + 1] == u'\n' ? 2 : 1;

    const bool isSeparator = line == separator;
    if (state == kLoose && (isSeparator || IsBlank(line))) {
      messages.push_back(open);
      state = kOutside;
    }
    if (state == kOutside) {
      if (isSeparator) {
        open = {Place(start), Place(next), lineNumber};
        dateTaken = false;
        state = kHeader;
      } else if (!IsBlank(line)) {
        open = {Place(start), Place(next), lineNumber};
        open.firstBegin = Place(start);
        open.firstLength = Place(line.size());
        state = kLoose;
      }
    } else if (state == kLoose) {
      open.end = Place(next);
    } else {
      open.end = Place(next);
      if (isSeparator) {
        if (state == kHeader) {
          state = kBody;
        } else {
          messages.push_back(open);
          state = kOutside;
        }
      } else if (state == kHeader && !dateTaken) {
        // The line between the upper separators is the date, also when it is empty.
        dateTaken = true;
        open.dateBegin = Place(start);
        open.dateLength = Place(line.size());
      } else if (state == kBody && open.firstLength == 0 && !IsBlank(line)) {
        open.firstBegin = Place(start);
        open.firstLength = Place(line.size());
      }
    }
    start = next;
  }
  if (state != kOutside) messages.push_back(open);
  return messages;
}

std::optional<std::int64_t> DateKey(std::u16string_view dateLine) {
  std::size_t at = 0;
  auto skipSpaces = [&] {
    while (at < dateLine.size() && (dateLine[at] == u' ' || dateLine[at] == 0x3000)) ++at;
  };
  auto number = [&](std::size_t maxDigits) -> std::optional<std::int64_t> {
    std::int64_t value = 0;
    std::size_t digits = 0;
    while (at < dateLine.size() && dateLine[at] >= u'0' && dateLine[at] <= u'9' && digits < maxDigits) {
      value = value * 10 + (dateLine[at++] - u'0');
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    return value;
  };
  auto takes = [&](std::u16string_view marks) {
    if (at < dateLine.size() && marks.find(dateLine[at]) != std::u16string_view::npos) {
      ++at;
      return true;
    }
    return false;
  };
  skipSpaces();
  const std::size_t yearStart = at;
  const auto year = number(4);
  if (!year || at - yearStart != 4 || !takes(u"/-.年")) return std::nullopt;
  const auto month = number(2);
  if (!month || !takes(u"/-.月")) return std::nullopt;
  const auto day = number(2);
  if (!day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  takes(u"日");
  std::int64_t hour = 0, minute = 0, second = 0;
  skipSpaces();
  bool afternoon = false;
  if (dateLine.substr(at, 2) == u"午前" || dateLine.substr(at, 2) == u"午後") {
    afternoon = dateLine[at + 1] == u'後';
    at += 2;
    skipSpaces();
  }
  if (const auto h = number(2)) {
    if (!takes(u":")) return std::nullopt;
    const auto m = number(2);
    if (!m) return std::nullopt;
    hour = *h;
    minute = *m;
    if (takes(u":")) {
      const auto s = number(2);
      if (!s) return std::nullopt;
      second = *s;
    }
    if (afternoon && hour < 12) hour += 12;
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  }
  return ((((*year * 100 + *month) * 100 + *day) * 100 + hour) * 100 + minute) * 100 + second;
}

std::size_t PlaceOfMessage(std::u16string_view memo, std::u16string_view text, std::size_t expectedBegin) {
  std::size_t best = std::u16string_view::npos;
  if (!text.empty()) {
    for (std::size_t at = memo.find(text); at != std::u16string_view::npos; at = memo.find(text, at + 1)) {
      const auto distance = [&](std::size_t place) {
        return place > expectedBegin ? place - expectedBegin : expectedBegin - place;
      };
      if (best == std::u16string_view::npos || distance(at) < distance(best)) best = at;
      if (at > expectedBegin) break;  // later ones are farther still
    }
  }
  return best != std::u16string_view::npos ? best : std::min(expectedBegin, memo.size());
}

std::size_t LineAt(std::u16string_view memo, std::size_t place) {
  std::size_t line = 0;
  const std::size_t end = std::min(place, memo.size());
  for (std::size_t i = 0; i < end; ++i) {
    if (memo[i] == u'\n' || (memo[i] == u'\r' && (i + 1 >= memo.size() || memo[i + 1] != u'\n'))) ++line;
  }
  return line;
}

}  // namespace mivona

#pragma once

#include <string>
#include <string_view>

namespace mivona {

// What the launchers say, in a box with 再試行 and キャンセル, when the folder
// set for the phrase histories and memos cannot be reached at the start: the
// program is started there or not at all, never somewhere else.
inline std::u16string UnreachableFolderMessage(std::u16string_view folder) {
  std::u16string text = u"Mivona のメモと履歴を保存するフォルダに接続できません。\n\n";
  text += folder;
  text +=
      u"\n\nファイルサーバーの電源やネットワークの接続を確かめて、［再試行］を押してください。\n"
      u"［キャンセル］を押すと Mivona を起動しません。";
  return text;
}

}  // namespace mivona

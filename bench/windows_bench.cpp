// The benchmark built for Windows, run under Wine by scripts/bench: the
// cases of cases.cpp and the start-up, each against its baseline in the
// same run (Windows' own converter, cp932_convert.exe, a bare editor, a
// bare window built for Windows). The programs it starts are beside it.
//   mivona_bench.exe DATA_FOLDER [CASE...]   cases: history memo-open typing startup
#include <windows.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cases.h"
#include "measure.h"
#include "ui/application.h"

namespace {

std::string Beside(const char* name) {
  char self[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string path(self, length);
  return path.substr(0, path.find_last_of("\\/") + 1) + name;
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace mivona::bench;
  if (argc < 2) {
    std::fprintf(stderr, "usage: mivona_bench DATA_FOLDER [CASE...]\n");
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::absolute(argv[1]);
  const std::vector<std::string> only(argv + 2, argv + argc);
  auto wanted = [&](const std::string& name) {
    return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
  };
  GenerateData(dir);
  QApplication app(argc, argv);
  mivona::PrepareApplication(app);
  if (wanted("history")) HistoryCases(dir);
  if (wanted("memo-open")) MemoOpen(dir);
  if (wanted("typing")) Typing(dir);
  if (wanted("startup")) StartUp(dir, Beside("mivona.exe"), Beside("bare_window.exe"), false);
  return PrintTargets() ? 1 : 0;
}

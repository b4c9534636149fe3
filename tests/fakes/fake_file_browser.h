#pragma once

#include <deque>
#include <string>

#include "core/file_browser.h"

namespace mivona::testing {

// A file browser that stands still: a folder, a selection, and counts of what
// the program asked of it. Every drive can be listed unless a test scripts
// the answers.
class FakeFileBrowser : public FileBrowser {
 public:
  std::u16string folder = u"/memo";
  std::u16string file;
  int rereads = 0;
  std::deque<bool> driveAnswers;  // ShowSelectedDrive's results, in turn
  int drivesSelectedBack = 0;

  std::u16string FolderPath() const override { return folder; }
  std::u16string SelectedFileName() const override { return file; }
  void RereadFolder() override { ++rereads; }
  bool ShowSelectedDrive() override {
    if (driveAnswers.empty()) return true;
    const bool shown = driveAnswers.front();
    driveAnswers.pop_front();
    return shown;
  }
  void SelectDriveOfFolder() override { ++drivesSelectedBack; }
  void ShowFile(const std::u16string& shownFolder, const std::u16string& name) override {
    folder = shownFolder;
    file = name;
  }
};

}  // namespace mivona::testing

#include "files/memo_path.h"

namespace mivona {

std::u16string JoinFolderAndFile(const std::u16string& folder, const std::u16string& file,
                                 char16_t separator) {
  std::u16string joined = folder + separator + file;
  // A drive root already ends with the separator. With "\" this is the
  // classic test of the fourth character (C:\ + \ + name); "/" has only the
  // one root, "/".
  const bool rootFolder = separator == u'\\' ? joined.size() > 3 && joined[3] == u'\\'
                                             : !folder.empty() && folder.back() == separator;
  if (rootFolder) joined = folder + file;
  return joined;
}

std::u16string DriveOfFolder(const std::u16string& folder, const std::vector<std::u16string>& drives,
                             char16_t separator) {
  std::u16string found;
  for (const std::u16string& drive : drives) {
    if (drive.empty() || drive.size() <= found.size() || folder.compare(0, drive.size(), drive) != 0)
      continue;
    // "/media/usb" holds "/media/usb/notes" but not "/media/usbstick".
    if (folder.size() == drive.size() || drive.back() == separator || folder[drive.size()] == separator)
      found = drive;
  }
  return found;
}

std::u16string FolderOfDrive(const std::u16string& drive, const std::u16string& startFolder,
                             const std::vector<std::u16string>& drives, char16_t separator) {
  return DriveOfFolder(startFolder, drives, separator) == drive ? startFolder : drive;
}

void ComposeSelectedPath(MemoPad& pad, FileBrowser& browser) {
  pad.candidatePath = JoinFolderAndFile(browser.FolderPath(), browser.SelectedFileName());
  pad.SetFilePathText(pad.candidatePath);
  pad.memoPath = pad.FilePathText();
}

void FolderChanged(MemoPad& pad, FileBrowser& browser) {
  browser.RereadFolder();
  pad.SetFilePathText(browser.FolderPath());
}

void DriveChanged(MemoPad& pad, Dialogs& dialogs, FileBrowser& browser) {
  // Retry is a loop here, so that any number of retries costs no stack.
  while (!browser.ShowSelectedDrive()) {
    pad.lastAnswer =
        static_cast<float>(dialogs.MessageBox(u"ドライブエラー", kStyleDriveError, u"ドライブエラー"));
    if (pad.lastAnswer != static_cast<float>(kRetry)) {
      browser.SelectDriveOfFolder();
      return;
    }
  }
}

}  // namespace mivona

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

namespace {

// The root of a network path, "\\server\share\", as the share's own folder
// is written with or without the last separator; empty for any other path.
std::u16string NetworkRoot(const std::u16string& folder, char16_t separator) {
  if (separator != u'\\' || folder.rfind(u"\\\\", 0) != 0) return {};
  const std::size_t serverEnd = folder.find(separator, 2);
  if (serverEnd == std::u16string::npos) return {};
  const std::size_t shareEnd = folder.find(separator, serverEnd + 1);
  return shareEnd == std::u16string::npos ? folder + separator : folder.substr(0, shareEnd + 1);
}

}  // namespace

std::u16string ParentFolder(const std::u16string& folder, char16_t separator) {
  if (folder.empty() || folder.back() == separator) return {};
  const std::u16string network = NetworkRoot(folder, separator);
  if (!network.empty() && folder.size() <= network.size()) return {};
  const std::size_t at = folder.rfind(separator);
  if (at == std::u16string::npos) return {};
  std::u16string parent = folder.substr(0, at);
  if (!network.empty()) return parent.size() < network.size() ? network : parent;
  return parent.find(separator) != std::u16string::npos ? parent : folder.substr(0, at + 1);
}

std::u16string RootOfFolder(const std::u16string& folder, char16_t separator) {
  std::u16string root = folder;
  for (std::u16string up = ParentFolder(root, separator); !up.empty(); up = ParentFolder(up, separator))
    root = up;
  return root;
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
        static_cast<float>(dialogs.ShowBox(u"ドライブエラー", kStyleDriveError, u"ドライブエラー"));
    if (pad.lastAnswer != static_cast<float>(kRetry)) {
      browser.SelectDriveOfFolder();
      return;
    }
  }
}

}  // namespace mivona

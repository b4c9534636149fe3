#pragma once

#include <string>

namespace mivona {

// The drive, folder and file lists of the main window's file browser.
class FileBrowser {
 public:
  virtual ~FileBrowser() = default;
  // The folder list's current folder, a full path; only a root ends with a separator.
  virtual std::u16string FolderPath() const = 0;
  // The file list's selected file name without folder, or empty.
  virtual std::u16string SelectedFileName() const = 0;
  // Makes the file list read its folder again.
  virtual void RereadFolder() = 0;
  // Points the folder list at the drive list's selected drive (which raises
  // the folder change); false when that drive cannot be listed.
  virtual bool ShowSelectedDrive() = 0;
  // Selects the drive of the folder the folder list shows.
  virtual void SelectDriveOfFolder() = 0;
  // Shows folder in the lists with the file name chosen in the file list,
  // as the user would choose them, but raising no change.
  virtual void ShowFile(const std::u16string& folder, const std::u16string& name) = 0;
};

}  // namespace mivona

#include <windows.h>
#include <winnetwk.h>

#include <array>

#include "ui/machine_drives.h"

namespace mivona {
namespace {

QString FromWide(const wchar_t* text) { return QString::fromWCharArray(text); }

// "[LABEL]" of a local volume, "[\\server\share]" of a network drive; empty
// for a drive without a medium or a label.
QString NameOf(const std::wstring& root) {
  std::array<wchar_t, 1024> name{};
  if (GetDriveTypeW(root.c_str()) == DRIVE_REMOTE) {
    const std::wstring device = root.substr(0, 2);  // "Z:"
    DWORD size = static_cast<DWORD>(name.size());
    if (WNetGetConnectionW(device.c_str(), name.data(), &size) == NO_ERROR) return FromWide(name.data());
    return QString();
  }
  const BOOL got = GetVolumeInformationW(root.c_str(), name.data(), static_cast<DWORD>(name.size()), nullptr,
                                         nullptr, nullptr, nullptr, 0);
  return got ? FromWide(name.data()) : QString();
}

}  // namespace

QList<MachineDrive> MachineDrives() {
  // An empty card reader or disc drive answers "not ready" at once, here and
  // when the folder list is pointed at it, instead of Windows asking for a
  // medium: the drive list's own error box asks.
  SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS);
  QList<MachineDrive> drives;
  const DWORD letters = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(letters & (1u << i))) continue;
    const wchar_t letter = static_cast<wchar_t>(L'A' + i);
    const std::wstring root{letter, L':', L'\\'};
    QString shown = QString(QChar(letter).toLower()) + QLatin1Char(':');
    const QString name = NameOf(root);
    if (!name.isEmpty()) shown += QStringLiteral(" [%1]").arg(name);
    drives.push_back({FromWide(root.c_str()), shown});
  }
  return drives;
}

}  // namespace mivona

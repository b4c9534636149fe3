#!/usr/bin/env bash
# Installs and uninstalls the Windows installer silently under Wine, in a
# new Japanese prefix, per user and for all users, and checks what Windows
# shows of it: the Start-menu shortcut, the folder the launcher starts the
# program in (each user's own by default, kept per user or for all), the
# Apps & Features entry, the program's files, and that the uninstall removes
# the setting and keeps the user's own folder.
#   tests/windows/installer_test.sh mivona-VERSION-setup.exe VERSION
# Exits 77 with one line where Wine cannot start.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_prefix.sh"
setup=$(realpath "$1") version=$2
title="Mivona 電話応対メモ"
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Mivona'

work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
status=0
mivona_wine_prefix "$work/prefix" || status=$?
((status == 0)) || exit "$status"

failures=0
check() {  # DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
# Console programs write in the console's code page, 932 here.
from_console() { iconv -f CP932 -t UTF-8 | tr -d '\r'; }
unix_path() { winepath -u "$(wine cmd /c echo "$1" | from_console)" 2>/dev/null; }
registry() { wine reg query "$1\\$key" /v "$2" 2>/dev/null | from_console | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"; }
# The folder the launcher starts the program in, as "TYPE VALUE", or nothing.
folder_setting() {
  wine reg query "$1\\Software\\Mivona" /v Folder 2>/dev/null | from_console |
    sed -n 's/^ *Folder *\(REG_[A-Z_]*\) *\(.*\)$/\1 \2/p'
}

profile=$(unix_path '%USERPROFILE%')
user_folder=$profile/Mivona
mkdir -p "$user_folder"
echo memo >"$user_folder/memo.txt"

run_mode() {  # MODE-SWITCH ROOT PROGRAM-DIR START-MENU-DIR
  local mode=$1 root=$2 dir=$3 menu=$4
  echo "== $mode"
  wine "$setup" /S "$mode"
  check "the installer ends well" test $? -eq 0
  wineserver -w
  check "the program is in $dir" test -f "$dir/mivona.exe" -a -f "$dir/platforms/qwindows.dll"
  local link="$menu/$title.lnk"
  check "the Start menu has \"$title\"" test -f "$link"
  # The shortcut's paths are UTF-16 at whatever offset they fall.
  check "the shortcut starts the launcher" grep -qxF 'mivona-launcher.exe' <(strings -a -el "$link")
  # The launcher picks the folder; the shortcut starts where there always is one.
  check "the shortcut starts in %USERPROFILE%" grep -qxF '%USERPROFILE%' <(strings -a -el "$link")
  check "each user's own folder is kept as the folder of the histories" \
    test "$(folder_setting "$root")" = 'REG_EXPAND_SZ %USERPROFILE%\Mivona'
  check "Apps & Features names it" test "$(registry "$root" DisplayName)" = "$title"
  check "Apps & Features has its version" test "$(registry "$root" DisplayVersion)" = "$version"
  for value in Publisher UninstallString QuietUninstallString InstallLocation DisplayIcon; do
    check "Apps & Features has $value" test -n "$(registry "$root" "$value")"
  done
  local quiet
  quiet=$(registry "$root" QuietUninstallString)
  # Windows runs the string as a command line; so does this, from a batch
  # file, where no quoting of Wine's own stands in the way.
  printf '@echo off\r\n%s\r\n' "$quiet" >"$work/uninstall.bat"
  wine cmd /c "$(winepath -w "$work/uninstall.bat")"
  wineserver -w
  # The uninstaller copies itself and returns at once; its copy finishes later.
  for _ in $(seq 100); do [[ -e $dir ]] || break; sleep 0.2; done
  check "uninstalling removes the program" test ! -e "$dir"
  check "uninstalling removes the shortcut" test ! -e "$link"
  check "uninstalling removes the Apps & Features entry" test -z "$(registry "$root" DisplayName)"
  check "uninstalling removes the folder setting" test -z "$(folder_setting "$root")"
  check "uninstalling keeps the user's folder" test -f "$user_folder/memo.txt"
}

run_mode /CurrentUser HKCU "$(unix_path '%LOCALAPPDATA%')/Programs/Mivona" \
  "$(unix_path '%APPDATA%')/Microsoft/Windows/Start Menu/Programs"
run_mode /AllUsers HKLM "$(unix_path '%ProgramW6432%')/Mivona" \
  "$(unix_path '%ProgramData%')/Microsoft/Windows/Start Menu/Programs"

((failures == 0)) || { echo "$failures checks failed"; exit 1; }
echo "all checks passed"

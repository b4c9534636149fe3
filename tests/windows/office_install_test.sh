#!/usr/bin/env bash
# An office's PCs pointed at one shared folder by the installer's silent
# command, under Wine on Xvfb. Two prefixes stand for two PCs, one installed
# for all users and one for its user, both with /FOLDER= a folder on Z:
# whose name has a space and Japanese in it:
#   1. each keeps the folder where its install mode says (HKLM, HKCU); a
#      silent install given a folder that is no full name installs nothing;
#   2. each PC's Start-menu entry starts the program in that folder, and the
#      second PC's run keeps the first's phrases: one "Mivona.dat" for both;
#   3. with the folder away, the entry gives a box that names it, with
#      再試行 and キャンセル, and starts nothing: 再試行 asks again while the
#      folder is away and starts the program there once it is back;
#      キャンセル ends it all;
#   4. a user's own setting (REG_EXPAND_SZ %USERPROFILE%\Mivona, as a per-user
#      install keeps it) comes before the machine's.
#   tests/windows/office_install_test.sh mivona-VERSION-setup.exe box_text.exe
# Exits 77 with one line where Xvfb or Wine cannot start.
setup="$(realpath "$1")"
box_text="$(realpath "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../desktop/desktop_session.sh"
source "$here/wine_prefix.sh"
# shellcheck disable=SC2154 # work, app and the helpers come from desktop_session.sh
need wine wineserver winepath xwininfo iconv
start_xvfb
start_window_manager
# No print queue for Wine to find, whatever runs on this machine.
export CUPS_SERVER="$work/no-cups.sock"
for pc in a b; do
  prefix_status=0
  mivona_wine_prefix "$work/pc-$pc" >"$work/prefix.log" || prefix_status=$?
  ((prefix_status == 0)) || skip "$(cat "$work/prefix.log")"
  at_end+=("WINEPREFIX='$work/pc-$pc' wineserver -k")
done
on_pc() { mivona_wine_env "$work/pc-$1"; }

# Console programs write in the console's code page, 932 here.
from_console() { iconv -f CP932 -t UTF-8 | tr -d '\r'; }
unix_path() { winepath -u "$(wine cmd /c echo "$1" | from_console)" 2>/dev/null; }
# The folder set under ROOT, as "TYPE VALUE", or nothing.
folder_setting() {
  wine reg query "$1\\Software\\Mivona" /v Folder 2>/dev/null | from_console |
    sed -n 's/^ *Folder *\(REG_[A-Z_]*\) *\(.*\)$/\1 \2/p'
}
# Runs a command line as Windows would, from a batch file in code page 932.
run_batch() {
  printf '@echo off\r\n%s\r\nexit /b %%ERRORLEVEL%%\r\n' "$1" | iconv -f UTF-8 -t CP932 >"$work/run.bat"
  wine cmd /c "$(winepath -w "$work/run.bat")"
}

shared="$work/server/電話 メモ"
mkdir -p "$shared"
shared_windows="$(winepath -w "$shared")"
setup_windows="$(winepath -w "$setup")"

# 1. The silent installs ------------------------------------------------------
on_pc b
status=0
run_batch "\"$setup_windows\" /S /CurrentUser /FOLDER=Mivona" || status=$?
wineserver -w
((status != 0)) || fail "a silent install given a folder \"Mivona\" ended well"
[[ -z "$(folder_setting HKCU)" && ! -e "$(unix_path '%LOCALAPPDATA%')/Programs/Mivona" ]] ||
  fail "a silent install given a folder \"Mivona\" installed"
echo "ok: a silent install given no full folder name installs nothing (status $status)"

declare -A entry
for pc in a b; do
  on_pc "$pc"
  if [[ $pc == a ]]; then mode=/AllUsers root=HKLM other=HKCU menu='%ProgramData%'; else
    mode=/CurrentUser root=HKCU other=HKLM menu='%APPDATA%'
  fi
  run_batch "\"$setup_windows\" /S $mode /FOLDER=\"$shared_windows\"" || fail "PC $pc: the install failed"
  wineserver -w
  [[ "$(folder_setting "$root")" == "REG_EXPAND_SZ $shared_windows" ]] ||
    fail "PC $pc: $root holds \"$(folder_setting "$root")\""
  [[ -z "$(folder_setting "$other")" ]] || fail "PC $pc: $other holds a folder too"
  entry[$pc]="$(unix_path "$menu")/Microsoft/Windows/Start Menu/Programs/Mivona 電話応対メモ.lnk"
  [[ -f ${entry[$pc]} ]] || fail "PC $pc: no Start-menu entry"
done
echo "ok: /FOLDER= is kept in HKLM for all users and in HKCU for the user"

# 2. Both PCs' entries start the program in the shared folder -----------------
# The Start-menu entry, started as a click on it does; the launcher it starts
# has ended by the time the program's window shows.
start_entry() {
  on_pc "$1"
  wine start /unix "${entry[$1]}" >>"$work/program.log" 2>&1
}
# The program's main window, by its size (under Wine the splash has the same
# title), with its client area's place as X reads it: xdotool counts the frame
# twice for Wine's windows.
main_window() {
  local geometry="" win
  client_size
  for _ in $(seq "${1:-300}"); do
    for win in $(xdotool search --onlyvisible --name '^Mivona$' 2>/dev/null); do
      geometry=$(LC_ALL=C.UTF-8 xwininfo -id "$win" 2>/dev/null | awk '/Absolute upper-left X/ { print "X=" $NF }
        /Absolute upper-left Y/ { print "Y=" $NF } /Width:/ { print "WIDTH=" $NF } /Height:/ { print "HEIGHT=" $NF }' || true)
      [[ $geometry == *"WIDTH=$client_width"* ]] && break 2
    done
    sleep 0.1
  done
  [[ $geometry == *"WIDTH=$client_width"* ]] || return 1
  eval "$geometry"
  set_menu "$HEIGHT"
}
# A message with the caller $1, then the confirmed exit, after which every
# process of the PC has ended.
message_and_exit() {
  main_window || fail "the main window did not show"
  add_message "$1"
  click btnExit
  answer y
  timeout 60 wineserver -w || fail "the program did not end"
}
first_two() { head -2 "$shared/Mivona.dat" | tr -d '\r' | paste -sd ' '; }

start_entry a
message_and_exit Yamada
[[ "$(first_two)" == "Yamada ," ]] || fail "PC a kept no history in the shared folder: $(first_two)"
cmp -s "$(unix_path '%ProgramW6432%')/Mivona/Readme.txt" "$shared/Readme.txt" || fail "no help text in the shared folder"
start_entry b
message_and_exit Suzuki
[[ "$(first_two)" == "Suzuki Yamada" ]] || fail "PC b did not keep PC a's phrases: $(first_two)"
for pc in a b; do
  on_pc "$pc"
  [[ ! -e "$(unix_path '%USERPROFILE%')/Mivona" ]] || fail "PC $pc made %USERPROFILE%\\Mivona"
done
echo "ok: both PCs' Start-menu entries start the program in the shared folder, one Mivona.dat for both"

# 3. The folder away ----------------------------------------------------------
# The box the launcher shows, as box_text reads it: its handle, title, icon,
# buttons and message, one a line; waited for up to 30 s.
launcher_box() {
  local text
  for _ in $(seq 300); do
    text=$(wine "$box_text" Mivona 2>/dev/null | tr -d '\r') && { echo "$text"; return 0; }
    sleep 0.1
  done
  return 1
}
press() {  # KEY: in the launcher's box
  local box
  box=$(xdotool search --onlyvisible --name '^Mivona$' | head -1)
  xdotool windowfocus --sync "$box" key "$1"
}
nothing_started() {
  ! main_window 10 || fail "the program started: $1"
  [[ ! -e "$(unix_path '%USERPROFILE%')/Mivona" ]] || fail "%USERPROFILE%\\Mivona was made: $1"
}

mv "$shared" "$shared.away"
start_entry a
box=$(launcher_box) || fail "no box for the folder away"
grep -qxF "$shared_windows" <<<"$box" || fail "the box does not name the folder: $box"
grep -qxF '再試行(&R)' <<<"$box" && grep -qxF 'キャンセル' <<<"$box" || fail "the box's buttons: $box"
grep -qF 'フォルダに接続できません' <<<"$box" || fail "the box's message: $box"
nothing_started "with the box showing"
press Return                                     # 再試行, the default button
sleep 1
again=$(launcher_box) || fail "再試行 did not ask again while the folder is away"
[[ "$(head -1 <<<"$again")" != "$(head -1 <<<"$box")" ]] || fail "再試行 did not close the box"
nothing_started "after 再試行 with the folder away"
mv "$shared.away" "$shared"
press Return
message_and_exit Kaigi
[[ "$(first_two)" == "Kaigi Suzuki" ]] || fail "after 再試行 the program did not run in the shared folder: $(first_two)"
echo "ok: the folder away gives a box naming it; 再試行 asks again, then starts the program there"

mv "$shared" "$shared.away"
start_entry b
launcher_box >/dev/null || fail "no box for the folder away"
press Escape                                     # キャンセル
timeout 30 wineserver -w || fail "キャンセル did not end the launcher"
nothing_started "after キャンセル"
[[ ! -e "$shared" ]] || fail "キャンセル made the folder"
echo "ok: キャンセル starts nothing"
mv "$shared.away" "$shared"

# 4. The user's own setting over the machine's -----------------------------
# What a per-user install with the default keeps: %USERPROFILE% is expanded
# and the folder made, with the help text, on the first start.
on_pc a
wine reg add 'HKCU\Software\Mivona' /v Folder /t REG_EXPAND_SZ /d '%USERPROFILE%\Mivona' /f >/dev/null 2>&1
own="$(unix_path '%USERPROFILE%')/Mivona"
start_entry a
message_and_exit Tanaka
[[ -f "$own/Readme.txt" ]] && grep -q Tanaka "$own/Mivona.dat" || fail "the user's own setting was not honoured"
! grep -q Tanaka "$shared/Mivona.dat" || fail "the machine's folder was used over the user's"
echo "ok: the user's setting comes before the machine's, %USERPROFILE%\\Mivona made on the first start"
echo "all checks passed"

#!/usr/bin/env bash
# The Windows program in an office, under Wine on Xvfb with a window manager:
#   1. two copies in one Wine prefix (one wineserver, so that sharing modes
#      and LockFileEx act between them as on one Windows PC) on one folder
#      add messages and end in either order: "Mivona.dat" holds every phrase
#      of both; a memo one copy saved and the other saved over asks before
#      the first saves it again, and No leaves the other's text;
#   2. a Linux copy and a Windows copy (the folder reached through Z:) on
#      one folder end in either order: every phrase of both is kept, and
#      "Mivona.dat" is the very bytes the Linux program alone writes for the
#      same messages;
#   3. each waits for the other's lock file: the Windows program's exit
#      while a Linux copy holds the save lock of "Mivona.dat", and the Linux
#      program's while a Windows copy holds it, wait for it, then write.
#   tests/windows/office_test.sh WINDOWS-PROGRAM-FOLDER LINUX-PROGRAM LINUX-LOCK-TAKER WINDOWS-LOCK-TAKER
# The lock takers are tests/tools/lock_taker.cpp built for each system.
# Exits 77 with one line where Xvfb or Wine cannot start.
windows_folder="$(realpath "$1")"
linux_program="$(realpath "$2")"
linux_lock_taker="$(realpath "$3")"
windows_lock_taker="$(realpath "$4")"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../desktop/desktop_session.sh"
source "$here/wine_prefix.sh"
need wine wineserver winepath xdotool xwininfo xprop
start_xvfb
start_window_manager
export QT_QPA_PLATFORM=xcb
export CUPS_SERVER="$work/no-cups.sock"
prefix_status=0
mivona_wine_prefix "$work/prefix" >"$work/prefix.log" || prefix_status=$?
((prefix_status == 0)) || skip "$(cat "$work/prefix.log")"
at_end+=("wineserver -k")
mivona_wine_dll_path

declare -A copy_app copy_win copy_geometry
# start_copy NAME linux|windows: a copy of that system's program in the
# current folder, its main window found by its size (under Wine the splash
# has the same title) among those no running copy has, with its client
# area's place on the screen as X reads it.
start_copy() {
  local name="$1" system="$2" known="" other win geometry=""
  client_size
  # An ended copy's window id may come again.
  for other in "${!copy_win[@]}"; do
    kill -0 "${copy_app[$other]}" 2>/dev/null && known+=" ${copy_win[$other]} "
  done
  if [[ $system == windows ]]; then
    wine "$windows_folder/mivona.exe" >>"$work/program.log" 2>&1 &
  else
    env --default-signal=INT "$linux_program" >>"$work/program.log" 2>&1 &
  fi
  app=$!
  started+=("$app")
  for _ in $(seq 600); do
    for win in $(xdotool search --onlyvisible --name '^Mivona$' 2>/dev/null); do
      [[ $known == *" $win "* ]] && continue
      geometry=$(LC_ALL=C.UTF-8 xwininfo -id "$win" 2>/dev/null | awk '/Absolute upper-left X/ { print "X=" $NF }
        /Absolute upper-left Y/ { print "Y=" $NF } /Width:/ { print "WIDTH=" $NF } /Height:/ { print "HEIGHT=" $NF }' || true)
      [[ $geometry == *"WIDTH=$client_width"* ]] && break 2
    done
    sleep 0.1
  done
  [[ $geometry == *"WIDTH=$client_width"* ]] || fail "$name: the main window did not show"
  copy_app[$name]=$app
  copy_win[$name]=$win
  copy_geometry[$name]=$geometry
  use_copy "$name"
}
use_copy() {
  app=${copy_app[$1]}
  win=${copy_win[$1]}
  # The click that follows goes by the window's place in any case.
  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || xdotool windowraise "$win" >/dev/null 2>&1 || true
  # What is typed goes where the focus is: under load Wine may take a while
  # to give it, and keys typed meanwhile would go to the other copy.
  local tries
  for tries in $(seq 100); do
    [[ $(xdotool getactivewindow 2>/dev/null) == "$win" ]] && break
    ((tries % 20 == 0)) && xdotool windowactivate "$win" >/dev/null 2>&1
    sleep 0.1
  done
  [[ $(xdotool getactivewindow 2>/dev/null) == "$win" ]] || echo "$1: its window did not get the focus" >&2
  eval "${copy_geometry[$1]}"
  set_menu "$HEIGHT"
  sleep 0.3
}
# A message from $1 about $2 (cmbWhat) by the copy in use.
add_message_about() {
  click cmbWho
  xdotool key ctrl+a
  xdotool type --delay 30 "$1"
  click cmbWhat
  xdotool key ctrl+a
  xdotool type --delay 30 "$2"
  click btnInput
  answer y
}
# A box with the exact title $1, if one shows within $2 tenths of a second.
box_titled() {
  local found
  for _ in $(seq "$2"); do
    for found in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      [[ "$(LC_ALL=C.UTF-8 xprop -id "$found" _NET_WM_NAME 2>/dev/null)" == "_NET_WM_NAME(UTF8_STRING) = \"$1\"" ]] &&
        { echo "$found"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
exit_copy() {
  use_copy "$1"
  confirmed_exit
  box_titled 終了できません。 1 >/dev/null && fail "$1: the exit reported that it could not write"
  return 0
}
# 田中, 鈴木 in the first section, the other six empty (code page 932).
histories() { printf '\x93\x63\x92\x86\r\n\x97\xe9\x96\xd8\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n' >Mivona.dat; }
# The entries of section $1 of the current folder's "Mivona.dat", one a line.
section() { iconv -f CP932 -t UTF-8 <Mivona.dat | tr -d '\r' | awk -v n="$1" '$0 == "," { s++; next } s == n'; }
expect_in_section() { # $1: the section; the rest: its entries
  local n="$1" entry
  shift
  for entry in "$@"; do
    section "$n" | grep -qx "$entry" || fail "$entry is not in section $n: $(section "$n" | tr '\n' ' ')"
  done
}
# Nothing but the files named is left in the current folder (no lock file,
# no temporary file); the copies' recovery journals go with their ends.
only_left() {
  local left
  left=$(ls -A | grep -vxF -e "$(printf '%s\n' "$@")" || true)
  [[ -z $left ]] || fail "left behind: $left"
}
# Both copies of the current folder add a message and end, $1 first.
both_end() { # $1: the first to end; then the caller and subject of a, then of b
  use_copy a
  add_message_about "$2" "$3"
  use_copy b
  add_message_about "$4" "$5"
  local second=a
  [[ $1 == a ]] && second=b
  exit_copy "$1"
  exit_copy "$second"
}

# 1. Two Windows copies in one prefix -----------------------------------------
mkdir "$work/windows"
cd "$work/windows"
histories
start_copy a windows
start_copy b windows
both_end a Aoki Mitsumori Baba Denwa
start_copy a windows
start_copy b windows
both_end b Chiba Raikyaku Doi Orikaeshi
expect_in_section 0 Aoki Baba Chiba Doi 田中 鈴木
expect_in_section 3 Mitsumori Denwa Raikyaku Orikaeshi
echo "ok: two Windows copies ending in either order keep every phrase of both"

start_copy b windows
start_copy a windows
use_copy b
add_message_about Endo Memo
save_memo "$(winepath -w "$work/windows")\\shared.txt"
use_copy a
add_message_about Fujita Memo
save_memo "$(winepath -w "$work/windows")\\shared.txt"
grep -q Fujita shared.txt || fail "the second Windows copy's memo was not saved"
use_copy b
click btnSave # still unlocked
answer y      # ファイルを書き込みますか？
question 40 >/dev/null || fail "no question before writing over the other copy's memo"
answer n
grep -q Fujita shared.txt || fail "No wrote over the other copy's memo"
exit_copy b
exit_copy a
only_left Mivona.dat shared.txt
echo "ok: a memo the other Windows copy saved over is asked about first, and No writes nothing"

# 2. A Linux copy and a Windows copy on one folder ---------------------------
mkdir "$work/both" "$work/alone"
cd "$work/both"
histories
start_copy a linux
start_copy b windows
both_end a Lin1 Kaigi Win1 Raikyaku
start_copy a linux
start_copy b windows
both_end b Lin2 Denwa Win2 Orikaeshi
only_left Mivona.dat
# The Linux program alone, the same messages in the order the exits merged them.
cd "$work/alone"
histories
start_copy alone linux
add_message_about Lin1 Kaigi
add_message_about Win1 Raikyaku
add_message_about Win2 Orikaeshi
add_message_about Lin2 Denwa
exit_copy alone
cmp "$work/alone/Mivona.dat" "$work/both/Mivona.dat" || {
  od -c "$work/alone/Mivona.dat" | head -20
  od -c "$work/both/Mivona.dat" | head -20
  fail "Mivona.dat of a Linux and a Windows copy differs from the Linux program's alone"
}
echo "ok: a Linux and a Windows copy ending in either order write what the Linux program alone writes"

# 3. Each waits for the other's lock file -------------------------------------
# $1: the copy whose exit waits; the rest: the lock taker's command.
waits_for() {
  local name="$1" taker began ended written
  shift
  mkdir "$work/wait-$name"
  cd "$work/wait-$name"
  histories
  start_copy "$name" "$name"
  add_message_about "Wait${name^}" Kaigi
  "$@" 3000 &
  taker=$!
  wait_for 100 test -e .Mivona.dat.mivona-lock || fail "the $name wait: the other system's copy took no lock"
  began=$(date +%s%N)
  exit_copy "$name"
  wait "$taker" || fail "the $name wait: the other system's copy could not hold the lock alone"
  ended=$(date +%s%N)
  written=$(stat -c %.9Y Mivona.dat | tr -d .)
  expect_in_section 0 "Wait${name^}"
  ((written >= began + 1500000000)) ||
    fail "the $name copy wrote $(((written - began) / 1000000)) ms after the other's lock, which it held for 3000 ms"
  echo "ok: the $name copy's exit waited for the other system's lock file ($(((written - began) / 1000000)) ms; the lock was let go after $(((ended - began) / 1000000)) ms)"
  only_left Mivona.dat
}
waits_for windows "$linux_lock_taker" Mivona.dat
waits_for linux wine "$windows_lock_taker" Mivona.dat
echo "all checks passed"

#!/usr/bin/env bash
# Two desks on one shared folder, each with a copy of the real program under
# Xvfb. MODE local: both copies in one local folder. MODE server: one copy
# on each of two mounts of a file server's share (tests/file_server.sh), as
# two machines see it, whose clocks are off (faketime): desk a's runs 10
# minutes ahead of the server's, desk b's 10 minutes behind. The same steps
# either way:
# - both add messages with phrases of their own and end, in either order:
#   "Mivona.dat" holds every phrase of both, each in its slot;
# - a memo one copy saved that the other then saved over: the first's next
#   save asks, and No leaves the other's text;
# - two copies ending at the same moment, 100 times (office_exit_race):
#   "Mivona.dat" is always whole and holds both runs' phrases;
# - a lock file of a program on the other machine is waited for, and the
#   save fails, while it is fresh (by desk a, ahead), and is taken over at
#   once once it is older than 30 seconds (by desk b, behind); one of a
#   process of this machine that is gone is taken over at once.
# Usage: office_test.sh MODE PROGRAM RACE_DRIVER
mode="$1"
program="$(realpath "$2")"
race_driver="$(realpath "$3")"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/file_server.sh"
need xdotool Xvfb xprop
case "$mode" in
  local)
    desk_a="$work/folder" desk_b="$work/folder" shared="$work/folder"
    echo "local folder: two copies in $shared" ;;
  server)
    faketime_library=$(dpkg -L libfaketime 2>/dev/null | grep -m1 '/libfaketimeMT\.so\.1$' || true)
    [[ -f "$faketime_library" ]] || skip "faketime is not installed"
    start_file_server
    shared="$file_server_folder"
    # Each desk's program with its clock off, by the folder it starts in,
    # through libfaketime itself, so that the program keeps its process. The
    # files' times are the server's as they are (NO_FAKE_STAT), as a desk
    # whose clock is wrong sees them.
    desk_program="$program"
    program="$work/desk-clock"
    printf '#!/bin/sh\ncase "$PWD" in "%s"*) ahead=+10m ;; *) ahead=-10m ;; esac\n' "$desk_a" >"$program"
    printf 'LD_PRELOAD=%s FAKETIME="$ahead" NO_FAKE_STAT=1 exec "%s" "$@"\n' "$faketime_library" "$desk_program" >>"$program"
    chmod +x "$program"
    echo "server: desk a's clock 10 minutes ahead of the server's, desk b's 10 minutes behind" ;;
  *) echo "usage: $0 local|server PROGRAM RACE_DRIVER" >&2; exit 2 ;;
esac
start_xvfb
export QT_QPA_PLATFORM=xcb

part_began=0
begin_part() { part_began=$(now_ms); }
end_part() { echo "$mode: $1 ($(($(now_ms) - part_began)) ms)"; }

# The entries of section $1 (0: the callers) of "Mivona.dat" as the server
# holds it, one a line.
section() { tr -d '\r' <"$shared/Mivona.dat" | awk -v n="$1" '$0 == "," { s++; next } s == n'; }
expect_in_section() { # $1: the section; the rest: its entries
  local n="$1" entry
  shift
  for entry in "$@"; do
    section "$n" | grep -qx "$entry" || fail "$entry is not in section $n: $(section "$n" | tr '\n' ' ')"
  done
}
# Both desks read what the server holds.
same_on_both_desks() {
  cmp -s "$desk_a/$1" "$shared/$1" && cmp -s "$desk_b/$1" "$shared/$1" || fail "$1 reads differently on the two desks"
}
# A message from $1 about $2 (cmbWhat) by the copy in use.
add_message_about() {
  click cmbWhat
  xdotool key ctrl+a
  xdotool type --delay 20 "$2"
  add_message "$1"
}
# The box titled $1 of the copy in use, if one shows within $2 tenths of a
# second.
box_titled() {
  local found
  for _ in $(seq "$2"); do
    for found in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
      if [[ "$(LC_ALL=C.UTF-8 xprop -id "$found" _NET_WM_NAME 2>/dev/null)" == "_NET_WM_NAME(UTF8_STRING) = \"$1\"" ]]; then
        echo "$found"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# Both add a message and end; $1 tells which ends first.
both_end() { # $1: a or b; then the caller and what happened of a, then of b
  local first="$1" second=a
  [[ $first == a ]] && second=b
  start_program_on "$desk_a" a
  start_program_on "$desk_b" b
  use_copy a
  add_message_about "$2" "$3"
  use_copy b
  add_message_about "$4" "$5"
  use_copy "$first"
  confirmed_exit
  use_copy "$second"
  confirmed_exit
}
begin_part
both_end a Aoki Mitsumori Baba Denwa
expect_in_section 0 Aoki Baba
expect_in_section 3 Mitsumori Denwa
both_end b Chiba Raikyaku Doi Orikaeshi
expect_in_section 0 Aoki Baba Chiba Doi
expect_in_section 3 Mitsumori Denwa Raikyaku Orikaeshi
same_on_both_desks Mivona.dat
end_part "two desks ending in either order: every phrase of both in its slot"

# The memo: b saves it, a saves over it, b's next save asks; No keeps a's text.
begin_part
start_program_on "$desk_a" a
start_program_on "$desk_b" b
use_copy b
add_message Endo
save_memo "$desk_b/shared.txt"
use_copy a
add_message Fujita
save_memo "$desk_a/shared.txt"
grep -q Fujita "$shared/shared.txt" || fail "the second desk's memo was not saved"
use_copy b
click btnSave # still unlocked
answer y      # ファイルを書き込みますか？
question 40 >/dev/null || fail "no question before writing over the other desk's memo"
answer n
grep -q Fujita "$shared/shared.txt" || fail "No wrote over the other desk's memo"
grep -q Endo "$shared/shared.txt" && fail "No wrote the memo"
same_on_both_desks shared.txt
use_copy b
confirmed_exit
use_copy a
confirmed_exit
expect_in_section 0 Endo Fujita
end_part "a memo saved over by the other desk: asked first, No writes nothing"

begin_part
mkdir "$desk_a/race"
"$race_driver" "$desk_a/race" "$desk_b/race" 100 || fail "two copies ending at once lost a phrase or a whole file"
end_part "two copies ending at the same moment, 100 times"

# A lock file as lock_file.cpp writes it: $1 the file it locks, $2 the host,
# $3 the process.
write_lock() {
  local folder name
  folder="$(dirname "$1")" name="$(basename "$1")"
  printf 'user %s\nhost %s\npid %s\ntime %s\n' "$(id -un)" "$2" "$3" "$(date -u +%Y-%m-%dT%H:%M:%SZ)" \
    >"$folder/.$name.mivona-lock"
}
# A process id that no process has, on this machine.
gone_pid() {
  sleep 0 &
  local pid=$!
  wait "$pid"
  echo "$pid"
}

# The other desk's program was killed while it saved a memo: its lock file
# stays. Its process id means nothing here, even one that no process has.
begin_part
write_lock "$desk_b/locked.txt" "other-desk" "$(gone_pid)"
start_program_on "$desk_a" a
add_message Goto
save_memo "$desk_a/locked.txt"
box=$(box_titled 書き込みエラー 150) || fail "a save under the other desk's fresh lock did not fail"
end_part "a fresh lock file of the other desk: the save waited and failed"
[[ ! -e "$shared/locked.txt" ]] || fail "the save under the other desk's fresh lock wrote the memo"
grep -qx "host other-desk" "$shared/.locked.txt.mivona-lock" || fail "the other desk's lock file was taken"
xdotool windowfocus --sync "$box" key Return
sleep 0.5

# Older than 30 seconds, by its modification time, as the server keeps it:
# taken over at once, by desk b too, whose clock is behind.
begin_part
touch -d '31 seconds ago' "$desk_b/.locked.txt.mivona-lock"
start_program_on "$desk_b" b
add_message Goto
save_memo "$desk_b/locked.txt"
wait_for 50 grep -q Goto "$shared/locked.txt" || fail "the other desk's lock older than 30 s was not taken over at once"
end_part "the other desk's lock file older than 30 s: taken over"
[[ ! -e "$shared/.locked.txt.mivona-lock" ]] || fail "the lock file stayed after the save"
box_titled 書き込みエラー 1 >/dev/null && fail "a write error was reported for a save that was written"
confirmed_exit
use_copy a

# A program of this machine that is gone, a moment ago.
begin_part
write_lock "$desk_a/dead.txt" "$(cat /proc/sys/kernel/hostname)" "$(gone_pid)"
click txtFileName # the file name, saving still unlocked
xdotool key ctrl+a
xdotool type --delay 10 "$desk_a/dead.txt"
click btnSave
answer y
wait_for 150 grep -q Goto "$shared/dead.txt" || fail "the lock of this machine's dead process was not taken over"
end_part "a lock file of this machine's process that is gone: taken over"
[[ ! -e "$shared/.dead.txt.mivona-lock" ]] || fail "the lock file stayed after the save"
box_titled 書き込みエラー 1 >/dev/null && fail "a write error was reported for a save that was written"
confirmed_exit

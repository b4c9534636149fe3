#!/usr/bin/env bash
# The recovery journal with the real program under Xvfb, in one folder:
# a kill after a message and a start answered Yes give back the memo byte
# for byte and the phrase in its list; a frame close with an unsaved memo
# offers it at the next start, and No discards it for good; a confirmed exit
# leaves nothing to offer; two copies in the same folder each keep a journal
# of their own, and after both were killed the next start offers both memos,
# the first, a line end, then the second; SIGTERM, SIGHUP or SIGINT while the memo is offered leave
# the journal as it was, and the next start offers it again; an entry
# removed from a list with Shift+Delete stays removed through a kill, and
# the exit writes the histories without it.
program="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/desktop_session.sh"
need python3 inotifywait
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || skip "python3-xlib is not installed"
start_xvfb
export QT_QPA_PLATFORM=xcb
cd "$work/folder"
printf '\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n' >Mivona.dat  # 田中 in the first section
journal=.Mivona.journal
sep='--------------------'

# 1. Killed after a message: the next start offers the memo; Yes gives it back.
start_program
question 20 >/dev/null && fail "a question at a clean start"
click 480 32  # chkSelect(0): no date, so that the message is known to the byte
add_message Kato
kill -9 "$app"
ended "$app"
[[ -s $journal ]] || fail "no journal after the kill"
cp -p $journal "$work/left"
for signal in TERM HUP INT; do
  start_program
  question >/dev/null || fail "SIG$signal: the memo was not offered"
  kill -s "$signal" "$app"
  ended "$app" || fail "SIG$signal: the program did not end"
  cmp -s $journal "$work/left" || fail "SIG$signal under the question changed the journal"
done
echo "SIGTERM, SIGHUP, SIGINT under the question: the journal stays as it was"
start_program
answer y
save_memo "$work/folder/restored.txt"
printf '%s\r\n%s\r\nKato\x82\xa9\x82\xe7\r\n%s\r\n\r\n' "$sep" "$sep" "$sep" | cmp -s - restored.txt || {
  od -c restored.txt | head
  fail "the memo was not given back byte for byte"
}
confirmed_exit
[[ -e $journal ]] && fail "the journal stayed after a confirmed exit"
printf 'Kato\r\n\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n' | cmp -s - Mivona.dat || {
  od -c Mivona.dat | head
  fail "the phrase is not in its list"
}
echo "kill, restart, Yes: memo and phrase given back"

# 2. A confirmed exit leaves nothing to offer.
start_program
question 20 >/dev/null && fail "a question after a confirmed exit"
# 3. A frame close with an unsaved memo offers it at the next start.
click 300 150
xdotool type --delay 20 "unsaved memo"
/usr/bin/python3 "$here/close_window.py" "$win"
ended "$app" || fail "the frame close did not end the program"
[[ -s $journal ]] || fail "no journal after a frame close with an unsaved memo"
start_program
answer n
kill -9 "$app"
ended "$app"
start_program
question 20 >/dev/null && fail "asked again after No"
confirmed_exit
echo "confirmed exit: no question; frame close: offered; No: not asked again"

# 4. Two copies in one folder, each with a message and typing in its memo,
# both killed: each kept a journal of its own, and the next start asks
# twice; Yes to both gives both memos, the first, a line end, the second.
start_program
first=$app
firstwin=$win
click 480 32 # no date: the memos are known to the byte
add_message Mori
click 300 150
xdotool key ctrl+End
xdotool type --delay 20 "first copy"
start_program "$firstwin"
question 20 >/dev/null && fail "the second copy offered the first one's memo"
click 480 32
add_message Noda
click 300 150
xdotool key ctrl+End
xdotool type --delay 20 "second copy"
sleep 2.5 # typing reaches the journal within two seconds
[[ -s $journal && -s $journal.2 ]] || fail "the two copies do not keep a journal each"
kill -9 "$first" "$app"
ended "$first"
ended "$app"
start_program
answer y
answer y
question 20 >/dev/null && fail "asked more than twice"
save_memo "$work/folder/both.txt"
memo_of() { printf '%s\r\n%s\r\n%s\x82\xa9\x82\xe7\r\n%s\r\n%s' "$sep" "$sep" "$1" "$sep" "$2"; }
# The saved file ends its last line.
{ memo_of Mori "first copy"; printf '\r\n'; memo_of Noda "second copy"; printf '\r\n'; } | cmp -s - both.txt || {
  od -c both.txt | head -20
  fail "the two memos were not given back one after the other"
}
[[ -e $journal.2 ]] && fail "the second journal stayed after it was taken over"
confirmed_exit
[[ -e $journal ]] && fail "the journal stayed after a confirmed exit"
echo "two copies killed: both memos offered and given back, one after the other"

# 5. Shift+Delete in an open list, then a kill: the next start removes the
# entry again and the exit writes every other byte of the histories as it was.
printf 'Sato\r\nSuzuki\r\n\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n\x93\xe0\x90\xfc5\r\n' >Mivona.dat
start_program
question 20 >/dev/null && fail "a question at a start with nothing left"
click 536 74  # cmbWho
xdotool key F4
sleep 0.3
xdotool key Home Down
sleep 0.2
xdotool key shift+Delete
sleep 0.5
grep -qa 'S.u.z.u.k.i' $journal || fail "the removal is not in the journal"
kill -9 "$app"
ended "$app"
start_program
question 20 >/dev/null && fail "a question after a kill with no memo"
confirmed_exit
printf 'Sato\r\n\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n\x93\xe0\x90\xfc5\r\n' | cmp -s - Mivona.dat || {
  od -c Mivona.dat | head
  fail "the histories are not the file less the entry"
}
echo "Shift+Delete, kill, restart, exit: the entry is gone and nothing else changed"

#!/usr/bin/env bash
# The recovery journal with the real program under Xvfb, in one folder:
# the journal is kept in the user's state folder ($XDG_STATE_HOME/mivona,
# for the user alone) and nothing for it in the memo folder; a kill after a
# message and a start answered Yes give back the memo byte for byte and the
# phrase in its list, and a start in another folder offers nothing of it;
# a frame close with an unsaved memo offers it at the next start, and No
# discards it for good; a confirmed exit leaves nothing to offer; two
# copies in the same folder each keep a journal of their own, and after
# both were killed the next start offers both memos, the first, a line end,
# then the second; SIGTERM, SIGHUP or SIGINT while the memo is offered
# leave the journal as it was, and the next start offers it again; an entry
# removed from a list with Shift+Delete stays removed through a kill, and
# the exit writes the histories without it.
#   tests/desktop/journal_e2e_test.sh PROGRAM [stopped]
# With "stopped", instead: a copy stopped for 60 s while another starts in
# the same folder, adds a message and ends; once it goes on, it takes an
# entry out of its list, saves its memo and exits; the next start asks
# nothing, and "Mivona.dat" lacks the entry.
program="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/desktop_session.sh"
need python3 inotifywait
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || skip "python3-xlib is not installed"
start_xvfb
export QT_QPA_PLATFORM=xcb
cd "$work/folder"
printf '\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n' >Mivona.dat  # 田中 in the first section
sep='--------------------'
state="$XDG_STATE_HOME/mivona"
# The journals of the folder $1 (the current one unless given), one a line:
# those that hold its whole path.
journals() {
  local folder
  folder="$(realpath "${1:-.}")"
  [[ -d $state ]] || return 0
  grep -laF -- "$folder" "$state"/* 2>/dev/null | sort || true
}
# The one journal of the current folder, or a failure saying $1.
the_journal() {
  local found
  found="$(journals)"
  [[ -n $found && $(wc -l <<<"$found") -eq 1 ]] || fail "$1: journals: ${found:-none}" >&2
  echo "$found"
}
# Nothing hidden in the memo folder: nothing there is kept for recovery.
nothing_hidden() {
  local hidden
  hidden="$(find . -maxdepth 1 -name '.*' ! -name . -printf '%f ')"
  [[ -z $hidden ]] || fail "$1: left in the memo folder: $hidden"
}

if [[ ${2:-} == stopped ]]; then
  printf 'Sato\r\nSuzuki\r\n\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n' >Mivona.dat
  start_program
  add_message Kato
  a=("$app" "$win" "$X" "$Y" "$menu")
  a_journal="$(the_journal "after the first copy's message")"
  kill -STOP "$app"
  stopped_at=$SECONDS
  cp -p "$a_journal" "$work/a-journal"
  # Longer than the 30 s after which the earlier version took over the
  # journal of a copy that no longer renewed its lock file.
  sleep 35
  start_program "${a[1]}"
  question 20 >/dev/null && fail "the second copy offered the stopped copy's memo"
  [[ $(journals | wc -l) -eq 2 ]] || fail "the second copy keeps no journal of its own: $(ls -A "$state")"
  add_message Noda
  confirmed_exit
  cmp -s "$a_journal" "$work/a-journal" || fail "the stopped copy's journal changed while it was stopped"
  [[ $(journals) == "$a_journal" ]] || fail "journals once the second copy ended: $(journals)"
  sleep $((60 - (SECONDS - stopped_at)))
  kill -CONT "${a[0]}"
  app=${a[0]} win=${a[1]} X=${a[2]} Y=${a[3]} menu=${a[4]}
  click cmbWho # Kato, Sato, Suzuki, 田中
  xdotool key F4
  sleep 0.3
  xdotool key Home Down Down
  sleep 0.2
  xdotool key shift+Delete
  sleep 0.5
  xdotool key Escape # the list closes
  grep -qa 'S.u.z.u.k.i' "$a_journal" || fail "the removal is not in the journal of the copy that went on"
  save_memo "$work/folder/memo.txt"
  confirmed_exit
  start_program
  question 20 >/dev/null && fail "a question after both copies ended"
  confirmed_exit
  [[ -z $(journals) ]] || fail "journals left: $(journals)"
  nothing_hidden "after both copies ended"
  grep -qa Suzuki Mivona.dat && fail "the entry taken out came back into Mivona.dat"
  grep -qa Kato Mivona.dat && grep -qa Noda Mivona.dat || fail "Mivona.dat lacks a phrase of one of the copies"
  grep -qa Kato memo.txt || fail "the memo saved by the copy that went on is not its own"
  echo "a copy stopped for 60 s keeps its journal; the entry it took out stays out"
  exit 0
fi

# 1. Killed after a message: the next start offers the memo; Yes gives it back.
start_program
question 20 >/dev/null && fail "a question at a clean start"
click 'chkSelect(0)' # no date, so that the message is known to the byte
add_message Kato
kill -9 "$app"
ended "$app"
journal="$(the_journal "after the kill")"
[[ -s $journal ]] || fail "an empty journal after the kill"
[[ $(stat -c %a "$state") == 700 && $(stat -c %a "$journal") == 600 ]] ||
  fail "the state folder or the journal is not the user's alone: $(stat -c '%a %n' "$state" "$journal")"
nothing_hidden "after the kill"
cp -p "$journal" "$work/left"
# Another folder's start offers nothing of it, and leaves it as it is.
mkdir "$work/other"
cd "$work/other"
start_program
question 20 >/dev/null && fail "a start in another folder offered the memo"
confirmed_exit
cd "$work/folder"
cmp -s "$journal" "$work/left" || fail "a start in another folder changed the journal"
echo "a start in another folder offers nothing"
for signal in TERM HUP INT; do
  start_program
  question >/dev/null || fail "SIG$signal: the memo was not offered"
  kill -s "$signal" "$app"
  ended "$app" || fail "SIG$signal: the program did not end"
  cmp -s "$journal" "$work/left" || fail "SIG$signal under the question changed the journal"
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
[[ -n $(journals) ]] && fail "the journal stayed after a confirmed exit"
nothing_hidden "after a confirmed exit"
printf 'Kato\r\n\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n' | cmp -s - Mivona.dat || {
  od -c Mivona.dat | head
  fail "the phrase is not in its list"
}
echo "kill, restart, Yes: memo and phrase given back"

# 2. A confirmed exit leaves nothing to offer.
start_program
question 20 >/dev/null && fail "a question after a confirmed exit"
# 3. A frame close with an unsaved memo offers it at the next start.
click txtTextHyouji
xdotool type --delay 20 "unsaved memo"
/usr/bin/python3 "$here/close_window.py" "$win"
ended "$app" || fail "the frame close did not end the program"
[[ -s $(the_journal "after a frame close with an unsaved memo") ]] || fail "an empty journal after a frame close"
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
click 'chkSelect(0)' # no date: the memos are known to the byte
add_message Mori
click txtTextHyouji
xdotool key ctrl+End
xdotool type --delay 20 "first copy"
start_program "$firstwin"
question 20 >/dev/null && fail "the second copy offered the first one's memo"
click 'chkSelect(0)'
add_message Noda
click txtTextHyouji
xdotool key ctrl+End
xdotool type --delay 20 "second copy"
sleep 2.5 # typing reaches the journal within two seconds
[[ $(journals | wc -l) -eq 2 ]] || fail "the two copies do not keep a journal each: $(ls -A "$state")"
nothing_hidden "with two copies running"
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
the_journal "once the second journal was taken over" >/dev/null
confirmed_exit
[[ -n $(journals) ]] && fail "the journal stayed after a confirmed exit"
echo "two copies killed: both memos offered and given back, one after the other"

# 5. Shift+Delete in an open list, then a kill: the next start removes the
# entry again and the exit writes every other byte of the histories as it was.
printf 'Sato\r\nSuzuki\r\n\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n\x93\xe0\x90\xfc5\r\n' >Mivona.dat
start_program
question 20 >/dev/null && fail "a question at a start with nothing left"
click cmbWho
xdotool key F4
sleep 0.3
xdotool key Home Down
sleep 0.2
xdotool key shift+Delete
sleep 0.5
grep -qa 'S.u.z.u.k.i' "$(the_journal "after Shift+Delete")" || fail "the removal is not in the journal"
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

#!/usr/bin/env bash
# Starts the built program under Xvfb in a fresh folder and uses it as a
# person would: drags the date into the memo, picks a caller from the
# history, types phrases, adds a message, unlocks and saves the memo, exits;
# then checks the files' bytes.
program="$(realpath "$1")"
source "$(dirname "$0")/desktop_session.sh"
start_xvfb
export QT_QPA_PLATFORM=xcb
cd "$work/folder"

# 田中, 鈴木 in the first section, the other six empty (code page 932).
printf '\x93\x63\x92\x86\r\n\x97\xe9\x96\xd8\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n' > Mivona.dat
start_program

# txtDate dragged onto the memo, in steps, as a hand moves
point_in txtDate
xdotool mousemove "$px" "$py" mousedown 1; sleep 0.3
for step in 1 2 3 4 5 6; do xdotool mousemove $((px - step * 40)) $((py + step * 25)); sleep 0.1; done
xdotool mouseup 1; sleep 0.3
click cmbWho; xdotool key Down                # the first history entry
click cmbWho2; xdotool type --delay 30 Yamada
click cmbWhat; xdotool type --delay 30 Denwa
click 'chkSelect(0)'                          # no date in this message
click btnInput; answer y
save_memo "$work/folder/out.txt"
confirmed_exit

sep='--------------------'
printf '%s\r\n%s\r\n\x93\x63\x92\x86\x82\xa9\x82\xe7Yamada\x82\xc9\r\nDenwa\r\n%s\r\n\r\n' "$sep" "$sep" "$sep" >expected.txt
printf '\x93\x63\x92\x86\r\n\x97\xe9\x96\xd8\r\n,\r\nYamada\r\n,\r\n,\r\nDenwa\r\n,\r\n,\r\n,\r\n' >expected.dat
status=0
# The dropped date comes first, as the clock showed it.
if ! head -n 1 out.txt | grep -Eq $'^[0-9]{4}/[0-9]{2}/[0-9]{2}( [0-9]{1,2}:[0-9]{2}:[0-9]{2})?\r$'; then
  echo "the memo does not start with the dropped date:"; head -n 1 out.txt | od -c; status=1
fi
if ! tail -n +2 out.txt | cmp -s - expected.txt; then
  echo "memo file differs:"; od -c out.txt | head -20; status=1
fi
if ! cmp -s Mivona.dat expected.dat; then
  echo "history file differs:"; od -c Mivona.dat | head -20; status=1
fi
[[ $status -eq 0 ]] && echo "end-to-end: memo and history bytes as expected"
exit $status

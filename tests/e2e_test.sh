#!/usr/bin/env bash
# Starts the built program under Xvfb in a fresh folder and uses it as a
# person would: drags the date into the memo, picks a caller from the
# history, types phrases, adds a message, unlocks and saves the memo, exits;
# then checks the files' bytes.
set -euo pipefail
program="$1"
work="$(mktemp -d)"
finish() {
  status=$?
  if ((status != 0)) && [[ -s "$work/program.log" ]]; then
    echo "the program said:"; cat "$work/program.log"
  fi
  kill "${app:-}" "${xvfb:-}" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
cd "$work"

# 田中, 鈴木 in the first section, the other six empty (code page 932).
printf '\x93\x63\x92\x86\r\n\x97\xe9\x96\xd8\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n' > Mivona.dat

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export LANG=ja_JP.UTF-8 QT_QPA_PLATFORM=xcb
"$program" >"$work/program.log" 2>&1 &
app=$!

win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Mivona$' | awk 'NR == 1')
eval "$(xdotool getwindowgeometry --shell "$win")"
menu=$((HEIGHT - 428))  # the client area is 634 x 428 below the menu bar
click() { xdotool mousemove $((X + $1)) $((Y + menu + $2)) click 1; sleep 0.3; }
answer_yes() {  # the confirmation box, titled "Mivona "
  local box
  box=$(timeout 30 xdotool search --sync --onlyvisible --name '^Mivona $' | awk 'NR == 1')
  xdotool windowfocus --sync "$box" key y
  sleep 0.5
}

# txtDate dragged onto the memo, in steps, as a hand moves
xdotool mousemove $((X + 540)) $((Y + menu + 33)) mousedown 1; sleep 0.3
for step in 1 2 3 4 5 6; do xdotool mousemove $((X + 540 - step * 40)) $((Y + menu + 33 + step * 25)); sleep 0.1; done
xdotool mouseup 1; sleep 0.3
click 536 74; xdotool key Down                # cmbWho: the first history entry
click 536 114; xdotool type --delay 30 Yamada # cmbWho2
click 536 202; xdotool type --delay 30 Denwa  # cmbWhat
click 480 32                                   # chkSelect(0): no date in this message
click 460 404; answer_yes                      # btnInput
click 68 404                                   # btnFileEnable
click 264 377; xdotool key ctrl+a; xdotool type --delay 20 "$work/out.txt"
click 68 372; answer_yes                       # btnSave
click 572 404; answer_yes                      # btnExit
timeout 30 tail --pid="$app" -f /dev/null || { echo "the program did not end"; exit 1; }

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

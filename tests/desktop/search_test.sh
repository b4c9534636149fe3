#!/usr/bin/env bash
# The memo search in the built program under Xvfb, by keyboard alone, as a
# person at the phone uses it: Ctrl+F opens "メモの検索", a number typed in
# another form than the memo's finds the message in a memo of a subfolder,
# Enter opens that memo with its question, and the cursor stands at the
# start of the message: what is typed then lands there, as the saved file shows.
program="$(realpath "$1")"
source "$(dirname "$0")/desktop_session.sh"
start_xvfb
start_window_manager
export QT_QPA_PLATFORM=xcb
cd "$work/folder"

sep='--------------------'
# A memo of this year and one of last year in a subfolder; the number stands
# in full width in last year's ("０３－１２３４－５６７８", code page 932).
printf '%s\r\n2026/03/02 9:00:00\r\n%s\r\nTanaka\x82\xa9\x82\xe7\r\n%s\r\n' "$sep" "$sep" "$sep" >calls.txt
mkdir 2025
printf '%s\r\n2025/11/20 10:00:00\r\n%s\r\nSuzuki\x82\xa9\x82\xe7\r\n%s\r\n\r\n' "$sep" "$sep" "$sep" >"$work/first"
printf '%s\r\n2025/11/21 11:00:00\r\n%s\r\nYamada\x82\xa9\x82\xe7\r\n\x98\x41\x97\x8d\x90\xe6\x81\x46\x82\x4f\x82\x52\x81\x7c\x82\x50\x82\x51\x82\x52\x82\x53\x81\x7c\x82\x54\x82\x55\x82\x56\x82\x57\r\n%s\r\n' \
  "$sep" "$sep" "$sep" >"$work/found"
cat "$work/first" "$work/found" >2025/old.txt
start_program

xdotool windowactivate --sync "$win" key ctrl+f
search=$(window_titled メモの検索) || fail "Ctrl+F opened no window メモの検索"
xdotool type --delay 40 '03(1234)5678'
sleep 1.5
xdotool key Return
answer y                                       # ファイルを読み込みますか？
sleep 0.5
# The cursor is at the start of the message in the memo: typed text lands there.
xdotool type --delay 40 'MARK'
sleep 0.3
xdotool windowactivate --sync "$search" key Escape   # the search window goes
sleep 0.5
# Where the window manager put the main window once it framed it (xdotool
# would count the frame twice).
eval "$(LC_ALL=C.UTF-8 xwininfo -id "$win" | awk '/Absolute upper-left X/ { print "X=" $NF } /Absolute upper-left Y/ { print "Y=" $NF }')"
click btnFileEnable
click btnSave # to the path the search opened
answer y
confirmed_exit

# A save writes the memo and a line end after it.
{ cat "$work/first"; printf 'MARK'; cat "$work/found"; printf '\r\n'; } >"$work/expected.txt"
cmp -s 2025/old.txt "$work/expected.txt" || {
  echo "the memo of the found message, saved:"; od -c 2025/old.txt | head -30
  fail "Enter did not open 2025/old.txt with the cursor at the found message"
}
echo "search: a number in another form found the message; Enter opened its memo at it"

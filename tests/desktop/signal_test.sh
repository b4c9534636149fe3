#!/usr/bin/env bash
# Ends the real program under Xvfb with SIGTERM, SIGHUP and SIGINT, as a
# desktop session's end does: each time the histories, with the phrase just
# used, are written exactly once and the program ends with status 0. SIGINT
# arrives while a question box is open. SIGTERM during the start, before the
# main window is made, ends the program too. Under a file size limit, which
# would send SIGXFSZ, a save past it gives the write error box and the
# program runs on.
[[ -n "${MIVONA_TRACE:-}" ]] && set -x
program="$(realpath "$1")"
source "$(dirname "$0")/desktop_session.sh"
need inotifywait
start_xvfb
export QT_QPA_PLATFORM=xcb

status=0
for signal in TERM HUP INT; do
  folder="$work/$signal"
  mkdir "$folder"
  cd "$folder"
  printf '\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n' >Mivona.dat  # 田中 in the first section
  # A background job starts with SIGINT ignored, which the program keeps so.
  env --default-signal=INT "$program" >"$folder/program.log" 2>&1 &
  app=$!
  started+=("$app")
  main_window_of_program
  click cmbWho; xdotool type --delay 30 "Sato$signal"
  click btnInput; answer y
  if [[ $signal == INT ]]; then  # the question of another message is open when the signal comes
    click btnInput
    question 300 >/dev/null || fail "SIGINT: no question open"
  fi

  inotifywait -q -m -e close_write,moved_to --format '%e %f' "$folder" >"$folder/writes" 2>/dev/null &
  watch=$!
  started+=("$watch")
  sleep 0.5
  kill -s "$signal" "$app"
  code=0
  timeout 20 tail --pid="$app" -f /dev/null || { echo "SIG$signal: the program did not end"; kill -9 "$app"; }
  wait "$app" || code=$?
  sleep 0.3
  kill "$watch" 2>/dev/null || true
  wait "$watch" 2>/dev/null || true
  writes=$(grep -c ' Mivona.dat$' "$folder/writes" || true)
  expected=$(printf 'Sato%s\r\n\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n' "$signal")
  if ((code != 0)); then
    echo "SIG$signal: the program ended with status $code"; cat "$folder/program.log"; status=1
  elif [[ "$(cat Mivona.dat)" != "$expected" ]]; then
    echo "SIG$signal: Mivona.dat holds:"; od -c Mivona.dat | head; status=1
  elif ((writes != 1)); then
    echo "SIG$signal: Mivona.dat was written $writes times:"; cat "$folder/writes"; status=1
  else
    echo "SIG$signal: histories written once, status 0"
  fi
  app=""
  cd "$work"
done
# While the splash shows: the program ends (status 0, or 143 where the
# signal came before its handler was set) and leaves the histories as they were.
folder="$work/start"
mkdir "$folder"
cd "$folder"
printf '\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n' >Mivona.dat
before=$(cat Mivona.dat)
for delay in 0.01 0.02 0.03 0.04 0.05 0.06 0.07 0.08 0.09 0.1 0.15 0.2; do
  "$program" >"$folder/program.log" 2>&1 &
  app=$!
  started+=("$app")
  sleep "$delay"
  kill -s TERM "$app"
  code=0
  if ! timeout 10 tail --pid="$app" -f /dev/null; then
    echo "SIGTERM ${delay}s after the start: the program did not end"; kill -9 "$app"; status=1
  fi
  wait "$app" || code=$?
  if ((code != 0 && code != 143)); then
    echo "SIGTERM ${delay}s after the start: status $code"; cat "$folder/program.log"; status=1
  elif [[ "$(cat Mivona.dat)" != "$before" ]]; then
    echo "SIGTERM ${delay}s after the start: Mivona.dat changed"; status=1
  fi
done
((status == 0)) && echo "SIGTERM during the start: the program ended each time"
app=""

# A file size limit of 8 KiB (ulimit -f), and a memo of 10 KB saved.
folder="$work/XFSZ"
mkdir "$folder"
cd "$folder"
printf '\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n' >Mivona.dat
for i in $(seq 400); do printf 'line %d of a long memo\r\n' "$i"; done >long.txt
(ulimit -f 8 && exec env --default-signal=INT "$program" >"$folder/program.log" 2>&1) &
app=$!
started+=("$app")
main_window_of_program
click_first_entry objFileBox # long.txt
click btnOpen; answer y
save_memo "$folder/copy.txt"
box=""
for _ in $(seq 100); do
  for found in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
    [[ "$(LC_ALL=C.UTF-8 xprop -id "$found" _NET_WM_NAME 2>/dev/null)" == '_NET_WM_NAME(UTF8_STRING) = "書き込みエラー"' ]] &&
      box=$found
  done
  [[ -n $box ]] && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if [[ -z $box ]]; then
  kill -0 "$app" 2>/dev/null && echo "SIGXFSZ: no write error box" || echo "SIGXFSZ: the program was ended by the size limit"
  status=1
else
  xdotool windowfocus --sync "$box" key Return
  sleep 0.5
  confirmed_exit
  code=0
  wait "$app" || code=$?
  if ((code != 0)); then
    echo "SIGXFSZ: the program ended with status $code"; status=1
  elif [[ -e copy.txt && -s copy.txt ]]; then
    echo "SIGXFSZ: part of the memo was written: $(stat -c %s copy.txt) bytes"; status=1
  else
    echo "SIGXFSZ: a save past the file size limit failed with the write error box; the program ran on"
  fi
fi
exit $status

#!/usr/bin/env bash
# Ends the real program under Xvfb with SIGTERM, SIGHUP and SIGINT, as a
# desktop session's end does: each time the histories, with the phrase just
# used, are written exactly once and the program ends with status 0. SIGINT
# arrives while a question box is open.
set -euo pipefail
[[ -n "${MIVONA_TRACE:-}" ]] && set -x
program="$(realpath "$1")"
for tool in Xvfb xdotool inotifywait; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
work="$(mktemp -d)"
finish() {
  kill "${app:-}" "${watch:-}" "${xvfb:-}" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" LANG=ja_JP.UTF-8 QT_QPA_PLATFORM=xcb

status=0
for signal in TERM HUP INT; do
  folder="$work/$signal"
  mkdir "$folder"
  cd "$folder"
  printf '\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n' >Mivona.dat  # 田中 in the first section
  # A background job starts with SIGINT ignored, which the program keeps so.
  env --default-signal=INT "$program" >"$folder/program.log" 2>&1 &
  app=$!
  win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Mivona$' | awk 'NR == 1')
  eval "$(xdotool getwindowgeometry --shell "$win")"
  menu=$((HEIGHT - 428))
  click() { xdotool mousemove $((X + $1)) $((Y + menu + $2)) click 1; sleep 0.3; }
  click 536 74; xdotool type --delay 30 "Sato$signal"   # cmbWho
  click 460 404                                         # btnInput
  box=$(timeout 30 xdotool search --sync --onlyvisible --name '^Mivona $' | awk 'NR == 1')
  xdotool windowfocus --sync "$box" key y
  sleep 0.5
  if [[ $signal == INT ]]; then  # the question of another message is open when the signal comes
    click 460 404
    timeout 30 xdotool search --sync --onlyvisible --name '^Mivona $' >/dev/null
  fi

  inotifywait -q -m -e close_write,moved_to --format '%e %f' "$folder" >"$folder/writes" 2>/dev/null &
  watch=$!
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
exit $status

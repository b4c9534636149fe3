#!/usr/bin/env bash
# Runs the built program as a native Wayland client of a headless weston,
# driven through the accessibility bus of a private session by
# wayland_test.py; then checks the memo file, the history file, and that the
# history file was written once.
#   wayland_test.sh PROGRAM
program="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/desktop_session.sh"

need weston inotifywait
compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so' >/dev/null || skip "qt6-wayland is not installed"
socket="mivona-test-$$"
# Pixman, or the headless back end draws nothing.
weston --backend=headless-backend.so --use-pixman --idle-time=0 --no-config --socket="$socket" \
  >"$work/weston.log" 2>&1 &
started+=($!)
wait_for 100 test -S "$XDG_RUNTIME_DIR/$socket" || skip "weston did not start"
export WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland
start_session_bus
start_accessibility

cd "$work/folder"
inotifywait -m -q -e close_write,moved_to --format '%e %f' . >"$work/writes" 2>/dev/null &
started+=($!)
sleep 0.3 # the watch is set up
status=0
PYTHONPATH="$here" /usr/bin/python3 "$here/wayland_test.py" "$program" "$work/folder/out.txt" || status=1
cp program.log "$work/program.log" 2>/dev/null || true

fail() {
  echo "$*"
  status=1
}
sep='--------------------'
# 田中から / 電話, without the date.
printf '%s\r\n%s\r\n\x93\x63\x92\x86\x82\xa9\x82\xe7\r\n\x93\x64\x98\x62\r\n%s\r\n\r\n' "$sep" "$sep" "$sep" >expected.txt
printf '\x93\x63\x92\x86\r\n,\r\n,\r\n,\r\n\x93\x64\x98\x62\r\n,\r\n,\r\n,\r\n' >expected.dat
if ((status == 0)); then
  cmp -s out.txt expected.txt || {
    fail "memo file differs:"
    od -c out.txt | head -12
  }
  cmp -s Mivona.dat expected.dat || {
    fail "history file differs:"
    od -c Mivona.dat | head -12
  }
  sleep 0.3 # the last events reach the watch
  writes=$(grep -c ' Mivona\.dat$' "$work/writes" || true)
  ((writes == 1)) || fail "Mivona.dat was written $writes times:" "$(cat "$work/writes")"
fi
((status == 0)) && echo "wayland: splash, main window, message, memo saved, exit; files as expected, Mivona.dat written once"
exit $status

#!/usr/bin/env bash
# Starts the built program under Xvfb with the accessibility bus of a private
# session, and has SCRIPT (accessibility_test.py unless given) read it as a
# screen reader does.
#   accessibility_test.sh PROGRAM [SCRIPT]
program="$(realpath "$1")"
script="${2:-accessibility_test.py}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/desktop_session.sh"

start_xvfb
start_session_bus
start_accessibility

cd "$work/folder"
# A history in the first slot: Tanaka, Suzuki, Sato, Ito.
printf 'Tanaka\r\nSuzuki\r\nSato\r\nIto\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n' >Mivona.dat
export QT_QPA_PLATFORM=xcb
"$program" >"$work/program.log" 2>&1 &
started+=($!)
win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Mivona$' | awk 'NR == 1' || true)
[[ -n "$win" ]] || {
  echo "the main window did not show"
  exit 1
}
PYTHONPATH="$here" /usr/bin/python3 "$here/$script" "$win"

#!/usr/bin/env bash
# Starts the built program under Xvfb with a window manager that frames its
# windows, and checks that each window is centred as a user sees it, frame
# and title bar counted: the main window on the screen, the help window and
# the version dialog on the main window.
set -euo pipefail
program="$(readlink -f "$1")"
for tool in Xvfb openbox xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
work="$(mktemp -d)"
finish() {
  status=$?
  if ((status != 0)) && [[ -s "$work/program.log" ]]; then
    echo "the program said:"; cat "$work/program.log"
  fi
  kill "${app:-}" "${wm:-}" "${xvfb:-}" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
cd "$work"
touch Readme.txt

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
LANG=ja_JP.UTF-8 QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
app=$!

# Prints a window's frame as "left top width height".
frame_of() {
  local win="$1" x y w h extents
  eval "$(xwininfo -id "$win" | awk -F: '{ gsub(/ /, "", $2) }
    /Absolute upper-left X/ { print "x=" $2 } /Absolute upper-left Y/ { print "y=" $2 }
    /Width/ { print "w=" $2 } /Height/ { print "h=" $2 }')"
  extents="$(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
  read -r l r t b <<<"$extents"
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
# Waits for the program's framed window with the exact title (read from
# _NET_WM_NAME: the old WM_NAME does not carry Japanese whole) and prints it.
window_titled() {
  local win tries="${2:-300}"
  for _ in $(seq "$tries"); do
    for win in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
      [[ "$(xprop -id "$win" _NET_WM_NAME 2>/dev/null)" == "_NET_WM_NAME(UTF8_STRING) = \"$1\"" ]] || continue
      # The splash has no frame, and the frame comes a moment after the window.
      xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | grep -Eq '= [0-9]+, [0-9]+, [1-9]' || continue
      sleep 0.5  # the program centres its window again once the frame is there
      echo "$win"
      return 0
    done
    sleep 0.1
  done
  ((tries < 300)) || echo "FAIL: no framed window \"$1\" showed" >&2
  return 1
}
failed=0
# Checks that the frame of window $2 is centred on the area "$3" (left top
# width height); the program moves its window once the frame is there, so
# this waits a little for it.
expect_centred() {
  local name="$1" win="$2" frame dx dy
  read -r ax ay aw ah <<<"$3"
  for _ in $(seq 50); do
    frame="$(frame_of "$win")"
    read -r fx fy fw fh <<<"$frame"
    # Twice the offset of the centres: 2 allows the odd pixel either way.
    dx=$(((2 * fx + fw) - (2 * ax + aw))) dy=$(((2 * fy + fh) - (2 * ay + ah)))
    if ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2)); then
      echo "$name: frame ($frame) centred on ($3)"
      return 0
    fi
    sleep 0.1
  done
  echo "FAIL: $name frame ($frame) is not centred on ($3)"
  failed=1
}
# Opens a window through the help menu's access key, again if a busy
# machine let the key go by, and prints it.
open_from_help_menu() {
  local key="$1" title="$2" win
  for _ in 1 2 3; do
    xdotool windowactivate --sync "$main" key alt+h
    sleep 0.5
    xdotool key "$key"
    if win=$(window_titled "$title" 100); then
      echo "$win"
      return 0
    fi
    xdotool key Escape
  done
  echo "FAIL: no framed window \"$title\" showed" >&2
  return 1
}

main=$(window_titled Mivona) || exit 1
main_frame="$(frame_of "$main")"
read -r _ _ mw mh <<<"$main_frame"
((mw > 634 && mh > 428)) || { echo "FAIL: the main window has no frame: $main_frame"; exit 1; }
expect_centred "main window" "$main" "0 0 1024 768"
main_frame="$(frame_of "$main")"

help=$(open_from_help_menu h 'ﾍﾙﾌﾟ') || exit 1
expect_centred "help window" "$help" "$main_frame"
xdotool windowactivate --sync "$help" key Escape
sleep 0.3

version=$(open_from_help_menu s 'ﾊﾞｰｼﾞｮﾝ情報') || exit 1
expect_centred "version dialog" "$version" "$main_frame"
exit $failed

#!/usr/bin/env bash
# Starts the built program under Xvfb with a window manager that frames its
# windows, and checks that each window is centred as a user sees it, frame
# and title bar counted: the main window on the screen, the help window and
# the version dialog on the main window.
program="$(realpath "$1")"
source "$(dirname "$0")/desktop_session.sh"
need xwininfo
start_xvfb
start_window_manager
cd "$work/folder"
touch Readme.txt
LANG=ja_JP.UTF-8 QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
app=$!
started+=("$app")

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
client_size
((mw > client_width && mh > client_height)) || { echo "FAIL: the main window has no frame: $main_frame"; exit 1; }
expect_centred "main window" "$main" "0 0 1024 768"
main_frame="$(frame_of "$main")"

help=$(open_from_help_menu h 'ﾍﾙﾌﾟ') || exit 1
expect_centred "help window" "$help" "$main_frame"
xdotool windowactivate --sync "$help" key Escape
sleep 0.3

version=$(open_from_help_menu s 'ﾊﾞｰｼﾞｮﾝ情報') || exit 1
expect_centred "version dialog" "$version" "$main_frame"
exit $failed

# Sourced by the tests and scripts that need a desktop of their own: a fresh
# folder and HOME, so nothing of the user's input method or accessibility
# settings leaks in and the program's recovery journals stay out of the
# user's state folder; helpers that start its pieces and end them, by their
# process ids, when the test ends; and helpers that find the program's
# windows, click its controls and answer its questions. A test that sources
# it sets program to the program's path and skips with status 77.
set -euo pipefail

work="$(mktemp -d)"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_STATE_HOME="$work/home/.local/state"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$work/folder"
chmod 700 "$XDG_RUNTIME_DIR"
export LANG=ja_JP.UTF-8
unset LC_ALL LANGUAGE QT_IM_MODULE XMODIFIERS GTK_IM_MODULE DISPLAY WAYLAND_DISPLAY
unset QT_QPA_PLATFORM QT_LINUX_ACCESSIBILITY_ALWAYS_ON DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
# Debian's Python, with the bindings these tests and the input methods use.
export PATH="/usr/bin:/bin:$PATH"

started=()  # process ids to end, in the order they were started
at_end=()   # commands run once those have ended, last added first (unmounts)
a11y_bus=""
finish() {
  local status=$?
  if ((status != 0 && status != 77)) && [[ -s "$work/program.log" ]]; then
    echo "the program said:"
    cat "$work/program.log"
  fi
  # The registry daemon is started by the accessibility bus and outlives it.
  if [[ -n "$a11y_bus" ]]; then
    local registry
    registry=$(dbus-send --bus="$a11y_bus" --print-reply=literal --reply-timeout=2000 --dest=org.freedesktop.DBus \
      /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID string:org.a11y.atspi.Registry \
      2>/dev/null | awk '{print $2}') || true
    if [[ -n "$registry" ]]; then kill "$registry" 2>/dev/null || true; fi
  fi
  local i
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do kill "${started[i]}" 2>/dev/null || true; done
  # They may still write into the folder as they end.
  local pid
  for pid in "${started[@]}"; do
    for i in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  done
  for ((i = ${#at_end[@]} - 1; i >= 0; i--)); do eval "${at_end[i]}" || true; done
  # A mount that would not go stays, with what it shows.
  rm -rf --one-file-system "$work" || true
  exit "$status"
}
trap finish EXIT

skip() {
  echo "skipped: $*"
  exit 77
}

need() {
  local tool
  for tool in "$@"; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths="$1"
  shift
  local _
  for _ in $(seq "$tenths"); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# A display of its own, of the size $1 (1024x768 unless given).
start_xvfb() {
  need Xvfb xdotool
  # -noreset: a server whose last client goes (a program killed before its
  # next start) resets, and refuses the next connection while it does.
  Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  started+=($!)
  wait_for 100 test -s "$work/display" || skip "Xvfb did not start: $(head -c 300 "$work/xvfb.log")"
  export DISPLAY=":$(cat "$work/display")"
}

# A window manager that frames the windows, as on a desktop.
start_window_manager() {
  need openbox xprop
  openbox --sm-disable >/dev/null 2>&1 &
  started+=($!)
  wait_for 50 sh -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" ||
    skip "openbox did not start"
}

start_session_bus() {
  need dbus-daemon dbus-send
  dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$work/bus" || skip "no D-Bus session bus"
  started+=("$(sed -n 2p "$work/bus")")
  DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p "$work/bus")"
  export DBUS_SESSION_BUS_ADDRESS
}

# The accessibility bus, and the registry on it, as a desktop session starts them.
start_accessibility() {
  local launcher=/usr/libexec/at-spi-bus-launcher
  [[ -x "$launcher" ]] || skip "at-spi2-core is not installed"
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"
  "$launcher" --launch-immediately >"$work/at-spi.log" 2>&1 &
  started+=($!)
  local address=(dbus-send --session --print-reply=literal --reply-timeout=2000 --dest=org.a11y.Bus /org/a11y/bus
    org.a11y.Bus.GetAddress)
  wait_for 100 "${address[@]}" || skip "the accessibility bus did not start"
  a11y_bus="$("${address[@]}" | tr -d ' ')"
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# The program on the display ------------------------------------------------

fail() {
  echo "FAIL: $*"
  # What was on the screen then, for a failure that a window in the way explains.
  [[ -z ${DISPLAY:-} ]] || echo "the windows shown: $(xdotool search --onlyvisible --name . 2>/dev/null |
    while read -r id; do printf '"%s" ' "$(xdotool getwindowname "$id" 2>/dev/null)"; done)"
  exit 1
}

# Starts a copy of the program in the current folder and waits for its main
# window, leaving out the window $1 of a copy already running; sets app (its
# pid), win, X, Y and menu, the height of the menu bar above the client
# area that the layout table counts from.
start_program() {
  # A background job starts with SIGINT ignored, which the program keeps so.
  env --default-signal=INT "$program" >>"$work/program.log" 2>&1 &
  app=$!
  started+=("$app")
  main_window_of_program "${1:-}"
}
main_window_of_program() {
  local before="${1:-}"
  win=""
  for _ in $(seq 600); do
    win=$(xdotool search --onlyvisible --name '^Mivona$' 2>/dev/null | grep -vx "${before:-none}" | head -1 || true)
    [[ -n "$win" ]] && break
    sleep 0.1
  done
  [[ -n "$win" ]] || fail "the main window did not show"
  eval "$(xdotool getwindowgeometry --shell "$win")"
  set_menu "$HEIGHT"
}
# The main window's controls as the program lays them out, a line each:
# "main NAME LEFT TOP WIDTH HEIGHT" in its client area (tools/layout_table.cpp;
# the build writes it, and the Windows checks are given the native build's:
# the layout is the same pixels on both systems).
layout="${MIVONA_LAYOUT:-}"
# Sets left, top, width and height to the place of the main window's control
# named $1 in its client area.
control_place() {
  [[ -f $layout ]] || { echo "FAIL: no layout table \"$layout\" (MIVONA_LAYOUT, made by the build)"; exit 1; }
  read -r left top width height <<<"$(awk -v name="$1" '$1 == "main" && $2 == name { print $3, $4, $5, $6 }' "$layout")"
  [[ -n $height ]] || { echo "FAIL: no control $1 in $layout"; exit 1; }
}
# Sets client_width and client_height to the main window's client area's size.
client_size() {
  local left top width height
  control_place client
  client_width=$width client_height=$height
}
# Sets menu to the height of the menu bar above the client area of a main
# window $1 pixels high.
set_menu() {
  client_size
  menu=$(($1 - client_height))
}
# Sets px and py to the screen point $2 $3 inside the main window's control
# named $1, its middle unless given.
point_in() {
  local left top width height
  control_place "$1"
  px=$((X + left + ${2:-width / 2})) py=$((Y + menu + top + ${3:-height / 2}))
}
# Clicks the main window's control named $1, at $2 $3 inside it if given.
click() {
  point_in "$@"
  xdotool mousemove "$px" "$py" click 1
  sleep 0.3
}
# Clicks the first entry of the main window's list named $1.
click_first_entry() { click "$1" "" 10; }
# The question box titled "Mivona ", if one comes within $1 tenths of a
# second (4 s unless given).
question() {
  local box
  for _ in $(seq "${1:-40}"); do
    box=$(xdotool search --onlyvisible --name '^Mivona $' 2>/dev/null | head -1 || true)
    [[ -n "$box" ]] && { echo "$box"; return 0; }
    sleep 0.1
  done
  return 1
}
# Answers the question with the key $1 (y or n).
answer() {
  local box
  box=$(question 300) || fail "no question to answer"
  xdotool windowfocus --sync "$box" key "$1"
  sleep 0.5
}
# Waits for the process $1 to end, up to $2 seconds (20 unless given).
ended() { timeout "${2:-20}" tail --pid="$1" -f /dev/null; }
add_message() { # $1: the caller
  click cmbWho
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  click btnInput
  answer y
}
save_memo() { # $1: the file
  click btnFileEnable
  click txtFileName
  xdotool key ctrl+a
  xdotool type --delay 10 "$1"
  click btnSave
  answer y
}
confirmed_exit() {
  click btnExit
  answer y
  ended "$app" || fail "the program did not end"
}

# The program's framed window with the exact title $1 (read from
# _NET_WM_NAME: the old WM_NAME does not carry Japanese whole), waited for
# up to $2 tenths of a second (30 s unless given), and printed.
window_titled() {
  local wanted="$1" tries="${2:-300}" found
  for _ in $(seq "$tries"); do
    for found in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
      [[ "$(LC_ALL=C.UTF-8 xprop -id "$found" _NET_WM_NAME 2>/dev/null)" == "_NET_WM_NAME(UTF8_STRING) = \"$wanted\"" ]] || continue
      # The splash has no frame, and the frame comes a moment after the window.
      xprop -id "$found" _NET_FRAME_EXTENTS 2>/dev/null | grep -Eq '= [0-9]+, [0-9]+, [1-9]' || continue
      sleep 0.5 # the program centres its window again once the frame is there
      echo "$found"
      return 0
    done
    sleep 0.1
  done
  ((tries < 300)) || echo "FAIL: no framed window \"$wanted\" showed" >&2
  return 1
}
# Prints a framed window's frame as "left top width height".
frame_of() {
  local x y w h l r t b
  eval "$(LC_ALL=C.UTF-8 xwininfo -id "$1" | awk -F: '{ gsub(/ /, "", $2) }
    /Absolute upper-left X/ { print "x=" $2 } /Absolute upper-left Y/ { print "y=" $2 }
    /Width/ { print "w=" $2 } /Height/ { print "h=" $2 }')"
  read -r l r t b <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
  echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

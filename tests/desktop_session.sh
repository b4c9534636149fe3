# Sourced by the end-to-end tests that need a desktop of their own: a fresh
# folder and HOME, so nothing of the user's input method or accessibility
# settings leaks in, and helpers that start its pieces and end them, by their
# process ids, when the test ends.
set -euo pipefail

work="$(mktemp -d)"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$work/folder"
chmod 700 "$XDG_RUNTIME_DIR"
export LANG=ja_JP.UTF-8
unset LC_ALL LANGUAGE QT_IM_MODULE XMODIFIERS GTK_IM_MODULE DISPLAY WAYLAND_DISPLAY
unset QT_QPA_PLATFORM QT_LINUX_ACCESSIBILITY_ALWAYS_ON DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
# Debian's Python, with the bindings these tests and the input methods use.
export PATH="/usr/bin:/bin:$PATH"

started=()  # process ids to end, in the order they were started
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
  rm -rf "$work" || true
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

start_xvfb() {
  need Xvfb xdotool
  # -noreset: a server whose last client goes (a program killed before its
  # next start) resets, and refuses the next connection while it does.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
  started+=($!)
  wait_for 100 test -s "$work/display" || skip "Xvfb did not start"
  export DISPLAY=":$(cat "$work/display")"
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

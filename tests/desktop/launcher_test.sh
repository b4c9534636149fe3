#!/usr/bin/env bash
# The desktop's launcher (/usr/bin/mivona, as installed) with a folder set
# for the phrase histories that cannot be reached, on Xvfb with a window
# manager and the accessibility bus:
#   1. a box names the folder and offers 再試行 and キャンセル, and nothing
#      is started anywhere while it shows;
#   2. 再試行 asks again while the folder is away, and starts the program in
#      it once it is back;
#   3. キャンセル ends the launcher and starts nothing.
#   tests/desktop/launcher_test.sh BUILD-FOLDER
build="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/desktop_session.sh"
start_xvfb
start_window_manager
start_session_bus
start_accessibility
export QT_QPA_PLATFORM=xcb

cmake --install "$build" --prefix "$work/usr" >/dev/null
program="$work/usr/bin/mivona"
shared="$work/server/電話 メモ"
mkdir -p "$XDG_CONFIG_HOME/mivona" "$work/server"
printf 'folder=%s\n' "$shared" >"$XDG_CONFIG_HOME/mivona/mivona.conf"
export XDG_CONFIG_DIRS="$work/xdg"

# The box of the launcher's helper other than the process $1 (each box is a
# process of its own, whose window may have the id the last one had), waited
# for up to 30 s; prints the helper's process id and its window.
box_other_than() {
  local helper found
  for _ in $(seq 300); do
    for helper in $(pgrep -P "$app" 2>/dev/null); do
      [[ $helper != "${1:-none}" && "$(readlink "/proc/$helper/exe")" == "$work/usr/libexec/mivona/mivona-folder-box" ]] ||
        continue
      found=$(xdotool search --onlyvisible --pid "$helper" --name '^Mivona$' 2>/dev/null | head -1 || true)
      [[ -n "$found" ]] && { echo "$helper $found"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
# The launcher has not become the program, and made no folder of its own.
nothing_started() {
  [[ "$(readlink "/proc/$app/exe")" != "$work/usr/libexec/mivona/mivona" ]] || fail "the program started: $1"
  [[ ! -e "$HOME/Mivona" ]] || fail "~/Mivona was made: $1"
}

# 1. The box --------------------------------------------------------------
cd "$work/folder"
"$program" >>"$work/program.log" 2>&1 &
app=$!
started+=("$app")
read -r helper box <<<"$(box_other_than)" || fail "no box for a folder that cannot be reached"
PYTHONPATH="$here" /usr/bin/python3 "$here/launcher_box.py" "$shared" >"$work/box.txt" || fail "$(cat "$work/box.txt")"
nothing_started "with the box showing"
echo "ok: the box names the folder and offers 再試行 and キャンセル"

# 2. 再試行 -----------------------------------------------------------------
xdotool windowfocus --sync "$box" key Return   # 再試行, the default button
read -r helper box <<<"$(box_other_than "$helper")" || fail "再試行 did not ask again while the folder is away"
nothing_started "after 再試行 with the folder away"
mkdir "$shared"
xdotool windowfocus --sync "$box" key Return
# The program's main window (the launcher has become the program), by its
# size: the splash comes first. Its place is read as X has it (xdotool counts
# openbox's frame twice).
WIDTH=0
client_size
for _ in $(seq 300); do
  for win in $(xdotool search --onlyvisible --pid "$app" --name '^Mivona$' 2>/dev/null); do
    eval "$(LC_ALL=C.UTF-8 xwininfo -id "$win" 2>/dev/null | awk '/Absolute upper-left X/ { print "X=" $NF }
      /Absolute upper-left Y/ { print "Y=" $NF } /Width:/ { print "WIDTH=" $NF } /Height:/ { print "HEIGHT=" $NF }')"
    ((WIDTH == client_width)) && break 2
  done
  sleep 0.1
done
((WIDTH == client_width)) || fail "the main window did not show"
set_menu "$HEIGHT"
[[ "$(readlink "/proc/$app/exe")" == "$work/usr/libexec/mivona/mivona" ]] || fail "the launcher did not become the program"
[[ "$(readlink "/proc/$app/cwd")" == "$shared" ]] || fail "the program runs in $(readlink "/proc/$app/cwd")"
confirmed_exit
[[ -f "$shared/Mivona.dat" && -f "$shared/Readme.txt" ]] || fail "the program kept nothing in the folder"
echo "ok: 再試行 asks again while the folder is away and starts the program there once it is back"

# 3. キャンセル ---------------------------------------------------------------
mv "$shared" "$shared.away"
"$program" >>"$work/program.log" 2>&1 &
app=$!
started+=("$app")
read -r helper box <<<"$(box_other_than)" || fail "no box for a folder that cannot be reached"
xdotool windowfocus --sync "$box" key Escape   # キャンセル
ended "$app" 10 || fail "the launcher did not end on キャンセル"
status=0
wait "$app" || status=$?
((status == 1)) || fail "キャンセル ended the launcher with status $status"
[[ ! -e "$shared" && ! -e "$HOME/Mivona" ]] || fail "キャンセル made a folder"
echo "ok: キャンセル starts nothing"
echo "all checks passed"

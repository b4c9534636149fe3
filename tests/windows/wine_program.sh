# Sourced by the checks that drive the Windows program under Wine, after
# tests/desktop/desktop_session.sh: finding its windows, and reading the
# pixels of a screenshot.

# As start_program, waiting for the main window by its size (under Wine the
# splash shows with the same title), and with its client area's place on the
# screen as X reads it: xdotool counts the frame twice for Wine's windows.
start_program_at() {
  start_program
  client_size
  local geometry=""
  for _ in $(seq 300); do
    for win in $(xdotool search --onlyvisible --name '^Mivona$' 2>/dev/null); do
      # The splash may close between the two.
      geometry=$(place_of "$win")
      [[ $geometry == *"WIDTH=$client_width"* ]] && break 2
    done
    sleep 0.1
  done
  [[ $geometry == *"WIDTH=$client_width"* ]] || fail "the main window did not show"
  eval "$geometry"
  set_menu "$HEIGHT"
}
# A window's place on the screen as X reads it, as X=, Y=, WIDTH=, HEIGHT=
# lines; for a window of Wine's, its client area with the menu bar.
place_of() {
  LC_ALL=C.UTF-8 xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ { print "X=" $NF }
    /Absolute upper-left Y/ { print "Y=" $NF } /Width:/ { print "WIDTH=" $NF } /Height:/ { print "HEIGHT=" $NF }' || true
}
# A box with the exact title $1, waited for up to 10 s; prints its window,
# or the windows there are when none comes.
box_titled() {
  local found
  for _ in $(seq 100); do
    for found in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      [[ "$(LC_ALL=C.UTF-8 xprop -id "$found" _NET_WM_NAME 2>/dev/null)" == "_NET_WM_NAME(UTF8_STRING) = \"$1\"" ]] &&
        { echo "$found"; return 0; }
    done
    sleep 0.1
  done
  xwininfo -root -tree | grep '"' >&2
  return 1
}

# The pixels of the screenshot $1 in the rectangle $2 $3 (left, top) of
# $4 x $5, one a line: "x y RRGGBB", x and y counted from the rectangle.
pixels_of() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
    awk -F'[,: ]+' 'NR > 1 { match($0, /#[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]/)
      print $1, $2, toupper(substr($0, RSTART + 1, 6)) }'
}

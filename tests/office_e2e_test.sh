#!/usr/bin/env bash
# Two copies of the real program under Xvfb in one folder, as on a shared
# folder: each adds a message with a caller of its own and they end in
# either order; "Mivona.dat" then holds every caller of both, in the first
# section. A memo that one copy saved and the other then saved over is not
# overwritten silently: the first copy's next save asks, and No leaves the
# other's text.
program="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/desktop_session.sh"
start_xvfb
export QT_QPA_PLATFORM=xcb
cd "$work/folder"

# Makes the copy with pid $1 and window $2 the one the helpers drive.
use() {
  app="$1"
  win="$2"
  xdotool windowraise "$win"
  eval "$(xdotool getwindowgeometry --shell "$win")"
  menu=$((HEIGHT - 428))
  sleep 0.3
}
# The first section of "Mivona.dat", one entry a line.
callers() { tr -d '\r' <Mivona.dat | sed '/^,$/q' | grep -vx ','; }
expect_callers() {
  local name
  for name in "$@"; do callers | grep -qx "$name" || fail "$name is not among the callers: $(callers | tr '\n' ' ')"; done
}

round() { # $1: which copy ends first (a or b); the rest: the callers of a and b
  local first="$1" ca="$2" cb="$3"
  start_program
  local a=$app awin=$win
  start_program "$awin"
  local b=$app bwin=$win
  use "$a" "$awin"
  add_message "$ca"
  use "$b" "$bwin"
  add_message "$cb"
  if [[ $first == a ]]; then
    use "$a" "$awin"; confirmed_exit
    use "$b" "$bwin"; confirmed_exit
  else
    use "$b" "$bwin"; confirmed_exit
    use "$a" "$awin"; confirmed_exit
  fi
}

round a Aoki Baba
expect_callers Aoki Baba
round b Chiba Doi
expect_callers Aoki Baba Chiba Doi
echo "two copies ending in either order: every caller of both is kept"

# The memo: b saves it, a saves over it, b's next save asks; No keeps a's text.
start_program
a=$app awin=$win
start_program "$awin"
b=$app bwin=$win
use "$b" "$bwin"
add_message Endo
save_memo "$work/folder/shared.txt"
use "$a" "$awin"
add_message Fujita
save_memo "$work/folder/shared.txt"
grep -q Fujita shared.txt || fail "the second copy's memo was not saved"
use "$b" "$bwin"
click 68 372 # btnSave, still unlocked
answer y     # ファイルを書き込みますか？
question 40 >/dev/null || fail "no question before writing over the other copy's memo"
answer n
grep -q Fujita shared.txt || fail "No wrote over the other copy's memo"
grep -q Endo shared.txt && fail "No wrote the memo"
use "$b" "$bwin"; confirmed_exit
use "$a" "$awin"; confirmed_exit
expect_callers Endo Fujita
echo "a memo saved over by another copy: asked first, No writes nothing"

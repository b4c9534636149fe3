#!/usr/bin/env bash
# The Windows program under Wine on Xvfb, in a Japanese prefix of its own,
# as a user sees it and types to it:
#   1. the splash and the version dialog draw the program icon's sheet over
#      their own background: around the sheet, Image1 is that background;
#   2. Tab to a button and Enter, or the keypad's Enter, runs its command;
#   3. the folder list at C:\ shows at least three rows and no sideways
#      scroll bar: C:\ open, its folders closed one step further in;
#   4. "メモ.txt" in UTF-8 and in code page 932 bytes (as Wine shows such a
#      name, "����.txt") are both listed and each opens its own file;
#   5. 𠮷野様 recorded in three runs is told of once and is one "?野様" in
#      "Mivona.dat".
#   tests/windows/user_view_test.sh WINDOWS-PROGRAM-FOLDER [SCREENSHOT-FOLDER]
# The screenshots splash.png, version.png and folders.png (the drive and
# folder lists at C:\) go to the folder given.
# Exits 77 with one line where Xvfb or Wine cannot start.
windows_folder="$(realpath "$1")"
shots="${2:+$(realpath -m "$2")}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../desktop/desktop_session.sh"
source "$here/wine_prefix.sh"
source "$here/wine_program.sh"
need wine wineserver winepath convert import xclip
start_xvfb
start_window_manager
export CUPS_SERVER="$work/no-cups.sock"
prefix_status=0
mivona_wine_prefix "$work/prefix" >"$work/prefix.log" || prefix_status=$?
((prefix_status == 0)) || skip "$(cat "$work/prefix.log")"
at_end+=("wineserver -k")
printf '#!/bin/sh\nexec wine "%s"\n' "$windows_folder/mivona.exe" >"$work/mivona-windows"
chmod +x "$work/mivona-windows"
program="$work/mivona-windows"
shot="$work/shot.png"
keep_shot() { [[ -n "$shots" ]] && mkdir -p "$shots" && convert "$shot" -crop "$1" +repage "$shots/$2"; return 0; }

# How many pixels of the 32 x 32 image at $1 $2 of the screenshot lie
# outside the icon's sheet, (4, 2) to (28, 30), and are not the colour $3.
stray_around_sheet() {
  pixels_of "$shot" "$1" "$2" 32 32 |
    awk -v bg="$3" '($1 < 4 || $1 >= 28 || $2 < 2 || $2 >= 30) && $3 != bg { n++ } END { print n + 0 }'
}

# 1. The icon on the splash and in the version dialog ------------------------
mkdir "$work/start"
cd "$work/start"
start_program
splash=""
for _ in $(seq 300); do
  for found in $(xdotool search --onlyvisible --name '^Mivona$' 2>/dev/null); do
    [[ $(place_of "$found") == *WIDTH=417*HEIGHT=183* ]] && { splash=$found; break 2; }
  done
  sleep 0.05
done
[[ -n "$splash" ]] || fail "the splash did not show"
eval "$(place_of "$splash")"
sleep 0.3
import -window root "$shot"
# The splash's background, where nothing is drawn, left of its name.
background=$(pixels_of "$shot" $((X + 30)) $((Y + 100)) 1 1 | awk '{ print $3 }')
stray=$(stray_around_sheet $((X + 56)) $((Y + 56)) "$background")
((stray == 0)) || fail "the splash's icon has $stray pixels around its sheet that are not the background #$background"
keep_shot "${WIDTH}x${HEIGHT}+$X+$Y" splash.png
echo "ok: the splash draws the icon's sheet over its own background"

main_window_of_program "$splash"
eval "$(place_of "$win")"
set_menu "$HEIGHT"
# The help menu, ﾊﾞｰｼﾞｮﾝ情報(&S); again where the menu opened too late for the S.
version=""
for _ in 1 2 3; do
  xdotool windowfocus --sync "$win"
  xdotool key alt+h
  sleep 1
  xdotool key s
  version=$(box_titled ﾊﾞｰｼﾞｮﾝ情報 2>/dev/null) && break
  xdotool key Escape
done
[[ -n $version ]] || fail "the version dialog did not show"
sleep 0.5
eval "$(place_of "$version" | sed 's/^/V/')"
import -window root "$shot"
background=$(pixels_of "$shot" $((VX + 8)) $((VY + 100)) 1 1 | awk '{ print $3 }')
stray=$(stray_around_sheet $((VX + 48)) $((VY + 16)) "$background")
((stray == 0)) || fail "the version dialog's icon has $stray pixels around its sheet that are not the background #$background"
read -r fx fy fw fh <<<"$(frame_of "$version")"
keep_shot "${fw}x${fh}+$fx+$fy" version.png
echo "ok: the version dialog draws the icon's sheet over its own background"
xdotool windowfocus --sync "$version" key Return
wait_for 50 sh -c "! xdotool search --onlyvisible --name '^ﾊﾞｰｼﾞｮﾝ情報$'" ||
  fail "Enter on the version dialog's focused OK did not close it"

# 2. Enter on a focused button -------------------------------------------------
# The memo has the focus; three Tabs reach btnOpen.
xdotool windowfocus --sync "$win"
click txtTextHyouji
xdotool key Tab Tab Tab
for key in Return KP_Enter; do
  question 1 >/dev/null && fail "a question was there before $key"
  xdotool key "$key"
  box=$(question) || fail "$key on the focused ファイルを開く asked nothing"
  xdotool windowfocus --sync "$box" key n
  sleep 0.5
done
echo "ok: Enter and the keypad's Enter press the focused button"

# 3. The folder list at C:\ --------------------------------------------------
# objDriveBox focused from the memo, with Tab: a click opens its list, which
# under load may open after the Escape that should close it.
click txtTextHyouji; xdotool key Tab
xdotool key c                                    # c: [...]
sleep 1
import -window root "$shot"
# objDirBox: its folder icons found by their two yellow fills (the outline
# between them a row or two), whole ones only, each as "top bottom left".
control_place objDirBox
keep_shot "$((left + width + 8))x$((top + height + 10))+$X+$((Y + menu))" folders.png
icons=$(pixels_of "$shot" $((X + left)) $((Y + menu + top)) "$width" "$height" | awk '
  $3 == "E6C24D" || $3 == "FFE080" { if (!($2 in left) || $1 < left[$2]) left[$2] = $1 }
  END {
    for (y = 0; y <= 65; y++) {
      if (y in left) {
        if (!on) { top = y; l = left[y]; on = 1 } else if (left[y] < l) l = left[y]
        bottom = y
      } else if (on && y - bottom > 2) {
        if (bottom - top >= 7 && bottom < 60) print top, bottom, l
        on = 0
      }
    }
  }')
rows=$(grep -c . <<<"$icons" || true)
echo "$icons" | sed 's/^/  a folder icon (top bottom left): /'
# A sideways scroll bar would leave room for less than three.
((rows >= 3)) || fail "the folder list at C:\\ shows $rows whole rows of folders"
read -r _ _ root_left <<<"$(sed -n 1p <<<"$icons")"
read -r _ _ first_left <<<"$(sed -n 2p <<<"$icons")"
read -r _ _ second_left <<<"$(sed -n 3p <<<"$icons")"
((first_left - root_left == 8 && second_left == first_left)) ||
  fail "the folders of C:\\ are not one step (8 pixels) further in than C:\\: $root_left, $first_left, $second_left"
echo "ok: the folder list at C:\\ shows $rows rows, C:\\ and its folders one step further in"
confirmed_exit

# 4. Two names that read the same --------------------------------------------
# Wine shows a name whose bytes are not UTF-8 with U+FFFD for each byte
# ("����.txt") and finds the file again by it.
mkdir "$work/names" "$work/opened"
cd "$work/names"
printf 'utf-8' >"$(printf '\xe3\x83\xa1\xe3\x83\xa2.txt')"
printf 'cp932' >"$(printf '\x83\x81\x83\x82.txt')"
start_program_at
click btnFileEnable                              # the file list opens what Enter chooses
click_first_entry objFileBox                     # the first file
for n in 1 2; do
  ((n == 1)) || xdotool key Down                 # the second
  xdotool key Return
  answer y
  click txtFileName; xdotool key ctrl+a
  xdotool type --delay 10 "$(winepath -w "$work/opened")\\$n.txt"
  click btnSave
  answer y
  click_first_entry objFileBox; xdotool key Home # back to the file list's first file
done
opened=$(head -qn1 "$work/opened/1.txt" "$work/opened/2.txt" | tr -d '\r' | sort | tr '\n' ' ')
[[ $opened == "cp932 utf-8 " ]] || fail "the two files named メモ.txt did not each open their own: $opened"
[[ $(cat "$(printf '\x83\x81\x83\x82.txt')") == cp932 && $(cat "$(printf '\xe3\x83\xa1\xe3\x83\xa2.txt')") == utf-8 ]] ||
  fail "a file named メモ.txt changed"
echo "ok: メモ.txt in UTF-8 and in code page 932 are listed apart and each opens its own file"
confirmed_exit

# 5. A phrase the history file cannot hold whole -------------------------------
mkdir "$work/characters"
cd "$work/characters"
# Typed keys reach Wine in ASCII only: the phrase comes from the clipboard.
printf '%s' '𠮷野様' | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
started+=($!)
for run in 1 2 3; do
  start_program_at
  click cmbWho; xdotool key ctrl+v
  click btnInput; answer y
  told=""
  for found in $(xdotool search --onlyvisible --name '^Mivona$' 2>/dev/null); do
    [[ $found != "$win" ]] && told=$found
  done
  if ((run == 1)); then
    [[ -n $told ]] || { sleep 1; told=$(xdotool search --onlyvisible --name '^Mivona$' | grep -vx "$win" | head -1 || true); }
    [[ -n $told ]] || fail "the first run did not tell that 𠮷 is kept as \"?\" in the history"
    xdotool windowfocus --sync "$told" key Return
    sleep 0.5
  else
    [[ -z $told ]] || fail "run $run told again of a phrase its history holds"
  fi
  confirmed_exit
done
# The line "?野様" in code page 932, with its CR.
count=$(grep -cxF "$(printf '?\x96\xec\x97\x6c\r')" Mivona.dat || true)
((count == 1)) || fail "Mivona.dat holds ?野様 $count times after three runs"
echo "ok: 𠮷野様 recorded in three runs is told of once and is one ?野様 in Mivona.dat"
echo "all checks passed"

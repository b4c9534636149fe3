#!/usr/bin/env bash
# Types Japanese into the built program through a real input method, as an
# office user does: romaji, Space to convert, Return to commit, or a click
# elsewhere to commit. Fcitx 5 or
# IBus, each with Anthy, under Xvfb in a private D-Bus session. Checks the
# memo, a slot field, the message, the memo file, the history file, and the
# memo's typing limit, by the bytes the program writes.
#   input_method_test.sh PROGRAM fcitx5|ibus
program="$(realpath "$1")"
stack="$2"
source "$(dirname "$0")/desktop_session.sh"

start_fcitx5() {
  need fcitx5
  compgen -G '/usr/lib/*/fcitx5/anthy.so' >/dev/null || skip "fcitx5-anthy is not installed"
  compgen -G '/usr/lib/*/qt6/plugins/platforminputcontexts/libfcitx5platforminputcontextplugin.so' >/dev/null ||
    skip "fcitx5-frontend-qt6 is not installed"
  mkdir -p "$XDG_CONFIG_HOME/fcitx5"
  # Hiragana from the first key, with Anthy the only input method besides the keyboard.
  printf '[Behavior]\nActiveByDefault=True\n' >"$XDG_CONFIG_HOME/fcitx5/config"
  cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<'EOF'
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=anthy

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=anthy
Layout=

[GroupOrder]
0=Default
EOF
  fcitx5 --disable=classicui,notificationitem,kimpanel,wayland,waylandim >"$work/im.log" 2>&1 &
  started+=($!)
  wait_for 300 grep -q 'Loaded addon anthy' "$work/im.log" || skip "fcitx5 did not load Anthy"
  export QT_IM_MODULE=fcitx
}

start_ibus() {
  need ibus-daemon ibus gsettings
  [[ -x /usr/libexec/ibus-engine-anthy ]] || skip "ibus-anthy is not installed"
  compgen -G '/usr/lib/*/qt6/plugins/platforminputcontexts/libibusplatforminputcontextplugin.so' >/dev/null ||
    skip "Qt's IBus support is not installed"
  # Anthy starts in hiragana.
  gsettings set org.freedesktop.ibus.engine.anthy.common input-mode 0 || skip "gsettings cannot store IBus settings"
  ibus-daemon --panel=disable --emoji-extension=disable --cache=none >"$work/im.log" 2>&1 &
  started+=($!)
  # The daemon takes the engine only once it has read its components; the
  # command's status does not tell whether it took it.
  engine() {
    ibus engine anthy || true
    [[ "$(ibus engine)" == anthy ]]
  }
  wait_for 300 engine || skip "IBus did not take the Anthy engine"
  export QT_IM_MODULE=ibus
}

start_xvfb
start_session_bus
case "$stack" in
  fcitx5) start_fcitx5 ;;
  ibus) start_ibus ;;
  *)
    echo "unknown input method stack: $stack"
    exit 2
    ;;
esac

cd "$work/folder"
sep='--------------------'
denwa=$'\x93\x64\x98\x62'  # 電話 in code page 932
den=$'\x93\x64'            # 電
# Files the file list offers, so that no path needs typing: the memo is
# saved over 1-memo.txt and 3-limit-out.txt, and 2-limit.txt is read in.
: >1-memo.txt
: >3-limit-out.txt
# 101 lines of 97 characters, each line end two: 9,999 of the memo's 10,000.
line=""
for _ in $(seq 97); do line+=$'\x82\xa0'; done  # あ
for _ in $(seq 101); do printf '%s\r\n' "$line"; done >2-limit.txt
cp 2-limit.txt limit-expected.txt

export QT_QPA_PLATFORM=xcb
start_program
focus_window() { xdotool windowfocus --sync "$win" 2>/dev/null || true; }
answer_yes() { # the input method keeps to the main window after the box
  answer y
  focus_window
}
no_box() { # nothing asked
  ! xdotool search --onlyvisible --name '^Mivona $' >/dev/null
}
# でんわ, converted, committed: 電話.
type_denwa() {
  xdotool type --delay 60 denwa
  sleep 0.4
  xdotool key space
  sleep 0.4
  xdotool key Return
  sleep 0.5
}
# The file list's first entry, then Down for each further one.
pick_file() {
  click_first_entry objFileBox
  local _
  for _ in $(seq "$1"); do xdotool key Down; done
  sleep 0.3
}

status=0
fail() {
  echo "$*"
  status=1
}

focus_window
sleep 0.5
type_denwa                 # the memo has the focus when the window opens
click cmbWho
type_denwa
no_box || fail "Return in the slot field, committing the conversion, also asked something"
click cmbWho2              # converted, not committed, when the user clicks away
xdotool type --delay 60 denwa
sleep 0.4
xdotool key space
sleep 0.4
click 'chkSelect(0)'       # no date in this message
click btnInput; answer_yes
click btnFileEnable
pick_file 0; click btnSave; answer_yes # btnSave over 1-memo.txt
pick_file 1; click btnOpen; answer_yes # btnOpen 2-limit.txt
click txtTextHyouji
xdotool key ctrl+End
type_denwa                 # one character of room left
pick_file 2; click btnSave; answer_yes # btnSave over 3-limit-out.txt
click btnExit; answer_yes
if ! timeout 30 tail --pid="$app" -f /dev/null; then
  echo "the program did not end"
  exit 1
fi
wait "$app" || fail "the program ended with status $?"

# The memo was exactly 電話 when the message was added: no line end from the
# Return. The message: 電話から電話に.
printf '%s\r\n%s\r\n%s\r\n%s\x82\xa9\x82\xe7%s\x82\xc9\r\n%s\r\n\r\n' "$denwa" "$sep" "$sep" "$denwa" "$denwa" "$sep" \
  >expected-memo.txt
# The commit at the limit is cut to the one character that fits.
printf '%s\r\n' "$den" >>limit-expected.txt
# Each phrase went into its slot's history, once; the five others stay empty.
printf '%s\r\n,\r\n%s\r\n,\r\n,\r\n,\r\n,\r\n,\r\n' "$denwa" "$denwa" >expected.dat

cmp -s 1-memo.txt expected-memo.txt || {
  fail "the memo with the message differs:"
  od -c 1-memo.txt | head -12
}
cmp -s 3-limit-out.txt limit-expected.txt || {
  fail "the memo typed at its limit differs (last bytes shown):"
  tail -c 32 3-limit-out.txt | od -c
}
cmp -s Mivona.dat expected.dat || {
  fail "the history file differs:"
  od -c Mivona.dat | head -12
}
((status == 0)) && echo "$stack: 電話 committed in the memo, in slot fields by Return and by a click away, and at the typing limit; files as expected"
exit $status

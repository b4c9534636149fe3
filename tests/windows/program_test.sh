#!/usr/bin/env bash
# The Windows program under Wine on Xvfb, in a Japanese prefix of its own,
# used as a person would, beside the Linux program taking the same steps:
#   1. both add a message from a history entry and typed phrases, save the
#      memo (the Windows one by a path with "\") and exit with the question:
#      the memo files and Mivona.dat are the same bytes from both;
#   2. a drive that stops being ready gives the drive error box, Retry asks
#      again while it is gone and reads it once it is back;
#   3. printing with no printer installed gives the print error box; with a
#      CUPS queue, which Wine's spooler offers as the default printer, a long
#      memo is printed as one job of several pages;
#   4. the end of the Windows session saves the histories without a question;
#   5. the Start menu's launcher makes %USERPROFILE%\Mivona with the help text
#      on the first start and starts the program in it;
#   6. Ctrl+F opens メモの検索, a number typed in another form than the memo's
#      finds its message in a memo of a subfolder, and Enter opens that memo
#      with the cursor at the message;
#   7. the recovery journal is kept under %LOCALAPPDATA%\Mivona, nothing of it
#      in the memo folder, and a killed copy's memo is offered at its next
#      start.
#   tests/windows/program_test.sh WINDOWS-PROGRAM-FOLDER LINUX-PROGRAM [SCREENSHOT.png]
# The folder is what the installer installs: the zip's and the launcher.
# Exits 77 with one line where Xvfb or Wine cannot start.
windows_folder="$(realpath "$1")"
linux_program="$(realpath "$2")"
shot="${3:+$(realpath -m "$3")}"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../desktop/desktop_session.sh"
source "$here/wine_prefix.sh"
source "$here/wine_program.sh"
need wine wineserver winepath xwd convert
start_xvfb
start_window_manager
export QT_QPA_PLATFORM=xcb
# No print queue for Wine to find, whatever runs on this machine.
export CUPS_SERVER="$work/no-cups.sock"
prefix_status=0
mivona_wine_prefix "$work/prefix" >"$work/prefix.log" || prefix_status=$?
((prefix_status == 0)) || skip "$(cat "$work/prefix.log")"
at_end+=("wineserver -k")
# A card reader's drive R:, with a card in it. Wine learns its drives when it
# starts, so the drive is added before it runs anything.
mkdir "$work/card"
# Its one file has a Japanese name, which Windows keeps in UTF-16.
printf 'card\r\n' >"$work/card/伝言.txt"
ln -s "$work/card" "$WINEPREFIX/dosdevices/r:"
wineserver -k 2>/dev/null || true

# The Windows program as a process of its own: wine becomes it.
printf '#!/bin/sh\nexec wine "%s"\n' "$windows_folder/mivona.exe" >"$work/mivona-windows"
chmod +x "$work/mivona-windows"

# 田中, 鈴木 in the first section, the other six empty (code page 932).
histories() { printf '\x93\x63\x92\x86\r\n\x97\xe9\x96\xd8\r\n,\r\n,\r\n,\r\n,\r\n,\r\n,\r\n' >Mivona.dat; }

# 1. The same steps on both systems ------------------------------------------
same_steps() { # $1: the memo file's path as the user types it; $2: a screenshot to take
  histories
  start_program_at
  click cmbWho; xdotool key Down                 # the first history entry
  click cmbWho2; xdotool type --delay 30 Yamada
  click cmbWhat; xdotool type --delay 30 Denwa
  click 'chkSelect(0)'                           # no date in this message
  click btnInput; answer y
  [[ -n "${2:-}" ]] && { sleep 1; xwd -root -silent | convert xwd:- "$2"; }
  save_memo "$1"
  confirmed_exit
}
mkdir "$work/linux" "$work/windows"
cd "$work/linux"
program="$linux_program"
same_steps "$work/linux/memo.txt"
cd "$work/windows"
program="$work/mivona-windows"
same_steps "$(winepath -w "$work/windows")\\memo.txt" "$shot"
[[ -f memo.txt ]] || fail "the Windows program saved no memo by the path with \"\\\""

sep='--------------------'
printf '%s\r\n%s\r\n\x93\x63\x92\x86\x82\xa9\x82\xe7Yamada\x82\xc9\r\nDenwa\r\n%s\r\n\r\n' "$sep" "$sep" "$sep" >"$work/expected.txt"
cmp "$work/linux/memo.txt" "$work/expected.txt" || fail "the Linux program's memo is not the message"
for file in memo.txt Mivona.dat; do
  cmp "$work/linux/$file" "$work/windows/$file" || {
    od -c "$work/linux/$file" | head; od -c "$work/windows/$file" | head
    fail "$file differs between the systems"
  }
done
echo "ok: the memo and Mivona.dat are the same bytes from both systems"

# 2. A drive that stops being ready -------------------------------------------
mkdir "$work/drive"
cd "$work/drive"
histories
start_program_at
mv "$work/card" "$work/card-out"                 # the card taken out
# objDriveBox focused from the memo, with Tab: a click opens its list, which
# under load may open after the Escape that should close it.
click txtTextHyouji; xdotool key Tab
xdotool key r                                    # r: [...]
box=$(box_titled ドライブエラー) || fail "a drive that is not ready gave no drive error box"
xdotool windowfocus --sync "$box" key Return      # 再試行, the card still out
sleep 1
box=$(box_titled ドライブエラー) || fail "Retry did not ask again while the drive is not ready"
mv "$work/card-out" "$work/card"                 # the card back in
xdotool windowfocus --sync "$box" key Return
sleep 1
xdotool search --onlyvisible --name '^ドライブエラー$' >/dev/null 2>&1 && fail "Retry did not read the drive once it was back"
# The file list shows the card's folder: its one file opens into the memo.
click_first_entry objFileBox                     # 伝言.txt
click btnOpen
question 20 >/dev/null && answer y
save_memo "$(winepath -w "$work/drive")\\opened.txt"
# A save writes the memo and a line end after it.
printf 'card\r\n\r\n' >"$work/expected-card.txt"
cmp "$work/expected-card.txt" "$work/drive/opened.txt" || { od -c "$work/drive/opened.txt" | head; fail "the file of the drive read again did not open"; }
echo "ok: the drive error asks again while the drive is out and reads it once it is back"

# 3. Printing ----------------------------------------------------------------
click btnPrint; answer y
box=$(box_titled 印刷エラー) || fail "printing with no printer gave no print error box"
xdotool windowfocus --sync "$box" key Return
echo "ok: printing with no printer says so"
confirmed_exit

if [[ $(id -u) -ne 0 ]] || ! command -v cupsd lpadmin >/dev/null; then
  echo "skipped: printing through Wine's spooler needs root and cupsd for a private CUPS scheduler"
else
  source "$here/../desktop/private_cups.sh"
  start_private_cups "$work/cups" >/dev/null 2>&1  # exports CUPS_SERVER
  started+=("$cupsd")
  mkdir "$work/print"
  cd "$work/print"
  for i in $(seq 150); do printf 'line %d\r\n' "$i"; done >long.txt
  start_program_at
  click_first_entry objFileBox                   # long.txt
  click btnOpen; answer y
  click btnPrint; answer y
  wait_for 300 test -s "$work/cups/out/print.pdf" || fail "no job reached the printer's queue"
  sleep 1
  xdotool search --onlyvisible --name '^印刷エラー$' >/dev/null 2>&1 && fail "a job the queue took was said to have failed"
  job="$work/cups/out/print.pdf"                 # what the queue's backend keeps, here PostScript
  grep -aqx '%%Title: Mivona' "$job" || fail "the job is not titled Mivona"
  pages=$(grep -ac '^%%Page: ' "$job")
  ((pages >= 2)) || fail "150 lines were printed on $pages page"
  echo "ok: a long memo is printed as one job of $pages pages through Wine's spooler"
  confirmed_exit
  export CUPS_SERVER="$work/no-cups.sock"
fi

# 4. The Windows session ends -------------------------------------------------
cd "$work/windows"
start_program_at
click cmbWhat; xdotool key ctrl+a; xdotool type --delay 30 Kaigi
click btnInput; answer y
wineboot --end-session >/dev/null 2>&1 &
ended "$app" 30 || fail "the program did not end with the session"
# Wine then ends the process, as Windows does after WM_ENDSESSION.
wait "$app" 2>/dev/null || true
grep -q Kaigi Mivona.dat || fail "the session's end did not save the histories"
echo "ok: the end of the session saves the histories"

# 5. The Start menu's launcher -------------------------------------------------
profile="$(winepath -u "$(wine cmd /c echo '%USERPROFILE%' | iconv -f CP932 -t UTF-8 | tr -d '\r')")"
[[ -d "$profile" ]] || fail "no user profile folder in the prefix"
rm -rf "$profile/Mivona"
printf '#!/bin/sh\nexec wine "%s"\n' "$windows_folder/mivona-launcher.exe" >"$work/mivona-launcher"
chmod +x "$work/mivona-launcher"
cd "$work"
program="$work/mivona-launcher"
start_program_at
cmp "$windows_folder/Readme.txt" "$profile/Mivona/Readme.txt" || fail "the launcher did not put the help text in %USERPROFILE%\\Mivona"
click btnExit; answer y                          # the launcher has ended, the program ends now
wait_for 200 test -s "$profile/Mivona/Mivona.dat" || fail "the program the launcher started did not run in %USERPROFILE%\\Mivona"
echo "ok: the launcher makes %USERPROFILE%\\Mivona with the help text and starts the program there"

# 6. The memo search -----------------------------------------------------------
program="$work/mivona-windows"
mkdir -p "$work/search/2025"
cd "$work/search"
histories
sep='--------------------'
printf '%s\r\n2026/03/02 9:00:00\r\n%s\r\nTanaka\x82\xa9\x82\xe7\r\n%s\r\n' "$sep" "$sep" "$sep" >calls.txt
printf '%s\r\n2025/11/20 10:00:00\r\n%s\r\nSuzuki\x82\xa9\x82\xe7\r\n%s\r\n\r\n' "$sep" "$sep" "$sep" >"$work/first"
# The number in full width: "連絡先：０３－１２３４－５６７８".
printf '%s\r\n2025/11/21 11:00:00\r\n%s\r\nYamada\x82\xa9\x82\xe7\r\n\x98\x41\x97\x8d\x90\xe6\x81\x46\x82\x4f\x82\x52\x81\x7c\x82\x50\x82\x51\x82\x52\x82\x53\x81\x7c\x82\x54\x82\x55\x82\x56\x82\x57\r\n%s\r\n' \
  "$sep" "$sep" "$sep" >"$work/found"
cat "$work/first" "$work/found" >2025/old.txt
start_program_at
click txtTextHyouji                              # the memo, where the user was
xdotool key ctrl+f
search=$(box_titled メモの検索) || fail "Ctrl+F opened no window メモの検索"
xdotool windowactivate --sync "$search" type --delay 60 '03(1234)5678'
sleep 2
xdotool key Return
answer y                                         # ファイルを読み込みますか？
sleep 0.5
# Wine's window manager may leave the search window active: the main window
# is brought forward as a click on its frame would, the memo's cursor kept.
xdotool windowactivate --sync "$win"
sleep 0.5
xdotool type --delay 60 'MARK'                   # at the memo's cursor
sleep 0.3
xdotool windowactivate --sync "$search" key Escape
sleep 0.5
click btnFileEnable
click btnSave                                    # to the path the search opened
answer y
confirmed_exit
{ cat "$work/first"; printf 'MARK'; cat "$work/found"; printf '\r\n'; } >"$work/expected-search.txt"
cmp "$work/expected-search.txt" 2025/old.txt || { od -c 2025/old.txt | head -30; fail "Enter in メモの検索 did not open 2025\\old.txt at the found message"; }
echo "ok: Ctrl+F finds a number typed in another form and Enter opens its memo at the message"

# 7. The recovery journal ---------------------------------------------------------
local_app_data="$(winepath -u "$(wine cmd /c echo '%LOCALAPPDATA%' | iconv -f CP932 -t UTF-8 | tr -d '\r')")"
[[ -d "$local_app_data" && "$local_app_data" == "$WINEPREFIX"/* ]] || fail "no local application data in the prefix"
# Without the journal the end of the session kept above (its memo unsaved).
rm -rf "$local_app_data/Mivona"
mkdir "$work/journal"
cd "$work/journal"
program="$work/mivona-windows"
histories
start_program_at
add_message Kato
journals=("$local_app_data"/Mivona/*.journal*)
[[ ${#journals[@]} -eq 1 && -s ${journals[0]} ]] || fail "not one journal under %LOCALAPPDATA%\\Mivona: $(ls -A "$local_app_data/Mivona" 2>&1)"
grep -qa 'K.a.t.o' "${journals[0]}" || fail "the message is not in the journal"
[[ "$(ls -A)" == Mivona.dat ]] || fail "the memo folder holds more than Mivona.dat: $(ls -A)"
kill -9 "$app"
ended "$app" || fail "the killed program did not end"
start_program_at
answer y
save_memo "$(winepath -w "$work/journal")\\restored.txt"
grep -qa Kato restored.txt || fail "the killed copy's memo was not given back"
confirmed_exit
[[ -z "$(ls -A "$local_app_data/Mivona")" ]] || fail "the journal stayed after a confirmed exit: $(ls -A "$local_app_data/Mivona")"
echo "ok: the journal is kept under %LOCALAPPDATA%\\Mivona, and a killed copy's memo is offered at the next start"
echo "all checks passed"

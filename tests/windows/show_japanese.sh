#!/usr/bin/env bash
# Shows the Windows Qt check program (hello_ja.cpp) under Wine on a private Xvfb, in a new
# Japanese prefix, and takes a screenshot of it.
#   tests/windows/show_japanese.sh PROGRAM.exe SCREENSHOT.png [DLL-FOLDER]...
# Prints the program's own line (code page, font, translation) and fails
# unless it is a Japanese Windows' and the memo's face; exits 77
# with one line where Xvfb or Wine cannot start.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_prefix.sh"
program=$1 shot=$2
shift 2

command -v Xvfb >/dev/null || { echo "SKIP: no Xvfb (./scripts/setup windows)"; exit 77; }
work=$(mktemp -d)
xvfb=
cleanup() {
  wineserver -k 2>/dev/null || true
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 800x200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 150); do
  [[ -s $work/display ]] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.2
done
[[ -s $work/display ]] || { echo "SKIP: Xvfb cannot start"; exit 77; }
export DISPLAY=:$(cat "$work/display")

status=0
mivona_wine_prefix "$work/prefix" || status=$?
((status == 0)) || exit "$status"
# Without DLL folders the program's own folder must hold every DLL it needs,
# as in the zip.
(($#)) && mivona_wine_dll_path "$@"

wine "$program" >"$work/out" 2>"$work/err" &
# The program says when its window is up; a hung start gives up after a while.
for _ in $(seq 600); do
  grep -q '^shown' "$work/out" && break
  kill -0 $! 2>/dev/null || { cat "$work/err" >&2; echo "the program ended before showing its window" >&2; exit 1; }
  sleep 0.2
done
grep -q '^shown' "$work/out" || { cat "$work/err" >&2; echo "the program showed no window" >&2; exit 1; }
tr -d '\r' <"$work/out"
# Japanese Windows' code page, the memo's face found (not a fallback), and the
# toolkit's Japanese texts found beside the program.
tr -d '\r' <"$work/out" | grep -q '^shown acp=932 family=ＭＳ Ｐゴシック pt=9 locale=ja_JP qtbase_ja=1$' || {
  echo "the program did not run as on a Japanese Windows" >&2
  exit 1
}
# Let the window be drawn once before the picture.
sleep 2
xwd -root -silent | convert xwd:- "$shot"

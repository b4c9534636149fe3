#!/usr/bin/env bash
# Runs a command on a private Xvfb display, or says it was skipped when no
# X server can start.
set -euo pipefail
command -v Xvfb >/dev/null || { echo "SKIPPED: Xvfb is not installed"; exit 77; }
work="$(mktemp -d)"
trap 'kill "${xvfb:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
if [[ ! -s "$work/display" ]]; then
  echo "SKIPPED: Xvfb did not start: $(head -c 300 "$work/xvfb.log")"
  exit 77
fi
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit "$status"

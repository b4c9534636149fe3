#!/usr/bin/env bash
# Runs a command on a private Xvfb display, or says it was skipped when no
# X server can start.
source "$(dirname "$0")/desktop_session.sh"
start_xvfb
export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit "$status"

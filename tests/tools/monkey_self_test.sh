#!/usr/bin/env bash
# The random-use driver against a program that aborts on a paste: it must
# fail, name the signal, list the actions and say how to replay them.
set -uo pipefail
monkey="$1" target="$2" readme="$3" layout="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A failed run keeps its work folder: here it goes with the test.
out="$("$monkey" --program "$target" --readme "$readme" --layout "$layout" --actions 400 --seed 1 --work "$work/run" 2>&1)"
status=$?
if ((status == 77)); then echo "$out"; exit 77; fi
fail() { echo "$1"; echo "the driver said:"; echo "$out" | head -40; exit 1; }
((status == 1)) || fail "the driver ended with $status, not 1"
grep -q "FAILED: the program was killed by signal 6" <<<"$out" || fail "no abort reported"
grep -qE "^  #[0-9]+ key (Ctrl\+V|Shift\+Insert)$" <<<"$out" || fail "the paste is not among the actions"
grep -q "replay: ./scripts/monkey 400 1" <<<"$out" || fail "no replay line"
echo "the driver reported the abort after: $(grep -E '^  #[0-9]+ ' <<<"$out" | tail -1)"

#!/usr/bin/env bash
# Starts a private CUPS scheduler with one queue, the default destination,
# whose backend keeps each job in a file, and prints into it from the real
# window. cupsd needs root; without it the test says it was skipped.
set -euo pipefail
program="$1"
if [[ $(id -u) -ne 0 ]]; then
  echo "SKIPPED: printing through a private CUPS scheduler needs root"
  exit 77
fi
for tool in cupsd lpadmin pdftotext pdfinfo; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

root="$(mktemp -d)"
trap 'kill "${cupsd:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$root"' EXIT
source "$(dirname "$0")/private_cups.sh"
start_private_cups "$root"

MIVONA_PRINT_QUEUE=mivona-test MIVONA_PRINT_OUTPUT="$root/out/print.pdf" MIVONA_LETTER_QUEUE=mivona-letter \
  MIVONA_LETTER_OUTPUT="$root/out/letter.pdf" "$program" --gtest_filter='*Queue*'

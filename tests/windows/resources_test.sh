#!/usr/bin/env bash
# The Windows program's own marks, as Explorer shows them: the GUI
# subsystem (no console window), the program icon, and the version resource
# with the project's version and the description "電話応対メモ".
#   tests/windows/resources_test.sh mivona.exe VERSION mivona.ico
set -uo pipefail
exe=$1 version=$2 icon=$3

failures=0
check() {  # DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
# Resource strings are UTF-16.
holds_text() {
  python3 -c 'import sys; sys.exit(sys.argv[2].encode("utf-16-le") not in open(sys.argv[1], "rb").read())' "$exe" "$1"
}
# Every picture of the icon file is among the program's resources.
holds_icon() {
  python3 - "$exe" "$icon" <<'PY'
import struct, sys
program = open(sys.argv[1], "rb").read()
icon = open(sys.argv[2], "rb").read()
count = struct.unpack_from("<H", icon, 4)[0]
for i in range(count):
    size, offset = struct.unpack_from("<II", icon, 6 + 16 * i + 8)
    if icon[offset:offset + size] not in program:
        sys.exit(1)
sys.exit(0 if count else 1)
PY
}

check "no console window: the GUI subsystem" grep -q 'Subsystem.*(Windows GUI)' <(x86_64-w64-mingw32-objdump -p "$exe")
check "the description 電話応対メモ" holds_text 電話応対メモ
check "the version $version" holds_text "$version"
check "the program icon, every size" holds_icon
((failures == 0)) || { echo "$failures checks failed"; exit 1; }
echo "all checks passed"

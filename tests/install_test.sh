#!/usr/bin/env bash
# Installs into a scratch prefix, starts the installed launcher as the
# desktop entry would, and builds the .deb and reads its control fields.
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'kill "${app:-}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$scratch/usr" >/dev/null
for f in bin/mivona libexec/mivona/mivona share/mivona/Readme.txt share/applications/mivona.desktop \
         share/icons/hicolor/32x32/apps/mivona.png share/icons/hicolor/scalable/apps/mivona.svg; do
  [[ -e "$scratch/usr/$f" ]] || fail "not installed: $f"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$scratch/usr/share/applications/mivona.desktop" || fail "desktop entry"
fi
grep -qx 'Exec=mivona' "$scratch/usr/share/applications/mivona.desktop" || fail "desktop entry Exec"

# The launcher makes ~/Mivona with the help text and runs the program there.
mkdir "$scratch/home"
HOME="$scratch/home" QT_QPA_PLATFORM=offscreen "$scratch/usr/bin/mivona" >/dev/null 2>&1 &
app=$!
for _ in $(seq 50); do [[ -e "$scratch/home/Mivona/Readme.txt" ]] && break; sleep 0.1; done
sleep 0.5
cmp -s "$scratch/home/Mivona/Readme.txt" "$build/Readme.txt" || fail "help text not copied"
[[ "$(readlink "/proc/$app/cwd")" == "$scratch/home/Mivona" ]] || fail "not started in ~/Mivona"
kill "$app"

(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB >/dev/null)
deb="$(ls "$scratch"/*.deb)"
fields="$(dpkg-deb -f "$deb" Package Version Depends Recommends)"
grep -q '^Version: 1.3.0.0$' <<<"$fields" || fail "version: $fields"
for dep in libqt6widgets6 libqt6printsupport6 qt6-qpa-plugins fonts-ipafont-gothic qt6-translations-l10n; do
  grep -q "$dep" <<<"$fields" || fail "missing dependency $dep"
done
grep -q '^Recommends: .*qt6-wayland' <<<"$fields" || fail "does not recommend qt6-wayland: $fields"
contents="$(dpkg-deb -c "$deb")"  # not piped into grep -q, which would cut dpkg-deb short
grep -q './usr/share/applications/mivona.desktop' <<<"$contents" || fail "deb lacks the desktop entry"
echo "installed layout, launcher and package as expected"

#!/usr/bin/env bash
# Installs into a scratch prefix, starts the installed launcher as the
# desktop entry would, builds the .deb and checks it as Debian would: its
# control fields, its copyright file, changelog, manual page and AppStream
# metadata, and lintian.
set -euo pipefail
build="$(realpath "$1")"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
for tool in lintian appstreamcli dpkg-shlibdeps desktop-file-validate; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed (./scripts/setup package)"; exit 77; }
done
scratch="$(mktemp -d)"
trap 'kill "${app:-}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$scratch/usr" >/dev/null
for f in bin/mivona libexec/mivona/mivona share/mivona/Readme.txt share/applications/mivona.desktop \
         share/icons/hicolor/32x32/apps/mivona.png share/icons/hicolor/scalable/apps/mivona.svg; do
  [[ -e "$scratch/usr/$f" ]] || fail "not installed: $f"
done
desktop-file-validate "$scratch/usr/share/applications/mivona.desktop" || fail "desktop entry"
grep -qx 'Exec=mivona' "$scratch/usr/share/applications/mivona.desktop" || fail "desktop entry Exec"

# The launcher starts the program in the folder the settings give. Each case
# starts it as the desktop entry would, in a home of its own, and reads where
# the program runs once the launcher has become it.
launch() {
  QT_QPA_PLATFORM=offscreen "$scratch/usr/bin/mivona" >"$scratch/launcher.log" 2>&1 &
  app=$!
  for _ in $(seq 100); do
    [[ "$(readlink "/proc/$app/exe")" == "$scratch/usr/libexec/mivona/mivona" ]] && break
    sleep 0.1
  done
  started_in=$(readlink "/proc/$app/cwd") || started_in="(the launcher ended: $(cat "$scratch/launcher.log"))"
  # Only where it runs matters here; a SIGTERM this early may come before
  # the program handles it.
  kill -KILL "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}
conf() {  # DIR LINE...: DIR/mivona/mivona.conf with the lines, ended by CR LF as Windows' Notepad would
  mkdir -p "$1/mivona"
  printf '%s\r\n' "${@:2}" >"$1/mivona/mivona.conf"
}
mkdir "$scratch/home"
cd "$scratch"
export HOME="$scratch/home" XDG_STATE_HOME="$scratch/home/.local/state"
unset XDG_CONFIG_HOME
# No setting: ~/Mivona, made with the help text.
export XDG_CONFIG_DIRS="$scratch/xdg-machine"
launch
[[ $started_in == "$HOME/Mivona" ]] || fail "not started in ~/Mivona: $started_in"
cmp -s "$HOME/Mivona/Readme.txt" "$build/Readme.txt" || fail "help text not copied"
rm -r "$HOME/Mivona"

# The machine's setting, in the first of XDG_CONFIG_DIRS that has one (a
# relative one is not used), the user's file naming no folder. The name is
# taken as it stands: nothing in it is run or expanded.
shared="$scratch/office/電話 メモ \$(touch ran) \`touch ran\` ;* \$HOME 'q\" \\"
mkdir -p "$shared"
conf "relative" "folder=$scratch"
conf "$scratch/xdg-machine" "# The office's shared folder" "  folder = $shared  "
conf "$scratch/xdg-empty" "# nothing set here"
conf "$HOME/.config" "# nothing set here"
export XDG_CONFIG_DIRS="relative:$scratch/xdg-empty:$scratch/xdg-machine"
launch
[[ $started_in == "$shared" ]] || fail "the machine's setting not honoured: $started_in"
cmp -s "$shared/Readme.txt" "$build/Readme.txt" || fail "help text not copied into the folder set"
[[ ! -e "$HOME/Mivona" ]] || fail "~/Mivona made although a folder is set"
[[ -z "$(find "$scratch" -name ran)" ]] || fail "a command in the setting was run"

# The user's setting over the machine's, "~/" standing for the home folder.
# A link under the help text's name, another's perhaps, is not written through.
mkdir "$HOME/own folder"
ln -s "$scratch/victim" "$HOME/own folder/Readme.txt"
conf "$HOME/.config" "folder=~/own folder"
launch
[[ $started_in == "$HOME/own folder" ]] || fail "the user's setting not honoured: $started_in"
[[ ! -e "$scratch/victim" ]] || fail "the help text was written through a link"
# XDG_CONFIG_HOME names the user's settings; "folder=" there is ~/Mivona again.
export XDG_CONFIG_HOME="$scratch/config-home"
conf "$XDG_CONFIG_HOME" "folder="
launch
[[ $started_in == "$HOME/Mivona" ]] || fail "an empty user setting did not give ~/Mivona: $started_in"

# A folder set that is not there is never replaced by another: with no
# display for the box that asks, nothing starts and the launcher says why.
conf "$XDG_CONFIG_HOME" "folder=$scratch/unplugged"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 30 "$scratch/usr/bin/mivona" >"$scratch/launcher.log" 2>&1 ||
  status=$?
((status == 1)) || fail "an unreachable folder gave status $status: $(cat "$scratch/launcher.log")"
grep -qF "cannot reach the folder $scratch/unplugged" "$scratch/launcher.log" || fail "the launcher did not say why"
cd "$source_dir"

(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB >/dev/null)
deb="$(ls "$scratch"/*.deb)"
[[ "$(dpkg-deb -f "$deb" Version)" == 1.3.0.0 ]] || fail "version: $(dpkg-deb -f "$deb" Version)"
[[ "$(dpkg-deb -f "$deb" Maintainer)" == "Mivona 開発チーム <mivona@example.org>" ]] ||
  fail "maintainer: $(dpkg-deb -f "$deb" Maintainer)"
# The libraries with the versions the binary needs, and what it uses without linking.
depends="$(dpkg-deb -f "$deb" Depends)"
for dep in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  [[ ", $depends" == *", $dep (>= "[0-9]* ]] || fail "no versioned dependency on $dep: $depends"
done
for dep in libcups2 qt6-qpa-plugins fonts-ipafont-gothic qt6-translations-l10n; do
  [[ ", $depends," == *", $dep,"* ]] || fail "missing dependency $dep: $depends"
done
[[ "$(dpkg-deb -f "$deb" Recommends)" == *qt6-wayland* ]] || fail "does not recommend qt6-wayland"
# A summary line, then an extended description.
(($(dpkg-deb -f "$deb" Description | wc -l) > 3)) || fail "no extended description"

mkdir "$scratch/deb"
dpkg-deb -x "$deb" "$scratch/deb"
doc="$scratch/deb/usr/share/doc/mivona"
cmp -s "$doc/copyright" "$source_dir/LICENSE" || fail "the copyright file is not the licence"
grep -q 'Copyright (c) .* Mivona 開発チーム' "$doc/copyright" || fail "the copyright holder"
zcat "$doc/changelog.gz" | head -1 | grep -q '^mivona (1.3.0.0) ' || fail "the changelog's latest entry"
man_page="$scratch/deb/usr/share/man/man1/mivona.1.gz"
[[ -s "$man_page" ]] || fail "no manual page"
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >/dev/null)"
[[ -z "$warnings" ]] || fail "manual page: $warnings"
metainfo="$scratch/deb/usr/share/metainfo/org.example.mivona.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >/dev/null || { appstreamcli validate --no-net "$metainfo"; fail "AppStream metadata"; }
grep -q '<launchable type="desktop-id">mivona.desktop</launchable>' "$metainfo" || fail "metadata names no desktop entry"
[[ -e "$scratch/deb/usr/share/applications/mivona.desktop" ]] || fail "deb lacks the desktop entry"
for lang in '' ' xml:lang="ja"'; do
  grep -q "<summary$lang>" "$metainfo" || fail "no summary$lang"
  grep -q "<p$lang>" "$metainfo" || fail "no description$lang"
done
grep -q '<screenshot type="default">' "$metainfo" || fail "no screenshot"

# Errors and warnings; lintian's notes for information stay (see README).
report="$(lintian --fail-on none "$deb" 2>/dev/null)"
if grep -E '^[EW]: ' <<<"$report"; then fail "lintian"; fi
echo "installed layout, launcher and package as expected; lintian clean"

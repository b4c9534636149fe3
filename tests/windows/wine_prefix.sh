#!/usr/bin/env bash
# A Wine prefix of the tests' own, as a Japanese office's Windows looks to the
# program: Japanese locale (ANSI code page 932), no desktop integration, and
# the Windows faces "ＭＳ Ｐゴシック" / "ＭＳ ゴシック" given by the IPA fonts with
# the same metrics.
#
#   source tests/windows/wine_prefix.sh
#   mivona_wine_env DIR        exports WINEPREFIX=DIR and the quiet settings
#   mivona_wine_prefix DIR     makes the prefix in DIR (if it is not made yet);
#                              returns 77 with one line where Wine cannot start
#   mivona_wine_dll_path DIR.. exports WINEPATH so the program finds the MinGW
#                              runtime and the given folders' DLLs
# Run as a script, it makes the prefix given:  tests/windows/wine_prefix.sh DIR

mivona_ipa_fonts=/usr/share/fonts/opentype/ipafont-gothic

mivona_wine_env() {
  export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=-all
  # No menu entries or file associations on the host, no Mono or Gecko
  # download prompts.
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
  export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
}

mivona_wine_prefix() {
  local dir=$1
  if ! command -v wine >/dev/null || ! command -v wineboot >/dev/null; then
    echo "SKIP: Wine is not installed (./scripts/setup windows)"
    return 77
  fi
  if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
    echo "SKIP: the ja_JP.UTF-8 locale is not generated (./scripts/setup windows)"
    return 77
  fi
  mivona_wine_env "$dir"
  [[ -f $dir/.mivona-ready ]] && return 0
  mkdir -p "$dir"
  if ! wineboot -i >/dev/null 2>&1 || ! wineserver -w; then
    echo "SKIP: Wine cannot start a prefix in $dir"
    return 77
  fi
  local fonts=$dir/drive_c/windows/Fonts
  mkdir -p "$fonts"
  cp "$mivona_ipa_fonts/ipagp.ttf" "$mivona_ipa_fonts/ipag.ttf" "$fonts/"
  # regedit reads a UTF-16 file with its byte-order mark whatever the locale.
  local reg=$dir/mivona-fonts.reg
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"ＭＳ Ｐゴシック"="IPAPGothic"' \
    '"ＭＳ ゴシック"="IPAGothic"' '' |
    iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
  wine regedit /S "$reg" >/dev/null 2>&1 && wineserver -w || {
    echo "SKIP: Wine cannot write the registry of $dir"
    return 77
  }
  touch "$dir/.mivona-ready"
}

mivona_wine_dll_path() {
  local cxx=x86_64-w64-mingw32-g++-posix d dirs=()
  for d in libstdc++-6.dll libwinpthread-1.dll; do
    d=$("$cxx" -print-file-name="$d")
    dirs+=("$(dirname "$(realpath "$d")")")
  done
  dirs+=("$@")
  local p=() w
  for d in "${dirs[@]}"; do
    w="Z:${d//\//\\}"
    p+=("$w")
  done
  WINEPATH=$(IFS=';'; echo "${p[*]}")
  export WINEPATH
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set -euo pipefail
  [[ $# -eq 1 ]] || { echo "usage: $0 PREFIX-DIR" >&2; exit 2; }
  mivona_wine_prefix "$1"
fi

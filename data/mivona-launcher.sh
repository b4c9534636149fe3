#!/bin/sh
# Starts Mivona in the folder that keeps the phrase histories and the memos:
# the program keeps them, and finds its help text, in the folder it runs in.
# That is ~/Mivona, made on the first start, unless a setting names another,
# such as the office's shared folder, by a line
#     folder=/srv/office/Mivona
# in $XDG_CONFIG_HOME/mivona/mivona.conf (~/.config/mivona/mivona.conf) for
# the user, or else in the first $XDG_CONFIG_DIRS/mivona/mivona.conf
# (/etc/xdg/mivona/mivona.conf) that has one, for the machine; "folder=" with
# nothing after it is ~/Mivona again. The value is a name and nothing more:
# only a "~/" at its start is replaced (by the home folder), nothing in it is
# expanded or run. A folder set there that cannot be reached is asked about
# (再試行 / キャンセル); the program is never started somewhere else instead.
set -eu
here=$(dirname "$(readlink -f "$0")")
libexec=$here/../libexec/mivona

# The last folder= value of the file $1, without the blanks around it (and
# a CR, from a file written on Windows); fails where the file has none.
folder_in() {
  [ -f "$1" ] && [ -r "$1" ] || return 1
  LC_ALL=C grep -q '^[[:space:]]*folder[[:space:]]*=' "$1" || return 1
  LC_ALL=C sed -n 's/^[[:space:]]*folder[[:space:]]*=[[:space:]]*//p' "$1" | tail -n 1 |
    LC_ALL=C sed 's/[[:space:]]*$//'
}

# Relative names in these are not used, as the XDG base directories say.
config_home=${XDG_CONFIG_HOME:-}
case $config_home in /*) ;; *) config_home=${HOME:?}/.config ;; esac
config_dirs=${XDG_CONFIG_DIRS:-/etc/xdg}

if ! setting=$(folder_in "$config_home/mivona/mivona.conf"); then
  setting=
  saved_ifs=$IFS
  IFS=:
  set -f
  for dir in $config_dirs; do
    case $dir in /*) ;; *) continue ;; esac
    setting=$(folder_in "$dir/mivona/mivona.conf") && break
    setting=
  done
  set +f
  IFS=$saved_ifs
fi
# shellcheck disable=SC2088 # the "~" is the setting's, matched as it stands
case $setting in
  "~") setting=${HOME:?} ;;
  "~/"*) setting=${HOME:?}/${setting#"~/"} ;;
esac

if [ -z "$setting" ]; then
  folder=${HOME:?}/Mivona
  mkdir -p -- "$folder"
else
  folder=$setting
fi

enter() {
  case $1 in
    /*) cd -- "$1" 2>/dev/null ;;
    *) return 1 ;;
  esac
}
until enter "$folder"; do
  printf 'mivona: cannot reach the folder %s\n' "$folder" >&2
  printf '%s' "$folder" | "$libexec/mivona-folder-box" || exit 1
done

# The help text, where the folder has none. It is made anew, never written
# through a link or into anything another user put under its name.
if [ ! -e Readme.txt ] && [ ! -L Readme.txt ]; then
  (set -C && cat -- "$here/../share/mivona/Readme.txt" >Readme.txt) 2>/dev/null || true
fi
exec "$libexec/mivona" "$@"

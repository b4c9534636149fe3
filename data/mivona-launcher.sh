#!/bin/sh
# Starts Mivona in the user's own working folder: the program keeps its phrase
# histories and finds its help text in the folder it runs in.
set -e
here="$(dirname "$(readlink -f "$0")")"
folder="${HOME:?}/Mivona"
mkdir -p "$folder"
if [ ! -e "$folder/Readme.txt" ]; then
  cp "$here/../share/mivona/Readme.txt" "$folder/Readme.txt"
fi
cd "$folder"
exec "$here/../libexec/mivona/mivona" "$@"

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
mkdir -p "$root"/{spool,cache,state,log,out,bin/backend}
for part in filter daemon notifier; do ln -s "/usr/lib/cups/$part" "$root/bin/$part"; done
# A backend that keeps the job; mode 700 makes cupsd run it as root.
cat >"$root/bin/backend/capture" <<'BACKEND'
#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Mivona test capture"'; exit 0; fi
out="${DEVICE_URI#capture:}"
if [ -n "$6" ]; then cat "$6" >"$out.part"; else cat >"$out.part"; fi
mv "$out.part" "$out"
BACKEND
chmod 700 "$root/bin/backend/capture"
cat >"$root/cups-files.conf" <<CONF
ServerRoot $root
RequestRoot $root/spool
TempDir $root/spool
CacheDir $root/cache
StateDir $root/state
AccessLog $root/log/access_log
ErrorLog $root/log/error_log
PageLog $root/log/page_log
ServerBin $root/bin
DataDir /usr/share/cups
CONF
cat >"$root/cupsd.conf" <<CONF
Listen $root/cups.sock
WebInterface No
Browsing No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cupsd -f -c "$root/cupsd.conf" -s "$root/cups-files.conf" &
cupsd=$!
export CUPS_SERVER="$root/cups.sock"
for _ in $(seq 100); do [[ -S "$CUPS_SERVER" ]] && break; sleep 0.1; done
lpadmin -p mivona-test -E -v "capture:$root/out/print.pdf" -m raw 2>/dev/null
lpadmin -d mivona-test

MIVONA_PRINT_QUEUE=mivona-test MIVONA_PRINT_OUTPUT="$root/out/print.pdf" "$program" --gtest_filter='*Queue*'

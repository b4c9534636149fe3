# Sourced by the print test and the benchmarks. start_private_cups FOLDER
# starts a private CUPS scheduler in FOLDER with a queue, mivona-test, the
# default destination, whose backend keeps each job in FOLDER/out/print.pdf,
# and a queue for Letter paper, mivona-letter, keeping FOLDER/out/letter.pdf.
# It exports CUPS_SERVER and sets cupsd to the scheduler's process id; the
# caller ends it. cupsd needs root.
start_private_cups() {
  local root="$1"
  mkdir -p "$root"/{spool,cache,state,log,out,bin/backend}
  for part in filter daemon notifier; do ln -sfn "/usr/lib/cups/$part" "$root/bin/$part"; done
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
  # A second queue with a printer description whose default paper is Letter,
  # taking PDF as it comes.
  cat >"$root/letter.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "MIVONALT.PPD"
*Manufacturer: "Mivona"
*Product: "(Mivona Letter)"
*ModelName: "Mivona Letter"
*ShortNickName: "Mivona Letter"
*NickName: "Mivona Letter"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *PageSize: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/Letter: "18 36 594 756"
*ImageableArea A4/A4: "18 36 577 806"
*DefaultPaperDimension: Letter
*PaperDimension Letter/Letter: "612 792"
*PaperDimension A4/A4: "595 842"
PPD
  lpadmin -p mivona-letter -E -v "capture:$root/out/letter.pdf" -P "$root/letter.ppd" 2>/dev/null
}

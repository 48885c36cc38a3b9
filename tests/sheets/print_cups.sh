#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints worksheets on a print server of the test's own: a cupsd with its own configuration,
# spool, logs and socket in a temporary folder, and one queue whose backend keeps each job as a
# PDF file. Then makes the queue refuse jobs, stops it, and takes it away, and checks each time
# that printing says so and gives the window back. The machine's own CUPS, its printers, its
# default and the user's lpoptions are never read or changed.
set -euo pipefail
test_binary=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

work=$(mktemp -d)
cupsd_pid=
stop() {
  if [ -n "$cupsd_pid" ]; then kill "$cupsd_pid" 2>/dev/null || true; wait "$cupsd_pid" || true; fi
  rm -rf "$work"
}
trap stop EXIT
# When run as root, cupsd's filters run as lp, which must reach the spool below this folder.
chmod 755 "$work"
mkdir -p "$work"/{conf,spool/tmp,cache,state,log,bin/backend,out,home,client}
for d in filter cgi-bin daemon notifier monitor driver; do
  [ -e "/usr/lib/cups/$d" ] && ln -s "/usr/lib/cups/$d" "$work/bin/$d"
done

# The backend: each job's PDF, complete, as job-<id>.pdf. Private to its owner, so that a cupsd
# run as root runs it as root, like the machine's own backends.
backend=$work/bin/backend/pagefile
cat > "$backend" <<EOB
#!/bin/sh
[ \$# -eq 0 ] && { echo 'direct pagefile "Unknown" "PDF files of the test"'; exit 0; }
part="$work/out/.job-\$1.part"
if [ -n "\${6:-}" ]; then cat "\$6"; else cat; fi > "\$part" && mv "\$part" "$work/out/job-\$1.pdf"
EOB
chmod 700 "$backend"

if [ "$(id -u)" -eq 0 ]; then runas="User lp
Group lp"; else runas=; fi
cat > "$work/conf/cups-files.conf" <<EOC
ServerRoot $work/conf
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
ServerBin $work/bin
DataDir /usr/share/cups
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
Printcap $work/printcap
SystemGroup $(id -gn)
FileDevice No
$runas
EOC
cat > "$work/conf/cupsd.conf" <<EOC
Listen $work/cups.sock
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
LogLevel info
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOC

cupsd -f -c "$work/conf/cupsd.conf" -s "$work/conf/cups-files.conf" &

cupsd_pid=$!

# Every CUPS client here, the program too, talks to that server only, with no configuration or
# default of the machine's or the user's.
export CUPS_SERVER=$work/cups.sock CUPS_SERVERROOT=$work/client HOME=$work/home
unset PRINTER LPDEST
for _ in $(seq 100); do lpstat -r 2>/dev/null | grep -q 'is running' && break; sleep 0.1; done
lpstat -r | grep -q 'is running' || { cat "$work/log/error_log"; exit 1; }

printer=hyakumasu-pdf
lpadmin -p "$printer" -v pagefile:/ -P "$here/pdf-printer.ppd" -E 2>/dev/null
lpadmin -d "$printer"
export HYAKUMASU_PRINTED=$work/out

status=0
run() { QT_QPA_PLATFORM=offscreen "$test_binary" "$@" || status=1; }
run printsOnTheDefaultPrinter tenQuickPressesPrintOnce aFewPagesGoAsOneJob \
  aSilentServerIsSaidWhileTheWindowAnswers goingBackWhilePrintingLeavesNothingBehind
run theRecordSheetGoesAsOneJob fortySheetsGoAsOneJobOfEightyPages

# A queue that refuses jobs, then one that is stopped.
cupsreject "$printer"
run aFailingPrinterSaysSoAndGivesTheWindowBack
cupsaccept "$printer"
cupsdisable "$printer"
run aFailingPrinterSaysSoAndGivesTheWindowBack

lpadmin -x "$printer"
run withoutAPrinterSaysSoAndGivesTheWindowBack
[ $status -eq 0 ] || tail -n 30 "$work/log/error_log"
exit $status

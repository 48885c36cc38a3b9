#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints worksheets on a real printer queue: CUPS with its PDF printer as the default. Then makes
# the printer refuse jobs, stops it, and takes it away, and checks each time that printing says
# so and gives the window back.
set -euo pipefail
test_binary=$1

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
printer=hyakumasu-pdf

if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
  "${sudo[@]}" cupsd
  for _ in $(seq 50); do lpstat -r 2>/dev/null | grep -q 'is running' && break; sleep 0.1; done
fi
ppd=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF_opt/ {print $1; exit}')
[ -n "$ppd" ] || ppd=lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
"${sudo[@]}" lpadmin -p "$printer" -v cups-pdf:/ -m "$ppd" -E 2>/dev/null
# pdftocairo keeps the text of the page as text, so that it can be read back.
"${sudo[@]}" lpadmin -p "$printer" -o pdftops-renderer-default=pdftocairo
"${sudo[@]}" lpadmin -d "$printer"

# Where the PDF printer puts its files: the Out folder of its configuration, under this user's
# home unless it names another place. The printer takes the home from the user database, which
# need not be $HOME (a CI runner often sets another).
home=$(getent passwd "$(id -un)" | cut -d: -f6)
out=$(awk '$1 == "Out" {print $2}' /etc/cups/cups-pdf.conf 2>/dev/null | tail -n 1)
out=${out:-\$\{HOME\}/PDF}
out=${out//\$\{HOME\}/${home:-$HOME}}
mkdir -p "$out"
export HYAKUMASU_PRINTED="$out"

status=0
QT_QPA_PLATFORM=offscreen "$test_binary" printsOnTheDefaultPrinter || status=1

# A queue that refuses jobs, then one that is stopped.
"${sudo[@]}" cupsreject "$printer"
QT_QPA_PLATFORM=offscreen "$test_binary" aFailingPrinterSaysSoAndGivesTheWindowBack || status=1
"${sudo[@]}" cupsaccept "$printer"
"${sudo[@]}" cupsdisable "$printer"
QT_QPA_PLATFORM=offscreen "$test_binary" aFailingPrinterSaysSoAndGivesTheWindowBack || status=1

"${sudo[@]}" lpadmin -x "$printer"
QT_QPA_PLATFORM=offscreen "$test_binary" withoutAPrinterSaysSoAndGivesTheWindowBack || status=1
exit $status

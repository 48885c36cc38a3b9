#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program's command line, with no display to open: --help and --version answer in
# Japanese under LANG=C and end with 0; anything it does not know ends with the usage and 2.
# Opening the application object would fail here, so an answer shows no window was tried.
set -uo pipefail
program=$1 version=$2
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failed=0

# arguments | exit code | a text on stdout ("-" none expected) | a text on stderr ("-" none)
cases=(
  "--help|0|使い方: hyakumasu [オプション]|-"
  "-h|0|--version  バージョンを表示して終わります。|-"
  "--version|0|ロッカム百ます (hyakumasu) $version|-"
  "-v|0|$version|-"
  "-platform offscreen --help|0|オプション:|-"
  "--bogus|2|-|'bogus' は未知のオプションです。"
  "--help=1|2|-|使い方: hyakumasu"
  "leftover|2|-|leftover"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args code want_out want_err <<<"$c"
  # shellcheck disable=SC2086 # the arguments are words on purpose
  env -u DISPLAY -u WAYLAND_DISPLAY LANG=C LC_ALL=C QT_QPA_PLATFORM=xcb \
    timeout 10 "$program" $args >"$out" 2>"$err"
  got=$?
  problem=""
  [ "$got" -eq "$code" ] || problem="exit $got, not $code"
  if [ "$want_out" = - ]; then
    [ -s "$out" ] && problem+=" stdout not empty"
  else
    grep -qF -- "$want_out" "$out" || problem+=" stdout lacks '$want_out'"
  fi
  if [ "$want_err" = - ]; then
    [ -s "$err" ] && problem+=" stderr not empty"
  else
    grep -qF -- "$want_err" "$err" || problem+=" stderr lacks '$want_err'"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL: hyakumasu $args:$problem"
    sed 's/^/  out: /' "$out"
    sed 's/^/  err: /' "$err"
    failed=1
  else
    echo "ok: hyakumasu $args"
  fi
done
exit "$failed"

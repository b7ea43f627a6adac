#!/usr/bin/env bash
# check_pages.sh HOST-SOURCE-DIR PAGE...
# Every page renders without a warning from man or groff, and the script page
# describes every command the engine registers.
set -uo pipefail
host=$1
shift
status=0
for page in "$@"; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$page:"
    echo "$warnings"
    status=1
  fi
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
  if [ -z "$text" ]; then
    echo "$page renders as nothing"
    status=1
  fi
  case $page in
    *vorn7-script.5)
      words=$(grep -rho --include='*.cpp' --exclude-dir=tests 'register_command("[^"]*"' "$host" | sed 's/.*("//;s/"$//' | sort -u)
      [ -n "$words" ] || { echo "no registered commands found in $host"; status=1; }
      for w in $words; do
        grep -q "^\.SS \"Command: $w\"" "$page" || { echo "$page: no section for the command $w"; status=1; }
      done
      ;;
  esac
done
exit $status

#!/bin/sh
# Makes the wine prefix PREFIX (half a minute the first time) and starts its
# server, kept up until a minute after the last program ends, so that the
# build's starts (listing the unit tests) take a fraction of a second. The
# tests keep a server of their own for the whole run
# (tests/support/wine_server.sh). Its own background processes
# start here, with no standard streams: started by a test, they would hold
# the test's pipes open.
#
# Wine's first start in a new prefix can fail on a loaded machine, before any
# program of ours runs. Such a prefix is half made and is no use to the
# tests, so it is removed and made afresh, three times at most. What wine
# printed is shown each time it fails.
set -u
prefix=$1
log=$prefix.log
# Wine's own errors are kept in the log, its notes of what it lacks are not.
export WINEPREFIX="$prefix" WINEDEBUG=fixme-all
attempt=1
while :; do
  { wineserver -p60; wine cmd /c exit; } </dev/null >"$log" 2>&1
  status=$?
  if [ "$status" -eq 0 ]; then
    rm -f "$log"
    exit 0
  fi
  echo "note: making the wine prefix failed with status $status (attempt $attempt of 3); wine printed:" >&2
  tail -n 20 "$log" >&2
  wineserver -k </dev/null >/dev/null 2>&1
  wineserver -w </dev/null >/dev/null 2>&1
  if [ "$attempt" -eq 3 ]; then
    exit 1
  fi
  rm -rf "$prefix"
  attempt=$((attempt + 1))
  sleep 2
done

#!/bin/sh
# wine_server.sh start|stop PREFIX: one wine server for a whole test run of
# the Windows build, as ctest's first and last test.
#
# A server that wine starts by itself lives only while some program runs
# (Debian's wineserver asks for no persistence): between two tests it shuts
# wine's own services down and quits, and the next program starts them all
# again, racing with the shutdown; a start that loses the race ends with no
# output at all. A persistent server keeps them up from the first test to the
# last. Its processes start with no standard streams, so that they hold no
# test's pipes open.
set -u
what=$1
export WINEPREFIX="$2" WINEDEBUG=-all
# Whatever server the prefix has (the one the build started, or one left by
# an interrupted run) is ended first, with the programs it serves.
wineserver -k </dev/null >/dev/null 2>&1
wineserver -w </dev/null >/dev/null 2>&1
case $what in
start)
  wineserver -p </dev/null >/dev/null 2>&1 || { echo "FAILED: wineserver -p did not start" >&2; exit 1; }
  # wine's services started once, here, not by the first test.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || { echo "FAILED: wine did not start in $WINEPREFIX" >&2; exit 1; }
  echo "wine server kept up for the run in $WINEPREFIX"
  ;;
stop) echo "wine server of $WINEPREFIX stopped" ;;
*) echo "usage: wine_server.sh start|stop PREFIX" >&2; exit 2 ;;
esac

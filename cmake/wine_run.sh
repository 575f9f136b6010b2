#!/bin/sh
# wine_run.sh COMMAND...: how ctest starts a test program under wine
# (COMMAND is wine's command line, then the program's). A start that wine
# itself refused (status 1 with nothing written at all, or wine's own client
# error first on standard error) says nothing of the program, as a test
# program always writes something: it is run once more, said in its output,
# and the second run's outcome stands.
out=$(mktemp) && err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err"' EXIT
"$@" >"$out" 2>"$err"
status=$?
if { [ "$status" -eq 1 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; } ||
  head -c 18 "$err" | grep -q '^wine client error:'; then
  echo "note: wine did not start the program; the case is run once more"
  "$@"
  exit $?
fi
cat "$out"
cat "$err" >&2
exit "$status"

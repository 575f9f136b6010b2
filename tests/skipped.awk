# Every skipped test in ctest's log (Testing/Temporary/LastTest.log) with its
# reason, for the closing summary of `make test`: a case or script prints
# "SKIPPED: reason"; GoogleTest prints "FILE:LINE: Skipped" and the reason on
# the lines after it, up to a blank line or its own "[  SKIPPED ]" line.
/^[0-9]+\/[0-9]+ Test: / { test = $3; gtest = 0 }
/^SKIPPED: / { print "skipped " test ": " substr($0, 10); next }
gtest && (/^$/ || /^\[/) { print "skipped " test ": " reason; gtest = 0; next }
gtest { reason = reason (reason == "" ? "" : " ") $0; next }
/: Skipped$/ { gtest = 1; reason = "" }
# A case that wine did not start the first time, and that was run once more
# (run_case.py says so in its output).
/^note: wine did not start the program; the case is run once more$/ {
  print "retried " test ": wine did not start the program the first time"
}

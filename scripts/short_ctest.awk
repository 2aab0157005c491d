# Turns ctest's output into lines that fit an 80-column terminal: one short line per
# finished test ("12/510 Passed Suite.Name"), cut to 79 columns; the "Start" lines
# are dropped; everything else (a failed test's output, the summary) passes as it is.
# With overwrite=1 (standard output is a terminal) passed tests share one line that
# is rewritten, and only failures stay on the screen.
#
# With counts=FILE, the numbers of passed, failed and skipped tests go to FILE as
# one line "PASSED FAILED SKIPPED", and the names of the failed tests after it.
#
# usage: ctest ... | awk -v overwrite=0|1 [-v counts=FILE] -f short_ctest.awk
function flush() {
  if (pending) printf "\n"
  pending = 0
}
/^ +Start +[0-9]+: / { next }
/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / {
  status = $0
  sub(/^.*\.\.\.+ */, "", status)        # after the run of dots
  sub(/ +[0-9.]+ sec$/, "", status)     # without the time
  line = substr($1 " " status " " $4, 1, 79)
  if (status == "Passed") passed++
  # A test that was not run because its program is missing failed, as ctest says;
  # only one skipped by itself or disabled is skipped.
  else if (status ~ /Skipped|Disabled/) skipped++
  else { failed++; failedNames[failed] = $4 }
  if (overwrite && status == "Passed") {
    printf "\r%-79s", line
    pending = 1
  } else {
    if (pending) printf "\r%-79s\r", ""
    pending = 0
    print line
  }
  fflush()
  next
}
{ flush(); print; fflush() }
END {
  flush()
  if (counts != "") {
    printf "%d %d %d\n", passed, failed, skipped > counts
    for (i = 1; i <= failed; i++) print failedNames[i] > counts
  }
}

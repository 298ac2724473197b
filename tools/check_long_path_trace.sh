#!/usr/bin/env bash
# Reads a Wine file trace (WINEDEBUG=+file) and fails when a file call was given a path of 260
# characters or more without the extended-length form ("\\?\"): Windows refuses such a path, Wine
# does not. Every path a file call takes passes RtlDosPathNameToNtPathName_U_WithStatus, whose
# trace line shows it as Wine escapes it (a backslash doubled, "\xxxx" for a character past ASCII)
# and cut off after about 290 characters ("..." after the closing quote): a path cut off is at
# least as long as what is shown.
#   check_long_path_trace.sh TRACE_FILE
set -euo pipefail
[ -s "${1:-}" ] || { echo "check_long_path_trace: no trace file given or it is empty" >&2; exit 1; }
awk '
index($0, ":RtlDosPathNameToNtPathName_U_WithStatus (L\"") {
  calls++
  s = substr($0, index($0, "(L\"") + 3)
  n = length(s); path = ""; len = 0; i = 1; cut = 0
  while (i <= n) {
    c = substr(s, i, 1)
    if (c == "\"") { cut = substr(s, i + 1, 3) == "..."; break }
    if (c == "\\") {
      if (substr(s, i + 1, 4) ~ /^[0-9a-f][0-9a-f][0-9a-f][0-9a-f]$/) { path = path "?"; i += 5 }
      else { path = path substr(s, i + 1, 1); i += 2 }
    } else { path = path c; i++ }
    len++
  }
  if (len >= 260 && substr(path, 1, 4) != "\\\\?\\") {
    bad++
    if (bad <= 10) printf "  %s%d characters: %s\n", cut ? "at least " : "", len, path
  }
}
END {
  if (calls == 0) { print "check_long_path_trace: the trace holds no file call"; exit 1 }
  if (bad) { printf "check_long_path_trace: %d of %d file calls got a path of 260+ characters without \\\\?\\\n", bad, calls; exit 1 }
  printf "check_long_path_trace: %d file calls, every path of 260+ characters in the extended-length form\n", calls
}' "$1"

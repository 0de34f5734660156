#!/bin/sh
# Times 100,000 maths reports ("log: SING error" on standard error) from one
# statement over an array of zeros, against the same statement over an
# array whose logarithms make no report, best of five runs each, start-up
# and shutdown included. Standard output and standard error go to one
# file, as on a console. Runs in a scratch directory that goes afterwards.
# Usage: bench/run_maths_reports.sh BUILD_DIR
set -eu
. "$(dirname "$0")/timing.sh"
binary=$(cd "$1" && pwd)/gridwork
. "$(dirname "$0")/scratch.sh"
enter_scratch_directory maths_reports

reports=100000

# Usage: run_script STATEMENT
run_script() {
  printf 'create array: z[%d];\ncreate array: y[%d];\n%s\nprint: y[%d]\n' "$reports" "$reports" "$1" "$reports" > script.gw
  best_of 5 '"$binary" < script.gw > output.txt 2>&1'
  echo "$1 $(grep -c ' error$' output.txt) reports, last element $(tail -n 1 output.txt)"
  awk -v ns="$best" 'BEGIN { printf "  %.1f ms\n", ns / 1e6 }'
}

run_script "y = ln(z);"
run_script "y = ln(exp(z));"

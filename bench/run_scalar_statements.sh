#!/bin/sh
# Runs scripts of 100,000 simple scalar statements through the gridwork
# binary and reports statements per second, start-up and shutdown included
# (best of five runs), in a scratch directory that goes afterwards. One
# script alternates x = x + 1; with arithmetic only, the other with a
# function call.
# Usage: bench/run_scalar_statements.sh BUILD_DIR
set -eu
binary=$(cd "$1" && pwd)/gridwork
scratch=$(mktemp -d "${TMPDIR:-/tmp}/scalar_statements.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

statements=100000

# Usage: run_script SECOND_STATEMENT
run_script() {
  awk -v pairs=$((statements / 2)) -v second="$1" 'BEGIN {
    for (i = 0; i < pairs; i++) { print "x = x + 1;"; print second }
    print "x;"; print "y;"
  }' > script.gw

  best=
  for run in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$binary" < script.gw > output.txt
    end=$(date +%s%N)
    elapsed=$((end - start))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
  done
  echo "x = x + 1; $1"
  # The last two lines are the values of x and y.
  tail -n 2 output.txt
  awk -v ns="$best" -v n="$statements" 'BEGIN {
    printf "%d statements in %.1f ms: %.0f statements per second\n", n, ns / 1e6, n / (ns / 1e9)
  }'
}

run_script "y = x * 2 + y / 3;"
run_script "y = sin(x) * 2 + y;"

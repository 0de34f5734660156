#!/bin/sh
# Times scripts that make 100,000 variables (v000001 = 1; ...) and list
# them with "show arrays.", the names made in ascending order, in
# descending order and in a shuffled order, best of three runs each,
# start-up and shutdown included. Runs in a scratch directory that goes
# afterwards.
# Usage: bench/run_sorted_names.sh BUILD_DIR [NAMES]
set -eu
. "$(dirname "$0")/timing.sh"
binary=$(cd "$1" && pwd)/gridwork
names=${2:-100000}
. "$(dirname "$0")/scratch.sh"
enter_scratch_directory sorted_names

awk -v n="$names" 'BEGIN { for (i = 1; i <= n; i++) printf "v%06d = %d;\n", i, i }' > ascending.txt
sort -r ascending.txt > descending.txt
# A fixed seed, so that every run makes the same tree.
awk 'BEGIN { srand(12) } { printf "%.9f %s\n", rand(), $0 }' ascending.txt | sort | cut -d' ' -f2- > shuffled.txt

for order in ascending descending shuffled; do
  { cat "$order.txt"; echo "show arrays."; } > script.gw
  best_of 3 '"$binary" < script.gw > output.txt'
  listed=$(grep -c '^\[v' output.txt || true)
  awk -v ns="$best" -v order="$order" -v n="$names" -v listed="$listed" 'BEGIN {
    printf "%d names made in %s order, %d listed: %.1f ms\n", n, order, listed, ns / 1e6
  }'
done

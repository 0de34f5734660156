#!/bin/sh
# Two builds side by side on the element-wise statements of
# run_element_statements.sh over 1,000,000 elements: the ten one-operator
# statements, the 14-operator statement once and twice (the first
# statement of a run pays for what later ones find made), each timed as a
# whole script less the set-up alone. The runs of the two builds take
# turns, so that a machine shared with other work loads both alike; the
# figures are medians. Give a prefix such as "taskset -c 0,1" to time the
# runs on fewer processors.
# Usage: bench/compare_element_statements.sh BUILD_A BUILD_B [RUNS [PREFIX]]
set -eu
. "$(dirname "$0")/timing.sh"
first=$(cd "$1" && pwd)/gridwork
second=$(cd "$2" && pwd)/gridwork
runs=${3:-21}
prefix=${4:-}
. "$(dirname "$0")/scratch.sh"
. "$(dirname "$0")/element_scripts.sh"
enter_scratch_directory compare_element_statements

write_element_scripts
{ cat setup.gw; echo "$fourteen"; echo "$fourteen"; } > twice.gw

scripts="setup ten fourteen twice"
run=0
while [ "$run" -lt "$runs" ]; do
  for build in first second; do
    eval binary=\$$build
    for script in $scripts; do
      time_run $prefix "$binary" < "$script.gw" > /dev/null
      echo "$elapsed" >> "$build.$script"
    done
  done
  run=$((run + 1))
done

# Usage: median FILE ; the median of the numbers in FILE, one a line.
median() {
  sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

for build in first second; do
  eval directory=\$$build
  setup=$(median "$build.setup")
  awk -v d="$(dirname "$directory")" -v s="$setup" -v t="$(median "$build.ten")" \
      -v f="$(median "$build.fourteen")" -v w="$(median "$build.twice")" 'BEGIN {
    printf "%s: set-up %.2f ms; less the set-up: ten statements %.2f ms, the 14-operator statement %.2f ms, twice %.2f ms\n", d, s / 1e6, (t - s) / 1e6, (f - s) / 1e6, (w - s) / 1e6
  }'
done

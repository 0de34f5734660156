#!/usr/bin/env bash
# Runs every terminal case as on a slow, busy machine: the program with every
# system call traced, everything on two cores that endless loops keep busy.
# A case that types ahead of the program fails here long before it fails on
# an idle machine.
#
#   run_slowed.sh PROGRAM [RUNS] [CORES]
#
# RUNS runs of each case (10), on the cores CORES, a list such as 0,1 (the
# default), with one busy loop per core and one more. Fails when any run failed.
# LeakSanitizer cannot work under a tracer: a sanitizer build runs here with
# ASAN_OPTIONS=detect_leaks=0.
set -uo pipefail

program=$(realpath "$1")
runs=${2:-10}
cores=${3:-0,1}
here=$(dirname "$(realpath "$0")")
read -ra cases <<< "$(python3 "$here/terminal_test.py" --cases)"

command -v strace > /dev/null || { echo "strace is needed" >&2; exit 2; }

loads=()
stop_loads() { [[ ${#loads[@]} -eq 0 ]] || kill "${loads[@]}" 2> /dev/null; }
trap stop_loads EXIT
IFS=, read -ra listed <<< "$cores"
for ((i = 0; i <= ${#listed[@]}; i++)); do
  taskset -c "$cores" yes > /dev/null &
  loads+=($!)
done

export GRIDWORK_TERMINAL_WRAPPER="strace -f -o /dev/null"
# No lasting recall in the home of whoever runs this.
export XDG_STATE_HOME=/dev/null/gridwork-tests
failed=0
for case in "${cases[@]}"; do
  passed=0
  for ((run = 0; run < runs; run++)); do
    if result=$(taskset -c "$cores" python3 "$here/terminal_test.py" "$program" "$case"); then
      passed=$((passed + 1))
    else
      echo "$result"
      failed=$((failed + 1))
    fi
  done
  echo "$case: $passed of $runs runs passed"
done
[[ $failed -eq 0 ]]

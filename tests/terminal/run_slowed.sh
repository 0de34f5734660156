#!/usr/bin/env bash
# Runs every case of every pseudo-terminal test as on a slow, busy machine:
# the program with every system call traced, everything on two cores that
# endless loops keep busy. A case that types ahead of the program fails here
# long before it fails on an idle machine.
#
#   run_slowed.sh PROGRAM [RUNS] [CORES]
#
# RUNS runs of each case (10), on the cores CORES, a list such as 0,1 (the
# default), with one busy loop per core and one more. Fails when any run failed.
# The cases that send a signal to the program (editor_test.py's
# stop_and_continue, end_signal_test.py) run slowed by the load alone: under
# the tracer the pid they signal would be the tracer's.
# LeakSanitizer cannot work under a tracer: a sanitizer build runs here with
# ASAN_OPTIONS=detect_leaks=0.
set -uo pipefail

program=$(realpath "$1")
runs=${2:-10}
cores=${3:-0,1}
here=$(dirname "$(realpath "$0")")
tracer="strace -f -o /dev/null"
untraced=" editor_test.py:stop_and_continue end_signal_test.py:end_signal "
# What the hints' cases need besides the program: the documentation
# directory it was built for, as its usage text names it, and the script of
# the hinted statements.
doc_dir=$("$program" --help | sed -n 's|^Reference: \(.*\)/language\.md.*|\1|p')
hinted="$here/../transcripts/driver/hinted_statements.gw"

command -v strace > /dev/null || { echo "strace is needed" >&2; exit 2; }

cases=()
for file in terminal_test.py editor_test.py console_hints_test.py; do
  read -ra listed <<< "$(python3 "$here/$file" --cases)"
  for case in "${listed[@]}"; do cases+=("$file:$case"); done
done
cases+=("end_signal_test.py:end_signal")

# One run of FILE's CASE.
run_case() {
  local file=$1 case=$2 wrapper=$tracer
  [[ $untraced == *" $file:$case "* ]] && wrapper=""
  local arguments=("$program")
  [[ $file == console_hints_test.py ]] && arguments+=("$doc_dir" "$hinted")
  [[ $file == end_signal_test.py ]] || arguments+=("$case")
  GRIDWORK_TERMINAL_WRAPPER=$wrapper taskset -c "$cores" python3 "$here/$file" "${arguments[@]}"
}

loads=()
stop_loads() { [[ ${#loads[@]} -eq 0 ]] || kill "${loads[@]}" 2> /dev/null; }
trap stop_loads EXIT
IFS=, read -ra listed <<< "$cores"
for ((i = 0; i <= ${#listed[@]}; i++)); do
  taskset -c "$cores" yes > /dev/null &
  loads+=($!)
done

failed=0
for entry in "${cases[@]}"; do
  file=${entry%%:*}
  case=${entry#*:}
  passed=0
  for ((run = 0; run < runs; run++)); do
    if result=$(run_case "$file" "$case"); then
      passed=$((passed + 1))
    else
      echo "$result"
      failed=$((failed + 1))
    fi
  done
  echo "$file $case: $passed of $runs runs passed"
done
[[ $failed -eq 0 ]]

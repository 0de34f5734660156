#!/usr/bin/env bash
# Ends runs that create and delete memory overflow files over and over by a
# signal at a random moment, and counts the runs that left a file behind.
#
#   interrupt_stress.sh PROGRAM [RUNS]
#
# Each run has its own empty directory and gets one of SIGINT, SIGTERM,
# SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM and SIGXCPU, between 1 and
# 100 ms after its first file appeared. Fails when any run left a file or
# did not end by its signal.
set -uo pipefail

program=$(realpath "$1")
runs=${2:-20}
signals=(INT TERM HUP QUIT USR1 USR2 ALRM XCPU)

work=$(mktemp -d "${TMPDIR:-/tmp}/interrupt-stress.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Far longer than the latest signal: every run is still busy when it comes.
for ((i = 0; i < 50000; i++)); do
  echo "create array: a[9000];"
  echo "delete array: a"
done > "$work/script.gw"

left=0
unended=0
for ((run = 0; run < runs; run++)); do
  dir="$work/run$run"
  mkdir "$dir" || { echo "the scratch directory $work went away" >&2; exit 2; }
  signal=${signals[RANDOM % ${#signals[@]}]}
  delay=$(printf '0.%03d' $((1 + RANDOM % 100)))
  # No core files: SIGQUIT and SIGXCPU dump core by default. Every signal
  # at its default action: a background job ignores SIGINT and SIGQUIT, and
  # the program keeps a signal ignored at start-up ignored.
  (cd "$dir" && ulimit -c 0 && exec env --default-signal "$program" < "$work/script.gw" > /dev/null) &
  pid=$!
  # The moment counts from the first overflow file: by then the program has
  # its handlers and is at work, however long it took to start.
  until compgen -G "$dir/*" > /dev/null; do
    kill -0 "$pid" 2> /dev/null || break
    sleep 0.01
  done
  sleep "$delay"
  kill -s "$signal" "$pid"
  # The shell's notice of each killed job is noise here.
  wait "$pid" 2> /dev/null
  status=$?
  if [[ $status -ne $((128 + $(kill -l "$signal"))) ]]; then
    echo "run $run: SIG$signal after ${delay}s gave status $status"
    unended=$((unended + 1))
  fi
  [[ -d $dir ]] || { echo "the scratch directory $work went away" >&2; exit 2; }
  if [[ -n "$(ls -A "$dir")" ]]; then
    echo "run $run: SIG$signal after ${delay}s left $(ls -A "$dir" | tr '\n' ' ')"
    left=$((left + 1))
  fi
done

echo "$left of $runs runs left a file; $unended did not end by their signal"
[[ $left -eq 0 && $unended -eq 0 ]]

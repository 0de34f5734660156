#!/usr/bin/env bash
# A signal that ends a run from a file while it is at work: the maths
# reports made before it still reach standard error, though standard error
# is buffered, and no file is left behind.
#
#   end_signal_reports.sh PROGRAM
set -uo pipefail

program=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/gridwork-end-signal.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The report, then a file kept for the next result of its size (k's first
# one), then arrays on file, then far more work than the signal waits for:
# it is sent as soon as the files of k, of its first elements, of m and of
# c are there.
{
  echo "x = sqrt(-1);"
  echo "create array: k[9000];"
  echo "k = k + k;"
  echo "create array: m[1500, 1500];"
  echo "create array: c[1500, 1500];"
  for ((i = 0; i < 200; i++)); do echo "c = m * m;"; done
} > "$work/script.gw"

failed=0
for signal in TERM HUP ALRM; do
  dir="$work/$signal"
  mkdir "$dir"
  (cd "$dir" && exec env --default-signal "$program" < "$work/script.gw" > /dev/null 2> "$work/errors") &
  pid=$!
  # What the run shows, never a time, says it is at work.
  while [[ $(ls -A "$dir" | wc -l) -lt 4 ]] && kill -0 "$pid" 2> /dev/null; do sleep 0.01; done
  kill -s "$signal" "$pid"
  wait "$pid" 2> /dev/null
  status=$?
  if [[ $status -ne $((128 + $(kill -l "$signal"))) ]]; then
    echo "=== SIG$signal: exit status $status; the run did not end by the signal ==="
    failed=1
  fi
  if [[ "$(cat "$work/errors")" != "sqrt: DOMAIN error" ]]; then
    echo "=== SIG$signal: standard error is not the report ==="
    cat "$work/errors"
    failed=1
  fi
  if [[ -n "$(ls -A "$dir")" ]]; then
    echo "=== SIG$signal: files left: $(ls -A "$dir") ==="
    failed=1
  fi
done

exit $failed

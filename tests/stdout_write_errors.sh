#!/usr/bin/env bash
# Standard output that cannot be written (a full disk, a closed descriptor):
# one message on standard error, nothing more runs, no file is left behind
# and the status is 1, or 3 after a floating-point error. A reader of a pipe
# that has gone only ends the run, as before: no message, status 0.
#
#   stdout_write_errors.sh PROGRAM
set -uo pipefail

program=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/gridwork-stdout.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

# An array on file, more answers than a pipe holds, then a command that
# must not run.
{
  echo "create array: a[9000];"
  for ((i = 0; i < 20000; i++)); do echo "print: $i"; done
  echo 'run command: echo ran > ran.txt'
} > long.gw
# A maths report writes out standard output first, while the history file is
# open.
printf 'open history file: h.txt\nsqrt(-1);\n' > history.gw
printf 'print: 1\n1e308 * 10;\n' > trap.gw

failed=0
fail() {
  echo "=== $1 ==="
  failed=1
}
# The message, the status, and no file but the expected ones.
check() {
  local what=$1 status=$2 expected_status=$3 expected_errors=$4
  shift 4
  [[ $status -eq $expected_status ]] || fail "$what: exit status $status, expected $expected_status"
  if [[ "$(cat errors)" != "$expected_errors" ]]; then
    fail "$what: standard error differs"
    diff <(echo "$expected_errors") errors
  fi
  local left
  left=$(ls -A | grep -v -x -e long.gw -e history.gw -e trap.gw -e errors "${@/#/-e}")
  [[ -z $left ]] || fail "$what: files left: $left"
}

"$program" < long.gw > /dev/full 2> errors
check "a full disk" $? 1 "gridwork: standard output: No space left on device"
"$program" < long.gw >&- 2> errors
check "a closed standard output" $? 1 "gridwork: standard output: Bad file descriptor"
"$program" < trap.gw > /dev/full 2> errors
check "a full disk, then a floating-point error" $? 3 \
  "$(printf 'gridwork: standard output: No space left on device\nFloating point error: Overflow.')"
"$program" < long.gw 2> errors | head -c 1 > /dev/null
check "a reader that has gone" "${PIPESTATUS[0]}" 0 ""

# The history file would be the first file opened, and so standard output
# if its descriptor were free: it must get the transcript alone.
"$program" < history.gw >&- 2> errors
check "a closed standard output and a history file" $? 1 \
  "$(printf 'sqrt: DOMAIN error\ngridwork: standard output: Bad file descriptor')" h.txt
grep -q GRIDWORK h.txt && fail "standard output went into the history file: $(cat h.txt)"

exit $failed

#!/usr/bin/env bash
# Standard input that cannot be read (a directory, a closed descriptor) ends
# the run as an empty input does: the same output, no message, status 0.
#
#   stdin_read_errors.sh PROGRAM
set -uo pipefail

program=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/gridwork-stdin.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

"$program" < /dev/null > expected 2>&1

failed=0
check() {
  local what=$1 status=$2
  if [[ $status -ne 0 ]]; then
    echo "=== $what: exit status $status, expected 0 ==="
    failed=1
  fi
  if ! cmp -s expected actual; then
    echo "=== $what: output differs from that of an empty input ==="
    diff expected actual
    failed=1
  fi
}

"$program" < / > actual 2>&1
check "a directory as standard input" $?
"$program" 0<&- > actual 2>&1
check "a closed standard input" $?

exit $failed

#!/usr/bin/env bash
# Runs one transcript case and compares what it did with what it should do.
#
#   run_transcript.sh PROGRAM CASE.gw [normal|stress]
#
# CASE.gw is fed to standard input in a fresh empty directory. Beside it:
#   CASE.out          exact standard output (required); @GRIDWORK_DOC_DIR@ in it
#                     stands for the environment's GRIDWORK_DOC_DIR, the
#                     documentation directory the build was configured with
#   CASE.err          exact standard error (absent: must be empty)
#   CASE.code         exit status (absent: 0)
#   CASE.args         command-line arguments, one line, split at blanks
#   CASE.files/       files that must exist afterwards with exactly this content;
#                     any other file left in the run directory fails the case
#   CASE.setup/       files copied into the run directory before the run
#   CASE.memory-only  the case shows the storage itself; skipped (status 77)
#                     in the stress build, where every array lives on file
set -uo pipefail

source "$(dirname "$0")/case_files.sh"

skip_status=77

if [[ $# -lt 2 || $# -gt 3 ]]; then
  echo "usage: $0 PROGRAM CASE.gw [normal|stress]" >&2
  exit 2
fi
program=$(realpath "$1")
# Not resolved: a case may be a link to an example, with its expectations
# beside the link.
script="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
mode=${3:-normal}
case_base=${script%.gw}

if [[ ! -f "$case_base.out" ]]; then
  echo "missing expected output $case_base.out" >&2
  exit 2
fi
if [[ $mode == stress && -e "$case_base.memory-only" ]]; then
  echo "skipped: shows in-memory storage, which the stress build does not use"
  exit $skip_status
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/gridwork-transcript.XXXXXX")
trap 'rm -rf "$work"' EXIT
run_dir="$work/run"
mkdir "$run_dir"
if [[ -d "$case_base.setup" ]]; then
  cp -a "$case_base.setup/." "$run_dir/"
fi

args=()
if [[ -f "$case_base.args" ]]; then
  read -r -a args < "$case_base.args" || true
fi

(cd "$run_dir" && exec "$program" "${args[@]}" < "$script" > "$work/stdout" 2> "$work/stderr")
status=$?

failed=0

expected_out="$case_base.out"
if grep -q '@GRIDWORK_DOC_DIR@' "$expected_out"; then
  sed "s|@GRIDWORK_DOC_DIR@|${GRIDWORK_DOC_DIR:?the documentation directory}|g" "$expected_out" \
    > "$work/expected.out"
  expected_out="$work/expected.out"
fi

# Every line is shown with a '$' at its end, so that trailing blanks, which
# are part of every element field, can be seen in the diff.
show_difference() {
  local what=$1 expected=$2 actual=$3
  echo "=== $what differs (- expected, + actual; each line ends at its \$) ==="
  diff -u --label "expected $what" --label "actual $what" \
    <(sed 's/$/$/' "$expected") <(sed 's/$/$/' "$actual")
}

if ! cmp -s "$expected_out" "$work/stdout"; then
  show_difference "standard output" "$expected_out" "$work/stdout"
  failed=1
fi

expected_err=/dev/null
[[ -f "$case_base.err" ]] && expected_err="$case_base.err"
if ! cmp -s "$expected_err" "$work/stderr"; then
  show_difference "standard error" "$expected_err" "$work/stderr"
  failed=1
fi

expected_status=0
if [[ -f "$case_base.code" ]]; then
  expected_status=$(tr -d '[:space:]' < "$case_base.code")
fi
if [[ "$status" != "$expected_status" ]]; then
  echo "=== exit status $status, expected $expected_status ==="
  failed=1
fi

if [[ -d "$case_base.files" ]]; then
  while IFS= read -r -d '' entry; do
    entry=${entry#./}
    if [[ ! -f "$run_dir/$entry" ]]; then
      echo "=== expected file $entry was not left by the run ==="
      failed=1
    elif ! cmp -s "$case_base.files/$entry" "$run_dir/$entry"; then
      show_difference "file $entry" "$case_base.files/$entry" "$run_dir/$entry"
      failed=1
    fi
  done < <(cd "$case_base.files" && find . -type f -print0)
fi

while IFS= read -r -d '' entry; do
  echo "=== the run left an unexpected file: $entry ==="
  failed=1
done < <(unexpected_files "$case_base" "$run_dir")

if [[ $failed -ne 0 ]]; then
  echo "FAILED: ${script}"
  exit 1
fi
exit 0

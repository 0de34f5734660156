#!/usr/bin/env bash
# Runs every example of a Markdown document and compares what it printed.
#
#   run_doc_examples.sh PROGRAM DOC.md
#
# An example is a fenced block opened by ```gridwork (the script) followed by
# a block opened by ```output: the exact standard output after the start-up
# banner, which every run prints and the examples leave out. The output
# fence may carry `status=N`, the exit status the run must end with (not
# checked when absent). An optional block opened by ```stderr after it is
# the exact standard error; without one, standard error must be empty.
# Either fence may carry `noeol`: that stream ends without a line end.
#
# Each script is fed to standard input in a fresh empty directory, which it
# must leave empty. Trailing blanks in the expected blocks are part of the
# output: every element field of the default format ends in them.
set -uo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 PROGRAM DOC.md" >&2
  exit 2
fi
program=$(realpath "$1")
doc=$(realpath "$2")

work=$(mktemp -d "${TMPDIR:-/tmp}/gridwork-doc.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/run" "$work/examples"

# Splits the document into examples/N.gw, N.out, N.err (when given),
# N.status (when given) and N.line (where the script block starts). A
# malformed example is reported with its line and fails the whole run.
awk -v dir="$work/examples" '
  function fail(message) { print FILENAME ":" FNR ": " message > "/dev/stderr"; bad = 1; exit 1 }
  function open_block(kind) {
    block = kind; file = dir "/" count "." kind; printf "" > file
    if ($0 ~ /[[:space:]]noeol([[:space:]]|$)/) { printf "" > (file ".noeol"); close(file ".noeol") }
  }
  /^```/ && block != "" {
    close(file)
    if (block == "gw") expect = "out"
    else if (block == "out") expect = "err?"
    else expect = ""
    block = ""
    next
  }
  block != "" { print > file; next }
  /^```gridwork[[:space:]]*$/ {
    if (expect == "out") fail("a gridwork block without an output block after it")
    count++
    print FNR > (dir "/" count ".line"); close(dir "/" count ".line")
    open_block("gw")
    next
  }
  /^```output([[:space:]]|$)/ {
    if (expect != "out") fail("an output block without a gridwork block before it")
    if (match($0, /status=[0-9]+/)) {
      print substr($0, RSTART + 7, RLENGTH - 7) > (dir "/" count ".status")
      close(dir "/" count ".status")
    }
    open_block("out")
    next
  }
  /^```stderr([[:space:]]|$)/ {
    if (expect != "err?") fail("a stderr block without an output block before it")
    open_block("err")
    next
  }
  /^```/ { if (expect == "out") fail("a gridwork block without an output block after it"); expect = ""; next }
  /^[[:space:]]*$/ { next }
  { if (expect == "out") fail("a gridwork block without an output block after it"); expect = "" }
  END {
    if (bad) exit 1
    if (block != "") fail("a block that is never closed")
    if (expect == "out") fail("a gridwork block without an output block after it")
  }
' "$doc" || exit 2

count=$(find "$work/examples" -name '*.gw' | wc -l)
if [[ $count -eq 0 ]]; then
  echo "no examples found in $doc" >&2
  exit 2
fi

(cd "$work/run" && "$program" < /dev/null > "$work/banner")

# Every line is shown with a '$' at its end, so that trailing blanks can be
# seen in the diff.
show_difference() {
  local what=$1 expected=$2 actual=$3
  echo "--- $what differs (- expected, + actual; each line ends at its \$)"
  diff -u --label "expected $what" --label "actual $what" \
    <(sed 's/$/$/' "$expected") <(sed 's/$/$/' "$actual")
}

failures=0
for ((i = 1; i <= count; i++)); do
  example="$work/examples/$i"
  line=$(cat "$example.line")
  (cd "$work/run" && exec "$program" < "$example.gw" > "$work/stdout" 2> "$work/stderr")
  status=$?
  failed=0

  cat "$work/banner" "$example.out" > "$work/expected"
  [[ -e "$example.out.noeol" ]] && truncate -s -1 "$work/expected"
  if ! cmp -s "$work/expected" "$work/stdout"; then
    show_difference "standard output" "$work/expected" "$work/stdout"
    failed=1
  fi
  expected_err=/dev/null
  [[ -f "$example.err" ]] && expected_err="$example.err"
  [[ -e "$example.err.noeol" ]] && truncate -s -1 "$expected_err"
  if ! cmp -s "$expected_err" "$work/stderr"; then
    show_difference "standard error" "$expected_err" "$work/stderr"
    failed=1
  fi
  if [[ -f "$example.status" && "$status" != "$(cat "$example.status")" ]]; then
    echo "--- exit status $status, expected $(cat "$example.status")"
    failed=1
  fi
  if [[ -n "$(ls -A "$work/run")" ]]; then
    echo "--- the run left files behind: $(ls -A "$work/run" | tr '\n' ' ')"
    rm -rf "${work:?}/run" && mkdir "$work/run"
    failed=1
  fi

  if [[ $failed -ne 0 ]]; then
    echo "FAILED: the example at $doc:$line"
    failures=$((failures + 1))
  fi
done

echo "$count examples, $failures failed"
[[ $failures -eq 0 ]]

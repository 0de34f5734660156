#!/usr/bin/env bash
# The layer check passes on the tree and fails on each kind of include the
# floors forbid, shown on a small tree of its own.
#
#   check_layers_test.sh CHECK_LAYERS.py SRC
set -uo pipefail
check=$1
src=$2

if ! out=$(python3 "$check" "$src"); then
  echo "the tree itself breaks the floors' rules:"; echo "$out"; exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/gridwork-layers.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
# Each case: the file, the include it adds, and whether the check must refuse it.
while IFS='|' read -r file header verdict; do
  rm -rf "$work/src"
  mkdir -p "$work/src/$(dirname "$file")"
  printf '#include "%s"\n' "$header" > "$work/src/$file"
  python3 "$check" "$work/src" > "$work/out"
  status=$?
  if [[ $verdict == refused && $status -eq 0 ]] || [[ $verdict == allowed && $status -ne 0 ]]; then
    echo "$file including $header: expected $verdict, got status $status"; cat "$work/out"
    failed=1
  fi
done <<'CASES'
storage/element_storage.cpp|driver/commands.h|refused
storage/element_storage.cpp|eval/evaluator.h|refused
compiler/scanner.cpp|driver/line_reader.h|refused
eval/evaluator.cpp|statements/assignment.h|refused
eval/evaluator.cpp|compiler/scanner.h|refused
core/text.cpp|platform/file_system.h|refused
eval/methods/roots.h|session.h|refused
session.h|eval/evaluator.h|refused
eval/evaluator.cpp|compiler/opcodes.h|allowed
eval/methods/roots.cpp|session.h|allowed
driver/commands.cpp|statements/assignment.h|allowed
statements/assignment.cpp|eval/run_piece.h|allowed
CASES
exit $failed

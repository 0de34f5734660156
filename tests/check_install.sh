#!/usr/bin/env bash
# Installs a build into a fresh prefix and checks what arrived where.
#
#   check_install.sh CMAKE BUILD_DIR SOURCE_DIR
#
# The program goes to bin/, the manual page to share/man/man1/, the language
# reference and the example scripts to share/doc/gridwork/. The manual page
# is the one configured with the documentation directory. The installed
# program must run an installed example as the tests expect it to.
set -uo pipefail

if [[ $# -ne 3 ]]; then
  echo "usage: $0 CMAKE BUILD_DIR SOURCE_DIR" >&2
  exit 2
fi
cmake=$1
build=$2
source=$(realpath "$3")

work=$(mktemp -d "${TMPDIR:-/tmp}/gridwork-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

if ! "$cmake" --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAILED: cmake --install"
  exit 1
fi

failed=0
fail() {
  echo "=== $1 ==="
  failed=1
}

same_file() {
  local installed=$1 original=$2
  if [[ ! -f "$prefix/$installed" ]]; then
    fail "$installed was not installed"
  elif ! cmp -s "$prefix/$installed" "$original"; then
    fail "$installed differs from $original"
  fi
}

[[ -x "$prefix/bin/gridwork" ]] || fail "bin/gridwork was not installed as a program"
same_file share/man/man1/gridwork.1 "$build/gridwork.1"
grep -q '^\.I.* /.*/language\.md' "$build/gridwork.1" ||
  fail "the manual page does not name the installed reference"
same_file share/doc/gridwork/language.md "$source/docs/language.md"

for example in "$source"/examples/*.gw; do
  same_file "share/doc/gridwork/examples/$(basename "$example")" "$example"
done
installed_examples=$(cd "$prefix/share/doc/gridwork/examples" 2>/dev/null && ls)
source_examples=$(cd "$source/examples" && ls -- *.gw)
[[ "$installed_examples" == "$source_examples" ]] || fail "the installed examples are not those of examples/"

if [[ -x "$prefix/bin/gridwork" ]]; then
  mkdir "$work/run"
  (cd "$work/run" && "$prefix/bin/gridwork" < "$prefix/share/doc/gridwork/examples/tour.gw" > "$work/tour.out")
  cmp -s "$work/tour.out" "$source/tests/transcripts/examples/tour.out" ||
    fail "the installed program does not run the installed tour as expected"
fi

# The manual page must format without warnings where groff is at hand.
if command -v groff > /dev/null; then
  if ! warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$prefix/share/man/man1/gridwork.1" 2>&1) || [[ -n "$warnings" ]]; then
    echo "$warnings"
    fail "the manual page formats with warnings"
  fi
fi

if [[ $failed -ne 0 ]]; then
  echo "installed files:"
  (cd "$prefix" && find . -type f | sort)
  echo "FAILED"
  exit 1
fi
exit 0

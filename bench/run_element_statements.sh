#!/bin/sh
# Element-wise statements over an array of 1,000,000 elements on file, as
# whole scripts through the gridwork binary, each timed less the same
# script without the statements (the set-up that makes the array): ten
# statements of one operator each, and one statement of fourteen
# operators. Beside them numpy does the same operations on the same values
# in process, where /usr/bin/python3 has it (Debian's python3-numpy); the
# peer is skipped when it is missing. Then the ten statements over
# 20,000,000 and 50,000,000 elements (the same values repeated), with the
# time per element and operation beside the 1,000,000 one's and the peak
# resident memory of the run. Best of seven runs each (three for the large
# arrays), in a scratch directory that goes afterwards: the large arrays
# need about 2 GB there.
# Usage: bench/run_element_statements.sh BUILD_DIR
set -eu
. "$(dirname "$0")/timing.sh"
binary=$(cd "$1" && pwd)/gridwork
. "$(dirname "$0")/scratch.sh"
. "$(dirname "$0")/element_scripts.sh"
enter_scratch_directory element_statements

write_element_scripts

best_of 7 '"$binary" < setup.gw > /dev/null'
setup=$best
best_of 7 '"$binary" < ten.gw > /dev/null'
ten_ns=$((best - setup))
best_of 7 '"$binary" < fourteen.gw > /dev/null'
fourteen_ns=$((best - setup))
awk -v s="$setup" -v t="$ten_ns" -v f="$fourteen_ns" 'BEGIN {
  printf "gridwork set-up script alone: %.1f ms\n", s / 1e6
  printf "  gridwork  ten one-operator statements: %6.1f ms\n", t / 1e6
  printf "  gridwork  one 14-operator statement:   %6.1f ms\n", f / 1e6
}'

# Usage: large_setup ELEMENTS ITEMS ; the set-up of r and e with ELEMENTS
# elements: the 1,000,000 values, as u, ten times into t, and t ITEMS
# times into r (a statement holds at most 100 characters).
large_setup() {
  sed 's/^create array: r\[/create array: u[/; s/^r = /u = /' setup.gw | grep -v '^create array: e\[' > "large$1.gw"
  {
    echo "create array: t[10000000];"
    echo "t = u, u, u, u, u, u, u, u, u, u;"
    echo "delete array: u"
    echo "create array: r[$1];"
    printf 'r = t'
    i=1
    while [ "$i" -lt "$2" ]; do printf ', t'; i=$((i + 1)); done
    echo ";"
    echo "delete array: t"
    echo "create array: e[$1];"
  } >> "large$1.gw"
}

# Usage: best_of_three SCRIPT ; sets best as best_of_seven does.
best_of_three() {
  best=
  for run in 1 2 3; do
    start=$(date +%s%N)
    "$binary" < "$1" > /dev/null
    end=$(date +%s%N)
    elapsed=$((end - start))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
  done
}

for large in "20000000 2" "50000000 5"; do
  set -- $large
  large_setup "$1" "$2"
  { cat "large$1.gw"; echo "$ten"; } > "ten$1.gw"
  best_of_three "large$1.gw"
  large_base=$best
  best_of_three "ten$1.gw"
  large_ns=$((best - large_base))
  peak=$(/usr/bin/time -f %M "$binary" < "ten$1.gw" 2>&1 > /dev/null | tail -n 1)
  awk -v n="$1" -v t="$large_ns" -v small="$ten_ns" -v peak="$peak" 'BEGIN {
    per = t / (10 * n); base = small / (10 * 1000000)
    printf "  gridwork  ten statements over %d: %7.1f ms, %.2f ns an element-operation (%.2fx the 1000000 figure), peak %d kB\n", n, t / 1e6, per, per / base, peak
  }'
  rm -f "large$1.gw" "ten$1.gw"
done

python=/usr/bin/python3
if [ -x "$python" ] && "$python" -c "import numpy" 2> /dev/null; then
  "$python" - <<'PYTHON'
import timeit
import numpy as np

a = np.array([float("%.6g" % (0.5 + i * 0.731)) for i in range(1, 1001)])
factors = [1.00, 1.01, 1.02, 1.03, 1.04, 1.05, 1.06, 1.07, 1.08, 1.09]
r = a
for _ in range(3):
    r = np.concatenate([r * f for f in factors])

def ten():
    e = r + r; e = r - r; e = r * 2; e = r / 3; e = -r
    e = np.sqrt(r); e = np.sin(r); e = np.cos(r); e = np.log(r); e = np.abs(r)
    return e

def fourteen():
    return np.sin(np.sqrt((np.sin(np.sqrt((r*0.000001+r)/3))+np.sqrt((r*0.000001+r)/3))*2.5))/7

for label, work in (("ten one-operator statements", ten), ("one 14-operator statement:  ", fourteen)):
    best = min(timeit.repeat(work, number=1, repeat=7))
    print("  numpy     %s %6.1f ms" % (label + ":" if ":" not in label else label, best * 1e3))
PYTHON
else
  echo "  numpy: skipped (install Debian's python3-numpy for /usr/bin/python3)"
fi

#!/bin/sh
# The matrix product as a user meets it: whole scripts through the gridwork
# binary, c = a * b timed less the same script without it (the set-up that
# makes a and b), for n by n operands. Beside it numpy does C = A @ B less
# its own set-up, where /usr/bin/python3 has it (Debian's python3-numpy;
# with Debian's libopenblas0-pthread, OpenBLAS serves it); the peer is
# skipped when it is missing. The four scripts of a size run in turn, round
# after round, so that a drift of the machine's speed reaches them alike;
# each figure is the median of the rounds. Every size runs on the cores the
# script is given, then under taskset on cores 0-3 and on core 0 alone,
# where taskset is installed. With -b, the gridwork of a second build (the
# one before a change, say) runs in the same rounds, each less its own
# set-up, so that the two meet the same drift. In a scratch directory that
# goes afterwards.
# Usage: bench/run_product_scripts.sh [-b BASELINE_BUILD_DIR] BUILD_DIR [ROUNDS [N ...]]
set -eu
. "$(dirname "$0")/timing.sh"
baseline=
if [ "${1:-}" = -b ]; then
  baseline=$(cd "$2" && pwd)/gridwork
  shift 2
fi
binary=$(cd "$1" && pwd)/gridwork
rounds=${2:-5}
[ $# -gt 2 ] && shift 2 || set -- 1000 2000 3000
. "$(dirname "$0")/scratch.sh"
enter_scratch_directory product_scripts

python=/usr/bin/python3
if [ -x "$python" ] && "$python" -c 'import numpy' 2> /dev/null; then
  blas=$("$python" -c 'import numpy
for line in open("/proc/self/maps"):
    if "libblas" in line or "libopenblas" in line: print(line.split()[-1]); break')
  echo "numpy $("$python" -c 'import numpy; print(numpy.__version__)') with ${blas:-no BLAS found}"
  case $blas in
    *openblas*) ;;
    *) echo "  (Debian's libopenblas0-pthread puts OpenBLAS behind it)" ;;
  esac
else
  python=
  echo "numpy: missing (Debian's python3-numpy for /usr/bin/python3), timing gridwork alone"
fi

# Usage: write_scripts N ; a and b of N by N, each made from a row of N
# values by scaled copies (a statement holds at most 100 characters, so the
# copies multiply in stages of at most ten), then c = a * b.
write_scripts() {
  awk -v n="$1" 'BEGIN {
    printf "create array: r[%d];\n", n
    for (i = 1; i <= n; i++) printf "r[%d] = %.6g;\n", i, 0.5 + (i % 97) * 0.0731
    copies = n; stage = 0; previous = "r"; length_now = n
    while (copies > 1) {
      for (f = 10; f > 1 && copies % f != 0; f--) {}
      if (f == 1) { print "sizes must have no prime factor above 10" > "/dev/stderr"; exit 1 }
      copies /= f; stage++; length_now *= f
      name = (copies == 1) ? "a" : "s" stage
      if (copies == 1) printf "create array: a[%d, %d];\na = ", n, n
      else printf "create array: %s[%d];\n%s = ", name, length_now, name
      for (j = 0; j < f; j++) printf "%s%s*%.2f", (j > 0 ? ", " : ""), previous, 1 + j * 0.01
      print ";"
      if (previous != "r") printf "delete array: %s\n", previous
      previous = name
    }
    print "delete array: r"
    printf "create array: b[%d, %d];\nb = a / 3;\n", n, n
    printf "create array: c[%d, %d];\n", n, n
  }' > setup.gw
  { cat setup.gw; echo "c = a * b;"; } > product.gw
  printf 'import numpy as np\nrng = np.random.default_rng(1)\nA = rng.uniform(-1, 1, (%d, %d))\nB = rng.uniform(-1, 1, (%d, %d))\n' \
    "$1" "$1" "$1" "$1" > setup.py
  { cat setup.py; echo "C = A @ B"; } > product.py
}

# Usage: elapsed COMMAND... ; prints the run's wall time in ns.
elapsed() {
  time_run "$@" > /dev/null
  echo "$elapsed"
}

# Usage: median FILE ; the median of the numbers in FILE, in ms.
median() {
  sort -n "$1" | awk '{ v[NR] = $1 } END { printf "%.0f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1e6 }'
}

# Usage: measure N WRAPPER... ; prints one table row.
measure() {
  n=$1
  shift
  write_scripts "$n"
  rm -f gw_setup gw_product base_setup base_product np_setup np_product
  # A first run of each, uncounted, brings the programs into the page cache.
  "$@" "$binary" < product.gw > /dev/null
  if [ -n "$baseline" ]; then "$@" "$baseline" < product.gw > /dev/null; fi
  if [ -n "$python" ]; then "$@" "$python" product.py; fi
  round=0
  while [ "$round" -lt "$rounds" ]; do
    elapsed "$@" sh -c "exec \"$binary\" < setup.gw" >> gw_setup
    elapsed "$@" sh -c "exec \"$binary\" < product.gw" >> gw_product
    if [ -n "$baseline" ]; then
      elapsed "$@" sh -c "exec \"$baseline\" < setup.gw" >> base_setup
      elapsed "$@" sh -c "exec \"$baseline\" < product.gw" >> base_product
    fi
    if [ -n "$python" ]; then
      elapsed "$@" "$python" setup.py >> np_setup
      elapsed "$@" "$python" product.py >> np_product
    fi
    round=$((round + 1))
  done
  paste gw_product gw_setup | awk '{ print $1 - $2 }' > gw_net
  gw=$(median gw_net)
  before=
  if [ -n "$baseline" ]; then
    paste base_product base_setup | awk '{ print $1 - $2 }' > base_net
    before=$(median base_net)
  fi
  if [ -n "$python" ]; then
    paste np_product np_setup | awk '{ print $1 - $2 }' > np_net
    np=$(median np_net)
    awk -v n="$n" -v gw="$gw" -v np="$np" -v before="$before" 'BEGIN {
      printf "  n = %4d: gridwork %6d ms, numpy %6d ms, ratio %.2f", n, gw, np, (np > 0 ? gw / np : 0)
      if (before != "") printf "; baseline %6d ms, ratio %.2f", before, (np > 0 ? before / np : 0)
      printf "\n" }'
  else
    printf '  n = %4d: gridwork %6d ms' "$n" "$gw"
    if [ -n "$before" ]; then printf ', baseline %6d ms' "$before"; fi
    printf '\n'
  fi
}

sizes=$*
echo "all cores the script was given ($(nproc)), median of $rounds rounds:"
for n in $sizes; do measure "$n" env; done
if command -v taskset > /dev/null; then
  for cores in 0-3 0; do
    echo "taskset -c $cores:"
    for n in $sizes; do measure "$n" taskset -c "$cores"; done
  done
else
  echo "taskset: missing (Debian's util-linux), the pinned rows are skipped"
fi

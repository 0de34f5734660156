#!/bin/sh
# Adaptive Simpson's rule as a user meets it: a script of 200 calls of
# integ_a_simpson over [0, 1] at the default tolerance through the gridwork
# binary, beside Lua 5.4 running the same algorithm (the same stack of
# intervals, the same formulas in the same order, the same passes) over
# the same body as a Lua function. Two bodies: exp(x), 511 passes and 1,025
# evaluations a call, and exp(x) * x + 1, 523 passes and 1,049. Whole
# programs are timed, less each program's start-up and shutdown alone;
# the programs run in turn, round after round, so that a drift of the
# machine's speed reaches them alike, and each figure is the median of the
# rounds. In a scratch directory that goes afterwards.
# Usage: bench/run_simpson.sh BUILD_DIR [ROUNDS]
set -eu
binary=$(cd "$1" && pwd)/gridwork
rounds=${2:-11}
here=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/scratch.sh"
enter_scratch_directory simpson

calls=200
lua=$(command -v lua5.4 || true)
[ -n "$lua" ] || echo "lua5.4: missing (Debian's lua5.4), timing gridwork alone"

# Usage: write_script BODY ; 200 calls, each printing its integral.
write_script() {
  awk -v calls=$calls -v body="$1" 'BEGIN {
    print "_max_iterations = 100000;"
    for (i = 0; i < calls; i++) printf "integ_a_simpson(x, 0, 1, %s);\n", body
  }' > script.gw
}

# Usage: elapsed COMMAND... < INPUT ; prints the run's time in ns.
elapsed() {
  start=$(date +%s%N)
  "$@" > output.txt
  end=$(date +%s%N)
  echo $((end - start))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Usage: measure BODY LUA_BODY
measure() {
  write_script "$1"
  : > gridwork.ns; : > gridwork_empty.ns; : > lua.ns; : > lua_empty.ns
  round=0
  while [ $round -lt "$rounds" ]; do
    elapsed "$binary" < /dev/null >> gridwork_empty.ns
    elapsed "$binary" < script.gw >> gridwork.ns
    if [ -n "$lua" ]; then
      elapsed "$lua" "$here/simpson.lua" 0 "$2" < /dev/null >> lua_empty.ns
      elapsed "$lua" "$here/simpson.lua" $calls "$2" < /dev/null >> lua.ns
    fi
    round=$((round + 1))
  done
  "$binary" < script.gw | tail -n 1 | sed 's/^/  gridwork gives/'
  grid=$(($(median < gridwork.ns) - $(median < gridwork_empty.ns)))
  report gridwork "$grid"
  if [ -n "$lua" ]; then
    "$lua" "$here/simpson.lua" $calls "$2" | sed 's/^/  lua5.4 gives /'
    peer=$(($(median < lua.ns) - $(median < lua_empty.ns)))
    report lua5.4 "$peer"
    awk -v a="$grid" -v b="$peer" 'BEGIN { printf "  gridwork / lua5.4: %.2f\n", a / b }'
  fi
}

# Usage: report LABEL NS
report() {
  awk -v label="$1" -v ns="$2" -v calls=$calls 'BEGIN {
    printf "  %-9s %d calls in %.2f ms, %.1f us a call\n", label, calls, ns / 1e6, ns / 1e3 / calls
  }'
}

echo "integ_a_simpson(x, 0, 1, exp(x)), $calls calls, median of $rounds rounds less start-up"
measure "exp(x)" exp
echo "integ_a_simpson(x, 0, 1, exp(x) * x + 1), $calls calls," \
  "median of $rounds rounds less start-up"
measure "exp(x) * x + 1" product

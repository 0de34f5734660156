#!/bin/sh
# Runs scripts of 100,000 simple scalar statements through the gridwork
# binary and reports statements per second and microseconds a statement,
# start-up and shutdown included (best of five runs), in a scratch directory
# that goes afterwards. One script alternates x = x + 1; with arithmetic
# only, the other with a function call; a third says every statement once
# only, so that each is compiled. Where Lua 5.4 is installed, the same
# lines run beside it, once as one chunk and once compiled line by line, as
# the calculator reads them.
# Usage: bench/run_scalar_statements.sh BUILD_DIR
set -eu
. "$(dirname "$0")/timing.sh"
binary=$(cd "$1" && pwd)/gridwork
. "$(dirname "$0")/scratch.sh"
enter_scratch_directory scalar_statements

statements=100000
lua=$(command -v lua5.4 || true)

# Usage: report LABEL
report() {
  awk -v label="$1" -v ns="$best" -v n="$statements" 'BEGIN {
    printf "  %-26s %d statements in %.1f ms: %.0f statements per second, %.3f us a statement\n",
      label, n, ns / 1e6, n / (ns / 1e9), ns / 1e3 / n
  }'
}

# The same pairs of lines for the calculator (FIRST) and for Lua (SECOND).
# Usage: write_scripts SECOND_STATEMENT LUA_SECOND_STATEMENT
write_scripts() {
  awk -v pairs=$((statements / 2)) -v second="$1" 'BEGIN {
    for (i = 0; i < pairs; i++) { print "x = x + 1;"; print second }
    print "x;"; print "y;"
  }' > script.gw
  awk -v pairs=$((statements / 2)) -v second="$2" 'BEGIN {
    print "x = 0 y = 0"
    for (i = 0; i < pairs; i++) { print "x = x + 1"; print second }
    print "print(x) print(y)"
  }' > script.lua
}

# Every statement a text not seen before, so that each one is compiled.
# Usage: write_new_scripts
write_new_scripts() {
  awk -v pairs=$((statements / 2)) 'BEGIN {
    for (i = 0; i < pairs; i++) { printf "x = x + %d;\n", i; printf "y = x * %d + y / 3;\n", i }
    print "x;"; print "y;"
  }' > script.gw
  awk -v pairs=$((statements / 2)) 'BEGIN {
    print "x = 0 y = 0"
    for (i = 0; i < pairs; i++) { printf "x = x + %d\n", i; printf "y = x * %d + y / 3\n", i }
    print "print(x) print(y)"
  }' > script.lua
}

# Each line compiled on its own and run, globals shared.
cat > lines.lua <<'LUA'
for line in io.lines(arg[1]) do assert(load(line))() end
LUA

# Runs the scripts written last.
# Usage: run_scripts TITLE
run_scripts() {
  echo "$1"
  best_of 5 '"$binary" < script.gw > output.txt'
  # The last two lines are the values of x and y.
  tail -n 2 output.txt
  report gridwork
  if [ -n "$lua" ]; then
    best_of 5 '"$lua" script.lua < /dev/null > output.txt'
    report "lua5.4, one chunk"
    best_of 5 '"$lua" lines.lua script.lua < /dev/null > output.txt'
    report "lua5.4, line by line"
  fi
}

# Usage: run_script SECOND_STATEMENT LUA_SECOND_STATEMENT
run_script() {
  write_scripts "$1" "$2"
  run_scripts "x = x + 1; $1"
}

echo | "$binary" > /dev/null
best_of 5 '"$binary" < /dev/null > output.txt'
awk -v ns="$best" 'BEGIN { printf "gridwork start-up and shutdown alone: %.1f ms\n", ns / 1e6 }'
run_script "y = x * 2 + y / 3;" "y = x * 2 + y / 3"
run_script "y = sin(x) * 2 + y;" "y = math.sin(x) * 2 + y"
write_new_scripts
run_scripts "x = x + i; y = x * i + y / 3; for i = 0, 1, ... (every statement new)"

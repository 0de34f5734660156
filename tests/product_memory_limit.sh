#!/usr/bin/env bash
# Matrix products in a run whose address space is limited (ulimit -v): the
# worker threads fit a few hundred megabytes, a product that does not fit
# them is done on one thread, and memory that runs out even for that is
# reported and the run goes on, with no file left behind.
#
#   product_memory_limit.sh PROGRAM
set -uo pipefail

program=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/gridwork-memory-limit.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

failed=0
fail() {
  echo "=== $1 ==="
  failed=1
}

# Runs script $1 under a limit of $2 KiB; leaves out and err.
run_limited() {
  (ulimit -v "$2" && exec "$program" < "$1" > out 2> err)
  status=$?
  if [[ -n $(find . -maxdepth 1 -name '*.tmp') ]]; then
    fail "$1 under $2 KiB left files behind"
    rm -f ./*.tmp
  fi
}

# A product worth every thread of the machine, in a few hundred megabytes.
cat > threads.gw << 'GW'
create array: a[2000, 2000];
create array: b[2000, 2000];
create array: c[2000, 2000];
c = a * b;
print: "done"
GW
for limit in 400000 200000; do
  run_limited threads.gw "$limit"
  [[ $status -eq 0 ]] || fail "threads.gw under $limit KiB: exit status $status"
  [[ -s err ]] && fail "threads.gw under $limit KiB wrote to standard error: $(head -c 300 err)"
  grep -q ERROR out && fail "threads.gw under $limit KiB: $(grep -A1 -m1 ERROR out)"
  [[ $(tail -n 1 out) == done ]] || fail "threads.gw under $limit KiB did not go on to the end"
done

# A product that every thread of the machine cannot do within the limit,
# but one thread can: its buffers take about 24 MiB of the 31 MiB that the
# run needs on one processor; on many, B packed for all the threads takes
# 69 MiB more, and each thread 5 MiB. The limit leaves room for the pool's
# threads of a large machine. Each product is done, and gives c = 3000
# sin(1).
cat > one_thread.gw << 'GW'
create array: a[3000, 3000];
a = cos(a);
create array: b[3000, 3000];
b = sin(a);
create array: c[3000, 3000];
c = a * b;
c = a * b;
print: "c11 ", c[1, 1]
GW
run_limited one_thread.gw 50000
[[ $status -eq 0 ]] || fail "one_thread.gw under 50000 KiB: exit status $status"
grep -q ERROR out && fail "one_thread.gw under 50000 KiB: $(grep -A1 -m1 ERROR out)"
[[ $(tail -n 1 out) == "c11  2524.4129544238" ]] ||
  fail "one_thread.gw under 50000 KiB ended with: $(tail -n 1 out)"

# Memory almost all taken by arrays: products whose buffers must grow, then
# a small one that buffers left by a failure must still serve.
{
  echo "create array: p[20, 20];"
  echo "create array: q[20, 20];"
  echo "q = p * p;"
  for i in $(seq 3000); do echo "create array: f$i[8000];"; done
  for i in 1 2 3 4; do echo "delete array: f$i"; done
  echo "create array: r[300, 300];"
  echo "create array: s[300, 300];"
  echo "s = r * r;"
  echo "q = p * p;"
  echo 'print: "done"'
} > crowded.gw
report="Memory overflow file for --INTERNAL WORK MATRIX-- can not be made: out of memory."
for limit in 60000 100000 150000; do
  run_limited crowded.gw "$limit"
  [[ $status -le 1 ]] || fail "crowded.gw under $limit KiB: exit status $status"
  others=$(grep -A1 ERROR out | grep -v -e '^ERROR ON LINE' -e '^--$' -e "^$report\$" | head -3)
  [[ -n $others ]] && fail "crowded.gw under $limit KiB: $others"
  [[ $(tail -n 1 out) == done ]] || fail "crowded.gw under $limit KiB did not go on to the end"
done

exit $failed

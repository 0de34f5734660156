#!/usr/bin/env bash
# Matrix products in a run whose address space is limited (ulimit -v): the
# worker threads fit a few hundred megabytes, and memory that runs out for
# a product, in any thread, is reported and the run goes on, with no file
# left behind.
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

#!/usr/bin/env bash
# Builds the session fuzz targets from CMake with clang's libFuzzer (option
# GRIDWORK_FUZZ) and runs them.
#
#   build_and_run.sh build                     configures and builds both variants:
#                                              memory (the normal in-memory limit)
#                                              and disk (limit 0)
#   build_and_run.sh run memory|disk SECONDS [libFuzzer options...]
#   build_and_run.sh repro memory|disk FILE... runs single inputs
#   build_and_run.sh ci                        the toolchain (installed when missing),
#                                              the build, each variant for a minute
#   build_and_run.sh seeds                     refills fuzz/corpus from the transcripts
#
# The build directory is $GRIDWORK_FUZZ_BUILD, build-fuzz in the source tree
# by default; everything a run makes (the corpus it grows, crash files,
# scratch directories) goes under it. fuzz/corpus holds the seeds and is only
# read. An input that ever failed is kept for good as a transcript in
# tests/transcripts/regressions, and with the next "seeds" as a seed.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${GRIDWORK_FUZZ_BUILD:-$root/build-fuzz}"
cxx="${CXX_FUZZ:-clang++}"
work="$build/fuzz/work"

# Whether clang can build and link a fuzz target: the libFuzzer runtime is
# a package of its own.
toolchain_works() {
  local probe
  probe=$(mktemp -d)
  printf '%s\n' 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
    > "$probe/probe.cpp"
  local status=0
  "$cxx" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" > /dev/null 2>&1 || status=1
  rm -rf "$probe"
  return $status
}

ensure_toolchain() {
  toolchain_works && return
  echo "clang with libFuzzer is missing; installing clang and libclang-rt-dev"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-dev
  toolchain_works || { echo "clang cannot build a fuzz target" >&2; exit 1; }
}

build() {
  cmake -S "$root" -B "$build" -DGRIDWORK_FUZZ=ON -DGRIDWORK_TESTS=OFF -DGRIDWORK_WERROR=ON \
    -DCMAKE_CXX_COMPILER="$cxx" > /dev/null
  cmake --build "$build" -j "${GRIDWORK_FUZZ_JOBS:-$(nproc)}" --target fuzz_session_memory fuzz_session_disk
}

binary() {
  case "$1" in
    memory|disk) echo "$build/fuzz/fuzz_session_$1" ;;
    *) echo "kind must be memory or disk" >&2; exit 2 ;;
  esac
}

# The seeds: every transcript script, with the lines the target skips an
# input for (a command for the shell, a history file, an iteration count
# of its own) left out, so that the rest still seeds.
seeds() {
  rm -rf "$root/fuzz/corpus"
  mkdir -p "$root/fuzz/corpus"
  find "$root/tests/transcripts" -name '*.gw' ! -path '*.setup/*' ! -path '*.files/*' -print0 | sort -z |
    while IFS= read -r -d '' script; do
      local seed="$root/fuzz/corpus/$(echo "${script#"$root"/tests/transcripts/}" | tr / _)"
      grep -viE 'command|history|_max_iterations' "$script" > "$seed" || true
      [[ -s $seed ]] || rm "$seed"
    done
}

run() {
  local kind=$1 seconds=$2
  shift 2
  local program
  program=$(binary "$kind")
  local corpus="$work/corpus-$kind" artifacts="$work/artifacts-$kind/"
  mkdir -p "$corpus" "$artifacts"
  # New inputs go to the first corpus directory, the one in the build.
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
    "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=4096 \
      -dict="$root/fuzz/gridwork.dict" -artifact_prefix="$artifacts" "$@" "$corpus" "$root/fuzz/corpus"
}

# Both variants at once, a minute each; any crash, leak, hang or file left
# fails, with the input kept under the build's work directory.
ci() {
  ensure_toolchain
  build
  local failed=0 kind
  mkdir -p "$work"
  for kind in memory disk; do
    run "$kind" 60 > "$work/$kind.log" 2>&1 &
  done
  for kind in memory disk; do
    wait -n || failed=1
  done
  for kind in memory disk; do
    grep -E '^#[0-9]+ +DONE|^Done ' "$work/$kind.log" | sed "s/^/$kind: /" || true
  done
  if (( failed )); then
    grep -h -A 20 -E '==ERROR|fuzz_session:|Test unit written' "$work"/*.log || true
    echo "a fuzz input failed: its file is under $work/artifacts-*/; keep it as a regression transcript" >&2
    exit 1
  fi
}

command="${1:-}"
case "$command" in
  build) build ;;
  seeds) seeds ;;
  run)
    (( $# >= 3 )) || { sed -n '4,12p' "$0" >&2; exit 2; }
    kind=$2 seconds=$3
    shift 3
    run "$kind" "$seconds" "$@"
    ;;
  repro)
    kind=$2
    shift 2
    "$(binary "$kind")" "$@"
    ;;
  ci) ci ;;
  *) sed -n '4,12p' "$0" >&2; exit 2 ;;
esac

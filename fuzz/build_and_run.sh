#!/usr/bin/env bash
# Builds and runs the session fuzz target with clang's libFuzzer, outside
# the normal build (which stays with the system compiler and no fuzzing).
#
#   build_and_run.sh build                    two binaries: memory (the normal
#                                             in-memory limit) and disk (limit 0)
#   build_and_run.sh seeds                    seed corpus from the transcripts
#   build_and_run.sh run memory|disk SECONDS [libFuzzer options...]
#   build_and_run.sh repro memory|disk FILE... run single inputs
#
# Everything it makes (objects, binaries, corpora, crash files, scratch
# directories) goes under $GRIDWORK_FUZZ_WORK, /work/fuzz-work by default.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
work="${GRIDWORK_FUZZ_WORK:-/work/fuzz-work}"
cxx="${CXX_FUZZ:-clang++-14}"
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -ffp-contract=off -fno-fast-math
       -Wall -Wextra -I"$root/src"
       -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)

build() {
  mkdir -p "$work/obj" "$work/bin"
  local objects=()
  local source object
  while IFS= read -r source; do
    object="$work/obj/$(echo "${source#"$root"/src/}" | tr / _).o"
    objects+=("$object")
    if [[ ! -f "$object" || "$source" -nt "$object" || -n "$(find "$root/src" -name '*.h' -newer "$object" -print -quit)" ]]; then
      echo "compile ${source#"$root"/}"
      "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$source" -o "$object" &
      while (( $(jobs -r | wc -l) >= 2 )); do wait -n; done
    fi
  done < <(find "$root/src" -name '*.cpp' ! -path "$root/src/main.cpp" | sort)
  wait
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "$root/fuzz/fuzz_session.cpp" "${objects[@]}" \
    -o "$work/bin/fuzz_session_memory"
  "$cxx" "${flags[@]}" -fsanitize=fuzzer -DGRIDWORK_FUZZ_IN_MEMORY_LIMIT=0 \
    "$root/fuzz/fuzz_session.cpp" "${objects[@]}" -o "$work/bin/fuzz_session_disk"
}

seeds() {
  mkdir -p "$work/seeds"
  find "$root/tests/transcripts" -name '*.gw' ! -path '*.setup/*' ! -path '*.files/*' -print0 |
    while IFS= read -r -d '' script; do
      cp "$script" "$work/seeds/$(echo "${script#"$root"/tests/transcripts/}" | tr / _)"
    done
}

binary() {
  case "$1" in
    memory|disk) echo "$work/bin/fuzz_session_$1" ;;
    *) echo "kind must be memory or disk" >&2; exit 2 ;;
  esac
}

command="${1:-}"
case "$command" in
  build) build ;;
  seeds) seeds ;;
  run)
    kind=$2 seconds=$3
    shift 3
    program=$(binary "$kind")
    corpus="$work/corpus-$kind" artifacts="$work/artifacts-$kind/"
    mkdir -p "$corpus" "$artifacts" "$work/scratch"
    GRIDWORK_FUZZ_SCRATCH="$work/scratch" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
      "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=4096 \
        -dict="$root/fuzz/gridwork.dict" -artifact_prefix="$artifacts" "$@" "$corpus" "$work/seeds"
    ;;
  repro)
    kind=$2
    shift 2
    mkdir -p "$work/scratch"
    GRIDWORK_FUZZ_SCRATCH="$work/scratch" "$(binary "$kind")" "$@"
    ;;
  *) sed -n '2,13p' "$0" >&2; exit 2 ;;
esac

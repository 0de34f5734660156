#!/bin/sh
# Element-wise statements by size and number of threads,
# in a scratch directory that goes afterwards.
# Usage: bench/run_element_threads.sh BUILD_DIR   (configured with -DGRIDWORK_BENCH=ON)
set -eu
binary=$(cd "$1" && pwd)/bench/element_threads
. "$(dirname "$0")/scratch.sh"
enter_scratch_directory element_threads
"$binary" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

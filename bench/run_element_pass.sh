#!/bin/sh
# The element pass beside cp, in a scratch directory that goes afterwards.
# Usage: bench/run_element_pass.sh BUILD_DIR   (configured with -DGRIDWORK_BENCH=ON)
set -eu
binary=$(cd "$1" && pwd)/bench/element_pass
. "$(dirname "$0")/scratch.sh"
enter_scratch_directory element_pass
"$binary" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

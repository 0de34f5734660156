#!/bin/sh
# sqrt, sin and exp over a file-held array beside plain loops, and the cost
# of one integrand evaluation inside integ_a_simpson, in a scratch directory
# that goes afterwards.
# Usage: bench/run_mathfn_benchmarks.sh BUILD_DIR   (configured with -DGRIDWORK_BENCH=ON)
set -eu
build=$(cd "$1" && pwd)
. "$(dirname "$0")/scratch.sh"
enter_scratch_directory mathfn_bench
"$build/bench/element_functions" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
"$build/bench/integrand_evaluation" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

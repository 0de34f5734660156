#!/bin/sh
# The statement c = a + b beside a plain loop, the matrix product beside
# in-memory triple loops, and the scalar statement script, in a scratch
# directory that goes afterwards.
# Usage: bench/run_evaluator_benchmarks.sh BUILD_DIR   (configured with -DGRIDWORK_BENCH=ON)
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$(dirname "$0")/scratch.sh"
enter_scratch_directory evaluator_bench
"$build/bench/addition_statement" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
"$build/bench/matrix_product" --benchmark_min_time=1
"$here/run_scalar_statements.sh" "$build"

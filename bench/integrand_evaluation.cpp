// The cost of one evaluation of the integrand exp(x) * x + 1 inside
// integ_a_simpson: a tolerance of -1 is never met, so every call makes
// exactly _max_iterations passes and 3 + 2 * passes evaluations, and ends
// with error 26.
#include <benchmark/benchmark.h>

#include <sstream>

#include "compiler/compiled_statement.h"
#include "compiler/statement_compiler.h"
#include "core/error.h"
#include "eval/evaluator.h"
#include "eval/special_functions.h"
#include "eval/work_matrices.h"
#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {
namespace {

constexpr double passes = 100000;

void integrand_evaluation(benchmark::State& state) {
  std::istringstream in;
  std::ostringstream out, err;
  Session s{in, out, err};
  write_first_element(s, *s.specials.tolerance, -1);
  write_first_element(s, *s.specials.max_iterations, passes);
  StatementPtr statement = compile_statement(s, "integ_a_simpson(x, 0, 1, exp(x) * x + 1)");
  if (!statement) {
    state.SkipWithError("the statement does not compile");
    return;
  }
  for (auto _ : state) {
    size_t cursor = 0;
    run_special_call(s, statement->code(), statement->operands, cursor);
    if (s.error.code != ErrorCode::iteration_limit) {
      state.SkipWithError("the integration did not run its passes");
      break;
    }
    clear_error(s);
    release_work_matrices(s);
  }
  state.counters["evaluations/s"] =
      benchmark::Counter(3 + 2 * passes, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ns/evaluation"] = benchmark::Counter(
      3 + 2 * passes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(integrand_evaluation)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gridwork

BENCHMARK_MAIN();

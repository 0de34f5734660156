// Element-wise statements over arrays on file of 2^14 to 2^20 elements on
// 1, 2, 4 and 8 threads and one per usable processor, for the sizes from
// which threads pay and how many: the cheapest operator, a function, and a
// statement computed in one pass. Run it in a scratch directory: the arrays' files are made in
// the current one.
#include "eval/element_threads.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/worker_pool.h"
#include "session.h"
#include "statements/run_statement.h"
#include "storage/element_storage.h"

namespace gridwork {
namespace {

struct Arrays {
  explicit Arrays(uint32_t n) {
    ArrayRecord* r = s.variables.insert_array(s, "r", 1, {n});
    s.variables.insert_array(s, "e", 1, {n});
    std::vector<double> values(n);
    for (uint32_t p = 0; p < n; ++p) values[p] = 0.5 + (p % 1000) * 0.731;
    ElementHandle file = open_elements(s, *r, AccessMode::write);
    file.write(0, values.data(), n);
    file.close();
  }
  std::istringstream in;
  std::ostringstream out, err;
  Session s{in, out, err};
};

// range(0): elements; range(1): threads, 0 for one per usable processor.
void statement(benchmark::State& state, const char* text) {
  const auto n = static_cast<uint32_t>(state.range(0));
  const unsigned threads =
      state.range(1) == 0 ? worker_cpus() : static_cast<unsigned>(state.range(1));
  set_element_threading(threads > 1 ? 1 : UINT32_MAX, threads);
  Arrays arrays(n);
  for (auto _ : state) {
    run_statement(arrays.s, text);
    if (arrays.s.failed()) {
      state.SkipWithError(arrays.s.error.detail.c_str());
      break;
    }
  }
  set_element_threading(0, 0);
  state.counters["ns/element"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  state.counters["threads"] = threads;
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n = 1 << 14; n <= 1 << 20; n *= 2)
    for (int64_t threads : {1, 2, 4, 8, 0}) b->Args({n, threads});
}

BENCHMARK_CAPTURE(statement, add, "e = r + r")->Apply(sizes)->UseRealTime();
BENCHMARK_CAPTURE(statement, sin, "e = sin(r)")->Apply(sizes)->UseRealTime();
BENCHMARK_CAPTURE(statement, fused, "e = sqrt(r*2 + r)/3")->Apply(sizes)->UseRealTime();

}  // namespace
}  // namespace gridwork

BENCHMARK_MAIN();

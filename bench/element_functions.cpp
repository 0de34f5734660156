// sqrt, sin and exp over a file-held array of 1,000,000 elements, as the
// element-wise function library applies them (result made, argument read,
// result written, a block at a time), beside a plain loop that calls the
// same library routine over the same values held in memory and writes the
// 8 MB result with write calls of 64 KB, timed in the same run. Run it in a
// scratch directory: the arrays' files are made in the current one.
#include "eval/element_functions.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/opcodes.h"
#include "eval/evaluator.h"
#include "eval/work_matrices.h"
#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {
namespace {

constexpr uint32_t array_elements = 1000000;
constexpr size_t chunk_elements = 64 * 1024 / sizeof(double);

// Element p is 0.5 + p / 100,000: inside the domain of all three.
std::vector<double> argument_values() {
  std::vector<double> values(array_elements);
  for (uint32_t p = 0; p < array_elements; ++p) values[p] = 0.5 + p / 100000.0;
  return values;
}

struct Argument {
  std::istringstream in;
  std::ostringstream out, err;
  Session s{in, out, err};
  ArrayRecord* a = s.variables.insert_array(s, "a", 1, {array_elements});

  Argument() {
    const std::vector<double> values = argument_values();
    ElementHandle file = open_elements(s, *a, AccessMode::write);
    file.write(0, values.data(), array_elements);
    file.close();
  }
};

void report(benchmark::State& state) {
  state.counters["elements/s"] =
      benchmark::Counter(array_elements, benchmark::Counter::kIsIterationInvariantRate);
}

void library_function(benchmark::State& state, uint8_t code) {
  Argument argument;
  if (!argument.a->on_file()) state.SkipWithError("the argument is not on file");
  Session& s = argument.s;
  for (auto _ : state) {
    reset_evaluator(s);
    push_operator(s, code);
    push_operand(s, argument.a);
    apply_element_function(s);
    if (s.failed() || !s.evaluator.operands.back().array->on_file()) {
      state.SkipWithError("the function failed");
      break;
    }
    release_work_matrices(s);
  }
  report(state);
}

template <double (*routine)(double)>
void plain_loop(benchmark::State& state) {
  const std::vector<double> values = argument_values();
  std::vector<double> results(chunk_elements);
  const char* result_path = "plain_loop_result.tmp";
  for (auto _ : state) {
    int r = ::open(result_path, O_WRONLY | O_CREAT, 0600);
    bool ok = r >= 0;
    for (size_t done = 0; ok && done < array_elements; done += chunk_elements) {
      const size_t count = std::min(chunk_elements, array_elements - done);
      for (size_t i = 0; i < count; ++i) results[i] = routine(values[done + i]);
      ok = ::write(r, results.data(), count * sizeof(double)) ==
           static_cast<ssize_t>(count * sizeof(double));
    }
    ::close(r);
    if (!ok) {
      state.SkipWithError("plain loop failed");
      break;
    }
  }
  std::remove(result_path);
  report(state);
}

double plain_sqrt(double x) { return std::sqrt(x); }
double plain_sin(double x) { return std::sin(x); }
double plain_exp(double x) { return std::exp(x); }

void sqrt_of_file_held_array(benchmark::State& state) { library_function(state, fn_sqrt); }
void sin_of_file_held_array(benchmark::State& state) { library_function(state, fn_sin); }
void exp_of_file_held_array(benchmark::State& state) { library_function(state, fn_exp); }

BENCHMARK(plain_loop<plain_sqrt>)
    ->Name("plain_loop_sqrt")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(sqrt_of_file_held_array)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plain_loop<plain_sin>)
    ->Name("plain_loop_sin")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(sin_of_file_held_array)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plain_loop<plain_exp>)
    ->Name("plain_loop_exp")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(exp_of_file_held_array)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace gridwork

BENCHMARK_MAIN();

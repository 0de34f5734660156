// The statement c = a + b for arrays of 1,000,000 elements held in memory
// overflow files, beside a plain loop that reads the two 8 MB files, adds
// and writes the 8 MB result with write calls of 64 KB, timed in the same
// run. Run it in a scratch directory: the arrays' files are made in the
// current one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "driver/main_loop.h"
#include "session.h"
#include "statements/run_statement.h"
#include "storage/element_storage.h"

namespace gridwork {
namespace {

constexpr uint32_t array_elements = 1000000;
constexpr size_t chunk_bytes = 64 * 1024;
constexpr size_t chunk_elements = chunk_bytes / sizeof(double);

struct Arrays {
  std::istringstream in;
  std::ostringstream out, err;
  Session s{in, out, err};
  ArrayRecord* a = make("a", 0.5);
  ArrayRecord* b = make("b", 1.25);
  ArrayRecord* c = make("c", 0);

  // Element p holds p times the factor.
  ArrayRecord* make(const std::string& name, double factor) {
    ArrayRecord* record = s.variables.insert_array(s, name, 1, {array_elements});
    std::vector<double> values(array_elements);
    for (uint32_t p = 0; p < array_elements; ++p) values[p] = p * factor;
    ElementHandle file = open_elements(s, *record, AccessMode::write);
    file.write(0, values.data(), array_elements);
    file.close();
    return record;
  }
};

// Reports MB/s of result written: 8 MB a pass.
void report(benchmark::State& state) {
  state.counters["MB"] = benchmark::Counter(array_elements * sizeof(double) / 1e6,
                                            benchmark::Counter::kIsIterationInvariantRate);
}

void statement_c_equals_a_plus_b(benchmark::State& state) {
  Arrays arrays;
  if (!arrays.c->on_file()) state.SkipWithError("the arrays are not on file");
  for (auto _ : state) {
    run_statement(arrays.s, "c = a + b");
    if (arrays.s.failed()) {
      state.SkipWithError(arrays.s.error.detail.c_str());
      break;
    }
  }
  report(state);
}

bool read_chunk(int file, double* into, size_t count) {
  return ::read(file, into, count * sizeof(double)) == static_cast<ssize_t>(count * sizeof(double));
}

// The least a program can do: read both files, add, write the sums over
// the result file of the last pass (a truncation on every pass would make
// the file system write the old contents back first).
void plain_loop(benchmark::State& state) {
  Arrays arrays;
  const std::string a_path = arrays.a->overflow_file->path();
  const std::string b_path = arrays.b->overflow_file->path();
  const char* result_path = "plain_loop_result.tmp";
  std::vector<double> left(chunk_elements), right(chunk_elements), sum(chunk_elements);
  for (auto _ : state) {
    int a = ::open(a_path.c_str(), O_RDONLY);
    int b = ::open(b_path.c_str(), O_RDONLY);
    int r = ::open(result_path, O_WRONLY | O_CREAT, 0600);
    bool ok = a >= 0 && b >= 0 && r >= 0;
    for (size_t done = 0; ok && done < array_elements; done += chunk_elements) {
      const size_t count = std::min(chunk_elements, array_elements - done);
      ok = read_chunk(a, left.data(), count) && read_chunk(b, right.data(), count);
      for (size_t i = 0; i < count; ++i) sum[i] = left[i] + right[i];
      ok = ok && ::write(r, sum.data(), count * sizeof(double)) ==
                     static_cast<ssize_t>(count * sizeof(double));
    }
    ::close(a);
    ::close(b);
    ::close(r);
    if (!ok) {
      state.SkipWithError("plain loop failed");
      break;
    }
  }
  std::remove(result_path);
  report(state);
}

BENCHMARK(plain_loop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(statement_c_equals_a_plus_b)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace gridwork

BENCHMARK_MAIN();

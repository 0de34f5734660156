// One whole-array pass over file-held arrays of 4,000,000 elements (32 MB
// each): read one, add 1, write the other, as an element-wise operation
// does. Beside it, cp of the same 32 MB file, timed in the same run. Run it
// in a scratch directory: the arrays' files are made in the current one.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "eval/work_matrices.h"
#include "session.h"
#include "storage/element_storage.h"

extern char** environ;

namespace gridwork {
namespace {

constexpr uint32_t pass_elements = 4000000;
constexpr double megabytes_per_pass = pass_elements * 8 / 1e6;

// The loop of an element-wise operation over two handles: one block in
// memory at a time.
void add_one(Session& s, ArrayRecord& source, ArrayRecord& result) {
  ElementHandle in = open_elements(s, source, AccessMode::read);
  ElementHandle out = open_elements(s, result, AccessMode::write);
  std::vector<double> block(block_elements);
  for (uint32_t p = 0; p < source.element_count; p += block_elements) {
    uint32_t count = std::min(block_elements, source.element_count - p);
    if (!in.read(p, block.data(), count)) break;
    for (uint32_t i = 0; i < count; ++i) block[i] += 1.0;
    if (!out.write(p, block.data(), count)) break;
  }
  in.close();
  out.close();
}

struct Run {
  std::istringstream in;
  std::ostringstream out, err;
  Session s{in, out, err};
  ArrayPtr source = make_array_record(s, "a", 1, {pass_elements});

  Run() { add_one(s, *source, *source); }
};

// Shown as MB=...k/s: megabytes (10^6 bytes) of one array per second.
void report(benchmark::State& state) {
  state.counters["MB"] = benchmark::Counter(megabytes_per_pass, benchmark::Counter::kIsIterationInvariantRate);
}

// Into an array that already exists.
void element_pass(benchmark::State& state) {
  Run run;
  ArrayPtr result = make_array_record(run.s, "b", 1, {pass_elements});
  for (auto _ : state) add_one(run.s, *run.source, *result);
  if (run.s.failed()) state.SkipWithError(run.s.error.detail.c_str());
  report(state);
}

// A whole statement b = a + 1: the zeroed work matrix is made, filled and
// released with its file.
void work_matrix_pass(benchmark::State& state) {
  Run run;
  for (auto _ : state) {
    ArrayRecord* result = make_work_matrix_like(run.s, *run.source);
    if (result == nullptr) break;
    add_one(run.s, *run.source, *result);
    release_work_matrices(run.s);
  }
  if (run.s.failed()) state.SkipWithError(run.s.error.detail.c_str());
  report(state);
}

// cp of the source array's file to a new file, the time including the
// start of the process.
void cp_same_file(benchmark::State& state) {
  Run run;
  std::string source = run.source->overflow_file->path();
  const char* copy = "element_pass_copy.tmp";
  for (auto _ : state) {
    char* arguments[] = {const_cast<char*>("cp"), source.data(), const_cast<char*>(copy), nullptr};
    pid_t child;
    int status = 0;
    if (posix_spawnp(&child, "cp", nullptr, nullptr, arguments, environ) != 0 ||
        waitpid(child, &status, 0) != child || status != 0) {
      state.SkipWithError("cp failed");
      break;
    }
    state.PauseTiming();
    std::remove(copy);
    state.ResumeTiming();
  }
  report(state);
}

BENCHMARK(cp_same_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(element_pass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(work_matrix_pass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace gridwork

BENCHMARK_MAIN();

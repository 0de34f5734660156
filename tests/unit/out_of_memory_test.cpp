// Memory that runs out: element blocks go to a file, and any other
// allocation that fails ends its unit of work with one report while the run
// goes on, with nothing left on the disk and no variable left changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

#include "allocation_faults.h"
#include "driver/main_loop.h"
#include "eval/work_matrices.h"
#include "scratch_directory.h"
#include "session.h"
#include "test_session.h"
#include "storage/element_storage.h"

namespace gridwork {
namespace {

// Console output kept in room taken beforehand, so that writing it never
// allocates: a console stream that fails would end the run by itself.
class Console : public std::streambuf {
 public:
  Console() { text_.reserve(1 << 16); }
  const std::string& text() const { return text_; }

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) text_.push_back(static_cast<char>(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text_.append(s, static_cast<size_t>(n));
    return n;
  }

 private:
  std::string text_;
};

TEST(OutOfMemory, ElementBlocksThatCannotBeHadGoToAFile) {
  TestSession t;
  Session& s = t.s;
  s.in_memory_limit = 8191;
  AllocationFaults faults;
  faults.fail_from_size(100 * sizeof(double));
  ArrayPtr named = make_array_record(s, "m", 1, {100});
  ArrayRecord* work = make_work_matrix_like(s, *named);
  faults.heal();
  ASSERT_TRUE(faults.fired());
  EXPECT_EQ(s.error.code, ErrorCode::none);
  EXPECT_TRUE(named->on_file());
  ASSERT_NE(work, nullptr);
  EXPECT_TRUE(work->on_file());
  EXPECT_EQ(t.file_count(), 2u);
  EXPECT_EQ(read_first_element(s, *named), 0.0);
}

// A script that makes arrays in memory and on file, assigns, prints, finds
// a root by changing its variable, lists and deletes.
constexpr const char* script =
    "open history file: h.txt\n"
    "x = 1;\n"
    "create array: m[3];\n"
    "m = 1, 2, 3;\n"
    "create array: big[9000];\n"
    "big[5] = 7;\n"
    "print: m * 2, big[5]\n"
    "r = root_secant(x, 0, 2, x^2 - 2);\n"
    "show arrays.\n"
    "delete array: big\n"
    "print: x\n";
constexpr const char* memory_report =
    "Memory overflow file for --INTERNAL WORK MATRIX-- can not be made: out of memory.\n";

// Runs the script in a fresh session with its Nth allocation failing (none
// for 0); gives the console output and whether the failure happened.
std::pair<std::string, bool> run_script(unsigned nth) {
  std::istringstream in(script);
  Console console;
  std::ostream out(&console);
  std::ostringstream err;
  AllocationFaults faults;
  {
    Session s(in, out, err);
    s.in_memory_limit = 8191;
    if (nth != 0) faults.fail_nth(nth);
    run_main_loop(s);
    faults.heal();
  }
  return {console.text(), faults.fired()};
}

// For every N until a run makes fewer allocations: the run ends normally,
// its output up to the report is the clean run's, the first report is the
// memory report, later units still run, and no file but the history is left.
TEST(OutOfMemory, EachFailedAllocationEndsOnlyItsUnitOfWork) {
  ScratchDirectory directory("memory-sweep");
  const std::string clean = run_script(0).first;
  std::filesystem::remove("h.txt");
  ASSERT_EQ(clean.find("ERROR"), std::string::npos);
  unsigned failures = 0;
  for (unsigned nth = 1;; ++nth) {
    auto [text, fired] = run_script(nth);
    if (!fired) break;
    ++failures;
    for (const std::string& name : directory.names()) {
      EXPECT_EQ(name, "h.txt") << "allocation " << nth << " left a file";
    }
    std::filesystem::remove("h.txt");
    size_t report = text.find("ERROR ON LINE ");
    if (report == std::string::npos) {
      EXPECT_EQ(text, clean) << "allocation " << nth;
      continue;
    }
    EXPECT_TRUE(clean.starts_with(text.substr(0, report))) << "allocation " << nth << "\n" << text;
    size_t message = text.find('\n', report) + 1;
    EXPECT_EQ(text.substr(message, text.find('\n', message) + 1 - message), memory_report)
        << "allocation " << nth;
    // The root finder gives x back its value, and the run goes on to the
    // last line, unless the failure struck where x is set or printed.
    unsigned long line = std::stoul(text.substr(report + 14));
    if (line != 2 && line != 11) {
      EXPECT_TRUE(text.ends_with(" 1             \n")) << "allocation " << nth << "\n" << text;
    }
  }
  EXPECT_GT(failures, 50u);
}

}  // namespace
}  // namespace gridwork

#pragma once
// The session of the unit tests: on string streams, in a scratch directory
// of its own for the overflow files, over a file system whose Nth call can
// fail, with helpers that run units of work as the main loop does and move
// the elements of an array in and out.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "driver/main_loop.h"
#include "faulty_file_system.h"
#include "scratch_directory.h"
#include "session.h"
#include "storage/element_storage.h"

namespace gridwork {

struct TestSession {
  // `script` is what the session's input holds.
  explicit TestSession(const std::string& script = "") : in(script) {}

  ScratchDirectory directory{"session"};
  FaultyFileSystem files;
  std::istringstream in;
  std::ostringstream out, err;
  Session s{in, out, err, files};

  // Runs `text` as one unit of work, a statement or a command, and reports
  // its error as the main loop would, keeping what it prints. The text is
  // in the statement buffer as the line reader leaves a first line, and it
  // is the whole unit: a statement gathers no line from the input, which
  // is the column add's.
  void unit(const std::string& text) {
    s.lines.statement_buffer = text;
    s.driver.statement_complete = true;
    run_unit(s, text);
    report_error(s, 1);
    clear_error(s);
  }
  // The same, giving what that unit alone printed.
  std::string run(const std::string& text) {
    out.str("");
    unit(text);
    return out.str();
  }

  size_t file_count() const { return directory.file_count(); }

  // A named array whose element p holds values[p], or p + 1 when no values
  // are given.
  ArrayRecord* named(const std::string& name, std::vector<uint32_t> sizes,
                     std::vector<double> values = {}) {
    auto count = static_cast<uint16_t>(sizes.size());
    ArrayRecord* record = s.variables.insert_array(s, name, count, std::move(sizes));
    EXPECT_NE(record, nullptr);
    if (record == nullptr) return nullptr;
    if (values.empty())
      for (uint32_t p = 0; p < record->element_count; ++p) values.push_back(p + 1.0);
    store(*record, values);
    return record;
  }
  void store(ArrayRecord& record, const std::vector<double>& values) {
    ElementHandle file = open_elements(s, record, AccessMode::write);
    ASSERT_TRUE(file.write(0, values.data(), static_cast<uint32_t>(values.size())));
    ASSERT_TRUE(file.close());
  }
  std::vector<double> contents(ArrayRecord& record) {
    std::vector<double> all(record.element_count);
    ElementHandle file = open_elements(s, record, AccessMode::read);
    EXPECT_TRUE(file.read(0, all.data(), record.element_count));
    EXPECT_TRUE(file.close());
    return all;
  }
};

// The blocks a whole-array pass over n elements moves, each in one call.
inline unsigned blocks_of(uint32_t n) { return (n - 1) / block_elements + 1; }

class SessionTest : public ::testing::Test, public TestSession {
 protected:
  explicit SessionTest(const std::string& script = "") : TestSession(script) {}
};

}  // namespace gridwork

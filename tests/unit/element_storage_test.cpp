// The element storage: where elements live, the file format, block moves
// and every failure of the file system underneath.
#include "storage/element_storage.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "error_code_output.h"
#include "eval/evaluator.h"
#include "eval/work_matrices.h"
#include "faulty_file_system.h"
#include "session.h"
#include "storage/file_pool.h"
#include "test_session.h"

namespace gridwork {
namespace {

namespace fs = std::filesystem;

class ElementStorageTest : public SessionTest {
 protected:

  // The defined limit, also in the build that keeps everything on file:
  // these tests are about the limit itself.
  ElementStorageTest() { s.in_memory_limit = 8191; }

  ArrayPtr array(const char* name, std::vector<uint32_t> sizes) {
    auto count = static_cast<uint16_t>(sizes.size());
    return make_array_record(s, name ? std::optional<std::string>(name) : std::nullopt, count, std::move(sizes));
  }
  // Element p holds p + offset, written in blocks.
  void fill(ArrayRecord& record, double offset) {
    ElementHandle file = open_elements(s, record, AccessMode::write);
    std::vector<double> block(block_elements);
    for (uint32_t p = 0; p < record.element_count; p += block_elements) {
      uint32_t count = std::min(block_elements, record.element_count - p);
      for (uint32_t i = 0; i < count; ++i) block[i] = p + i + offset;
      ASSERT_TRUE(file.write(p, block.data(), count));
    }
    ASSERT_TRUE(file.close());
  }
  std::vector<double> contents(ArrayRecord& record) {
    std::vector<double> all(record.element_count);
    ElementHandle file = open_elements(s, record, AccessMode::read);
    for (uint32_t p = 0; p < record.element_count; p += block_elements) {
      if (!file.read(p, all.data() + p, std::min(block_elements, record.element_count - p))) return {};
    }
    return file.close() ? all : std::vector<double>{};
  }
  static std::vector<char> bytes_of(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  void expect_error(const std::string& detail) {
    EXPECT_EQ(s.error.code, ErrorCode::overflow_file_fault);
    EXPECT_EQ(s.error.detail, detail);
  }
};

TEST_F(ElementStorageTest, SmallArraysStayInMemoryAndLargeOnesGoToAZeroedFile) {
  struct Case {
    std::vector<uint32_t> sizes;
    bool on_file;
  };
  // The limit is inclusive and applies to the product of the sizes: 8191 elements stay in memory,
  // while 64 * 128 = 8192 go to a file.
  for (const Case& c : std::vector<Case>{{{8191}, false}, {{8192}, true}, {{64, 128}, true},
                                          {{3, 4}, false}, {{10, 10, 100}, true}, {{10000}, true}}) {
    ArrayPtr record = array("a", c.sizes);
    ASSERT_EQ(s.error.code, ErrorCode::none);
    uint64_t count = 1;
    for (uint32_t size : c.sizes) count *= size;
    EXPECT_EQ(record->element_count, count);
    EXPECT_EQ(record->dimension_count, c.sizes.size());
    ASSERT_EQ(record->on_file(), c.on_file) << count;
    if (c.on_file) {
      EXPECT_TRUE(record->elements.empty());
      const std::string& path = record->overflow_file->path();
      // The path has no directory part, so the file is made in the working directory.
      EXPECT_EQ(fs::path(path).parent_path(), fs::path());
      std::vector<char> bytes = bytes_of(path);
      EXPECT_EQ(bytes.size(), 8 * count);
      EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<long>(8 * count));
    } else {
      EXPECT_EQ(record->elements, std::vector<double>(count, 0.0));
    }
  }
  // Each record went out of scope at the end of its turn and took its file with it.
  EXPECT_TRUE(directory.names().empty());
}

TEST_F(ElementStorageTest, RecordsWithoutSizesHaveOneElement) {
  // A count of 0 with no sizes is made into one dimension of size 1.
  ArrayPtr record = make_array_record(s, "x", 0, {});
  EXPECT_EQ(record->dimension_count, 1);
  EXPECT_EQ(record->dimension_sizes, std::vector<uint32_t>{1});
  EXPECT_EQ(record->element_count, 1u);
  EXPECT_EQ(read_first_element(s, *record), 0.0);
}

TEST_F(ElementStorageTest, ALimitOfZeroPutsEveryArrayButValueRecordsOnFile) {
  s.in_memory_limit = 0;
  ArrayPtr variable = make_array_record(s, "x", 1, {});
  EXPECT_TRUE(variable->on_file());
  // A value record takes no session and so cannot see the limit; it holds its number in memory.
  EXPECT_FALSE(make_value_record(std::nullopt, 2.5)->on_file());
  ArrayRecord* single = make_single_work_matrix(s);
  ASSERT_NE(single, nullptr);
  EXPECT_TRUE(single->on_file());
  write_first_element(s, *variable, 4.5);
  EXPECT_EQ(read_first_element(s, *variable), 4.5);
}

TEST_F(ElementStorageTest, AnElementWrittenIsReadBackAndStoredLittleEndianAtItsPosition) {
  ArrayPtr record = array("a", {10000});
  {
    ElementHandle file = open_elements(s, *record, AccessMode::write);
    ASSERT_TRUE(write_element(file, 5, -3.25));
    ASSERT_TRUE(file.close());
  }
  std::vector<char> bytes = bytes_of(record->overflow_file->path());
  ASSERT_EQ(bytes.size(), 80000u);
  const unsigned char expected[8] = {0, 0, 0, 0, 0, 0, 0x0a, 0xc0};  // -3.25
  EXPECT_EQ(std::memcmp(bytes.data() + 40, expected, 8), 0);
  std::vector<double> all = contents(*record);
  for (uint32_t p = 0; p < all.size(); ++p) ASSERT_EQ(all[p], p == 5 ? -3.25 : 0.0) << p;
  EXPECT_EQ(s.error.code, ErrorCode::none);
}

TEST_F(ElementStorageTest, OneHandleCanReadBackWhatItJustWrote) {
  for (uint32_t count : {12u, 10000u}) {
    ArrayPtr record = array("a", {count});
    ElementHandle file = open_elements(s, *record, AccessMode::write);
    ASSERT_TRUE(write_element(file, 3, 7.0));
    EXPECT_EQ(read_element(file, 3), 7.0);
    EXPECT_EQ(read_element(file, 4), 0.0);
    ASSERT_TRUE(write_element(file, 5, 8.0));
    EXPECT_EQ(read_element(file, 5), 8.0);
    ASSERT_TRUE(write_element(file, 6, 9.0));
    EXPECT_EQ(read_element(file, 7), 0.0);  // straight on after a write
    ASSERT_TRUE(write_element(file, 8, 10.0));  // straight on after a read
    EXPECT_EQ(read_element(file, 8), 10.0);
    EXPECT_EQ(read_element(file, 6), 9.0);
    ASSERT_TRUE(file.close());
    EXPECT_EQ(read_first_element(s, *record), 0.0);
  }
}

TEST_F(ElementStorageTest, WholeArrayPassesMoveBlocksAndSeekOnlyWhenThePositionJumps) {
  ArrayPtr record = array("a", {20000});
  files.reset_counts();
  fill(*record, 0.5);
  EXPECT_EQ(files.calls(FileCall::write), blocks_of(20000));
  EXPECT_EQ(files.calls(FileCall::seek), 0u);
  EXPECT_EQ(files.calls(FileCall::flush), 1u);
  files.reset_counts();
  std::vector<double> all = contents(*record);
  EXPECT_EQ(files.calls(FileCall::read), blocks_of(20000));
  EXPECT_EQ(files.calls(FileCall::seek), 0u);
  ASSERT_EQ(all.size(), 20000u);
  EXPECT_EQ(all[0], 0.5);
  EXPECT_EQ(all[19999], 19999.5);

  files.reset_counts();
  ElementHandle file = open_elements(s, *record, AccessMode::read);
  EXPECT_EQ(read_element(file, 100), 100.5);
  EXPECT_EQ(read_element(file, 101), 101.5);
  EXPECT_EQ(read_element(file, 7), 7.5);
  file.close();
  EXPECT_EQ(files.calls(FileCall::seek), 2u);
}

TEST_F(ElementStorageTest, EveryElementWrittenIsOnTheFileOnceTheOperationEnds) {
  ArrayPtr record = array("a", {9000});
  {
    ElementHandle file = open_elements(s, *record, AccessMode::write);
    ASSERT_TRUE(write_element(file, 8999, 1.0));
  }
  std::vector<char> bytes = bytes_of(record->overflow_file->path());
  double last;
  std::memcpy(&last, bytes.data() + 8 * 8999, 8);
  EXPECT_EQ(last, 1.0);
}

// Whatever takes the place of the file made, the file is gone for its
// record; another array's file that a link names keeps its elements, and
// the record's removal takes only the name.
TEST_F(ElementStorageTest, AFileRemovedOrReplacedBehindTheProgramsBackIsNotFoundAtItsNextUse) {
  struct Case {
    const char* how;
    void (*replace)(const std::string& path, const std::string& other);
  };
  const Case replacements[] = {
      {"removed", [](const std::string& path, const std::string&) { fs::remove(path); }},
      {"a link to another array's file",
       [](const std::string& path, const std::string& other) {
         fs::remove(path);
         fs::create_symlink(other, path);
       }},
      {"a copy moved over it",
       [](const std::string& path, const std::string&) {
         fs::copy_file(path, "copy");
         fs::rename("copy", path);
       }},
      {"a FIFO", [](const std::string& path, const std::string&) {
         fs::remove(path);
         ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
       }}};
  for (const Case& c : replacements) {
    for (const char* name : {"x", static_cast<const char*>(nullptr)}) {
      const std::string detail = name ? "[x] not found" : "--INTERNAL WORK MATRIX-- not found";
      ArrayPtr other = array("y", {9000});
      fill(*other, 1.0);
      ArrayPtr record = array(name, {9000});
      c.replace(record->overflow_file->path(), other->overflow_file->path());
      EXPECT_EQ(read_first_element(s, *record), 0.0) << c.how;
      expect_error(detail);
      clear_error(s);
      ElementHandle file = open_elements(s, *record, AccessMode::write);
      EXPECT_FALSE(file.ok()) << c.how;
      expect_error(detail);
      clear_error(s);
      EXPECT_FALSE(write_element(file, 0, 99.0));
      clear_error(s);
      file.close();
      record.reset();
      EXPECT_EQ(directory.names(), std::vector<std::string>{other->overflow_file->path()}) << c.how;
      EXPECT_EQ(contents(*other)[0], 1.0) << c.how;
      EXPECT_EQ(contents(*other)[8999], 9000.0) << c.how;
    }
  }
}

TEST_F(ElementStorageTest, AShortFileCannotBeReadFrom) {
  ArrayPtr record = array("x", {9000});
  fs::resize_file(record->overflow_file->path(), 16);
  ElementHandle file = open_elements(s, *record, AccessMode::read);
  EXPECT_EQ(read_element(file, 1), 0.0);
  EXPECT_EQ(s.error.code, ErrorCode::none);
  read_element(file, 5);
  expect_error("[x] can not be read from");
  EXPECT_FALSE(file.ok());
}

// A block read of a short file keeps the whole elements before its end and
// leaves the error to the caller, which raises it once it has used them;
// a handle closed first raises it there.
TEST_F(ElementStorageTest, AShortReadGivesTheWholeElementsBeforeTheEndAndItsErrorWaits) {
  struct Case {
    uintmax_t bytes;
    uint32_t whole;
  };
  for (const Case& c : {Case{0, 0}, Case{8, 1}, Case{16, 2}, Case{20, 2}, Case{23, 2}}) {
    for (bool raised_by_close : {false, true}) {
      ArrayPtr record = array("x", {9000});
      fill(*record, 5.0);
      fs::resize_file(record->overflow_file->path(), c.bytes);
      ElementHandle file = open_elements(s, *record, AccessMode::read);
      double block[5] = {};
      ASSERT_EQ(file.read_some(0, block, 5), c.whole) << c.bytes;
      for (uint32_t p = 0; p < c.whole; ++p) EXPECT_EQ(block[p], p + 5.0);
      EXPECT_FALSE(file.ok());
      EXPECT_EQ(s.error.code, ErrorCode::none);
      EXPECT_EQ(file.read_some(0, block, 1), 0u);
      EXPECT_EQ(s.error.code, ErrorCode::none);
      if (raised_by_close) {
        EXPECT_FALSE(file.close());
      } else {
        file.fail(AccessMode::read);
      }
      expect_error("[x] can not be read from");
      clear_error(s);
      EXPECT_FALSE(file.close());
      EXPECT_EQ(s.error.code, ErrorCode::none);
    }
  }
  ArrayPtr whole = array("x", {9000});
  ElementHandle file = open_elements(s, *whole, AccessMode::read);
  double block[5];
  EXPECT_EQ(file.read_some(8995, block, 5), 5u);
  EXPECT_TRUE(file.close());
  EXPECT_EQ(s.error.code, ErrorCode::none);
}

// A failure kept from an element on is a file that ends there, for every
// handle and every kind of read, until the failure is no longer kept.
TEST_F(ElementStorageTest, AKeptReadFailureCutsTheFileShortWhileItLasts) {
  ArrayPtr record = array("x", {9000});
  fill(*record, 5.0);
  for (uint32_t from : {0u, 1u, 8191u, 8999u}) {
    SCOPED_TRACE(from);
    {
      RecurringReadFailure failure;
      failure.keep(*record, from);
      std::vector<double> block(9000);
      ElementHandle file = open_elements(s, *record, AccessMode::read);
      EXPECT_EQ(file.read_some(0, block.data(), 9000), from);
      for (uint32_t p = 0; p < from; ++p) ASSERT_EQ(block[p], p + 5.0);
      EXPECT_FALSE(file.close());
      expect_error("[x] can not be read from");
      s.error = {};

      ElementHandle shared = open_elements(s, *record, AccessMode::read);
      const SharedElements elements = shared.share(AccessMode::read);
      EXPECT_TRUE(elements.read(0, block.data(), from));
      EXPECT_FALSE(elements.read(from, block.data(), 1));
      EXPECT_TRUE(shared.close());

      ElementHandle one = open_elements(s, *record, AccessMode::read);
      read_element(one, from);
      expect_error("[x] can not be read from");
      s.error = {};
    }
    EXPECT_EQ(contents(*record).size(), 9000u);
    EXPECT_EQ(s.error.code, ErrorCode::none);
  }
}

TEST_F(ElementStorageTest, FailedWritesFlushesAndSeeksAreReportedOnce) {
  struct Case {
    FileCall call;
    const char* detail;
  };
  for (const Case& c : {Case{FileCall::write, "[x] can not be written to"},
                        Case{FileCall::flush, "[x] can not be written to"},
                        Case{FileCall::close, "[x] can not be written to"},
                        Case{FileCall::open, "[x] not found"}}) {
    ArrayPtr other = array("y", {9000});
    fill(*other, 2.0);
    ArrayPtr record = array("x", {9000});
    files.fail_at(1, c.call);
    {
      ElementHandle file = open_elements(s, *record, AccessMode::write);
      write_element(file, 10, 1.0);
      write_element(file, 11, 1.0);
    }
    EXPECT_TRUE(files.fired());
    expect_error(c.detail);
    s.error = {};
    EXPECT_EQ(contents(*other)[5], 7.0);
  }
  ArrayPtr record = array(nullptr, {9000});
  files.fail_at(1, FileCall::seek);
  ElementHandle file = open_elements(s, *record, AccessMode::write);
  EXPECT_FALSE(write_element(file, 10, 1.0));
  expect_error("--INTERNAL WORK MATRIX-- can not be written to");
}

// The last cases run on a file system that cannot reserve space, where the
// zeros are written.
TEST_F(ElementStorageTest, ARefusedCreateLeavesNothingOnTheDisk) {
  struct Case {
    FileCall call;
    unsigned nth;
    const char* name;
    const char* detail;
    // True for the cases that need the zeros written out. They stand last in the list because
    // nothing in the loop turns reservations on again.
    bool written = false;
  };
  for (const Case& c : {Case{FileCall::create, 1, "big", "[big] not found"},
                        Case{FileCall::create, 1, nullptr, "--INTERNAL WORK MATRIX-- not found"},
                        Case{FileCall::allocate, 1, "big", "[big] can not be written to"},
                        Case{FileCall::close, 1, "big", "[big] can not be written to"},
                        Case{FileCall::write, 2, "big", "[big] can not be written to", true},
                        Case{FileCall::flush, 1, nullptr, "--INTERNAL WORK MATRIX-- can not be written to", true},
                        Case{FileCall::close, 1, nullptr, "--INTERNAL WORK MATRIX-- can not be written to", true}}) {
    if (c.written) files.refuse_reservations();
    files.fail_at(c.nth, c.call);
    // A record comes back even when its file could not be made or filled, so the caller must look
    // at the session's error and not at the pointer.
    ArrayPtr record = array(c.name, {20000});
    EXPECT_TRUE(files.fired());
    expect_error(c.detail);
    s.error = {};
    // Dropping the record is part of the check: no file may remain once it is gone.
    record.reset();
    EXPECT_TRUE(directory.names().empty());
  }
}

// A file system that cannot reserve space says so with EOPNOTSUPP or
// EINVAL; the zeros are then written in blocks, to the same file.
TEST_F(ElementStorageTest, WithoutReservedSpaceTheZerosAreWritten) {
  for (int reason : {EOPNOTSUPP, EINVAL}) {
    files.reset_counts();
    files.fail_at(1, FileCall::allocate, reason);
    ArrayPtr record = array("a", {20000});
    EXPECT_TRUE(files.fired());
    EXPECT_EQ(s.error.code, ErrorCode::none);
    EXPECT_EQ(files.calls(FileCall::write), blocks_of(20000));
    EXPECT_EQ(files.calls(FileCall::flush), 1u);
    std::vector<char> bytes = bytes_of(record->overflow_file->path());
    EXPECT_EQ(bytes.size(), 160000u);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 160000);
  }
  files.reset_counts();
  ArrayPtr reserved = array("a", {20000});
  EXPECT_EQ(files.calls(FileCall::allocate), 1u);
  EXPECT_EQ(files.calls(FileCall::write), 0u);
}

// On a full disk the files kept for reuse go to make room for a new file,
// which is then filled once more from its start. Another failure, or a full
// disk with nothing kept, is the new array's.
TEST_F(ElementStorageTest, AFullDiskLetsTheKeptFilesGoForANewFile) {
  struct Case {
    const char* what;
    FileCall call;  // fails once
    unsigned nth;
    int reason;
    bool kept;      // the pool holds a file of another size
    bool made;      // the new file is made after all
  };
  // The last case runs on a file system that cannot reserve space, so that
  // the zeros are written, and their second block fails.
  const Case cases[] = {
      {"full disk", FileCall::allocate, 1, ENOSPC, true, true},
      {"quota", FileCall::allocate, 1, EDQUOT, true, true},
      {"full disk, nothing kept", FileCall::allocate, 1, ENOSPC, false, false},
      {"fault", FileCall::allocate, 1, EIO, true, false},
      {"full disk, zeros written", FileCall::write, 2, ENOSPC, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.kept) free_array_record(s, array(nullptr, {9000}));
    if (c.call == FileCall::write) files.refuse_reservations();
    files.reset_counts();
    files.fail_at(c.nth, c.call, c.reason);
    ArrayPtr record = array("a", {20000});
    EXPECT_TRUE(files.fired());
    EXPECT_EQ(files.calls(FileCall::allocate), c.made ? 2u : 1u);
    if (c.made) {
      EXPECT_EQ(s.error.code, ErrorCode::none);
      EXPECT_EQ(s.file_pool.size(), 0u);
      ASSERT_TRUE(record->on_file());
      std::vector<char> bytes = bytes_of(record->overflow_file->path());
      EXPECT_EQ(bytes.size(), 160000u);
      EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 160000);
    } else {
      expect_error("[a] can not be written to");
      EXPECT_EQ(s.file_pool.size(), c.kept ? 1u : 0u);
    }
    EXPECT_EQ(directory.file_count(), 1 + s.file_pool.size());
    s.error = {};
    record.reset();
    s.file_pool.clear();
    EXPECT_TRUE(directory.names().empty());
  }
}

TEST_F(ElementStorageTest, ATakenNameIsRetriedWithAnother) {
  files.fail_at(1, FileCall::create, EEXIST);
  ArrayPtr record = array("a", {9000});
  EXPECT_TRUE(files.fired());
  EXPECT_EQ(s.error.code, ErrorCode::none);
  EXPECT_TRUE(record->on_file());
  // One call for the refused name and one for the next name, with no error left behind.
  EXPECT_EQ(files.calls(FileCall::create), 2u);
}

TEST_F(ElementStorageTest, ShapesPastTheAddressableLimitAreRefusedBeforeAnyFileIsMade) {
  // Negative sizes arrive here as huge unsigned ones: -1 is 4294967295 and -3 is 4294967293.
  const uint32_t minus_one = static_cast<uint32_t>(-1);
  const uint32_t minus_three = static_cast<uint32_t>(-3);
  for (const std::vector<uint32_t>& sizes :
       std::vector<std::vector<uint32_t>>{{268435456},
                                          {16384, 16384},
                                          {minus_three},
                                          {65536, 65536},           // wraps to 0 in 32 bits
                                          {65536, 65536, 2},        // wraps to 0 as well
                                          {2, minus_one},           // wraps to 4294967294
                                          {minus_one, minus_one, minus_one},
                                          {minus_three, 4}}) {
    // The limit is 268435455 elements, or 2147483640 bytes, the most whole doubles below 2^31
    // bytes. 16384 * 16384 is one element too many. The product must not be judged after it has
    // wrapped in 32 bits: 65536 * 65536 would look like 0.
    files.reset_counts();
    ArrayPtr named = array("big", sizes);
    expect_error("[big] is too large");
    s.error = {};
    EXPECT_FALSE(named->on_file());
    EXPECT_TRUE(named->elements.empty());
    EXPECT_EQ(named->element_count, 0u);
    // A refused record has no element at all, not even a first one, so reading it is a storage
    // error and not a plain zero.
    EXPECT_EQ(read_first_element(s, *named), 0.0);
    EXPECT_EQ(s.error.code, ErrorCode::overflow_file_fault);
    s.error = {};
    ArrayPtr unnamed = array(nullptr, sizes);
    expect_error("--INTERNAL WORK MATRIX-- is too large");
    s.error = {};
    EXPECT_EQ(files.calls(FileCall::create), 0u);
  }
  // The largest addressable shape passes the check and goes on to make its
  // file (refused here by the file system, to keep the disk free).
  files.fail_at(1, FileCall::create);
  ArrayPtr largest = array("big", {268435455});
  expect_error("[big] not found");
  EXPECT_TRUE(directory.names().empty());
}

TEST_F(ElementStorageTest, WorkMatricesTakeTheSourceShapeAndAreReleasedWithTheirFiles) {
  ArrayPtr source = array("m", {100, 2, 50});
  fill(*source, 0.0);
  ArrayRecord* matrix = make_work_matrix_like(s, *source);
  ASSERT_NE(matrix, nullptr);
  EXPECT_FALSE(matrix->name);
  EXPECT_EQ(matrix->dimension_count, 3);
  EXPECT_EQ(matrix->dimension_sizes, (std::vector<uint32_t>{100, 2, 50}));
  EXPECT_EQ(matrix->element_count, 10000u);
  ASSERT_TRUE(matrix->on_file());
  EXPECT_EQ(contents(*matrix), std::vector<double>(10000, 0.0));
  EXPECT_EQ(directory.names().size(), 2u);
  release_work_matrices(s);
  // The work matrix's file is kept for the next one, and goes when the
  // pool lets it go.
  EXPECT_EQ(s.file_pool.size(), 1u);
  source.reset();
  EXPECT_EQ(directory.names().size(), 1u);
  s.file_pool.clear();
  EXPECT_TRUE(directory.names().empty());
}

// Released single values are kept for reuse; whatever a record held, it
// comes back as a fresh one, and only unnamed single elements in memory are
// kept at all.
TEST_F(ElementStorageTest, ARecordTakenAgainIsFreshWhateverItHeld) {
  // Two dimensions of size 1 make a single element, which may be kept, but with a shape that has
  // to be set back to one dimension.
  ArrayPtr source = array("m", {1, 1});
  ArrayRecord* matrix = make_work_matrix_like(s, *source);
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(matrix->dimension_count, 2);
  write_first_element(s, *matrix, 7.5);
  ArrayPtr named = make_value_record("x", 3.0);
  ArrayPtr large = make_array_record(s, std::nullopt, 1, {20});
  release_work_matrices(s);
  free_array_record(s, std::move(named));
  free_array_record(s, std::move(large));
  // Of the three records only the matrix is kept: one of the others has a name and the other has
  // 20 elements.
  ASSERT_EQ(s.spare_records.size(), 1u);

  ArrayPtr taken = take_spare_record(s);
  // The same address shows that the record was reused, not made anew, so the checks below do test
  // the reset.
  EXPECT_EQ(taken.get(), matrix);
  EXPECT_FALSE(taken->name);
  EXPECT_FALSE(taken->on_file());
  EXPECT_EQ(taken->element_count, 1u);
  EXPECT_EQ(taken->dimension_count, 1);
  EXPECT_EQ(taken->dimension_sizes, std::vector<uint32_t>{1});
  EXPECT_EQ(taken->elements, std::vector<double>{0.0});
  EXPECT_TRUE(s.spare_records.empty());
  // With no spare left, a new record is made, so the caller gets one either way.
  EXPECT_NE(take_spare_record(s), nullptr);
}

TEST_F(ElementStorageTest, ASingleWorkMatrixOnFileIsNotKept) {
  s.in_memory_limit = 0;
  ASSERT_NE(make_single_work_matrix(s), nullptr);
  EXPECT_EQ(directory.names().size(), 1u);
  release_work_matrices(s);
  EXPECT_TRUE(s.spare_records.empty());
  EXPECT_EQ(s.file_pool.size(), 1u);
  s.file_pool.clear();
  EXPECT_TRUE(directory.names().empty());
}

// The file of a released work matrix serves the next work matrix of its
// element count, unless it is no longer the file made for it; a file that
// can not be opened is the new work matrix's error. A new array is made
// with zeros, never on a kept file.
TEST_F(ElementStorageTest, AKeptFileServesTheNextWorkMatrixOfItsSizeWhileItIsOurs) {
  enum class Then { taken, made, error };
  struct Case {
    const char* what;  // done to the kept file before the next work matrix
    Then then;
  };
  const Case cases[] = {
      {"nothing", Then::taken},           {"removed", Then::made},
      {"replaced by a copy", Then::made}, {"replaced by a link to a's file", Then::made},
      {"not opened", Then::error},
  };
  ArrayPtr a = array("a", {9000});
  fill(*a, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArrayRecord* first = make_work_matrix_like(s, *a);
    ASSERT_NE(first, nullptr);
    fill(*first, 5.0);
    const std::string path = first->overflow_file->path();
    release_work_matrices(s);
    ASSERT_EQ(s.file_pool.size(), 1u);
    const std::string what = c.what;
    if (what == "removed") fs::remove(path);
    if (what == "replaced by a copy") {
      fs::copy_file(path, "copy");
      fs::rename("copy", path);
    }
    if (what == "replaced by a link to a's file") {
      fs::remove(path);
      fs::create_symlink(a->overflow_file->path(), path);
    }
    if (what == "not opened") files.fail_at(1, FileCall::open);
    files.reset_counts();

    ArrayRecord* next = make_work_matrix_like(s, *a);
    EXPECT_EQ(s.file_pool.size(), 0u);
    if (c.then == Then::error) {
      EXPECT_EQ(next, nullptr);
      expect_error("--INTERNAL WORK MATRIX-- not found");
      s.error = {};
    } else {
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(next->overflow_file->path() == path, c.then == Then::taken);
      EXPECT_EQ(files.calls(FileCall::create), c.then == Then::made ? 1u : 0u);
      fill(*next, 2.0);
      EXPECT_EQ(contents(*next)[8999], 9001.0);
    }
    // Only a's file and the one in use stay; whatever was put at the kept
    // file's name went with it, and a keeps its elements.
    EXPECT_EQ(directory.file_count(), next != nullptr ? 2u : 1u);
    EXPECT_EQ(contents(*a)[8999], 9000.0);
    release_work_matrices(s);
    s.file_pool.clear();
  }

  ArrayRecord* last = make_work_matrix_like(s, *a);
  ASSERT_NE(last, nullptr);
  fill(*last, 5.0);
  release_work_matrices(s);
  // Another size, and a new array of this one, each make a file of their
  // own; the new array holds zeros.
  ArrayPtr other = array(nullptr, {9001});
  ArrayPtr zeros = array("z", {9000});
  EXPECT_EQ(s.file_pool.size(), 1u);
  EXPECT_EQ(contents(*zeros), std::vector<double>(9000, 0.0));
  // A named array's file is not kept.
  zeros.reset();
  EXPECT_EQ(directory.file_count(), 3u);
}

// At most file_pool_files files are kept, the newest; a file larger than
// file_pool_bytes is kept alone, and goes when the next file is kept.
TEST_F(ElementStorageTest, ThePoolKeepsTheNewestFilesWithinItsBounds) {
  s.in_memory_limit = 0;
  for (uint32_t n = 1; n <= file_pool_files + 2; ++n) {
    free_array_record(s, array(nullptr, {n}));
  }
  EXPECT_EQ(s.file_pool.size(), file_pool_files);
  EXPECT_EQ(directory.file_count(), file_pool_files);
  EXPECT_EQ(s.file_pool.take(1), nullptr);
  EXPECT_EQ(s.file_pool.take(2), nullptr);
  EXPECT_NE(s.file_pool.take(3), nullptr);
  EXPECT_EQ(directory.file_count(), file_pool_files - 1);

  // Its space is refused, to keep the disk free; the file is its record's.
  files.fail_at(1, FileCall::allocate);
  ArrayPtr large = array(nullptr, {static_cast<uint32_t>(file_pool_bytes / sizeof(double)) + 1});
  ASSERT_TRUE(large->on_file());
  s.error = {};
  free_array_record(s, std::move(large));
  EXPECT_EQ(s.file_pool.size(), 1u);
  EXPECT_EQ(directory.file_count(), 1u);
  free_array_record(s, array(nullptr, {1}));
  EXPECT_EQ(s.file_pool.size(), 1u);
  EXPECT_EQ(directory.file_count(), 1u);
  EXPECT_NE(s.file_pool.take(1), nullptr);
}

TEST_F(ElementStorageTest, AWorkMatrixWhoseFileFailsIsStillReleased) {
  ArrayPtr source = array("m", {10000});
  files.fail_at(1, FileCall::allocate);
  EXPECT_EQ(make_work_matrix_like(s, *source), nullptr);
  expect_error("--INTERNAL WORK MATRIX-- can not be written to");
  // The caller gets null, yet the record is already on the release list. Its file stays on the
  // disk beside that of m until the release, which is why two names become one.
  ASSERT_EQ(s.evaluator.release_list.size(), 1u);
  EXPECT_EQ(directory.names().size(), 2u);
  release_work_matrices(s);
  EXPECT_EQ(directory.names().size(), 1u);
}

TEST_F(ElementStorageTest, ARestoreWritesDespiteAnErrorAndKeepsIt) {
  for (uint32_t count : {1u, 9000u}) {
    ArrayPtr record = array("x", {count});
    // With an error pending, write_first_element stores nothing, while a read still goes through:
    // the 0.0 below is the element as it was.
    raise_error(s, ErrorCode::same_sign_at_both_ends);
    write_first_element(s, *record, 9.0);
    EXPECT_EQ(read_first_element(s, *record), 0.0);
    restore_first_element(s, *record, 3.0);
    EXPECT_EQ(s.error.code, ErrorCode::same_sign_at_both_ends);
    EXPECT_EQ(read_first_element(s, *record), 3.0);
    s.error = {};
  }
  ArrayPtr record = array("x", {9000});
  // Here the restore itself must fail, and the error that was there first is kept over the storage
  // error.
  std::remove(record->overflow_file->path().c_str());
  raise_error(s, ErrorCode::same_sign_at_both_ends);
  restore_first_element(s, *record, 3.0);
  EXPECT_EQ(s.error.code, ErrorCode::same_sign_at_both_ends);
}

TEST_F(ElementStorageTest, AStepMustBeASingleValue) {
  ArrayPtr step = array("h", {1});
  write_first_element(s, *step, 0.25);
  ArrayPtr list = array("v", {3});
  // The stack takes a plain pointer, so the record has to outlive the pop.
  push_operand(s, step.get());
  EXPECT_EQ(pop_single_value(s), 0.25);
  push_operand(s, list.get());
  EXPECT_EQ(pop_single_value(s), 0.0);
  EXPECT_EQ(s.error.code, ErrorCode::step_not_single_value);
  EXPECT_STREQ(error_text(ErrorCode::step_not_single_value), "Step must be a single value");
  s.error = {};
  // The refused list was taken off the stack as well, so the stack is now empty.
  EXPECT_EQ(pop_single_value(s), 0.0);
  EXPECT_EQ(s.error.code, ErrorCode::operand_stack_underflow);
}

TEST_F(ElementStorageTest, PositionsPastTheEndAreRefusedNotRun) {
  for (uint32_t count : {3u, 9000u}) {
    ArrayPtr record = array("x", {count});
    ElementHandle file = open_elements(s, *record, AccessMode::write);
    EXPECT_FALSE(write_element(file, count, 1.0));
    expect_error("[x] can not be written to");
    s.error = {};
    ElementHandle reader = open_elements(s, *record, AccessMode::read);
    double block[2];
    EXPECT_FALSE(reader.read(count - 1, block, 2));
    expect_error("[x] can not be read from");
    s.error = {};
    if (record->on_file()) {
      file.close();
      EXPECT_EQ(fs::file_size(record->overflow_file->path()), 8u * count);
    }
  }
}

// Whatever single call of an operation fails, the operation reports one
// storage error, the arrays it only reads keep their elements and nothing
// is left on the disk once the records go. Only the close of a file that
// was just read may fail unreported: nothing is lost by it.
TEST_F(ElementStorageTest, EveryFailingCallOfAnOperationIsOneErrorAndHarmsNothingElse) {
  const std::vector<std::string> details = {
      "--INTERNAL WORK MATRIX-- not found", "--INTERNAL WORK MATRIX-- can not be read from",
      "--INTERNAL WORK MATRIX-- can not be written to", "[a] not found", "[a] can not be read from"};
  ArrayPtr a = array("a", {20000});
  fill(*a, 1.0);
  const std::vector<double> before = contents(*a);
  std::vector<double> expected = before;
  for (double& value : expected) value += 1.0;
  for (unsigned nth = 1;; ++nth) {
    files.fail_at(nth);
    // One pass, w = a + 1, then the first element of the result.
    ArrayRecord* w = make_work_matrix_like(s, *a);
    double first = 0.0;
    if (w != nullptr) {
      ElementHandle source = open_elements(s, *a, AccessMode::read);
      ElementHandle result = open_elements(s, *w, AccessMode::write);
      std::vector<double> block(block_elements);
      for (uint32_t p = 0; p < a->element_count && source.ok() && result.ok(); p += block_elements) {
        uint32_t count = std::min(block_elements, a->element_count - p);
        if (!source.read(p, block.data(), count)) break;
        for (uint32_t i = 0; i < count; ++i) block[i] += 1.0;
        result.write(p, block.data(), count);
      }
      source.close();
      result.close();
      first = read_first_element(s, *w);
    }
    bool fired = files.fired();
    files.heal();
    if (!s.failed()) {
      EXPECT_TRUE(!fired || files.failed_call() == FileCall::close) << "call " << nth;
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(first, 2.0);
      EXPECT_EQ(contents(*w), expected) << "call " << nth;
    } else {
      EXPECT_EQ(s.error.code, ErrorCode::overflow_file_fault) << "call " << nth;
      EXPECT_NE(std::find(details.begin(), details.end(), s.error.detail), details.end()) << s.error.detail;
    }
    s.error = {};
    release_work_matrices(s);
    EXPECT_EQ(contents(*a), before) << "call " << nth;
    // a's file, and the work matrix's when it is kept for the next one.
    EXPECT_EQ(directory.file_count(), 1 + s.file_pool.size()) << "call " << nth;
    if (!fired) break;
  }
  a.reset();
  s.file_pool.clear();
  EXPECT_TRUE(directory.names().empty());
}

TEST_F(ElementStorageTest, AFailedRemovalIsNotReported) {
  ArrayPtr record = array("x", {9000});
  // Copied, because the record and its path are gone after the reset.
  std::string path = record->overflow_file->path();
  files.fail_at(1, FileCall::remove);
  record.reset();
  EXPECT_TRUE(files.fired());
  EXPECT_EQ(s.error.code, ErrorCode::none);
  // The file stays behind and no error is raised, as the record that owned it no longer exists.
  EXPECT_EQ(directory.names(), std::vector<std::string>{path});
}

TEST_F(ElementStorageTest, DetailNamesShowTheNameOrTheWorkMatrixText) {
  EXPECT_EQ(make_value_record("Ab_1", 1.0)->detail_name(), "[Ab_1]");
  EXPECT_EQ(make_value_record(std::nullopt, 1.0)->detail_name(), "--INTERNAL WORK MATRIX--");
}

}  // namespace
}  // namespace gridwork

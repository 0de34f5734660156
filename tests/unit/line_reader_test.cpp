// The line reader: pieces, numbering, the statement buffer and its limit,
// the history copy; and the two text utilities.
#include "driver/line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "core/text.h"
#include "error_code_output.h"
#include "session.h"
#include "test_session.h"

namespace gridwork {
namespace {

using Reader = TestSession;

TEST(LineReader, LongPhysicalLineIsReadInPiecesOfAHundred) {
  // 150 letters and a newline make 151 characters: a piece of 100, then one of 50 letters and the
  // newline.
  Reader r(std::string(150, 'a') + "\nb\n");
  const LineRecord* first = read_line(r.s);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text, std::string(100, 'a'));
  EXPECT_EQ(first->line_number, 1u);
  const LineRecord* second = read_line(r.s);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->text, std::string(50, 'a') + "\n");
  // Numbers count pieces, not physical lines, so one long line uses up two of them.
  EXPECT_EQ(second->line_number, 2u);
  EXPECT_EQ(r.s.error.code, ErrorCode::line_too_long)
      << "the second piece takes the statement past 100";
  // The piece that goes over the limit is not appended, not even in part.
  EXPECT_EQ(r.s.lines.statement_buffer, std::string(100, 'a'));
}

TEST(LineReader, HundredCharactersWithNewlinesAreTheLimit) {
  // With its newline each half is 50 characters, so two make exactly 100 and fit. The added y
  // makes 101, and the second line is then left out whole.
  std::string half(49, 'x');
  Reader fits(half + "\n" + half + "\n");
  read_line(fits.s);
  read_line(fits.s);
  EXPECT_EQ(fits.s.error.code, ErrorCode::none);
  EXPECT_EQ(fits.s.lines.statement_buffer.size(), 100u);

  Reader over(half + "\n" + half + "y\n");
  read_line(over.s);
  read_line(over.s);
  EXPECT_EQ(over.s.error.code, ErrorCode::line_too_long);
  EXPECT_EQ(over.s.lines.statement_buffer, half + "\n");
}

TEST(LineReader, BlankLinesAreNumberedButNotGathered) {
  // The second line counts as blank because it starts with ';', whatever follows. The third holds
  // a carriage return alone.
  Reader r("  \t\n; x = 1;\n\r\nx\n");
  const LineKind expected_kinds[] = {LineKind::blank, LineKind::blank, LineKind::blank,
                                     LineKind::content};
  for (uint32_t n = 1; n <= 4; ++n) {
    const LineRecord* line = read_line(r.s);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->line_number, n);
    EXPECT_EQ(line->kind, expected_kinds[n - 1]) << "line " << n;
  }
  EXPECT_EQ(r.s.lines.statement_buffer, "x\n");
  EXPECT_TRUE(r.s.driver.statement_complete) << "the ';' of the second line";
}

TEST(LineReader, EndOfInputSetsTheEndFlagAndMakesNoRecord) {
  // The text has no final newline, yet it still makes an ordinary record; the end shows at the
  // read after it.
  Reader r("last");
  const LineRecord* line = read_line(r.s);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text, "last");
  EXPECT_FALSE(r.s.driver.end);
  EXPECT_EQ(read_line(r.s), nullptr);
  EXPECT_TRUE(r.s.driver.end);
  EXPECT_EQ(r.s.lines.last_line.text, "last") << "no record for the end";
  // The counter holds the number the next line would get. One line was read, so it is 2, and the
  // read that met the end did not advance it.
  EXPECT_EQ(r.s.lines.line_counter, 2u);
}

TEST(LineReader, NewUnitEmptiesTheStatementBufferAndTheCounterGoesOn) {
  Reader r("a\nb\nc\n");
  read_line(r.s);
  read_line(r.s);
  EXPECT_EQ(r.s.lines.statement_buffer, "a\nb\n");
  // Ending a unit clears the flag but leaves the text, so the statement can still be looked at
  // until the next read.
  end_unit(r.s);
  EXPECT_FALSE(r.s.lines.unit_begun);
  EXPECT_EQ(r.s.lines.statement_buffer, "a\nb\n") << "emptied by the next read, not here";
  const LineRecord* line = read_line(r.s);
  EXPECT_EQ(line->line_number, 3u);
  EXPECT_EQ(r.s.lines.statement_buffer, "c\n");
}

TEST(LineReader, NulByteEndsTheLineText) {
  // The length of 8 keeps the NUL and what follows it in the string.
  Reader r(std::string("ab\0cd\nx\n", 8));
  const LineRecord* line = read_line(r.s);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text, "ab");
  EXPECT_EQ(r.s.lines.statement_buffer, "ab");
  // The rest of the physical line after the NUL, its newline included, is consumed and dropped, so
  // the next read starts at x.
  EXPECT_EQ(read_line(r.s)->text, "x\n");
}

TEST(LineReader, EveryLineIsCopiedToAnOpenHistoryFile) {
  Reader r("a = 1\n\n; b\n" + std::string(120, 'c') + "\n");
  // The file is set directly, which leaves the request that opens one out of the test.
  r.s.history.file = std::tmpfile();
  ASSERT_NE(r.s.history.file, nullptr);
  while (read_line(r.s) != nullptr) {
  }
  std::fflush(r.s.history.file);
  std::rewind(r.s.history.file);
  std::string copied;
  // The character is held as an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(r.s.history.file)) != EOF;) copied.push_back(static_cast<char>(c));
  // The 120 letters are read as two pieces and must join in the copy without a break. Blank lines
  // are copied as well, though they never enter the statement buffer.
  EXPECT_EQ(copied, "a = 1\n\n; b\n" + std::string(120, 'c') + "\n");
  EXPECT_EQ(r.out.str(), "") << "the console gets no copy";
}

TEST(TextUtilities, TrimRemovesOuterWhiteSpaceOnly) {
  // The bytes 85 and A0 are white space in some one-byte character sets; here they must stay.
  const std::pair<std::string, std::string> cases[] = {
      {"  a b  ", "a b"},  {" \t\n\v\f\r ", ""}, {"", ""},
      {"x", "x"},          {"\ta\tb\n", "a\tb"},  {"\x85x\xa0", "\x85x\xa0"},
  };
  for (const auto& [text, trimmed] : cases) {
    std::string copy = text;
    trim(copy);
    EXPECT_EQ(copy, trimmed) << '[' << text << ']';
  }
}

TEST(TextUtilities, LowerCaseChangesOnlyAsciiCapitals) {
  // The characters @, [, ` and { stand just outside the two ranges of ASCII letters, so a bound
  // that is off by one shows here.
  std::string text = "AbZ09_;:[@`{\xC4\xE9\xFF";
  lower_case(text);
  EXPECT_EQ(text, "abz09_;:[@`{\xC4\xE9\xFF");
}

TEST(TextUtilities, WhiteSpaceClassIsTabToCarriageReturnAndSpace) {
  for (int c = 0; c < 256; ++c) {
    // Codes 9 to 13 are tab, newline, vertical tab, form feed and carriage return.
    bool expected = c == ' ' || (c >= 9 && c <= 13);
    EXPECT_EQ(is_white_space(static_cast<unsigned char>(c)), expected) << c;
  }
}

}  // namespace
}  // namespace gridwork

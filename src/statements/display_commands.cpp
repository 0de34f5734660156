#include "statements/display_commands.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "compiler/lexicon.h"
#include "core/error.h"
#include "core/text.h"
#include "output/element_format.h"
#include "session.h"
#include "statements/run_statement.h"
#include "storage/array_record.h"

namespace gridwork {

namespace {

constexpr long max_width = 20;
constexpr long max_precision = 20;

// The integer at text[i] as the standard conversion reads it; one too large
// for a long saturates, which the clamp then brings into range.
long read_integer(std::string_view text, size_t i) {
  std::string digits(text.substr(i));
  return std::strtol(digits.c_str(), nullptr, 10);
}

// The next print item from text[i]: up to a comma outside brackets or any
// semicolon, both consumed, or up to a double quote or the end, both left.
// Raises error 48 at a closing bracket too many.
std::string next_print_item(Session& s, std::string_view text, size_t& i) {
  std::string item;
  int depth = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"') break;
    ++i;
    if (c == ';' || (c == ',' && depth == 0)) break;
    if (is_opening_bracket(c)) ++depth;
    if (is_closing_bracket(c) && --depth < 0) {
      raise_error(s, ErrorCode::unbalanced_brackets);
      break;
    }
    item.push_back(c);
  }
  trim(item);
  return item;
}

}  // namespace

void print_command(Session& s, std::string_view argument) {
  size_t i = 0;
  while (i < argument.size() && !s.failed()) {
    if (argument[i] == '"') {
      size_t closing = argument.find('"', i + 1);
      size_t end = closing == std::string_view::npos ? argument.size() : closing;
      s.out.write(argument.substr(i + 1, end - i - 1));
      i = closing == std::string_view::npos ? argument.size() : closing + 1;
      continue;
    }
    std::string item = next_print_item(s, argument, i);
    if (!s.failed() && !item.empty()) print_item(s, item);
  }
  print_line_end(s);
}

void scale_command(Session& s, std::string_view argument) {
  long width = s.display.width;
  long precision = s.display.precision;
  size_t i = 0;
  while (i < argument.size() && !is_digit(argument[i]) && argument[i] != '-' && argument[i] != '.')
    ++i;
  if (i < argument.size() && argument[i] != '.') {
    width = read_integer(argument, i);
    while (i < argument.size() && (is_digit(argument[i]) || argument[i] == '-')) ++i;
  }
  // Only a digit starts the precision, so it never has a sign.
  while (i < argument.size() && !is_digit(argument[i])) ++i;
  if (i < argument.size()) precision = read_integer(argument, i);

  width = std::clamp(width, -max_width, max_width);
  precision = std::min(precision, max_precision);
  s.display.width = static_cast<int16_t>(width);
  s.display.precision = static_cast<int16_t>(precision);
  s.out.print("_scale = %d %d\n", int{s.display.width}, int{s.display.precision});
}

void show_structure_command(Session& s, std::string_view argument) {
  // An illegal name is still looked up; the error is reported afterwards.
  std::string name(extract_name(s, argument));
  if (s.variables.empty()) {
    s.out.write("No variables found.\n");
    return;
  }
  const ArrayRecord* found = s.variables.find_array(name);
  if (found == nullptr) {
    s.out.print("Variable [%s] not found.\n", name.c_str());
    return;
  }
  const ArrayRecord& record = *found;
  std::string block = "found matrix = " + *record.name + "\n";
  block += "memory overflow file = ";
  block += record.on_file() ? record.overflow_file->path() : "(null)";
  block += "\ntotal elements = " + std::to_string(record.element_count) + "\n";
  block += "dimension count = " + std::to_string(record.dimension_count) + "\n";
  block += "dimensions:";
  for (uint32_t size : record.dimension_sizes) {
    block += ' ';
    block += std::to_string(size);
  }
  block += "\n";
  s.out.write(block);
}

void show_list_command(Session& s) {
  if (s.variables.empty()) {
    s.out.write("No variables found.\n");
    return;
  }
  s.variables.for_each([&](ArrayRecord& record) { s.out.print("[%s]\n", record.name->c_str()); });
}

}  // namespace gridwork

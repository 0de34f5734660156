#include "core/text.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace gridwork {

void trim(std::string& text) {
  size_t first = 0;
  while (first < text.size() && is_white_space(static_cast<unsigned char>(text[first]))) ++first;
  size_t last = text.size();
  while (last > first && is_white_space(static_cast<unsigned char>(text[last - 1]))) --last;
  // The tail goes first, since erasing the front would shift the text and leave last pointing
  // wrong.
  text.erase(last);
  text.erase(0, first);
}

void lower_case(std::string& text) {
  for (char& c : text) c = lower_case_of(c);
}

void cut_at_semicolon(std::string& text) {
  if (size_t semicolon = text.find(';'); semicolon != std::string::npos) text.resize(semicolon);
}

size_t edit_distance(std::string_view from, std::string_view to) {
  // One row of the table at a time: row[j] is the distance from the part of
  // `from` seen so far to the first j characters of `to`.
  std::vector<size_t> row(to.size() + 1);
  std::iota(row.begin(), row.end(), size_t{0});
  for (size_t i = 0; i < from.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i + 1;
    for (size_t j = 0; j < to.size(); ++j) {
      size_t replaced = diagonal + (from[i] == to[j] ? 0 : 1);
      diagonal = row[j + 1];
      row[j + 1] = std::min({replaced, row[j] + 1, row[j + 1] + 1});
    }
  }
  return row.back();
}

}  // namespace gridwork

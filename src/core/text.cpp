/*
 * Edits the caller's string in place, byte by byte and without regard to locale.
 */
#include "core/text.h"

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
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

void cut_at_semicolon(std::string& text) {
  if (size_t semicolon = text.find(';'); semicolon != std::string::npos) text.resize(semicolon);
}

}  // namespace gridwork

#pragma once
// Character classes and the small text edits that every floor shares.
#include <cstddef>
#include <string>
#include <string_view>

namespace gridwork {

// Tab, line feed, vertical tab, form feed, carriage return and blank. Inline:
// the scanner asks it of nearly every character.
inline bool is_white_space(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool is_opening_bracket(char c) { return c == '(' || c == '[' || c == '{'; }
inline bool is_closing_bracket(char c) { return c == ')' || c == ']' || c == '}'; }

// ASCII letters only: names are byte strings, not text of any locale.
inline char lower_case_of(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Removes leading and trailing white space.
void trim(std::string& text);
// Each letter by lower_case_of.
void lower_case(std::string& text);
// Drops the first ';' and everything after it.
void cut_at_semicolon(std::string& text);
// The fewest single-character insertions, deletions and replacements that
// turn one text into the other; letter case counts.
size_t edit_distance(std::string_view from, std::string_view to);

}  // namespace gridwork

/*
 * Turns a command-line argument into an option by lowering the letters of a copy and comparing it
 * with a small table of spellings.
 */
#include "driver/options.h"

#include <string>

#include "core/text.h"

namespace gridwork {

namespace {

struct Spelling {
  std::string_view text;  // in lower case
  Option option;
};

constexpr Spelling spellings[] = {
    {"-h", Option::help},         {"--help", Option::help},
    {"-v", Option::version},      {"-version", Option::version},
    {"--no-recall", Option::no_recall},
};

}  // namespace

Option option_of(std::string_view argument) {
  std::string folded(argument);
  lower_case(folded);
  // The whole argument must match: "-V" gives version, "-ver" gives none.
  for (const Spelling& spelling : spellings) {
    if (folded == spelling.text) return spelling.option;
  }
  return Option::none;
}

}  // namespace gridwork

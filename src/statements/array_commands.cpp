#include "statements/array_commands.h"

#include <string>

#include "compiler/lexicon.h"
#include "session.h"

namespace gridwork {

void delete_command(Session& s, std::string_view argument) {
  // An illegal name is still looked up: no array can bear it, and the error
  // is reported after the command.
  std::string name(extract_name(s, argument));
  s.variables.delete_array(name);
}

}  // namespace gridwork

// What both builds' terminal input share: the stream over the lines their
// editor reads.
#include "platform/terminal_input.h"

#include "platform/interrupt.h"

namespace gridwork {

TerminalInput::int_type TerminalInput::underflow() {
  if (gptr() == egptr()) {
    // A Ctrl-C that came while no line was being typed belongs to none.
    take_interrupt();
    if (!read_line(*editor_, hooks_, line_)) return traits_type::eof();
    setg(line_.data(), line_.data(), line_.data() + line_.size());
  }
  return traits_type::to_int_type(*gptr());
}

}  // namespace gridwork

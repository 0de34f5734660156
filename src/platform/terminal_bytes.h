#pragma once
// The bytes typed at a terminal, one at a time, in a wait that a Ctrl-C or
// a change of the terminal ends at once (the flags of platform/interrupt.h).
namespace gridwork {

// The next byte typed on a terminal: 1 with the byte, 0 at the end of the
// input, -1 on a failed read or when a request is pending, which stays so,
// 2 without a byte when a change of the terminal is noted, which stays so
// until taken. A request or a change that comes while it waits ends the
// wait at once.
int read_terminal_byte(int descriptor, unsigned char& byte);

}  // namespace gridwork

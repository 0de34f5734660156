#pragma once
// A Ctrl-C typed at a terminal asks the work in hand to stop instead of
// ending the process: the handler only notes the request, and the work
// looks at it where it can stop cleanly. Without catch_interrupts, SIGINT
// keeps the end it has (see end_signals.h) and no request is ever noted.
namespace gridwork {

// From now on SIGINT notes a request. Leaves alone a SIGINT that is ignored.
void catch_interrupts();

// Takes the pending request: true once for each noted one.
bool take_interrupt();
// Whether a request is pending, leaving it so; safe on any thread.
bool interrupt_pending();

// From now on a change of the terminal's size (SIGWINCH) and the continue
// after a stop (SIGCONT) are noted, for the line editor to follow.
void catch_terminal_changes();

enum TerminalChange { terminal_resized = 1, terminal_continued = 2 };
// Takes the changes noted since the last call, as TerminalChange bits.
int take_terminal_changes();

// The next byte typed on a terminal: 1 with the byte, 0 at the end of the
// input, -1 on a failed read or when a request is pending, which stays so,
// 2 without a byte when a change of the terminal is noted, which stays so
// until taken. A request or a change that comes while it waits ends the
// wait at once.
int read_terminal_byte(int descriptor, unsigned char& byte);

}  // namespace gridwork

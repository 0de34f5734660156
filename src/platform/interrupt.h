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
// Whether a change is noted, leaving it so.
bool terminal_change_pending();

}  // namespace gridwork

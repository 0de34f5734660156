#!/usr/bin/env python3
"""A signal that ends the program while its editor reads a line gives the
terminal back the modes the editor took from it: echo and whole lines.

    end_signal_test.py PROGRAM

Exit status 0 when every signal gives them back; otherwise what went wrong.
"""
import os
import resource
import signal
import sys
import termios

from pty_terminal import PROMPT, Terminal, expect, run_in_fresh_directory

END_SIGNALS = (signal.SIGTERM, signal.SIGHUP, signal.SIGALRM, signal.SIGQUIT, signal.SIGUSR1)
WHOLE_LINES_AND_ECHO = termios.ICANON | termios.ECHO


def local_modes(terminal):
    return termios.tcgetattr(terminal.fd)[3]


def ended_at_prompt(program, directory, signal_number):
    terminal = Terminal(program, directory)
    try:
        terminal.wait_for(PROMPT)
        # The prompt has been read, and the program shows nothing more until
        # it gets a key.
        terminal.wait_for_line_mode(False)
        os.kill(terminal.pid, signal_number)
        status = terminal.wait_for_end()
        name = signal.Signals(signal_number).name
        expect(status == -signal_number, f"{name}: the program ended with {status}")
        left = local_modes(terminal) & WHOLE_LINES_AND_ECHO
        expect(left == WHOLE_LINES_AND_ECHO,
               f"{name}: the terminal was left without "
               + " and ".join(mode for mode, bit in (("line mode", termios.ICANON),
                                                      ("echo", termios.ECHO)) if not left & bit))
    finally:
        terminal.kill()


def main(argv):
    if len(argv) != 2:
        print(f"usage: {argv[0]} PROGRAM", file=sys.stderr)
        return 2
    program = os.path.realpath(argv[1])
    # SIGQUIT would leave a core file.
    resource.setrlimit(resource.RLIMIT_CORE, (0, resource.getrlimit(resource.RLIMIT_CORE)[1]))

    def run(directory):
        for signal_number in END_SIGNALS:
            ended_at_prompt(program, directory, signal_number)

    return run_in_fresh_directory("end_signal_modes", run, "gridwork-terminal.")


if __name__ == "__main__":
    sys.exit(main(sys.argv))

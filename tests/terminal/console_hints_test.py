#!/usr/bin/env python3
"""The hints of the console, typed at a pseudo-terminal, and the same
statements from a file, which get none.

    console_hints_test.py PROGRAM DOC_DIR SCRIPT CASE
    console_hints_test.py --cases      (lists them)

DOC_DIR is the documentation directory the build installs into; SCRIPT a
transcript of the hinted statements, with its expected output beside it
(SCRIPT without .gw, plus .out). Each case starts the program in a fresh
empty directory. Keys are typed as tests/terminal/pty_terminal.py says:
never ahead of the program. Exit status 0 when the case holds; otherwise
what went wrong, with the screen so far.
"""
import fcntl
import os
import pty
import struct
import subprocess
import sys
import termios

from pty_terminal import (CONTINUATION, CTRL_C, GIVE_UP_SECONDS, PROMPT, Terminal, expect,
                          run_in_fresh_directory)


def session(program, directory, steps, status):
    """Runs the steps, a list of (line, texts it shows, prompt after), then
    quit, and expects the exit status."""
    terminal = Terminal(program, directory)
    try:
        terminal.wait_for(PROMPT)
        for line, shows, then in steps:
            terminal.enter(line, *shows, then=then)
        terminal.enter("quit", then="")
        expect(terminal.wait_for_end() == status, f"exit status is not {status}")
        return terminal.screen
    finally:
        terminal.kill()


def sign_and_settings(program, directory, doc_dir):
    """A sign before a power, and the settings after an iteration count
    error."""
    settings = "hint: _max_iterations is 100, _tolerance 1e-12; allow more iterations " \
               "(_max_iterations = 10000;) or loosen _tolerance"
    session(program, directory, [
        ("integ_a_simpson(x, 0, 3, exp(-x^2));",
         ["Iteration count error.", "hint: -x^2 is (-x)^2 here; write -(x^2) to negate the power",
          settings], PROMPT),
        ("integ_a_simpson(x, 0, 3, exp(-(x^2)));", ["Iteration count error.", settings], PROMPT),
        ("_max_iterations = 10000;", [], PROMPT),
        ("integ_a_simpson(x, 0, 3, exp(-(x^2)));", [" 0.886207"], PROMPT),
    ], status=1)


def open_statement(program, directory, doc_dir):
    """Keyword lines inside an open statement are statement text: each
    says so; Ctrl-C drops the statement."""
    still_open = "hint: the statement begun on line 1 is still open; end it with ';' or " \
                 "drop it with Ctrl-C"
    terminal = Terminal(program, directory)
    try:
        terminal.wait_for(PROMPT)
        terminal.enter("show arrays", then=CONTINUATION)
        for line in ("help", "quit", "exit", "show arrays."):
            terminal.enter(line, still_open, then=CONTINUATION)
        terminal.press(CTRL_C, echo=PROMPT)
        terminal.enter("add:", then=CONTINUATION)
        terminal.enter("exit", "hint: the column of values is still open; end it with endadd "
                       "or drop it with Ctrl-C", then=CONTINUATION)
        terminal.enter("endadd", " 0 ")
        mark = terminal.read_to
        terminal.enter("quit", then="")
        expect(terminal.wait_for_end() == 0, "exit status is not 0")
        expect("hint:" not in terminal.screen[mark:], "quit at the prompt drew a hint")
    finally:
        terminal.kill()


def unknown_names(program, directory, doc_dir):
    """A name before a bracket that is neither a function nor an array, and
    a mistyped function as the first word: the nearest functions."""
    session(program, directory, [
        ("foo(3);", ["Dimension is outside of array [foo].",
                     "hint: [foo] is neither a function nor an array; did you mean cos, floor, "
                     "log or mod?"], PROMPT),
        ("y = 1 + sqr(4);", ["hint: [sqr] is neither a function nor an array; did you mean "
                             "sqrt?"], PROMPT),
        ("sine x;", [" 0 ", "hint: [sine x] is a new variable, not a function call; did you "
                     "mean sin(...)?"], PROMPT),
    ], status=1)


def new_array_too_much(program, directory, doc_dir):
    """A result too large for the array its statement has just made."""
    session(program, directory, [
        ("create array: R[3, 3];", [], PROMPT),
        ("create array: v[3];", [], PROMPT),
        ("w = R * v;", ["Too much data for array [w].",
                        "hint: [w] was just made with one element; a result needs an array of "
                        "its shape first: create array: w[...];"], PROMPT),
    ], status=1)


def help_lines(program, directory, doc_dir):
    """help or ? on a line of its own: where the reference is installed."""
    reference = f"hint: the reference is {doc_dir}/language.md, examples in {doc_dir}/examples, " \
                "and man gridwork"
    session(program, directory, [
        ("help", [reference, "hint: the statement begun on line 1 is still open"], CONTINUATION),
        (";", [], PROMPT),
        ("?", [reference, "hint: the statement begun on line 3 is still open"], CONTINUATION),
        (";", ["Illegal variable name [?]."], PROMPT),
    ], status=1)


def from_a_file(program, directory, doc_dir, script):
    """The same statements from a file, standard output and error on a
    terminal: no hint, and the screen shows exactly the script's output."""
    with open(script[:-len(".gw")] + ".out", "rb") as f:
        expected = f.read().replace(b"\n", b"\r\n")
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    try:
        with open(script, "rb") as source:
            run = subprocess.Popen([program], cwd=directory, stdin=source, stdout=slave,
                                   stderr=slave)
        os.close(slave)
        slave = None
        screen = b""
        while True:
            try:
                data = os.read(master, 65536)
            except OSError:  # every writer has closed the terminal
                break
            if not data:
                break
            screen += data
        status = run.wait(timeout=GIVE_UP_SECONDS)
    finally:
        if slave is not None:
            os.close(slave)
        os.close(master)
    expect(b"hint:" not in screen, f"a hint from a file:\n{screen!r}")
    expect(screen == expected, f"the screen differs from the script's output:\n{screen!r}")
    expect(status == 1, f"exit status {status}, not 1")


CASES = {f.__name__: f for f in (sign_and_settings, open_statement, unknown_names,
                                 new_array_too_much, help_lines)}


def main(argv):
    cases = list(CASES) + ["from_a_file"]
    if argv[1:] == ["--cases"]:
        print(" ".join(cases))
        return 0
    if len(argv) != 5 or argv[4] not in cases:
        print(f"usage: {argv[0]} PROGRAM DOC_DIR SCRIPT {{{'|'.join(cases)}}}\n"
              f"       {argv[0]} --cases", file=sys.stderr)
        return 2
    program = os.path.realpath(argv[1])
    doc_dir, script, name = argv[2], os.path.realpath(argv[3]), argv[4]

    def run(directory):
        if name == "from_a_file":
            from_a_file(program, directory, doc_dir, script)
        else:
            CASES[name](program, directory, doc_dir)
        expect(os.listdir(directory) == [], f"files left: {os.listdir(directory)}")

    return run_in_fresh_directory(name, run, "gridwork-hints.")


if __name__ == "__main__":
    sys.exit(main(sys.argv))

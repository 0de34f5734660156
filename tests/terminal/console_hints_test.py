#!/usr/bin/env python3
"""The hints of the console, typed at a pseudo-terminal, and the same
statements from a file, which get none.

    console_hints_test.py PROGRAM DOC_DIR SCRIPT CASE

DOC_DIR is the documentation directory the build installs into; SCRIPT a
transcript of the hinted statements, with its expected output beside it
(SCRIPT without .gw, plus .out). Each case starts the program in a fresh
empty directory. Nothing is typed ahead: before each line the test waits
for the prompt after the last output and for the editor to be reading
(the terminal out of canonical mode), types the line, waits for its echo,
then types Enter. Exit status 0 when the case holds; otherwise what went
wrong, with the screen so far.
"""
import fcntl
import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

CTRL_C = "\x03"
PROMPT = "gw> "
CONTINUATION = "... "
# Generous: the waits end as soon as the awaited text shows; only a program
# that never shows it lets one run out.
PATIENCE = 60


class Failure(Exception):
    pass


class Terminal:
    """The program on a pseudo-terminal of 24 lines of 80 columns."""

    def __init__(self, program, directory):
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(directory)
            os.execve(program, [program], dict(os.environ, TERM="xterm"))
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        self.pid = pid
        self.fd = fd
        self.screen = ""  # everything shown so far, escape sequences and all
        self.read_to = 0  # what wait_for has matched up to
        self.status = None

    def _read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:  # the program has ended and the terminal is gone
            return False
        self.screen += data.decode("utf-8", "replace")
        return bool(data)

    def wait_for(self, text):
        """Waits until `text` is shown after what was matched before."""
        deadline = time.monotonic() + PATIENCE
        while True:
            found = self.screen.find(text, self.read_to)
            if found >= 0:
                self.read_to = found + len(text)
                return
            if time.monotonic() > deadline or not self._read(0.05) and self.ended():
                raise Failure(f"not shown: {text!r}; the screen after the last match:\n"
                              f"{self.screen[self.read_to:]!r}")

    def wait_until_reading(self):
        """Waits until the editor reads keys one by one: it has taken the
        terminal out of canonical mode."""
        deadline = time.monotonic() + PATIENCE
        while termios.tcgetattr(self.fd)[3] & termios.ICANON:
            if time.monotonic() > deadline or self.ended():
                raise Failure("the editor never read the keyboard")
            self._read(0.01)

    def enter(self, line, shows=(), then=PROMPT):
        """Types a line when the editor reads, Enter after its echo, and
        waits for each of `shows` and then the prompt after them."""
        self.wait_until_reading()
        os.write(self.fd, line.encode())
        self.wait_for(line)
        os.write(self.fd, b"\r")
        for text in shows:
            self.wait_for(text)
        self.wait_for(then)

    def press(self, key, then=PROMPT):
        self.wait_until_reading()
        os.write(self.fd, key.encode())
        self.wait_for(then)

    def ended(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid != 0:
                self.status = os.waitstatus_to_exitcode(status)
        return self.status is not None

    def wait_for_end(self):
        deadline = time.monotonic() + PATIENCE
        while not self.ended():
            if time.monotonic() > deadline:
                raise Failure("the program did not end")
            self._read(0.01)
        while self._read(0):
            pass
        return self.status

    def shown_since(self, mark):
        return self.screen[mark:]

    def kill(self):
        if not self.ended():
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


def expect(condition, what):
    if not condition:
        raise Failure(what)


def session(program, directory, steps, status):
    """Runs the steps, a list of (line, texts it shows, prompt after), then
    quit, and expects the exit status."""
    terminal = Terminal(program, directory)
    try:
        terminal.wait_for(PROMPT)
        for line, shows, then in steps:
            terminal.enter(line, shows, then)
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
            terminal.enter(line, [still_open], CONTINUATION)
        terminal.press(CTRL_C)
        terminal.enter("add:", then=CONTINUATION)
        terminal.enter("exit", ["hint: the column of values is still open; end it with endadd "
                                "or drop it with Ctrl-C"], CONTINUATION)
        terminal.enter("endadd", [" 0 "])
        mark = terminal.read_to
        terminal.enter("quit", then="")
        expect(terminal.wait_for_end() == 0, "exit status is not 0")
        expect("hint:" not in terminal.shown_since(mark), "quit at the prompt drew a hint")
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
        status = run.wait(timeout=PATIENCE)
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
    if len(argv) != 5 or argv[4] not in cases:
        print(f"usage: {argv[0]} PROGRAM DOC_DIR SCRIPT {{{'|'.join(cases)}}}", file=sys.stderr)
        return 2
    program = os.path.realpath(argv[1])
    doc_dir, script, name = argv[2], os.path.realpath(argv[3]), argv[4]
    directory = tempfile.mkdtemp(prefix="gridwork-hints.")
    try:
        if name == "from_a_file":
            from_a_file(program, directory, doc_dir, script)
        else:
            CASES[name](program, directory, doc_dir)
        expect(os.listdir(directory) == [], f"files left: {os.listdir(directory)}")
    except Failure as failure:
        print(f"FAILED: {name}: {failure}")
        return 1
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

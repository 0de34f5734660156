#!/usr/bin/env python3
"""Drives the program through a pseudo-terminal, as someone at the keyboard.

    terminal_test.py PROGRAM CASE
    terminal_test.py --cases      (lists them)

Each case starts the program in a fresh empty directory with the terminal
as its standard input, output and error, types at it and reads the screen.
Exit status 0 when the case holds; otherwise what went wrong, with the
screen so far.

A key is typed only once the program is ready for it, never ahead: a key
typed while the terminal is still in line mode, before the editor reads,
is echoed twice, and a Ctrl-D then is lost. So before a key that acts on
the line being read, the case waits for what the key before caused (the
echo, the output, the prompt after it) and then for the terminal to leave
line mode. GRIDWORK_TERMINAL_WRAPPER, when set, is a command put before
the program, such as "strace -f -o /dev/null", which slows it down as a
busy machine would; tests/terminal/run_slowed.sh runs every case so.
"""
import fcntl
import os
import pty
import select
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

UP = "\x1b[A"
TAB = "\t"
CTRL_C = "\x03"
CTRL_D = "\x04"
PROMPT = "gw> "
CONTINUATION = "... "
SCREEN_COLUMNS = 80
WRAPPER = shlex.split(os.environ.get("GRIDWORK_TERMINAL_WRAPPER", ""))
# Long enough for a program slowed down many times over; a case that waits
# this long has failed.
GIVE_UP_SECONDS = 60


class Failure(Exception):
    pass


class Terminal:
    """The program on a pseudo-terminal of 24 lines of 80 columns."""

    def __init__(self, program, directory):
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(directory)
            # The terminal model the editor is told of; sanitizer settings pass.
            command = WRAPPER + [program]
            os.execvpe(command[0], command, dict(os.environ, TERM="xterm"))
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, SCREEN_COLUMNS, 0, 0))
        self.pid = pid
        self.fd = fd
        self.screen = ""  # everything shown so far, escape sequences and all
        self.read_to = 0  # what wait_for has matched up to
        self.status = None

    def type(self, keys):
        """Types at once, whatever the program is doing."""
        os.write(self.fd, keys.encode())

    def in_line_mode(self):
        return bool(termios.tcgetattr(self.fd)[3] & termios.ICANON)

    def wait_until(self, condition, what):
        """Until `condition()` holds, reading the screen meanwhile."""
        deadline = time.monotonic() + GIVE_UP_SECONDS
        while not condition():
            if time.monotonic() > deadline or not self._read(0.01) and self.ended():
                raise Failure(f"never came: {what}; the screen after the last match:\n"
                              f"{self.screen[self.read_to:]!r}")

    def wait_for_line_mode(self, wanted):
        """Until the terminal is in line mode (the editor has handed over
        the line it read) or out of it (the editor reads key by key)."""
        self.wait_until(lambda: self.in_line_mode() == wanted,
                        "line mode" if wanted else "the editor reading keys")

    def press(self, keys, echo=None):
        """Types `keys` once the editor reads, and waits for their echo:
        `echo`, or else the keys as the last row of the screen shows them."""
        self.wait_for_line_mode(False)
        self.type(keys)
        self.wait_for(echo if echo is not None else last_row(keys))

    def enter(self, line, *shows, then=PROMPT, echo=None):
        """Types a line and Enter once the editor reads, and waits for its
        echo, for the texts it `shows` in turn and for the prompt after them."""
        self.press(line, echo)
        self.type("\r")
        for text in shows:
            self.wait_for(text)
        self.wait_for(then)

    def _read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:  # the program has ended and the terminal is gone
            return False
        self.screen += data.decode("ascii", "replace")
        return bool(data)

    def wait_for(self, text, timeout=GIVE_UP_SECONDS):
        """Seconds until `text` is shown after what was matched before."""
        start = time.monotonic()
        while True:
            found = self.screen.find(text, self.read_to)
            if found >= 0:
                self.read_to = found + len(text)
                return time.monotonic() - start
            left = timeout - (time.monotonic() - start)
            if left <= 0 or not self._read(min(left, 0.01)) and self.ended():
                raise Failure(f"not shown: {text!r}; the screen after the last match:\n"
                              f"{self.screen[self.read_to:]!r}")

    def ended(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid != 0:
                self.status = os.waitstatus_to_exitcode(status)
        return self.status is not None

    def wait_for_end(self, timeout=GIVE_UP_SECONDS):
        deadline = time.monotonic() + timeout
        while not self.ended():
            if time.monotonic() > deadline:
                raise Failure("the program did not end")
            self._read(0.01)
        while self._read(0):
            pass
        return self.status

    def kill(self):
        if not self.ended():
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


def last_row(line):
    """What the editor's echo of `line` shows on the screen's last row: a
    line that runs past the right edge goes on in the next row, after the
    editor's own moves."""
    shown = len(PROMPT) + len(line)
    if shown <= SCREEN_COLUMNS:
        return line
    return line[shown // SCREEN_COLUMNS * SCREEN_COLUMNS - len(PROMPT):]


def expect(condition, what):
    if not condition:
        raise Failure(what)


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def work_files(directory):
    return sorted(name for name in os.listdir(directory) if name != "log.txt")


def recall_and_history(program, directory):
    """Up and Enter runs a line again; the editor's lines reach the history
    file exactly as the same lines from a pipe, the long one in its pieces,
    and nothing of the prompts or editing does."""
    long_line = "b = " + "1 + " * 30 + "1;"
    terminal = Terminal(program, directory)
    try:
        terminal.wait_for(PROMPT)
        terminal.enter("open history file: log.txt")
        terminal.enter("print: 6 * 7", " 42")
        # The line comes back drawn anew after the prompt.
        terminal.enter(UP, " 42", echo=PROMPT + "print: 6 * 7")
        terminal.enter("a = 1 +", then=CONTINUATION)
        terminal.enter("2;")
        terminal.enter(long_line, "Maximum line legth exceeded.")
        terminal.enter("a;", " 3")
        terminal.enter("close history file.")
        terminal.press(CTRL_D, echo="")
        expect(terminal.wait_for_end() == 1, "exit status after an error report is not 1")
    finally:
        terminal.kill()
    typed = read_file(os.path.join(directory, "log.txt"))

    piped = os.path.join(directory, "piped")
    os.mkdir(piped)
    lines = ["open history file: log.txt", "print: 6 * 7", "print: 6 * 7", "a = 1 +", "2;",
             long_line, "a;", "close history file."]
    run = subprocess.run([program], cwd=piped, input="".join(l + "\n" for l in lines).encode(),
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    expect(run.returncode == 1, f"piped run ended with {run.returncode}")
    expect(typed == read_file(os.path.join(piped, "log.txt")),
           f"history file differs from the piped run's:\n{typed!r}")


def completion(program, directory):
    """Tab completes a function name, an array name and a command keyword."""
    terminal = Terminal(program, directory)
    try:
        terminal.wait_for(PROMPT)
        terminal.enter("open history file: log.txt")
        terminal.enter("create array: velocity[2];")
        terminal.enter("velocity = 1.44, 6.25;")
        # The editor draws a completion with moves of the cursor, so only
        # what is typed between the Tabs shows as it was typed.
        terminal.press("sq")
        terminal.press(TAB + "(vel", echo="(vel")
        terminal.enter(TAB + ");", " 1.2 ", " 2.5 ", echo=");")
        terminal.press("delete_all_a")
        terminal.enter(TAB, echo="rrays.")
        terminal.enter("close history file.")
        terminal.enter("quit", then="")
        expect(terminal.wait_for_end() == 0, "exit status is not 0")
    finally:
        terminal.kill()
    log = read_file(os.path.join(directory, "log.txt")).decode()
    expect("sqrt(velocity);\n" in log and "delete_all_arrays.\n" in log,
           f"completed lines not as expected:\n{log}")


def interrupt_product(program, directory):
    """Ctrl-C inside products of 3000 by 3000 arrays held in files
    stops it and returns to the prompt; the arrays made before are intact
    and the product's work file is gone."""
    terminal = Terminal(program, directory)
    try:
        terminal.wait_for(PROMPT)
        terminal.enter("x = 5;")
        terminal.enter("create array: a[3000, 3000];")
        terminal.enter("create array: b[3000, 3000];")
        files_before = work_files(directory)
        expect(len(files_before) == 2, f"files of a and b: {files_before}")
        # Several products, so that the statement is still at work when the
        # Ctrl-C comes, on any number of cores. The first product's work
        # file shows that it is under way.
        terminal.press("c = a * b * a * b * a * b * a * b;")
        terminal.type("\r")
        terminal.wait_until(lambda: len(work_files(directory)) > len(files_before),
                            "the product's work file")
        sent = time.monotonic()
        terminal.type(CTRL_C)
        terminal.wait_for("Interrupted.")
        terminal.wait_for(PROMPT)
        delay = time.monotonic() - sent
        print(f"back at the prompt {delay * 1000:.0f} ms after the Ctrl-C")
        # Bounded loosely: a product that missed the interrupt would run on
        # for minutes. bench/interrupt_delay.py measures the delay itself.
        expect(delay < 2, f"the product stopped only after {delay:.2f} s")
        expect(work_files(directory) == files_before,
               f"files after the interrupt: {work_files(directory)}")
        terminal.enter("print: x, a[3000, 3000]", " 5 ", " 0 ")
        terminal.enter("quit", then="")
        expect(terminal.wait_for_end() == 1, "exit status after the report is not 1")
        expect(work_files(directory) == [], f"files left: {work_files(directory)}")
    finally:
        terminal.kill()


def prompt_interrupt_and_end(program, directory):
    """Ctrl-C at the prompt discards the open statement, or the open column
    of values; Ctrl-D on an empty line ends the run."""
    terminal = Terminal(program, directory)
    try:
        terminal.wait_for(PROMPT)
        terminal.enter("y = 1 +", then=CONTINUATION)
        terminal.press(CTRL_C, echo="^C")
        terminal.wait_for(PROMPT)
        terminal.enter("y = 2;")
        terminal.enter("add into: y", then=CONTINUATION)
        terminal.enter("5", then=CONTINUATION)
        terminal.press("partly typed")
        terminal.type(CTRL_C)
        terminal.wait_for("^C")
        terminal.wait_for(PROMPT)
        terminal.enter("y;", " 2 ")
        terminal.press(CTRL_D, echo="")
        expect(terminal.wait_for_end() == 0, "exit status is not 0")
    finally:
        terminal.kill()


def interrupt_column_value(program, directory):
    """Ctrl-C while a value line of a column is computed ends the line with
    the report and drops the column: its target keeps its value, the lines
    after it are read as commands again, and the value's work file is gone."""
    terminal = Terminal(program, directory)
    try:
        terminal.wait_for(PROMPT)
        terminal.enter("y = 2;")
        terminal.enter("create array: a[3000, 3000];")
        terminal.enter("create array: b[3000, 3000];")
        files_before = work_files(directory)
        terminal.enter("add into: y", then=CONTINUATION)
        terminal.enter("5", then=CONTINUATION)
        terminal.press("a * b * a * b * a * b * a * b")
        terminal.type("\r")
        terminal.wait_until(lambda: len(work_files(directory)) > len(files_before),
                            "the product's work file")
        terminal.type(CTRL_C)
        terminal.wait_for("Interrupted.")
        terminal.wait_for(PROMPT)
        expect(work_files(directory) == files_before,
               f"files after the interrupt: {work_files(directory)}")
        terminal.enter("y;", " 2 ")
        terminal.enter("quit", then="")
        expect(terminal.wait_for_end() == 1, "exit status after the report is not 1")
    finally:
        terminal.kill()


CASES = {f.__name__: f for f in (recall_and_history, completion, interrupt_product,
                                 prompt_interrupt_and_end, interrupt_column_value)}


def main(argv):
    if argv[1:] == ["--cases"]:
        print(" ".join(CASES))
        return 0
    if len(argv) != 3 or argv[2] not in CASES:
        print(f"usage: {argv[0]} PROGRAM {{{'|'.join(CASES)}}}\n"
              f"       {argv[0]} --cases", file=sys.stderr)
        return 2
    program = os.path.realpath(argv[1])
    directory = tempfile.mkdtemp(prefix="gridwork-terminal.")
    case = CASES[argv[2]]
    try:
        case(program, directory)
    except Failure as failure:
        print(f"FAILED: {argv[2]}: {failure}")
        return 1
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Drives the program through a pseudo-terminal, as someone at the keyboard.

    terminal_test.py PROGRAM CASE

Each case starts the program in a fresh empty directory with the terminal
as its standard input, output and error, types at it and reads the screen.
Exit status 0 when the case holds; otherwise what went wrong, with the
screen so far.
"""
import fcntl
import os
import pty
import re
import select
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


class Failure(Exception):
    pass


class Terminal:
    """The program on a pseudo-terminal of 24 lines of 80 columns."""

    def __init__(self, program, directory):
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(directory)
            # The terminal model the editor is told of; sanitizer settings pass.
            os.execve(program, [program], dict(os.environ, TERM="xterm"))
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        self.pid = pid
        self.fd = fd
        self.screen = ""  # everything shown so far, escape sequences and all
        self.read_to = 0  # what wait_for has matched up to
        self.status = None

    def type(self, keys):
        os.write(self.fd, keys.encode())

    def enter(self, line, then=PROMPT):
        """Types a line and Enter, and waits for the prompt that follows."""
        self.type(line + "\r")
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

    def wait_for(self, text, timeout=20):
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

    def wait_for_end(self, timeout=20):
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
        terminal.type("print: 6 * 7\r")
        terminal.wait_for(" 42")
        terminal.type(UP + "\r")
        terminal.wait_for(" 42")
        terminal.enter("a = 1 +", then=CONTINUATION)
        terminal.enter("2;")
        terminal.type(long_line + "\r")
        terminal.wait_for("Maximum line legth exceeded.")
        terminal.type("a;\r")
        terminal.wait_for(" 3")
        terminal.enter("close history file.")
        terminal.type(CTRL_D)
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
        terminal.type("sq" + TAB + "(vel" + TAB + ");\r")
        terminal.wait_for(" 1.2 ")
        terminal.wait_for(" 2.5 ")
        terminal.wait_for(PROMPT)
        terminal.enter("delete_all_a" + TAB)
        terminal.enter("close history file.")
        terminal.type("quit\r")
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
        # Ctrl-C comes, on any number of cores.
        terminal.type("c = a * b * a * b * a * b * a * b;\r")
        time.sleep(0.5)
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
        terminal.type("print: x, a[3000, 3000]\r")
        terminal.wait_for(" 5 ")
        terminal.wait_for(" 0 ")
        terminal.type("quit\r")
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
        terminal.type(CTRL_C)
        terminal.wait_for(PROMPT)
        terminal.enter("y = 2;")
        terminal.enter("add into: y", then=CONTINUATION)
        terminal.enter("5", then=CONTINUATION)
        terminal.type("partly typed" + CTRL_C)
        terminal.wait_for(PROMPT)
        terminal.type("y;\r")
        terminal.wait_for(" 2 ")
        terminal.type(CTRL_D)
        expect(terminal.wait_for_end() == 0, "exit status is not 0")
    finally:
        terminal.kill()


CASES = {f.__name__: f for f in (recall_and_history, completion, interrupt_product,
                                 prompt_interrupt_and_end)}


def main(argv):
    if len(argv) != 3 or argv[2] not in CASES:
        print(f"usage: {argv[0]} PROGRAM {{{'|'.join(CASES)}}}", file=sys.stderr)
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

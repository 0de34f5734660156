"""The program on a pseudo-terminal, driven as someone at the keyboard.

A key is typed only once the program is ready for it, never ahead: a key
typed while the terminal is still in line mode, before the editor reads,
is echoed twice, and a Ctrl-D then is lost. So before a key that acts on
the line being read, a case waits for what the key before caused (the
echo, the output, the prompt after it) and then for the terminal to leave
line mode. GRIDWORK_TERMINAL_WRAPPER, when set, is a command put before
the program, such as "strace -f -o /dev/null", which slows it down as a
busy machine would; tests/terminal/run_slowed.sh runs the cases so.
"""
import codecs
import fcntl
import os
import pty
import select
import shlex
import signal
import shutil
import sys
import struct
import tempfile
import termios
import time

LEFT = "\x1b[D"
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


def expect(condition, what):
    if not condition:
        raise Failure(what)


def last_row(line):
    """What the editor's echo of `line` shows on the screen's last row: a
    line that runs past the right edge goes on in the next row, after the
    editor's own moves."""
    shown = len(PROMPT) + len(line)
    if shown <= SCREEN_COLUMNS:
        return line
    return line[shown // SCREEN_COLUMNS * SCREEN_COLUMNS - len(PROMPT):]


# A directory under a device can never be made: no lasting recall.
NO_RECALL = "/dev/null/gridwork-tests"


def set_size(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


class Terminal:
    """The program on a pseudo-terminal of 24 lines of 80 columns, started
    in `directory` with `arguments` and `environment` (this process's when
    none), told the terminal is an xterm."""

    def __init__(self, program, directory, arguments=(), environment=None):
        # Without an environment of the case's own, no lasting recall in the
        # home of whoever runs the tests.
        if environment is None:
            environment = dict(os.environ, XDG_STATE_HOME=NO_RECALL)
        env = dict(environment, TERM="xterm")
        pid, fd = pty.fork()
        if pid == 0:
            # The size is the terminal's before the program can ask for it.
            set_size(0, 24, SCREEN_COLUMNS)
            os.chdir(directory)
            command = WRAPPER + [program, *arguments]
            os.execvpe(command[0], command, env)
        self.pid = pid
        self.fd = fd
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.screen = ""  # everything shown so far, escape sequences and all
        self.read_to = 0  # what wait_for has matched up to
        self.status = None

    def resize(self, rows, columns):
        set_size(self.fd, rows, columns)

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
        self.screen += self.decoder.decode(data)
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
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


def run_in_fresh_directory(name, run, prefix):
    """Runs `run(directory)` in a fresh empty directory, which goes
    afterwards. The exit status: 0 when it holds, otherwise 1 after what
    went wrong."""
    directory = tempfile.mkdtemp(prefix=prefix)
    try:
        run(directory)
    except Failure as failure:
        print(f"FAILED: {name}: {failure}")
        return 1
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    return 0


def run_case_command(argv, cases, prefix):
    """The command line of a file of cases, `NAME PROGRAM CASE` or
    `NAME --cases`: runs `cases[CASE](program, directory)` in a fresh
    directory, or lists the cases."""
    if argv[1:] == ["--cases"]:
        print(" ".join(cases))
        return 0
    if len(argv) != 3 or argv[2] not in cases:
        print(f"usage: {argv[0]} PROGRAM {{{'|'.join(cases)}}}\n"
              f"       {argv[0]} --cases", file=sys.stderr)
        return 2
    program = os.path.realpath(argv[1])
    return run_in_fresh_directory(argv[2], lambda directory: cases[argv[2]](program, directory),
                                  prefix)

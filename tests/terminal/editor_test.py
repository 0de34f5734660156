#!/usr/bin/env python3
"""Drives the console's line editor through a pseudo-terminal.

    editor_test.py PROGRAM CASE
    editor_test.py --cases      (lists them)

Each case starts the program in a fresh empty directory with a terminal as
its standard input, output and error. Keys are typed as
tests/terminal/pty_terminal.py says: never ahead of the program. Exit
status 0 when the case holds; otherwise what went wrong, with the screen so
far.
"""
import os
import signal
import stat
import subprocess
import sys
import termios

from pty_terminal import CTRL_D, LEFT, PROMPT, TAB, UP, Terminal, expect, run_case_command

PASTE_START = "\x1b[200~"
PASTE_END = "\x1b[201~"


def start(program, directory, arguments=(), environment=None):
    """The program on a terminal in UTF-8, its lasting recall in the case's
    directory, never the user's own."""
    env = dict(os.environ, LANG="C.UTF-8", XDG_STATE_HOME=os.path.join(directory, "state"))
    env.pop("LC_ALL", None)
    env.pop("LC_CTYPE", None)
    env.update(environment or {})
    return Terminal(program, directory, arguments, env)


def piped(program, directory, script, arguments=()):
    """The same script from a pipe: standard output, error and status."""
    run = subprocess.run([program, *arguments], cwd=directory, input=script.encode(),
                         capture_output=True)
    return run.stdout, run.stderr, run.returncode


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def utf8_round_trip(program, directory):
    """Characters beyond ASCII reach the program as the bytes typed, with the
    cursor moving over whole characters; a name of them is refused as from
    a file; numbers keep their decimal point."""
    terminal = start(program, directory)
    try:
        terminal.wait_for(PROMPT)
        terminal.enter("open history file: log.txt")
        terminal.enter('print: "Größe in m²:", 5.5')
        # Two characters to the left is before the "€", whatever its bytes.
        terminal.press('print: "ö€"', echo='"ö€"')
        terminal.press(LEFT + LEFT, echo="")
        terminal.press("x", echo="")
        terminal.press("\r", echo=PROMPT)
        terminal.enter("größe = 3;")
        terminal.enter("close history file.")
        terminal.press(CTRL_D, echo="")
        terminal.wait_for_end()
    finally:
        terminal.kill()
    typed = read_file(os.path.join(directory, "log.txt"))
    expect(b'"\xc3\xb6x\xe2\x82\xac"' in typed, f"the edited line is not as typed:\n{typed!r}")

    from_file = os.path.join(directory, "from_file")
    os.mkdir(from_file)
    lines = ["open history file: log.txt", 'print: "Größe in m²:", 5.5', 'print: "öx€"',
             "größe = 3;", "close history file."]
    piped(program, from_file, "".join(line + "\n" for line in lines))
    expect(typed == read_file(os.path.join(from_file, "log.txt")),
           f"the typed run's history file differs from the piped run's:\n{typed!r}")
    expect("Größe in m²: 5.5".encode() in typed, f"the string is not intact:\n{typed!r}")


def bracketed_paste(program, directory):
    """The editor asks the terminal to mark pasted text and puts it in the
    line as it is: a Tab in it completes nothing. Each pasted line runs as a
    typed line; the marking is switched off at the end."""
    terminal = start(program, directory)
    try:
        terminal.wait_for("\x1b[?2004h")
        terminal.wait_for(PROMPT)
        terminal.enter("open history file: log.txt")
        terminal.enter("create array: velocity[1];")
        terminal.press(PASTE_START + "zz = ve" + TAB + "* 2;\rprint: 6 * 7\r" + PASTE_END,
                       echo="")
        terminal.wait_for(PROMPT + "print: 6 * 7")
        terminal.wait_for(" 42")
        terminal.wait_for(PROMPT)
        terminal.enter("close history file.")
        terminal.press(CTRL_D, echo="")
        terminal.wait_for_end()
        expect(terminal.screen.rfind("\x1b[?2004l") > terminal.screen.rfind("\x1b[?2004h"),
               "the marking of pasted text is not switched off at the end")
    finally:
        terminal.kill()
    log = read_file(os.path.join(directory, "log.txt"))
    expect(b"zz = ve\t* 2;\nprint: 6 * 7\n" in log, f"pasted lines not as pasted:\n{log!r}")


def listing_width_after_resize(program, directory):
    """Tab lists the candidates in rows as wide as the terminal, after the
    window is made narrower too; a special function's open bracket lists
    the form of its call."""
    terminal = start(program, directory)
    candidates = ["abs", "arccos", "arcsin", "arctan", "arctan4", "arctan_4"]
    try:
        terminal.wait_for(PROMPT)
        terminal.press("x = a", echo="x = a")
        terminal.press(TAB, echo="\n" + "  ".join(candidates) + "\r\n")
        terminal.wait_for(PROMPT + "x = a")
        # The kernel signals the change to the program with SIGWINCH.
        terminal.resize(24, 30)
        terminal.press(TAB, echo="\nabs  arccos  arcsin  arctan\r\narctan4  arctan_4\r\n")
        terminal.wait_for(PROMPT + "x = a")
        terminal.press("\x15", echo="")  # Ctrl-U: the line is emptied
        terminal.press("root_newton(", echo="root_newton(")
        terminal.press(TAB, echo="root_newton(variable, start, expression, derivative)\r\n")
        terminal.wait_for(PROMPT + "root_newton(")
    finally:
        terminal.kill()


def stop_and_continue(program, directory):
    """After a stop, the shell's modes on the terminal meanwhile, and a
    continue, the editor takes the terminal back and shows the line again;
    what is typed next is echoed once."""
    terminal = start(program, directory)
    try:
        terminal.wait_for(PROMPT)
        terminal.press("x = 1", echo="x = 1")
        os.kill(terminal.pid, signal.SIGSTOP)
        _, status = os.waitpid(terminal.pid, os.WUNTRACED)
        expect(os.WIFSTOPPED(status), "the program did not stop")
        # What a shell does while it has the terminal: line mode and echo.
        modes = termios.tcgetattr(terminal.fd)
        modes[3] |= termios.ICANON | termios.ECHO
        termios.tcsetattr(terminal.fd, termios.TCSANOW, modes)
        os.kill(terminal.pid, signal.SIGCONT)
        terminal.wait_for(PROMPT + "x = 1")
        terminal.press("2;", echo="2;")
        terminal.press("\r", echo=PROMPT)
        terminal.enter("print: x")
        expect(" 12 " in terminal.screen and "22" not in terminal.screen,
               f"not echoed once:\n{terminal.screen!r}")
        terminal.press(CTRL_D, echo="")
        expect(terminal.wait_for_end() == 0, "exit status is not 0")
    finally:
        terminal.kill()


def lasting_recall(program, directory):
    """A line typed in one run is recalled with Up in the next, from a file
    of the user's alone; with --no-recall nothing is kept or recalled; where
    no file can be made there is no lasting recall, without a word."""
    state = os.path.join(directory, "state")
    recall_file = os.path.join(state, "gridwork", "history")

    def run(arguments, lines, recalled="", state_home=state):
        """Types Up and Enter, then the lines; the screen of the run."""
        terminal = start(program, directory, arguments, {"XDG_STATE_HOME": state_home})
        try:
            terminal.wait_for(PROMPT)
            terminal.press(UP, echo=recalled)
            terminal.press("\r", echo=PROMPT)
            for line in lines:
                terminal.enter(line)
            terminal.press(CTRL_D, echo="")
            expect(terminal.wait_for_end() == 0, f"exit status is not 0:\n{terminal.screen!r}")
        finally:
            terminal.kill()
        return terminal.screen

    run([], ["x = 5;", "print: 6 * 7"])
    kept = b"x = 5;\nprint: 6 * 7\n"
    expect(read_file(recall_file) == kept, f"kept lines: {read_file(recall_file)!r}")
    expect(stat.S_IMODE(os.stat(recall_file).st_mode) == 0o600, "the file is not the user's alone")
    expect(stat.S_IMODE(os.stat(os.path.dirname(recall_file)).st_mode) == 0o700,
           "the directory is not the user's alone")
    # The line recalled and run again is kept once.
    expect(" 42" in run([], [], recalled="print: 6 * 7"), "the recalled line did not run")
    expect(" 42" not in run(["--no-recall"], ["print: 1"]), "--no-recall recalled a line")
    expect(read_file(recall_file) == kept, f"kept lines: {read_file(recall_file)!r}")
    # A state directory under a plain file can never be made.
    blocked = os.path.join(directory, "plain_file")
    with open(blocked, "w"):
        pass
    screen = run([], ["print: 2"], state_home=os.path.join(blocked, "state"))
    expect(screen.count("\r\n 2 ") == 1 and "gridwork:" not in screen,
           f"a run without a recall file is not as usual:\n{screen!r}")


def ignored_argument(program, directory):
    """An argument that is not an option is noted before the banner at a
    terminal; from a pipe it is ignored without a word. Options are known
    in any letter case."""
    terminal = start(program, directory, ["script.gw", "-V"])
    try:
        terminal.wait_for("gridwork: 'script.gw' is not read; run a script with: gridwork < script.gw"
                          "\r\n")
        terminal.wait_for("GRIDWORK")
        terminal.wait_for("GRIDWORK")
        terminal.wait_for(PROMPT)
        terminal.press(CTRL_D, echo="")
        expect(terminal.wait_for_end() == 0, "exit status is not 0")
    finally:
        terminal.kill()
    expect(terminal.screen.count("is not read") == 1, "a note for an option")
    out, err, _ = piped(program, directory, "print: 1\n", ["script.gw"])
    expect(err == b"" and out == piped(program, directory, "print: 1\n")[0],
           f"from a pipe the argument changed the run: {err!r}")
    usage = piped(program, directory, "", ["-h"])[0]
    for spelling in ("-H", "--HELP", "--Help"):
        expect(piped(program, directory, "", [spelling])[0] == usage, f"{spelling} is not -h")


CASES = {f.__name__: f for f in (utf8_round_trip, bracketed_paste, listing_width_after_resize,
                                 stop_and_continue, lasting_recall, ignored_argument)}


def main(argv):
    return run_case_command(argv, CASES, "gridwork-editor.")


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Drives the program through a pseudo-terminal, as someone at the keyboard.

    terminal_test.py PROGRAM CASE
    terminal_test.py --cases      (lists them)

Each case starts the program in a fresh empty directory with the terminal
as its standard input, output and error, types at it and reads the screen.
Exit status 0 when the case holds; otherwise what went wrong, with the
screen so far.

Keys are typed as tests/terminal/pty_terminal.py says: never ahead of the
program.
"""
import os
import subprocess
import sys

from pty_terminal import (CONTINUATION, CTRL_C, CTRL_D, PROMPT, TAB, UP, Terminal, expect,
                          run_case_command)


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


def interrupt_products(terminal, directory, line):
    """Enters a line of several products, so that it is still at work when
    the Ctrl-C comes on any number of cores, and types the Ctrl-C once the
    first product's work file shows that it is under way. The report and the
    prompt follow, and the work files are gone: a line that missed the
    interrupt would have run to its end and left its result's file
    (bench/interrupt_delay.py measures the delay itself)."""
    files_before = work_files(directory)
    terminal.press(line)
    terminal.type("\r")
    terminal.wait_until(lambda: len(work_files(directory)) > len(files_before),
                        "the product's work file")
    terminal.type(CTRL_C)
    terminal.wait_for("Interrupted.")
    terminal.wait_for(PROMPT)
    expect(work_files(directory) == files_before,
           f"files after the interrupt: {work_files(directory)}")


def interrupt_product(program, directory):
    """Ctrl-C inside products of 3000 by 3000 arrays held in files
    stops it and returns to the prompt; the arrays made before are intact
    and the product's work file is gone."""
    terminal = Terminal(program, directory)
    try:
        terminal.wait_for(PROMPT)
        terminal.enter("x = 5;")
        # The target is made before the product, and stays: here, ahead.
        terminal.enter("c = 0;")
        files_before = len(work_files(directory))  # x's and c's, where every array is on file
        terminal.enter("create array: a[3000, 3000];")
        terminal.enter("create array: b[3000, 3000];")
        expect(len(work_files(directory)) == files_before + 2,
               f"files of a and b: {work_files(directory)}")
        interrupt_products(terminal, directory, "c = a * b * a * b * a * b * a * b;")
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
        terminal.enter("add into: y", then=CONTINUATION)
        terminal.enter("5", then=CONTINUATION)
        interrupt_products(terminal, directory, "a * b * a * b * a * b * a * b")
        terminal.enter("y;", " 2 ")
        terminal.enter("quit", then="")
        expect(terminal.wait_for_end() == 1, "exit status after the report is not 1")
    finally:
        terminal.kill()


CASES = {f.__name__: f for f in (recall_and_history, completion, interrupt_product,
                                 prompt_interrupt_and_end, interrupt_column_value)}


def main(argv):
    return run_case_command(argv, CASES, "gridwork-terminal.")


if __name__ == "__main__":
    sys.exit(main(sys.argv))

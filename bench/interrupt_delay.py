#!/usr/bin/env python3
"""How long a Ctrl-C takes to bring the prompt back from inside products of
3000 by 3000 arrays held in files, typed at a pseudo-terminal at moments
spread over the statement's first second. The statement chains several
products, since one takes about half a second on many cores.

    bench/interrupt_delay.py PROGRAM [RUNS]
"""
import os
import random
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "terminal"))
from pty_terminal import CTRL_C, PROMPT, Terminal  # noqa: E402


def one_delay(program, directory, wait):
    terminal = Terminal(program, directory)
    try:
        terminal.wait_for(PROMPT)
        terminal.enter("create array: a[3000, 3000];")
        terminal.enter("create array: b[3000, 3000];")
        terminal.press("c = a * b * a * b * a * b * a * b;")
        terminal.type("\r")
        # Back in line mode once the editor has handed over the line: the
        # statement's first second starts there, however slow the machine.
        terminal.wait_for_line_mode(True)
        time.sleep(wait)
        sent = time.monotonic()
        terminal.type(CTRL_C)
        terminal.wait_for("Interrupted.")
        terminal.wait_for(PROMPT)
        return time.monotonic() - sent
    finally:
        terminal.kill()


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    program = os.path.realpath(argv[1])
    runs = int(argv[2]) if len(argv) == 3 else 20
    delays = []
    for _ in range(runs):
        directory = tempfile.mkdtemp(prefix="gridwork-interrupt.")
        try:
            delays.append(one_delay(program, directory, random.uniform(0.1, 1.0)) * 1000)
        finally:
            shutil.rmtree(directory, ignore_errors=True)
    delays.sort()
    print(f"{runs} interrupts: median {delays[runs // 2]:.1f} ms, "
          f"slowest {delays[-1]:.1f} ms, fastest {delays[0]:.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

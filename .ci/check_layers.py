#!/usr/bin/env python3
"""Fails when a file under src/ includes a header its floor may not call.

Each folder of src/ is a floor; a file may include the headers of its own
floor and of the floors listed for it below, never one above. The session
header is the state of a run: every source file may include it, no header
may, and it includes data headers only.

    check_layers.py [--report-only] [SRC]
"""
import pathlib
import re
import sys

BELOW = {
    "core": set(),
    "platform": set(),
    "storage": {"core", "platform"},
    "output": {"core", "platform"},
    "numerics": {"core", "platform"},
    "compiler": {"core", "platform", "storage", "output", "numerics"},
    "eval": {"core", "platform", "storage", "output", "numerics"},
    "statements": {"core", "platform", "storage", "output", "numerics", "compiler", "eval"},
    "driver": {"core", "platform", "storage", "output", "numerics", "compiler", "eval",
               "statements"},
}
# Of the compiler, the evaluator sees only the data it runs and the tables.
EVAL_MAY_SEE_OF_COMPILER = {
    "compiler/opcodes.h",
    "compiler/compiled_statement.h",
    "compiler/special_forms.h",
    "compiler/failed_create.h",
}
# What the session holds: records and states, no operations.
SESSION_DATA = {
    "core/error.h",
    "storage/array_record.h",
    "storage/file_pool.h",
    "storage/variable_list.h",
    "storage/special_variables.h",
    "output/history_file.h",
    "output/writer.h",
    "output/display_setting.h",
    "compiler/compiled_statement.h",
    "compiler/statement_cache_state.h",
    "eval/evaluator_state.h",
    "driver/driver_state.h",
    "platform/file_system.h",
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def floor_of(path):
    parts = path.split("/")
    return parts[0] if len(parts) > 1 else None


def faults(src):
    found = []
    for file in sorted(src.rglob("*")):
        if file.suffix not in (".h", ".cpp"):
            continue
        name = file.relative_to(src).as_posix()
        floor = floor_of(name)
        for header in INCLUDE.findall(file.read_text()):
            if header == "session.h":
                if file.suffix == ".h":
                    found.append((name, header, "a header may not include the session"))
                continue
            if name == "session.h":
                if header not in SESSION_DATA:
                    found.append((name, header, "the session includes data headers only"))
                continue
            to = floor_of(header)
            if floor is None or to == floor:
                continue  # main.cpp and session.cpp see every floor
            if to not in BELOW.get(floor, set()):
                if not (floor == "eval" and header in EVAL_MAY_SEE_OF_COMPILER):
                    found.append((name, header, f"{floor} may not call {to}"))
    return found


def main(argv):
    report_only = "--report-only" in argv
    rest = [a for a in argv if a != "--report-only"]
    src = pathlib.Path(rest[0] if rest else pathlib.Path(__file__).parent.parent / "src")
    found = faults(src)
    for name, header, why in found:
        print(f"{name}: #include \"{header}\": {why}")
    if found:
        print(f"{len(found)} include(s) across the floors' rules")
    return 0 if report_only or not found else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

"""The Python example programs, run against the session's simulated
controller, and against one whose event log holds what a controller may send."""

import os
import re
import subprocess
import sys

import talvorzmt
from conftest import SimController, require_loopback_namespace

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")


def run_example(name, *args, timeout=60):
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(
        p for p in [os.path.dirname(talvorzmt.__file__), env.get("PYTHONPATH")] if p)
    return subprocess.run([sys.executable, os.path.join(EXAMPLES, name), *args], env=env,
                          capture_output=True, text=True, timeout=timeout)


def test_basic_robot(sim):
    result = run_example("basic_robot.py", sim.serial)
    assert result.returncode == 0, result.stdout + result.stderr
    lines = result.stdout.splitlines()
    assert lines[0] == f"Connected to {sim.serial} (Arvel4, software v2.0, 7 joints)"
    assert lines[1].startswith("Status: ") and "e-stop released, mode IDLE" in lines[1]
    assert lines[2] == "Enabled: robot is operational"
    assert lines[3] == "Mode: NRT_JOINT_POSITION"
    assert re.fullmatch(r"ARM_1 joint positions \[rad\]:( -?\d+\.\d{3}){7}  \(standing still\)",
                        lines[4])
    assert lines[5] == "Mode: IDLE"
    assert re.fullmatch(r"Event log: \d+ event\(s\)", lines[6])


# What a controller may put in its event log: a level without a name, control
# characters, a C1 control raw and as a character, a right-to-left override,
# a backslash, bytes that are not UTF-8 (given to zmt_sim as raw bytes),
# direction marks and line separators.
HOSTILE_EVENTS = [
    "7,9,odd level",
    "3,42,over\x1b[31m temperature\n",
    "2,43,\udc9b2J raw \x9b2J rtl \u202etxt back\\slash",
    "1,44,\udcff\udcfe bytes",
    "1,46,marks 1\u200e-2\u200f-3\u061c lines a\u2028b\u2029c",
    "0,45,Grüße 関節",
]


def test_basic_robot_prints_any_event_escaped():
    require_loopback_namespace()
    controller = SimController(f"Arvel4-PE{os.getpid()}",
                               [arg for event in HOSTILE_EVENTS for arg in ("--event", event)])
    try:
        result = run_example("basic_robot.py", controller.serial)
    finally:
        controller.stop()
    assert result.returncode == 0, result.stdout + result.stderr
    lines = result.stdout.splitlines()
    assert lines[lines.index("Event log: 6 event(s)"):] == [
        "Event log: 6 event(s)",
        "  [7] 9: odd level",
        "  [ERROR] 42: over\\x1B[31m temperature\\n",
        "  [WARNING] 43: \\x9B2J raw \\u009B2J rtl \\u202Etxt back\\\\slash",
        "  [INFO] 44: \\xFF\\xFE bytes",
        "  [INFO] 46: marks 1\\u200E-2\\u200F-3\\u061C lines a\\u2028b\\u2029c",
        "  [UNKNOWN] 45: Grüße 関節",
    ]


def test_basic_robot_without_a_robot():
    result = run_example("basic_robot.py", "Arvel4SIM")
    assert result.returncode == 1
    assert result.stderr == ("Error: [talvor::zmt::Robot] Format of the provided robot serial "
                             "number [Arvel4SIM] is invalid\n")

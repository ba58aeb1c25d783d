"""The Python example programs, run against the session's simulated controller."""

import os
import re
import subprocess
import sys

import talvorzmt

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


def test_basic_robot_without_a_robot():
    result = run_example("basic_robot.py", "Arvel4SIM")
    assert result.returncode == 1
    assert result.stderr == ("Error: [talvor::zmt::Robot] Format of the provided robot serial "
                             "number [Arvel4SIM] is invalid\n")

"""Module initialisation: version check, docstring, constants and the names
the import sets, in their order."""

import os
import shutil
import subprocess
import sys
import textwrap

import pytest

import talvorzmt as zmt
from conftest import probe_dir, run_python

STANDARD = {"__name__", "__doc__", "__package__", "__loader__", "__spec__", "__file__"}

# Every name the import sets, in the order it sets it first. A later enum's
# member of the same name replaces the value but keeps the first position.
ORDER = (
    ["kCartDoF", "kSerialJointDoF", "kPoseSize", "kIOPorts", "kMaxExtAxes",
     "JointGroup", "UNKNOWN", "ARMS", "ARM_1", "ARM_2", "FIRST", "LAST", "kJointGroupNames",
     "OperationalStatus", "READY", "BOOTING", "ESTOP_NOT_RELEASED", "NOT_ENABLED",
     "RELEASING_BRAKE", "MINOR_FAULT", "CRITICAL_FAULT", "IN_REDUCED_STATE",
     "IN_RECOVERY_STATE", "IN_MANUAL_MODE", "IN_AUTO_MODE", "kOpStatusNames",
     "CoordType", "WORLD", "TCP",
     "RobotEvent_Level", "INFO", "WARNING", "ERROR", "CRITICAL", "RobotEvent",
     "RobotInfo", "RobotStates", "PlanInfo", "JPos", "Coord", "PrimitiveArgs",
     "PrimitiveStates", "RtJointTorqueCmd", "RtJointPositionCmd", "NrtJointPositionCmd",
     "RtCartesianCmd", "NrtCartesianCmd",
     "Device", "FileIO",
     "GripperParams", "GripperStates",
     "Gripper", "Maintenance",
     "Mode", "IDLE", "NRT_JOINT_IMPEDANCE", "NRT_JOINT_POSITION", "NRT_PLAN_EXECUTION",
     "NRT_PRIMITIVE_EXECUTION", "NRT_CARTESIAN_MOTION_FORCE", "NRT_SUPER_PRIMITIVE",
     "kModeNames",
     "Model",
     "Robot",
     "SafetyLimits",
     "Safety",
     "ToolParams",
     "Tool", "WorkCoord"])

VALUE_CLASSES = ["RobotEvent", "RobotInfo", "RobotStates", "PlanInfo", "JPos", "Coord",
                 "PrimitiveArgs", "PrimitiveStates", "RtJointTorqueCmd", "RtJointPositionCmd",
                 "NrtJointPositionCmd", "RtCartesianCmd", "NrtCartesianCmd", "GripperParams",
                 "GripperStates", "SafetyLimits", "ToolParams"]


def test_docstring():
    assert zmt.__doc__ == "Talvor Zonal Motion Toolkit (ZMT)"


@pytest.mark.parametrize("name, value", [
    ("kCartDoF", 6), ("kSerialJointDoF", 7), ("kPoseSize", 7), ("kIOPorts", 24),
    ("kMaxExtAxes", 6)])
def test_constants_are_plain_ints(name, value):
    constant = getattr(zmt, name)
    assert type(constant) is int and constant == value


def test_namespace_holds_exactly_the_registered_names_in_order():
    names = [n for n in vars(zmt) if n not in STANDARD]
    assert names == ORDER
    assert set(vars(zmt)) - set(ORDER) <= STANDARD
    assert sorted(n for n in dir(zmt) if n not in STANDARD) == sorted(ORDER)


@pytest.mark.parametrize("name, owner", [
    ("UNKNOWN", "Mode"), ("ARMS", "JointGroup"), ("FIRST", "JointGroup"),
    ("LAST", "JointGroup"), ("READY", "OperationalStatus"), ("IN_AUTO_MODE", "OperationalStatus"),
    ("WORLD", "CoordType"), ("TCP", "CoordType"), ("INFO", "RobotEvent_Level"),
    ("WARNING", "RobotEvent_Level"), ("IDLE", "Mode"), ("NRT_SUPER_PRIMITIVE", "Mode")])
def test_exported_member_is_the_enum_member(name, owner):
    assert getattr(zmt, name) is getattr(getattr(zmt, owner), name)


def test_unknown_is_the_last_registered_enum_member():
    assert zmt.UNKNOWN is zmt.Mode.UNKNOWN
    assert zmt.UNKNOWN is not zmt.JointGroup.UNKNOWN


def test_robot_event_level_is_the_enum_class():
    assert zmt.RobotEvent.Level is zmt.RobotEvent_Level


def test_module_has_no_functions():
    assert not [n for n, v in vars(zmt).items() if callable(v) and not isinstance(v, type)]


@pytest.mark.parametrize("name", VALUE_CLASSES)
def test_value_classes_carry_no_docstring(name):
    assert getattr(zmt, name).__doc__ is None


def test_extension_exports_only_its_entry_point():
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("nm is not installed")
    out = subprocess.run([nm, "-D", "--defined-only", zmt.__file__], capture_output=True,
                         text=True, check=True).stdout
    assert [line.split()[-1] for line in out.splitlines()] == ["PyInit_talvorzmt"]


MISMATCH = ("Python version mismatch: module was compiled for Python 3.10, "
            "but the interpreter version is incompatible: {}.")


@pytest.mark.parametrize("version_text, accepted", [
    ("3.10", True),
    ("3.10.12 (main, Jun 11 2023, 05:26:28) [GCC 11.4.0]", True),
    ("3.10a1", True),
    ("3.10.", True),
    ("3.1.5", False),
    ("3.100", False),
    ("3.11.2 (main)", False),
    ("3.11.4", False),
    ("2.7.18", False),
])
def test_version_check_on_the_interpreter_version_text(version_text, accepted):
    shim = os.path.join(probe_dir(), "libtalvorzmt_version_shim.so")
    code = textwrap.dedent("""
        try:
            import talvorzmt
            print("imported", talvorzmt.kIOPorts)
        except ImportError as e:
            print("ImportError", e)
    """)
    result = run_python(code, env={"LD_PRELOAD": shim, "TALVORZMT_FAKE_PY_VERSION": version_text})
    assert result.returncode == 0, result.stderr
    expected = "imported 24" if accepted else "ImportError " + MISMATCH.format(version_text)
    assert result.stdout.strip() == expected


@pytest.mark.parametrize("version", ["3.9", "3.11", "3.12"])
def test_other_interpreters_refuse_the_module(version):
    pyenv = shutil.which("pyenv") or os.path.expanduser("~/.pyenv/bin/pyenv")
    prefix = os.path.exists(pyenv) and subprocess.run(
        [pyenv, "prefix", version], capture_output=True, text=True).stdout.strip()
    interpreter = prefix and os.path.join(prefix, "bin", "python" + version)
    if not interpreter or not os.path.exists(interpreter):
        pytest.skip(f"no Python {version} installed")
    code = textwrap.dedent(f"""
        import importlib.util, sys
        spec = importlib.util.spec_from_file_location("talvorzmt", {zmt.__file__!r})
        try:
            importlib.util.module_from_spec(spec)
            print("imported")
        except ImportError as e:
            print(str(e) == {MISMATCH!r}.format(sys.version), e)
    """)
    result = run_python(code, interpreter=interpreter)
    assert result.stdout.startswith("True "), result.stdout + result.stderr


def test_import_fails_without_numpy(tmp_path):
    (tmp_path / "sitecustomize.py").write_text(textwrap.dedent("""
        import sys

        class _NoNumPy:
            def find_spec(self, name, path=None, target=None):
                if name == "numpy" or name.startswith("numpy."):
                    raise ModuleNotFoundError("No module named 'numpy'", name="numpy")
                return None

        sys.meta_path.insert(0, _NoNumPy())
    """))
    code = textwrap.dedent("""
        try:
            import talvorzmt
            print("imported")
        except ImportError as e:
            cause = e.__cause__
            print(type(e).__name__, str(e), "|", type(cause).__name__, getattr(cause, "name", None))
    """)
    result = run_python(code, env={"PYTHONPATH": str(tmp_path)})
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "ImportError initialization failed | ModuleNotFoundError numpy"

"""The class Robot: signature texts, construction, status queries and basic
commands against one simulated controller (zmt_sim), with the native
exceptions' texts as Python receives them."""

import threading
import time

import pytest

import talvorzmt as zmt
from conftest import wait_until

R = "self: talvorzmt.Robot"
DATA_VALUE = ("Union[int, float, str, talvorzmt.JPos, talvorzmt.Coord, list[int], list[float], "
              "list[str], list[talvorzmt.JPos], list[talvorzmt.Coord]]")
FIXED6 = "Annotated[list[float], FixedSize(6)]"

# Every bound method with its signature text (a list for overloads, in the
# order they are tried), as its docstring and every TypeError show it.
SIGNATURES = {
    "__init__": f"({R}, robot_sn: str, network_interface_whitelist: list[str] = [], "
                "verbose: bool = True, lite: bool = False) -> None",
    "lite": f"({R}) -> bool",
    "connected": f"({R}) -> bool",
    "info": f"({R}) -> talvorzmt.RobotInfo",
    "mode": f"({R}) -> talvorzmt.Mode",
    "states": f"({R}) -> dict[talvorzmt.JointGroup, talvorzmt.RobotStates]",
    "groups": f"({R}) -> list[talvorzmt.JointGroup]",
    "stopped": f"({R}) -> dict[talvorzmt.JointGroup, bool]",
    "all_stopped": f"({R}) -> bool",
    "operational": f"({R}) -> bool",
    "operational_status": f"({R}) -> talvorzmt.OperationalStatus",
    "busy": f"({R}) -> bool",
    "fault": f"({R}) -> bool",
    "reduced": f"({R}) -> bool",
    "recovery": f"({R}) -> bool",
    "estop_released": f"({R}) -> bool",
    "enabling_button_pressed": f"({R}) -> bool",
    "reached_timeliness_failure_limit": f"({R}) -> bool",
    "event_log": f"({R}) -> list[talvorzmt.RobotEvent]",
    "digital_inputs": f"({R}) -> Annotated[list[bool], FixedSize(24)]",
    "Enable": f"({R}) -> None",
    "Brake": f"({R}, engage: bool, groups: list[talvorzmt.JointGroup] = [<JointGroup.ARMS: 2>]) -> None",
    "SwitchMode": f"({R}, arg0: talvorzmt.Mode) -> None",
    "Stop": f"({R}) -> None",
    "ClearFault": f"({R}, timeout_sec: int = 30) -> bool",
    "RunAutoRecovery": f"({R}) -> None",
    "SetTimelinessFailureLimit": f"({R}, percentage: float = 2.0) -> None",
    "ExecutePlan": [
        f"({R}, index: int, continue_exec: bool = False, block_until_started: bool = True) -> None",
        f"({R}, name: str, continue_exec: bool = False, block_until_started: bool = True) -> None"],
    "PausePlan": f"({R}, arg0: bool) -> None",
    "StopPlan": f"({R}) -> None",
    "plan_list": f"({R}) -> list[str]",
    "plan_info": f"({R}) -> talvorzmt.PlanInfo",
    "SetBreakpointMode": f"({R}, arg0: bool) -> None",
    "StepBreakpoint": f"({R}) -> None",
    "SetVelocityScale": f"({R}, arg0: int) -> None",
    "ExecutePrimitive": f"({R}, primitive_args: dict[talvorzmt.JointGroup, talvorzmt.PrimitiveArgs], "
                        "block_until_started: bool = True) -> None",
    "primitive_states": f"({R}) -> dict[talvorzmt.JointGroup, talvorzmt.PrimitiveStates]",
    "SetGlobalVariables": f"({R}, arg0: dict[str, {DATA_VALUE}]) -> None",
    "global_variables": f"({R}) -> dict[str, {DATA_VALUE}]",
    "LockExternalAxes": f"({R}, arg0: bool) -> None",
    "SyncWithPositioner": f"({R}, arg0: bool) -> None",
    "SendJointPosition": f"({R}, arg0: dict[talvorzmt.JointGroup, talvorzmt.NrtJointPositionCmd]) -> None",
    "SendCartesianMotionForce": f"({R}, arg0: dict[talvorzmt.JointGroup, talvorzmt.NrtCartesianCmd]) -> None",
    "SetJointImpedance": f"({R}, group: talvorzmt.JointGroup, K_q: list[float], Z_q: list[float] = []) -> None",
    "SetMaxContactTorque": f"({R}, arg0: talvorzmt.JointGroup, arg1: list[float]) -> None",
    "SetJointInertiaScale": f"({R}, arg0: talvorzmt.JointGroup, arg1: list[float]) -> None",
    "SetCartesianImpedance": f"({R}, group: talvorzmt.JointGroup, K_x: {FIXED6}, "
                             f"Z_x: {FIXED6} = [0.7, 0.7, 0.7, 0.7, 0.7, 0.7]) -> None",
    "SetMaxContactWrench": f"({R}, arg0: talvorzmt.JointGroup, arg1: {FIXED6}) -> None",
    "SetNullSpacePosture": f"({R}, arg0: talvorzmt.JointGroup, arg1: list[float]) -> None",
    "SetNullSpaceObjectives": f"({R}, group: talvorzmt.JointGroup, linear_manipulability: float = 0.0, "
                              "angular_manipulability: float = 0.0, ref_positions_tracking: float = 0.5) -> None",
    "SetForceControlAxis": f"({R}, group: talvorzmt.JointGroup, "
                           "enabled_axes: Annotated[list[bool], FixedSize(6)], "
                           "max_linear_vel: Annotated[list[float], FixedSize(3)] = [1.0, 1.0, 1.0]) -> None",
    "SetForceControlFrame": f"({R}, group: talvorzmt.JointGroup, root_coord: talvorzmt.CoordType, "
                            "T_in_root: Annotated[list[float], FixedSize(7)] = "
                            "[0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0]) -> None",
    "SetPassiveForceControl": f"({R}, arg0: talvorzmt.JointGroup, arg1: bool) -> None",
    "SetDigitalOutputs": f"({R}, arg0: dict[int, bool]) -> None",
    "__repr__": f"({R}) -> str",
}

STREAMING = ["StreamJointTorque", "StreamJointPosition", "StreamCartesianMotionForce"]


# ---- The class itself (no controller needed)

def overloads(name):
    signatures = SIGNATURES[name]
    return signatures if isinstance(signatures, list) else [signatures]


@pytest.mark.parametrize("name", SIGNATURES)
def test_signature_text(name):
    doc = getattr(zmt.Robot, name).__doc__
    if isinstance(SIGNATURES[name], str):
        assert doc.splitlines()[0] == name + SIGNATURES[name]
    else:
        listed = [line for line in doc.splitlines() if line[:1].isdigit()]
        assert listed == [f"{i}. {name}{sig}" for i, sig in enumerate(overloads(name), 1)]


def test_methods_are_exactly_the_bound_ones():
    own = {n for n in vars(zmt.Robot) if not n.startswith("_")}
    assert own == {n for n in SIGNATURES if not n.startswith("_")}
    assert zmt.Robot.__doc__ is None
    assert zmt.Robot.__bases__[0].__module__ == "pybind11_builtins"


@pytest.mark.parametrize("name", STREAMING)
def test_streaming_commands_are_not_bound(name):
    assert not hasattr(zmt.Robot, name)


@pytest.mark.parametrize("args, kwargs, error, text", [
    (("Arvel4SIM0001",), {}, ValueError,
     "[talvor::zmt::Robot] Format of the provided robot serial number [Arvel4SIM0001] is invalid"),
    (("Arvel4-SIM-0001",), {}, ValueError,
     "[talvor::zmt::Robot] Format of the provided robot serial number [Arvel4-SIM-0001] is invalid"),
    (("Nomodel-0001", ["127.0.0.1"]), {}, RuntimeError,
     "[talvor::zmt::Robot] Robot model [Nomodel] is not supported"),
])
def test_construction_refused_before_any_connection(args, kwargs, error, text):
    with pytest.raises(error) as caught:
        zmt.Robot(*args, **kwargs)
    assert str(caught.value) == text


@pytest.mark.parametrize("args, kwargs", [
    ((), {}),
    (("Arvel4-SIM0001", "127.0.0.1"), {}),         # one name, not a list of names
    (("Arvel4-SIM0001", b"127.0.0.1"), {}),
    (("Arvel4-SIM0001", [1]), {}),
    (("Arvel4-SIM0001",), {"verbose": "yes"}),
    (("Arvel4-SIM0001",), {"whitelist": []}),      # no such keyword
    ((None,), {}),
])
def test_construction_arguments_that_match_no_declaration(args, kwargs):
    with pytest.raises(TypeError) as caught:
        zmt.Robot(*args, **kwargs)
    message = str(caught.value)
    assert message.startswith("__init__(): incompatible constructor arguments.")
    assert "    1. talvorzmt.Robot(robot_sn: str, network_interface_whitelist: list[str] = []," in message


def test_robot_that_is_not_on_the_network(sim):
    absent = "Arvel4-ABSENT" + sim.serial[-6:]
    with pytest.raises(RuntimeError) as caught:
        zmt.Robot(absent, ["127.0.0.1"], False)
    assert str(caught.value).startswith(f"[talvor::zmt::Robot] Failed to connect to [{absent}]. "
                                        "Please check that: a) Remote mode (Ethernet) is enabled")


@pytest.fixture(scope="module")
def lite_robot(sim):
    """A lite instance, made by keyword: it opens no stream data."""
    made = zmt.Robot(robot_sn=sim.serial, network_interface_whitelist=["127.0.0.1"], verbose=False,
                     lite=True)
    yield made
    del made


@pytest.mark.parametrize("query", ["states", "groups", "stopped", "operational_status", "fault",
                                   "estop_released", "digital_inputs", "event_log"])
def test_lite_instance_refuses_what_needs_the_stream(lite_robot, query):
    assert lite_robot.lite() is True
    with pytest.raises(RuntimeError) as caught:
        getattr(lite_robot, query)()
    assert str(caught.value) == f"[talvor::zmt::Robot::{query}] Not available in lite instance"


# ---- Status queries of a connected robot

def test_repr_and_str(robot):
    assert repr(robot) == "<talvorzmt.Robot>"
    assert str(robot) == "<talvorzmt.Robot>"


def test_instances_take_no_new_attributes(robot):
    with pytest.raises(AttributeError):
        robot.extra = 1


@pytest.mark.parametrize("query, expected", [
    ("lite", False),
    ("connected", True),
    ("estop_released", True),
    ("fault", False),
    ("reduced", False),
    ("recovery", False),
    ("reached_timeliness_failure_limit", False),
    ("all_stopped", True),
])
def test_boolean_status(robot, query, expected):
    result = getattr(robot, query)()
    assert result is expected


def test_enum_results_are_the_module_members(robot):
    assert robot.operational_status() in (zmt.OperationalStatus.READY,
                                          zmt.OperationalStatus.NOT_ENABLED)
    assert type(robot.mode()) is zmt.Mode
    assert robot.groups() == [zmt.JointGroup.ARM_1]
    assert type(robot.groups()[0]) is zmt.JointGroup


def test_info_is_a_new_copy_at_every_call(robot, sim):
    first, second = robot.info(), robot.info()
    assert first is not second
    assert (first.serial_num, first.model_name, first.DoF, first.DoF_m, first.DoF_e) == \
        (sim.serial, "Arvel4", 7, 7, 0)
    first.serial_num = "changed"
    first.q_min = []
    assert robot.info().serial_num == sim.serial
    assert len(robot.info().q_min) == 7


def test_states_keyed_by_group_members(robot):
    states = robot.states()
    assert type(states) is dict and list(states) == [zmt.JointGroup.ARM_1]
    key = next(iter(states))
    assert type(key) is zmt.JointGroup and hash(key) == hash(zmt.JointGroup.ARM_1)
    arm = states[zmt.JointGroup.ARM_1]
    assert type(arm) is zmt.RobotStates
    assert len(arm.q) == 7 and len(arm.tcp_pose) == 7 and len(arm.tcp_wrench) == 6
    arm.q = []
    assert len(robot.states()[zmt.JointGroup.ARM_1].q) == 7


def test_stopped_by_group(robot):
    assert robot.stopped() == {zmt.JointGroup.ARM_1: True}


def test_digital_inputs_are_24_bools(robot):
    inputs = robot.digital_inputs()
    assert type(inputs) is list and len(inputs) == 24
    assert all(type(level) is bool for level in inputs)


def test_event_log_is_a_list_of_events(robot):
    events = robot.event_log()
    assert type(events) is list
    assert all(type(e) is zmt.RobotEvent for e in events)


# ---- Commands: the native refusals with their texts, and arguments that match nothing

@pytest.mark.parametrize("call, error, text", [
    (lambda r: r.Brake(True), RuntimeError,
     "[talvor::zmt::Robot::Brake] This function is only available to medical robots"),
    (lambda r: r.Brake(engage=False, groups=[zmt.JointGroup.ARM_1]), RuntimeError,
     "[talvor::zmt::Robot::Brake] This function is only available to medical robots"),
    (lambda r: r.SwitchMode(zmt.Mode.UNKNOWN), ValueError,
     "[talvor::zmt::Robot::SwitchMode] Invalid control mode input"),
    (lambda r: r.SwitchMode(zmt.Mode(12)), ValueError,
     "[talvor::zmt::Robot::SwitchMode] Invalid control mode input"),
    (lambda r: r.SetTimelinessFailureLimit(100.5), ValueError, None),
    (lambda r: r.SetTimelinessFailureLimit(percentage=-1), ValueError, None),
])
def test_native_refusals_reach_python_with_their_text(robot, call, error, text):
    with pytest.raises(error) as caught:
        call(robot)
    if text is not None:
        assert str(caught.value) == text
    else:
        assert str(caught.value).startswith("[talvor::zmt::Robot::SetTimelinessFailureLimit] ")


@pytest.mark.parametrize("method, args, kwargs", [
    ("ClearFault", (-1,), {}),
    ("ClearFault", (2 ** 32,), {}),
    ("ClearFault", (1.5,), {}),
    ("ClearFault", (), {"timeout": 1}),
    ("SwitchMode", (), {"arg0": zmt.Mode.IDLE}),
    ("SwitchMode", (), {"mode": zmt.Mode.IDLE}),
    ("SwitchMode", (1,), {}),
    ("SwitchMode", (None,), {}),
    ("SwitchMode", (zmt.JointGroup.ARMS,), {}),
    ("Brake", (), {}),
    ("Brake", (True, zmt.JointGroup.ARMS), {}),
    ("Brake", (True, [2]), {}),
    ("Brake", (True, [None]), {}),
    ("Brake", ("yes",), {}),
    ("SetTimelinessFailureLimit", ("2",), {}),
    ("Enable", (True,), {}),
    ("mode", (), {"group": zmt.JointGroup.ARMS}),
])
def test_arguments_that_match_no_declaration(robot, method, args, kwargs):
    with pytest.raises(TypeError) as caught:
        getattr(robot, method)(*args, **kwargs)
    lines = str(caught.value).splitlines()
    assert lines[0] == f"{method}(): incompatible function arguments. " \
                       "The following argument types are supported:"
    supported = overloads(method)
    assert lines[1:1 + len(supported)] == [f"    {i}. {sig}" for i, sig in enumerate(supported, 1)]
    assert "Invoked with: <talvorzmt.Robot>" in str(caught.value)


def test_accepted_argument_forms(robot):
    robot.SetTimelinessFailureLimit()            # 2.0
    robot.SetTimelinessFailureLimit(5)           # an int where a float is declared
    robot.SetTimelinessFailureLimit(percentage=2.0)
    assert robot.ClearFault(0) is False          # no second is waited for
    assert robot.ClearFault(timeout_sec=0) is False


# ---- Mode switches (state changes last, in file order)

def test_enable_then_switch_modes(robot):
    # SwitchMode returns once the controller reports the new mode.
    robot.Enable()
    robot.SwitchMode(zmt.Mode.NRT_JOINT_POSITION)
    assert robot.mode() == zmt.Mode.NRT_JOINT_POSITION
    robot.Stop()
    assert robot.mode() == zmt.Mode.IDLE


def test_mode_without_a_member(robot):
    robot.SwitchMode(zmt.Mode(2))
    mode = robot.mode()
    try:
        assert type(mode) is zmt.Mode and int(mode) == 2 and mode.name == "???"
    finally:
        robot.Stop()
    assert robot.mode() == zmt.Mode.IDLE


def test_calls_hold_the_interpreter_lock(robot):
    """A Python thread that ticks every millisecond makes no tick while
    ClearFault waits its one second."""
    ticks, stop = [], threading.Event()

    def tick():
        while not stop.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.001)

    thread = threading.Thread(target=tick)
    thread.start()
    try:
        time.sleep(0.05)
        start = time.monotonic()
        assert robot.ClearFault(1) is True
        end = time.monotonic()
    finally:
        stop.set()
        thread.join()
    assert end - start >= 0.9
    assert not [t for t in ticks if start + 0.05 < t < end - 0.05]

"""Device, Gripper, Tool and WorkCoord against the session's simulated
controller: signature texts, fixed reprs, conversions of device parameters
and commands, native refusals with their texts, and use after `del robot`."""

import gc
from collections import OrderedDict

import numpy as np
import pytest

import talvorzmt as zmt
from conftest import connect, wait_until

GRIPPER = "Gripper-Sim"
FIXED7 = "Annotated[list[float], FixedSize(7)]"
PARAM = "Union[int, float, str, list[float], list[str]]"

CONSTRUCTORS = {
    "Device": "__init__(self: talvorzmt.Device, arg0: talvor::zmt::Robot) -> None",
    "Gripper": "__init__(self: talvorzmt.Gripper, arg0: talvor::zmt::Robot) -> None",
    "Tool": "__init__(self: talvorzmt.Tool, arg0: talvorzmt.Robot) -> None",
    "WorkCoord": "__init__(self: talvorzmt.WorkCoord, arg0: talvorzmt.Robot) -> None",
}

SIGNATURES = {
    ("Device", "list"): "(self: talvorzmt.Device) -> list[str]",
    ("Device", "exist"): "(self: talvorzmt.Device, arg0: str) -> bool",
    ("Device", "enabled"): "(self: talvorzmt.Device, arg0: str) -> bool",
    ("Device", "connected"): "(self: talvorzmt.Device, arg0: str) -> bool",
    ("Device", "params"): f"(self: talvorzmt.Device, arg0: str) -> dict[str, {PARAM}]",
    ("Device", "Enable"): "(self: talvorzmt.Device, arg0: str) -> None",
    ("Device", "Disable"): "(self: talvorzmt.Device, arg0: str) -> None",
    ("Device", "Command"):
        "(self: talvorzmt.Device, arg0: str, arg1: dict[str, Union[bool, int, float]]) -> None",
    ("Gripper", "Enable"): "(self: talvorzmt.Gripper, arg0: str) -> None",
    ("Gripper", "Disable"): "(self: talvorzmt.Gripper) -> None",
    ("Gripper", "Init"): "(self: talvorzmt.Gripper) -> None",
    ("Gripper", "Grasp"): "(self: talvorzmt.Gripper, arg0: float) -> None",
    ("Gripper", "Move"): "(self: talvorzmt.Gripper, arg0: float, arg1: float, arg2: float) -> None",
    ("Gripper", "Stop"): "(self: talvorzmt.Gripper) -> None",
    ("Gripper", "params"): "(self: talvorzmt.Gripper) -> talvorzmt.GripperParams",
    ("Gripper", "states"): "(self: talvorzmt.Gripper) -> talvorzmt.GripperStates",
    ("Tool", "list"): "(self: talvorzmt.Tool) -> list[str]",
    ("Tool", "name"): "(self: talvorzmt.Tool) -> str",
    ("Tool", "exist"): "(self: talvorzmt.Tool, arg0: str) -> bool",
    ("Tool", "Add"): "(self: talvorzmt.Tool, arg0: str, arg1: talvorzmt.ToolParams) -> None",
    ("Tool", "Switch"): "(self: talvorzmt.Tool, arg0: str) -> None",
    ("Tool", "Update"): "(self: talvorzmt.Tool, arg0: str, arg1: talvorzmt.ToolParams) -> None",
    ("Tool", "Remove"): "(self: talvorzmt.Tool, arg0: str) -> None",
    ("Tool", "CalibratePayloadParams"): "(self: talvorzmt.Tool, arg0: bool) -> talvorzmt.ToolParams",
    ("WorkCoord", "list"): "(self: talvorzmt.WorkCoord) -> list[str]",
    ("WorkCoord", "exist"): "(self: talvorzmt.WorkCoord, arg0: str) -> bool",
    ("WorkCoord", "pose"): f"(self: talvorzmt.WorkCoord, arg0: str) -> {FIXED7}",
    ("WorkCoord", "Add"): f"(self: talvorzmt.WorkCoord, arg0: str, arg1: {FIXED7}) -> None",
    ("WorkCoord", "Update"): f"(self: talvorzmt.WorkCoord, arg0: str, arg1: {FIXED7}) -> None",
    ("WorkCoord", "Remove"): "(self: talvorzmt.WorkCoord, arg0: str) -> None",
}
OVERLOADED = {("Tool", "params"): ["(self: talvorzmt.Tool) -> talvorzmt.ToolParams",
                                   "(self: talvorzmt.Tool, arg0: str) -> talvorzmt.ToolParams"]}
CLASSES = ["Device", "Gripper", "Tool", "WorkCoord"]


@pytest.mark.parametrize("cls, signature", CONSTRUCTORS.items())
def test_constructor_signature(cls, signature):
    assert getattr(zmt, cls).__init__.__doc__.splitlines()[0] == signature


@pytest.mark.parametrize("cls, method", SIGNATURES)
def test_method_signature(cls, method):
    doc = getattr(getattr(zmt, cls), method).__doc__
    assert doc.splitlines()[0] == method + SIGNATURES[(cls, method)]


def test_tool_params_overloads_in_order():
    listed = [line for line in zmt.Tool.params.__doc__.splitlines() if line[:1].isdigit()]
    assert listed == [f"{i}. params{sig}" for i, sig in enumerate(OVERLOADED[("Tool", "params")], 1)]


@pytest.mark.parametrize("cls", CLASSES)
def test_class_shape(cls):
    klass = getattr(zmt, cls)
    assert klass.__doc__ is None
    assert {n for n in vars(klass) if not n.startswith("_")} == \
        {m for c, m in list(SIGNATURES) + list(OVERLOADED) if c == cls}


@pytest.fixture(scope="module")
def services(robot):
    return {cls: getattr(zmt, cls)(robot) for cls in CLASSES}


@pytest.mark.parametrize("cls", CLASSES)
def test_repr_and_str(services, cls):
    assert repr(services[cls]) == str(services[cls]) == f"<talvorzmt.{cls}>"
    with pytest.raises(AttributeError):
        services[cls].extra = 1


@pytest.mark.parametrize("cls", CLASSES)
@pytest.mark.parametrize("args, kwargs", [((), {}), ((None,), {}), ((), {"robot": None})])
def test_construction_that_matches_no_declaration(cls, args, kwargs):
    with pytest.raises(TypeError):
        getattr(zmt, cls)(*args, **kwargs)


# ---- Device

def test_device_queries(services):
    device = services["Device"]
    assert GRIPPER in device.list()
    assert device.exist(GRIPPER) is True and device.exist(b"No-Device") is False
    params = device.params(GRIPPER)
    assert list(params) == sorted(params)
    assert params["name"] == GRIPPER and type(params["state"]) is int
    assert type(params["maxWidth"]) is float


@pytest.mark.parametrize("commands", [
    {"width": 0.02},
    {"a": True, "b": 2, "c": 2.5},
    {"flag": None},                       # bool false, in the converting pass
    {"big": 2 ** 40},                     # bool true
    {"np_bool": np.bool_(True), "np_int": np.int64(3), "np_float": np.float64(0.5)},
    OrderedDict([("z", 1), ("a", 0.0)]),
])
def test_device_command_values_that_convert(services, commands):
    device = services["Device"]
    try:
        device.Command(GRIPPER, commands)
    except (ValueError, RuntimeError) as error:   # the native side may refuse a name
        assert str(error).startswith("[talvor::zmt::Device::Command] ")


@pytest.mark.parametrize("commands", [{"a": "text"}, [("a", 1)], {1: 1}, {"a": [1]}])
def test_device_command_values_that_match_nothing(services, commands):
    with pytest.raises(TypeError):
        services["Device"].Command(GRIPPER, commands)


# ---- Gripper

def test_gripper_params_are_copies(services):
    gripper = services["Gripper"]
    with pytest.raises(ValueError) as caught:
        gripper.Enable("No-Gripper")
    assert str(caught.value) == "[talvor::zmt::Gripper::Enable] The specified gripper [No-Gripper] does not exist"
    gripper.Enable(GRIPPER)
    try:
        first = gripper.params()
        assert type(first) is zmt.GripperParams and first is not gripper.params()
        assert first.name == GRIPPER
        first.max_width = 123.0
        assert gripper.params().max_width != 123.0
        assert type(gripper.states()) is zmt.GripperStates
    finally:
        gripper.Disable()


def test_gripper_drives_the_simulated_gripper(services):
    gripper = services["Gripper"]
    states = gripper.states
    gripper.Enable(GRIPPER)
    try:
        p = gripper.params()
        assert (p.min_width, p.min_force, p.max_force) == (0.0, 1.0, 40.0)
        assert (p.max_width, p.min_vel, p.max_vel) == pytest.approx((0.1, 0.01, 0.2))
        # Init opens the jaws fully.
        gripper.Init()
        assert wait_until(lambda: not states().is_moving and states().width == p.max_width)
        # A move at the lowest velocity (about 10 s to its end) is seen
        # moving, and Stop ends it on the way.
        gripper.Move(p.min_width, p.min_vel, 10.0)
        assert wait_until(lambda: states().is_moving and states().width < p.max_width)
        gripper.Stop()
        assert wait_until(lambda: not states().is_moving)
        assert p.min_width + 1e-4 < states().width < p.max_width
        # A move reaches its width and feels no force.
        gripper.Move(0.03, p.max_vel, 10.0)
        assert wait_until(lambda: not states().is_moving and states().width == pytest.approx(0.03))
        assert states().force == 0.0
        # A grasp closes the jaws and holds its force once they stand; a stop lets go.
        gripper.Grasp(20.0)
        assert wait_until(lambda: not states().is_moving and states().force == 20.0)
        assert states().width == p.min_width
        gripper.Stop()
        assert wait_until(lambda: not states().is_moving and states().force == 0.0)
    finally:
        gripper.Disable()


# ---- Tool

def test_tool_queries_and_changes(robot, services):
    robot.Stop()
    tool = services["Tool"]
    assert "Flange" in tool.list() and tool.name() == "Flange"
    assert type(tool.params()) is zmt.ToolParams
    assert type(tool.params("Flange")) is zmt.ToolParams
    params = zmt.ToolParams()
    params.mass = 0.5
    params.tcp_location = [0.0, 0.0, 0.1, 1.0, 0.0, 0.0, 0.0]
    tool.Add("PyTool", params)
    assert tool.exist("PyTool") is True
    assert tool.params("PyTool").mass == pytest.approx(0.5)
    tool.Remove("PyTool")
    assert tool.exist("PyTool") is False


@pytest.mark.parametrize("call", [
    lambda t: t.Add("PyTool", None), lambda t: t.params(None), lambda t: t.Switch(),
    lambda t: t.CalibratePayloadParams("yes")])
def test_tool_arguments_that_match_nothing(services, call):
    with pytest.raises(TypeError):
        call(services["Tool"])


# ---- WorkCoord

def test_work_coordinates(robot, services):
    robot.Stop()
    coords = services["WorkCoord"]
    assert "WorldOrigin" in coords.list()
    pose = coords.pose("WorldOrigin")
    assert type(pose) is list and len(pose) == 7
    coords.Add("PyCoord", [0, 0, 0.1, 1, 0, 0, 0])       # ints accepted as floats
    assert coords.pose("PyCoord")[2] == pytest.approx(0.1)
    coords.Update("PyCoord", (0.0, 0.0, 0.2, 1.0, 0.0, 0.0, 0.0))
    coords.Remove("PyCoord")
    assert coords.exist("PyCoord") is False
    with pytest.raises(TypeError):
        coords.Add("PyCoord", [0.0] * 6)


# ---- Lifetime

def _device_in_use(device):
    assert device.params(GRIPPER)["name"] == GRIPPER


def _gripper_in_use(gripper):
    gripper.Enable(GRIPPER)           # asks the controller for the ranges
    assert gripper.params().name == GRIPPER
    gripper.Stop()                    # needs the connection and the measured width
    gripper.Disable()


def _tool_in_use(tool):
    tool.Switch("Flange")             # asks the Robot for its mode first
    assert tool.name() == "Flange"


def _work_coord_in_use(coords):
    coords.Add("PyLifetime", [0.0, 0.0, 0.3, 1.0, 0.0, 0.0, 0.0])   # asks the Robot for its mode first
    assert coords.pose("PyLifetime")[2] == pytest.approx(0.3)
    coords.Remove("PyLifetime")
    assert coords.exist("PyLifetime") is False


@pytest.mark.parametrize("cls, use", [
    ("Device", _device_in_use), ("Gripper", _gripper_in_use), ("Tool", _tool_in_use),
    ("WorkCoord", _work_coord_in_use)])
def test_named_service_keeps_working_after_del_robot(sim, cls, use):
    # Each service alone holds its Robot: another one made from the same
    # Robot would keep it alive too.
    robot = connect(sim.serial)
    robot.Stop()                      # IDLE: tools and work coordinates may change
    service = getattr(zmt, cls)(robot)
    del robot
    gc.collect()
    use(service)                      # talks to the controller

"""Robot's plans, primitives, global variables, motion commands, motion
settings and digital outputs against the session's simulated controller: what
each control mode accepts, the native refusals with their texts, and the
arguments that match no declaration."""

import types
from collections import OrderedDict

import pytest

import talvorzmt as zmt

ARM = zmt.JointGroup.ARM_1


def joint_cmd(dof=7):
    return zmt.NrtJointPositionCmd([0.1] * dof, [0.0] * dof, [1.0] * dof, [2.0] * dof)


def cart_cmd():
    return zmt.NrtCartesianCmd([0.4, 0.0, 0.5, 1.0, 0.0, 0.0, 0.0])


def switch(robot, mode):
    """SwitchMode returns once the controller reports the new mode, so a
    command of that mode may follow at once."""
    robot.SwitchMode(mode)
    assert robot.mode() == mode


@pytest.fixture
def idle(robot):
    robot.Enable()
    switch(robot, zmt.Mode.IDLE)
    return robot


# ---- Arguments that match no declaration (nothing reaches the robot)

@pytest.mark.parametrize("method, args, kwargs", [
    ("ExecutePlan", (1.5,), {}),
    ("ExecutePlan", (-1,), {}),
    ("ExecutePlan", (None,), {}),
    ("ExecutePlan", (0,), {"continue": True}),
    ("PausePlan", (), {"arg0": True}),
    ("SetVelocityScale", (-1,), {}),
    ("SetVelocityScale", (50.0,), {}),
    ("ExecutePrimitive", ([(ARM, zmt.PrimitiveArgs())],), {}),
    ("ExecutePrimitive", ({ARM: zmt.JPos()},), {}),
    ("ExecutePrimitive", ({3: zmt.PrimitiveArgs()},), {}),
    ("SetGlobalVariables", ({1: 1},), {}),
    ("SetGlobalVariables", ({"a": ["x", 1]},), {}),
    ("SetGlobalVariables", ({"a": None},), {}),
    ("SendJointPosition", ({ARM: zmt.RtJointPositionCmd([], [], [])},), {}),
    ("SendJointPosition", ({3: joint_cmd()},), {}),
    ("SendJointPosition", ({None: joint_cmd()},), {}),
    ("SendJointPosition", (types.MappingProxyType({ARM: joint_cmd()}),), {}),
    ("SendCartesianMotionForce", ({ARM: zmt.RtCartesianCmd([0.0] * 7)},), {}),
    ("SendCartesianMotionForce", ([(ARM, cart_cmd())],), {}),
    ("SetJointImpedance", (3, [1.0] * 7), {}),
    ("SetJointImpedance", (ARM, 1.0), {}),
    ("SetMaxContactTorque", (), {"arg0": ARM, "arg1": [1.0] * 7}),
    ("SetCartesianImpedance", (ARM, [1.0] * 5), {}),
    ("SetCartesianImpedance", (ARM, [1.0] * 6, [0.7] * 7), {}),
    ("SetMaxContactWrench", (ARM, [1.0] * 7), {}),
    ("SetNullSpaceObjectives", (ARM,), {"linear": 1.0}),
    ("SetForceControlAxis", (ARM, [True] * 5), {}),
    ("SetForceControlAxis", (ARM, [True] * 6, [1.0] * 6), {}),
    ("SetForceControlFrame", (ARM, 0), {}),
    ("SetForceControlFrame", (ARM, zmt.CoordType.TCP, [0.0] * 6), {}),
    ("SetPassiveForceControl", (None, True), {}),
    ("SetDigitalOutputs", ({-1: True},), {}),
    ("SetDigitalOutputs", ({2 ** 32: True},), {}),
    ("SetDigitalOutputs", ({"0": True},), {}),
    ("SetDigitalOutputs", ([(0, True)],), {}),
    ("LockExternalAxes", ("yes",), {}),
])
def test_arguments_that_match_no_declaration(robot, method, args, kwargs):
    with pytest.raises(TypeError) as caught:
        getattr(robot, method)(*args, **kwargs)
    assert str(caught.value).startswith(f"{method}(): incompatible function arguments.")


@pytest.mark.parametrize("name", ["StreamJointTorque", "StreamJointPosition",
                                  "StreamCartesianMotionForce"])
def test_no_streaming_on_an_instance(robot, name):
    with pytest.raises(AttributeError):
        getattr(robot, name)


# ---- Native refusals, with their texts unchanged

P = "[talvor::zmt::Robot::"
NOT_APPLICABLE = "] Robot is not in an applicable control mode"


@pytest.mark.parametrize("call, error, text", [
    (lambda r: r.SetGlobalVariables({}), ValueError,
     P + "SetGlobalVariables] Input map [global_vars] is empty"),
    (lambda r: r.SetGlobalVariables({"a": []}), ValueError,
     P + "SetGlobalVariables] The specified global variable [a] does not exist"),
    (lambda r: r.SetDigitalOutputs({24: True}), ValueError,
     P + "SetDigitalOutputs] Input map contains port index outside the valid range"),
    (lambda r: r.ExecutePlan(5), ValueError,
     P + "ExecutePlan] Input parameter [index] is outside the valid range"),
    (lambda r: r.ExecutePlan(0), RuntimeError, P + "ExecutePlan" + NOT_APPLICABLE),
    (lambda r: r.ExecutePlan("PLAN-Home"), RuntimeError, P + "ExecutePlan" + NOT_APPLICABLE),
    (lambda r: r.plan_info(), RuntimeError, P + "plan_info" + NOT_APPLICABLE),
    (lambda r: r.SetVelocityScale(50), RuntimeError, P + "SetVelocityScale" + NOT_APPLICABLE),
    (lambda r: r.ExecutePrimitive({ARM: zmt.PrimitiveArgs("Home", {})}), RuntimeError,
     P + "ExecutePrimitive" + NOT_APPLICABLE),
    (lambda r: r.SendJointPosition({ARM: joint_cmd()}), RuntimeError,
     P + "SendJointPosition" + NOT_APPLICABLE),
    (lambda r: r.SendCartesianMotionForce({ARM: cart_cmd()}), RuntimeError,
     P + "SendCartesianMotionForce" + NOT_APPLICABLE),
    (lambda r: r.SetJointImpedance(ARM, [1000.0] * 7), RuntimeError,
     P + "SetJointImpedance" + NOT_APPLICABLE),
    (lambda r: r.SetCartesianImpedance(ARM, [1000.0] * 6), RuntimeError,
     P + "SetCartesianImpedance" + NOT_APPLICABLE),
])
def test_refusals_in_idle(idle, call, error, text):
    with pytest.raises(error) as caught:
        call(idle)
    assert str(caught.value) == text


def test_accepted_in_idle(idle):
    assert idle.plan_list() == ["PLAN-Home"]
    assert idle.global_variables() == {}
    idle.SetDigitalOutputs({0: True, 3: False})
    idle.SetDigitalOutputs(OrderedDict([(23, True)]))   # a dict subclass
    idle.SetDigitalOutputs({})
    idle.SetPassiveForceControl(ARM, True)
    idle.SetPassiveForceControl(ARM, False)
    idle.LockExternalAxes(True)
    idle.SyncWithPositioner(False)


# ---- Plans and primitives

def test_plan_by_index_and_by_name(idle):
    switch(idle, zmt.Mode.NRT_PLAN_EXECUTION)
    idle.ExecutePlan(0)
    first, second = idle.plan_info(), idle.plan_info()
    assert type(first) is zmt.PlanInfo and first is not second
    assert first.assigned_plan_name == "PLAN-Home"
    idle.SetVelocityScale(40)
    assert idle.plan_info().velocity_scale == 40.0
    idle.SetBreakpointMode(True)
    assert idle.plan_info().waiting_for_step is True
    idle.StepBreakpoint()
    idle.SetBreakpointMode(False)
    idle.PausePlan(True)
    idle.PausePlan(False)
    idle.StopPlan()
    idle.ExecutePlan("PLAN-Home", continue_exec=True, block_until_started=False)
    idle.ExecutePlan(name="PLAN-Home")
    idle.ExecutePlan(index=0, block_until_started=False)
    with pytest.raises(RuntimeError) as caught:
        idle.ExecutePlan("No-Such-Plan", block_until_started=False)
    assert str(caught.value).startswith(P + "ExecutePlan] ")
    idle.StopPlan()


def test_primitive_and_its_states(idle):
    switch(idle, zmt.Mode.NRT_PRIMITIVE_EXECUTION)
    target = zmt.JPos([0.0, 10.0, 0.0, 90.0, 0.0, 40.0, 0.0])
    idle.ExecutePrimitive({ARM: zmt.PrimitiveArgs("MoveJ", {"target": target, "vel": 0.5})},
                          block_until_started=False)
    states = idle.primitive_states()
    assert list(states) == [ARM]
    assert type(states[ARM]) is zmt.PrimitiveStates
    assert states[ARM].pt_name == "MoveJ"
    idle.ExecutePrimitive(primitive_args={ARM: zmt.PrimitiveArgs("Home", {})},
                          block_until_started=False)
    assert idle.primitive_states()[ARM].pt_name == "Home"


# ---- Motion commands and settings, each in its control mode

def test_joint_position_commands(idle):
    switch(idle, zmt.Mode.NRT_JOINT_POSITION)
    idle.SendJointPosition({ARM: joint_cmd()})
    idle.SendJointPosition(OrderedDict([(ARM, joint_cmd())]))
    with pytest.raises(ValueError) as caught:
        idle.SendJointPosition({ARM: joint_cmd(6)})
    assert str(caught.value) == P + "SendJointPosition] Size of input vector [q_d] does not match robot DoF"


def test_joint_impedance_settings(idle):
    switch(idle, zmt.Mode.NRT_JOINT_IMPEDANCE)
    idle.SetJointImpedance(ARM, [1000.0] * 7)                 # Z_q: an empty list
    idle.SetJointImpedance(group=ARM, K_q=[1000] * 7, Z_q=[0.7] * 7)
    idle.SetMaxContactTorque(ARM, [50.0] * 7)
    idle.SetJointInertiaScale(ARM, (1.0,) * 7)
    idle.SendJointPosition({ARM: joint_cmd()})


def test_cartesian_commands_and_settings(idle):
    switch(idle, zmt.Mode.NRT_CARTESIAN_MOTION_FORCE)
    idle.SendCartesianMotionForce({ARM: cart_cmd()})
    idle.SetCartesianImpedance(ARM, [1000.0] * 6)             # Z_x: 0.7 six times
    idle.SetCartesianImpedance(group=ARM, K_x=(1000,) * 6, Z_x=[0.8] * 6)
    idle.SetMaxContactWrench(ARM, [10.0] * 6)
    idle.SetNullSpacePosture(ARM, [0.0] * 7)
    idle.SetNullSpaceObjectives(ARM)                           # 0.0, 0.0, 0.5
    idle.SetNullSpaceObjectives(ARM, ref_positions_tracking=0.2)
    idle.SetForceControlAxis(ARM, [False, False, True, False, False, False])
    idle.SetForceControlFrame(ARM, zmt.CoordType.WORLD)       # identity pose
    idle.SetForceControlFrame(ARM, zmt.CoordType.TCP, T_in_root=[0, 0, 0.1, 1, 0, 0, 0])
    idle.Stop()

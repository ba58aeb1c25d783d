"""Value classes: constructors and their signature texts, defaults,
keywords, attribute conversions, copies and references, repr and str."""

import datetime
import gc
import math

import pytest

import talvorzmt as zmt


def fs(n):
    return f"Annotated[list[float], FixedSize({n})]"


Z6 = "[0.0, 0.0, 0.0, 0.0, 0.0, 0.0]"
Z7 = "[0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0]"
L = "list[float]"
DATA_VALUE = ("Union[int, float, str, talvorzmt.JPos, talvorzmt.Coord, list[int], list[float], "
              "list[str], list[talvorzmt.JPos], list[talvorzmt.Coord]]")

# The argument constructor's parameters of each class (None: only the
# constructor without arguments).
CONSTRUCTORS = {
    "RobotEvent": None,
    "RobotInfo": None,
    "RobotStates": None,
    "PlanInfo": None,
    "JPos": f"q_m: {fs(7)}, q_e: {fs(6)} = {Z6}",
    "Coord": (f"position: {fs(3)}, orientation: {fs(3)}, "
              f"ref_frame: Annotated[list[str], FixedSize(2)], ref_q_m: {fs(7)} = {Z7}, "
              f"ref_q_e: {fs(6)} = {Z6}"),
    "PrimitiveArgs": f"pt_name: str, input_params: dict[str, {DATA_VALUE}]",
    "PrimitiveStates": None,
    "RtJointTorqueCmd": (f"tau_d: {L}, enable_gravity_comp: bool = True, "
                         "enable_soft_limits: bool = True"),
    "RtJointPositionCmd": f"q_d: {L}, dq_d: {L}, ddq_d: {L}",
    "NrtJointPositionCmd": f"q_d: {L}, dq_d: {L}, dq_max: {L}, ddq_max: {L}",
    "RtCartesianCmd": f"pose_d: {fs(7)}, wrench_d: {fs(6)} = {Z6}, twist_d: {fs(6)} = {Z6}, "
                      f"acc_d: {fs(6)} = {Z6}",
    "NrtCartesianCmd": (f"pose_d: {fs(7)}, wrench_d: {fs(6)} = {Z6}, twist_d: {fs(6)} = {Z6}, "
                        "max_linear_vel: float = 0.5, max_angular_vel: float = 1.0, "
                        "max_linear_acc: float = 2.0, max_angular_acc: float = 5.0"),
    "GripperParams": None,
    "GripperStates": None,
    "SafetyLimits": None,
    "ToolParams": None,
}

EPOCH = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)

# Every attribute of each class, in registration order, with the value a
# new object made without arguments holds.
DEFAULTS = {
    "RobotEvent": [("level", zmt.RobotEvent_Level.UNKNOWN), ("id", 0), ("description", ""),
                   ("consequences", ""), ("probable_causes", ""), ("recommended_actions", ""),
                   ("timestamp", EPOCH)],
    "RobotInfo": [("serial_num", ""), ("software_ver", ""), ("model_name", ""), ("DoF_e", 0),
                  ("DoF_m", 0), ("DoF", 0), ("K_x_nom", [0.0] * 6), ("K_q_nom", []),
                  ("q_min", []), ("q_max", []), ("dq_max", []), ("tau_max", []),
                  ("has_FT_sensor", False)],
    "RobotStates": [("timestamp", (0, 0))] + [
        (n, []) for n in ("q", "theta", "dq", "dtheta", "tau", "tau_des", "tau_dot", "tau_ext",
                          "tau_interact", "temperature")] + [
        ("flange_pose", [0.0] * 7), ("tcp_pose", [0.0] * 7)] + [
        (n, [0.0] * 6) for n in ("tcp_twist", "tcp_wrench", "tcp_wrench_local", "raw_tcp_wrench",
                                 "raw_tcp_wrench_local", "raw_ft_sensor")],
    "PlanInfo": [(n, "") for n in ("pt_name", "node_name", "node_path", "node_path_time_period",
                                   "node_path_number", "assigned_plan_name")] + [
        ("velocity_scale", 0.0), ("waiting_for_step", False)],
    "JPos": [("q_m", [0.0] * 7), ("q_e", [0.0] * 6)],
    "Coord": [("position", [0.0] * 3), ("orientation", [0.0] * 3), ("ref_frame", ["", ""]),
              ("ref_q_m", [0.0] * 7), ("ref_q_e", [0.0] * 6)],
    "PrimitiveArgs": [("pt_name", ""), ("input_params", {})],
    "PrimitiveStates": [("pt_name", ""), ("names_and_values", {})],
    "RtJointTorqueCmd": [("tau_d", []), ("enable_gravity_comp", True),
                         ("enable_soft_limits", True)],
    "RtJointPositionCmd": [("q_d", []), ("dq_d", []), ("ddq_d", [])],
    "NrtJointPositionCmd": [("q_d", []), ("dq_d", []), ("dq_max", []), ("ddq_max", [])],
    "RtCartesianCmd": [("pose_d", [0.0] * 7), ("wrench_d", [0.0] * 6), ("twist_d", [0.0] * 6),
                       ("acc_d", [0.0] * 6)],
    "NrtCartesianCmd": [("pose_d", [0.0] * 7), ("wrench_d", [0.0] * 6), ("twist_d", [0.0] * 6),
                        ("max_linear_vel", 0.5), ("max_angular_vel", 1.0),
                        ("max_linear_acc", 2.0), ("max_angular_acc", 5.0)],
    "GripperParams": [("name", ""), ("max_width", 0.0), ("min_width", 0.0), ("max_force", 0.0),
                      ("min_force", 0.0), ("max_vel", 0.0), ("min_vel", 0.0)],
    "GripperStates": [("width", 0.0), ("force", 0.0), ("is_moving", False)],
    "SafetyLimits": [("q_min", []), ("q_max", []), ("dq_max_normal", []),
                     ("dq_max_reduced", [])],
    "ToolParams": [("mass", 0.0), ("CoM", [0.0] * 3), ("inertia", [0.0] * 6),
                   ("tcp_location", [0.0] * 7)],
}


@pytest.mark.parametrize("name", CONSTRUCTORS)
def test_constructor_signature_texts(name):
    signatures = [f"talvorzmt.{name}()"]
    if CONSTRUCTORS[name]:
        signatures.append(f"talvorzmt.{name}({CONSTRUCTORS[name]})")
    expected = ("__init__(): incompatible constructor arguments. The following argument types "
                "are supported:\n" + "".join(f"    {i}. {s}\n" for i, s in
                                             enumerate(signatures, 1)) +
                "\nInvoked with: None, None, None, None, None, None, None, None")
    with pytest.raises(TypeError) as error:
        getattr(zmt, name)(*[None] * 8)
    assert str(error.value) == expected


@pytest.mark.parametrize("name", DEFAULTS)
def test_defaults_and_attribute_set(name):
    obj = getattr(zmt, name)()
    values = [(attr, getattr(obj, attr)) for attr, _ in DEFAULTS[name]]
    assert values == DEFAULTS[name]
    for attr, value in values:
        assert type(value) is type(dict(DEFAULTS[name])[attr]), attr
    own = {n for n in dir(obj) if not n.startswith("_")}
    assert own == {attr for attr, _ in DEFAULTS[name]} | ({"Level"} if name == "RobotEvent" else set())


@pytest.mark.parametrize("name", DEFAULTS)
def test_fixed_repr_and_no_new_attributes(name):
    obj = getattr(zmt, name)()
    if name not in ("JPos", "Coord"):
        assert repr(obj) == str(obj) == f"<struct talvor::zmt::{name}>"
    with pytest.raises(AttributeError):
        obj.not_a_field = 1
    assert obj != getattr(zmt, name)()  # identity, no value equality


@pytest.mark.parametrize("make, expected", [
    (lambda: zmt.RtJointTorqueCmd([1.0, 2.0], enable_soft_limits=False),
     dict(tau_d=[1.0, 2.0], enable_gravity_comp=True, enable_soft_limits=False)),
    (lambda: zmt.RtJointTorqueCmd(tau_d=[3], enable_gravity_comp=False),
     dict(tau_d=[3.0], enable_gravity_comp=False, enable_soft_limits=True)),
    (lambda: zmt.NrtCartesianCmd([0, 0, 0, 1, 0, 0, 0]),
     dict(pose_d=[0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0], wrench_d=[0.0] * 6, twist_d=[0.0] * 6,
          max_linear_vel=0.5, max_angular_vel=1.0, max_linear_acc=2.0, max_angular_acc=5.0)),
    (lambda: zmt.NrtCartesianCmd([1] * 7, max_angular_acc=9, twist_d=(1, 2, 3, 4, 5, 6)),
     dict(pose_d=[1.0] * 7, twist_d=[1.0, 2.0, 3.0, 4.0, 5.0, 6.0], max_angular_acc=9.0)),
    (lambda: zmt.RtCartesianCmd([1] * 7, acc_d=[2] * 6),
     dict(pose_d=[1.0] * 7, wrench_d=[0.0] * 6, twist_d=[0.0] * 6, acc_d=[2.0] * 6)),
    (lambda: zmt.JPos([1, 2, 3, 4, 5, 6, 7]),
     dict(q_m=[1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0], q_e=[0.0] * 6)),
    (lambda: zmt.JPos(q_e=[1] * 6, q_m=[2] * 7), dict(q_m=[2.0] * 7, q_e=[1.0] * 6)),
    (lambda: zmt.Coord([1, 2, 3], [4, 5, 6], ["WORLD", "WORLD_ORIGIN"]),
     dict(position=[1.0, 2.0, 3.0], orientation=[4.0, 5.0, 6.0],
          ref_frame=["WORLD", "WORLD_ORIGIN"], ref_q_m=[0.0] * 7, ref_q_e=[0.0] * 6)),
    (lambda: zmt.RtJointPositionCmd([1], [2, 3], []), dict(q_d=[1.0], dq_d=[2.0, 3.0], ddq_d=[])),
    (lambda: zmt.NrtJointPositionCmd([1], [2], [3], [4]),
     dict(q_d=[1.0], dq_d=[2.0], dq_max=[3.0], ddq_max=[4.0])),
    (lambda: zmt.PrimitiveArgs(b"MoveL", {}), dict(pt_name="MoveL", input_params={})),
])
def test_argument_constructors(make, expected):
    obj = make()
    assert {k: getattr(obj, k) for k in expected} == expected


@pytest.mark.parametrize("make", [
    lambda: zmt.JPos([1] * 6),
    lambda: zmt.JPos([1] * 8),
    lambda: zmt.JPos([1] * 7, [0] * 7),
    lambda: zmt.NrtCartesianCmd([0] * 6),
    lambda: zmt.Coord([1, 2, 3], [4, 5, 6], ["a"]),
    lambda: zmt.Coord([1, 2, 3], [4, 5, 6], "abc"),
    lambda: zmt.RtJointTorqueCmd("abc"),
    lambda: zmt.RtJointTorqueCmd([1], enable_gravity=True),
    lambda: zmt.RtJointPositionCmd([1], [2]),
    lambda: zmt.PrimitiveArgs("x", [("a", 1)]),
])
def test_constructor_refusals(make):
    with pytest.raises(TypeError):
        make()


@pytest.mark.parametrize("name, attr, value", [
    ("RobotInfo", "DoF", -1),
    ("RobotInfo", "DoF_m", 1.0),
    ("RobotInfo", "DoF_e", "1"),
    ("RobotInfo", "K_x_nom", [1] * 7),
    ("RobotInfo", "q_min", "abc"),
    ("RobotInfo", "serial_num", 5),
    ("RobotStates", "tcp_pose", [0] * 6),
    ("RobotStates", "timestamp", (1, 2, 3)),
    ("RobotStates", "timestamp", (1, 2.5)),
    ("RobotEvent", "id", 2**31),
    ("RobotEvent", "id", 1.0),
    ("RobotEvent", "level", 1),
    ("PlanInfo", "velocity_scale", "fast"),
    ("ToolParams", "CoM", [1, 2]),
])
def test_attribute_write_refusal_leaves_object_unchanged(name, attr, value):
    obj = getattr(zmt, name)()
    before = getattr(obj, attr)
    with pytest.raises(TypeError):
        setattr(obj, attr, value)
    assert getattr(obj, attr) == before


@pytest.mark.parametrize("name, attr, value, stored", [
    ("RobotStates", "tcp_pose", [1, 2, 3, 4, 5, 6, 7], [1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0]),
    ("RobotStates", "timestamp", [5, 6], (5, 6)),
    ("RobotInfo", "DoF", 2**64 - 1, 2**64 - 1),
    ("RobotInfo", "has_FT_sensor", True, True),
    ("RobotInfo", "serial_num", b"ZMT-0001", "ZMT-0001"),
    ("RobotInfo", "model_name", bytearray(b"ZMT"), "ZMT"),
    ("RobotEvent", "id", -2**31, -2**31),
    ("RobotEvent", "level", zmt.RobotEvent_Level.CRITICAL, zmt.RobotEvent_Level.CRITICAL),
    ("PlanInfo", "velocity_scale", 3, 3.0),
    ("PlanInfo", "waiting_for_step", None, False),
    ("GripperStates", "is_moving", 2, True),
    ("SafetyLimits", "q_min", (1, 2.5), [1.0, 2.5]),
])
def test_attribute_write_conversions(name, attr, value, stored):
    obj = getattr(zmt, name)()
    setattr(obj, attr, value)
    got = getattr(obj, attr)
    assert got == stored and type(got) is type(stored)


def test_container_attributes_are_copies():
    states = zmt.RobotStates()
    states.q = [1.0, 2.0]
    q = states.q
    q[0] = 9.0
    assert states.q == [1.0, 2.0]
    assert states.q is not states.q
    states.q = q
    assert states.q == [9.0, 2.0]


def test_bound_values_in_containers_are_references_that_keep_the_owner_alive():
    args = zmt.PrimitiveArgs("MoveJ", {"target": zmt.JPos([1] * 7), "targets": [zmt.JPos()]})
    params = args.input_params
    assert params is not args.input_params
    params["target"].q_e = [5] * 6
    params["targets"][0].q_m = [3] * 7
    params["extra"] = 1
    assert args.input_params["target"].q_e == [5.0] * 6
    assert args.input_params["targets"][0].q_m == [3.0] * 7
    assert "extra" not in args.input_params
    target = args.input_params["target"]
    del args, params
    gc.collect()
    assert target.q_m == [1.0] * 7


def test_values_given_to_a_constructor_are_copied():
    jpos = zmt.JPos([1] * 7)
    args = zmt.PrimitiveArgs("MoveJ", {"target": jpos})
    jpos.q_m = [2] * 7
    assert args.input_params["target"].q_m == [1.0] * 7


@pytest.mark.parametrize("obj, text", [
    (zmt.JPos([1, 2, 3, 4, 5, 6, 7]),
     "talvorzmt.JPos(q_m=[1.000, 2.000, 3.000, 4.000, 5.000, 6.000, 7.000], "
     "q_e=[0.000, 0.000, 0.000, 0.000, 0.000, 0.000])"),
    (zmt.JPos([1.23456, -0.0004, -2.5, 1e6, math.inf, -math.inf, math.nan], [0.0005] * 6),
     "talvorzmt.JPos(q_m=[1.235, -0.000, -2.500, 1000000.000, inf, -inf, nan], "
     "q_e=[0.001, 0.001, 0.001, 0.001, 0.001, 0.001])"),
    (zmt.Coord([1, 2, 3], [4, 5, 6], ["WORLD", "WORLD_ORIGIN"]),
     "talvorzmt.Coord(position=[1.000, 2.000, 3.000], orientation=[4.000, 5.000, 6.000], "
     "ref_frame=[WORLD, WORLD_ORIGIN], ref_q_m=[0.000, 0.000, 0.000, 0.000, 0.000, 0.000, "
     "0.000], ref_q_e=[0.000, 0.000, 0.000, 0.000, 0.000, 0.000])"),
    (zmt.Coord(),
     "talvorzmt.Coord(position=[0.000, 0.000, 0.000], orientation=[0.000, 0.000, 0.000], "
     "ref_frame=[, ], ref_q_m=[0.000, 0.000, 0.000, 0.000, 0.000, 0.000, 0.000], "
     "ref_q_e=[0.000, 0.000, 0.000, 0.000, 0.000, 0.000])"),
])
def test_repr_of_jpos_and_coord(obj, text):
    assert repr(obj) == text


@pytest.mark.parametrize("obj, text", [
    (zmt.JPos([1, 2, 3, 4, 5, 6, 7]),
     "1.000 2.000 3.000 4.000 5.000 6.000 7.000 0.000 0.000 0.000 0.000 0.000 0.000"),
    (zmt.Coord([1, 2, 3], [4, 5, 6], ["WORLD", "TCP"], [1] * 7, [-1.23456] * 6),
     "1.000 2.000 3.000 4.000 5.000 6.000 WORLD TCP " + "1.000 " * 7 + " ".join(["-1.235"] * 6)),
])
def test_str_of_jpos_and_coord(obj, text):
    assert str(obj) == text


def test_frame_name_that_is_not_utf8_fails_to_decode():
    coord = zmt.Coord([0] * 3, [0] * 3, [b"\xff\xfe", "WORLD"])
    for read in (repr, str, lambda c: c.ref_frame):
        with pytest.raises(UnicodeDecodeError):
            read(coord)


UTC = datetime.timezone.utc


@pytest.mark.parametrize("value, stored", [
    (datetime.datetime(2026, 12, 14, 20, 45, 1, 123456, tzinfo=UTC),
     datetime.datetime(2026, 12, 14, 20, 45, 1, 123456, tzinfo=UTC)),
    (datetime.datetime(2026, 12, 14, 22, 0, 0, 7, tzinfo=datetime.timezone(datetime.timedelta(hours=2))),
     datetime.datetime(2026, 12, 14, 20, 0, 0, 7, tzinfo=UTC)),
    (datetime.datetime(1969, 12, 31, 23, 59, 59, 999999, tzinfo=UTC),
     datetime.datetime(1969, 12, 31, 23, 59, 59, 999999, tzinfo=UTC)),
])
def test_event_timestamp_is_an_exact_utc_datetime(value, stored):
    event = zmt.RobotEvent()
    event.timestamp = value
    assert event.timestamp == stored and event.timestamp.tzinfo is UTC


@pytest.mark.parametrize("value", [datetime.datetime(2026, 1, 1), 0, "2026-01-01", None])
def test_event_timestamp_refuses_values_that_name_no_instant(value):
    event = zmt.RobotEvent()
    with pytest.raises(TypeError):
        event.timestamp = value
    assert event.timestamp == EPOCH

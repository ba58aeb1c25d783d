"""Enums, their members, texts, comparisons, and the name dictionaries."""

import pickle

import pytest

import talvorzmt as zmt

MEMBERS = {
    "JointGroup": [("UNKNOWN", 0), ("ARMS", 2), ("ARM_1", 3), ("ARM_2", 4), ("FIRST", 2),
                   ("LAST", 4)],
    "OperationalStatus": [
        ("UNKNOWN", 0), ("READY", 1), ("BOOTING", 2), ("ESTOP_NOT_RELEASED", 3),
        ("NOT_ENABLED", 4), ("RELEASING_BRAKE", 5), ("MINOR_FAULT", 6), ("CRITICAL_FAULT", 7),
        ("IN_REDUCED_STATE", 8), ("IN_RECOVERY_STATE", 9), ("IN_MANUAL_MODE", 10),
        ("IN_AUTO_MODE", 11)],
    "CoordType": [("WORLD", 0), ("TCP", 1)],
    "RobotEvent_Level": [("UNKNOWN", 0), ("INFO", 1), ("WARNING", 2), ("ERROR", 3),
                         ("CRITICAL", 4)],
    "Mode": [("UNKNOWN", 0), ("IDLE", 1), ("NRT_JOINT_IMPEDANCE", 4), ("NRT_JOINT_POSITION", 6),
             ("NRT_PLAN_EXECUTION", 7), ("NRT_PRIMITIVE_EXECUTION", 8),
             ("NRT_CARTESIAN_MOTION_FORCE", 10), ("NRT_SUPER_PRIMITIVE", 11)],
}
SCOPED = ["JointGroup", "OperationalStatus", "CoordType", "Mode"]


@pytest.mark.parametrize("enum_name", MEMBERS)
def test_members_in_registration_order(enum_name):
    enum = getattr(zmt, enum_name)
    assert [(n, int(m)) for n, m in enum.__members__.items()] == MEMBERS[enum_name]
    assert enum.__doc__ == "Members:" + "".join(
        "\n\n  " + n for n, _ in MEMBERS[enum_name])


@pytest.mark.parametrize("enum_name", MEMBERS)
def test_member_value_name_repr_str(enum_name):
    enum = getattr(zmt, enum_name)
    first_name = {}
    for name, value in MEMBERS[enum_name]:
        first_name.setdefault(value, name)
    for name, value in MEMBERS[enum_name]:
        member = getattr(enum, name)
        shown = first_name[value]
        assert (member.value, int(member), member.__index__()) == (value, value, value)
        assert member.name == shown
        assert repr(member) == f"<{enum_name}.{shown}: {value}>"
        assert str(member) == f"{enum_name}.{shown}"
        assert hash(member) == value
        assert enum(value) == member


@pytest.mark.parametrize("enum, value, text", [
    (zmt.Mode, 2, "<Mode.???: 2>"), (zmt.Mode, 9, "<Mode.???: 9>"),
    (zmt.JointGroup, 1, "<JointGroup.???: 1>"), (zmt.CoordType, -5, "<CoordType.???: -5>"),
    (zmt.RobotEvent_Level, 7, "<RobotEvent_Level.???: 7>")])
def test_value_without_member(enum, value, text):
    x = enum(value)
    assert (x.name, x.value, repr(x)) == ("???", value, text)


@pytest.mark.parametrize("enum, bad", [
    (zmt.RobotEvent_Level, -1), (zmt.JointGroup, 2**31), (zmt.Mode, 1.0), (zmt.Mode, "IDLE")])
def test_constructor_refuses_values_outside_the_underlying_type(enum, bad):
    with pytest.raises(TypeError):
        enum(bad)


@pytest.mark.parametrize("a, b, equal", [
    (zmt.JointGroup.ARMS, zmt.JointGroup.FIRST, True),
    (zmt.JointGroup.ARMS, zmt.JointGroup(2), True),
    (zmt.JointGroup.ARMS, 2, False),
    (zmt.JointGroup.ARMS, zmt.Mode.IDLE, False),
    (zmt.JointGroup.ARMS, zmt.Mode(2), False),
    (zmt.CoordType.WORLD, None, False),
    (zmt.Mode.IDLE, 1, False),
    (zmt.RobotEvent_Level.ERROR, 3, True),
    (zmt.RobotEvent_Level.INFO, 1, True),
    (zmt.RobotEvent_Level.INFO, 2, False),
    (zmt.RobotEvent_Level.UNKNOWN, None, False),
    (zmt.RobotEvent_Level.INFO, zmt.RobotEvent_Level.INFO, True),
])
def test_equality(a, b, equal):
    assert (a == b) is equal
    assert (a != b) is (not equal)


@pytest.mark.parametrize("enum_name", MEMBERS)
def test_no_ordering_and_no_arithmetic(enum_name):
    a, b = list(getattr(zmt, enum_name).__members__.values())[:2]
    for op in (lambda: a < b, lambda: a >= b, lambda: a + b, lambda: a | b, lambda: -a):
        with pytest.raises(TypeError):
            op()


def test_members_and_aliases_are_one_dictionary_key():
    d = {zmt.JointGroup.ARMS: "x"}
    assert d[zmt.JointGroup.FIRST] == "x"


@pytest.mark.parametrize("member", [zmt.JointGroup.LAST, zmt.Mode(9), zmt.RobotEvent_Level.ERROR])
def test_pickle_state_is_the_int_value(member):
    assert member.__getstate__() == member.value
    assert pickle.loads(pickle.dumps(member)) == member


def test_members_are_read_only():
    with pytest.raises(AttributeError):
        zmt.Mode.IDLE.value = 3
    with pytest.raises(AttributeError):
        zmt.Mode.IDLE.name = "X"


JOINT_GROUP_NAMES = [(0, "UNKNOWN"), (2, "ARMS"), (3, "ARM_1"), (4, "ARM_2")]
OP_STATUS_NAMES = [
    (0, "Unknown status"), (1, "Ready"), (2, "System booting"), (3, "E-Stop not released"),
    (4, "Not enabled"), (5, "Releasing brakes"), (6, "Minor fault occurred"),
    (7, "Critical fault occurred"), (8, "In reduced state"), (9, "In recovery state"),
    (10, "In Manual mode"), (11, "In regular Auto mode")]
MODE_NAMES = [
    (0, "UNKNOWN"), (1, "IDLE"), (2, "RT_JOINT_TORQUE"), (3, "RT_JOINT_IMPEDANCE"),
    (4, "NRT_JOINT_IMPEDANCE"), (5, "RT_JOINT_POSITION"), (6, "NRT_JOINT_POSITION"),
    (7, "NRT_PLAN_EXECUTION"), (8, "NRT_PRIMITIVE_EXECUTION"), (9, "RT_CARTESIAN_MOTION_FORCE"),
    (10, "NRT_CARTESIAN_MOTION_FORCE"), (11, "NRT_SUPER_PRIMITIVE")]


@pytest.mark.parametrize("dict_name, enum, entries", [
    ("kJointGroupNames", zmt.JointGroup, JOINT_GROUP_NAMES),
    ("kOpStatusNames", zmt.OperationalStatus, OP_STATUS_NAMES),
    ("kModeNames", zmt.Mode, MODE_NAMES)])
def test_name_dictionary(dict_name, enum, entries):
    names = getattr(zmt, dict_name)
    assert type(names) is dict
    assert [(type(k), k.value, v) for k, v in names.items()] == [(enum, k, v) for k, v in entries]


@pytest.mark.parametrize("dict_name, key, text", [
    ("kJointGroupNames", zmt.JointGroup.FIRST, "ARMS"),
    ("kJointGroupNames", zmt.JointGroup.LAST, "ARM_2"),
    ("kModeNames", zmt.Mode(2), "RT_JOINT_TORQUE"),
    ("kModeNames", zmt.Mode.NRT_SUPER_PRIMITIVE, "NRT_SUPER_PRIMITIVE"),
    ("kOpStatusNames", zmt.OperationalStatus.IN_AUTO_MODE, "In regular Auto mode")])
def test_name_lookup(dict_name, key, text):
    assert getattr(zmt, dict_name)[key] == text


@pytest.mark.parametrize("dict_name, key", [
    ("kJointGroupNames", 2), ("kModeNames", 1), ("kOpStatusNames", zmt.Mode.IDLE)])
def test_name_lookup_needs_the_dictionarys_enum(dict_name, key):
    with pytest.raises(KeyError):
        getattr(zmt, dict_name)[key]


def test_mode_key_without_member_shows_its_value():
    keys = list(zmt.kModeNames)
    assert [repr(keys[i]) for i in (2, 3, 5, 9)] == [
        "<Mode.???: 2>", "<Mode.???: 3>", "<Mode.???: 5>", "<Mode.???: 9>"]

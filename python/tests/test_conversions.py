"""Argument and result conversions shared by the whole module: typed values,
scalars, NumPy scalars, and native exceptions as Python exceptions."""

import importlib.util
import os

import numpy as np
import pytest

import talvorzmt as zmt
from conftest import probe_dir

J = zmt.JPos([1] * 7)
C = zmt.Coord([1, 2, 3], [4, 5, 6], ["WORLD", "WORLD_ORIGIN"])


def stored(value):
    """The value as a typed value of PrimitiveArgs.input_params reads back."""
    return zmt.PrimitiveArgs("p", {"v": value}).input_params["v"]


@pytest.mark.parametrize("given, kind, expected", [
    (3, int, 3),
    (True, int, 1),
    (np.int32(7), int, 7),
    (2.5, float, 2.5),
    (np.float64(0.25), float, 0.25),
    ("text", str, "text"),
    (b"bytes", str, "bytes"),
    ([], list, []),
    ([1, 2], list, [1, 2]),
    ((1, 2), list, [1, 2]),
    ([1, 2.5], list, [1.0, 2.5]),
    ([0.5, 1], list, [0.5, 1.0]),
    (["a", b"b"], list, ["a", "b"]),
    (2**31, float, 2147483648.0),  # beyond int: the float alternative, converting pass
    ([2**31, 1], list, [2147483648.0, 1.0]),
])
def test_typed_value_alternatives(given, kind, expected):
    value = stored(given)
    assert type(value) is kind and value == expected
    if isinstance(value, list):
        assert [type(v) for v in value] == [type(v) for v in expected]


@pytest.mark.parametrize("given, cls", [(J, zmt.JPos), (C, zmt.Coord)])
def test_typed_value_bound_alternatives(given, cls):
    value = stored(given)
    assert type(value) is cls and repr(value) == repr(given)
    values = stored([given, given])
    assert [type(v) for v in values] == [cls, cls]


@pytest.mark.parametrize("given", [["a", 1], [1, "a"], [J, C], [J, 1], None, {"a": 1}, object(),
                                   [[1]], [None]])
def test_typed_value_refusals(given):
    with pytest.raises(TypeError):
        zmt.PrimitiveArgs("p", {"v": given})


def test_typed_values_are_kept_in_name_order():
    args = zmt.PrimitiveArgs("p", {"zeta": 1, "alpha": 2.0, "mid": "m"})
    assert list(args.input_params) == ["alpha", "mid", "zeta"]


def test_primitive_args_with_a_coord_and_a_float():
    args = zmt.PrimitiveArgs("MoveL", {"target": C, "vel": 0.5})
    assert type(args.input_params["target"]) is zmt.Coord
    assert type(args.input_params["vel"]) is float


@pytest.mark.parametrize("given, expected", [
    (True, True), (False, False), (np.bool_(True), True), (None, False), (0, False), (7, True),
    (0.0, False), (np.float32(2), True)])
def test_bool_attribute_conversion(given, expected):
    info = zmt.RobotInfo()
    info.has_FT_sensor = given
    assert info.has_FT_sensor is expected


@pytest.mark.parametrize("given", ["yes", [], object()])
def test_bool_attribute_refusal(given):
    info = zmt.RobotInfo()
    with pytest.raises(TypeError):
        info.has_FT_sensor = given


@pytest.mark.parametrize("given, expected", [
    (5, 5), (np.int64(5), 5), (np.uint8(200), 200), (2**31 - 1, 2**31 - 1)])
def test_int_attribute_conversion(given, expected):
    event = zmt.RobotEvent()
    event.id = given
    assert event.id == expected and type(event.id) is int


@pytest.mark.parametrize("given", [5.0, np.float64(5.0), -2**31 - 1, "5"])
def test_int_attribute_refusal(given):
    event = zmt.RobotEvent()
    with pytest.raises(TypeError):
        event.id = given


@pytest.mark.parametrize("given, expected", [
    (1.5, 1.5), (2, 2.0), (np.float32(0.5), 0.5), (np.int16(3), 3.0), (True, 1.0)])
def test_float_attribute_conversion(given, expected):
    states = zmt.GripperStates()
    states.width = given
    assert states.width == expected and type(states.width) is float


def test_numpy_array_fills_a_fixed_size_list():
    tool = zmt.ToolParams()
    tool.tcp_location = np.arange(7.0)
    assert tool.tcp_location == [0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0]


# Native exceptions as Python exceptions, text unchanged. The probe module
# throws them once talvorzmt is loaded: both share the binding layer's
# translators, so any translator of talvorzmt's own would show here.
SERIAL_TEXT = "[talvor::zmt::Robot] Format of the provided robot serial number [ab_c-d] is invalid"


@pytest.fixture(scope="module")
def probe():
    path = probe_dir()
    files = [f for f in os.listdir(path) if f.startswith("talvorzmt_probe.")]
    if not files:
        pytest.skip("talvorzmt_probe was not built")
    spec = importlib.util.spec_from_file_location("talvorzmt_probe", os.path.join(path, files[0]))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


@pytest.mark.parametrize("kind, text, python_type, python_text", [
    ("invalid_argument", SERIAL_TEXT, ValueError, SERIAL_TEXT),
    ("domain_error", "domain", ValueError, "domain"),
    ("length_error", "length", ValueError, "length"),
    ("range_error", "range", ValueError, "range"),
    ("out_of_range", "index", IndexError, "index"),
    ("overflow_error", "overflow", OverflowError, "overflow"),
    ("bad_alloc", "", MemoryError, "std::bad_alloc"),
    ("logic_error", "[talvor::zmt::Robot::Enable] Robot is not connected", RuntimeError,
     "[talvor::zmt::Robot::Enable] Robot is not connected"),
    ("runtime_error", "[talvor::zmt::Robot::Enable] Failed to deliver the request", RuntimeError,
     "[talvor::zmt::Robot::Enable] Failed to deliver the request"),
    ("exception", "", RuntimeError, "plain std::exception"),
    ("int", "", RuntimeError, "Caught an unknown exception!"),
])
def test_native_exception_translation(probe, kind, text, python_type, python_text):
    assert zmt.kIOPorts == 24
    with pytest.raises(Exception) as error:
        probe.throw_native(kind, text)
    assert type(error.value) is python_type
    assert str(error.value) == python_text

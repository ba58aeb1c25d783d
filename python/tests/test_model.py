"""The class Model against the session's simulated controller: signature
texts, gravity-vector forms, NumPy result shapes and copies, pairs and
contact dicts, native refusals with their texts, and lifetime after
`del robot`."""

import gc

import numpy as np
import pytest

import talvorzmt as zmt
from conftest import connect

M_ = "self: talvorzmt.Model"
SIGNATURES = {
    "__init__": f"({M_}, robot: talvor::zmt::Robot, gravity_vector: numpy.ndarray[numpy.float64[3, 1]] "
                "= array([ 0. , 0. , -9.81])) -> None",
    "link_names": f"({M_}) -> list[str]",
    "joint_names": f"({M_}) -> list[str]",
    "Reload": f"({M_}) -> None",
    "SyncURDF": f"({M_}, arg0: str) -> None",
    "SyncKinematicsYAML": f"({M_}, arg0: str) -> int",
    "Update": f"({M_}, arg0: list[float], arg1: list[float]) -> None",
    "J": f"({M_}, arg0: str) -> numpy.ndarray[numpy.float64[m, n]]",
    "dJ": f"({M_}, arg0: str) -> numpy.ndarray[numpy.float64[m, n]]",
    "M": f"({M_}) -> numpy.ndarray[numpy.float64[m, n]]",
    "C": f"({M_}) -> numpy.ndarray[numpy.float64[m, n]]",
    "g": f"({M_}) -> numpy.ndarray[numpy.float64[m, 1]]",
    "c": f"({M_}) -> numpy.ndarray[numpy.float64[m, 1]]",
    "T": f"({M_}, arg0: str) -> numpy.ndarray[numpy.float64[4, 4]]",
    "reachable": f"({M_}, arg0: Annotated[list[float], FixedSize(7)], arg1: list[float], arg2: bool) "
                 "-> tuple[bool, list[float]]",
    "configuration_score": f"({M_}) -> tuple[float, float]",
    "multi_contact_forces": f"({M_}) -> dict[talvorzmt.JointGroup, list[numpy.ndarray[numpy.float64[3, 1]]]]",
    "multi_contact_positions": f"({M_}) -> dict[talvorzmt.JointGroup, "
                               "list[numpy.ndarray[numpy.float64[3, 1]]]]",
    "__repr__": f"({M_}) -> str",
}

LINKS = ["base_link", "link1", "link2", "link3", "link4", "link5", "link6", "link7", "flange"]
POSE = [0.4, 0.0, 0.5, 1.0, 0.0, 0.0, 0.0]


@pytest.mark.parametrize("name", SIGNATURES)
def test_signature_text(name):
    assert getattr(zmt.Model, name).__doc__.splitlines()[0] == name + SIGNATURES[name]


def test_class_shape():
    assert zmt.Model.__doc__ is None
    assert {n for n in vars(zmt.Model) if not n.startswith("_")} == \
        {n for n in SIGNATURES if not n.startswith("_")}


@pytest.fixture(scope="module")
def model(robot):
    return zmt.Model(robot)


@pytest.mark.parametrize("gravity", [
    [0, 0, -9.81], (0.0, 0.0, -9.81), np.array([[0.0], [0.0], [-9.81]]),
    np.array([0, 0, -10], dtype=np.int32)])
def test_gravity_vector_forms(robot, gravity):
    made = zmt.Model(robot=robot, gravity_vector=gravity)
    assert repr(made) == str(made) == "<talvorzmt.Model>"


@pytest.mark.parametrize("gravity", [
    np.array([[0.0, 0.0, -9.81]]), [0.0, -9.81], [0.0, 0.0, 0.0, -9.81], "down", None])
def test_gravity_vector_that_matches_nothing(robot, gravity):
    with pytest.raises(TypeError) as caught:
        zmt.Model(robot, gravity)
    assert str(caught.value).startswith("__init__(): incompatible constructor arguments.")


@pytest.mark.parametrize("make", [lambda r: zmt.Model(), lambda r: zmt.Model(None),
                                  lambda r: zmt.Model(gravity_vector=[0, 0, -9.81])])
def test_construction_without_a_robot(robot, make):
    with pytest.raises(TypeError):
        make(robot)


def test_names(model):
    assert model.link_names() == LINKS
    assert model.joint_names() == [f"joint{i}" for i in range(1, 8)]


@pytest.mark.parametrize("query, shape", [
    (lambda m: m.J("flange"), (6, 7)), (lambda m: m.dJ("link3"), (6, 7)), (lambda m: m.M(), (7, 7)),
    (lambda m: m.C(), (7, 7)), (lambda m: m.g(), (7,)), (lambda m: m.c(), (7,)),
    (lambda m: m.T("flange"), (4, 4)),
])
def test_results_are_new_float64_arrays(model, query, shape):
    model.Update([0.1, -0.2, 0.3, -1.0, 0.2, 1.0, 0.0], [0.1] * 7)
    first = query(model)
    assert type(first) is np.ndarray and first.dtype == np.float64 and first.shape == shape
    assert first.flags.owndata or first.base is not None
    kept = first.copy()
    first[...] = 123.0
    second = query(model)
    assert second is not first
    np.testing.assert_array_equal(second, kept)


def test_pose_is_a_homogeneous_matrix(model):
    model.Update([0.0] * 7, [0.0] * 7)
    pose = model.T("flange")
    np.testing.assert_allclose(pose[3], [0.0, 0.0, 0.0, 1.0])
    np.testing.assert_allclose(pose[:3, :3] @ pose[:3, :3].T, np.eye(3), atol=1e-12)


def test_pairs_and_contact_dicts(model):
    reached = model.reachable(POSE, [0.0] * 7, True)
    assert type(reached) is tuple and type(reached[0]) is bool and type(reached[1]) is list
    score = model.configuration_score()
    assert type(score) is tuple and len(score) == 2 and all(type(s) is float for s in score)
    for contacts in (model.multi_contact_forces(), model.multi_contact_positions()):
        assert list(contacts) == [zmt.JointGroup.ARM_1]
        assert all(type(v) is np.ndarray and v.shape == (3,) for v in contacts[zmt.JointGroup.ARM_1])


@pytest.mark.parametrize("call", [
    lambda m: m.reachable(POSE[:6], [0.0] * 7, True),
    lambda m: m.reachable(POSE, [0.0] * 7),
    lambda m: m.J(None),
    lambda m: m.J(link_name="flange"),
    lambda m: m.Update([0.0] * 7),
    lambda m: m.Update("0000000", [0.0] * 7),
])
def test_arguments_that_match_nothing(model, call):
    with pytest.raises(TypeError):
        call(model)


def test_native_refusal_passes_its_text(model):
    with pytest.raises(ValueError) as caught:
        model.Update([0.0] * 6, [0.0] * 7)
    assert str(caught.value) == \
        "[talvor::zmt::Model::Update] Size of input vector [positions] does not match robot DoF"


def test_model_keeps_working_after_del_robot(sim):
    robot = connect(sim.serial)
    model = zmt.Model(robot)
    del robot
    gc.collect()
    model.Reload()                    # reads the Robot again
    assert model.link_names() == LINKS
    assert model.configuration_score()[0] >= 0.0

"""Service classes against the session's simulated controller: signature
texts, fixed reprs, argument forms, native refusals with their texts, and
that a service keeps working after `del robot`."""

import gc
import os

import pytest

import talvorzmt as zmt
from conftest import connect

ARM = zmt.JointGroup.ARM_1
PASSWORD = "py-test-password"

# Constructors registered before Robot name it natively, those after it by its
# Python class.
CONSTRUCTORS = {
    "FileIO": "__init__(self: talvorzmt.FileIO, arg0: talvor::zmt::Robot) -> None",
    "Maintenance": "__init__(self: talvorzmt.Maintenance, arg0: talvor::zmt::Robot) -> None",
    "Safety": "__init__(self: talvorzmt.Safety, arg0: talvorzmt.Robot, arg1: str) -> None",
}

SIGNATURES = {
    ("FileIO", "traj_files_list"): "(self: talvorzmt.FileIO) -> list[str]",
    ("FileIO", "projects_list"): "(self: talvorzmt.FileIO) -> list[str]",
    ("FileIO", "UploadTrajFile"): "(self: talvorzmt.FileIO, arg0: str, arg1: str) -> None",
    ("FileIO", "UploadProject"): "(self: talvorzmt.FileIO, arg0: str) -> None",
    ("FileIO", "DownloadProject"): "(self: talvorzmt.FileIO, arg0: str, arg1: str) -> None",
    ("FileIO", "DownloadCollisionMesh"): "(self: talvorzmt.FileIO, arg0: str) -> None",
    ("Maintenance", "CalibrateJointTorqueSensors"):
        "(self: talvorzmt.Maintenance, group: talvorzmt.JointGroup, cali_posture: list[float] = []) -> None",
    ("Safety", "default_limits"): "(self: talvorzmt.Safety) -> talvorzmt.SafetyLimits",
    ("Safety", "current_limits"): "(self: talvorzmt.Safety) -> talvorzmt.SafetyLimits",
    ("Safety", "safety_inputs"): "(self: talvorzmt.Safety) -> Annotated[list[bool], FixedSize(8)]",
    ("Safety", "SetJointPositionLimits"):
        "(self: talvorzmt.Safety, arg0: list[float], arg1: list[float]) -> None",
    ("Safety", "SetJointVelocityNormalLimits"): "(self: talvorzmt.Safety, arg0: list[float]) -> None",
    ("Safety", "SetJointVelocityReducedLimits"): "(self: talvorzmt.Safety, arg0: list[float]) -> None",
    ("Safety", "SetJointOutputTorqueRegulator"):
        "(self: talvorzmt.Safety, limiting_factor: float = 1.3, error_threshold: int = 50) -> None",
}


@pytest.mark.parametrize("cls, signature", CONSTRUCTORS.items())
def test_constructor_signature(cls, signature):
    assert getattr(zmt, cls).__init__.__doc__.splitlines()[0] == signature


@pytest.mark.parametrize("cls, method", SIGNATURES)
def test_method_signature(cls, method):
    doc = getattr(getattr(zmt, cls), method).__doc__
    assert doc.splitlines()[0] == method + SIGNATURES[(cls, method)]


def test_download_overloads_in_order():
    listed = [line for line in zmt.FileIO.DownloadTrajFile.__doc__.splitlines() if line[:1].isdigit()]
    assert listed == ["1. DownloadTrajFile(self: talvorzmt.FileIO, arg0: str) -> str",
                      "2. DownloadTrajFile(self: talvorzmt.FileIO, arg0: str, arg1: str) -> None"]


@pytest.mark.parametrize("cls", ["FileIO", "Maintenance", "Safety"])
def test_class_shape(cls):
    klass = getattr(zmt, cls)
    assert klass.__doc__ is None
    assert {n for n in vars(klass) if not n.startswith("_")} == \
        {m for c, m in SIGNATURES if c == cls} | ({"DownloadTrajFile"} if cls == "FileIO" else set())


@pytest.fixture(scope="module")
def password():
    previous = os.environ.get("TALVOR_ZMT_SAFETY_PASSWORD")
    os.environ["TALVOR_ZMT_SAFETY_PASSWORD"] = PASSWORD
    yield PASSWORD
    if previous is None:
        del os.environ["TALVOR_ZMT_SAFETY_PASSWORD"]
    else:
        os.environ["TALVOR_ZMT_SAFETY_PASSWORD"] = previous


@pytest.fixture(scope="module")
def services(robot, password):
    return {"FileIO": zmt.FileIO(robot), "Maintenance": zmt.Maintenance(robot),
            "Safety": zmt.Safety(robot, password)}


@pytest.mark.parametrize("cls", ["FileIO", "Maintenance", "Safety"])
def test_repr_and_str(services, cls):
    assert repr(services[cls]) == str(services[cls]) == f"<talvorzmt.{cls}>"
    with pytest.raises(AttributeError):
        services[cls].extra = 1


@pytest.mark.parametrize("make", [
    lambda r: zmt.FileIO(),
    lambda r: zmt.FileIO(None),
    lambda r: zmt.Maintenance(r, r),
    lambda r: zmt.Safety(r),
    lambda r: zmt.Safety(r, password=PASSWORD),
    lambda r: zmt.Safety(r, 1234),
])
def test_construction_that_matches_no_declaration(robot, make):
    with pytest.raises(TypeError) as caught:
        make(robot)
    assert str(caught.value).startswith("__init__(): incompatible constructor arguments.")


def test_wrong_password(robot, password):
    with pytest.raises(ValueError) as caught:
        zmt.Safety(robot, password + "x")
    assert str(caught.value) == "[talvor::zmt::Safety] The provided password is incorrect"


def test_safety_queries(services):
    safety = services["Safety"]
    limits = safety.default_limits()
    assert type(limits) is zmt.SafetyLimits and limits is not safety.default_limits()
    assert len(limits.q_min) == len(limits.q_max) == 7
    inputs = safety.safety_inputs()
    assert type(inputs) is list and len(inputs) == 8 and all(type(i) is bool for i in inputs)


@pytest.mark.parametrize("args, kwargs", [
    ((1.3, -1), {}), ((1.3, 50.0), {}), ((1.3, 2 ** 32), {}), (("1.3",), {}), ((), {"threshold": 1}),
])
def test_torque_regulator_arguments_that_match_nothing(services, args, kwargs):
    with pytest.raises(TypeError):
        services["Safety"].SetJointOutputTorqueRegulator(*args, **kwargs)


def test_torque_regulator_defaults_and_keywords(robot, services):
    robot.Stop()
    safety = services["Safety"]
    safety.SetJointOutputTorqueRegulator()
    safety.SetJointOutputTorqueRegulator(error_threshold=10)
    safety.SetJointOutputTorqueRegulator(limiting_factor=1.5, error_threshold=1)


def test_safety_refusal_passes_its_text(robot, services):
    robot.Stop()
    with pytest.raises(ValueError) as caught:
        services["Safety"].SetJointVelocityNormalLimits([1.0] * 6)
    assert str(caught.value).startswith("[talvor::zmt::Safety::SetJointVelocityNormalLimits] ")


def test_trajectory_file_round_trip(services, tmp_path):
    files = services["FileIO"]
    (tmp_path / "py_traj.txt").write_text("0 0 0 0 0 0 0\n1 1 1 1 1 1 1\n")
    files.UploadTrajFile(str(tmp_path), "py_traj.txt")
    assert "py_traj.txt" in files.traj_files_list()
    content = files.DownloadTrajFile("py_traj.txt")
    assert content == "0 0 0 0 0 0 0\n1 1 1 1 1 1 1\n"
    saved = tmp_path / "saved"
    saved.mkdir()
    assert files.DownloadTrajFile(b"py_traj.txt", str(saved)) is None
    assert (saved / "py_traj.txt").read_text() == content
    assert type(files.projects_list()) is list


@pytest.mark.parametrize("args, kwargs", [
    ((2,), {}), ((None,), {}), ((ARM, [0.0] * 7, 1), {}), ((), {"cali_posture": []}),
])
def test_calibration_arguments_that_match_nothing(services, args, kwargs):
    with pytest.raises(TypeError):
        services["Maintenance"].CalibrateJointTorqueSensors(*args, **kwargs)


def test_calibration_refusal_by_keyword(robot, services):
    robot.Stop()
    with pytest.raises(ValueError) as caught:
        services["Maintenance"].CalibrateJointTorqueSensors(group=ARM, cali_posture=[0.0] * 3)
    assert str(caught.value).startswith("[talvor::zmt::Maintenance::CalibrateJointTorqueSensors] ")


# ---- Lifetime: every service and the Model hold their Robot

def _file_io_in_use(files, tmp_path):
    assert type(files.traj_files_list()) is list
    files.DownloadCollisionMesh(str(tmp_path / "meshes"))   # asks the Robot for its serial number


def _safety_in_use(safety, tmp_path):
    assert len(safety.default_limits().q_max) == 7
    assert len(safety.current_limits().q_max) == 7         # asks the Robot for its limits
    safety.SetJointOutputTorqueRegulator()                  # asks the Robot for its mode


def _maintenance_in_use(maintenance, tmp_path):
    with pytest.raises(ValueError):
        maintenance.CalibrateJointTorqueSensors(ARM, [0.0] * 3)
    maintenance.CalibrateJointTorqueSensors(ARM)            # drives the Robot through a calibration


@pytest.mark.parametrize("make, use", [
    (zmt.FileIO, _file_io_in_use), (lambda r: zmt.Safety(r, PASSWORD), _safety_in_use),
    (zmt.Maintenance, _maintenance_in_use)])
def test_service_keeps_working_after_del_robot(sim, password, tmp_path, make, use):
    # Each service alone holds its Robot: another one made from the same
    # Robot would keep it alive too.
    robot = connect(sim.serial)
    robot.Stop()                      # IDLE: the setter and the calibration may run
    service = make(robot)
    del robot
    gc.collect()
    use(service, tmp_path)            # talks to the controller

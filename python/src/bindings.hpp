#pragma once
// Registration steps of the module `talvorzmt`. module.cpp calls them in the
// one order that fixes the module's namespace and its signature texts: a
// signature names a bound class by its Python name only if that class was
// registered before it.
//
// Every file that binds a type includes this header, so every translation
// unit sees the same set of type casters (standard containers, variants,
// NumPy and Eigen).

#include <pybind11/eigen.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>

namespace talvor::zmt_python {

namespace py = pybind11;

/// Call policy of every constructor that takes the Robot as its first
/// argument (the service classes and Model): the new object keeps the Python
/// Robot alive for as long as it lives, so `del robot` never leaves it
/// calling a destroyed native Robot. Use as `.def(py::init<...>(), ..., KeepRobotAlive())`.
using KeepRobotAlive = py::keep_alive<1, 2>;

/// Registers the service class `name` over Service (default, exclusively
/// owning holder) with its fixed repr "<talvorzmt.NAME>" (str() falls back to it).
template <class Service>
py::class_<Service> ServiceClass(py::module_& m, const char* name) {
  py::class_<Service> cls(m, name);
  const std::string text = std::string("<talvorzmt.") + name + ">";
  cls.def("__repr__", [text](const Service&) { return text; });
  return cls;
}

/// kCartDoF, kSerialJointDoF, kPoseSize, kIOPorts, kMaxExtAxes as ints.
void RegisterConstants(py::module_& m);
/// JointGroup with its members exported, then kJointGroupNames.
void RegisterJointGroup(py::module_& m);
/// OperationalStatus with its members exported, then kOpStatusNames.
void RegisterOperationalStatus(py::module_& m);
/// CoordType with its members exported.
void RegisterCoordType(py::module_& m);
/// RobotEvent_Level with its members exported, then the class RobotEvent
/// whose attribute Level is that enum.
void RegisterRobotEvent(py::module_& m);
/// RobotInfo, RobotStates, PlanInfo, JPos, Coord, PrimitiveArgs,
/// PrimitiveStates and the five motion command classes.
void RegisterValueClasses(py::module_& m);
/// Device (keeps its Robot alive).
void RegisterDevice(py::module_& m);
/// FileIO (keeps its Robot alive).
void RegisterFileIO(py::module_& m);
/// GripperParams, GripperStates.
void RegisterGripperValueClasses(py::module_& m);
/// Gripper (keeps its Robot alive).
void RegisterGripper(py::module_& m);
/// Maintenance (keeps its Robot alive).
void RegisterMaintenance(py::module_& m);
/// Mode (its non-real-time members and IDLE) exported, then kModeNames.
void RegisterMode(py::module_& m);
/// Model and the NumPy objects it needs (NumPy is loaded here).
void RegisterModel(py::module_& m);
/// Robot, held by std::shared_ptr.
void RegisterRobot(py::module_& m);
/// SafetyLimits.
void RegisterSafetyLimits(py::module_& m);
/// Safety (keeps its Robot alive).
void RegisterSafety(py::module_& m);
/// ToolParams.
void RegisterToolParams(py::module_& m);
/// Tool (keeps its Robot alive).
void RegisterTool(py::module_& m);
/// WorkCoord (keeps its Robot alive).
void RegisterWorkCoord(py::module_& m);

}  // namespace talvor::zmt_python

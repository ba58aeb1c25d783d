// Enums, size constants and name dictionaries of the module.
//
// The enums are the binding layer's non-arithmetic enum classes; each exports
// its members into the module, so a later enum's member replaces an earlier
// one's of the same name (UNKNOWN ends as Mode.UNKNOWN).

#include <map>
#include <string>

#include "python/src/bindings.hpp"
#include "zmt/constants.hpp"

namespace talvor::zmt_python {
namespace {

// Sets `name` to a new dict from enum objects to texts, in ascending key
// order of the native table. The dict is a copy made once, at import.
template <class Enum>
void SetNameDict(py::module_& m, const char* name, const std::map<Enum, std::string>& table) {
  py::dict names;
  for (const auto& [key, text] : table) names[py::cast(key)] = py::cast(text);
  m.attr(name) = names;
}

}  // namespace

void RegisterConstants(py::module_& m) {
  m.attr("kCartDoF") = py::int_(zmt::kCartDoF);
  m.attr("kSerialJointDoF") = py::int_(zmt::kSerialJointDoF);
  m.attr("kPoseSize") = py::int_(zmt::kPoseSize);
  m.attr("kIOPorts") = py::int_(zmt::kIOPorts);
  m.attr("kMaxExtAxes") = py::int_(zmt::kMaxExtAxes);
}

void RegisterJointGroup(py::module_& m) {
  using zmt::JointGroup;
  py::enum_<JointGroup>(m, "JointGroup")
      .value("UNKNOWN", JointGroup::UNKNOWN)
      .value("ARMS", JointGroup::ARMS)
      .value("ARM_1", JointGroup::ARM_1)
      .value("ARM_2", JointGroup::ARM_2)
      .value("FIRST", JointGroup::FIRST)
      .value("LAST", JointGroup::LAST)
      .export_values();
  SetNameDict(m, "kJointGroupNames", zmt::kJointGroupNames);
}

void RegisterOperationalStatus(py::module_& m) {
  using zmt::OperationalStatus;
  py::enum_<OperationalStatus>(m, "OperationalStatus")
      .value("UNKNOWN", OperationalStatus::UNKNOWN)
      .value("READY", OperationalStatus::READY)
      .value("BOOTING", OperationalStatus::BOOTING)
      .value("ESTOP_NOT_RELEASED", OperationalStatus::ESTOP_NOT_RELEASED)
      .value("NOT_ENABLED", OperationalStatus::NOT_ENABLED)
      .value("RELEASING_BRAKE", OperationalStatus::RELEASING_BRAKE)
      .value("MINOR_FAULT", OperationalStatus::MINOR_FAULT)
      .value("CRITICAL_FAULT", OperationalStatus::CRITICAL_FAULT)
      .value("IN_REDUCED_STATE", OperationalStatus::IN_REDUCED_STATE)
      .value("IN_RECOVERY_STATE", OperationalStatus::IN_RECOVERY_STATE)
      .value("IN_MANUAL_MODE", OperationalStatus::IN_MANUAL_MODE)
      .value("IN_AUTO_MODE", OperationalStatus::IN_AUTO_MODE)
      .export_values();
  SetNameDict(m, "kOpStatusNames", zmt::kOpStatusNames);
}

void RegisterCoordType(py::module_& m) {
  using zmt::CoordType;
  py::enum_<CoordType>(m, "CoordType")
      .value("WORLD", CoordType::WORLD)
      .value("TCP", CoordType::TCP)
      .export_values();
}

void RegisterMode(py::module_& m) {
  // The real-time modes have no member: the module binds no real-time
  // streaming. A Mode object may still carry their values.
  using zmt::Mode;
  py::enum_<Mode>(m, "Mode")
      .value("UNKNOWN", Mode::UNKNOWN)
      .value("IDLE", Mode::IDLE)
      .value("NRT_JOINT_IMPEDANCE", Mode::NRT_JOINT_IMPEDANCE)
      .value("NRT_JOINT_POSITION", Mode::NRT_JOINT_POSITION)
      .value("NRT_PLAN_EXECUTION", Mode::NRT_PLAN_EXECUTION)
      .value("NRT_PRIMITIVE_EXECUTION", Mode::NRT_PRIMITIVE_EXECUTION)
      .value("NRT_CARTESIAN_MOTION_FORCE", Mode::NRT_CARTESIAN_MOTION_FORCE)
      .value("NRT_SUPER_PRIMITIVE", Mode::NRT_SUPER_PRIMITIVE)
      .export_values();
  SetNameDict(m, "kModeNames", zmt::kModeNames);
}

}  // namespace talvor::zmt_python

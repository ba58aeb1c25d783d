// Registration steps of the service classes Device, Gripper, Tool and
// WorkCoord: each Python class owns one native object, each method calls the
// native operation of the same name, arguments positional only. Every
// constructor keeps its Python Robot alive for the service's lifetime.

#include <array>
#include <string>

#include "python/src/bindings.hpp"
#include "zmt/device.hpp"
#include "zmt/gripper.hpp"
#include "zmt/robot.hpp"
#include "zmt/tool.hpp"
#include "zmt/work_coord.hpp"

namespace talvor::zmt_python {

// Device has one constructor, which takes a Robot. KeepRobotAlive ties that Robot's Python object
// to the new Device. Each listed method is bound straight to its native member, with no argument
// names or defaults.
void RegisterDevice(py::module_& m) {
  using zmt::Device;
  ServiceClass<Device>(m, "Device")
      .def(py::init<const zmt::Robot&>(), KeepRobotAlive())
      .def("list", &Device::list)
      .def("exist", &Device::exist)
      .def("enabled", &Device::enabled)
      .def("connected", &Device::connected)
      .def("params", &Device::params)
      .def("Enable", &Device::Enable)
      .def("Disable", &Device::Disable)
      .def("Command", &Device::Command);
}

// Gripper follows the same pattern: a Robot constructor and one binding per native member, with no
// keyword names.
void RegisterGripper(py::module_& m) {
  using zmt::Gripper;
  ServiceClass<Gripper>(m, "Gripper")
      .def(py::init<const zmt::Robot&>(), KeepRobotAlive())
      .def("Enable", &Gripper::Enable)
      .def("Disable", &Gripper::Disable)
      .def("Init", &Gripper::Init)
      .def("Grasp", &Gripper::Grasp)
      .def("Move", &Gripper::Move)
      .def("Stop", &Gripper::Stop)
      .def("params", &Gripper::params)
      .def("states", &Gripper::states);
}

void RegisterTool(py::module_& m) {
  using zmt::Tool;
  // Two overloads share the Python name params, and pybind11 tries them in registration order. So
  // params() with no argument reaches the const overload without parameters, and params(name) with
  // one string reaches the one taking a tool name. py::overload_cast with py::const_ picks each
  // const member out of the native overload set.
  ServiceClass<Tool>(m, "Tool")
      .def(py::init<const zmt::Robot&>(), KeepRobotAlive())
      .def("list", &Tool::list)
      .def("name", &Tool::name)
      .def("exist", &Tool::exist)
      .def("params", py::overload_cast<>(&Tool::params, py::const_))
      .def("params", py::overload_cast<const std::string&>(&Tool::params, py::const_))
      .def("Add", &Tool::Add)
      .def("Switch", &Tool::Switch)
      .def("Update", &Tool::Update)
      .def("Remove", &Tool::Remove)
      .def("CalibratePayloadParams", &Tool::CalibratePayloadParams);
}

// WorkCoord uses the same shape: one Robot constructor and a direct binding for each native query
// and command.
void RegisterWorkCoord(py::module_& m) {
  using zmt::WorkCoord;
  ServiceClass<WorkCoord>(m, "WorkCoord")
      .def(py::init<const zmt::Robot&>(), KeepRobotAlive())
      .def("list", &WorkCoord::list)
      .def("exist", &WorkCoord::exist)
      .def("pose", &WorkCoord::pose)
      .def("Add", &WorkCoord::Add)
      .def("Update", &WorkCoord::Update)
      .def("Remove", &WorkCoord::Remove);
}

}  // namespace talvor::zmt_python

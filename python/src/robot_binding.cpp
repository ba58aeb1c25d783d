// Registration step of the class Robot.
//
// The Python object holds its native Robot through a std::shared_ptr; every
// method calls the native member of the same name with the interpreter lock
// held for the whole call, so calls on one Robot from several Python threads
// follow one another. Results are native values returned by copy and become
// new Python objects. Defaults are Python objects made here, once, and are
// converted anew at every call that uses them.
//
// The native real-time streaming commands have no Python method.

#include <memory>
#include <string>
#include <vector>

#include "python/src/bindings.hpp"
#include "zmt/robot.hpp"

namespace talvor::zmt_python {

void RegisterRobot(py::module_& m) {
  using namespace pybind11::literals;
  using zmt::JointGroup;
  using zmt::Robot;

  py::class_<Robot, std::shared_ptr<Robot>> robot(m, "Robot");
  robot.def(py::init<const std::string&, const std::vector<std::string>&, bool, bool>(), "robot_sn"_a,
            "network_interface_whitelist"_a = std::vector<std::string>{}, "verbose"_a = true,
            "lite"_a = false);

  // Status queries.
  robot.def("lite", &Robot::lite)
      .def("connected", &Robot::connected)
      .def("info", &Robot::info)
      .def("mode", &Robot::mode)
      .def("states", &Robot::states)
      .def("groups", &Robot::groups)
      .def("stopped", &Robot::stopped)
      .def("all_stopped", &Robot::all_stopped)
      .def("operational", &Robot::operational)
      .def("operational_status", &Robot::operational_status)
      .def("busy", &Robot::busy)
      .def("fault", &Robot::fault)
      .def("reduced", &Robot::reduced)
      .def("recovery", &Robot::recovery)
      .def("estop_released", &Robot::estop_released)
      .def("enabling_button_pressed", &Robot::enabling_button_pressed)
      .def("reached_timeliness_failure_limit", &Robot::reached_timeliness_failure_limit)
      .def("event_log", &Robot::event_log)
      .def("digital_inputs", &Robot::digital_inputs);

  // Control modes and basic commands.
  robot.def("Enable", &Robot::Enable)
      .def("Brake", &Robot::Brake, "engage"_a, "groups"_a = std::vector<JointGroup>{JointGroup::ARMS})
      .def("SwitchMode", &Robot::SwitchMode)
      .def("Stop", &Robot::Stop)
      .def("ClearFault", &Robot::ClearFault, "timeout_sec"_a = 30U)
      .def("RunAutoRecovery", &Robot::RunAutoRecovery)
      .def("SetTimelinessFailureLimit", &Robot::SetTimelinessFailureLimit, "percentage"_a = 2.0);

  robot.def("__repr__", [](const Robot&) { return std::string("<talvorzmt.Robot>"); });
}

}  // namespace talvor::zmt_python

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

#include <array>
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
  using Cart = std::array<double, zmt::kCartDoF>;
  using Pose = std::array<double, zmt::kPoseSize>;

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

  // Plans, primitives, global variables and external axes. The index form of
  // ExecutePlan is registered first, so an int is tried against it first.
  robot.def("ExecutePlan", py::overload_cast<unsigned int, bool, bool>(&Robot::ExecutePlan), "index"_a,
            "continue_exec"_a = false, "block_until_started"_a = true)
      .def("ExecutePlan", py::overload_cast<const std::string&, bool, bool>(&Robot::ExecutePlan), "name"_a,
           "continue_exec"_a = false, "block_until_started"_a = true)
      .def("PausePlan", &Robot::PausePlan)
      .def("StopPlan", &Robot::StopPlan)
      .def("plan_list", &Robot::plan_list)
      .def("plan_info", &Robot::plan_info)
      .def("SetBreakpointMode", &Robot::SetBreakpointMode)
      .def("StepBreakpoint", &Robot::StepBreakpoint)
      .def("SetVelocityScale", &Robot::SetVelocityScale)
      .def("ExecutePrimitive", &Robot::ExecutePrimitive, "primitive_args"_a, "block_until_started"_a = true)
      .def("primitive_states", &Robot::primitive_states)
      .def("SetGlobalVariables", &Robot::SetGlobalVariables)
      .def("global_variables", &Robot::global_variables)
      .def("LockExternalAxes", &Robot::LockExternalAxes)
      .def("SyncWithPositioner", &Robot::SyncWithPositioner);

  // Non-real-time motion commands (the real-time streaming ones stay native).
  robot.def("SendJointPosition", &Robot::SendJointPosition)
      .def("SendCartesianMotionForce", &Robot::SendCartesianMotionForce);

  // Motion settings and digital outputs.
  robot.def("SetJointImpedance", &Robot::SetJointImpedance, "group"_a, "K_q"_a, "Z_q"_a = std::vector<double>{})
      .def("SetMaxContactTorque", &Robot::SetMaxContactTorque)
      .def("SetJointInertiaScale", &Robot::SetJointInertiaScale)
      .def("SetCartesianImpedance", &Robot::SetCartesianImpedance, "group"_a, "K_x"_a,
           "Z_x"_a = Cart{0.7, 0.7, 0.7, 0.7, 0.7, 0.7})
      .def("SetMaxContactWrench", &Robot::SetMaxContactWrench)
      .def("SetNullSpacePosture", &Robot::SetNullSpacePosture)
      .def("SetNullSpaceObjectives", &Robot::SetNullSpaceObjectives, "group"_a, "linear_manipulability"_a = 0.0,
           "angular_manipulability"_a = 0.0, "ref_positions_tracking"_a = 0.5)
      .def("SetForceControlAxis", &Robot::SetForceControlAxis, "group"_a, "enabled_axes"_a,
           "max_linear_vel"_a = std::array<double, 3>{1.0, 1.0, 1.0})
      .def("SetForceControlFrame", &Robot::SetForceControlFrame, "group"_a, "root_coord"_a,
           "T_in_root"_a = Pose{0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0})
      .def("SetPassiveForceControl", &Robot::SetPassiveForceControl)
      .def("SetDigitalOutputs", &Robot::SetDigitalOutputs);

  robot.def("__repr__", [](const Robot&) { return std::string("<talvorzmt.Robot>"); });
}

}  // namespace talvor::zmt_python

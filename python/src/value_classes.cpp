// Value classes: one Python class per public value type, each owning one
// native object. Attributes stand directly over the native fields; the
// argument constructors fill the fields in their native order without
// checking sizes or values.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "python/src/bindings.hpp"
#include "zmt/data.hpp"
#include "zmt/internal/number_text.hpp"

namespace talvor::zmt_python {
namespace {

using namespace pybind11::literals;

using zmt::Coord;
using zmt::JPos;
using Vec = std::vector<double>;
using Pose = std::array<double, zmt::kPoseSize>;
using Cart = std::array<double, zmt::kCartDoF>;
using JointsM = std::array<double, zmt::kSerialJointDoF>;
using JointsE = std::array<double, zmt::kMaxExtAxes>;

// Registers the class `name` over T with a constructor without arguments and
// the fixed repr "<struct talvor::zmt::NAME>" (str() falls back to it).
template <class T>
py::class_<T> ValueClass(py::module_& m, const char* name) {
  // Without a holder argument, pybind11 gives T its default std::unique_ptr holder, so each Python
  // instance owns its own native T.
  py::class_<T> cls(m, name);
  cls.def(py::init<>());
  // The repr text is built once here and captured by value, so it never reflects the field values.
  // For the name RobotInfo, every instance shows <struct talvor::zmt::RobotInfo>.
  const std::string text = std::string("<struct talvor::zmt::") + name + ">";
  cls.def("__repr__", [text](const T&) { return text; });
  // The returned class_ is a handle on the registered type, so callers chain def_readwrite and
  // extra constructors onto the same Python class.
  return cls;
}

// "v1, v2, ..." in fixed notation with 3 decimals, classic locale.
template <class Values>
std::string Fixed3List(const Values& values) {
  std::string text;
  for (const double v : values) {
    // A separator goes before each value but the first: {1.0, -2.5} gives 1.000, -2.500, and an
    // empty range gives an empty string.
    if (!text.empty()) text += ", ";
    text += zmt_impl::FormatFixed(v, 3);
  }
  return text;
}

std::string JPosRepr(const JPos& p) {
  // Every element of q_m and of q_e is listed, each with 3 decimals.
  return "talvorzmt.JPos(q_m=[" + Fixed3List(p.q_m) + "], q_e=[" + Fixed3List(p.q_e) + "])";
}

std::string CoordRepr(const Coord& c) {
  // The two ref_frame names are inserted as they are, without quotes or formatting, while every
  // numeric field goes through Fixed3List.
  return "talvorzmt.Coord(position=[" + Fixed3List(c.position) + "], orientation=[" +
         Fixed3List(c.orientation) + "], ref_frame=[" + c.ref_frame[0] + ", " + c.ref_frame[1] +
         "], ref_q_m=[" + Fixed3List(c.ref_q_m) + "], ref_q_e=[" + Fixed3List(c.ref_q_e) + "])";
}

// RobotEvent.timestamp in Python: a timezone-aware datetime in UTC with
// microsecond resolution, exact both ways. A naive datetime is refused
// (TypeError from datetime's own subtraction), since it names no instant.
py::object UtcEpoch() {
  // After the first import, py::module_::import returns the module already in sys.modules. The
  // epoch object itself is built anew on every call.
  const py::module_ datetime = py::module_::import("datetime");
  return datetime.attr("datetime")(1970, 1, 1, "tzinfo"_a = datetime.attr("timezone").attr("utc"));
}

py::object TimestampToPython(const zmt::RobotEvent::TimePoint& t) {
  const py::module_ datetime = py::module_::import("datetime");
  // The count is taken as microseconds, which matches TimestampFromPython building TimePoint from
  // std::chrono::microseconds. A count of 1500000 gives the epoch plus 1.5 seconds, and a negative
  // count gives an instant before the epoch.
  const auto micros = static_cast<long long>(t.time_since_epoch().count());
  return UtcEpoch() + datetime.attr("timedelta")("microseconds"_a = micros);
}

zmt::RobotEvent::TimePoint TimestampFromPython(const py::object& value) {
  const py::module_ datetime = py::module_::import("datetime");
  // Only datetime.datetime instances and their subclasses pass. A datetime.date, a number or a
  // string is refused here with TypeError before any arithmetic.
  if (!py::isinstance(value, datetime.attr("datetime"))) {
    throw py::type_error("RobotEvent.timestamp takes a datetime.datetime with a time zone");
  }
  // Subtracting the aware UTC epoch gives a timedelta whatever the value's own offset. Floor
  // division by one microsecond then turns it into a Python int. A value 2.000003 seconds after
  // the epoch gives exactly 2000003, since datetime holds no finer unit.
  const py::object micros = (value - UtcEpoch()).attr("__floordiv__")(
      datetime.attr("timedelta")("microseconds"_a = 1));
  // Python datetimes span years 1 to 9999, under about 2.6e17 microseconds from the epoch, so the
  // int always fits std::int64_t.
  return zmt::RobotEvent::TimePoint(std::chrono::microseconds(micros.cast<std::int64_t>()));
}

}  // namespace

void RegisterRobotEvent(py::module_& m) {
  using zmt::RobotEvent;
  // The enum is registered under the module as RobotEvent_Level, and export_values also puts
  // UNKNOWN, INFO, WARNING, ERROR and CRITICAL on the module itself.
  py::enum_<RobotEvent::Level> level(m, "RobotEvent_Level");
  level.value("UNKNOWN", RobotEvent::UNKNOWN)
      .value("INFO", RobotEvent::INFO)
      .value("WARNING", RobotEvent::WARNING)
      .value("ERROR", RobotEvent::ERROR)
      .value("CRITICAL", RobotEvent::CRITICAL)
      .export_values();

  // timestamp is a property rather than a field binding because it goes through the datetime
  // conversions above. The final assignment makes RobotEvent.Level the same type object as the
  // module's RobotEvent_Level, so both names give the same members.
  ValueClass<RobotEvent>(m, "RobotEvent")
      .def_readwrite("level", &RobotEvent::level)
      .def_readwrite("id", &RobotEvent::id)
      .def_readwrite("description", &RobotEvent::description)
      .def_readwrite("consequences", &RobotEvent::consequences)
      .def_readwrite("probable_causes", &RobotEvent::probable_causes)
      .def_readwrite("recommended_actions", &RobotEvent::recommended_actions)
      .def_property(
          "timestamp", [](const RobotEvent& e) { return TimestampToPython(e.timestamp); },
          [](RobotEvent& e, const py::object& value) { e.timestamp = TimestampFromPython(value); })
      .attr("Level") = level;
}

void RegisterValueClasses(py::module_& m) {
  using namespace zmt;

  // Classes made only through ValueClass have just the constructor without arguments, and their
  // fields are set afterwards, one attribute at a time.
  ValueClass<RobotInfo>(m, "RobotInfo")
      .def_readwrite("serial_num", &RobotInfo::serial_num)
      .def_readwrite("software_ver", &RobotInfo::software_ver)
      .def_readwrite("model_name", &RobotInfo::model_name)
      .def_readwrite("DoF_e", &RobotInfo::DoF_e)
      .def_readwrite("DoF_m", &RobotInfo::DoF_m)
      .def_readwrite("DoF", &RobotInfo::DoF)
      .def_readwrite("K_x_nom", &RobotInfo::K_x_nom)
      .def_readwrite("K_q_nom", &RobotInfo::K_q_nom)
      .def_readwrite("q_min", &RobotInfo::q_min)
      .def_readwrite("q_max", &RobotInfo::q_max)
      .def_readwrite("dq_max", &RobotInfo::dq_max)
      .def_readwrite("tau_max", &RobotInfo::tau_max)
      .def_readwrite("has_FT_sensor", &RobotInfo::has_FT_sensor);

  ValueClass<RobotStates>(m, "RobotStates")
      .def_readwrite("timestamp", &RobotStates::timestamp)
      .def_readwrite("q", &RobotStates::q)
      .def_readwrite("theta", &RobotStates::theta)
      .def_readwrite("dq", &RobotStates::dq)
      .def_readwrite("dtheta", &RobotStates::dtheta)
      .def_readwrite("tau", &RobotStates::tau)
      .def_readwrite("tau_des", &RobotStates::tau_des)
      .def_readwrite("tau_dot", &RobotStates::tau_dot)
      .def_readwrite("tau_ext", &RobotStates::tau_ext)
      .def_readwrite("tau_interact", &RobotStates::tau_interact)
      .def_readwrite("temperature", &RobotStates::temperature)
      .def_readwrite("flange_pose", &RobotStates::flange_pose)
      .def_readwrite("tcp_pose", &RobotStates::tcp_pose)
      .def_readwrite("tcp_twist", &RobotStates::tcp_twist)
      .def_readwrite("tcp_wrench", &RobotStates::tcp_wrench)
      .def_readwrite("tcp_wrench_local", &RobotStates::tcp_wrench_local)
      .def_readwrite("raw_tcp_wrench", &RobotStates::raw_tcp_wrench)
      .def_readwrite("raw_tcp_wrench_local", &RobotStates::raw_tcp_wrench_local)
      .def_readwrite("raw_ft_sensor", &RobotStates::raw_ft_sensor);

  ValueClass<PlanInfo>(m, "PlanInfo")
      .def_readwrite("pt_name", &PlanInfo::pt_name)
      .def_readwrite("node_name", &PlanInfo::node_name)
      .def_readwrite("node_path", &PlanInfo::node_path)
      .def_readwrite("node_path_time_period", &PlanInfo::node_path_time_period)
      .def_readwrite("node_path_number", &PlanInfo::node_path_number)
      .def_readwrite("assigned_plan_name", &PlanInfo::assigned_plan_name)
      .def_readwrite("velocity_scale", &PlanInfo::velocity_scale)
      .def_readwrite("waiting_for_step", &PlanInfo::waiting_for_step);

  // JPos is built without ValueClass so that its repr is JPosRepr's listing of values. The
  // argument constructor requires q_m, and an omitted q_e is value-initialized to all zeros.
  py::class_<JPos>(m, "JPos")
      .def(py::init<>())
      .def(py::init([](const JointsM& q_m, const JointsE& q_e) { return JPos{q_m, q_e}; }),
           "q_m"_a, "q_e"_a = JointsE{})
      .def_readwrite("q_m", &JPos::q_m)
      .def_readwrite("q_e", &JPos::q_e)
      .def("__repr__", &JPosRepr)
      .def("__str__", &JPos::str);

  // Coord requires position, orientation and ref_frame. pybind11's std::array caster accepts only
  // sequences of the exact array length, so ref_frame needs exactly two strings and any other
  // length fails the call with TypeError.
  py::class_<Coord>(m, "Coord")
      .def(py::init<>())
      .def(py::init([](const std::array<double, 3>& position,
                       const std::array<double, 3>& orientation,
                       const std::array<std::string, 2>& ref_frame, const JointsM& ref_q_m,
                       const JointsE& ref_q_e) {
             // Aggregate initialization follows Coord's field order. position and orientation have
             // the same type, so a reordering of those native fields would swap them silently
             // instead of failing to compile.
             return Coord{position, orientation, ref_frame, ref_q_m, ref_q_e};
           }),
           "position"_a, "orientation"_a, "ref_frame"_a, "ref_q_m"_a = JointsM{},
           "ref_q_e"_a = JointsE{})
      .def_readwrite("position", &Coord::position)
      .def_readwrite("orientation", &Coord::orientation)
      .def_readwrite("ref_frame", &Coord::ref_frame)
      .def_readwrite("ref_q_m", &Coord::ref_q_m)
      .def_readwrite("ref_q_e", &Coord::ref_q_e)
      .def("__repr__", &CoordRepr)
      .def("__str__", &Coord::str);

  // PrimitiveArgs gets a second constructor beside ValueClass's one without arguments. Both
  // pt_name and input_params are required, by name or by position.
  ValueClass<PrimitiveArgs>(m, "PrimitiveArgs")
      .def(py::init([](const std::string& pt_name,
                       const std::map<std::string, DataValue>& input_params) {
             return PrimitiveArgs{pt_name, input_params};
           }),
           "pt_name"_a, "input_params"_a)
      .def_readwrite("pt_name", &PrimitiveArgs::pt_name)
      .def_readwrite("input_params", &PrimitiveArgs::input_params);

  ValueClass<PrimitiveStates>(m, "PrimitiveStates")
      .def_readwrite("pt_name", &PrimitiveStates::pt_name)
      .def_readwrite("names_and_values", &PrimitiveStates::names_and_values);

  // Both flags default to true, so a call with only tau_d sets enable_gravity_comp and
  // enable_soft_limits to true.
  ValueClass<RtJointTorqueCmd>(m, "RtJointTorqueCmd")
      .def(py::init([](const Vec& tau_d, bool enable_gravity_comp, bool enable_soft_limits) {
             return RtJointTorqueCmd{tau_d, enable_gravity_comp, enable_soft_limits};
           }),
           "tau_d"_a, "enable_gravity_comp"_a = true, "enable_soft_limits"_a = true)
      .def_readwrite("tau_d", &RtJointTorqueCmd::tau_d)
      .def_readwrite("enable_gravity_comp", &RtJointTorqueCmd::enable_gravity_comp)
      .def_readwrite("enable_soft_limits", &RtJointTorqueCmd::enable_soft_limits);

  ValueClass<RtJointPositionCmd>(m, "RtJointPositionCmd")
      .def(py::init([](const Vec& q_d, const Vec& dq_d, const Vec& ddq_d) {
             // No defaults here: all three vectors must be given.
             return RtJointPositionCmd{q_d, dq_d, ddq_d};
           }),
           "q_d"_a, "dq_d"_a, "ddq_d"_a)
      .def_readwrite("q_d", &RtJointPositionCmd::q_d)
      .def_readwrite("dq_d", &RtJointPositionCmd::dq_d)
      .def_readwrite("ddq_d", &RtJointPositionCmd::ddq_d);

  ValueClass<NrtJointPositionCmd>(m, "NrtJointPositionCmd")
      .def(py::init([](const Vec& q_d, const Vec& dq_d, const Vec& dq_max, const Vec& ddq_max) {
             // The aggregate order is q_d, dq_d, dq_max, ddq_max. All four are required, so a call
             // with three vectors fails overload resolution.
             return NrtJointPositionCmd{q_d, dq_d, dq_max, ddq_max};
           }),
           "q_d"_a, "dq_d"_a, "dq_max"_a, "ddq_max"_a)
      .def_readwrite("q_d", &NrtJointPositionCmd::q_d)
      .def_readwrite("dq_d", &NrtJointPositionCmd::dq_d)
      .def_readwrite("dq_max", &NrtJointPositionCmd::dq_max)
      .def_readwrite("ddq_max", &NrtJointPositionCmd::ddq_max);

  ValueClass<RtCartesianCmd>(m, "RtCartesianCmd")
      .def(py::init([](const Pose& pose_d, const Cart& wrench_d, const Cart& twist_d,
                       const Cart& acc_d) {
             // Only pose_d is required; Cart{} value-initializes each omitted wrench, twist or
             // acceleration to all zeros.
             return RtCartesianCmd{pose_d, wrench_d, twist_d, acc_d};
           }),
           "pose_d"_a, "wrench_d"_a = Cart{}, "twist_d"_a = Cart{}, "acc_d"_a = Cart{})
      .def_readwrite("pose_d", &RtCartesianCmd::pose_d)
      .def_readwrite("wrench_d", &RtCartesianCmd::wrench_d)
      .def_readwrite("twist_d", &RtCartesianCmd::twist_d)
      .def_readwrite("acc_d", &RtCartesianCmd::acc_d);

  ValueClass<NrtCartesianCmd>(m, "NrtCartesianCmd")
      .def(py::init([](const Pose& pose_d, const Cart& wrench_d, const Cart& twist_d,
                       double max_linear_vel, double max_angular_vel, double max_linear_acc,
                       double max_angular_acc) {
             // The four limits are plain doubles filled by position, so they must follow
             // NrtCartesianCmd's field order; a mismatch among them would still compile. With only
             // pose_d given, the limits are 0.5, 1.0, 2.0 and 5.0.
             return NrtCartesianCmd{pose_d,          wrench_d,       twist_d,
                                    max_linear_vel,  max_angular_vel, max_linear_acc,
                                    max_angular_acc};
           }),
           "pose_d"_a, "wrench_d"_a = Cart{}, "twist_d"_a = Cart{}, "max_linear_vel"_a = 0.5,
           "max_angular_vel"_a = 1.0, "max_linear_acc"_a = 2.0, "max_angular_acc"_a = 5.0)
      .def_readwrite("pose_d", &NrtCartesianCmd::pose_d)
      .def_readwrite("wrench_d", &NrtCartesianCmd::wrench_d)
      .def_readwrite("twist_d", &NrtCartesianCmd::twist_d)
      .def_readwrite("max_linear_vel", &NrtCartesianCmd::max_linear_vel)
      .def_readwrite("max_angular_vel", &NrtCartesianCmd::max_angular_vel)
      .def_readwrite("max_linear_acc", &NrtCartesianCmd::max_linear_acc)
      .def_readwrite("max_angular_acc", &NrtCartesianCmd::max_angular_acc);
}

// module.cpp calls this step before RegisterGripper, so the Gripper methods' signature texts can
// show these Python class names.
void RegisterGripperValueClasses(py::module_& m) {
  using zmt::GripperParams;
  using zmt::GripperStates;
  ValueClass<GripperParams>(m, "GripperParams")
      .def_readwrite("name", &GripperParams::name)
      .def_readwrite("max_width", &GripperParams::max_width)
      .def_readwrite("min_width", &GripperParams::min_width)
      .def_readwrite("max_force", &GripperParams::max_force)
      .def_readwrite("min_force", &GripperParams::min_force)
      .def_readwrite("max_vel", &GripperParams::max_vel)
      .def_readwrite("min_vel", &GripperParams::min_vel);

  ValueClass<GripperStates>(m, "GripperStates")
      .def_readwrite("width", &GripperStates::width)
      .def_readwrite("force", &GripperStates::force)
      .def_readwrite("is_moving", &GripperStates::is_moving);
}

// Runs after RegisterRobot and before RegisterSafety in the module's step order.
void RegisterSafetyLimits(py::module_& m) {
  using zmt::SafetyLimits;
  ValueClass<SafetyLimits>(m, "SafetyLimits")
      .def_readwrite("q_min", &SafetyLimits::q_min)
      .def_readwrite("q_max", &SafetyLimits::q_max)
      .def_readwrite("dq_max_normal", &SafetyLimits::dq_max_normal)
      .def_readwrite("dq_max_reduced", &SafetyLimits::dq_max_reduced);
}

// Registered before RegisterTool in the module's step order.
void RegisterToolParams(py::module_& m) {
  using zmt::ToolParams;
  ValueClass<ToolParams>(m, "ToolParams")
      .def_readwrite("mass", &ToolParams::mass)
      .def_readwrite("CoM", &ToolParams::CoM)
      .def_readwrite("inertia", &ToolParams::inertia)
      .def_readwrite("tcp_location", &ToolParams::tcp_location);
}

}  // namespace talvor::zmt_python

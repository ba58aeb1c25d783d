// Robot motion settings per joint group (joint impedance, Cartesian motion
// force, passive force control) and the digital outputs. Each setting tests,
// in this order, the control mode, the sizes and the ranges, then sends one
// request; a range is inclusive and written so that NaN fails it, and every
// value is a finite number within float range before it is narrowed.

#include <limits>
#include <stdexcept>

#include "api/robot_impl.hpp"
#include "client/zmt_client.hpp"

namespace talvor::zmt {

namespace {

using zmt_impl::GeneralCallArgs;
using zmt_impl::MethodChecks;
namespace id = zmt_impl;

// Damping bounds shared by the joint (Z_q) and Cartesian (Z_x) checks; both ends are allowed, so
// 0.3 and 0.8 pass while 0.29 fails.
constexpr double kMinDamping = 0.3;
constexpr double kMaxDamping = 0.8;
// Used for every joint when SetJointImpedance gets an empty Z_q: with 7 joints the request carries
// seven 0.7 values.
constexpr double kDefaultDamping = 0.7;
constexpr double kMinInertiaScale = 0.75;
constexpr double kMaxInertiaScale = 1.0;
// Bounds for each of the three max_linear_vel entries in SetForceControlAxis.
constexpr double kMinForceControlVel = 0.005;
constexpr double kMaxForceControlVel = 2.0;
// SetDigitalOutputs always sends exactly this many port entries, one per I/O port.
constexpr std::size_t kDigitalOutputs = kIOPorts;

// Modes in which the joint impedance, contact torque and inertia scale setters are accepted.
const std::initializer_list<Mode> kJointImpedanceModes{Mode::RT_JOINT_IMPEDANCE, Mode::NRT_JOINT_IMPEDANCE};
// Modes in which the Cartesian impedance, contact wrench, null-space and force-control setters are
// accepted; the super primitive mode is accepted alongside the two Cartesian motion-force modes.
const std::initializer_list<Mode> kCartesianModes{Mode::RT_CARTESIAN_MOTION_FORCE, Mode::NRT_CARTESIAN_MOTION_FORCE,
                                                  Mode::NRT_SUPER_PRIMITIVE};

// Narrows each value to float and appends it in the container's iteration order, so the order of
// Append calls fixes the order of the request's float arguments; it takes both std::vector and
// std::array inputs.
template <class Values>
void Append(std::vector<float>& out, const Values& values) {
  for (const double v : values) out.push_back(static_cast<float>(v));
}

// Starts every group-specific request with a one-element joint_groups list holding the enum's
// integer value; the caller then fills the typed argument lists.
GeneralCallArgs GroupArgs(JointGroup group) {
  GeneralCallArgs args;
  args.joint_groups = {static_cast<int>(group)};
  return args;
}

}  // namespace

void Robot::Impl::SetJointImpedance(JointGroup group, const std::vector<double>& K_q, const std::vector<double>& Z_q) {
  const MethodChecks check("Robot", "SetJointImpedance");
  // An empty Z_q means default damping; any other size is kept as given so the size check below
  // can reject it, e.g. 3 values on a 7-joint robot.
  const std::vector<double> damping = Z_q.empty() ? std::vector<double>(info.DoF, kDefaultDamping) : Z_q;
  check.ApplicableMode(mode(), kJointImpedanceModes);
  check.SizeMatchesDoF(K_q.size(), info.DoF, "K_q");
  check.SizeMatchesDoF(damping.size(), info.DoF, "Z_q");
  // Indexing K_q and damping up to DoF relies on the two size checks above having passed.
  for (std::size_t i = 0; i < info.DoF; ++i) {
    // An external axis's nominal stiffness is +infinity: any non-negative value passes the bound.
    if (!(K_q[i] >= 0.0 && K_q[i] <= MethodChecks::BoundAt(info.K_q_nom, i))) check.FailOutsideRange("K_q");
    if (!(damping[i] >= kMinDamping && damping[i] <= kMaxDamping)) check.FailOutsideRange("Z_q");
  }
  // Only K_q needs this test: damping already sits inside the finite 0.3 to 0.8 range.
  check.FitFloat(K_q, "K_q");
  GeneralCallArgs args = GroupArgs(group);
  // The request carries 2 × DoF floats, all stiffnesses first and then all damping values, e.g. 14
  // floats for 7 joints.
  Append(args.float_args, K_q);
  Append(args.float_args, damping);
  // Nothing is sent unless every test above passed; the call's result is handed to Delivered.
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::SET_JOINT_IMPEDANCE, args));
}

void Robot::Impl::SetMaxContactTorque(JointGroup group, const std::vector<double>& max_torques) {
  const MethodChecks check("Robot", "SetMaxContactTorque");
  check.ApplicableMode(mode(), kJointImpedanceModes);
  check.SizeMatchesDoF(max_torques.size(), info.DoF, "max_torques");
  check.AllInRange(max_torques, 0.0, info.tau_max, "max_torques");
  check.FitFloat(max_torques, "max_torques");
  GeneralCallArgs args = GroupArgs(group);
  Append(args.float_args, max_torques);
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::SET_MAX_CONTACT_TORQUE, args));
}

void Robot::Impl::SetJointInertiaScale(JointGroup group, const std::vector<double>& inertia_scales) {
  const MethodChecks check("Robot", "SetJointInertiaScale");
  check.ApplicableMode(mode(), kJointImpedanceModes);
  check.SizeMatchesDoF(inertia_scales.size(), info.DoF, "inertia_scales");
  // No FitFloat here: the finite 0.75 to 1.0 bounds already keep every accepted value within float
  // range.
  check.AllInRange(inertia_scales, kMinInertiaScale, kMaxInertiaScale, "inertia_scales");
  GeneralCallArgs args = GroupArgs(group);
  Append(args.float_args, inertia_scales);
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::SET_JOINT_INERTIA_SCALE, args));
}

void Robot::Impl::SetCartesianImpedance(JointGroup group, const std::array<double, kCartDoF>& K_x,
                                        const std::array<double, kCartDoF>& Z_x) {
  const MethodChecks check("Robot", "SetCartesianImpedance");
  check.ApplicableMode(mode(), kCartesianModes);
  // Both arrays have the fixed size kCartDoF, so no size check is needed; each stiffness is
  // bounded by the nominal stiffness of the same axis.
  for (std::size_t i = 0; i < kCartDoF; ++i) {
    if (!(K_x[i] >= 0.0 && K_x[i] <= info.K_x_nom[i])) check.FailOutsideRange("K_x");
    if (!(Z_x[i] >= kMinDamping && Z_x[i] <= kMaxDamping)) check.FailOutsideRange("Z_x");
  }
  // Z_x is not passed to FitFloat because its range check already bounds it to finite values.
  check.FitFloat(K_x, "K_x");
  GeneralCallArgs args = GroupArgs(group);
  Append(args.float_args, K_x);
  Append(args.float_args, Z_x);
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::SET_CARTESIAN_IMPEDANCE, args));
}

void Robot::Impl::SetMaxContactWrench(JointGroup group, const std::array<double, kCartDoF>& max_wrench) {
  const MethodChecks check("Robot", "SetMaxContactWrench");
  check.ApplicableMode(mode(), kCartesianModes);
  // Only a lower bound: the negated test also rejects NaN, while +infinity passes this loop, so
  // the FitFloat test below is what bounds it.
  for (const double v : max_wrench) {
    if (!(v >= 0.0)) check.Fail<std::invalid_argument>("Input parameter [max_wrench] contains negative value");
  }
  check.FitFloat(max_wrench, "max_wrench");
  GeneralCallArgs args = GroupArgs(group);
  Append(args.float_args, max_wrench);
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::SET_MAX_CONTACT_WRENCH, args));
}

void Robot::Impl::SetNullSpacePosture(JointGroup group, const std::vector<double>& ref_positions) {
  const MethodChecks check("Robot", "SetNullSpacePosture");
  check.ApplicableMode(mode(), kCartesianModes);
  check.SizeMatchesDoF(ref_positions.size(), info.DoF, "ref_positions");
  // Each reference position must lie within that joint's q_min to q_max.
  check.AllInRange(ref_positions, info.q_min, info.q_max, "ref_positions");
  GeneralCallArgs args = GroupArgs(group);
  Append(args.float_args, ref_positions);
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::SET_NULL_SPACE_POSTURE, args));
}

void Robot::Impl::SetNullSpaceObjectives(JointGroup group, double linear_manipulability,
                                         double angular_manipulability, double ref_positions_tracking) {
  const MethodChecks check("Robot", "SetNullSpaceObjectives");
  check.ApplicableMode(mode(), kCartesianModes);
  check.InRange(linear_manipulability, 0.0, 1.0, "linear_manipulability");
  check.InRange(angular_manipulability, 0.0, 1.0, "angular_manipulability");
  // Unlike the two manipulability weights, which may be 0, the tracking weight has a lower bound
  // of 0.1.
  check.InRange(ref_positions_tracking, 0.1, 1.0, "ref_positions_tracking");
  GeneralCallArgs args = GroupArgs(group);
  // The three weights travel as three floats in the order linear, angular, tracking.
  Append(args.float_args, std::array<double, 3>{linear_manipulability, angular_manipulability, ref_positions_tracking});
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::SET_NULL_SPACE_OBJECTIVES, args));
}

void Robot::Impl::SetForceControlAxis(JointGroup group, const std::array<bool, kCartDoF>& enabled_axes,
                                      const std::array<double, 3>& max_linear_vel) {
  const MethodChecks check("Robot", "SetForceControlAxis");
  check.ApplicableMode(mode(), kCartesianModes);
  check.AllInRange(max_linear_vel, kMinForceControlVel, kMaxForceControlVel, "max_linear_vel");
  GeneralCallArgs args = GroupArgs(group);
  // Each axis becomes one int, 1 if enabled and 0 if not, so kCartDoF ints follow the group;
  // enabling only the third axis gives 0,0,1,0,0,0.
  for (const bool axis : enabled_axes) args.int_args.push_back(axis ? 1 : 0);
  Append(args.float_args, max_linear_vel);
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::SET_FORCE_CONTROL_AXIS, args));
}

void Robot::Impl::SetForceControlFrame(JointGroup group, CoordType root_coord,
                                       const std::array<double, kPoseSize>& T_in_root) {
  const MethodChecks check("Robot", "SetForceControlFrame");
  check.ApplicableMode(mode(), kCartesianModes);
  // The switch has no default, so a root_coord outside WORLD and TCP leaves frame null and is
  // rejected below before anything is sent.
  const char* frame = nullptr;
  switch (root_coord) {
    case CoordType::WORLD: frame = "WORLD"; break;
    case CoordType::TCP: frame = "TCP"; break;
  }
  if (frame == nullptr) check.Fail<std::invalid_argument>("Input parameter [root_coord] is invalid");
  check.FitFloat(T_in_root, "T_in_root");
  GeneralCallArgs args = GroupArgs(group);
  Append(args.float_args, T_in_root);
  args.string_args = {frame};
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::SET_FORCE_CONTROL_FRAME, args));
}

void Robot::Impl::SetPassiveForceControl(JointGroup group, bool is_enabled) {
  const MethodChecks check("Robot", "SetPassiveForceControl");
  // Unlike the other setters, this one is tested with Idle instead of a list of applicable modes.
  check.Idle(mode());
  GeneralCallArgs args = GroupArgs(group);
  args.int_args = {is_enabled ? 1 : 0};
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::SET_PASSIVE_FORCE_CONTROL, args));
}

void Robot::Impl::SetDigitalOutputs(const std::map<unsigned int, bool>& digital_outputs) {
  const MethodChecks check("Robot", "SetDigitalOutputs");
  // This request carries no joint group and is sent without any mode test.
  GeneralCallArgs args;
  args.int_args.assign(kDigitalOutputs, -1);  // -1 leaves a port as it is
  // Ports named in the map override the -1 entries; e.g. {2: true, 5: false} gives 1 at index 2, 0
  // at index 5 and -1 elsewhere, and an empty map sends all -1.
  for (const auto& [port, level] : digital_outputs) {
    // A port at or above the port count fails before any request is sent, even if earlier ports
    // were already filled.
    if (port >= kDigitalOutputs) {
      check.Fail<std::invalid_argument>("Input map contains port index outside the valid range");
    }
    args.int_args[port] = level ? 1 : 0;
  }
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::SET_DIGITAL_OUTPUTS, args));
}

// ---- Public shell

void Robot::SetJointImpedance(JointGroup group, const std::vector<double>& K_q, const std::vector<double>& Z_q) {
  // Each public setter only forwards to the Impl; all checks and the request are made there.
  pimpl->SetJointImpedance(group, K_q, Z_q);
}
void Robot::SetMaxContactTorque(JointGroup group, const std::vector<double>& max_torques) {
  pimpl->SetMaxContactTorque(group, max_torques);
}
void Robot::SetJointInertiaScale(JointGroup group, const std::vector<double>& inertia_scales) {
  pimpl->SetJointInertiaScale(group, inertia_scales);
}
void Robot::SetCartesianImpedance(JointGroup group, const std::array<double, kCartDoF>& K_x,
                                  const std::array<double, kCartDoF>& Z_x) {
  pimpl->SetCartesianImpedance(group, K_x, Z_x);
}
void Robot::SetMaxContactWrench(JointGroup group, const std::array<double, kCartDoF>& max_wrench) {
  pimpl->SetMaxContactWrench(group, max_wrench);
}
void Robot::SetNullSpacePosture(JointGroup group, const std::vector<double>& ref_positions) {
  pimpl->SetNullSpacePosture(group, ref_positions);
}
void Robot::SetNullSpaceObjectives(JointGroup group, double linear_manipulability, double angular_manipulability,
                                   double ref_positions_tracking) {
  pimpl->SetNullSpaceObjectives(group, linear_manipulability, angular_manipulability, ref_positions_tracking);
}
void Robot::SetForceControlAxis(JointGroup group, const std::array<bool, kCartDoF>& enabled_axes,
                                const std::array<double, 3>& max_linear_vel) {
  pimpl->SetForceControlAxis(group, enabled_axes, max_linear_vel);
}
void Robot::SetForceControlFrame(JointGroup group, CoordType root_coord,
                                 const std::array<double, kPoseSize>& T_in_root) {
  pimpl->SetForceControlFrame(group, root_coord, T_in_root);
}
void Robot::SetPassiveForceControl(JointGroup group, bool is_enabled) { pimpl->SetPassiveForceControl(group, is_enabled); }
void Robot::SetDigitalOutputs(const std::map<unsigned int, bool>& digital_outputs) {
  pimpl->SetDigitalOutputs(digital_outputs);
}

}  // namespace talvor::zmt

// The safety service: password gate, default and current joint limits, and
// the four setters, each checked against the model's defaults before its
// one request.

#include "zmt/safety.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "api/method_checks.hpp"
#include "api/robot_impl.hpp"
#include "client/procedure_id.hpp"
#include "client/zmt_client.hpp"
#include "zmt/internal/model_names.hpp"
#include "zmt/internal/model_tables.hpp"

namespace talvor::zmt {

using zmt_impl::MethodChecks;

namespace {

/// Environment variable that holds the deployment's safety password.
constexpr const char* kSafetyPasswordVariable = "TALVOR_ZMT_SAFETY_PASSWORD";
/// Margin of the position limits in force over the reported joint limits (2.5 degrees).
constexpr double kPositionMargin = 0.0436332;
/// Margin of the velocity limits in force over the reported joint limits (10 degrees per second).
constexpr double kVelocityMargin = 0.174533;
/// Lowest joint velocity limit that may be set (50 degrees per second).
constexpr double kMinVelocityLimit = 0.872665;
/// Safety-board state of reduced operation.
constexpr std::int16_t kReducedSafetyState = 10;

// Whether `given` equals `expected`, looking at every byte of both whatever
// their contents (no early exit on the first difference).
bool SamePassword(const std::string& given, const std::string& expected) {
  // A length mismatch sets diff from the start, because the shorter string is padded with zero
  // bytes: "ab" against "ab\0" would otherwise compare equal byte by byte.
  unsigned diff = given.size() == expected.size() ? 0U : 1U;
  const std::size_t n = given.size() > expected.size() ? given.size() : expected.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char a = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    const unsigned char b = i < expected.size() ? static_cast<unsigned char>(expected[i]) : 0;
    diff |= static_cast<unsigned>(a ^ b);
  }
  return diff == 0;
}

// Keeps the last `n` entries of `v` (the manipulator's joints).
void KeepLast(std::vector<double>& v, std::size_t n) {
  // Drops entries from the front: 9 values with n = 7 lose the first 2; a vector of n or fewer,
  // including an empty one, is left as it is.
  if (v.size() > n) v.erase(v.begin(), v.end() - static_cast<std::ptrdiff_t>(n));
}

}  // namespace

class Safety::Impl {
 public:
  // Only a pointer to the Robot is kept, so the Robot must outlive this Safety.
  Impl(std::shared_ptr<zmt_impl::ZMTClient> c, const Robot& r) : client(std::move(c)), robot(&r) {}
  virtual ~Impl() = default;

  std::shared_ptr<zmt_impl::ZMTClient> client;
  const Robot* robot;
  // Filled by the Safety constructor from the model's table; every setter bounds its input by it.
  SafetyLimits default_limits;

  void Send(std::uint16_t procedure, const zmt_impl::GeneralCallArgs& args, const MethodChecks& check) const {
    check.Delivered(client->operations_rpc->GeneralCall(procedure, args));
  }

  void SetVelocityLimits(const std::vector<double>& max_velocities, std::uint16_t procedure,
                         const MethodChecks& check) const {
    // Shared by the normal and reduced velocity setters; both bound their values above by the
    // default normal velocity limits.
    check.Idle(robot->mode());
    check.SizeMatchesDoF(max_velocities.size(), robot->info().DoF_m, "max_velocities");
    // A per-joint lower bound of the same length as the input, so AllInRange compares element by
    // element.
    const std::vector<double> lowest(max_velocities.size(), kMinVelocityLimit);
    check.AllInRange(max_velocities, lowest, default_limits.dq_max_normal, "max_velocities");
    zmt_impl::GeneralCallArgs args;
    // The doubles are narrowed to float as they are assigned.
    args.float_args.assign(max_velocities.begin(), max_velocities.end());
    Send(procedure, args, check);
  }
};

Safety::Safety(const Robot& robot, const std::string& password) {
  const MethodChecks check("Safety", "");
  // The service client is looked up before the password test; default limits are loaded only after
  // the password matches.
  pimpl = std::make_unique<Impl>(zmt_impl::ServiceClientOf(robot, check), robot);

  const char* configured = std::getenv(kSafetyPasswordVariable);
  // An unset or empty variable rejects every password, with the same message as a wrong one plus a
  // warning in the log.
  if (configured == nullptr || *configured == '\0') {
    spdlog::warn("[talvor::zmt::Safety] No safety password is configured: set the environment variable {} "
                 "of the program to the robot's safety password",
                 kSafetyPasswordVariable);
    check.Fail<std::invalid_argument>("The provided password is incorrect");
  }
  if (!SamePassword(password, configured)) check.Fail<std::invalid_argument>("The provided password is incorrect");

  const Robot::Impl& robot_impl = zmt_impl::RobotAccess::Of(robot);
  pimpl->default_limits = zmt_impl::DefaultSafetyLimitsInRadians(robot_impl.model_id);
  // Every setter indexes the default table by the controller's joint count.
  if (robot_impl.info.DoF_m != pimpl->default_limits.q_min.size()) {
    check.Fail<std::logic_error>("Robot DoF does not match the default safety limits of robot model [" +
                                 zmt_impl::ModelName(robot_impl.model_id) + "]");
  }
}

Safety::~Safety() = default;

SafetyLimits Safety::default_limits() const { return pimpl->default_limits; }

SafetyLimits Safety::current_limits() const {
  const MethodChecks check("Safety", "current_limits");
  const RobotInfo info = pimpl->robot->info();
  SafetyLimits limits;
  // Current limits widen the robot's reported limits by the margins: a reported q_min of -1.0
  // becomes -1.0436332, a reported dq_max of 2.0 becomes 2.174533.
  for (const double q : info.q_min) limits.q_min.push_back(q - kPositionMargin);
  for (const double q : info.q_max) limits.q_max.push_back(q + kPositionMargin);
  std::vector<double> velocities;
  for (const double dq : info.dq_max) velocities.push_back(dq + kVelocityMargin);
  const auto& stream = check.Available(pimpl->client->data_stream);
  // The widened velocities fill only the list of the active state; the other velocity list stays
  // empty.
  if (stream.SafetyBoardState() == kReducedSafetyState) {
    limits.dq_max_reduced = std::move(velocities);
  } else {
    limits.dq_max_normal = std::move(velocities);
  }
  // Trims each list to the manipulator's last DoF_m joints; the empty velocity list is untouched.
  for (auto* v : {&limits.q_min, &limits.q_max, &limits.dq_max_normal, &limits.dq_max_reduced}) {
    KeepLast(*v, info.DoF_m);
  }
  return limits;
}

std::array<bool, 8> Safety::safety_inputs() const {
  const MethodChecks check("Safety", "safety_inputs");
  return check.Available(pimpl->client->data_stream).SafetyInputs();
}

void Safety::SetJointPositionLimits(const std::vector<double>& min_positions,
                                    const std::vector<double>& max_positions) {
  const MethodChecks check("Safety", "SetJointPositionLimits");
  check.Idle(pimpl->robot->mode());
  const std::size_t dof = pimpl->robot->info().DoF_m;
  check.SizeMatchesDoF(min_positions.size(), dof, "min_positions");
  check.SizeMatchesDoF(max_positions.size(), dof, "max_positions");
  const SafetyLimits& d = pimpl->default_limits;
  // Both ends of each range must lie within the default limits of the same joint.
  check.AllInRange(min_positions, d.q_min, d.q_max, "min_positions");
  check.AllInRange(max_positions, d.q_min, d.q_max, "max_positions");
  for (std::size_t i = 0; i < dof; ++i) {
    // Equal minimum and maximum are allowed; only a minimum above the maximum fails.
    if (min_positions[i] > max_positions[i]) {
      check.Fail<std::invalid_argument>(
          "Input parameter [min_positions] contains value above the same joint's entry of [max_positions]");
    }
  }
  zmt_impl::GeneralCallArgs args;
  // The request carries 2 × dof floats: all minimums first, then all maximums.
  args.float_args.assign(min_positions.begin(), min_positions.end());
  args.float_args.insert(args.float_args.end(), max_positions.begin(), max_positions.end());
  pimpl->Send(zmt_impl::SET_JOINT_POSITION_LIMITS, args, check);
}

void Safety::SetJointVelocityNormalLimits(const std::vector<double>& max_velocities) {
  pimpl->SetVelocityLimits(max_velocities, zmt_impl::SET_JOINT_VELOCITY_NORMAL_LIMITS,
                           MethodChecks("Safety", "SetJointVelocityNormalLimits"));
}

void Safety::SetJointVelocityReducedLimits(const std::vector<double>& max_velocities) {
  pimpl->SetVelocityLimits(max_velocities, zmt_impl::SET_JOINT_VELOCITY_REDUCED_LIMITS,
                           MethodChecks("Safety", "SetJointVelocityReducedLimits"));
}

void Safety::SetJointOutputTorqueRegulator(double limiting_factor, unsigned int error_threshold) {
  const MethodChecks check("Safety", "SetJointOutputTorqueRegulator");
  check.Idle(pimpl->robot->mode());
  // The negated test also rejects NaN and zero.
  if (!(limiting_factor > 0)) check.Fail<std::invalid_argument>("Input parameter [limiting_factor] is not positive");
  // The wire carries a 32-bit float: anything that would not stay finite is refused.
  check.InRange(limiting_factor, 0, std::numeric_limits<float>::max(), "limiting_factor");
  // error_threshold must lie between 1 and the largest signed 32-bit value; e.g. 3000000000 is
  // refused because it would turn negative in the cast.
  if (error_threshold == 0) check.Fail<std::invalid_argument>("Input parameter [error_threshold] is not positive");
  // The wire carries a signed 32-bit integer.
  if (error_threshold > static_cast<unsigned int>(std::numeric_limits<std::int32_t>::max())) {
    check.Fail<std::invalid_argument>("Input parameter [error_threshold] is outside the valid range");
  }
  zmt_impl::GeneralCallArgs args;
  args.int_args = {static_cast<int>(error_threshold)};
  args.float_args = {static_cast<float>(limiting_factor)};
  pimpl->Send(zmt_impl::SET_JOINT_OUTPUT_TORQUE_REGULATOR, args, check);
}

}  // namespace talvor::zmt

// The maintenance service: the joint torque sensor calibration, a fixed
// sequence over the Robot's own commands plus the request that saves the
// result.

#include "zmt/maintenance.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <variant>

#include "api/method_checks.hpp"
#include "api/robot_impl.hpp"
#include "api/robot_waits.hpp"
#include "client/procedure_id.hpp"
#include "client/zmt_client.hpp"
#include "zmt/internal/angles.hpp"
#include "zmt/internal/model_tables.hpp"

namespace talvor::zmt {

using zmt_impl::MethodChecks;

namespace {

/// Primitive that moves the joints to a target.
const char* const kMoveJ = "MoveJ";
/// Primitive that measures the torque channels' static offsets.
const char* const kCaliPrimitive = "caliJointStaticTorqueChannelOffset";
/// Pause between two looks at the robot while it works.
constexpr std::chrono::seconds kPollInterval{1};

}  // namespace

class Maintenance::Impl {
 public:
  Impl(std::shared_ptr<zmt_impl::ZMTClient> c, Robot& r) : client(std::move(c)), robot(&r) {}
  virtual ~Impl() = default;

  std::shared_ptr<zmt_impl::ZMTClient> client;
  Robot* robot;
  std::vector<double> default_posture;

  // One pause of a wait; ends the wait when the connection drops or a fault appears.
  void Pause(const MethodChecks& check) const {
    std::this_thread::sleep_for(kPollInterval);
    zmt_impl::CheckCalibrationHealth(*robot, check);
  }

  void Run(JointGroup group, const JPos& target, const MethodChecks& check) const {
    // SwitchMode returns once the controller reports the new mode, or after
    // its bounded wait: without the mode no primitive could start.
    if (robot->mode() != Mode::NRT_PRIMITIVE_EXECUTION) {
      check.Fail<std::runtime_error>("Robot did not report the primitive execution mode");
    }
    PrimitiveArgs move{kMoveJ, {{"target", target}}};
    robot->ExecutePrimitive({{group, move}}, true);
    do {
      Pause(check);
    } while (std::get<int>(robot->primitive_states().at(group).names_and_values.at("reachedTarget")) == 0);

    PrimitiveArgs calibrate{kCaliPrimitive, {{"waitTime", 5.0}}};
    robot->ExecutePrimitive({{group, calibrate}}, true);
    do {
      Pause(check);
    } while (robot->busy());
    Pause(check);

    check.Delivered(client->operations_rpc->GeneralCall(zmt_impl::SAVE_TORQUE_SENSOR_CALIBRATION, {}),
                    "Failed to save the calibration result");
    robot->Stop();
  }
};

Maintenance::Maintenance(const Robot& robot) {
  const MethodChecks check("Maintenance", "");
  // The calibration drives the robot through this object: its commands are
  // called on the Robot that the caller handed over.
  pimpl = std::make_unique<Impl>(zmt_impl::ServiceClientOf(robot, check), const_cast<Robot&>(robot));
  pimpl->default_posture = zmt_impl::DefaultCaliPosture(zmt_impl::RobotAccess::Of(robot).model_id);
}

Maintenance::~Maintenance() = default;

void Maintenance::CalibrateJointTorqueSensors(JointGroup group, const std::vector<double>& cali_posture) {
  const MethodChecks check("Maintenance", "CalibrateJointTorqueSensors");
  Robot& robot = *pimpl->robot;
  check.Idle(robot.mode());

  // The target: manipulator values in degrees; a posture given by the caller
  // lists the external axes first, and those go to the external axes only.
  JPos target;
  if (!cali_posture.empty()) {
    const RobotInfo info = robot.info();
    check.SizeMatchesDoF(cali_posture.size(), info.DoF, "cali_posture");
    check.AllInRange(cali_posture, info.q_min, info.q_max, "cali_posture");
    for (std::size_t i = 0; i < cali_posture.size(); ++i) {
      const double degrees = zmt_impl::RadToDeg(cali_posture[i]);
      if (i < info.DoF_e) {
        if (i < target.q_e.size()) target.q_e[i] = degrees;
      } else if (i - info.DoF_e < target.q_m.size()) {
        target.q_m[i - info.DoF_e] = degrees;
      }
    }
  } else {
    for (std::size_t i = 0; i < pimpl->default_posture.size() && i < target.q_m.size(); ++i) {
      target.q_m[i] = zmt_impl::RadToDeg(pimpl->default_posture[i]);
    }
  }

  robot.SwitchMode(Mode::NRT_PRIMITIVE_EXECUTION);
  try {
    pimpl->Run(group, target, check);
  } catch (...) {
    try {
      robot.Stop();
    } catch (...) {
      // Best effort: the original failure is the one to report.
    }
    throw;
  }
}

}  // namespace talvor::zmt

// Robot status queries: each reads the client's latest snapshots or flags.

#include <cmath>
#include <mutex>

#include "api/robot_impl.hpp"
#include "client/zmt_client.hpp"

namespace talvor::zmt {

namespace {

// Motor velocities up to this magnitude [rad/s] count as standing still.
constexpr double kStoppedVelocity = 0.017;

// Safety-board states of the stream data.
constexpr int kBoardStartup = 0;
constexpr int kBoardRecovery = 9;
constexpr int kBoardReduced = 10;
constexpr int kBoardNormal = 12;
constexpr int kBoardReleaseBrake = 24;
constexpr int kBoardCat0Stop = 40;
constexpr int kBoardCat1Stop = 72;
constexpr int kBoardCat2Stop = 136;

// Safety inputs: the emergency stop (true while engaged) and the enabling button.
constexpr std::size_t kEstopInput = 7;
constexpr std::size_t kEnablingButtonInput = 5;

// The controller's control modes run 0 to 12 (12 is its automatic recovery).
constexpr unsigned kCtrlModeCount = 13;

// Maps the stream's system-state code to a status; codes not listed fall to UNKNOWN, and 13 to 15
// are the same set that fault() reports.
OperationalStatus StatusOfSystemState(unsigned system_state) {
  switch (system_state) {
    case 4: case 5: return OperationalStatus::READY;
    case 2: case 6: case 9: case 11: return OperationalStatus::IN_MANUAL_MODE;
    case 3: case 7: case 10: case 12: return OperationalStatus::IN_AUTO_MODE;
    case 13: case 14: case 15: return OperationalStatus::MINOR_FAULT;
    default: return OperationalStatus::UNKNOWN;
  }
}

}  // namespace

// NotLite is tested before the stream is looked up, so a lite instance fails here without touching
// data_stream; EventLog and MotionCommands follow the same order.
zmt_impl::QBXDataStream& Robot::Impl::Stream(const zmt_impl::MethodChecks& check) const {
  check.NotLite(lite);
  return check.Available(client->data_stream);
}

zmt_impl::QBXLogEvent& Robot::Impl::EventLog(const zmt_impl::MethodChecks& check) const {
  check.NotLite(lite);
  return check.Available(client->log_event);
}

zmt_impl::MotionCommandsPub& Robot::Impl::MotionCommands(const zmt_impl::MethodChecks& check) const {
  check.NotLite(lite);
  return check.Available(client->motion_commands_pub);
}

bool Robot::Impl::connected() const { return client->connected.load(); }

// Codes 0 to 12 map directly onto Mode; anything from 13 upward becomes UNKNOWN, e.g. 12 stays as
// it is and 13 is UNKNOWN.
Mode Robot::Impl::mode() const {
  const auto m = static_cast<std::uint16_t>(client->rt_states_sub->CurrExtCtrlMode());
  return m < kCtrlModeCount ? static_cast<Mode>(m) : Mode::UNKNOWN;
}

std::map<JointGroup, RobotStates> Robot::Impl::states(const zmt_impl::MethodChecks& check) const {
  std::map<JointGroup, RobotStates> result;
  // Each group's integer is cast to JointGroup and its states moved into the result map.
  for (auto& [group, s] : Stream(check).GetRobotStates()) result.emplace(static_cast<JointGroup>(group), std::move(s));
  return result;
}

std::vector<JointGroup> Robot::Impl::groups(const zmt_impl::MethodChecks& check) const {
  std::vector<JointGroup> result;
  for (const int group : Stream(check).GetJointGroups()) result.push_back(static_cast<JointGroup>(group));
  return result;
}

std::map<JointGroup, bool> Robot::Impl::stopped(const zmt_impl::MethodChecks& check) const {
  std::map<JointGroup, bool> result;
  // The states are fetched once and each group is judged by Stopped.
  for (const auto& [group, s] : states(check)) result.emplace(group, Stopped(s));
  return result;
}

bool Robot::Impl::Stopped(const RobotStates& s) {
  // A velocity that is not a number (NaN, infinite) cannot show the joint at
  // rest: only a finite magnitude up to the threshold counts as still.
  for (const double v : s.dtheta) {
    // Example: 0.01 rad/s passes, 0.02 rad/s makes the whole state count as moving.
    if (!(std::abs(v) <= kStoppedVelocity)) return false;
  }
  return true;
}

// An empty map counts as all stopped; otherwise one moving group is enough to return false.
bool Robot::Impl::AllStopped(const std::map<JointGroup, RobotStates>& measured) {
  for (const auto& entry : measured) {
    if (!Stopped(entry.second)) return false;
  }
  return true;
}

bool Robot::Impl::all_stopped(const zmt_impl::MethodChecks& check) const { return AllStopped(states(check)); }

OperationalStatus Robot::Impl::operational_status(const zmt_impl::MethodChecks& check) const {
  const auto& stream = Stream(check);
  const int board = stream.SafetyBoardState();
  switch (board) {
    case kBoardStartup: return OperationalStatus::BOOTING;
    case kBoardRecovery: return OperationalStatus::IN_RECOVERY_STATE;
    case kBoardReduced: return OperationalStatus::IN_REDUCED_STATE;
    // The normal board state and the category 2 stop both defer to the system state for a finer
    // status.
    case kBoardNormal: case kBoardCat2Stop: return StatusOfSystemState(stream.GetSystemState());
    case kBoardReleaseBrake: return OperationalStatus::RELEASING_BRAKE;
    case kBoardCat0Stop: return OperationalStatus::CRITICAL_FAULT;
    // In a category 1 stop, an engaged emergency stop input gives ESTOP_NOT_RELEASED; otherwise
    // the robot is reported as not enabled.
    case kBoardCat1Stop:
      return stream.SafetyInputs()[kEstopInput] ? OperationalStatus::ESTOP_NOT_RELEASED
                                                : OperationalStatus::NOT_ENABLED;
    default: return OperationalStatus::UNKNOWN;
  }
}

bool Robot::Impl::busy() const { return client->rt_states_sub->ProgramRunning(); }

bool Robot::Impl::fault(const zmt_impl::MethodChecks& check) const {
  const unsigned y = Stream(check).GetSystemState();
  // Same codes 13 to 15 that StatusOfSystemState maps to MINOR_FAULT.
  return y == 13 || y == 14 || y == 15;
}

bool Robot::Impl::reduced(const zmt_impl::MethodChecks& check) const {
  return Stream(check).SafetyBoardState() == kBoardReduced;
}

bool Robot::Impl::recovery(const zmt_impl::MethodChecks& check) const {
  return Stream(check).SafetyBoardState() == kBoardRecovery;
}

bool Robot::Impl::estop_released(const zmt_impl::MethodChecks& check) const {
  // The input is true while the stop is engaged, hence the negation.
  return !Stream(check).SafetyInputs()[kEstopInput];
}

bool Robot::Impl::enabling_button_pressed(const zmt_impl::MethodChecks& check) const {
  return Stream(check).SafetyInputs()[kEnablingButtonInput];
}

bool Robot::Impl::reached_timeliness_failure_limit() const { return client->timeliness_limit_reached.load(); }

std::vector<RobotEvent> Robot::Impl::event_log(const zmt_impl::MethodChecks& check) const {
  auto& log = EventLog(check);
  // The mutex is held while the events are copied, so the caller gets a copy taken under the lock
  // and later additions do not change it.
  const std::lock_guard<std::mutex> lock(log.events_mutex);
  return log.events;
}

std::array<bool, kIOPorts> Robot::Impl::digital_inputs(const zmt_impl::MethodChecks& check) const {
  const auto inputs = Stream(check).GetDigitalInput();
  std::array<bool, kIOPorts> result{};
  // Copies at most kIOPorts entries; if the stream reports fewer, the remaining ports stay false,
  // and extra entries are ignored.
  for (std::size_t i = 0; i < kIOPorts && i < inputs.size(); ++i) result[i] = inputs[i];
  return result;
}

}  // namespace talvor::zmt

// Robot construction and start-up, and the public shell's forwarding.

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>

#include <spdlog/spdlog.h>

#include "api/robot_impl.hpp"
#include "client/zmt_client.hpp"
#include "zmt/internal/client_constants.hpp"
#include "zmt/internal/model_names.hpp"
#include "zmt/internal/model_tables.hpp"

namespace talvor::zmt {

namespace {

// A function-local static, built on first use and shared by every start-up step, so all their
// errors carry "[talvor::zmt::Robot] ".
const zmt_impl::MethodChecks& StartupChecks() {
  static const zmt_impl::MethodChecks checks("Robot", "");
  return checks;
}

// A joint limit the robot can work with: finite and of a magnitude of at
// least machine epsilon (written so that NaN fails).
bool UsableLimit(double v) {
  // Rejects 0.0, 1e-20, NaN and infinities; limits of either sign pass.
  return std::isfinite(v) && std::abs(v) >= std::numeric_limits<double>::epsilon();
}

}  // namespace

Robot::Impl::Impl(const std::string& robot_sn, const std::vector<std::string>& network_interface_whitelist,
                  bool verbose_flag, bool lite_flag)
    : model_names(zmt_impl::ModelNames()), verbose(verbose_flag), lite(lite_flag) {
  const auto& check = StartupChecks();
  if (verbose) spdlog::info("| | | | | | | | | |  Talvor ZMT {}  | | | | | | | | | |", zmt_impl::kClientVersion);
  if (lite) spdlog::warn("{}This lite instance has limited functionalities", check.prefix());

  // After validation there is exactly one dash, so the model is the text before it: "AB12_345"
  // becomes "AB12-345" and gives model "AB12".
  const std::string serial_num = ValidateSerialNum(robot_sn);
  const std::string model = serial_num.substr(0, serial_num.find('-'));
  model_id = FindModelId(model);
  // An unknown model is refused before any network client is created.
  if (model_id == zmt_impl::kUnknownModelId) {
    check.Fail<std::logic_error>("Robot model [" + model + "] is not supported");
  }

  // From here on a throw releases the client, which stops its monitors and
  // deletes its endpoints before the exception leaves the constructor.
  client = std::make_shared<zmt_impl::ZMTClient>(network_interface_whitelist, verbose);
  // Init must come before the version and info requests, which go through the client's
  // operations_rpc.
  client->Init(serial_num, lite);

  // A request that is not delivered throws runtime_error inside SyncServerVersion; a delivered but
  // different version gives this logic_error.
  if (!SyncServerVersion()) {
    check.Fail<std::logic_error>("Version of this client is incompatible with robot [" + serial_num + "]");
  }
  SyncRobotInfo(model_id, serial_num, info);
  if (verbose) spdlog::info("{}Initialization complete", check.prefix());
}

Robot::Impl::~Impl() = default;

// Exactly one separator is allowed, either a dash or an underscore: "A-B_C" and "ABC" are both
// rejected. Spaces are counted as neither.
std::string Robot::Impl::ValidateSerialNum(const std::string& robot_sn) const {
  std::size_t dashes = 0;
  std::size_t underscores = 0;
  for (const char c : robot_sn) {
    dashes += c == '-';
    underscores += c == '_';
  }
  if (!((dashes == 1 && underscores == 0) || (dashes == 0 && underscores == 1))) {
    StartupChecks().Fail<std::invalid_argument>("Format of the provided robot serial number [" + robot_sn +
                                                "] is invalid");
  }
  std::string normalised;
  normalised.reserve(robot_sn.size());
  for (const char c : robot_sn) {
    // Spaces are removed only after counting, so "AB12 - 345" normalises to "AB12-345".
    if (c == ' ') continue;
    normalised.push_back(c == '_' ? '-' : c);
  }
  return normalised;
}

int Robot::Impl::FindModelId(const std::string& model_name) const {
  return zmt_impl::FindModelId(model_name);
}

bool Robot::Impl::SyncServerVersion() {
  std::string version;
  StartupChecks().Delivered(client->operations_rpc->RequestServerVersion(version), "Failed to sync server version");
  // An exact string match; any difference counts as incompatible.
  return version == zmt_impl::kClientVersion;
}

void Robot::Impl::SyncRobotInfo(int id, const std::string& serial_num, RobotInfo& robot_info) {
  const auto& check = StartupChecks();
  constexpr std::string_view kInfoFailed = "Failed to obtain robot information";
  check.Delivered(client->operations_rpc->RequestRobotInfo(robot_info), kInfoFailed);

  // The counts size and index everything below: refuse what no robot has.
  const std::size_t dof = robot_info.DoF;
  // Each limit vector must hold DoF entries and the counts must add up, so the loop below can
  // index all four vectors up to DoF.
  if (robot_info.DoF_e > kMaxExtAxes || robot_info.DoF_m > kSerialJointDoF ||
      robot_info.DoF_e + robot_info.DoF_m != dof || robot_info.q_min.size() != dof ||
      robot_info.q_max.size() != dof || robot_info.dq_max.size() != dof || robot_info.tau_max.size() != dof) {
    check.Fail<std::runtime_error>(kInfoFailed);
  }

  robot_info.serial_num = serial_num;
  robot_info.model_name = model_names.at(id);
  zmt_impl::FillNominalStiffness(id, robot_info);  // throws "Unsupported robot model" outside 1 to 14
  // The model's stiffness row must have one entry per joint.
  if (robot_info.K_q_nom.size() != dof) {
    // A manipulator whose joint count differs from its model's stiffness row.
    check.Fail<std::logic_error>("Unsupported robot model");
  }

  for (std::size_t i = 0; i < dof; ++i) {
    if (!UsableLimit(robot_info.q_min[i]) || !UsableLimit(robot_info.q_max[i]) ||
        !UsableLimit(robot_info.dq_max[i]) || !UsableLimit(robot_info.tau_max[i]) ||
        !(robot_info.q_min[i] < robot_info.q_max[i])) {
      check.Fail<std::logic_error>("One or more robot joint limits received from server are invalid");
    }
  }
}

// ---- Public shell

Robot::Robot(const std::string& robot_sn, const std::vector<std::string>& network_interface_whitelist,
             bool verbose, bool lite)
    : pimpl(std::make_unique<Impl>(robot_sn, network_interface_whitelist, verbose, lite)) {}

Robot::~Robot() = default;

bool Robot::lite() const { return pimpl->lite; }
bool Robot::connected() const { return pimpl->connected(); }
RobotInfo Robot::info() const { return pimpl->info; }
Mode Robot::mode() const { return pimpl->mode(); }

// Each query gets a fresh MethodChecks named after itself, so a failure in states() reads
// "[talvor::zmt::Robot::states] ...".
#define ZMT_QUERY(name) pimpl->name(zmt_impl::MethodChecks("Robot", #name))
std::map<JointGroup, RobotStates> Robot::states() const { return ZMT_QUERY(states); }
std::vector<JointGroup> Robot::groups() const { return ZMT_QUERY(groups); }
std::map<JointGroup, bool> Robot::stopped() const { return ZMT_QUERY(stopped); }
bool Robot::all_stopped() const { return ZMT_QUERY(all_stopped); }
OperationalStatus Robot::operational_status() const { return ZMT_QUERY(operational_status); }
bool Robot::operational() const {
  // Wraps operational_status under its own name, so its errors are prefixed "Robot::operational".
  return zmt_impl::MethodChecks::IsOperational(pimpl->operational_status(zmt_impl::MethodChecks("Robot", "operational")));
}
bool Robot::busy() const { return pimpl->busy(); }
bool Robot::fault() const { return ZMT_QUERY(fault); }
bool Robot::reduced() const { return ZMT_QUERY(reduced); }
bool Robot::recovery() const { return ZMT_QUERY(recovery); }
bool Robot::estop_released() const { return ZMT_QUERY(estop_released); }
bool Robot::enabling_button_pressed() const { return ZMT_QUERY(enabling_button_pressed); }
bool Robot::reached_timeliness_failure_limit() const { return pimpl->reached_timeliness_failure_limit(); }
std::vector<RobotEvent> Robot::event_log() const { return ZMT_QUERY(event_log); }
std::array<bool, kIOPorts> Robot::digital_inputs() const { return ZMT_QUERY(digital_inputs); }
#undef ZMT_QUERY

void Robot::Enable() { pimpl->Enable(); }
void Robot::Brake(bool engage, const std::vector<JointGroup>& groups) { pimpl->Brake(engage, groups); }
void Robot::SwitchMode(Mode mode) { pimpl->SwitchMode(mode); }
// Stop is a switch to IDLE, so it runs SwitchMode's checks, its wait for the mode and its bounded
// wait for the robot to stop.
void Robot::Stop() { pimpl->SwitchMode(Mode::IDLE); }
bool Robot::ClearFault(unsigned int timeout_sec) { return pimpl->ClearFault(timeout_sec); }
void Robot::RunAutoRecovery() { pimpl->RunAutoRecovery(); }
void Robot::SetTimelinessFailureLimit(double percentage) { pimpl->SetTimelinessFailureLimit(percentage); }

}  // namespace talvor::zmt

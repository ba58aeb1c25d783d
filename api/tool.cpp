// The tool service: queries ask the controller each time; changes need IDLE,
// test the tool list first and pause 100 ms after the controller accepted
// them; the payload calibration runs a built-in plan through the Robot.

#include "zmt/tool.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "api/named_objects.hpp"
#include "api/robot_impl.hpp"
#include "api/robot_waits.hpp"
#include "client/zmt_client.hpp"
#include "zmt/internal/service_constants.hpp"
#include "zmt/robot.hpp"

namespace talvor::zmt {

using zmt_impl::MethodChecks;

namespace {

/// Pause after an accepted change, so that the controller's next answers reflect it.
constexpr std::chrono::milliseconds kAfterChange{100};
/// How long the calibration plan may take to be seen running.
constexpr std::chrono::milliseconds kPlanStartTimeout{3000};
/// Poll period while waiting for the plan to start and to end.
constexpr std::chrono::milliseconds kStartPoll{10};
constexpr std::chrono::milliseconds kRunPoll{100};

// Every value finite and within float range (they travel as floats), the
// mass not negative, the TCP's quaternion of non-zero norm as sent.
void ValidToolParams(const ToolParams& p, const MethodChecks& check) {
  zmt_impl::FloatValues(&p.mass, 1, "params", check);
  zmt_impl::FloatValues(p.CoM.data(), p.CoM.size(), "params", check);
  zmt_impl::FloatValues(p.inertia.data(), p.inertia.size(), "params", check);
  zmt_impl::FloatValues(p.tcp_location.data(), p.tcp_location.size(), "params", check);
  if (p.mass < 0.0) check.Fail<std::invalid_argument>("Input parameter [params.mass] is negative");
  zmt_impl::ValidPose(p.tcp_location, "params.tcp_location", check);
}

}  // namespace

class Tool::Impl {
 public:
  explicit Impl(const Robot& r)
      : client(zmt_impl::ServiceClientOf(r, MethodChecks("Tool", ""))),
        // Changes switch modes and stop the robot; the caller handed over the
        // Robot to be driven by this service.
        robot(const_cast<Robot*>(&r)) {}
  virtual ~Impl() = default;

  std::vector<std::string> List(const MethodChecks& check) const {
    return zmt_impl::FetchNames(*client, zmt_impl::GET_TOOL_LIST, check);
  }

  bool Exist(const std::string& name) const {
    const MethodChecks check("Tool", "exist");
    std::vector<std::string> names;
    try {
      names = List(MethodChecks("Tool", "list"));
    } catch (const std::exception&) {
      check.Fail<std::runtime_error>("No reply from the robot");
    }
    return zmt_impl::HasName(names, name);
  }

  void Change(std::uint16_t procedure_id, const std::string& name, const ToolParams& params,
              const MethodChecks& check) {
    check.Delivered(client->operations_rpc->UpdateTool(procedure_id, name, params));
    std::this_thread::sleep_for(kAfterChange);
  }

  ToolParams Calibrate(bool tool_mounted, const MethodChecks& check) {
    const std::string& plan = tool_mounted ? zmt_impl::kToolCaliPlanWithTool : zmt_impl::kToolCaliPlanNoTool;
    // SwitchMode returned once the controller reported the mode that the
    // plan start tests. No fixed pause after the start: the wait below sees
    // the plan run.
    robot->ExecutePlan(plan, false, false);
    // The result read below is fresh only if the plan ran: wait to see it run.
    const auto start_deadline = std::chrono::steady_clock::now() + kPlanStartTimeout;
    while (!robot->busy()) {
      zmt_impl::CheckCalibrationHealth(*robot, check);
      if (std::chrono::steady_clock::now() > start_deadline) {
        check.Fail<std::runtime_error>("Calibration plan [" + plan + "] did not start");
      }
      std::this_thread::sleep_for(kStartPoll);
    }
    while (robot->busy()) {
      zmt_impl::CheckCalibrationHealth(*robot, check);
      std::this_thread::sleep_for(kRunPoll);
    }
    zmt_impl::CheckCalibrationHealth(*robot, check);
    ToolParams result;
    check.Delivered(client->operations_rpc->RequestToolPayloadCaliResult(result),
                    "Failed to get the calibration result");
    robot->Stop();
    return result;
  }

  std::shared_ptr<zmt_impl::ZMTClient> client;
  Robot* robot;
};

Tool::Tool(const Robot& robot) : pimpl(std::make_unique<Impl>(robot)) {}
Tool::~Tool() = default;

std::vector<std::string> Tool::list() const { return pimpl->List(MethodChecks("Tool", "list")); }

std::string Tool::name() const {
  const MethodChecks check("Tool", "name");
  std::string name;
  ToolParams params;
  check.Replied(pimpl->client->operations_rpc->RequestToolParams("", name, params));
  return name;
}

bool Tool::exist(const std::string& name) const { return pimpl->Exist(name); }

ToolParams Tool::params() const {
  const MethodChecks check("Tool", "params");
  std::string name;
  ToolParams params;
  check.Replied(pimpl->client->operations_rpc->RequestToolParams("", name, params));
  return params;
}

ToolParams Tool::params(const std::string& name) const {
  const MethodChecks check("Tool", "params");
  if (!pimpl->Exist(name)) check.Fail<std::invalid_argument>("The specified tool [" + name + "] does not exist");
  std::string received;
  ToolParams params;
  check.Replied(pimpl->client->operations_rpc->RequestToolParams(name, received, params));
  return params;
}

void Tool::Add(const std::string& name, const ToolParams& params) {
  const MethodChecks check("Tool", "Add");
  check.Idle(pimpl->robot->mode());
  zmt_impl::NameGiven(name, check);
  ValidToolParams(params, check);
  if (pimpl->Exist(name)) check.Fail<std::invalid_argument>("The specified tool [" + name + "] already exists");
  pimpl->Change(zmt_impl::ADD_TOOL, name, params, check);
}

void Tool::Switch(const std::string& name) {
  const MethodChecks check("Tool", "Switch");
  check.Idle(pimpl->robot->mode());
  zmt_impl::NameGiven(name, check);
  if (!pimpl->Exist(name)) check.Fail<std::invalid_argument>("The specified tool [" + name + "] does not exist");
  pimpl->Change(zmt_impl::SWITCH_TOOL, name, ToolParams{}, check);
}

void Tool::Update(const std::string& name, const ToolParams& params) {
  const MethodChecks check("Tool", "Update");
  check.Idle(pimpl->robot->mode());
  zmt_impl::NameGiven(name, check);
  ValidToolParams(params, check);
  if (!pimpl->Exist(name)) check.Fail<std::invalid_argument>("The specified tool [" + name + "] does not exist");
  pimpl->Change(zmt_impl::UPDATE_TOOL, name, params, check);
}

void Tool::Remove(const std::string& name) {
  const MethodChecks check("Tool", "Remove");
  check.Idle(pimpl->robot->mode());
  if (name == zmt_impl::kFlangeToolName) {
    check.Fail<std::logic_error>("Removing [" + zmt_impl::kFlangeToolName + "] is not allowed");
  }
  zmt_impl::NameGiven(name, check);
  if (!pimpl->Exist(name)) check.Fail<std::invalid_argument>("The specified tool [" + name + "] does not exist");
  pimpl->Change(zmt_impl::REMOVE_TOOL, name, ToolParams{}, check);
}

ToolParams Tool::CalibratePayloadParams(bool tool_mounted) {
  const MethodChecks check("Tool", "CalibratePayloadParams");
  check.Idle(pimpl->robot->mode());
  pimpl->robot->SwitchMode(Mode::NRT_PLAN_EXECUTION);
  try {
    return pimpl->Calibrate(tool_mounted, check);
  } catch (...) {
    // Leave the robot in IDLE whatever went wrong after the mode switch.
    try {
      pimpl->robot->Stop();
    } catch (const std::exception&) {
      // best effort: the original failure is what the caller needs
    }
    throw;
  }
}

}  // namespace talvor::zmt

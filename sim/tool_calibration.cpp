#include "sim/tool_calibration.hpp"

#include <algorithm>
#include <string>

#include "client/procedure_id.hpp"
#include "sim/sim_controller.hpp"
#include "zmt/internal/service_constants.hpp"

namespace talvor::sim {

namespace {

using zmt_msgs::msg::RPCReply;
using zmt_msgs::msg::RPCRequest;

bool IsCalibrationPlan(const std::string& name) {
  return name == zmt_impl::kToolCaliPlanWithTool || name == zmt_impl::kToolCaliPlanNoTool;
}

void ExecutePlan(SimController& sim, const RPCRequest& request, RPCReply& reply) {
  bool starts_calibration = false;
  sim.WithModel([&](ControllerModel& m) {
    // The calibration plans are built in: accepted without being listed.
    reply.success = request.string_args.size() == 1 &&
                    (IsCalibrationPlan(request.string_args[0]) ||
                     std::find(m.plans.begin(), m.plans.end(), request.string_args[0]) != m.plans.end());
    if (reply.success && m.calibration_starts && IsCalibrationPlan(request.string_args[0])) {
      m.running_plan = request.string_args[0];
      starts_calibration = true;
    }
  });
  if (starts_calibration) {
    sim.EditRealtime([](zmt_msgs::msg::RealtimeStates& s) { s.system_status.program_running = true; });
  }
}

}  // namespace

void RegisterToolCalibration(SimController& sim) {
  sim.SetHandler(zmt_impl::EXECUTE_PLAN, ExecutePlan);
}

void FinishToolCalibration(SimController& sim) {
  bool ended = false;
  sim.WithModel([&ended](ControllerModel& m) {
    if (IsCalibrationPlan(m.running_plan)) {
      m.payload_cali_result = m.calibration_outcome;
      m.running_plan.clear();
      ended = true;
    }
  });
  if (ended) {
    sim.EditRealtime([](zmt_msgs::msg::RealtimeStates& s) { s.system_status.program_running = false; });
  }
}

}  // namespace talvor::sim

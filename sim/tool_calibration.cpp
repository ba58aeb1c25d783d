/*
 * Extends EXECUTE_PLAN with the two built-in calibration plans by wrapping the handler installed
 * before it. It forwards every other plan unchanged. A calibration start records the plan as
 * running and sets the published program-running flag. FinishToolCalibration later copies
 * calibration_outcome into the result, clears the plan and drops the flag. Both steps change the
 * model through WithModel and the published sample through EditRealtime.
 */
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

// Starts a calibration plan: accepted (built in, not in the plan list) and
// running until FinishToolCalibration. Other plans go to `listed_plans`.
void ExecutePlan(const ProductHandler& listed_plans, SimController& sim, const RPCRequest& request,
                 RPCReply& reply) {
  // A request is handled here only with exactly one argument naming a calibration plan; without an
  // earlier handler, anything else is refused.
  if (request.string_args.size() != 1 || !IsCalibrationPlan(request.string_args[0])) {
    if (listed_plans) {
      listed_plans(sim, request, reply);
    } else {
      reply.success = false;
    }
    return;
  }
  bool starts = false;
  sim.WithModel([&](ControllerModel& m) {
    // When calibration_starts is false the reply keeps its preset success, but no plan runs.
    starts = m.calibration_starts;
    if (starts) m.running_plan = request.string_args[0];
  });
  if (starts) {
    sim.EditRealtime([](zmt_msgs::msg::RealtimeStates& s) { s.system_status.program_running = true; });
  }
}

}  // namespace

void RegisterToolCalibration(SimController& sim) {
  // The wrapper captures the current handler, so the plan handlers must already be installed; a
  // later SetHandler for EXECUTE_PLAN replaces this wrapper.
  ProductHandler listed_plans = sim.Handler(zmt_impl::EXECUTE_PLAN);
  sim.SetHandler(zmt_impl::EXECUTE_PLAN,
                 [listed_plans](SimController& s, const RPCRequest& request, RPCReply& reply) {
                   ExecutePlan(listed_plans, s, request, reply);
                 });
}

void FinishToolCalibration(SimController& sim) {
  bool ended = false;
  sim.WithModel([&ended](ControllerModel& m) {
    // Only a calibration plan is ended; any other running plan is left untouched.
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

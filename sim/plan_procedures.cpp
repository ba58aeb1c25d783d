// Handlers that keep the state of plans, primitives and global variables as
// a small controller would, so that what a client sets it can read back.
//
// Plan state lives in the plan information (8 texts: primitive, node, node
// path, its time period and number, assigned plan, velocity scale, waiting
// for a step). A primitive call "Name(p = v, ...)" makes the group's state
// block "primitiveName = Name", "reachedTarget = 0"; blocks are answered in
// ascending group order. Global variables are "name = value" items; an
// assignment "a = v, b = w" replaces the value texts of listed names and is
// refused whole when it names one that is not listed.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "client/procedure_id.hpp"
#include "sim/sim_controller.hpp"

namespace talvor::sim {

namespace {

using zmt_msgs::msg::RPCReply;
using zmt_msgs::msg::RPCRequest;
namespace id = talvor::zmt_impl;

constexpr std::size_t kAssignedPlan = 5;
constexpr std::size_t kVelocityScale = 6;
constexpr std::size_t kWaitingForStep = 7;

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void RefreshPlanInfo(ControllerModel& m, const std::string& plan) {
  m.plan_info.resize(8);
  if (!plan.empty()) m.plan_info[kAssignedPlan] = plan;
  m.plan_info[kVelocityScale] = std::to_string(m.velocity_scale);
  m.plan_info[kWaitingForStep] = m.plan_running && m.breakpoint_mode ? "1" : "0";
}

void RefreshPrimitiveStates(ControllerModel& m) {
  m.primitive_states.clear();
  for (const auto& [group, call] : m.primitive_calls) {
    m.primitive_states.push_back("primitiveName = " + call.substr(0, call.find('(')));
    m.primitive_states.emplace_back("reachedTarget = 0");
  }
}

bool FirstFlag(const RPCRequest& request) { return !request.int_args.empty() && request.int_args[0] != 0; }

void ExecutePlan(SimController& sim, const RPCRequest& request, RPCReply& reply) {
  sim.WithModel([&](ControllerModel& m) {
    const bool listed = request.string_args.size() == 1 &&
                        std::find(m.plans.begin(), m.plans.end(), request.string_args[0]) != m.plans.end();
    reply.success = listed;
    if (!listed) return;
    m.plan_running = true;
    m.plan_paused = false;
    m.plan_continue = FirstFlag(request);
    RefreshPlanInfo(m, request.string_args[0]);
  });
}

void PlanFlag(SimController& sim, std::uint16_t procedure, const RPCRequest& request) {
  sim.WithModel([&](ControllerModel& m) {
    switch (procedure) {
      case id::PAUSE_PLAN: m.plan_paused = true; break;
      case id::RESUME_PLAN: m.plan_paused = false; break;
      case id::STOP_PLAN: m.plan_running = false; m.plan_paused = false; break;
      case id::SET_BREAKPOINT_MODE: m.breakpoint_mode = FirstFlag(request); break;
      case id::STEP_BREAKPOINT: ++m.steps_taken; break;
      case id::SET_VELOCITY_SCALE: m.velocity_scale = request.int_args.empty() ? 100 : request.int_args[0]; break;
      case id::LOCK_EXTERNAL_AXES: m.external_axes_locked = FirstFlag(request); break;
      case id::SYNC_WITH_POSITIONER: m.synced_with_positioner = FirstFlag(request); break;
      default: break;
    }
    RefreshPlanInfo(m, "");
  });
}

void ExecutePrimitive(SimController& sim, const RPCRequest& request, RPCReply& reply) {
  if (request.joint_groups.size() != request.long_string_args.size()) {
    reply.success = false;
    return;
  }
  sim.WithModel([&](ControllerModel& m) {
    for (std::size_t i = 0; i < request.joint_groups.size(); ++i) {
      m.primitive_calls[request.joint_groups[i]] = request.long_string_args[i].c_str();
    }
    RefreshPrimitiveStates(m);
  });
}

// "a = v, b = w" as (name, value text) pairs; values hold no ',' or '='.
std::vector<std::pair<std::string, std::string>> Assignments(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    const std::string part = text.substr(start, end - start);
    const std::size_t eq = part.find('=');
    if (eq != std::string::npos) out.emplace_back(Trim(part.substr(0, eq)), Trim(part.substr(eq + 1)));
    start = end + 1;
  }
  return out;
}

void SetGlobalVariables(SimController& sim, const RPCRequest& request, RPCReply& reply) {
  sim.WithModel([&](ControllerModel& m) {
    auto variables = m.global_variables;
    for (const auto& text : request.long_string_args) {
      for (const auto& [name, value] : Assignments(text.c_str())) {
        const auto it = std::find_if(variables.begin(), variables.end(), [&name = name](const std::string& item) {
          return item.compare(0, name.size() + 3, name + " = ") == 0;
        });
        if (it == variables.end()) {
          reply.success = false;
          return;
        }
        *it = name + " = " + value;
      }
    }
    m.global_variables = std::move(variables);
  });
}

}  // namespace

void RegisterPlanProcedures(SimController& sim) {
  sim.SetHandler(id::EXECUTE_PLAN, ExecutePlan);
  for (const std::uint16_t procedure :
       {id::PAUSE_PLAN, id::RESUME_PLAN, id::STOP_PLAN, id::SET_BREAKPOINT_MODE, id::STEP_BREAKPOINT,
        id::SET_VELOCITY_SCALE, id::LOCK_EXTERNAL_AXES, id::SYNC_WITH_POSITIONER}) {
    sim.SetHandler(procedure, [procedure](SimController& s, const RPCRequest& request, RPCReply&) {
      PlanFlag(s, procedure, request);
    });
  }
  sim.SetHandler(id::EXECUTE_PRIMITIVE, ExecutePrimitive);
  sim.SetHandler(id::SET_GLOBAL_VARIABLES, SetGlobalVariables);
}

}  // namespace talvor::sim

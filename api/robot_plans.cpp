// Robot plans, primitives, global variables and external axes.

#include <chrono>
#include <stdexcept>
#include <thread>

#include <spdlog/spdlog.h>

#include "api/call_text.hpp"
#include "api/robot_impl.hpp"
#include "client/zmt_client.hpp"
#include "zmt/escaped_text.hpp"

namespace talvor::zmt {

namespace {

using zmt_impl::GeneralCallArgs;
using zmt_impl::MethodChecks;
namespace id = zmt_impl;

// How long a blocking plan or primitive start waits before returning.
constexpr std::chrono::milliseconds kStartWait{300};
// Repeated primitive-state requests while a reply holds an empty item.
constexpr int kStateRepeats = 5;

// Marks the first item of each group's block in a primitive-state reply, and is the value taken
// out of each block as its primitive name.
constexpr const char* kPrimitiveNameKey = "primitiveName";

// Packs a bool as the single int argument, 1 for true and 0 for false.
GeneralCallArgs FlagArg(bool flag) {
  GeneralCallArgs args;
  args.int_args = {flag ? 1 : 0};
  return args;
}

// True when any item is an empty string; an empty list yields false.
bool HasEmptyItem(const std::vector<std::string>& items) {
  for (const auto& item : items) {
    if (item.empty()) return true;
  }
  return false;
}

// Reply items as typed values by name; the first item of a name wins, items
// without a name (no '=' or a leading one) are skipped.
std::map<std::string, DataValue> ParseItems(std::vector<std::string>::const_iterator begin,
                                            std::vector<std::string>::const_iterator end,
                                            const MethodChecks& check) {
  std::map<std::string, DataValue> values;
  for (auto it = begin; it != end; ++it) {
    // Items that fail to split are only logged at debug level, escaped, and parsing continues with
    // the next item.
    auto split = zmt_impl::SplitReplyItem(*it);
    if (!split) {
      spdlog::debug("{}Skipped reply item without a name: [{}]", check.prefix(), zmt::EscapeText(*it));
      continue;
    }
    // The duplicate test comes before parsing, so a later item of the same name is never parsed
    // and cannot raise a parse error.
    if (values.count(split->first) != 0) continue;
    values.emplace(split->first, zmt_impl::ParseReplyValue(split->first, split->second, check));
  }
  return values;
}

}  // namespace

void Robot::Impl::ExecutePlan(unsigned int index, bool continue_exec, bool block_until_started) {
  const MethodChecks check("Robot", "ExecutePlan");
  // The list is fetched on every call, and `index` picks a plan by its position in it; with 3
  // plans, index 3 fails. The name overload then performs its own checks and request.
  const auto plans = plan_list();
  // Fail throws, so plans[index] is reached only when the index is in range.
  if (index >= plans.size()) check.Fail<std::invalid_argument>("Input parameter [index] is outside the valid range");
  ExecutePlan(plans[index], continue_exec, block_until_started);
}

void Robot::Impl::ExecutePlan(const std::string& name, bool continue_exec, bool block_until_started) {
  const MethodChecks check("Robot", "ExecutePlan");
  // On a lite instance the operational check is skipped, because operational_status would refuse
  // there. The mode check applies either way.
  if (!lite) check.Operational<std::runtime_error>(operational_status(check));
  check.ApplicableMode(mode(), {Mode::NRT_PLAN_EXECUTION});
  GeneralCallArgs args;
  args.int_args = {continue_exec ? 1 : 0};
  args.string_args = {name};
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::EXECUTE_PLAN, args));
  // Blocking is only a fixed 300 ms sleep after delivery; it does not confirm that the plan has
  // started.
  if (block_until_started) std::this_thread::sleep_for(kStartWait);
}

void Robot::Impl::PausePlan(bool pause) {
  const MethodChecks check("Robot", "PausePlan");
  check.ApplicableMode(mode(), {Mode::NRT_PLAN_EXECUTION});
  // `pause` picks both the procedure and the failure message, so a failed resume reports itself as
  // one.
  check.Delivered(client->operations_rpc->GeneralCall(pause ? id::ProcedureId::PAUSE_PLAN : id::ProcedureId::RESUME_PLAN, {}),
                  pause ? "Failed to execute pause request" : "Failed to execute resume request");
}

void Robot::Impl::StopPlan() {
  const MethodChecks check("Robot", "StopPlan");
  check.ApplicableMode(mode(), {Mode::NRT_PLAN_EXECUTION});
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::STOP_PLAN, {}));
}

std::vector<std::string> Robot::Impl::plan_list() const {
  const MethodChecks check("Robot", "plan_list");
  std::vector<std::string> plans;
  // The plan names come only from the reply; Replied decides whether a failed request is reported.
  check.Replied(client->operations_rpc->RequestStringList(id::ProcedureId::GET_PLAN_LIST, plans));
  return plans;
}

PlanInfo Robot::Impl::plan_info() const {
  const MethodChecks check("Robot", "plan_info");
  check.ApplicableMode(mode(), {Mode::NRT_PLAN_EXECUTION});
  PlanInfo info_out;
  // A malformed plan-info reply is rethrown as std::runtime_error with this method's prefix, so
  // callers see a single exception type.
  try {
    check.Replied(client->data_rpc->RequestPlanInfo(info_out));
  } catch (const zmt_impl::MalformedReply& malformed) {
    check.Fail<std::runtime_error>(malformed.what());
  }
  return info_out;
}

void Robot::Impl::SetBreakpointMode(bool is_breakpoint_mode) {
  const MethodChecks check("Robot", "SetBreakpointMode");
  check.ApplicableMode(mode(), {Mode::NRT_PLAN_EXECUTION});
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::SET_BREAKPOINT_MODE, FlagArg(is_breakpoint_mode)));
}

void Robot::Impl::StepBreakpoint() {
  const MethodChecks check("Robot", "StepBreakpoint");
  check.ApplicableMode(mode(), {Mode::NRT_PLAN_EXECUTION});
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::STEP_BREAKPOINT, {}));
}

void Robot::Impl::SetVelocityScale(unsigned int velocity_scale) {
  const MethodChecks check("Robot", "SetVelocityScale");
  check.ApplicableMode(mode(), {Mode::NRT_PLAN_EXECUTION, Mode::NRT_PRIMITIVE_EXECUTION});
  // Range 0 to 100 inclusive, checked after the mode; for example, 101 throws
  // std::invalid_argument.
  if (velocity_scale > 100) {
    check.Fail<std::invalid_argument>("Input parameter [velocity_scale] cannot exceed 100%");
  }
  GeneralCallArgs args;
  args.int_args = {static_cast<int>(velocity_scale)};
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::SET_VELOCITY_SCALE, args));
}

void Robot::Impl::ExecutePrimitive(const std::map<JointGroup, PrimitiveArgs>& primitive_args,
                                   bool block_until_started) {
  const MethodChecks check("Robot", "ExecutePrimitive");
  if (!lite) check.Operational<std::runtime_error>(operational_status(check));
  check.ApplicableMode(mode(), {Mode::NRT_PRIMITIVE_EXECUTION});
  GeneralCallArgs args;
  // Groups are added in ascending key order, with joint_groups[i] paired to long_string_args[i].
  // Each text is length-checked before anything is sent. An empty map sends a call with no groups.
  for (const auto& [group, primitive] : primitive_args) {
    std::string text = zmt_impl::PrimitiveCallText(primitive, check);
    zmt_impl::CheckCallTextLength(text, "input_params", check);
    args.joint_groups.push_back(static_cast<int>(group));
    args.long_string_args.push_back(std::move(text));
  }
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::EXECUTE_PRIMITIVE, args));
  if (block_until_started) std::this_thread::sleep_for(kStartWait);
}

std::map<JointGroup, PrimitiveStates> Robot::Impl::primitive_states() const {
  const MethodChecks check("Robot", "primitive_states");
  std::vector<std::string> items;
  check.Replied(client->data_rpc->RequestPtStates(items));
  // The loop re-requests while any item is empty. On the sixth reply that still holds an empty
  // item (repeat == 5), it fails, so there are at most six requests in all.
  for (int repeat = 0; HasEmptyItem(items); ++repeat) {
    if (repeat == kStateRepeats) check.Fail<std::runtime_error>("Still received corrupted data after several attempts");
    check.Replied(client->data_rpc->RequestPtStates(items));
  }

  // A block begins at each "primitiveName" item; items before the first form a block of their own.
  std::vector<std::size_t> starts;
  const std::string_view key(kPrimitiveNameKey);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Item 0 always opens a block. After that, any item beginning with the key opens one:
    // [primitiveName=A, x=1, primitiveName=B, y=2] gives starts {0, 2}.
    if (i == 0 || items[i].compare(0, key.size(), key) == 0) starts.push_back(i);
  }
  const auto group_list = groups(check);
  // Blocks map to groups by position: block b belongs to group_list[b]. Any mismatch in count is
  // refused rather than guessed.
  if (group_list.size() != starts.size()) {
    check.Fail<std::runtime_error>("Size of received primitive states doesn't match number of joint groups");
  }

  std::map<JointGroup, PrimitiveStates> result;
  for (std::size_t b = 0; b < starts.size(); ++b) {
    // A block ends where the next one starts; the last block runs to the end of the items.
    const std::size_t end = b + 1 < starts.size() ? starts[b + 1] : items.size();
    auto values = ParseItems(items.begin() + static_cast<std::ptrdiff_t>(starts[b]),
                             items.begin() + static_cast<std::ptrdiff_t>(end), check);
    const auto name = values.find(kPrimitiveNameKey);
    // A first block that does not begin with a primitive name, and holds none later, fails here.
    if (name == values.end()) check.Fail<std::runtime_error>("Received primitive states without a primitive name");
    const auto* text = std::get_if<std::string>(&name->second);
    if (text == nullptr) check.Fail<std::runtime_error>("Received a primitive name that is not a text");
    PrimitiveStates states_out;
    states_out.pt_name = *text;
    // The name is removed so that names_and_values holds only the primitive's other states.
    values.erase(name);
    states_out.names_and_values = std::move(values);
    result[group_list[b]] = std::move(states_out);
  }
  return result;
}

void Robot::Impl::SetGlobalVariables(const std::map<std::string, DataValue>& global_vars) {
  const MethodChecks check("Robot", "SetGlobalVariables");
  // An empty map is refused before any request is made.
  if (global_vars.empty()) check.Fail<std::length_error>("Input map [global_vars] is empty");
  // Every given name must already exist on the controller; the first unknown name throws before
  // anything is sent.
  const auto existing = global_variables();
  for (const auto& entry : global_vars) {
    if (existing.count(entry.first) == 0) {
      check.Fail<std::invalid_argument>("The specified global variable [" + entry.first + "] does not exist");
    }
  }
  GeneralCallArgs args;
  args.long_string_args = {zmt_impl::AssignmentText(global_vars, check)};
  // Length is checked on the fully built assignment text, covering all variables together.
  zmt_impl::CheckCallTextLength(args.long_string_args.front(), "global_vars", check);
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::SET_GLOBAL_VARIABLES, args));
}

std::map<std::string, DataValue> Robot::Impl::global_variables() const {
  const MethodChecks check("Robot", "global_variables");
  std::vector<std::string> items;
  check.Replied(client->operations_rpc->RequestStringList(id::ProcedureId::GET_GLOBAL_VARIABLES, items));
  // Same parsing as the primitive states: unnamed items are skipped and the first item of a name
  // wins.
  return ParseItems(items.begin(), items.end(), check);
}

void Robot::Impl::LockExternalAxes(bool lock) {
  const MethodChecks check("Robot", "LockExternalAxes");
  // Locking requires an idle mode; no operational check is made.
  check.Idle(mode());
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::LOCK_EXTERNAL_AXES, FlagArg(lock)));
}

void Robot::Impl::SyncWithPositioner(bool sync) {
  const MethodChecks check("Robot", "SyncWithPositioner");
  // No mode or operational check is made here, only the delivery of the flag.
  check.Delivered(client->operations_rpc->GeneralCall(id::ProcedureId::SYNC_WITH_POSITIONER, FlagArg(sync)));
}

// ---- Public shell

void Robot::ExecutePlan(unsigned int index, bool continue_exec, bool block_until_started) {
  pimpl->ExecutePlan(index, continue_exec, block_until_started);
}
void Robot::ExecutePlan(const std::string& name, bool continue_exec, bool block_until_started) {
  pimpl->ExecutePlan(name, continue_exec, block_until_started);
}
void Robot::PausePlan(bool pause) { pimpl->PausePlan(pause); }
void Robot::StopPlan() { pimpl->StopPlan(); }
std::vector<std::string> Robot::plan_list() const { return pimpl->plan_list(); }
PlanInfo Robot::plan_info() const { return pimpl->plan_info(); }
void Robot::SetBreakpointMode(bool is_breakpoint_mode) { pimpl->SetBreakpointMode(is_breakpoint_mode); }
void Robot::StepBreakpoint() { pimpl->StepBreakpoint(); }
void Robot::SetVelocityScale(unsigned int velocity_scale) { pimpl->SetVelocityScale(velocity_scale); }
void Robot::ExecutePrimitive(const std::map<JointGroup, PrimitiveArgs>& primitive_args, bool block_until_started) {
  pimpl->ExecutePrimitive(primitive_args, block_until_started);
}
std::map<JointGroup, PrimitiveStates> Robot::primitive_states() const { return pimpl->primitive_states(); }
void Robot::SetGlobalVariables(const std::map<std::string, DataValue>& global_vars) {
  pimpl->SetGlobalVariables(global_vars);
}
std::map<std::string, DataValue> Robot::global_variables() const { return pimpl->global_variables(); }
void Robot::LockExternalAxes(bool lock) { pimpl->LockExternalAxes(lock); }
void Robot::SyncWithPositioner(bool sync) { pimpl->SyncWithPositioner(sync); }

}  // namespace talvor::zmt

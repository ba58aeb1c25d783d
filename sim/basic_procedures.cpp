// Default handlers of the general procedures and of the data service.

#include "client/procedure_id.hpp"
#include "sim/sim_controller.hpp"

namespace talvor::sim {

namespace {

using zmt_msgs::msg::RPCReply;
using zmt_msgs::msg::RPCRequest;
namespace id = talvor::zmt_impl;

// Leaves the reply exactly as it arrives. RegisterBasicProcedures installs it for each procedure
// that the simulation only acknowledges.
void Accept(SimController&, const RPCRequest&, RPCReply&) {}

// Accepted; the model's events of an enable are logged first.
void Enable(SimController& sim, const RPCRequest&, RPCReply&) {
  // The event list is copied out inside WithModel and published after WithModel returns. With no
  // events, or with no event reader within two seconds, nothing is published and the reply stays
  // as it arrived.
  std::vector<talvor_qbx_msgs::msg::EventLog> events;
  sim.WithModel([&events](ControllerModel& m) { events = m.enable_events; });
  if (events.empty() || !sim.WaitForEventReader(std::chrono::seconds(2))) return;
  for (const auto& event : events) sim.PublishEvent(event);
}

void RobotInfo(SimController& sim, const RPCRequest&, RPCReply& reply) {
  sim.WithModel([&reply](ControllerModel& m) {
    reply.string_container = {m.server_version};
    // int_container is {dof_e, dof_m, their sum, FT flag}: a model with dof_e 0, dof_m 7 and a
    // sensor gives {0, 7, 7, 1}.
    reply.int_container = {m.dof_e, m.dof_m, m.dof_e + m.dof_m, m.has_ft_sensor ? 1 : 0};
    // float_container holds the four blocks concatenated in this order, q_max before q_min, each
    // block as long as the model's own container.
    for (const auto* block : {&m.q_max, &m.q_min, &m.dq_max, &m.tau_max}) {
      reply.float_container.insert(reply.float_container.end(), block->begin(), block->end());
    }
  });
}

void SwitchMode(SimController& sim, const RPCRequest& request, RPCReply& reply) {
  // Only exactly one integer in [0, kExtCtrlModeCount) is accepted. No argument, two arguments, a
  // negative value or a value equal to the count sets success to false without calling
  // AcceptModeSwitch.
  if (request.int_args.size() != 1 || request.int_args[0] < 0 ||
      request.int_args[0] >= static_cast<std::int32_t>(tal::kExtCtrlModeCount)) {
    reply.success = false;
    return;
  }
  sim.AcceptModeSwitch(static_cast<tal::ExtCtrlMode>(request.int_args[0]));
}

void DigitalOutputs(SimController& sim, const RPCRequest& request, RPCReply&) {
  sim.WithModel([&request](ControllerModel& m) {
    // Writes as many outputs as both sizes allow: extra arguments are ignored, outputs past the
    // last argument keep their value, and any nonzero integer sets an output to true.
    for (std::size_t i = 0; i < request.int_args.size() && i < m.digital_outputs.size(); ++i) {
      m.digital_outputs[i] = request.int_args[i] != 0;
    }
  });
}

// Reachable from any seed: the seed itself is the answer.
void Reachability(SimController&, const RPCRequest& request, RPCReply& reply) {
  reply.int_container = {1};
  // The first seven floats are dropped and the rest are echoed back, so ten floats give back the
  // last three. Exactly seven give an empty float_container, and with fewer it is not filled.
  if (request.float_args.size() >= 7) {
    reply.float_container.assign(request.float_args.begin() + 7, request.float_args.end());
  }
}

void GlobalVariables(SimController& sim, const RPCRequest&, RPCReply& reply) {
  sim.WithModel([&reply](ControllerModel& m) { reply.string_container = m.global_variables; });
}

void SetGlobalVariables(SimController& sim, const RPCRequest& request, RPCReply&) {
  sim.WithModel([&request](ControllerModel& m) {
    for (const auto& text : request.long_string_args) {
      // Each call appends, so sending the same text twice stores it twice. Existing variables are
      // never replaced or removed here.
      m.global_variables.emplace_back(text.c_str());
    }
  });
}

void PlanList(SimController& sim, const RPCRequest&, RPCReply& reply) {
  sim.WithModel([&reply](ControllerModel& m) { reply.string_container = m.plans; });
}

void ExecutePlan(SimController& sim, const RPCRequest& request, RPCReply& reply) {
  sim.WithModel([&](ControllerModel& m) {
    // success is true only for exactly one name that equals an entry of plans, so an empty plans
    // list rejects every call.
    reply.success = request.string_args.size() == 1 &&
                    std::find(m.plans.begin(), m.plans.end(), request.string_args[0]) != m.plans.end();
  });
}

}  // namespace

void RegisterBasicProcedures(SimController& sim) {
  for (const std::uint16_t procedure :
       {id::CLEAR_FAULT, id::BRAKE, id::LOCK_EXTERNAL_AXES, id::SYNC_WITH_POSITIONER,
        id::SET_VELOCITY_SCALE, id::EXECUTE_PRIMITIVE, id::PAUSE_PLAN, id::RESUME_PLAN, id::STOP_PLAN,
        id::SET_BREAKPOINT_MODE, id::STEP_BREAKPOINT, id::SET_CARTESIAN_IMPEDANCE, id::SET_JOINT_IMPEDANCE,
        id::SET_MAX_CONTACT_WRENCH, id::SET_NULL_SPACE_POSTURE, id::SET_NULL_SPACE_OBJECTIVES,
        id::SET_JOINT_INERTIA_SCALE, id::SET_MAX_CONTACT_TORQUE, id::SET_FORCE_CONTROL_AXIS,
        id::SET_FORCE_CONTROL_FRAME, id::SET_PASSIVE_FORCE_CONTROL, id::SET_JOINT_POSITION_LIMITS,
        id::SET_JOINT_VELOCITY_NORMAL_LIMITS, id::SET_JOINT_VELOCITY_REDUCED_LIMITS,
        id::SET_JOINT_OUTPUT_TORQUE_REGULATOR, id::SAVE_TORQUE_SENSOR_CALIBRATION}) {
    sim.SetHandler(procedure, Accept);
  }
  sim.SetHandler(id::ENABLE, Enable);
  sim.SetHandler(id::GET_SERVER_VERSION, [](SimController& s, const RPCRequest&, RPCReply& reply) {
    s.WithModel([&reply](ControllerModel& m) { reply.string_container = {m.server_version}; });
  });
  sim.SetHandler(id::GET_ROBOT_INFO, RobotInfo);
  sim.SetHandler(id::SWITCH_CTRL_MODE, SwitchMode);
  sim.SetHandler(id::SET_DIGITAL_OUTPUTS, DigitalOutputs);
  sim.SetHandler(id::GET_REACHABILITY, Reachability);
  sim.SetHandler(id::GET_GLOBAL_VARIABLES, GlobalVariables);
  sim.SetHandler(id::SET_GLOBAL_VARIABLES, SetGlobalVariables);
  sim.SetHandler(id::GET_PLAN_LIST, PlanList);
  sim.SetHandler(id::EXECUTE_PLAN, ExecutePlan);

  // Each data handler ignores the procedure id it is passed and copies the model's current value
  // into the reply on every call.
  sim.SetDataHandler(id::GET_PRIMITIVE_STATES, [](SimController& s, std::uint16_t, auto& reply) {
    s.WithModel([&reply](ControllerModel& m) { reply.string_container = m.primitive_states; });
  });
  sim.SetDataHandler(id::GET_PLAN_INFO, [](SimController& s, std::uint16_t, auto& reply) {
    s.WithModel([&reply](ControllerModel& m) { reply.string_container = m.plan_info; });
  });
  sim.SetDataHandler(id::GET_MANIPULABILITY, [](SimController& s, std::uint16_t, auto& reply) {
    s.WithModel([&reply](ControllerModel& m) {
      reply.float_container.assign(m.manipulability.begin(), m.manipulability.end());
    });
  });
}

}  // namespace talvor::sim

// Handlers of the torque-sensor calibration, as a small controller runs it:
// a MoveJ primitive reaches its target at once (its group's state block
// reads "reachedTarget = 1"), the calibration primitive finishes at once and
// is counted, and saving a result is accepted only after a calibration ran.

#include <cstddef>
#include <string>

#include "client/procedure_id.hpp"
#include "sim/sim_controller.hpp"

namespace talvor::sim {

namespace {

using zmt_msgs::msg::RPCReply;
using zmt_msgs::msg::RPCRequest;
namespace id = talvor::zmt_impl;

bool Calls(const std::string& call, const std::string& primitive) { return call.rfind(primitive + "(", 0) == 0; }

}  // namespace

void RegisterMaintenanceProcedures(SimController& sim) {
  // The plan handlers keep one state block per group ("primitiveName",
  // "reachedTarget"), in ascending group order.
  ProductHandler execute = sim.Handler(id::EXECUTE_PRIMITIVE);
  sim.SetHandler(id::EXECUTE_PRIMITIVE, [execute](SimController& s, const RPCRequest& request, RPCReply& reply) {
    if (execute) execute(s, request, reply);
    if (!reply.success) return;
    s.WithModel([&](ControllerModel& m) {
      std::size_t block = 0;
      for (const auto& entry : m.primitive_calls) {
        if (Calls(entry.second, "MoveJ") && 2 * block + 1 < m.primitive_states.size()) {
          m.primitive_states[2 * block + 1] = "reachedTarget = 1";
        }
        ++block;
      }
      for (const auto& call : request.long_string_args) {
        if (Calls(call.c_str(), "caliJointStaticTorqueChannelOffset")) ++m.torque_cali_runs;
      }
    });
  });
  sim.SetHandler(id::SAVE_TORQUE_SENSOR_CALIBRATION, [](SimController& s, const RPCRequest&, RPCReply& reply) {
    s.WithModel([&](ControllerModel& m) {
      reply.success = m.torque_cali_runs > m.torque_cali_saves;
      if (reply.success) ++m.torque_cali_saves;
    });
  });
}

}  // namespace talvor::sim

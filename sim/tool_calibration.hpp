#pragma once
// The simulated controller's payload calibration plans. EXECUTE_PLAN of one
// of them starts it: the controller reports a program running until the plan
// ends; only then does GET_TOOL_PAYLOAD_CALI_RESULT answer with the payload
// that the plan measured. The two plans are built in (accepted without being
// in the plan list); any other listed plan is accepted as before.

#include "generated/zmt_msgs/msg/ToolParams.hpp"

namespace talvor::sim {

class SimController;

/// Extends the installed EXECUTE_PLAN handler with the two calibration plans;
/// call after the plan handlers are registered.
void RegisterToolCalibration(SimController& sim);

/// Ends the running calibration plan: the measured payload (the model's
/// `calibration_outcome`) becomes the result and no program runs any more.
/// Nothing happens when no calibration plan runs.
void FinishToolCalibration(SimController& sim);

}  // namespace talvor::sim

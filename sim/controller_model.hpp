#pragma once
// What the simulated controller keeps, as a small controller would: its
// identity and limits, files, lists and the tool, work-coordinate and device
// objects that the default procedure handlers serve and change.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "generated/talvor_qbx_msgs/msg/EventLog.hpp"
#include "generated/zmt_msgs/msg/ToolParams.hpp"
#include "sim/sim_gripper.hpp"

namespace talvor::sim {

/// One device with its parameters (each the reply of GET_DEVICE_PARAM).
struct SimDevice {
  bool enabled = false;                       ///< SET_DEVICE_ENABLED
  bool connected = true;                      ///< second value of GET_DEVICE_STATUS
  std::map<std::string, std::vector<std::int32_t>> int_params;     ///< integer parameters
  std::map<std::string, std::vector<float>> float_params;          ///< real parameters
  std::map<std::string, std::vector<std::string>> string_params;   ///< text parameters
  std::vector<std::vector<std::string>> commands;  ///< string_args of every accepted COMMAND_DEVICE, in order
  std::optional<SimGripper> gripper;  ///< a gripper's jaws, which its commands move (sim/sim_gripper.hpp)
};

/// The controller's kept state. Guarded by SimController; change it only
/// through SimController::WithModel.
struct ControllerModel {
  std::string server_version = "v2.0";  ///< GET_SERVER_VERSION
  std::int32_t dof_e = 0;               ///< external axes
  std::int32_t dof_m = 7;               ///< manipulator joints
  bool has_ft_sensor = false;           ///< fourth int of GET_ROBOT_INFO
  std::vector<float> q_max, q_min, dq_max, tau_max;  ///< limits, one per joint (external axes first)

  /// Files by name: trajectories, projects, meshes and the URDF ("robot.urdf").
  std::map<std::string, std::vector<std::uint8_t>> traj_files, project_files, mesh_files, urdf_files;

  std::vector<std::string> plans{"PLAN-Home"};          ///< GET_PLAN_LIST
  std::vector<std::string> global_variables;            ///< GET_GLOBAL_VARIABLES: "name = value" items
  std::map<std::string, zmt_msgs::msg::ToolParams> tools;  ///< by name; "Flange" always present
  std::string current_tool = "Flange";                   ///< SWITCH_TOOL
  zmt_msgs::msg::ToolParams payload_cali_result;         ///< GET_TOOL_PAYLOAD_CALI_RESULT
  std::map<std::string, std::array<float, 7>> work_coords;  ///< by name
  std::map<std::string, SimDevice> devices;              ///< by name
  std::array<bool, 24> digital_outputs{};               ///< SET_DIGITAL_OUTPUTS
  /// Events logged, in order, each time ENABLE is accepted (once a client's
  /// event reader is known, waited for up to 2 s).
  std::vector<talvor_qbx_msgs::msg::EventLog> enable_events;

  std::vector<std::string> primitive_states{"reachedTarget=0"};  ///< data service GET_PRIMITIVE_STATES
  std::vector<std::string> plan_info{"", "", "", "", "", "", "1", "0"};  ///< data service GET_PLAN_INFO (8 texts)
  std::array<float, 8> manipulability{0, 0, 0.1F, 0.2F, 0.3F, 0.4F, 0.5F, 0.6F};  ///< GET_MANIPULABILITY

  // -- Plans, primitives and global variables (plan_procedures.cpp). The
  // -- global variables above are kept as "name = value" items and SET
  // -- replaces the value text of each named item.
  bool plan_running = false;          ///< EXECUTE_PLAN of a listed plan; STOP_PLAN ends it
  bool plan_paused = false;           ///< PAUSE_PLAN / RESUME_PLAN
  bool plan_continue = false;         ///< the continue flag of the last EXECUTE_PLAN
  bool breakpoint_mode = false;       ///< SET_BREAKPOINT_MODE; a started plan then waits for a step
  int steps_taken = 0;                ///< STEP_BREAKPOINT calls
  int velocity_scale = 100;           ///< SET_VELOCITY_SCALE
  bool external_axes_locked = false;  ///< LOCK_EXTERNAL_AXES
  bool synced_with_positioner = false;  ///< SYNC_WITH_POSITIONER
  std::map<std::uint16_t, std::string> primitive_calls;  ///< last call text of each group

  // -- Torque-sensor calibration (maintenance_procedures.cpp).
  int torque_cali_runs = 0;   ///< calibration primitives started
  int torque_cali_saves = 0;  ///< SAVE_TORQUE_SENSOR_CALIBRATION accepted

  // ---- Payload calibration plans (sim/tool_calibration.hpp)
  std::string running_plan;                         ///< calibration plan started and not yet ended
  zmt_msgs::msg::ToolParams calibration_outcome;    ///< payload that the next calibration measures
  bool calibration_starts = true;                   ///< false: a calibration plan is accepted but never runs
};

/// A healthy model of `dof` manipulator joints: finite non-zero limits, the
/// "Flange" tool, the gripper "Gripper-Sim" (width 0 to 0.1, velocity 0.01 to
/// 0.2, force 1 to 40; its jaws at 0.05) and the work coordinate "WorldOrigin".
ControllerModel DefaultControllerModel(std::size_t dof);

}  // namespace talvor::sim

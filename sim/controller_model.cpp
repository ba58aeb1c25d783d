/*
 * Builds a healthy model for dof manipulator joints: equal limits on every joint, the Flange tool,
 * the WorldOrigin work coordinate, the simulated gripper and a URDF file, which the procedure
 * handlers then serve and change.
 */
#include "sim/controller_model.hpp"

#include "zmt/internal/service_constants.hpp"

namespace talvor::sim {

ControllerModel DefaultControllerModel(std::size_t dof) {
  ControllerModel model;
  model.dof_m = static_cast<std::int32_t>(dof);
  model.q_max.assign(dof, 2.8F);
  model.q_min.assign(dof, -2.8F);
  model.dq_max.assign(dof, 2.0F);
  model.tau_max.assign(dof, 100.0F);
  zmt_msgs::msg::ToolParams flange;
  flange.name = "Flange";
  flange.tcp_location = {0, 0, 0, 1, 0, 0, 0};
  model.tools.emplace(flange.name, flange);
  model.work_coords.emplace("WorldOrigin", std::array<float, 7>{0, 0, 0, 1, 0, 0, 0});
  SimDevice gripper;
  zmt::GripperParams ranges;
  ranges.min_width = 0.0;
  ranges.max_width = 0.1;
  ranges.min_vel = 0.01;
  ranges.max_vel = 0.2;
  ranges.min_force = 1.0;
  ranges.max_force = 40.0;
  // Each table entry pairs a key with a member pointer into GripperParams; ranges.*field reads
  // that member into a one-element float parameter.
  for (const auto& [key, field] : zmt_impl::kGripperParamFields) {
    gripper.float_params[key] = {static_cast<float>(ranges.*field)};
  }
  gripper.int_params["state"] = {0};
  gripper.gripper = SimGripper{};
  gripper.string_params["name"] = {"Gripper-Sim"};
  model.devices.emplace("Gripper-Sim", gripper);
  model.urdf_files["robot.urdf"] = std::vector<std::uint8_t>{'<', 'r', 'o', 'b', 'o', 't', '/', '>'};
  return model;
}

}  // namespace talvor::sim

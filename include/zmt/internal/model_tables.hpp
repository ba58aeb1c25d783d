#pragma once
// Constants that depend on the robot model: nominal joint and Cartesian
// stiffness, default joint safety limits and the default posture for the
// joint torque sensor calibration. Rows are chosen by model id (see
// model_names.hpp) through the functions below, the one place that knows
// which id uses which row; their errors name the model by its table name.
// Every including unit holds its own copy of the tables; nothing writes them.

#include <array>
#include <cstddef>
#include <vector>

#include "zmt/data.hpp"

namespace talvor::zmt_impl {

/// Nominal joint stiffness rows, one value per manipulator joint.
const std::array<std::vector<double>, 5> kNomJointStiffness = {{
    {6000, 6000, 4200, 4200, 1500, 1500, 1500},
    {12000, 12000, 10000, 10000, 5000, 5000, 5000},
    {6000, 6000, 6000},
    {8500, 8500, 8500, 8500, 2000, 2000, 2000},
    {22000, 22000, 22000, 22000, 4000, 4000, 4000},
}};

/// Nominal Cartesian stiffness rows: 3 translational, then 3 rotational values.
const std::array<std::array<double, zmt::kCartDoF>, 5> kNomCartStiffness = {{
    {10000, 10000, 10000, 1500, 1500, 1500},
    {20000, 20000, 20000, 3000, 3000, 3000},
    {15000, 15000, 15000, 0, 0, 0},
    {15000, 15000, 15000, 2000, 2000, 2000},
    {30000, 30000, 30000, 4000, 4000, 4000},
}};

/// Default joint safety limits rows, in degrees and degrees per second.
const std::array<zmt::SafetyLimits, 3> kDefaultSafetyLimits = {{
    {{-162.5, -132.5, -172.5, -109.5, -172.5, -82.5, -172.5},
     {162.5, 132.5, 172.5, 156.5, 172.5, 262.5, 172.5},
     {130, 130, 150, 150, 290, 290, 290},
     {75, 75, 75, 75, 75, 75, 75}},
    {{-162.5, -155.5, -162.5, -157.5, -172.5, -82.5, -172.5},
     {162.5, 155.5, 162.5, 157.5, 172.5, 262.5, 172.5},
     {110, 110, 130, 130, 230, 230, 230},
     {75, 75, 75, 75, 75, 75, 75}},
    {{-55, -55, -55},
     {68.5, 68.5, 68.5},
     {200.5, 200.5, 200.5},
     {160.4, 160.4, 160.4}},
}};

/// Default calibration posture rows, joint positions in radians.
const std::array<std::vector<double>, 3> kDefaultCaliPostures = {{
    {0, 0, 0, 0, 0, 0.34777, 0},
    {0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0},
}};

/// Sets the nominal stiffness of `info` for a model: `K_q_nom` becomes
/// `info.DoF_e` entries of +infinity (external axes have no bound) followed by
/// the model's joint row, `K_x_nom` the model's Cartesian row. An id outside
/// 1 to 14 throws std::logic_error "[talvor::zmt::Robot] Unsupported robot
/// model" and leaves `info` unchanged.
void FillNominalStiffness(int model_id, zmt::RobotInfo& info);

/// The model's default safety limits converted to radians (DegToRad on every
/// entry). A model without finalized limits (any id but 1 to 8) throws
/// std::logic_error "[talvor::zmt::Safety] Default safety limits of robot
/// model [<name>] is not finalized"; an id without a name std::out_of_range.
zmt::SafetyLimits DefaultSafetyLimitsInRadians(int model_id);

/// The model's default calibration posture in radians. An id outside 1 to 14
/// throws std::logic_error "[talvor::zmt::Maintenance] Default calibration
/// posture of robot model [<name>] is not specified"; an id without a name
/// std::out_of_range.
std::vector<double> DefaultCaliPosture(int model_id);

}  // namespace talvor::zmt_impl

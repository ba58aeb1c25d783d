/*
 * Maps a robot model id to a row of fixed per-model tables and builds from that row the nominal
 * stiffness, the default safety limits in radians or the default calibration posture. Each public
 * function finds its row through a private lookup and throws std::logic_error for ids that have
 * none.
 */
#include "zmt/internal/model_tables.hpp"

#include <limits>
#include <stdexcept>

#include "zmt/internal/angles.hpp"
#include "zmt/internal/model_names.hpp"

namespace talvor::zmt_impl {
namespace {

// Row of the stiffness tables for a model id, -1 for none.
int StiffnessRow(int model_id) {
  // Several ids share one row. Id 10 alone gets row 4, while 9 and 11 to 14 share row 3; id 0 and
  // ids above 14 get no row.
  if (model_id >= 1 && model_id <= 5) return 0;
  if (model_id == 6 || model_id == 7) return 1;
  if (model_id == 8) return 2;
  if (model_id == 9 || (model_id >= 11 && model_id <= 14)) return 3;
  if (model_id == 10) return 4;
  return -1;
}

// Row of the default safety limits for a model id, -1 for none.
int SafetyLimitsRow(int model_id) {
  // Only ids 1 to 8 have default safety limits; 9 to 14 end in the logic_error below.
  if (model_id >= 1 && model_id <= 5) return 0;
  if (model_id == 6 || model_id == 7) return 1;
  if (model_id == 8) return 2;
  return -1;
}

// Row of the default calibration postures for a model id, -1 for none.
int CaliPostureRow(int model_id) {
  if (model_id >= 1 && model_id <= 7) return 0;
  if (model_id == 8) return 1;
  if (model_id >= 9 && model_id <= 14) return 2;
  return -1;
}

std::vector<double> ToRadians(const std::vector<double>& degrees) {
  std::vector<double> radians;
  radians.reserve(degrees.size());
  for (const double d : degrees) radians.push_back(DegToRad(d));
  return radians;
}

}  // namespace

void FillNominalStiffness(int model_id, zmt::RobotInfo& info) {
  const int row = StiffnessRow(model_id);
  if (row < 0) throw std::logic_error("[talvor::zmt::Robot] Unsupported robot model");
  // External axes come first with infinite stiffness, then the row's joint values. With DoF_e 2
  // and a row of 7 values, K_q_nom holds 9 entries.
  info.K_q_nom.assign(info.DoF_e, std::numeric_limits<double>::infinity());
  const auto& joints = kNomJointStiffness[static_cast<std::size_t>(row)];
  info.K_q_nom.insert(info.K_q_nom.end(), joints.begin(), joints.end());
  info.K_x_nom = kNomCartStiffness[static_cast<std::size_t>(row)];
}

zmt::SafetyLimits DefaultSafetyLimitsInRadians(int model_id) {
  const int row = SafetyLimitsRow(model_id);
  if (row < 0) {
    // For an id that the name table lacks, such as 15, ModelName throws std::out_of_range while
    // this message is built.
    throw std::logic_error("[talvor::zmt::Safety] Default safety limits of robot model [" +
                           ModelName(model_id) + "] is not finalized");
  }
  const zmt::SafetyLimits& deg = kDefaultSafetyLimits[static_cast<std::size_t>(row)];
  // The tables hold degrees; each of the four fields is converted element by element.
  return zmt::SafetyLimits{ToRadians(deg.q_min), ToRadians(deg.q_max),
                           ToRadians(deg.dq_max_normal), ToRadians(deg.dq_max_reduced)};
}

std::vector<double> DefaultCaliPosture(int model_id) {
  const int row = CaliPostureRow(model_id);
  if (row < 0) {
    throw std::logic_error("[talvor::zmt::Maintenance] Default calibration posture of robot model [" +
                           ModelName(model_id) + "] is not specified");
  }
  return kDefaultCaliPostures[static_cast<std::size_t>(row)];
}

}  // namespace talvor::zmt_impl

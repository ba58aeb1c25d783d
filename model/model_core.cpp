/*
 * Holds a parsed rigid-body model with its configuration and computes kinematic and dynamic
 * quantities from it. Load parses the URDF, checks it against the expected degrees of freedom,
 * attaches a tool if one is set, and only then replaces State. State bundles the multibody, its
 * configuration and a workspace for the dynamics routines. Update writes positions and velocities
 * and reruns kinematics, and J, dJ, M, C, g, c and T read that configuration. Every query goes
 * through state(), which throws logic_error until a model has been loaded.
 */
#include "model/model_core.hpp"

#include <stdexcept>

#include <spdlog/spdlog.h>

#include "model/rbd/algorithms.hpp"
#include "model/rbd/urdf_parser.hpp"
#include "model/tool_attachment.hpp"
#include "zmt/internal/service_constants.hpp"

namespace talvor::zmt_impl {

struct ModelCore::State {
  // cfg and ws are built from the member mb after the move, not from the argument; this works
  // because mb is declared first and so is initialised first.
  explicit State(rbd::MultiBody multibody) : mb(std::move(multibody)), cfg(mb), ws(mb) {}

  int Link(const std::string& link, const char* prefix) const {
    // An unknown name gives a negative index, which becomes invalid_argument carrying the caller's
    // method prefix.
    const int index = mb.BodyIndex(link);
    if (index < 0) {
      throw std::invalid_argument(std::string(prefix) + "The specified link [" + link + "] does not exist");
    }
    return index;
  }

  // The kinematics pass runs first, then the velocity pass, both on the same configuration; every
  // configuration change must call this.
  void Kinematics() {
    rbd::ForwardKinematics(mb, cfg);
    rbd::ForwardVelocity(mb, cfg);
  }

  rbd::MultiBody mb;
  rbd::Config cfg;
  rbd::Workspace ws;
};

ModelCore::ModelCore() = default;
ModelCore::~ModelCore() = default;
ModelCore::ModelCore(ModelCore&&) noexcept = default;
ModelCore& ModelCore::operator=(ModelCore&&) noexcept = default;

bool ModelCore::loaded() const { return state_ != nullptr; }

ModelCore::State& ModelCore::state() const {
  if (!state_) {
    throw std::logic_error("[talvor::zmt::Model] No model loaded");
  }
  return *state_;
}

void ModelCore::Load(const ModelSource& source) {
  rbd::UrdfModel parsed = rbd::ParseUrdf(source.urdf);
  // A URDF with 7 movable degrees of freedom passes for a robot reporting 7; one with 6 throws
  // here.
  const auto parsed_dof = static_cast<std::size_t>(parsed.mb.dof);
  if (parsed_dof != source.dof) {
    throw std::logic_error("[talvor::zmt::Model] Incorrect robot degrees of freedom parsed from URDF: [" +
                           std::to_string(parsed_dof) + "], expecting [" + std::to_string(source.dof) + "]");
  }
  spdlog::debug("[talvor::zmt::Model] Robot degrees of freedom parsed from URDF: [{}]", source.dof);
  // Every joint must carry as many position parameters as degrees of
  // freedom (spherical and free joints do not).
  if (static_cast<std::size_t>(parsed.mb.params) != source.dof || !parsed.mb.Supported()) {
    throw std::logic_error(
        "[talvor::zmt::Model] Failed to find mapping from generalized coordinates to dynamics engine's joint "
        "indices");
  }
  // The flange tool name means no tool is fitted, so nothing is attached and no tool is logged.
  const bool with_tool = source.tool_name != kFlangeToolName;
  if (with_tool) {
    AttachTool(parsed, source.tool);
  }
  // The new State is built and given gravity and kinematics before it replaces state_, so any
  // throw up to here leaves the old model in place.
  auto next = std::make_unique<State>(std::move(parsed.mb));
  // The stored vector is the negated input, so (0, 0, -9.81) becomes (0, 0, 9.81).
  next->cfg.gravity = -source.gravity_vector;
  next->Kinematics();
  state_ = std::move(next);
  if (with_tool) {
    spdlog::debug("[talvor::zmt::Model] Robot tool detected, including new tool model");
  } else {
    spdlog::debug("[talvor::zmt::Model] No end-effector tool installed");
  }
  spdlog::debug("[talvor::zmt::Model] Reload complete");
}

std::vector<std::string> ModelCore::link_names() const {
  std::vector<std::string> names;
  for (const rbd::Body& b : state().mb.bodies) {
    names.push_back(b.name);
  }
  return names;
}

std::vector<std::string> ModelCore::joint_names() const {
  std::vector<std::string> names;
  for (const rbd::Joint& j : state().mb.joints) {
    // Joints without degrees of freedom, such as fixed ones, are skipped, so this list can be
    // shorter than link_names.
    if (rbd::JointDof(j.type) > 0) {
      names.push_back(j.name);
    }
  }
  return names;
}

void ModelCore::Update(const std::vector<double>& positions, const std::vector<double>& velocities) {
  State& s = state();
  const auto dof = static_cast<std::size_t>(s.mb.dof);
  if (positions.size() != dof) {
    throw std::invalid_argument(
        "[talvor::zmt::Model::Update] Size of input vector [positions] does not match robot DoF");
  }
  if (velocities.size() != dof) {
    throw std::invalid_argument(
        "[talvor::zmt::Model::Update] Size of input vector [velocities] does not match robot DoF");
  }
  // The Maps view the caller's buffers without copying and are then assigned into cfg; the size
  // checks above guarantee they read exactly dof values.
  s.cfg.q = Eigen::Map<const Eigen::VectorXd>(positions.data(), s.mb.dof);
  s.cfg.dq = Eigen::Map<const Eigen::VectorXd>(velocities.data(), s.mb.dof);
  s.Kinematics();
}

Eigen::MatrixXd ModelCore::J(const std::string& link) {
  State& s = state();
  const int body = s.Link(link, "[talvor::zmt::Model::J] ");
  // The result has 6 rows and one column per degree of freedom; the zero offset takes the point at
  // the origin of the body's frame.
  Eigen::MatrixXd out(6, s.mb.dof);
  rbd::Jacobian(s.mb, s.cfg, body, Eigen::Vector3d::Zero(), out);
  return out;
}

Eigen::MatrixXd ModelCore::dJ(const std::string& link) {
  State& s = state();
  const int body = s.Link(link, "[talvor::zmt::Model::dJ] ");
  Eigen::MatrixXd out(6, s.mb.dof);
  rbd::JacobianDot(s.mb, s.cfg, body, Eigen::Vector3d::Zero(), out);
  return out;
}

Eigen::MatrixXd ModelCore::M() {
  State& s = state();
  Eigen::MatrixXd out(s.mb.dof, s.mb.dof);
  rbd::MassMatrix(s.mb, s.cfg, s.ws, out);
  return out;
}

Eigen::MatrixXd ModelCore::C() {
  State& s = state();
  Eigen::MatrixXd out(s.mb.dof, s.mb.dof);
  rbd::CoriolisMatrix(s.mb, s.cfg, s.ws, out);
  return out;
}

Eigen::VectorXd ModelCore::g() {
  State& s = state();
  Eigen::VectorXd out(s.mb.dof);
  rbd::GravityTorques(s.mb, s.cfg, s.ws, out);
  return out;
}

Eigen::VectorXd ModelCore::c() {
  State& s = state();
  Eigen::VectorXd out(s.mb.dof);
  rbd::BiasTorques(s.mb, s.cfg, s.ws, out);
  return out;
}

Eigen::Isometry3d ModelCore::T(const std::string& link) {
  State& s = state();
  const auto body = static_cast<std::size_t>(s.Link(link, "[talvor::zmt::Model::T] "));
  Eigen::Isometry3d pose = Eigen::Isometry3d::Identity();
  // Rotation and position come from the last kinematics run, whether made by Load or by Update.
  pose.linear() = s.cfg.rotation[body];
  pose.translation() = s.cfg.position[body];
  return pose;
}

}  // namespace talvor::zmt_impl

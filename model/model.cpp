// talvor::zmt::Model: the robot's description and active tool fetched over
// the client, loaded into a ModelCore; the remote queries and the template
// synchronisation go through the same client.

#include "zmt/model.hpp"

#include <optional>
#include <stdexcept>
#include <utility>

#include <spdlog/spdlog.h>

#include "api/method_checks.hpp"
#include "api/robot_impl.hpp"
#include "client/zmt_client.hpp"
#include "model/model_core.hpp"
#include "model/robot_answers.hpp"
#include "model/template_sync.hpp"

namespace talvor::zmt {

namespace {

/// The model family that the model does not support.
constexpr int kSkyloomModelId = 8;

}  // namespace

// Holds the loaded ModelCore, the client shared with the owning Robot and a raw pointer to that
// Robot. Reloads and queries read the Robot again through this pointer, so the Robot must stay
// alive while the Model is in use.
class Model::Impl {
 public:
  Impl(const Robot& owner, const Eigen::Vector3d& gravity) : gravity_vector(gravity) {
    // Find returns null when the Robot has no implementation; this is checked before anything is
    // read from it.
    const Robot::Impl* robot_impl = zmt_impl::RobotAccess::Find(owner);
    if (robot_impl == nullptr) {
      throw std::runtime_error("[talvor::zmt::Model] pimpl of Robot instance is empty");
    }
    client = robot_impl->client;
    robot = &owner;
    if (client == nullptr) {
      throw std::runtime_error("[talvor::zmt::Model] Failed to access Robot instance");
    }
    // This model id is refused in the constructor, so no tool or URDF download is attempted for
    // it.
    if (robot_impl->model_id == kSkyloomModelId) {
      throw std::logic_error("[talvor::zmt::Model] Skyloom is not supported");
    }
  }
  virtual ~Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  /// Fetches tool and URDF and loads them; the previous model stays on failure.
  void Reload() {
    // A throw from LoadDescription comes before core.Load runs. core.Load also swaps its state
    // only after parsing and checks succeed. Either way, a failed reload leaves the previous model
    // usable.
    zmt_impl::ModelSource source = LoadDescription();
    // The degrees of freedom reported by the robot are what ModelCore::Load checks the parsed URDF
    // against.
    source.dof = static_cast<std::size_t>(robot->info().DoF);
    source.gravity_vector = gravity_vector;
    core.Load(source);
  }

  /// The active tool and the robot's URDF.
  zmt_impl::ModelSource LoadDescription() {
    zmt_impl::ModelSource source;
    // The request fills both source.tool_name and source.tool; any code other than OK aborts the
    // reload before the URDF is fetched.
    if (client->operations_rpc->RequestToolParams("", source.tool_name, source.tool).code != OK) {
      throw std::runtime_error("[talvor::zmt::Model] Failed to sync tool model data from server");
    }
    spdlog::debug("[talvor::zmt::Model::Reload] Synced tool model data from server");
    std::optional<std::string> urdf = FetchURDF();
    if (!urdf) {
      throw std::runtime_error("[talvor::zmt::Model] Failed to sync robot model data from server");
    }
    spdlog::debug("[talvor::zmt::Model::Reload] Synced robot model data from server");
    source.urdf = std::move(*urdf);
    return source;
  }

  /// Downloads "<serial number>.urdf"; nothing when the download failed.
  std::optional<std::string> FetchURDF() const {
    std::vector<std::uint8_t> bytes;
    // For a serial number S, the file requested is "S.urdf".
    const TalState state = client->operations_rpc->RequestFile(zmt_impl::ProcedureId::DOWNLOAD_URDF,
                                                               robot->info().serial_num + ".urdf", bytes);
    // Only states at FAULT or above count as failure; lower codes still return whatever bytes
    // arrived.
    if (state.code >= FAULT) {
      return std::nullopt;
    }
    return std::string(bytes.begin(), bytes.end());
  }

  /// The stream snapshot of the robot; refused on a lite instance.
  zmt_impl::QBXDataStream& Stream(const zmt_impl::MethodChecks& check) const {
    return zmt_impl::RobotAccess::Of(*robot).Stream(check);
  }

  /// The contact map of the stream, each group's flat list as 3-vectors.
  static std::map<JointGroup, std::vector<Eigen::Vector3d>> ContactVectors(
      const std::map<int, std::vector<float>>& flat) {
    std::map<JointGroup, std::vector<Eigen::Vector3d>> result;
    for (const auto& [group, values] : flat) {
      // Group keys are cast to JointGroup without a range check; std::map keeps the groups sorted
      // by key.
      result.emplace(static_cast<JointGroup>(group), zmt_impl::_StdVec1dTo2d(values));
    }
    return result;
  }

  zmt_impl::ModelCore core;
  Eigen::Vector3d gravity_vector;
  std::shared_ptr<zmt_impl::ZMTClient> client;
  const Robot* robot = nullptr;
};

Model::Model(const Robot& robot, const Eigen::Vector3d& gravity_vector)
    : pimpl(std::make_unique<Impl>(robot, gravity_vector)) {
  // The first load runs inside the constructor, so construction fails if it throws, and every
  // constructed Model has a loaded core.
  pimpl->Reload();
}

Model::~Model() = default;

void Model::Reload() { pimpl->Reload(); }

std::vector<std::string> Model::link_names() const { return pimpl->core.link_names(); }
std::vector<std::string> Model::joint_names() const { return pimpl->core.joint_names(); }
// The queries below read the configuration last set here; a Reload builds a new configuration and
// discards this one.
void Model::Update(const std::vector<double>& positions, const std::vector<double>& velocities) {
  pimpl->core.Update(positions, velocities);
}
Eigen::MatrixXd Model::J(const std::string& link_name) { return pimpl->core.J(link_name); }
Eigen::MatrixXd Model::dJ(const std::string& link_name) { return pimpl->core.dJ(link_name); }
Eigen::MatrixXd Model::M() { return pimpl->core.M(); }
Eigen::MatrixXd Model::C() { return pimpl->core.C(); }
Eigen::VectorXd Model::g() { return pimpl->core.g(); }
Eigen::VectorXd Model::c() { return pimpl->core.c(); }
Eigen::Isometry3d Model::T(const std::string& link_name) { return pimpl->core.T(link_name); }

std::pair<bool, std::vector<double>> Model::reachable(const std::array<double, kPoseSize>& pose,
                                                      const std::vector<double>& seed_positions, bool flag) const {
  const zmt_impl::MethodChecks check("Model", "reachable");
  // The seed vector's length is checked against the robot's degrees of freedom before anything is
  // sent.
  check.SizeMatchesDoF(seed_positions.size(), static_cast<std::size_t>(pimpl->robot->info().DoF), "seed_positions");
  // The result starts as (false, empty) and is filled in by the reachability request.
  std::pair<bool, std::vector<double>> result{false, {}};
  check.Delivered(pimpl->client->operations_rpc->RequestReachability(pose, seed_positions, flag, result),
                  "No reply from the robot");
  return result;
}

std::pair<double, double> Model::configuration_score() const {
  const zmt_impl::MethodChecks check("Model", "configuration_score");
  std::array<double, 3> first{};
  std::array<double, 3> second{};
  check.Delivered(pimpl->client->data_rpc->RequestManipulability(first, second), "No reply from the robot");
  // Only the third element of each manipulability reply feeds the two scores.
  return zmt_impl::ConfigurationScores(first[2], second[2]);
}

std::map<JointGroup, std::vector<Eigen::Vector3d>> Model::multi_contact_forces() const {
  const zmt_impl::MethodChecks check("Model", "multi_contact_forces");
  return Impl::ContactVectors(pimpl->Stream(check).GetMultiContactForces());
}

std::map<JointGroup, std::vector<Eigen::Vector3d>> Model::multi_contact_positions() const {
  const zmt_impl::MethodChecks check("Model", "multi_contact_positions");
  return Impl::ContactVectors(pimpl->Stream(check).GetMultiContactPositions());
}

void Model::SyncURDF(const std::string& template_urdf_path) {
  // The lambda downloads the current URDF whenever the template sync calls it; it captures this,
  // so it must not outlive the Model.
  zmt_impl::SyncUrdfTemplate(template_urdf_path, [this] { return pimpl->FetchURDF(); });
}

std::size_t Model::SyncKinematicsYAML(const std::string& template_yaml_path) {
  return zmt_impl::SyncKinematicsYamlTemplate(template_yaml_path, [this] { return pimpl->FetchURDF(); });
}

}  // namespace talvor::zmt

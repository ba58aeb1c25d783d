#pragma once
// Bringing the robot's calibrated joint origins into a user's URDF or
// kinematics YAML template. The robot's URDF is asked for only after the
// template has been read; the template file is replaced whole or not at all.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace talvor::zmt_impl {

/// Fetches the robot's URDF text; empty when the download failed.
using UrdfFetcher = std::function<std::optional<std::string>()>;

/// Copies the `origin` xyz and rpy texts of each robot joint into the first
/// template joint of the same name that has an `origin`, then rewrites the
/// template. Throws std::invalid_argument or std::runtime_error with the
/// "[talvor::zmt::Model::SyncURDF] ..." texts.
void SyncUrdfTemplate(const std::string& path, const UrdfFetcher& fetch_urdf);

/// Writes x, y, z, roll, pitch, yaw of each robot joint that the template's
/// "kinematics" map lists, then rewrites the template. Returns the number of
/// joints synchronised. Throws with the
/// "[talvor::zmt::Model::SyncKinematicsYAML] ..." texts.
std::size_t SyncKinematicsYamlTemplate(const std::string& path, const UrdfFetcher& fetch_urdf);

}  // namespace talvor::zmt_impl

#pragma once
// talvor::zmt::FileIO: files between the caller's disk and the robot.

#include <memory>
#include <string>
#include <vector>

#include "zmt/robot.hpp"

namespace talvor::zmt {

/// Lists, uploads and downloads the robot's trajectory files and projects and
/// downloads the collision meshes of its URDF. Every file travels whole, at
/// most 1000000 bytes, checked by CRC-32. Names that decide where a download
/// lands must be one plain path component; downloads are written to a
/// temporary file and renamed into place, so a failure leaves no partial or
/// half-downloaded set of files. The Robot must outlive this object.
class FileIO {
 public:
  /// Uses the connection of `robot`; sends nothing.
  explicit FileIO(const Robot& robot);
  virtual ~FileIO();
  FileIO(const FileIO&) = delete;
  FileIO& operator=(const FileIO&) = delete;

  /// Names of the trajectory files stored on the robot.
  std::vector<std::string> traj_files_list() const;
  /// Names of the projects stored on the robot.
  std::vector<std::string> projects_list() const;

  /// Uploads the regular file `file_dir`/`file_name` under its own file name.
  void UploadTrajFile(const std::string& file_dir, const std::string& file_name);
  /// The bytes of trajectory file `file_name` of the robot.
  std::string DownloadTrajFile(const std::string& file_name);
  /// Saves trajectory file `file_name` of the robot as `save_dir`/`file_name`.
  void DownloadTrajFile(const std::string& file_name, const std::string& save_dir);
  /// Uploads project P (P.proj, then P.plan) from directory `project_dir` named P; IDLE only.
  void UploadProject(const std::string& project_dir);
  /// Saves project `project_name` as `save_dir`/P/P.proj, P.plan and an empty .project marker.
  void DownloadProject(const std::string& project_name, const std::string& save_dir);
  /// Saves each link's collision mesh of the robot's URDF as `save_dir`/<link name><extension>.
  void DownloadCollisionMesh(const std::string& save_dir);

  /// The private state behind this object.
  class Impl;

 private:
  std::unique_ptr<Impl> pimpl;
};

}  // namespace talvor::zmt

// Registration steps of the service classes FileIO, Maintenance and Safety:
// each Python class owns one native object, each method calls the native
// operation of the same name. Every constructor keeps its Python Robot alive
// for the service's lifetime, since these services call that Robot later.

#include <string>
#include <vector>

#include "python/src/bindings.hpp"
#include "zmt/file_io.hpp"
#include "zmt/maintenance.hpp"
#include "zmt/robot.hpp"
#include "zmt/safety.hpp"

namespace talvor::zmt_python {

void RegisterFileIO(py::module_& m) {
  using zmt::FileIO;
  // The one-argument download (returning the content) is tried first.
  ServiceClass<FileIO>(m, "FileIO")
      .def(py::init<const zmt::Robot&>(), KeepRobotAlive())
      .def("traj_files_list", &FileIO::traj_files_list)
      .def("projects_list", &FileIO::projects_list)
      .def("UploadTrajFile", &FileIO::UploadTrajFile)
      .def("DownloadTrajFile", py::overload_cast<const std::string&>(&FileIO::DownloadTrajFile))
      .def("DownloadTrajFile",
           py::overload_cast<const std::string&, const std::string&>(&FileIO::DownloadTrajFile))
      .def("UploadProject", &FileIO::UploadProject)
      .def("DownloadProject", &FileIO::DownloadProject)
      .def("DownloadCollisionMesh", &FileIO::DownloadCollisionMesh);
}

void RegisterMaintenance(py::module_& m) {
  using namespace pybind11::literals;
  using zmt::Maintenance;
  ServiceClass<Maintenance>(m, "Maintenance")
      .def(py::init<const zmt::Robot&>(), KeepRobotAlive())
      .def("CalibrateJointTorqueSensors", &Maintenance::CalibrateJointTorqueSensors, "group"_a,
           "cali_posture"_a = std::vector<double>{});
}

void RegisterSafety(py::module_& m) {
  using namespace pybind11::literals;
  using zmt::Safety;
  ServiceClass<Safety>(m, "Safety")
      .def(py::init<const zmt::Robot&, const std::string&>(), KeepRobotAlive())
      .def("default_limits", &Safety::default_limits)
      .def("current_limits", &Safety::current_limits)
      .def("safety_inputs", &Safety::safety_inputs)
      .def("SetJointPositionLimits", &Safety::SetJointPositionLimits)
      .def("SetJointVelocityNormalLimits", &Safety::SetJointVelocityNormalLimits)
      .def("SetJointVelocityReducedLimits", &Safety::SetJointVelocityReducedLimits)
      .def("SetJointOutputTorqueRegulator", &Safety::SetJointOutputTorqueRegulator, "limiting_factor"_a = 1.3,
           "error_threshold"_a = 50U);
}

}  // namespace talvor::zmt_python
